/*
 * Pins down how 44-digit access keys are built, cut and checked, along with the number checks for
 * import, export, drawback and RECOPI records, the XML signature template and the municipality
 * lookup. Keys made by MontarChaveAcesso are fed to the functions that validate them or cut fields
 * out of them, so a shift of one position breaks several expectations at once. The year-dependent
 * checks run against a fixed clock. The municipality tests read small state files that they first
 * write to a temporary folder.
 */
#include "fiscal_core/viva_dfe_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fiscal_core/chave_acesso.h"
#include "fiscal_core/estados_uf.h"
#include "platform/arquivos.h"
#include "platform/errors.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

const TDateTime kMaio2008 = EncodeDateTime(2008, 5, 20, 14, 30, 0);

TEST(ChaveAcesso, SampleKeyOfTheManuals) {
    // The key is state 35, year and month 0805, 14 CNPJ digits, model 55, series 001, number
    // 000000001, emission type 5, code 18005127 and a check digit. With weights 2 to 9 repeated
    // from the right, the first 43 digits sum to 679; 679 mod 11 = 8 and 11 - 8 = 3, the last
    // digit.
    std::string chave = MontarChaveAcesso(35, kMaio2008, "99.999.090/9102-70", 1, 1, 5, 18005127, 55);
    EXPECT_EQ(chave, "35080599999090910270550010000000015180051273");
    EXPECT_TRUE(ChaveAcessoValida(chave));
    EXPECT_EQ(AgruparChaveAcesso(chave), "3508 0599 9990 9091 0270 5500 1000 0000 0151 8005 1273");
    // Grouping does not check the length: a 45th digit starts a group of its own.
    EXPECT_EQ(AgruparChaveAcesso(chave + "9"), "3508 0599 9990 9091 0270 5500 1000 0000 0151 8005 1273 9");
}

TEST(ChaveAcesso, FieldsAndCutting) {
    std::string nfce = MontarChaveAcesso(35, kMaio2008, "00394460005887", 1, 15, 9, 12345678, 65);
    // Offset 20 holds model 65, series 001, number 000000015 and emission type 9 in a row.
    EXPECT_EQ(nfce.substr(20, 15), "650010000000159");
    EXPECT_EQ(ModeloDaChave(nfce), "65");
    EXPECT_EQ(TipoEmissaoDaChave(nfce), 9);
    EXPECT_EQ(CodigoNumericoDaChave(nfce), 12345678);

    // A CPF issuer: three zeros, then the CPF; digits 7-20 are then no CNPJ.
    std::string cpf = MontarChaveAcesso(35, kMaio2008, "111.444.777-35", 1, 1, 1, 1, 55);
    EXPECT_EQ(cpf.substr(6, 14), "00011144477735");
    EXPECT_FALSE(ChaveAcessoValida(cpf));

    // Longer fields keep their first digits.
    std::string longa =
        MontarChaveAcesso(35, kMaio2008, "00394460005887", 1234, 1234567890, 1, 123456789, 55);
    EXPECT_EQ(longa.substr(22, 3), "123");
    EXPECT_EQ(longa.substr(25, 9), "123456789");
    EXPECT_EQ(longa.substr(35, 8), "12345678");
    EXPECT_EQ(longa.size(), 44u);

    // A CF-e key (model 59): the numeric code is read from position 38.
    std::string cfe = MontarChaveAcesso(35, kMaio2008, "00394460005887", 900, 123, 1, 87654321, 59);
    // Counted from zero, the eight code digits start at offset 35, so position 38 skips the 87 of
    // 87654321 and leaves 654321. The emission type comes back as 0 although 1 was passed in.
    EXPECT_TRUE(ChaveAcessoValida(cfe));
    EXPECT_EQ(CodigoNumericoDaChave(cfe), 654321);
    EXPECT_EQ(TipoEmissaoDaChave(cfe), 0);
}

