/*
 * Turns a vehicle's fuel code into its description through a fixed table and falls back to the
 * stored text, so an unknown code still shows.
 */
#include "nfe_model/pcn_nfe_itens.h"

#include <charconv>

namespace pdv {

std::string TveicProd::CombDescricao() const {
    static const char* const kDescricoes[] = {
        "01 - ALCOOL",
        "02 - GASOLINA",
        "03 - DIESEL",
        "04 - GASOGENIO",
        "05 - GAS METANO",
        "06 - ELETRICO/FONTE INTERNA",
        "07 - ELETRICO/FONTE EXTERNA",
        "08 - GASOL/GAS NATURAL COMBUSTIVEL",
        "09 - ALCOOL/GAS NATURAL COMBUSTIVEL",
        "10 - DIESEL/GAS NATURAL COMBUSTIVEL",
        "11 - VIDE/CAMPO/OBSERVACAO",
        "12 - ALCOOL/GAS NATURAL VEICULAR",
        "13 - GASOLINA/GAS NATURAL VEICULAR",
        "14 - DIESEL/GAS NATURAL VEICULAR",
        "15 - GAS NATURAL VEICULAR",
        "16 - ALCOOL/GASOLINA",
        "17 - GASOLINA/ALCOOL/GAS NATURAL",
        "18 - GASOLINA/ELETRICO",
    };
    // A text that is not a whole number counts as 0, which has no description.
    int codigo = 0;
    // from_chars accepts no leading space or plus sign and has to stop at fim: "02" gives 2 and so
    // index 1, while "2x" stops early, counts as 0 and comes back as "2x".
    const char* fim = tpComb.data() + tpComb.size();
    auto [p, erro] = std::from_chars(tpComb.data(), fim, codigo);
    if (erro != std::errc() || p != fim) codigo = 0;
    if (codigo >= 1 && codigo <= 18) return kDescricoes[codigo - 1];
    return tpComb;
}

}  // namespace pdv
