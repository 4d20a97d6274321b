/*
 * Looks up each symbol's widths in one table indexed by symbol value, so the order of its entries
 * is part of the encoding. Input is checked in full first, then symbols are appended in print
 * order while a weighted sum builds up for the check symbol.
 */
#include "printing/relatorio/codigo128c.h"

#include <stdexcept>

namespace pdv {

namespace {

// Bar, space, bar, space, bar, space widths of values 0 to 105, then the stop.
const char* const kPadroes[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

constexpr int kInicioC = 105;
constexpr int kParada = 106;

// The index is not checked here, so `valor` must be 0 to 106. It adds six widths, or seven for the
// stop, whose extra bar makes the list end on a bar.
void Acrescentar(std::vector<int>& larguras, int valor) {
    for (const char* p = kPadroes[valor]; *p; ++p) larguras.push_back(*p - '0');
}

}  // namespace

std::vector<int> Codigo128CLarguras(const std::string& digitos) {
    // An even length keeps the read of `digitos[i + 1]` below inside the text.
    if (digitos.empty() || digitos.size() % 2 != 0)
        throw std::invalid_argument("Code 128 C: número par de dígitos esperado: " + digitos);
    for (char c : digitos)
        if (c < '0' || c > '9') throw std::invalid_argument("Code 128 C: somente dígitos: " + digitos);
    std::vector<int> larguras;
    Acrescentar(larguras, kInicioC);
    int soma = kInicioC;
    for (size_t i = 0; i < digitos.size(); i += 2) {
        const int valor = (digitos[i] - '0') * 10 + (digitos[i + 1] - '0');
        // Pairs weigh 1, 2, 3 and so on, on top of the unweighted start code: "1234" gives 105 +
        // 12*1 + 34*2 = 185, and 185 % 103 makes the check symbol 82.
        soma += valor * static_cast<int>(i / 2 + 1);
        Acrescentar(larguras, valor);
    }
    Acrescentar(larguras, soma % 103);
    Acrescentar(larguras, kParada);
    return larguras;
}

}  // namespace pdv
