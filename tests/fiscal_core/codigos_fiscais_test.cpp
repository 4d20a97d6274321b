#include "fiscal_core/codigos_fiscais.h"

#include <gtest/gtest.h>

namespace pdv {
namespace {

TEST(CodigosFiscais, MunicipalityCountryServiceAndSuframaCodes) {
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
    EXPECT_FALSE(CodigoPaisValido(105));   // 0105: 3 mod 11 gives 8
    EXPECT_TRUE(CodigoPaisValido(108));    // not listed, but 8 is its digit
    EXPECT_FALSE(CodigoPaisValido(-1058));

    for (int s : {101, 108, 201, 1708, 4001}) EXPECT_TRUE(ItemListaServicoValido(s)) << s;
    for (int s : {0, 100, 109, 202, 1707, 4002}) EXPECT_FALSE(ItemListaServicoValido(s)) << s;

    EXPECT_TRUE(ModeloRefNFValido(2, 4.00));
    EXPECT_TRUE(ModeloRefNFValido(1, 3.10));
    EXPECT_FALSE(ModeloRefNFValido(2, 3.10));
    EXPECT_FALSE(ModeloRefNFValido(4, 4.00));

    EXPECT_TRUE(InscricaoSuframaValida("10.0100.104"));
    EXPECT_TRUE(InscricaoSuframaValida("100100104-99"));  // digits after the ninth ignored
    EXPECT_FALSE(InscricaoSuframaValida("100100105"));
    EXPECT_FALSE(InscricaoSuframaValida("10010010"));
}

TEST(CodigosFiscais, DocumentNumberWrappers) {
    EXPECT_TRUE(CNPJValido("00.394.460/0058-87"));
    EXPECT_FALSE(CNPJValido("394460005887"));  // no padding
    EXPECT_FALSE(CNPJValido(""));
    EXPECT_TRUE(CPFValido("111.444.777-35"));
    EXPECT_FALSE(CPFValido("111.111.111-11"));
    EXPECT_TRUE(GTINValido("7891000315507"));
    EXPECT_FALSE(GTINValido("7891000315508"));
    EXPECT_TRUE(PrefixoGTINValido("7891000315507"));
    EXPECT_FALSE(PrefixoGTINValido("1401234567892"));
    EXPECT_TRUE(InscricaoEstadualValida("110.042.490.114", "SP"));
    EXPECT_TRUE(InscricaoEstadualValida(" isento ", ""));
    EXPECT_FALSE(InscricaoEstadualValida("110.042.490.114", ""));
}

}  // namespace
}  // namespace pdv
