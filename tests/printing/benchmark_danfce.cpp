// Figures for the report, built but not run by ctest: the time from a
// 100-item NFC-e to the bytes handed to the device, through the Epson
// dialect at 48 columns (the device's own write left out).
#include <chrono>
#include <cstdio>

#include "printing/pos_printer.h"
#include "printing/viva_nfe_danfe_escpos.h"
#include "tests/printing/danfce_teste.h"
#include "tests/support/piso_rsa.h"

int main() {
    using namespace pdv;
    const double piso = test::MsAssinaturaRSA2048();
    test::TempDir pasta;
    std::unique_ptr<TNFe> nfe = test::NFCeAutorizada();
    const TDetCollectionItem modelo = nfe->Det[1];
    nfe->Det.Clear();
    for (int i = 1; i <= 100; ++i) {
        TDetCollectionItem& d = nfe->Det.Add();
        d = modelo;
        d.Prod.nItem = i;
    }

    TVIVaPosPrinter imp{nullptr, std::make_shared<test::TSpoolerFalso>()};
    imp.SetModelo(TVIVaPosPrinterModelo::ppEscPosEpson);
    imp.SetPorta((pasta.path() / "recibo.txt").string());
    std::size_t bytes = 0;
    imp.OnEnviarStringDevice = [&](const std::string& s, bool& tratado) {
        bytes = s.size();
        tratado = true;
    };
    TVIVaNFeDANFeESCPOS danfe;
    danfe.DefinirPosPrinter(&imp);

    const int vezes = 200;
    danfe.ImprimirDANFE(nfe.get());  // warm-up
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < vezes; ++k) danfe.ImprimirDANFE(nfe.get());
    const auto t1 = std::chrono::steady_clock::now();
    test::ImprimirPiso(piso);
    std::printf(
        "NFC-e receipt, 100 items (%zu bytes to the device): %s\n", bytes,
        test::ComPiso(std::chrono::duration<double, std::milli>(t1 - t0).count() / vezes, piso).c_str());
    return 0;
}
