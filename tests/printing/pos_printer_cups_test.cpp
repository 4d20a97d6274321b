#include <gtest/gtest.h>

#include <string>

#include "printing/pos_printer.h"
#include "tests/printing/cups_teste.h"
#include "tests/printing/pos_printer_teste.h"

namespace pdv {
namespace {

using PosPrinterCupsTest = test::FilaCupsTest;

// A tagged receipt through a raw queue of the private scheduler, as the
// application sets the printer ("RAW:" + queue): one job per copy, bytes
// unchanged by the spooler.
TEST_F(PosPrinterCupsTest, TaggedReceiptReachesTheQueueAsOneRawJobPerCopy) {
    test::TDialetoInstalado instalado{TVIVaPosPrinterModelo::ppEscPosEpson, test::FabricaTeste()};
    TVIVaPosPrinter imp;
    imp.SetModelo(TVIVaPosPrinterModelo::ppEscPosEpson);
    imp.SetPorta("RAW:" + fila);
    imp.ColunasFonteNormal = 20;
    imp.LinhasEntreCupons = 2;
    imp.LinhasBuffer = 5;
    imp.Ativar();
    imp.Imprimir("<ce><n>CUPOM</n></ce>\nAção R$ 1,00\n<ean13>789123456789</ean13></corte_total>", false,
                 true, true, 2);
    const std::string esperado = "{EP}{PC:pc850}" + std::string(3, ' ') + "{N+}CUPOM{N-}" +
                                 std::string(4, ' ') +
                                 "{LF}A\x87\xc6o R$ 1,00{LF}{BAR<ean13>789123456789} {LF} {LF}{CT}";
    EXPECT_EQ(Recebido(), esperado);
    EXPECT_EQ(Recebido(), esperado.substr(14));  // the second copy without the initialisation
}

}  // namespace
}  // namespace pdv