TEST(ChaveAcesso, NumericCode) {
    try {
        // -3 is refused, -2 gives a code of zeros, and 0 and -1 ask for a random code, so these
        // small values act as commands and not as codes.
        MontarChaveAcesso(35, kMaio2008, "00394460005887", 1, 1, 1, -3, 65);
        FAIL() << "no error";
    } catch (const DOREvEZaRererevoz& e) {
        EXPECT_STREQ(e.what(), "Código Numérico inválido, Chave não Gerada");
    }
    EXPECT_EQ(MontarChaveAcesso(35, kMaio2008, "00394460005887", 1, 1, 1, -2, 65).substr(35, 8), "00000000");
    std::set<std::string> codigos;
    for (int i = 0; i < 200; ++i) {
        for (int pedido : {0, -1}) {
            std::string chave = MontarChaveAcesso(35, kMaio2008, "00394460005887", 1, 1, 1, pedido, 65);
            std::string codigo = chave.substr(35, 8);
            EXPECT_NE(codigo, "00000000");
            EXPECT_NE(codigo, "99999999");
            EXPECT_TRUE(ChaveAcessoValida(chave));
            codigos.insert(codigo);
        }
    }
    // 400 draws from about a hundred million codes seldom collide; the margin of nine repeats
    // keeps the test from failing by chance.
    EXPECT_GT(codigos.size(), 390u);  // drawn, not repeated
}

TEST(ChaveAcesso, EveryKeyOfValidPartsIsValid) {
    // 90 and 91 are added by hand to the codes of the state table; the final count of 29 thus
    // expects 27 entries in that table.
    std::vector<int> estados = {90, 91};
    for (const TEstadoUF* e = EstadosUF(); e != EstadosUF() + QuantidadeEstadosUF; ++e)
        estados.push_back(e->codigo);
    int n = 0;
    for (int uf : estados) {
        for (int mes = 1; mes <= 12; ++mes) {
            for (int modelo : {55, 65}) {
                // Day 28 exists in each month, and the modulo keeps the years between 2000 and
                // 2029.
                TDateTime data = EncodeDate(2000 + (uf + mes) % 30, mes, 28);
                // The arguments vary but stay within the width of their fields, with the emission
                // type running from 1 to 9. The + 1 keeps the code above 0, which would ask for a
                // random one.
                std::string chave =
                    MontarChaveAcesso(uf, data, "00.394.460/0058-87", (uf * mes) % 1000, uf * 1000003 + mes,
                                      1 + (mes % 9), uf * mes + 1, modelo);
                ASSERT_TRUE(ChaveAcessoValida(chave)) << chave;
                EXPECT_EQ(UFDaChave(chave), uf);
                ++n;
            }
        }
    }
    EXPECT_EQ(n, 29 * 12 * 2);
}

TEST(DFeUtil, FormatarNumeroDFe) {
    EXPECT_EQ(FormatarNumeroDFe("15"), "000.000.015");
    // Blanks are trimmed before the padding to nine digits, and a tenth digit is dropped from the
    // end.
    EXPECT_EQ(FormatarNumeroDFe(" 123456789 "), "123.456.789");
    EXPECT_EQ(FormatarNumeroDFe("1234567890"), "123.456.789");
}

