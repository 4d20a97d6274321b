/*
 * Decides whether single codes and document numbers are acceptable, keeping no state between
 * calls. Municipality and country codes are looked up in tables of exceptions and otherwise judged
 * by their check digit, while service items are matched against ranges. Document numbers go to the
 * validator, whose empty message is turned into true.
 */
#include "fiscal_core/codigos_fiscais.h"

#include <algorithm>
#include <string>

#include "fiscal_core/estados_uf.h"
#include "fiscal_core/viva_validador.h"
#include "platform/texto.h"
#include "platform/versao.h"

namespace pdv {

namespace {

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
// Both ends of a range are included, and gaps are refused: 713 and 716 are items, 714 and 715 are
// not.
const Faixa kServicos[] = {
    {101, 108},   {201, 201},   {302, 305},   {401, 423},   {501, 509},   {601, 605},   {701, 713},
    {716, 722},   {801, 802},   {901, 903},   {1001, 1010}, {1101, 1104}, {1201, 1217}, {1302, 1305},
    {1401, 1413}, {1501, 1518}, {1601, 1601}, {1701, 1706}, {1708, 1724}, {1801, 1801}, {1901, 1901},
    {2001, 2003}, {2101, 2101}, {2201, 2201}, {2301, 2301}, {2401, 2401}, {2501, 2504}, {2601, 2601},
    {2701, 2701}, {2801, 2801}, {2901, 2901}, {3001, 3001}, {3101, 3101}, {3201, 3201}, {3301, 3301},
    {3401, 3401}, {3501, 3501}, {3601, 3601}, {3701, 3701}, {3801, 3801}, {3901, 3901}, {4001, 4001},
};

}  // namespace

bool CodigoMunicipioValido(int codigo) {
    // Accepted before any other test, without regard to state or check digit.
    if (codigo == 9999999) return true;
    std::string texto = std::to_string(codigo);
    for (int excecao : kMunicipiosExcecao) {
        // 2201919 is listed and passes; 2201910 shares the digits 220191 but is not listed, so it
        // fails here without reaching the check-digit rule.
        if (texto.substr(0, 6) == std::to_string(excecao).substr(0, 6))
            return std::find(std::begin(kMunicipiosExcecao), std::end(kMunicipiosExcecao), codigo) !=
                   std::end(kMunicipiosExcecao);
    }
    // The length is tested first, so the state and the middle digits are cut only from a text of
    // seven characters.
    if (texto.size() != 7 || !UFCodigoValido(std::stoi(texto.substr(0, 2))) || texto.substr(2, 4) == "0000")
        return false;
    // Weights 1 2 1 2 1 2 0; a product of two digits counts as their sum.
    static const int pesos[7] = {1, 2, 1, 2, 1, 2, 0};
    int soma = 0;
    for (int i = 0; i < 7; ++i) {
        // For 3550308 the products are 3, 10, 5, 0, 3, 0 and 0. The 10 counts as 1 + 0, so the sum
        // is 12, the remainder by ten is 2, and 10 - 2 gives the final 8. The last digit has
        // weight 0 because it is the one being checked.
        int produto = (texto[i] - '0') * pesos[i];
        soma += produto / 10 + produto % 10;
    }
    int d = soma % 10;
    // A remainder of 0 would give 10, which is not a digit, so it stands for 0.
    return (d == 0 ? 0 : 10 - d) == texto[6] - '0';
}

bool CodigoPaisValido(int codigo) {
    if (codigo < 0) return false;
    std::string texto = std::to_string(codigo);
    // Brought to exactly four digits so the weights below line up: 132 becomes "0132", and a
    // longer code keeps its last four, so 11058 is judged as 1058.
    texto = texto.size() < 4 ? CompletarAEsquerda(texto, 4, U'0') : texto.substr(texto.size() - 4);
    int quatro = std::stoi(texto);
    // The table comes first because its codes are valid even where the rule below would refuse
    // them. A code missing from it can still pass by its check digit.
    if (std::find(std::begin(kPaises), std::end(kPaises), quatro) != std::end(kPaises)) return true;
    // For 1058 the sum is 4 + 0 + 10 = 14, the remainder by 11 is 3, and 11 - 3 gives the final 8.
    // Remainders 0 and 1 would give 11 and 10, so they stand for 0.
    int s = 4 * (texto[0] - '0') + 3 * (texto[1] - '0') + 2 * (texto[2] - '0');
    int r = s % 11;
    return (r < 2 ? 0 : 11 - r) == texto[3] - '0';
}

bool ItemListaServicoValido(int codigo) {
    return std::any_of(std::begin(kServicos), std::end(kServicos),
                       [&](const Faixa& f) { return codigo >= f.de && codigo <= f.ate; });
}

bool ModeloRefNFValido(int modelo, double versao) {
    // Compared in whole hundredths, so that 4.00 does not depend on how the double is rounded.
    if (VersaoParaCentesimos(versao) >= 400) return modelo == 1 || modelo == 2;
    return modelo == 1;
}

bool InscricaoSuframaValida(const std::string& inscricao) {
    std::string d = ExtrairDigitos(inscricao);
    // The ninth digit is compared with the one computed from the first eight, so nine are needed
    // before it is read.
    if (d.size() < 9) return false;
    return std::stoi(CalcularDigitoMod11(d.substr(0, 8))) == d[8] - '0';
}

// The validators answer with an error message, so an empty text means the number passed.
bool CNPJValido(const std::string& cnpj) { return ChecarCNPJ(cnpj).empty(); }
bool CPFValido(const std::string& cpf) { return ChecarCPF(cpf).empty(); }
bool GTINValido(const std::string& gtin) { return ChecarGTIN(gtin).empty(); }
bool PrefixoGTINValido(const std::string& gtin) { return ChecarPrefixoGTIN(gtin).empty(); }
bool InscricaoEstadualValida(const std::string& ie, const std::string& uf) {
    return ChecarInscricaoEstadual(ie, uf).empty();
}

}  // namespace pdv
