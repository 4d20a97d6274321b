/*
 * Converts every row of the state table in both directions, then pins the answers at its edges:
 * extra codes for DF, unknown codes and lower-case abbreviations.
 */
#include "fiscal_core/estados_uf.h"

#include <gtest/gtest.h>

namespace pdv {
namespace {

TEST(EstadosUF, StateTable) {
    int n = 0;
    for (const TEstadoUF* e = EstadosUF(); e != EstadosUF() + QuantidadeEstadosUF; ++e, ++n) {
        EXPECT_EQ(UFCodigoParaSigla(e->codigo), e->sigla);
        EXPECT_EQ(UFSiglaParaCodigo(e->sigla), e->codigo);
        EXPECT_TRUE(UFCodigoValido(e->codigo));
        EXPECT_TRUE(UFSiglaValida(e->sigla));
    }
    EXPECT_EQ(n, 27);
    EXPECT_EQ(UFCodigoParaSigla(35), "SP");
    EXPECT_EQ(UFCodigoParaSigla(90), "DF");
    EXPECT_EQ(UFCodigoParaSigla(91), "DF");
    EXPECT_EQ(UFCodigoParaSigla(0), "");
    EXPECT_EQ(UFCodigoParaSigla(99), "");
    EXPECT_TRUE(UFCodigoValido(90));
    EXPECT_FALSE(UFCodigoValido(0));
    // Zero is also the answer for an unknown abbreviation, so only UFSiglaValida tells the valid
    // "EX" from "sp".
    EXPECT_EQ(UFSiglaParaCodigo("EX"), 0);
    EXPECT_TRUE(UFSiglaValida("EX"));
    EXPECT_EQ(UFSiglaParaCodigo("sp"), 0);
    EXPECT_FALSE(UFSiglaValida("sp"));
    EXPECT_EQ(UFSiglaParaCodigo(""), 0);
}

}  // namespace
}  // namespace pdv