TEST(DFeUtil, ImportExportDrawbackAndRecopiNumbers) {
    // The two-digit years below are judged against this date, so the expectations do not age with
    // the real calendar.
    TRelogioTeste relogio(EncodeDateTime(2026, 6, 1, 10, 0, 0));
    TRelogioInstalado instalado(relogio);

    // Twelve digits are needed once the punctuation is gone. With 2026 as the current year, 25 to
    // 27 pass and 24 does not.
    EXPECT_TRUE(NumeroDIAnoValido("26/99999999-9 9"));
    EXPECT_TRUE(NumeroDIAnoValido("250000000000"));
    EXPECT_TRUE(NumeroDIAnoValido("270000000000"));
    EXPECT_FALSE(NumeroDIAnoValido("240000000000"));
    EXPECT_FALSE(NumeroDIAnoValido("26000000000"));

    // 2 2 6 1 2 3 4 5 6 7 8, weights 4 3 2 9 8 7 6 5 4 3 2: 182 mod 11 = 6, 11 - 6 = 5
    EXPECT_TRUE(NumeroDIValido("22/6123456-7 85"));
    // Here the products are 12+4+54+8+14+18+20+20+18+14 = 182, which again gives 5. In both
    // lengths the year is in digits 2 and 3.
    EXPECT_TRUE(NumeroDIValido("42612345675"));  // 11 digits: same sum
    EXPECT_FALSE(NumeroDIValido("226123456786"));
    EXPECT_FALSE(NumeroDIValido("326123456785"));  // starts with 3
    EXPECT_FALSE(NumeroDIValido("22412345678"));   // year 24

    // Two digits of year, seven of number and a suffix of three, which may not be 000; the last
    // case is one digit short.
    EXPECT_TRUE(NumeroREValido("26/1234567-001"));
    EXPECT_FALSE(NumeroREValido("261234567000"));
    EXPECT_FALSE(NumeroREValido("231234567001"));
    EXPECT_FALSE(NumeroREValido("26123456700"));

    // 2 6 1 2 3 4 5 6, weights 9 8 7 6 5 4 3 2: 143 mod 11 = 0 -> 0
    EXPECT_TRUE(NumeroDrawbackValido("261234560"));
    EXPECT_TRUE(NumeroDrawbackValido("99261234560"));  // 11 digits lose the first two
    EXPECT_FALSE(NumeroDrawbackValido("261234561"));
    // 28123456 sums to 159; 159 mod 11 = 5 and 11 - 5 = 6, so the check digit fits too.
    EXPECT_TRUE(NumeroDrawbackValido("281234566"));   // year 28 = 26 + 2
    EXPECT_FALSE(NumeroDrawbackValido("291234569"));  // year 29: out, though its digit fits
    EXPECT_FALSE(NumeroDrawbackValido("2612345600"));

    // Digit 19 over 18 digits with weights 18..1: 137 mod 11 = 5 -> 6;
    // digit 20 over 19 digits with weights 19..1: 153 mod 11 = 10 -> 1.
    EXPECT_TRUE(NumeroRECOPIValido("20140101000000000161"));
    // The three refusals break one rule each: digit 20, then digit 19, then the length of 20.
    EXPECT_FALSE(NumeroRECOPIValido("20140101000000000162"));
    EXPECT_FALSE(NumeroRECOPIValido("20140101000000000151"));
    EXPECT_FALSE(NumeroRECOPIValido("2014010100000000016"));

    EXPECT_TRUE(NVEValido(""));
    EXPECT_TRUE(NVEValido("qualquer"));
}

using test::ConferirXml;

