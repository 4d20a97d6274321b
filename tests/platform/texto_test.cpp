/*
 * Checks the text helpers, which take UTF-8 and count in characters, not bytes: cutting, padding,
 * wrapping, case, accents, splitting, and conversion to and from Windows-1252. Most tests are
 * tables of input and expected text. The last ones fix how invalid bytes are treated, on which the
 * counting of stray bytes in the first test also depends.
 */
#include "platform/texto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pdv {
namespace {

TEST(Texto, CountsAndCutsByCharacters) {
    // Four characters in six bytes, since ç and ã take two each.
    EXPECT_EQ(TamanhoTexto("ação"), 4u);
    EXPECT_EQ(TamanhoTexto(""), 0u);
    // The literal is split because "\xFFb" would be read as one longer hex escape.
    EXPECT_EQ(TamanhoTexto("a\xFF"
                           "b"),
              3u);  // a stray byte counts as one
    struct {
        long long pos, n;
        const char* esperado;
    } cortes[] = {{2, 3, "ção"}, {1, 2, "aç"}, {0, 2, "aç"}, {-5, 100, "ação é"},
                  {6, 9, "é"},   {7, 1, ""},   {3, 0, ""},   {3, -1, ""}};
    // Positions start at 1. A start below 1 counts as 1 without shortening the length, so (0, 2)
    // still gives two characters.
    for (auto& c : cortes) EXPECT_EQ(CopiarTexto("ação é", c.pos, c.n), c.esperado) << c.pos << "," << c.n;
    EXPECT_EQ(PosicaoTexto("ç", "ação"), 2);
    // The search starts at character 4 and skips the ã at 3, but the result still counts from the
    // beginning of the text.
    EXPECT_EQ(PosicaoTexto("ã", "ação é ã", 4), 8);
    EXPECT_EQ(PosicaoTexto("x", "ação"), 0);
    EXPECT_EQ(PosicaoTexto("", "ação"), 0);
    EXPECT_EQ(EsquerdaTexto("coração", 3), "cor");
    EXPECT_EQ(DireitaTexto("coração", 3), "ção");
    EXPECT_EQ(DireitaTexto("é", 3), "é");
}

TEST(Texto, PaddingByCharacters) {
    EXPECT_EQ(CompletarAEsquerda("ação", 6, '0'), "00ação");
    EXPECT_EQ(CompletarADireita("ação", 6), "ação  ");
    // Of five spare places two go left and three right; the odd one goes to the right.
    EXPECT_EQ(CentralizarTexto("ação", 9, '*'), "**ação***");
    EXPECT_EQ(CompletarADireita("coração", 4), "cora");
    // Text wider than the field is cut to its first characters, even when padding on the left.
    EXPECT_EQ(CompletarAEsquerda("ÁÉÍÓÚ", 3), "ÁÉÍ");
    EXPECT_EQ(CentralizarTexto("ÁÉÍÓÚ", 2), "ÁÉ");
    EXPECT_EQ(CompletarADireita("a", 3, U'─'), "a──");
    EXPECT_EQ(CompletarADireita("ação", 0), "");
    struct {
        long long n;
        int digitos;
        const char* esperado;
    } zeros[] = {{5, 3, "005"},   {12345, 3, "123"}, {0, 6, "000000"},
                 {-5, 4, "-005"}, {123, 0, ""},      {9223372036854775807LL, 20, "09223372036854775807"}};
    // The width includes the sign: -5 in four places is "-005". A number that is too long keeps
    // its leading digits, so 12345 in three is "123".
    for (auto& z : zeros) EXPECT_EQ(Int64ComZeros(z.n, z.digitos), z.esperado) << z.n;
}

TEST(Texto, WrapAndJustifyByCharacters) {
    struct {
        const char* texto;
        long long largura;
        const char* esperado;
    } quebras[] = {
        {"", 10, ""},
        {"curto", 10, "curto"},
        // A blank right after the width lets the line fill it.
        {"ação rápida", 4, "ação\r\nrápi\r\nda"},
        {"ação rápida", 5, "ação\r\nrápid\r\na"},
        {"uma linha de texto comum", 10, "uma linha\r\nde texto\r\ncomum"},
        {"abcdefghij", 4, "abcd\r\nefgh\r\nij"},
        {"linha um\r\nlinha dois", 20, "linha um\r\nlinha dois"},
        {"abc", 0, "a\r\nb\r\nc"},
    };
    // A line breaks at the last blank that fits and that blank is dropped; a word longer than the
    // width is cut. Line breaks already in the text stay, and a width of 0 works as 1.
    for (auto& q : quebras) EXPECT_EQ(DividirEmColunas(q.texto, q.largura), q.esperado) << q.texto;

    struct {
        const char* texto;
        long long largura;
        const char* esperado;
    } justificadas[] = {
        {"Total|10,00", 12, "Total  10,00"},
        // Spare blanks go to the first separators.
        {"a|b|c|d", 11, "a   b  c  d"},
        {"#|Código|Un", 14, "#   Código  Un"},
        {"sem separador", 16, "sem separador   "},
        // Cut to the width first: each separator still gets its blank.
        {"Descrição longa|99,99", 12, "Descrição lo"},
        {"ab|cd|ef", 7, "ab cd e"},
        {"a|", 4, "a   "},
        {"", 3, "   "},
    };
    // Each "|" becomes at least one blank. "a|b|c|d" in 11 has four letters, so seven blanks over
    // three separators make 3, 2 and 2. Text without a separator is filled on the right.
    for (auto& j : justificadas) EXPECT_EQ(JustificarLinha(j.texto, j.largura), j.esperado) << j.texto;
}

TEST(Texto, AccentsCaseAndDigits) {
    // The result can be longer in characters than the input: Æ gives AE and ß gives ss.
    EXPECT_EQ(RemoverAcentos("Ação Érica Ñandú ÇÃÕ Nº 5ª 10° Æsir Straße"),
              "Acao Erica Nandu CAO No 5a 10o AEsir Strasse");
    // The combining accent after the "e" is dropped, while characters with no plain equivalent
    // stay.
    EXPECT_EQ(RemoverAcentos("cafe\xCC\x81 € 中"), "cafe € 中");
    // × sits among the accented letters in Unicode but has no case, and ÿ has its capital far from
    // that block, so a fixed offset between cases would not do.
    EXPECT_EQ(MaiusculasPt("áéíóú âêô ãõ à ç ü ÿ œ ß × nº"), "ÁÉÍÓÚ ÂÊÔ ÃÕ À Ç Ü Ÿ Œ ß × Nº");
    EXPECT_EQ(MinusculasPt("ÁÉÍÓÚ ÂÊÔ ÃÕ À Ç Ü Ÿ Œ × NFC-E"), "áéíóú âêô ãõ à ç ü ÿ œ × nfc-e");
    EXPECT_EQ(MaiusculasPt("a\xFF"
                           "b"),
              "A\xFF"
              "B");
    EXPECT_EQ(Trim("\t ação \r\n"), "ação");
    EXPECT_EQ(TrimEsquerda("  a "), "a ");
    EXPECT_EQ(TrimDireita("  a "), "  a");
    EXPECT_EQ(ExtrairDigitos("12.345.678/0001-90 ç"), "12345678000190");
    EXPECT_TRUE(ContemSoDigitos("0123"));
    EXPECT_FALSE(ContemSoDigitos(""));
    EXPECT_FALSE(ContemSoDigitos("12a"));
}

TEST(Texto, ReplaceSplitJoinCompare) {
    EXPECT_EQ(SubstituirTexto("a-b-c", "-", "--"), "a--b--c");
    // Matches are taken from the left and don't overlap: the first "aa" becomes "b" and one "a"
    // remains.
    EXPECT_EQ(SubstituirTexto("aaa", "aa", "b"), "ba");
    EXPECT_EQ(SubstituirTexto("abc", "", "x"), "abc");
    std::vector<std::string> partes = DividirTexto("a;;b", ";");
    EXPECT_EQ(partes, (std::vector<std::string>{"a", "", "b"}));
    // An empty text has one empty part, whereas DividirLinhas gives no lines for it.
    EXPECT_EQ(DividirTexto("", ";"), (std::vector<std::string>{""}));
    EXPECT_EQ(DividirTexto("1|#|2", "|#|"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(JuntarTexto(partes, ";"), "a;;b");
    EXPECT_TRUE(IniciaCom("NFe3519", "NFe") && TerminaCom("x-nfe.xml", "-nfe.xml"));
    EXPECT_FALSE(IniciaCom("NF", "NFe"));
    EXPECT_TRUE(IgualSemCaixa("NFe", "nfE"));
    // Only ASCII letters are compared without case.
    EXPECT_FALSE(IgualSemCaixa("ação", "AÇÃO"));
    EXPECT_FALSE(IgualSemCaixa("abc", "abcd"));
    EXPECT_EQ(MaiusculasAscii("<nfe>ação"), "<NFE>AçãO");
}

TEST(Texto, LinesSplitAsStringLists) {
    using V = std::vector<std::string>;
    EXPECT_EQ(DividirLinhas(""), V{});
    EXPECT_EQ(DividirLinhas("a"), V{"a"});
    EXPECT_EQ(DividirLinhas("a\r\nb\rc\nd\n"), (V{"a", "b", "c", "d"}));
    // CR, LF and CR LF each end one line: the first CR ends "a", then CR LF and LF each end an
    // empty line.
    EXPECT_EQ(DividirLinhas("a\r\r\n\nb"), (V{"a", "", "", "b"}));
    EXPECT_EQ(DividirLinhas("\r\n"), V{""});
}

// Windows-1252 leaves five bytes undefined, such as 0x81; they map to the code point of the same
// number, or the round trip would lose them.
TEST(Win1252, EveryByteRoundTrips) {
    std::string todos;
    for (int b = 0; b < 256; ++b) todos += static_cast<char>(b);
    std::string utf8 = Win1252ParaUtf8(todos);
    EXPECT_TRUE(Utf8Valido(utf8));
    EXPECT_EQ(TamanhoTexto(utf8), 256u);
    EXPECT_EQ(Utf8ParaWin1252(utf8), todos);
    struct {
        unsigned char byte;
        char32_t codigo;
    } tabela[] = {{0x80, 0x20AC}, {0x81, 0x81}, {0x8A, 0x160}, {0x8D, 0x8D}, {0x8F, 0x8F}, {0x90, 0x90},
                  {0x93, 0x201C}, {0x9D, 0x9D}, {0x9F, 0x178}, {0xA0, 0xA0}, {0xE7, 0xE7}, {0xFF, 0xFF}};
    for (auto& t : tabela)
        EXPECT_EQ(DecodificarUtf8(Win1252ParaUtf8(std::string(1, static_cast<char>(t.byte)))),
                  std::u32string(1, t.codigo))
            << int(t.byte);
    // The four "?" stand for ✓, 中, the stray byte and U+0080. The last has no byte of its own
    // because 0x80 is the euro sign.
    EXPECT_EQ(Utf8ParaWin1252("€ação✓中\xFF\xC2\x80"),
              "\x80"
              "a\xE7\xE3o????");
}

TEST(Utf8, StrictValidation) {
    EXPECT_TRUE(Utf8Valido("ação € 𝄞"));
    // In order: an overlong form, a surrogate, a value above U+10FFFF, a cut sequence, a lone
    // continuation byte and another cut sequence.
    for (const char* ruim : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3", "a\x80", "\xE2\x82"})
        EXPECT_FALSE(Utf8Valido(ruim)) << ruim;
    EXPECT_EQ(CodificarUtf8(DecodificarUtf8("ação 𝄞")), "ação 𝄞");
    EXPECT_EQ(DecodificarUtf8("a\xFF"), U"a\uFFFD");
}

}  // namespace
}  // namespace pdv
