/*
 * Converts a sale's situation to its stored letter and back by searching one shared table, so both
 * directions agree.
 */
#include "app/core/venda/situacao_venda.h"

#include <array>
#include <utility>

namespace pdv {

namespace {

// The size is written out: a new situation needs both a pair here and a larger count.
constexpr std::array<std::pair<TSituacaoVenda, std::string_view>, 5> kLetras{{
    {TSituacaoVenda::Aberta, "A"},
    {TSituacaoVenda::Emitida, "E"},
    {TSituacaoVenda::OffLine, "O"},
    {TSituacaoVenda::Cancelada, "C"},
    {TSituacaoVenda::Denegada, "D"},
}};

}  // namespace

std::string LetraSituacaoVenda(TSituacaoVenda situacao) {
    for (const auto& [s, letra] : kLetras)
        if (s == situacao) return std::string(letra);
    return {};
}

std::optional<TSituacaoVenda> SituacaoVendaDaLetra(std::string_view letra) {
    for (const auto& [s, l] : kLetras)
        if (l == letra) return s;
    return std::nullopt;
}

}  // namespace pdv