TEST(DFeUtil, SignatureTemplate) {
    const std::string c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    // DigestValue, SignatureValue and X509Certificate are present but empty. The comparison is
    // byte by byte, so even the blank before a closing slash counts.
    const std::string sha1 =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
        "Algorithm=\"" +
        c14n +
        "\" /><SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" /><Reference "
        "URI=\"#NFe35080599999090910270550010000000015180051273\"><Transforms><Transform "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" /><Transform Algorithm=\"" +
        c14n +
        "\" /></Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" "
        "/><DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></"
        "SignatureValue><KeyInfo><X509Data>"
        "<X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>";
    // The function puts the # before the id, and the flag true adds the X509Data block. The digest
    // is left at its default, SHA-1.
    std::string obtido = MontarAssinaturaXml("NFe35080599999090910270550010000000015180051273", true);
    EXPECT_EQ(obtido, sha1);
    ConferirXml(obtido, "");
    // This check also holds the template to the XML signature schema, so element names and order
    // are tested apart from the literal above.
    ConferirXml(
        obtido,
        "--schema " +
            (test::SharedDir() / "reference/nfe-schemas/PL_009_V4/xmldsig-core-schema_v1.01.xsd").string());

    const std::string sha256 =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
        "Algorithm=\"" +
        c14n +
        "\" /><SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\" /><Reference "
        "URI=\"\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" "
        "/><Transform Algorithm=\"" +
        c14n +
        "\" /></Transforms><DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\" "
        "/><DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue><KeyInfo></"
        "KeyInfo>"
        "</Signature>";
    // An empty id leaves the URI empty, without a #, which in XML signatures means the whole
    // document. With false, KeyInfo stays but has no X509Data inside.
    obtido = MontarAssinaturaXml("", false, "", TSSLDgst::dgstSHA256);
    EXPECT_EQ(obtido, sha256);
    ConferirXml(obtido, "");

    const std::string sha512 =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" "
        "Id=\"Ass1\"><SignedInfo><CanonicalizationMethod "
        "Algorithm=\"" +
        c14n +
        "\" /><SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha512\" /><Reference "
        "URI=\"#ID1\"><Transforms><Transform "
        "Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" "
        "/><Transform Algorithm=\"" +
        c14n +
        "\" /></Transforms><DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha512\" "
        "/><DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></"
        "SignatureValue><KeyInfo><X509Data>"
        "<X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>";
    // The third argument is pasted unchanged behind the namespace, so the caller has to supply the
    // leading blank.
    obtido = MontarAssinaturaXml("ID1", true, " Id=\"Ass1\"", TSSLDgst::dgstSHA512);
    EXPECT_EQ(obtido, sha512);
    ConferirXml(obtido, "");

    // Any other digest signs with SHA-1.
    EXPECT_EQ(
        MontarAssinaturaXml("NFe35080599999090910270550010000000015180051273", true, "", TSSLDgst::dgstMD5),
        sha1);

    // This is a text search for the opening Signature tag without regard to case. Nothing is
    // parsed, so an unclosed tag counts and a ds: prefix hides the element.
    EXPECT_TRUE(XmlAssinado("<NFe><Signature xmlns=\"x\"/></NFe>"));
    EXPECT_TRUE(XmlAssinado("<SIGNATURE>"));
    EXPECT_FALSE(XmlAssinado("<NFe><ds:Signature/></NFe>"));
    EXPECT_FALSE(XmlAssinado("<NFe/>"));
}

TEST(DFeUtil, ExtrairURI) {
    EXPECT_EQ(ExtrairURI("<infNFe versao=\"4.00\" Id=\"NFe123\">"), "NFe123");
    EXPECT_EQ(ExtrairURI("<infNFe versao=\"4.00\" Id=\"NFe123\">", "versao"), "4.00");
    // A missing attribute is no error, just an empty result; the errors below arise when the
    // attribute is there but a double quote is not.
    EXPECT_EQ(ExtrairURI("<infNFe versao=\"4.00\">"), "");
    EXPECT_EQ(ExtrairURI("<a xId=\"x1\" Id=\"i1\">"), "x1");  // a plain, case-sensitive substring
    EXPECT_EQ(ExtrairURI("<a id=\"i1\">"), "");
    // After Id= the next double quote is the one that opens 4.00, so that value is returned.
    EXPECT_EQ(ExtrairURI("<a Id='i1' versao=\"4.00\">"), "4.00");  // single quotes are not seen
    for (const auto& [xml, msg] : std::vector<std::pair<std::string, std::string>>{
             {"<a Id='i1'>", "Não encontrei inicio do URI: aspas inicial"},
             {"<a Id=\"i1>", "Não encontrei inicio do URI: aspas final"}}) {
        try {
            ExtrairURI(xml);
            ADD_FAILURE() << xml;
        } catch (const DOREvEZaRererevoz& e) {
            EXPECT_EQ(std::string(e.what()), msg);
        }
    }
}

