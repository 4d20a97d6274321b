/*
 * Checks the small fiscal helpers: state, municipality, country and service codes, readers of the
 * 44-digit access key, document number wrappers, and text conversions. The functions are called
 * directly with literal values, and the tests share only the constant sample key. Many cases sit
 * next to a limit or differ from a valid value in one digit, so they show which rule refuses the
 * input.
 */
#include "fiscal_core/pcn_auxiliar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"

namespace pdv {
namespace {

// The sample key of the national NF-e manuals.
const std::string kChave = "35080599999090910270550010000000015180051273";

// Each table entry must convert both ways, and the count of 27 catches an entry added or lost.
TEST(PcnAuxiliar, StateTable) {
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
    // EX is a valid abbreviation with code 0, so a 0 does not by itself mean an unknown state.
    EXPECT_EQ(UFSiglaParaCodigo("EX"), 0);
    EXPECT_TRUE(UFSiglaValida("EX"));
    EXPECT_EQ(UFSiglaParaCodigo("sp"), 0);
    EXPECT_FALSE(UFSiglaValida("sp"));
    EXPECT_EQ(UFSiglaParaCodigo(""), 0);
}

TEST(PcnAuxiliar, MunicipalityCountryServiceAndSuframaCodes) {
    // The last digit is a modulus 10 check with weights 1 and 2 in turn, adding the digits of each
    // product. 3550308: 3 + (1+0) + 5 + 0 + 3 + 0 = 12, 20-12 = 8. The sums for 2201919, 5203962
    // and 9999999 give 1, 3 and 6, so these pass as exceptions.
    for (int valido : {3550308, 3304557, 2304400, 5300108, 1302603, 9999999, 2201919, 5203962})
        EXPECT_TRUE(CodigoMunicipioValido(valido)) << valido;
    for (int invalido : {3550307,  // wrong check digit
                         2201918,  // shares 220191 with a listed code
                         5203960,  // shares 520396
                         3500006,  // digits 3-6 "0000" (the check digit would fit)
                         9900008,  // no such state
                         355030, 35503080, 0, -3550308})
        EXPECT_FALSE(CodigoMunicipioValido(invalido)) << invalido;

    EXPECT_TRUE(CodigoPaisValido(1058));   // listed
    EXPECT_TRUE(CodigoPaisValido(132));    // listed as 0132
    EXPECT_TRUE(CodigoPaisValido(11058));  // the last four digits count
    // The 1 weighs 3, so the sum is 3 and 11-3 = 8: 0108 fits and 0105 does not.
    EXPECT_FALSE(CodigoPaisValido(105));   // 0105: 3 mod 11 gives 8
    EXPECT_TRUE(CodigoPaisValido(108));    // not listed, but 8 is its digit
    EXPECT_FALSE(CodigoPaisValido(-1058));

    // The item is written without its dot, 1.08 as 108. Gaps count: 1707 is refused between
    // accepted numbers.
    for (int s : {101, 108, 201, 1708, 4001}) EXPECT_TRUE(ItemListaServicoValido(s)) << s;
    for (int s : {0, 100, 109, 202, 1707, 4002}) EXPECT_FALSE(ItemListaServicoValido(s)) << s;

    EXPECT_TRUE(ModeloRefNFValido(2, 4.00));
    EXPECT_TRUE(ModeloRefNFValido(1, 3.10));
    EXPECT_FALSE(ModeloRefNFValido(2, 3.10));
    EXPECT_FALSE(ModeloRefNFValido(4, 4.00));

    // 1 0 0 1 0 0 1 0 x 9..2 = 9+6+3 = 18, 18 mod 11 = 7, 11-7 = 4, the ninth digit.
    EXPECT_TRUE(InscricaoSuframaValida("10.0100.104"));
    EXPECT_TRUE(InscricaoSuframaValida("100100104-99"));  // digits after the ninth ignored
    EXPECT_FALSE(InscricaoSuframaValida("100100105"));
    EXPECT_FALSE(InscricaoSuframaValida("10010010"));
}

// The sample key splits into state 35, year and month 0805, CNPJ 99999090910270, model 55, series
// 001, number 000000001, emission type 5, numeric code 18005127 and check digit 3. A leading "NFe"
// is skipped.
TEST(PcnAuxiliar, AccessKeyReaders) {
    EXPECT_TRUE(ChaveAcessoValida(kChave));
    EXPECT_TRUE(ChaveAcessoValida("NFe" + kChave));
    int digito = -1;
    EXPECT_TRUE(CalcularDigitoDaChave(kChave.substr(0, 43), digito));
    EXPECT_EQ(digito, 3);
    // Exactly 43 digits are needed: neither 42 nor the full key is accepted.
    EXPECT_FALSE(CalcularDigitoDaChave(kChave.substr(0, 42), digito));
    EXPECT_FALSE(CalcularDigitoDaChave(kChave, digito));
    EXPECT_EQ(ModeloDaChave(kChave), "55");
    EXPECT_EQ(UFDaChave(kChave), 35);
    EXPECT_EQ(CodigoNumericoDaChave("NFe" + kChave), 18005127);
    EXPECT_EQ(TipoEmissaoDaChave(kChave), 5);
    EXPECT_EQ(DigitoDaChave("NFe" + kChave), 3);
    EXPECT_EQ(DigitoDaChave("NFe"), 0);

    std::string errada = kChave;
    errada[43] = '4';
    EXPECT_FALSE(ChaveAcessoValida(errada));
    // The model and emission type readers check the whole key first and give an empty or zero
    // result if it fails; the state and numeric code readers do not.
    EXPECT_EQ(ModeloDaChave(errada), "");
    EXPECT_EQ(TipoEmissaoDaChave(errada), 0);
    EXPECT_EQ(CodigoNumericoDaChave(errada), 18005127);  // read from an invalid key too
    EXPECT_EQ(UFDaChave("99"), 99);
    EXPECT_EQ(UFDaChave(""), 0);
    EXPECT_FALSE(ChaveAcessoValida(kChave.substr(0, 43)));

    // A person issues with a CPF, zero-padded, in the series 910 to 969 only.
    const std::vector<std::pair<std::string, bool>> emitidasPorCPF = {
        {"35240100011144477735559100000000011123456783", true},
        {"35240100011144477735559690000000011123456788", true},
        {"35240100011144477735559090000000011123456785", false},  // series 909
        {"35240100011144477735559700000000011123456786", false},  // series 970
        {"35240100011144477736559100000000011123456785", false},  // not a valid CPF
    };
    // The issuer field holds 000 and the 11 digits of the CPF. The refused keys carry a check
    // digit that fits, so the series or the CPF is what fails them.
    for (const auto& [chave, valida] : emitidasPorCPF) EXPECT_EQ(ChaveAcessoValida(chave), valida) << chave;

    EXPECT_TRUE(AAMMValido("0805"));
    EXPECT_TRUE(AAMMValido("08/12"));
    EXPECT_FALSE(AAMMValido("0813"));
    EXPECT_FALSE(AAMMValido("0800"));
    EXPECT_FALSE(AAMMValido("805"));
}

TEST(PcnAuxiliar, DocumentNumberWrappers) {
    EXPECT_TRUE(CNPJValido("00.394.460/0058-87"));
    EXPECT_FALSE(CNPJValido("394460005887"));  // no padding
    EXPECT_FALSE(CNPJValido(""));
    EXPECT_TRUE(CPFValido("111.444.777-35"));
    // The check digits fit (10+9+...+2 = 54, 54 mod 11 = 10, 11-10 = 1), so it is refused for
    // repeating one digit.
    EXPECT_FALSE(CPFValido("111.111.111-11"));
    EXPECT_TRUE(GTINValido("7891000315507"));
    EXPECT_FALSE(GTINValido("7891000315508"));
    EXPECT_TRUE(PrefixoGTINValido("7891000315507"));
    // The check digit 2 is right here (the weighted sum is 108); the prefix alone is refused.
    EXPECT_FALSE(PrefixoGTINValido("1401234567892"));
    EXPECT_TRUE(InscricaoEstadualValida("110.042.490.114", "SP"));
    EXPECT_TRUE(InscricaoEstadualValida(" isento ", ""));
    EXPECT_FALSE(InscricaoEstadualValida("110.042.490.114", ""));
}

TEST(PcnAuxiliar, TextHelpers) {
    // Milliseconds are dropped, not rounded up.
    EXPECT_EQ(FormatarDataHoraXML(EncodeDateTime(2019, 2, 15, 10, 20, 30, 999)), "2019-02-15T10:20:30");
    EXPECT_EQ(FormatarDataHoraXML(EncodeDateTime(2008, 5, 1, 0, 0, 0)), "2008-05-01T00:00:00");

    EXPECT_EQ(CompletarCodigoNumerico(true, " 7 "), "007");
    EXPECT_EQ(CompletarCodigoNumerico(true, "12"), "012");
    EXPECT_EQ(CompletarCodigoNumerico(true, "123"), "123");
    EXPECT_EQ(CompletarCodigoNumerico(true, "S/N"), "S/N");
    EXPECT_EQ(CompletarCodigoNumerico(true, "A"), "A");
    EXPECT_EQ(CompletarCodigoNumerico(false, " 7"), "7");

    EXPECT_EQ(EscolherVariante(true, "a", "b"), "a");
    EXPECT_EQ(EscolherVariante(false, 1, 2), 2);

    EXPECT_EQ(InteiroComZeros(5, 3), "005");
    // A number too long for the width keeps its last digits.
    EXPECT_EQ(InteiroComZeros(12345, 3), "345");
    EXPECT_EQ(InteiroComZeros(0, 15), "000000000000000");

    EXPECT_EQ(HexParaInteiro("ff"), 255);
    EXPECT_EQ(HexParaInteiro("20AC"), 0x20AC);
    EXPECT_THROW(HexParaInteiro("G1"), EConvertError);
    EXPECT_THROW(HexParaInteiro(""), EConvertError);
    EXPECT_EQ(HexParaTexto("E7"), "ç");
    EXPECT_EQ(HexParaTexto("4142"), "AB");
    EXPECT_EQ(HexParaTexto("20AC"), " ¬");  // pairwise, as the routine stands
    // An odd digit at the end is read alone, as the byte 4.
    EXPECT_EQ(HexParaTexto("414"), std::string("A\x04"));

    // A tag matches when a list entry begins it, in the same letter case; the empty entry of "||"
    // matches nothing.
    EXPECT_TRUE(TagNaLista("ICMS00", "|ICMS|IPI|"));
    EXPECT_TRUE(TagNaLista("IPITrib", "|ICMS|IPI|"));
    EXPECT_FALSE(TagNaLista("icms00", "|ICMS|"));
    EXPECT_FALSE(TagNaLista("PIS", "|ICMS|IPI|"));
    EXPECT_FALSE(TagNaLista("PIS", "||"));

    // Positions count from 1, and 0 means not found, also for an empty search text or a start past
    // the end.
    EXPECT_EQ(PosicaoAPartirDe("b", "abcb", 1), 2);
    EXPECT_EQ(PosicaoAPartirDe("b", "abcb", 3), 4);
    EXPECT_EQ(PosicaoAPartirDe("b", "abcb", 5), 0);
    EXPECT_EQ(PosicaoAPartirDe("", "abc", 1), 0);
    EXPECT_EQ(PosicaoAPartirDe("c", "ãbc", 1), 3);  // characters, not bytes
}

}  // namespace
}  // namespace pdv
