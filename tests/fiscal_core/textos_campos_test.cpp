/*
 * Pins down small helpers that pad numbers, read hexadecimal, match tag names against a list and
 * search from a position. Edge inputs matter most here: text that is no number, values too wide
 * for their field, an empty search text and characters longer than one byte.
 */
#include "fiscal_core/textos_campos.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/errors.h"

namespace pdv {
namespace {

TEST(TextosCampos, TextHelpers) {
    EXPECT_EQ(CompletarCodigoNumerico(true, " 7 "), "007");
    EXPECT_EQ(CompletarCodigoNumerico(true, "12"), "012");
    EXPECT_EQ(CompletarCodigoNumerico(true, "123"), "123");
    EXPECT_EQ(CompletarCodigoNumerico(true, "S/N"), "S/N");
    EXPECT_EQ(CompletarCodigoNumerico(true, "A"), "A");
    EXPECT_EQ(CompletarCodigoNumerico(false, " 7"), "7");

    EXPECT_EQ(EscolherVariante(true, "a", "b"), "a");
    EXPECT_EQ(EscolherVariante(false, 1, 2), 2);

    EXPECT_EQ(InteiroComZeros(5, 3), "005");
    // Too many digits are cut from the left: 12345 in 3 places keeps 345.
    EXPECT_EQ(InteiroComZeros(12345, 3), "345");
    EXPECT_EQ(InteiroComZeros(0, 15), "000000000000000");

    EXPECT_EQ(HexParaInteiro("ff"), 255);
    EXPECT_EQ(HexParaInteiro("20AC"), 0x20AC);
    EXPECT_THROW(HexParaInteiro("G1"), EConvertError);
    EXPECT_THROW(HexParaInteiro(""), EConvertError);
    EXPECT_EQ(HexParaTexto("E7"), "ç");
    EXPECT_EQ(HexParaTexto("4142"), "AB");
    EXPECT_EQ(HexParaTexto("20AC"), " ¬");  // pairwise, as the routine stands
    // An odd last digit stands alone: 41 gives "A", then 4 gives the character with code 4.
    EXPECT_EQ(HexParaTexto("414"), std::string("A\x04"));

    // An entry matches as a prefix of the tag, with case respected: "ICMS" covers "ICMS00" but not
    // "icms00".
    EXPECT_TRUE(TagNaLista("ICMS00", "|ICMS|IPI|"));
    EXPECT_TRUE(TagNaLista("IPITrib", "|ICMS|IPI|"));
    EXPECT_FALSE(TagNaLista("icms00", "|ICMS|"));
    EXPECT_FALSE(TagNaLista("PIS", "|ICMS|IPI|"));
    EXPECT_FALSE(TagNaLista("PIS", "||"));

    EXPECT_EQ(PosicaoAPartirDe("b", "abcb", 1), 2);
    EXPECT_EQ(PosicaoAPartirDe("b", "abcb", 3), 4);
    EXPECT_EQ(PosicaoAPartirDe("b", "abcb", 5), 0);
    EXPECT_EQ(PosicaoAPartirDe("", "abc", 1), 0);
    EXPECT_EQ(PosicaoAPartirDe("c", "ãbc", 1), 3);  // characters, not bytes
}

}  // namespace
}  // namespace pdv
