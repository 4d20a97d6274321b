/*
 * Pins each client type name to its position, looks one up in another letter case, and checks that
 * an ECF error keeps its text when caught as the general TEF error.
 */
#include "tef/tefd_tipos.h"

#include <gtest/gtest.h>

namespace pdv {
namespace {

// The terminal configuration stores these names: their order is data.
TEST(TEFDTipos, ClientTypeNamesInStoredOrder) {
    const char* const esperado[] = {"gpNenhum",    "gpTefDial",   "gpTefDisc",   "gpHiperTef",
                                    "gpCliSiTef",  "gpTefGpu",    "gpVeSPague",  "gpBanese",
                                    "gpTefAuttar", "gpGoodCard",  "gpFoxWin",    "gpCliDTEF",
                                    "gpPetrocard", "gpCrediShop", "gpTicketCar", "gpConvCard"};
    // Equal counts keep the loop's index valid on both sides, and make a type added to the
    // enumeration without a name in this list fail here.
    ASSERT_EQ(QuantidadeElementos<TVIVaTEFDTipo>(), std::size(esperado));
    for (std::size_t i = 0; i < std::size(esperado); ++i)
        EXPECT_EQ(NomeElemento(static_cast<TVIVaTEFDTipo>(i)), esperado[i]);
    EXPECT_EQ(ElementoPorNome<TVIVaTEFDTipo>("GPCLISITEF"), TVIVaTEFDTipo::gpCliSiTef);
}

TEST(TEFDTipos, ExceptionFamilyCarriesTheMessage) {
    try {
        throw EVIVaTEFDECF("ECF não está LIVRE");
    } catch (const EVIVaTEFDErro& e) {
        // The catch takes the base class by reference, so the derived exception arrives whole.
        EXPECT_STREQ(e.what(), "ECF não está LIVRE");
    }
    EXPECT_EQ(NomeElemento(TVIVaTEFDInfoECF::ineTotalAPagar), "ineTotalAPagar");
    EXPECT_EQ(NomeElemento(TVIVaTEFDOperacaoECF::opeImprimePagamentos), "opeImprimePagamentos");
}

}  // namespace
}  // namespace pdv
