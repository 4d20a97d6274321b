/*
 * Converts between the values of an NF-e and the text of an INI, and finds sections and keys that
 * may go by more than one name. Numbers are read leniently, a blank or malformed text giving the
 * caller's default, whereas a date of unknown length raises EConvertError. CarregarIni and
 * TextoExportado stand at the two ends, turning outside text into an INI and an INI into the
 * exported text. The functions share no state and may be called in any order.
 */
#include "nfe_services/nfe_ini_formato.h"

#include <cstdlib>

#include "platform/arquivos.h"
#include "platform/errors.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv::nfeini {

namespace {

// A decimal text with its exponent moved into the digits ("1,5E-7" gives
// "0.00000015"); a text without an exponent comes back as it is.
std::string SemExpoente(std::string_view texto) {
    const std::string t = Trim(texto);
    const size_t e = t.find_first_of("eE");
    if (e == std::string::npos) return t;
    char* fim = nullptr;
    const std::string expoenteTexto = t.substr(e + 1);
    const long expoente = std::strtol(expoenteTexto.c_str(), &fim, 10);
    // Refuses an empty exponent, as in "1E", or one with trailing characters, and the limit of 40
    // bounds the zeros added below. LerDec and LerDbl catch the exception and return their
    // default.
    if (expoenteTexto.empty() || *fim != '\0' || expoente > 40 || expoente < -40)
        throw EConvertError("\"" + t + "\" não é um número válido");
    std::string mantissa = t.substr(0, e);
    std::string sinal;
    if (!mantissa.empty() && (mantissa[0] == '-' || mantissa[0] == '+')) {
        if (mantissa[0] == '-') sinal = "-";
        mantissa.erase(0, 1);
    }
    const size_t ponto = mantissa.find_first_of(".,");
    std::string inteiro = mantissa.substr(0, ponto);
    const std::string fracao = ponto == std::string::npos ? std::string() : mantissa.substr(ponto + 1);
    std::string digitos = inteiro + fracao;
    // posicao is where the decimal point falls in the joined digits. For "1,5E-7" the digits are
    // "15" and posicao is 1 - 7 = -6, so seven zeros go in front and the point follows the first:
    // 0.00000015.
    long posicao = static_cast<long>(inteiro.size()) + expoente;
    if (posicao <= 0) {
        digitos.insert(0, static_cast<size_t>(-posicao) + 1, '0');
        posicao = 1;
    }
    // The opposite case: "1,5E3" has posicao 4 and two digits, so two zeros are appended to give
    // 1500.
    if (static_cast<size_t>(posicao) > digitos.size())
        digitos.append(static_cast<size_t>(posicao) - digitos.size(), '0');
    return sinal + digitos.substr(0, static_cast<size_t>(posicao)) + "." +
           digitos.substr(static_cast<size_t>(posicao));
}

}  // namespace

std::string EscreverDec(const Currency& valor) { return FormatarNumero("0.####", valor); }

std::string EscreverDbl(const TDecimal10& valor) { return FormatarNumero("0.##########", valor); }

// Whether a text is blank: no number, and no exception to find that out
// (the reader asks this for most keys of a document).
namespace {
bool EmBranco(std::string_view texto) { return texto.find_first_not_of(" \t") == std::string_view::npos; }
}  // namespace

Currency LerDec(std::string_view texto, const Currency& padrao) {
    if (EmBranco(texto)) return padrao;
    // Read with ten places first, so that the four kept round once.
    try {
        return Currency(TDecimal10::FromString(SemExpoente(texto)));
    } catch (const EConvertError&) {
        // A malformed number looks the same to the caller as a missing one; whoever needs to tell
        // them apart must look at the text first.
        return padrao;
    }
}

TDecimal10 LerDbl(std::string_view texto, const TDecimal10& padrao) {
    if (EmBranco(texto)) return padrao;
    try {
        return TDecimal10::FromString(SemExpoente(texto));
    } catch (const EConvertError&) {
        return padrao;
    }
}

int LerInt(std::string_view texto, int padrao) {
    const std::string t = Trim(texto);
    if (t.empty()) return padrao;
    char* fim = nullptr;
    const long long v = std::strtoll(t.c_str(), &fim, 10);
    // The whole text must be a number, so "12a" gives the default. A value too large even for
    // strtoll comes back as its limit and fails the range test as well.
    if (*fim != '\0' || v < INT32_MIN || v > INT32_MAX) return padrao;
    return static_cast<int>(v);
}

std::string EscreverData(TDateTime valor) { return FormatDateTime("dd/mm/yyyy", valor); }

std::string EscreverDataHora(TDateTime valor) {
    // A time of exactly midnight is written as a bare date, which LerDataHora accepts through its
    // shortest mask.
    return TimeOf(valor) == TDateTime() ? EscreverData(valor) : FormatDateTime("dd/mm/yyyy hh:nn:ss", valor);
}

TDateTime LerDataHora(std::string_view texto) {
    const std::string t = Trim(texto);
    if (t.empty() || t == "0") return TDateTime();
    // The length alone picks the mask: 19 characters with seconds, 16 without them, 10 for a date.
    // "01/02/2024 10:30" has 16, so the second mask is used.
    for (const char* mascara : {"dd/mm/yyyy hh:nn:ss", "dd/mm/yyyy hh:nn", "dd/mm/yyyy"}) {
        if (t.size() != std::string_view(mascara).size()) continue;
        return StrToDateTimeMascara(t, mascara);
    }
    throw EConvertError("\"" + t + "\" não é uma data válida");
}

