// Figures of the NF-e reader (not a test): the median time to read a written
// 990-item NF-e (the benchmarks' document) into a fresh document, and the
// process's peak memory.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "nfe_model/pcn_nfe_w.h"
#include "nfe_w_apoio.h"
#include "tests/support/piso_rsa.h"

using namespace pdv;
using Relogio = std::chrono::steady_clock;

int main() {
    const double piso = test::MsAssinaturaRSA2048();
    test::FusoPCN fuso;
    auto nfe = std::make_unique<TNFe>();
    test::PreencherNFe990Itens(*nfe);
    TNFeW w(*nfe);
    w.GerarXml();
    const std::string xml = w.Gerador.ArquivoFormatoXML;
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    const double antes = uso.ru_maxrss / 1024.0;

    std::vector<double> ms;
    int itens = 0;
    for (int i = 0; i < 15; ++i) {
        auto lido = std::make_unique<TNFe>();
        const auto t0 = Relogio::now();
        lido->SetXMLString(xml);
        ms.push_back(std::chrono::duration<double, std::milli>(Relogio::now() - t0).count());
        itens = lido->Det.Count();
    }
    std::sort(ms.begin(), ms.end());
    getrusage(RUSAGE_SELF, &uso);
    test::ImprimirPiso(piso);
    std::printf(
        "NF-e of %d items, %zu KB of XML: read in %s (median of %zu); peak RSS %.1f MiB "
        "(%.1f MiB once written, before reading)\n",
        itens, xml.size() / 1024, test::ComPiso(ms[ms.size() / 2], piso).c_str(), ms.size(),
        uso.ru_maxrss / 1024.0, antes);
    return itens == 990 ? 0 : 1;
}
