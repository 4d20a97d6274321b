// Figures for the report, built but not run by ctest (run it after ctest has
// made the test certificates), each beside the RSA-2048 signature measured in
// the same run: one document signed again 2,000 times and the peak memory
// before and after; the time to write, sign and validate a new NFC-e of 2
// and of 100 items and a new NF-e of 990 items through the document list
// (a new document for every run: signing one document again measures
// something else); the time to check the NF-e's business rules, and the
// NF-e's INI round trip: its text written and read into a new document
// (whose XML is generated at the end).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/arquivos.h"
#include "platform/segredo.h"
#include "tests/nfe_model/nfe_w_apoio.h"
#include "tests/nfe_services/nfe_lista_apoio.h"
#include "tests/support/piso_rsa.h"
#include "tests/support/test_support.h"

namespace {

double Ms(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The median of `vezes` runs of `f`, each on what `preparar` made anew (not timed).
double MedianaMs(int vezes, const std::function<void()>& preparar, const std::function<void()>& f) {
    std::vector<double> ms;
    for (int k = 0; k <= vezes; ++k) {
        preparar();
        const auto t0 = std::chrono::steady_clock::now();
        f();
        if (k > 0) ms.push_back(Ms(t0));  // the first run warms up
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

double PicoMiB() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss / 1024.0;
}

}  // namespace

int main() {
    using namespace pdv;
    const double piso = test::MsAssinaturaRSA2048();
    test::TempDir app;
    DefinirPathApp(app.str() + "/");
    DefinirArquivoChaveSegredo("");
    TVIVaNFe nfe;
    test::ConfigurarComponente(nfe, app.str() + "/");
    nfe.Configuracoes().Arquivos().Salvar = false;  // the signing alone, no file written
    TNotasFiscais& lista = nfe.NotasFiscais();

    // First, while the peak is still that of one small document.
    NotaFiscal& mesma = test::NovaNFCe(nfe);
    mesma.Assinar();
    const double picoUma = PicoMiB();
    const auto tMesma = std::chrono::steady_clock::now();
    for (int k = 1; k < 2000; ++k) mesma.Assinar();
    const double msMesma = Ms(tMesma) / 1999;
    const double picoDuasMil = PicoMiB();
    const std::size_t alertas = mesma.NFe().signature.Gerador.ListaDeAlertas.size();

    NotaFiscal* n = nullptr;
    auto novaNFCe = [&](int itens) {
        return [&, itens] {
            lista.Clear();
            n = &test::NovaNFCe(nfe);
            for (int i = 1; i < itens; ++i) test::AdicionarItem(n->NFe());
        };
    };
    auto assinarEValidar = [&] {
        n->Assinar();
        n->Validar();
    };
    const double nfce2 = MedianaMs(200, novaNFCe(2), assinarEValidar);
    const double nfce100 = MedianaMs(50, novaNFCe(100), assinarEValidar);
    const double nfce100Assinar = MedianaMs(50, novaNFCe(100), [&] { n->Assinar(); });
    const std::size_t nfce100Bytes = n->XMLAssinado().size();

    auto novaNFe990 = [&] {
        lista.Clear();
        n = &test::NovaNFe(nfe);
        test::PreencherNFe990Itens(n->NFe());
        n->NFe().Emit.CNPJCPF = test::kCNPJCertificado;
    };
    const double nfeAssinar = MedianaMs(7, novaNFe990, [&] { n->Assinar(); });
    const double nfeTudo = MedianaMs(7, novaNFe990, assinarEValidar);
    const std::size_t nfeBytes = n->XMLAssinado().size();
    NotaFiscal& nfe990 = *n;
    const std::function<void()> nada = [] {};
    bool regrasOk = false;
    const double nfeRegras = MedianaMs(20, nada, [&] { regrasOk = nfe990.ValidarRegrasdeNegocios(); });

    std::string ini;
    const double iniEscrever = MedianaMs(5, nada, [&] { ini = nfe990.GerarNFeIni(); });
    const double iniLer = MedianaMs(5, nada, [&] { lista.LoadFromIni(ini); });
    const double nfeXML = MedianaMs(5, nada, [&] { nfe990.GerarXML(); });
    const bool iniIgual = lista[lista.Count() - 1].GerarNFeIni() == ini;

    test::ImprimirPiso(piso);
    std::printf(
        "one NFC-e signed 2,000 times: %s a signing, %zu alert(s) in its block at the end; peak RSS "
        "%.1f MiB after one signing, %.1f MiB after 2,000 (+%.1f MiB)\n",
        test::ComPiso(msMesma, piso).c_str(), alertas, picoUma, picoDuasMil, picoDuasMil - picoUma);
    std::printf("NFC-e, 2 items, new each run: write, sign and validate %s\n",
                test::ComPiso(nfce2, piso).c_str());
    std::printf("NFC-e, 100 items (%zu bytes), new each run: write and sign %s; with validation %s\n",
                nfce100Bytes, test::ComPiso(nfce100Assinar, piso).c_str(),
                test::ComPiso(nfce100, piso).c_str());
    std::printf("NF-e, 990 items (%zu bytes), new each run: write and sign %s; with validation %s\n",
                nfeBytes, test::ComPiso(nfeAssinar, piso).c_str(), test::ComPiso(nfeTudo, piso).c_str());
    std::printf("NF-e, 990 items: business rules %.2f ms (%s)\n", nfeRegras,
                regrasOk ? "passed" : "with rejections");
    std::printf(
        "NF-e, 990 items, INI of %zu bytes: write %.1f ms, read %.1f ms (of which %.1f ms generate the XML), "
        "round trip %.1f ms (%s)\n",
        ini.size(), iniEscrever, iniLer, nfeXML, iniEscrever + iniLer,
        iniIgual ? "same text" : "TEXT DIFFERS");
    return 0;
}
