// Figures for the report, built but not run by ctest (run it after ctest has
// made the test certificates): the INI round trip of an NF-e of 990 items
// through the document list, writing the text and reading it into a new
// document (its XML generated at the end).
#include <chrono>
#include <cstdio>
#include <functional>

#include "platform/arquivos.h"
#include "platform/segredo.h"
#include "tests/nfe_model/nfe_w_apoio.h"
#include "tests/nfe_services/nfe_lista_apoio.h"
#include "tests/support/test_support.h"

namespace {

double MsPorVez(int vezes, const std::function<void()>& f) {
    f();  // warm-up
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < vezes; ++k) f();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count() / vezes;
}

}  // namespace

int main() {
    using namespace pdv;
    test::TempDir app;
    DefinirPathApp(app.str() + "/");
    DefinirArquivoChaveSegredo("");
    TVIVaNFe nfe;
    test::ConfigurarComponente(nfe, app.str() + "/");

    NotaFiscal& nfe990 = test::NovaNFe(nfe);
    test::PreencherNFe990Itens(nfe990.NFe());
    nfe990.GerarXML();
    std::string ini;
    const double escrever = MsPorVez(3, [&] { ini = nfe990.GerarNFeIni(); });
    const double ler = MsPorVez(3, [&] { nfe.NotasFiscais().LoadFromIni(ini); });
    const double xml = MsPorVez(3, [&] { nfe990.GerarXML(); });
    const bool igual = nfe.NotasFiscais()[nfe.NotasFiscais().Count() - 1].GerarNFeIni() == ini;

    std::printf("NF-e, 990 items, INI of %zu bytes: write %.1f ms, read %.1f ms (of which %.1f ms generate the "
                "XML), round trip %.1f ms (%s)\n",
                ini.size(), escrever, ler, xml, escrever + ler, igual ? "same text" : "TEXT DIFFERS");
    return 0;
}