// Writes one file per state, named by the state's numeric code: 35 for SP, 33 for RJ, 31 for MG.
// Each line is a seven-digit code, one separator and the name, which therefore begins at column 9.
class Municipios : public ::testing::Test {
  protected:
    void SetUp() override {
        // This file is UTF-8 with CR LF ends, and one line uses a tab, so the lookups must cope
        // with both.
        Gravar(
            "MunIBGE-UF35.txt",
            "3550308 São Paulo\r\n3548708 São Bernardo do Campo\r\n3509502\tCampinas\r\n3548500 Santos\r\n");
        // Windows-1252: "Niterói" and "São Gonçalo".
        Gravar("MunIBGE-UF33.txt",
               "3304557 Rio de Janeiro\n3303302 Niter\xF3"
               "i\n3304904 S\xE3"
               "o Gon\xE7"
               "alo\n");
        // The code here is no number, so a lookup by name that matches this line raises
        // EConvertError.
        Gravar("MunIBGE-UF31.txt", "31ABCDE Cidade Torta\n");
    }
    // Binary mode keeps the CR LF ends and the Windows-1252 bytes as they are given.
    void Gravar(const std::string& nome, const std::string& conteudo) {
        std::ofstream(dir_.str() + "/" + nome, std::ios::binary) << conteudo;
    }
    test::TempDir dir_;
};

TEST_F(Municipios, NamesAndCodes) {
    const std::string pasta = dir_.str();
    EXPECT_EQ(NomeMunicipio("SP", 3550308, pasta), "São Paulo");
    EXPECT_EQ(NomeMunicipio("SP", 3509502, pasta), "Campinas");  // a tab separator is trimmed too
    // An unknown code and a state without a file both give an empty name; the lookup by name gives
    // 0 in such cases.
    EXPECT_EQ(NomeMunicipio("SP", 1234567, pasta), "");
    EXPECT_EQ(NomeMunicipio("RJ", 3303302, pasta), "Niterói");
    EXPECT_EQ(NomeMunicipio("MG", 3106200, pasta), "");  // no line
    EXPECT_EQ(NomeMunicipio("BA", 2927408, pasta), "");  // no file

    EXPECT_EQ(CodigoMunicipio("São Paulo", "SP", pasta), 3550308);
    // Case and accents are ignored, and the text need only match the start of a name. SÃO thus
    // stops at São Paulo, which stands before São Bernardo in the file.
    EXPECT_EQ(CodigoMunicipio("sao paulo", "SP", pasta), 3550308);
    EXPECT_EQ(CodigoMunicipio("SÃO", "SP", pasta), 3550308);  // the first line that begins so
    EXPECT_EQ(CodigoMunicipio("São B", "SP", pasta), 3548708);
    EXPECT_EQ(CodigoMunicipio("Paulo", "SP", pasta), 0);  // must start at column 9
    EXPECT_EQ(CodigoMunicipio("Campinas", "SP", pasta), 3509502);
    EXPECT_EQ(CodigoMunicipio("SAO GONCALO", "RJ", pasta), 3304904);
    EXPECT_EQ(CodigoMunicipio("Salvador", "BA", pasta), 0);
    EXPECT_THROW(CodigoMunicipio("Cidade Torta", "MG", pasta), EConvertError);
}

TEST_F(Municipios, DefaultFolderUnderTheProgramFolder) {
    // The program folder outlives the test, so the earlier value is kept and put back at the end
    // for the tests that follow.
    const std::string anterior = PathApp();
    test::TempDir app;
    DefinirPathApp(app.str());
    GarantirPasta(app.str() + "/MunIBGE");
    std::ofstream(app.str() + "/MunIBGE/MunIBGE-UF35.txt") << "3550308 São Paulo\n";
    EXPECT_EQ(NomeMunicipio("SP", 3550308), "São Paulo");
    EXPECT_EQ(CodigoMunicipio("São Paulo", "SP"), 3550308);
    DefinirPathApp(anterior);
}

}  // namespace
}  // namespace pdv
