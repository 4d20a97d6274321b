/*
 * Strips a key to its digits, then checks it or cuts fields out of it by position. Full validation
 * combines the check digit, the state code, the year and month, and the issuer's document number.
 * The model is read only from a key that passes all of these, and the numeric code and emission
 * type depend on that model; the state and the check digit are read without validation.
 */
#include "fiscal_core/chave_acesso.h"

#include "fiscal_core/codigos_fiscais.h"
#include "fiscal_core/estados_uf.h"
#include "fiscal_core/viva_validador.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// Digits `de`..`de+n-1` (1-based) as an integer; -1 when they are missing.
int Campo(const std::string& digitos, std::size_t de, std::size_t n) {
    // Reading 3 digits from position 23 needs at least 25 digits.
    if (digitos.size() < de - 1 + n) return -1;
    return std::stoi(digitos.substr(de - 1, n));
}

// The issuer of a key: a CNPJ or, in the series 910 to 969 of documents a
// person issues, a CPF padded with zeros to the field's 14 digits.
bool EmitenteDaChaveValido(const std::string& digitos) {
    // Digits 7 to 20 of the key. Both callers' length checks matter here: the key must already
    // have its 44 digits.
    const std::string emitente = digitos.substr(6, 14);
    if (CNPJValido(emitente)) return true;
    const int serie = Campo(digitos, 23, 3);
    return serie >= 910 && serie <= 969 && IniciaCom(emitente, "000") && CPFValido(emitente.substr(3));
}

}  // namespace

bool CalcularDigitoDaChave(const std::string& chave, int& digito) {
    std::string d = ExtrairDigitos(chave);
    digito = 0;
    if (d.size() != 43) return false;
    digito = std::stoi(CalcularDigitoMod11(d));
    return true;
}

bool ChaveAcessoValida(const std::string& chave) {
    std::string d = ExtrairDigitos(chave);
    if (d.size() != 44) return false;
    int digito = 0;
    // The first 43 digits are weighed again and the result compared with the 44th.
    if (!CalcularDigitoDaChave(d.substr(0, 43), digito) || digito != d[43] - '0') return false;
    return UFCodigoValido(Campo(d, 1, 2)) && AAMMValido(d.substr(2, 4)) && EmitenteDaChaveValido(d);
}

bool AAMMValido(const std::string& aamm) {
    std::string d = ExtrairDigitos(aamm);
    if (d.size() != 4) return false;
    int mes = Campo(d, 3, 2);
    return mes >= 1 && mes <= 12;
}

std::string ModeloDaChave(const std::string& chave) {
    if (!ChaveAcessoValida(chave)) return {};
    return ExtrairDigitos(chave).substr(20, 2);
}

int UFDaChave(const std::string& chave) {
    std::string d = ExtrairDigitos(chave).substr(0, 2);
    return d.empty() ? 0 : std::stoi(d);
}

int CodigoNumericoDaChave(const std::string& chave) {
    std::string d = ExtrairDigitos(chave);
    // An invalid key has an empty model and so takes the 8-digit reading; a text too short to
    // yield a code gives 0.
    std::string codigo = ModeloDaChave(chave) == "59" ? CopiarTexto(d, 38, 6) : CopiarTexto(d, 36, 8);
    return codigo.empty() ? 0 : std::stoi(codigo);
}

int TipoEmissaoDaChave(const std::string& chave) {
    std::string modelo = ModeloDaChave(chave);
    if (modelo != "55" && modelo != "65") return 0;
    // A non-empty model means the key was valid, so it has 44 digits and index 34, its 35th digit,
    // exists.
    return ExtrairDigitos(chave)[34] - '0';
}

int DigitoDaChave(const std::string& chave) {
    std::string d = ExtrairDigitos(chave);
    return d.empty() ? 0 : d.back() - '0';
}

}  // namespace pdv
