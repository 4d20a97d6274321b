// Helpers shared by every fiscal layout writer and reader: the state table,
// code checks, access-key readers, document-number wrappers, text and XML
// helpers; the date-time offset of a document's state is in fuso_horario.h.
#pragma once

#include <cstdint>
#include <string>

#include "fiscal_core/fuso_horario.h"
#include "platform/data_hora.h"

namespace pdv {

// One state of the national statistics institute's table.
struct TEstadoUF {
    const char* sigla;
    int codigo;
    const char* fusoPadrao;  // standard UTC offset, "-03:00"
    bool horarioVerao;       // observed the Brazilian daylight-saving season
};

// The 27 states, alphabetical by state name.
constexpr int QuantidadeEstadosUF = 27;
const TEstadoUF* EstadosUF();
// The row of an abbreviation (case-sensitive), nullptr when none.
const TEstadoUF* EstadoPorSigla(const std::string& sigla);

// "DF" for 90 and 91; "" for any code UFCodigoValido refuses.
std::string UFCodigoParaSigla(int codigo);
// Case-sensitive; 0 for "EX" and for anything not in the table.
int UFSiglaParaCodigo(const std::string& sigla);
// The 27 codes, 90 and 91.
bool UFCodigoValido(int codigo);
// The 27 abbreviations and "EX".
bool UFSiglaValida(const std::string& sigla);

bool CodigoMunicipioValido(int codigo);
bool CodigoPaisValido(int codigo);
// An item of the national service list without its dot (101 ... 4001).
bool ItemListaServicoValido(int codigo);
// Model of a referenced paper invoice: 1, and from layout 4.00 also 2.
bool ModeloRefNFValido(int modelo, double versao);
bool InscricaoSuframaValida(const std::string& inscricao);

// The access-key readers keep only the digits of their argument, so "NFe"
// followed by the key works; positions below are 1-based over those digits.
// The modulo-11 digit of exactly 43 digits; false (digito 0) otherwise.
bool CalcularDigitoDaChave(const std::string& chave, int& digito);
bool ChaveAcessoValida(const std::string& chave);
// Four digits whose last two are a month 01 to 12.
bool AAMMValido(const std::string& aamm);
// Digits 21-22 of a valid key, else "".
std::string ModeloDaChave(const std::string& chave);
int UFDaChave(const std::string& chave);
// 6 digits from position 38 for model 59, else 8 digits from position 36.
int CodigoNumericoDaChave(const std::string& chave);
// Digit 35 for models 55 and 65, else 0.
int TipoEmissaoDaChave(const std::string& chave);
int DigitoDaChave(const std::string& chave);

// True when the document-number validator returns no message.
bool CNPJValido(const std::string& cnpj);
bool CPFValido(const std::string& cpf);
bool GTINValido(const std::string& gtin);
bool PrefixoGTINValido(const std::string& gtin);
bool InscricaoEstadualValida(const std::string& ie, const std::string& uf);

// YYYY-MM-DDThh:mm:ss, milliseconds dropped, no offset.
std::string FormatarDataHoraXML(TDateTime dataHora);
// Trimmed; with `completar`, one digit gets "00" and two digits "0" in front.
std::string CompletarCodigoNumerico(bool completar, const std::string& texto);
template <class T>
T EscolherVariante(bool condicao, const T& primeiro, const T& segundo) {
    return condicao ? primeiro : segundo;
}
inline std::string EscolherVariante(bool condicao, const char* primeiro, const char* segundo) {
    return condicao ? primeiro : segundo;
}

// The decimal text with `largura` zeros in front, of which the last
// `largura` characters are kept (12345 to 3 gives "345").
std::string InteiroComZeros(int32_t valor, int largura);
// EConvertError when the text is not hexadecimal (or needs more than 32 bits).
int32_t HexParaInteiro(const std::string& hex);
// Each pair of hexadecimal digits becomes the character of that code (a
// trailing single digit is read alone).
std::string HexParaTexto(const std::string& hex);
// The tag begins with one of the non-empty items of "|a|b|" (case-sensitive).
bool TagNaLista(const std::string& tag, const std::string& lista);
// 1-based character position of `procurado` in `texto` at or after
// `inicio`; 0 when absent or when `procurado` is empty.
long long PosicaoAPartirDe(const std::string& procurado, const std::string& texto, long long inicio);

}  // namespace pdv
