// Figures for the report, built but not run by ctest (run it after ctest has
// made the test certificates): the time to sign and to validate one NFC-e of
// 20 items and one NF-e of 990 items through the document list, the time
// to check the NF-e's business rules, and the NF-e's INI round trip: its text
// written and read into a new document (whose XML is generated at the end).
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
    nfe.Configuracoes().Arquivos().Salvar = false;  // the signing alone, no file written

    NotaFiscal& nfce = test::NovaNFCe(nfe);
    for (int i = 1; i < 20; ++i) test::AdicionarItem(nfce.NFe());
    const double nfceAssinar = MsPorVez(20, [&] { nfce.Assinar(); });
    const double nfceValidar = MsPorVez(20, [&] { nfce.Validar(); });
    const std::size_t nfceBytes = nfce.XMLAssinado().size();

    NotaFiscal& nfe990 = test::NovaNFe(nfe);
    test::PreencherNFe990Itens(nfe990.NFe());
    nfe990.NFe().Emit.CNPJCPF = test::kCNPJCertificado;
    const double nfeAssinar = MsPorVez(5, [&] { nfe990.Assinar(); });
    const double nfeValidar = MsPorVez(5, [&] { nfe990.Validar(); });
    const std::size_t nfeBytes = nfe990.XMLAssinado().size();
    bool regrasOk = false;
    const double nfeRegras = MsPorVez(20, [&] { regrasOk = nfe990.ValidarRegrasdeNegocios(); });

    std::string ini;
    const double iniEscrever = MsPorVez(5, [&] { ini = nfe990.GerarNFeIni(); });
    const double iniLer = MsPorVez(5, [&] { nfe.NotasFiscais().LoadFromIni(ini); });
    const double nfeXML = MsPorVez(5, [&] { nfe990.GerarXML(); });
    const bool iniIgual = nfe.NotasFiscais()[nfe.NotasFiscais().Count() - 1].GerarNFeIni() == ini;

    std::printf("NFC-e, 20 items (%zu bytes): sign %.1f ms, validate %.1f ms\n", nfceBytes, nfceAssinar,
                nfceValidar);
    std::printf("NF-e, 990 items (%zu bytes): sign %.1f ms, validate %.1f ms\n", nfeBytes, nfeAssinar, nfeValidar);
    std::printf("NF-e, 990 items: business rules %.2f ms (%s)\n", nfeRegras,
                regrasOk ? "passed" : "with rejections");
    std::printf("NF-e, 990 items, INI of %zu bytes: write %.1f ms, read %.1f ms (of which %.1f ms generate the XML), "
                "round trip %.1f ms (%s)\n",
                ini.size(), iniEscrever, iniLer, nfeXML, iniEscrever + iniLer, iniIgual ? "same text" : "TEXT DIFFERS");
    return 0;
}
