// The shared rules of the NF-e INI format: value forms both ways, numbered
// section names, the reader's choice of sections and keys, and the loading
// of a text or a file with its escapes.
#include "nfe_services/nfe_ini_formato.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/errors.h"
#include "tests/support/test_support.h"

namespace pdv::nfeini {
namespace {

// Written numbers use a decimal comma, no thousands separator and no trailing zeros, so 1000000
// stays plain and 1234.5 becomes 1234,5. Reading takes a comma or a point, and hands back the
// caller's default when the text isn't a number.
TEST(NFeIniFormato, NumbersWrittenExactlyAndReadInEitherForm) {
    EXPECT_EQ(EscreverDec(Currency::FromString("1234.5")), "1234,5");
    EXPECT_EQ(EscreverDec(Currency()), "0");
    EXPECT_EQ(EscreverDec(Currency::FromString("-0.25")), "-0,25");
    EXPECT_EQ(EscreverDec(Currency::FromString("1000000")), "1000000");
    EXPECT_EQ(EscreverDbl(TDecimal10::FromString("0.0000000001")), "0,0000000001");
    EXPECT_EQ(EscreverDbl(TDecimal10::FromString("17.955")), "17,955");

    struct Caso {
        const char* texto;
        const char* dec;
        const char* dbl;
    };
    // The dec column holds four decimals and the dbl column up to ten. 0,12345 lies halfway
    // between 0.1234 and 0.1235 and goes to the even 4, while 0,123451 is past the half and goes
    // up.
    const Caso casos[] = {
        // An exact half keeps the even digit, as every narrowing of a decimal.
        {"1234,5", "1234.5", "1234.5"},
        {"1234.5", "1234.5", "1234.5"},
        {"0,12345", "0.1234", "0.12345"},
        {"0,12355", "0.1236", "0.12355"},
        {"0,123451", "0.1235", "0.123451"},
        {"1E-7", "0", "0.0000001"},
        {"-2,5e2", "-250", "-250"},
        {"", "9", "9"},
        {"x", "9", "9"},
        {"1.234,5", "9", "9"},
        {"1E", "9", "9"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // The default is 9, so a 9 in the table marks a rejected text: empty, letters, a point and
        // a comma together, or an exponent without digits.
        EXPECT_EQ(LerDec(c.texto, Currency(9)), Currency::FromString(c.dec));
        EXPECT_EQ(LerDbl(c.texto, TDecimal10::FromString("9")), TDecimal10::FromString(c.dbl));
    }
    // Blanks around a whole number are ignored. A fraction, an empty text and a value too large
    // for 32 bits all give the default of 1.
    EXPECT_EQ(LerInt(" 65 ", 1), 65);
    EXPECT_EQ(LerInt("6,5", 1), 1);
    EXPECT_EQ(LerInt("", 1), 1);
    EXPECT_EQ(LerInt("99999999999", 1), 1);
}

TEST(NFeIniFormato, DatesAndTimes) {
    // EscreverData drops the time of day. EscreverDataHora leaves it out only when it is midnight,
    // as the next two lines show.
    EXPECT_EQ(EscreverData(EncodeDateTime(2026, 3, 7, 14, 35, 10)), "07/03/2026");
    EXPECT_EQ(EscreverDataHora(EncodeDateTime(2026, 3, 7, 14, 35, 10)), "07/03/2026 14:35:10");
    EXPECT_EQ(EscreverDataHora(EncodeDate(2026, 3, 7)), "07/03/2026");
    // An unset date is written as day zero, 30/12/1899, and not as an empty text. LerDataHora
    // turns that date back into the unset value.
    EXPECT_EQ(EscreverDataHora(TDateTime()), "30/12/1899");
    EXPECT_EQ(EscreverData(TDateTime()), "30/12/1899");

    EXPECT_EQ(LerDataHora("0"), TDateTime());
    EXPECT_EQ(LerDataHora(""), TDateTime());
    EXPECT_EQ(LerDataHora("07/03/2026"), EncodeDate(2026, 3, 7));
    EXPECT_EQ(LerDataHora("07/03/2026 14:35"), EncodeDateTime(2026, 3, 7, 14, 35, 0));
    EXPECT_EQ(LerDataHora("07/03/2026 14:35:10"), EncodeDateTime(2026, 3, 7, 14, 35, 10));
    EXPECT_EQ(LerDataHora("30/12/1899"), TDateTime());
    // Unlike a bad number, a bad date raises an error: a day the month lacks, year first, a
    // two-digit year, or hour 25.
    for (const char* ruim : {"31/02/2026", "2026-03-07", "07/03/26", "x", "07/03/2026 25:00"}) {
        SCOPED_TRACE(ruim);
        EXPECT_THROW(LerDataHora(ruim), EConvertError);
    }
}

TEST(NFeIniFormato, TextsSectionsAndKeys) {
    // CRLF, a lone LF and a lone CR each become one semicolon, so a text holding "[Total]" can't
    // start a section of its own.
    EXPECT_EQ(EscreverTexto("linha 1\r\nlinha 2\n[Total]\rvNF=0"), "linha 1;linha 2;[Total];vNF=0");
    EXPECT_EQ(Secao("NFRef", {1}), "NFRef001");
    EXPECT_EQ(Secao("LADI", {1, 2, 3}), "LADI001002003");
    EXPECT_EQ(Secao("Lacre", {2, 1}), "Lacre002001");
    // Numbers are padded to three digits and longer ones keep the first three, so 1234 shares its
    // name with 123.
    EXPECT_EQ(Secao("Produto", {1234}), "Produto123");

    TMemIniFile ini(
        "[emit]\nCNPJ=\nxNome=LOJA\n[Lacre001001]\nnLacre=1\n[lacres001001]\nnLacre=2\n[Total]\nvNF="
        "FIM\nvProd=3\n");
    EXPECT_EQ(SecaoExistente(ini, "Emitente", "emit"), "emit");
    EXPECT_EQ(SecaoExistente(ini, "Total", "ICMSTot"), "Total");
    // With neither name present the first comes back, and later reads from it simply give their
    // defaults.
    EXPECT_EQ(SecaoExistente(ini, "nada", "outra"), "nada");
    // Tried the other way round: "lacres" first.
    EXPECT_EQ(SecaoExistente(ini, "lacres001001", "Lacre001001"), "lacres001001");
    // The first key present wins, even empty; "FIM" counts as absent.
    EXPECT_EQ(LerPrimeira(ini, "emit", {"CNPJ", "CNPJCPF"}, "-"), "");
    EXPECT_EQ(LerPrimeira(ini, "emit", {"Razao", "xNome"}, "-"), "LOJA");
    EXPECT_EQ(LerPrimeira(ini, "Total", {"vNF"}, "-"), "-");
    EXPECT_EQ(LerPrimeira(ini, "NAOHA", {"vNF"}, "-"), "-");
    // This variant passes over the empty CNPJ that LerPrimeira would have returned.
    EXPECT_EQ(LerPrimeiraNaoVazia(ini, "emit", {"CNPJ", "xNome"}, "-"), "LOJA");
    EXPECT_EQ(LerPrimeiraNaoVazia(ini, "emit", {"CNPJ"}, "-"), "-");
}

TEST(NFeIniFormato, TextOrFileAndEscapes) {
    // \xE3 is a character code in hexadecimal and becomes ã. \xZZ has no hexadecimal digits and
    // stays as typed.
    const auto ini = CarregarIni("[Emitente]\r\nxNome=S\\xE3o Jo\\xE3o \\x41\\xZZ\r\nxFant=Açaí\r\n");
    EXPECT_EQ(ini->ReadString("Emitente", "xNome", ""), "São João A\\xZZ");
    EXPECT_EQ(ini->ReadString("Emitente", "xFant", ""), "Açaí");
    // An escaped line break splits the line.
    const auto quebra = CarregarIni("[A]\nx=1\\x0Ay=2\n");
    EXPECT_EQ(quebra->ReadString("A", "x", ""), "1");
    EXPECT_EQ(quebra->ReadString("A", "y", ""), "2");

    test::TempDir dir;
    const auto antes = std::filesystem::current_path();
    // Relative names are looked up in the working directory, so the test moves into its own folder
    // first.
    std::filesystem::current_path(dir.path());
    std::ofstream("nota.ini") << "[infNFe]\nVersao=4,00\n";
    // Taken as a file pattern, "[infNFe]" would match the one-letter name "i" and yield 3,10. The
    // "-" expected below shows that it is read as content.
    std::ofstream("i") << "[infNFe]\nVersao=3,10\n";
    EXPECT_EQ(CarregarIni("nota.ini")->ReadString("infNFe", "Versao", ""), "4,00");
    // Not an existing file, or a pattern: content.
    EXPECT_TRUE(CarregarIni("[infNFe]")->SectionExists("infNFe"));
    EXPECT_EQ(CarregarIni("[infNFe]")->ReadString("infNFe", "Versao", "-"), "-");
    EXPECT_TRUE(CarregarIni("nota*.ini")->ReadSections().empty());
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(antes);

    TMemIniFile saida;
    saida.WriteString("infNFe", "ID", "NFe1");
    saida.WriteString("Identificacao", "natOp", "VENDA");
    saida.WriteString("infNFe", "Versao", "4");
    // Writing a key again replaces its value in place. Sections and keys keep the order of their
    // first writing, so Versao joins infNFe ahead of Identificacao.
    saida.WriteString("infNFe", "ID", "NFe2");
    EXPECT_EQ(TextoExportado(saida), "[infNFe]\r\nID=NFe2\r\nVersao=4\r\n[Identificacao]\r\nnatOp=VENDA\r\n");
}

}  // namespace
}  // namespace pdv::nfeini
