/*
 * Checks the enum macro and the lookups built on it, from value to name and from name or ordinal
 * back to value.
 */
#include "platform/enumerado.h"

#include <gtest/gtest.h>

namespace pdv {

// The comment inside the list must not end up in a name.
PDV_ENUMERADO(TTesteCor, tcAzul,
              tcVerde,  // a comment inside the list
              tcVermelho);

namespace {

TEST(Enumerado, NamesFollowTheDeclaration) {
    static_assert(QuantidadeElementos<TTesteCor>() == 3);
    static_assert(NomeElemento(TTesteCor::tcVermelho) == "tcVermelho");
    EXPECT_EQ(NomeElemento(TTesteCor::tcAzul), "tcAzul");
    EXPECT_EQ(NomeElemento(TTesteCor::tcVerde), "tcVerde");
    EXPECT_EQ(Ordinal(TTesteCor::tcVermelho), 2);
    // Values outside the list give an empty name, on both sides of the range.
    EXPECT_EQ(NomeElemento(static_cast<TTesteCor>(3)), "");
    EXPECT_EQ(NomeElemento(static_cast<TTesteCor>(-1)), "");
}

TEST(Enumerado, LookupByNameAndOrdinal) {
    // Case is ignored, but spaces are not trimmed.
    EXPECT_EQ(ElementoPorNome<TTesteCor>("tcverde"), TTesteCor::tcVerde);
    EXPECT_EQ(ElementoPorNome<TTesteCor>("TCVERMELHO"), TTesteCor::tcVermelho);
    EXPECT_EQ(ElementoPorNome<TTesteCor>("tcVerde "), std::nullopt);
    EXPECT_EQ(ElementoPorNome<TTesteCor>(""), std::nullopt);
    EXPECT_EQ(ElementoPorOrdinal<TTesteCor>(0), TTesteCor::tcAzul);
    EXPECT_EQ(ElementoPorOrdinal<TTesteCor>(2), TTesteCor::tcVermelho);
    EXPECT_EQ(ElementoPorOrdinal<TTesteCor>(3), std::nullopt);
    EXPECT_EQ(ElementoPorOrdinal<TTesteCor>(-1), std::nullopt);
    // Cut to 32 bits this number would be 0 and match tcAzul, so the range must be checked before
    // any narrowing.
    EXPECT_EQ(ElementoPorOrdinal<TTesteCor>(1LL << 40), std::nullopt);
}

}  // namespace
}  // namespace pdv
