/*
 * Judges whether the codes, document numbers and access keys of a fiscal document are well formed,
 * and takes keys, tags and numeric texts apart for the layout code. The checks rest on constant
 * tables and check digits, and no state is kept between calls. An access key is reduced to its
 * digits, measured, compared with its recomputed check digit, and then judged by state, month and
 * issuer; the readers that depend on the model only get one from a key that passed all this.
 */
#include "fiscal_core/pcn_auxiliar.h"

#include <algorithm>
#include <string_view>

#include "fiscal_core/viva_validador.h"
#include "platform/errors.h"
#include "platform/texto.h"
#include "platform/versao.h"

namespace pdv {

namespace {

// The array has a fixed size: a missing row would leave a null sigla at the end, which
// EstadoPorSigla would then compare against.
const TEstadoUF kEstados[QuantidadeEstadosUF] = {
    {"AC", 12, "-05:00", false}, {"AL", 27, "-03:00", false}, {"AP", 16, "-03:00", false},
    {"AM", 13, "-04:00", false}, {"BA", 29, "-03:00", false}, {"CE", 23, "-03:00", false},
    {"DF", 53, "-03:00", true},  {"ES", 32, "-03:00", true},  {"GO", 52, "-03:00", true},
    {"MA", 21, "-03:00", false}, {"MT", 51, "-04:00", true},  {"MS", 50, "-04:00", true},
    {"MG", 31, "-03:00", true},  {"PA", 15, "-03:00", false}, {"PB", 25, "-03:00", false},
    {"PR", 41, "-03:00", true},  {"PE", 26, "-03:00", false}, {"PI", 22, "-03:00", false},
    {"RJ", 33, "-03:00", true},  {"RN", 24, "-03:00", false}, {"RS", 43, "-03:00", true},
    {"RO", 11, "-04:00", false}, {"RR", 14, "-04:00", false}, {"SC", 42, "-03:00", true},
    {"SP", 35, "-03:00", true},  {"SE", 28, "-03:00", false}, {"TO", 17, "-03:00", false},
};

// Municipalities whose code does not follow the check-digit rule; a code
// sharing its first six digits with one of them is valid only when listed.
const int kMunicipiosExcecao[] = {2201919, 2202251, 2201988, 2611533, 3117836,
                                  3152131, 4305871, 5203939, 5203962};

// Country codes valid whatever their check digit, in the table's order.
const int kPaises[] = {
    132,  7560, 175,  230,  370,  400,  418,  434,  477,  531,  590,  639,  647,  655,  698,  728,
    736,  779,  809,  817,  833,  850,  876,  884,  2291, 906,  973,  981,  1015, 1058, 1082, 1112,
    310,  1155, 1198, 1279, 1457, 1414, 1490, 1511, 1546, 1376, 1538, 7889, 1589, 1600, 1635, 5118,
    7412, 1651, 1694, 1732, 1775, 8885, 1830, 1872, 1902, 1937, 1961, 1988, 1953, 1996, 2321, 7838,
    2356, 2402, 6874, 2445, 2399, 2437, 2470, 2461, 2453, 2496, 2518, 2534, 2550, 2593, 8702, 2674,
    2712, 1619, 2755, 2810, 2852, 2895, 2917, 2933, 2976, 3018, 3050, 3093, 3131, 3174, 1504, 3379,
    3255, 3298, 3344, 3310, 3417, 3450, 3514, 3557, 3573, 3611, 3654, 3727, 3697, 3751, 3794, 3832,
    3867, 3913, 3999, 1508, 3964, 4030, 4111, 4200, 4235, 4260, 4278, 4316, 4340, 4383, 4405, 4421,
    4456, 4472, 4499, 4502, 4525, 4553, 4588, 4618, 4642, 4677, 3595, 4723, 4740, 4766, 4774, 4855,
    4880, 4936, 930,  4995, 4901, 5053, 4944, 4952, 4979, 4985, 5010, 5070, 5088, 5177, 5215, 5258,
    5282, 5312, 5355, 5380, 5428, 5487, 5568, 5665, 5738, 5754, 5800, 5452, 5762, 5860, 5894, 5932,
    5991, 6033, 6114, 6076, 6238, 6254, 6289, 6408, 6475, 6602, 6700, 6750, 6769, 6858, 6781, 6777,
    6904, 6912, 6971, 7102, 7153, 6955, 7005, 7056, 7285, 7358, 7370, 7315, 7447, 7480, 7501, 7544,
    7595, 7641, 7676, 7706, 7722, 7765, 7803, 7919, 7820, 7951, 8001, 8109, 8052, 8150, 8206, 8230,
    8249, 8273, 8281, 8311, 8338, 8451, 8478, 5517, 8486, 8508, 8583, 8630, 8664, 8737, 8907, 6653,
};

// The national service list (item numbers without the dot), as ranges.
struct Faixa {
    int de, ate;
};
// Numbers in a gap are refused: 714 and 715 lie between 713 and 716, and 1707 between 1706 and
// 1708.
const Faixa kServicos[] = {
    {101, 108},   {201, 201},   {302, 305},   {401, 423},   {501, 509},   {601, 605},   {701, 713},
    {716, 722},   {801, 802},   {901, 903},   {1001, 1010}, {1101, 1104}, {1201, 1217}, {1302, 1305},
    {1401, 1413}, {1501, 1518}, {1601, 1601}, {1701, 1706}, {1708, 1724}, {1801, 1801}, {1901, 1901},
    {2001, 2003}, {2101, 2101}, {2201, 2201}, {2301, 2301}, {2401, 2401}, {2501, 2504}, {2601, 2601},
    {2701, 2701}, {2801, 2801}, {2901, 2901}, {3001, 3001}, {3101, 3101}, {3201, 3201}, {3301, 3301},
    {3401, 3401}, {3501, 3501}, {3601, 3601}, {3701, 3701}, {3801, 3801}, {3901, 3901}, {4001, 4001},
};

// Digits `de`..`de+n-1` (1-based) as an integer; -1 when they are missing.
int Campo(const std::string& digitos, std::size_t de, std::size_t n) {
    // Guards substr and stoi against a short text: Campo(d, 23, 3) needs 23 - 1 + 3 = 25 digits.
    if (digitos.size() < de - 1 + n) return -1;
    return std::stoi(digitos.substr(de - 1, n));
}

int DigitoMod11(const std::string& digitos) { return std::stoi(CalcularDigitoMod11(digitos)); }

}  // namespace

// ---------------------------------------------------------------- states

const TEstadoUF* EstadosUF() { return kEstados; }

const TEstadoUF* EstadoPorSigla(const std::string& sigla) {
    // The result points into the constant table, so it stays valid for the whole run and is not to
    // be freed.
    for (const auto& e : kEstados)
        if (sigla == e.sigla) return &e;
    return nullptr;
}

std::string UFCodigoParaSigla(int codigo) {
    // These codes have no row. UFCodigoValido and the access-key check accept them only because of
    // this line, and UFSiglaParaCodigo turns the "DF" into 53, not back into 90 or 91.
    if (codigo == 90 || codigo == 91) return "DF";
    for (const auto& e : kEstados)
        if (e.codigo == codigo) return e.sigla;
    return {};
}

int UFSiglaParaCodigo(const std::string& sigla) {
    const TEstadoUF* e = EstadoPorSigla(sigla);
    return e ? e->codigo : 0;
}

bool UFCodigoValido(int codigo) { return !UFCodigoParaSigla(codigo).empty(); }

// "EX" has no row, so a valid abbreviation can still give nullptr from EstadoPorSigla.
bool UFSiglaValida(const std::string& sigla) { return sigla == "EX" || EstadoPorSigla(sigla) != nullptr; }

// ---------------------------------------------------------------- codes

bool CodigoMunicipioValido(int codigo) {
    // Accepted before the other tests, which would refuse it because 99 is not a state code.
    if (codigo == 9999999) return true;
    std::string texto = std::to_string(codigo);
    // A code sharing six digits with a listed one is settled here and never reaches the
    // check-digit rule: 2201919 passes, 2201910 fails.
    for (int excecao : kMunicipiosExcecao) {
        if (texto.substr(0, 6) == std::to_string(excecao).substr(0, 6))
            return std::find(std::begin(kMunicipiosExcecao), std::end(kMunicipiosExcecao), codigo) !=
                   std::end(kMunicipiosExcecao);
    }
    // The length is tested first so that the pieces exist when they are read.
    if (texto.size() != 7 || !UFCodigoValido(std::stoi(texto.substr(0, 2))) || texto.substr(2, 4) == "0000")
        return false;
    // Weights 1 2 1 2 1 2 0; a product of two digits counts as their sum.
    static const int pesos[7] = {1, 2, 1, 2, 1, 2, 0};
    // For 3550308 the products are 3, 10, 5, 0, 3, 0 and 0; the 10 counts as 1 + 0, the sum is 12,
    // and 10 - 2 gives the last digit, 8. The weight 0 keeps the check digit out of the sum.
    int soma = 0;
    for (int i = 0; i < 7; ++i) {
        int produto = (texto[i] - '0') * pesos[i];
        soma += produto / 10 + produto % 10;
    }
    int d = soma % 10;
    return (d == 0 ? 0 : 10 - d) == texto[6] - '0';
}

bool CodigoPaisValido(int codigo) {
    if (codigo < 0) return false;
    std::string texto = std::to_string(codigo);
    // The indexing below needs exactly four characters: 132 becomes "0132", and a longer code
    // keeps only its last four digits.
    texto = texto.size() < 4 ? CompletarAEsquerda(texto, 4, U'0') : texto.substr(texto.size() - 4);
    int quatro = std::stoi(texto);
    if (std::find(std::begin(kPaises), std::end(kPaises), quatro) != std::end(kPaises)) return true;
    // For 1007 the sum is 4, the remainder 4, and 11 - 4 = 7 equals the last digit. Remainders 0
    // and 1 would give 11 and 10, which are not single digits, so they stand for 0.
    int s = 4 * (texto[0] - '0') + 3 * (texto[1] - '0') + 2 * (texto[2] - '0');
    int r = s % 11;
    return (r < 2 ? 0 : 11 - r) == texto[3] - '0';
}

bool ItemListaServicoValido(int codigo) {
    return std::any_of(std::begin(kServicos), std::end(kServicos),
                       [&](const Faixa& f) { return codigo >= f.de && codigo <= f.ate; });
}

bool ModeloRefNFValido(int modelo, double versao) {
    if (VersaoParaCentesimos(versao) >= 400) return modelo == 1 || modelo == 2;
    return modelo == 1;
}

bool InscricaoSuframaValida(const std::string& inscricao) {
    std::string d = ExtrairDigitos(inscricao);
    if (d.size() < 9) return false;
    return DigitoMod11(d.substr(0, 8)) == d[8] - '0';
}

// ---------------------------------------------------------------- access key

bool CalcularDigitoDaChave(const std::string& chave, int& digito) {
    std::string d = ExtrairDigitos(chave);
    // Set before the length test, so the caller has a defined value even when the result is false.
    digito = 0;
    if (d.size() != 43) return false;
    digito = DigitoMod11(d);
    return true;
}

namespace {

// The issuer of a key: a CNPJ or, in the series 910 to 969 of documents a
// person issues, a CPF padded with zeros to the field's 14 digits.
bool EmitenteDaChaveValido(const std::string& digitos) {
    const std::string emitente = digitos.substr(6, 14);
    if (CNPJValido(emitente)) return true;
    // The CPF reading is tried only after the CNPJ one fails. The 14 digits less the three leading
    // zeros leave the 11 of a CPF.
    const int serie = Campo(digitos, 23, 3);
    return serie >= 910 && serie <= 969 && IniciaCom(emitente, "000") && CPFValido(emitente.substr(3));
}

}  // namespace

bool ChaveAcessoValida(const std::string& chave) {
    std::string d = ExtrairDigitos(chave);
    if (d.size() != 44) return false;
    int digito = 0;
    // The 44th digit must equal the one worked out from the 43 before it. This can reveal damage
    // in fields that the next line does not look at, such as the model.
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
    // An invalid key has no model, so the readers that ask for it treat such a key like one of an
    // unlisted model.
    if (!ChaveAcessoValida(chave)) return {};
    return ExtrairDigitos(chave).substr(20, 2);
}

int UFDaChave(const std::string& chave) {
    // The key is not validated, so a partial one works too; a text without digits gives 0.
    std::string d = ExtrairDigitos(chave).substr(0, 2);
    return d.empty() ? 0 : std::stoi(d);
}

int CodigoNumericoDaChave(const std::string& chave) {
    std::string d = ExtrairDigitos(chave);
    // Both pieces end at position 43, just before the check digit. An invalid key has an empty
    // model and so takes the eight-digit branch.
    std::string codigo = ModeloDaChave(chave) == "59" ? CopiarTexto(d, 38, 6) : CopiarTexto(d, 36, 8);
    return codigo.empty() ? 0 : std::stoi(codigo);
}

int TipoEmissaoDaChave(const std::string& chave) {
    std::string modelo = ModeloDaChave(chave);
    if (modelo != "55" && modelo != "65") return 0;
    // Index 34 exists, because a model is returned only for a key of 44 digits.
    return ExtrairDigitos(chave)[34] - '0';
}

int DigitoDaChave(const std::string& chave) {
    std::string d = ExtrairDigitos(chave);
    return d.empty() ? 0 : d.back() - '0';
}

// ---------------------------------------------------------------- document numbers

bool CNPJValido(const std::string& cnpj) { return ChecarCNPJ(cnpj).empty(); }
bool CPFValido(const std::string& cpf) { return ChecarCPF(cpf).empty(); }
bool GTINValido(const std::string& gtin) { return ChecarGTIN(gtin).empty(); }
bool PrefixoGTINValido(const std::string& gtin) { return ChecarPrefixoGTIN(gtin).empty(); }
bool InscricaoEstadualValida(const std::string& ie, const std::string& uf) {
    return ChecarInscricaoEstadual(ie, uf).empty();
}

// ---------------------------------------------------------------- text and XML

std::string FormatarDataHoraXML(TDateTime dataHora) {
    // In this mask nn is the minutes, as mm is taken by the month; the quoted T is literal text.
    return FormatDateTime("yyyy-mm-dd'T'hh:nn:ss", dataHora);
}

std::string CompletarCodigoNumerico(bool completar, const std::string& texto) {
    std::string t = Trim(texto);
    // Other texts are only trimmed: "7" becomes "007" and "41" becomes "041", but "A1" stays.
    if (completar && (t.size() == 1 || t.size() == 2) && ContemSoDigitos(t))
        t = CompletarAEsquerda(t, 3, U'0');
    return t;
}

std::string InteiroComZeros(int32_t valor, int largura) {
    if (largura <= 0) return {};
    // The zeros make the text longer than the width, so the cut cannot start below zero: 7 to
    // width 3 gives "0007", then "007".
    std::string t = std::string(static_cast<std::size_t>(largura), '0') + std::to_string(valor);
    return t.substr(t.size() - static_cast<std::size_t>(largura));
}

int32_t HexParaInteiro(const std::string& hex) {
    // Eight digits fill the 32 bits of valor, so the loop below cannot overflow it.
    if (hex.empty() || hex.size() > 8) throw EConvertError("'" + hex + "' não é um valor hexadecimal válido");
    uint32_t valor = 0;
    for (char c : hex) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            throw EConvertError("'" + hex + "' não é um valor hexadecimal válido");
        valor = valor * 16 + static_cast<uint32_t>(d);
    }
    // Values from 80000000 up turn negative: "FFFFFFFF" gives -1.
    return static_cast<int32_t>(valor);
}

