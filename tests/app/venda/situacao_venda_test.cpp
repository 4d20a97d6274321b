/*
 * Checks that each sale situation maps to one letter and back, and that other text gives no
 * situation.
 */
#include "app/core/venda/situacao_venda.h"

#include <gtest/gtest.h>

namespace pdv {
namespace {

TEST(SituacaoVenda, CadaSituacaoTemUmaLetraELidaDeVolta) {
    const struct {
        TSituacaoVenda situacao;
        const char* letra;
    } casos[] = {
        {TSituacaoVenda::Aberta, "A"},    {TSituacaoVenda::Emitida, "E"},  {TSituacaoVenda::OffLine, "O"},
        {TSituacaoVenda::Cancelada, "C"}, {TSituacaoVenda::Denegada, "D"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.letra);
        EXPECT_EQ(LetraSituacaoVenda(c.situacao), c.letra);
        EXPECT_EQ(SituacaoVendaDaLetra(c.letra), c.situacao);
    }
}

TEST(SituacaoVenda, OutroTextoNaoESituacao) {
    // The match is exact: lower case, surrounding blanks and longer text such as AE are refused,
    // and so is the empty string.
    for (const char* letra : {"", "a", "e", "F", " ", "A ", " E", "AE", "X"}) {
        SCOPED_TRACE(std::string("'") + letra + "'");
        EXPECT_EQ(SituacaoVendaDaLetra(letra), std::nullopt);
    }
}

}  // namespace
}  // namespace pdv
