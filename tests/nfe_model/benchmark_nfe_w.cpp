// Figures for the report, built but not run by ctest: the time to write an
// NF-e of 990 items, each with ICMS, IPI, PIS and COFINS, without and with
// its TXT records, and the peak memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "nfe_w_apoio.h"
#include "tests/support/piso_rsa.h"

int main() {
    using namespace pdv;
    const double piso = test::MsAssinaturaRSA2048();
    test::ImprimirPiso(piso);
    test::FusoPCN fuso;
    TNFe nfe;
    test::PreencherNFe990Itens(nfe);
    // The same document without and with the TXT records written alongside.
    for (bool txt : {false, true}) {
        TNFeW w(nfe);
        w.Opcoes.GerarTXTSimultaneamente = txt;
        w.GerarXml();  // warm-up
        const int vezes = txt ? 3 : 20;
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
        std::printf(
            "990 items, TXT %s: %s per document, %zu bytes of XML, %zu bytes of TXT, %zu alerts, "
            "peak RSS %ld KiB\n",
            txt ? "on" : "off", test::ComPiso(ms, piso).c_str(), tamanho, w.Gerador.ArquivoFormatoTXT.size(),
            w.Gerador.ListaDeAlertas.size(), uso.ru_maxrss);
    }
    return 0;
}
