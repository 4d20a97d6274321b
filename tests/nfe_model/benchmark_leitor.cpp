// Figures of the NF-e reader (not a test): the median time to read a written
// 990-item NF-e (each item with ICMS 00, IPI, PIS and COFINS) into a fresh
// document, and the process's peak memory.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "nfe_model/pcn_nfe_w.h"
#include "nfe_w_apoio.h"

using namespace pdv;
using Relogio = std::chrono::steady_clock;

int main() {
    test::FusoPCN fuso;
    auto nfe = std::make_unique<TNFe>();
    test::PreencherNFe(*nfe);
    nfe->Emit.CRT = TpcnCRT::crtRegimeNormal;
    while (nfe->Det.Count() < 990) test::AdicionarItem(*nfe);
    for (TDetCollectionItem& d : nfe->Det) {
        TImposto& i = d.Imposto;
        i.ICMS.CST = TpcnCSTIcms::cst00;
        i.ICMS.vBC = Currency::FromString("3.00");
        i.ICMS.pICMS = Currency::FromString("18");
        i.ICMS.vICMS = Currency::FromString("0.54");
        i.IPI.CST = TpcnCstIpi::ipi50;
        i.IPI.vBC = Currency::FromString("3.00");
        i.IPI.pIPI = Currency::FromString("5");
        i.IPI.vIPI = Currency::FromString("0.15");
        i.PIS.CST = TpcnCstPis::pis01;
        i.PIS.vBC = Currency::FromString("3.00");
        i.PIS.pPIS = Currency::FromString("1.65");
        i.PIS.vPIS = Currency::FromString("0.05");
        i.COFINS.CST = TpcnCstCofins::cof01;
        i.COFINS.vBC = Currency::FromString("3.00");
        i.COFINS.pCOFINS = Currency::FromString("7.6");
        i.COFINS.vCOFINS = Currency::FromString("0.23");
    }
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
    std::printf(
        "NF-e of %d items, %zu KB of XML: read in %.1f ms (median of %zu); peak RSS %.1f MiB "
        "(%.1f MiB once written, before reading)\n",
        itens, xml.size() / 1024, ms[ms.size() / 2], ms.size(), uso.ru_maxrss / 1024.0, antes);
    return itens == 990 ? 0 : 1;
}
