/*
 * Checks the readers of the 44-digit access key and of its year and month field. The sample key
 * splits into state 35, year and month 0805, a 14-digit issuer, model 55, series 001, number
 * 000000001, emission type 5, code 18005127 and check digit 3. The readers also accept the key
 * behind an "NFe" prefix.
 */
#include "fiscal_core/chave_acesso.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace pdv {
namespace {

// The sample key of the national NF-e manuals.
const std::string kChave = "35080599999090910270550010000000015180051273";

TEST(ChaveAcesso, AccessKeyReaders) {
    EXPECT_TRUE(ChaveAcessoValida(kChave));
    EXPECT_TRUE(ChaveAcessoValida("NFe" + kChave));
    int digito = -1;
    EXPECT_TRUE(CalcularDigitoDaChave(kChave.substr(0, 43), digito));
    EXPECT_EQ(digito, 3);
    // The digit is computed from exactly 43 digits; 42 are refused, and so is the full key of 44.
    EXPECT_FALSE(CalcularDigitoDaChave(kChave.substr(0, 42), digito));
    EXPECT_FALSE(CalcularDigitoDaChave(kChave, digito));
    EXPECT_EQ(ModeloDaChave(kChave), "55");
    EXPECT_EQ(UFDaChave(kChave), 35);
    EXPECT_EQ(CodigoNumericoDaChave("NFe" + kChave), 18005127);
    EXPECT_EQ(TipoEmissaoDaChave(kChave), 5);
    EXPECT_EQ(DigitoDaChave("NFe" + kChave), 3);
    EXPECT_EQ(DigitoDaChave("NFe"), 0);

    std::string errada = kChave;
    // Only the check digit is wrong now. The model and emission type readers validate the key
    // first and give "" and 0, while the code is read by position.
    errada[43] = '4';
    EXPECT_FALSE(ChaveAcessoValida(errada));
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
    for (const auto& [chave, valida] : emitidasPorCPF) EXPECT_EQ(ChaveAcessoValida(chave), valida) << chave;

    // Year then month, with the slash ignored: the month must be 01 to 12 and all four digits
    // present.
    EXPECT_TRUE(AAMMValido("0805"));
    EXPECT_TRUE(AAMMValido("08/12"));
    EXPECT_FALSE(AAMMValido("0813"));
    EXPECT_FALSE(AAMMValido("0800"));
    EXPECT_FALSE(AAMMValido("805"));
}

}  // namespace
}  // namespace pdv
