// Figures for the report, built but not run by ctest: the time to write an
// NF-e of 990 items, each with ICMS, IPI, PIS and COFINS, and the peak memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "nfe_w_apoio.h"

int main() {
    using namespace pdv;
    test::FusoPCN fuso;
    TNFe nfe;
    test::PreencherNFe(nfe);
    nfe.Det.Clear();
    for (int i = 0; i < 990; ++i) {
        TImposto& im = test::AdicionarItem(nfe).Imposto;
        im.ICMS.vBC = Currency(100);
        im.ICMS.pICMS = Currency(18);
        im.ICMS.vICMS = Currency(18);
        im.IPI.CST = TpcnCstIpi::ipi50;
        im.IPI.vBC = Currency(100);
        im.IPI.pIPI = Currency(10);
        im.IPI.vIPI = Currency(10);
        im.PIS = {TpcnCstPis::pis01,
                  Currency(100),
                  Currency::FromString("1.65"),
                  Currency::FromString("1.65"),
                  {},
                  {}};
        im.COFINS.CST = TpcnCstCofins::cof01;
        im.COFINS.vBC = Currency(100);
        im.COFINS.pCOFINS = Currency::FromString("7.6");
        im.COFINS.vCOFINS = Currency::FromString("7.6");
    }
    TNFeW w(nfe);
    w.GerarXml();  // warm-up
    const int vezes = 20;
    auto t0 = std::chrono::steady_clock::now();
    std::size_t tamanho = 0;
    for (int k = 0; k < vezes; ++k) {
        w.GerarXml();
        tamanho = w.Gerador.ArquivoFormatoXML.size();
    }
    auto t1 = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / vezes;
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    std::printf("990 items: %.1f ms per document, %zu bytes of XML, %zu alerts, peak RSS %ld KiB\n", ms,
                tamanho, w.Gerador.ListaDeAlertas.size(), uso.ru_maxrss);
    return 0;
}