// An INI value must fit on one line, so each line break becomes one ';'. CR LF counts as a single
// break, while two LF in a row give ";;".
std::string EscreverTexto(std::string_view valor) {
    std::string r;
    r.reserve(valor.size());
    for (size_t i = 0; i < valor.size(); ++i) {
        if (valor[i] == '\r') {
            r += ';';
            if (i + 1 < valor.size() && valor[i + 1] == '\n') ++i;
        } else if (valor[i] == '\n') {
            r += ';';
        } else {
            r += valor[i];
        }
    }
    return r;
}

std::string Secao(std::string_view palavra, std::initializer_list<long long> numeros) {
    std::string r(palavra);
    // Fixed width keeps compound names unambiguous: "Lacre" with 2 and 3 gives "Lacre002003".
    for (long long n : numeros) r += Int64ComZeros(n, 3).substr(0, 3);
    return r;
}

std::string SecaoExistente(TCustomIniFile& ini, const std::string& principal,
                           const std::string& alternativa) {
    // The alternative is chosen only when it exists and the principal does not; with neither, the
    // principal name comes back.
    return ini.SectionExists(principal) || !ini.SectionExists(alternativa) ? principal : alternativa;
}

bool Presente(TCustomIniFile& ini, const std::string& secao, std::initializer_list<const char*> chaves) {
    for (const char* c : chaves)
        if (ini.ReadString(secao, c, kFim) != kFim) return true;
    return false;
}

std::string LerPrimeira(TCustomIniFile& ini, const std::string& secao,
                        std::initializer_list<const char*> chaves, std::string_view padrao) {
    // The first key that exists wins, even when empty. With "A=" and "B=5", asking for A then B
    // gives an empty text here and "5" from LerPrimeiraNaoVazia.
    for (const char* chave : chaves) {
        std::string v = ini.ReadString(secao, chave, kFim);
        if (v != kFim) return v;
    }
    return std::string(padrao);
}

std::string LerPrimeiraNaoVazia(TCustomIniFile& ini, const std::string& secao,
                                std::initializer_list<const char*> chaves, std::string_view padrao) {
    for (const char* chave : chaves) {
        std::string v = ini.ReadString(secao, chave, "");
        if (!v.empty()) return v;
    }
    return std::string(padrao);
}

std::string LerPrimeira(TCustomIniFile& ini, const std::string& secao, const std::vector<std::string>& chaves,
                        std::string_view padrao) {
    for (const auto& chave : chaves) {
        std::string v = ini.ReadString(secao, chave, kFim);
        if (v != kFim) return v;
    }
    return std::string(padrao);
}

std::string LerPrimeiraNaoVazia(TCustomIniFile& ini, const std::string& secao,
                                const std::vector<std::string>& chaves, std::string_view padrao) {
    for (const auto& chave : chaves) {
        std::string v = ini.ReadString(secao, chave, "");
        if (!v.empty()) return v;
    }
    return std::string(padrao);
}

std::unique_ptr<TMemIniFile> CarregarIni(const std::string& AIniString) {
    const bool umaLinha = AIniString.find_first_of("\r\n") == std::string::npos;
    // Text with a line break is never tried as a path; a single line is a path only if such a file
    // exists, and otherwise it is read as INI content.
    if (umaLinha && !AIniString.empty() && ArquivoExiste(AIniString)) return IniDeTextoOuArquivo(AIniString);
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string texto;
    texto.reserve(AIniString.size());
    for (size_t i = 0; i < AIniString.size(); ++i) {
        // An escape such as \xE7 is one Windows-1252 byte and becomes the UTF-8 for "ç". The
        // length test ensures both digits exist before they are read; an incomplete escape stays
        // as typed.
        if (AIniString[i] == '\\' && i + 3 < AIniString.size() &&
            (AIniString[i + 1] == 'x' || AIniString[i + 1] == 'X') && hex(AIniString[i + 2]) >= 0 &&
            hex(AIniString[i + 3]) >= 0) {
            const char byte = static_cast<char>(hex(AIniString[i + 2]) * 16 + hex(AIniString[i + 3]));
            texto += Win1252ParaUtf8(std::string_view(&byte, 1));
            i += 3;
        } else {
            texto += AIniString[i];
        }
    }
    return std::make_unique<TMemIniFile>(texto);
}

std::string TextoExportado(TMemIniFile& ini) {
    const std::string texto = ini.GetText();
    std::string r;
    size_t inicio = 0;
    // When the text ends in a line feed, a last pass sees an empty line, which is dropped like the
    // others. Lines ending in LF or CR LF come out alike: "a", a blank line and "b" give "a" and
    // "b", each with CR LF.
    while (inicio <= texto.size()) {
        size_t fim = texto.find('\n', inicio);
        if (fim == std::string::npos) fim = texto.size();
        std::string linha = texto.substr(inicio, fim - inicio);
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        if (!linha.empty()) r += linha + "\r\n";
        inicio = fim + 1;
    }
    return r;
}

}  // namespace pdv::nfeini