std::string HexParaTexto(const std::string& hex) {
    std::string out;
    // An odd length leaves one character for the last substr. "E9" becomes the code 233, two bytes
    // in UTF-8, and a character that is not hexadecimal raises in HexParaInteiro.
    for (std::size_t i = 0; i < hex.size(); i += 2)
        AnexarUtf8(out, static_cast<char32_t>(HexParaInteiro(hex.substr(i, 2))));
    return out;
}

bool TagNaLista(const std::string& tag, const std::string& lista) {
    const std::string_view l = lista;
    for (std::size_t inicio = 0; inicio <= l.size();) {
        std::size_t fim = l.find('|', inicio);
        // The last item may lack its closing bar; with fim at the end, the next inicio passes the
        // size and the loop stops.
        if (fim == std::string_view::npos) fim = l.size();
        const std::string_view item = l.substr(inicio, fim - inicio);
        // An empty item, such as the one before the first bar, would match every tag. With the
        // prefix test "|ICMS|" accepts the tag "ICMS00".
        if (!item.empty() && IniciaCom(tag, item)) return true;
        inicio = fim + 1;
    }
    return false;
}

long long PosicaoAPartirDe(const std::string& procurado, const std::string& texto, long long inicio) {
    return PosicaoTexto(procurado, texto, inicio);
}

}  // namespace pdv
