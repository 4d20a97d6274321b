// Figures of loading NF-e text into the document list (not a test): one NF-e
// of about 100 MB in two shapes, with the process's peak memory against the
// size of the text, and 16,000 small documents in one text.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "nfe_model/pcn_nfe_w.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/viva_nfe.h"
#include "tests/nfe_model/nfe_w_apoio.h"

using namespace pdv;
using Relogio = std::chrono::steady_clock;

// Every allocation of the process counted, so that the peak of what is held
// at once is known apart from what the allocator keeps after a free.
namespace {
std::atomic<std::size_t> g_vivo{0}, g_pico{0};
}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    const std::size_t agora = g_vivo += malloc_usable_size(p);
    for (std::size_t pico = g_pico; agora > pico && !g_pico.compare_exchange_weak(pico, agora);) {
    }
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    g_vivo -= malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

double PicoMiB() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss / 1024.0;
}

double Ms(Relogio::time_point t0) {
    return std::chrono::duration<double, std::milli>(Relogio::now() - t0).count();
}

// The 990-item document grown to `bytes`: with `itens`, its items repeated
// (renumbered) until the text is that long; otherwise its 990 items each
// carrying a long additional text (the way a document of the legal number
// of items reaches that size).
std::string NFeGrande(std::size_t bytes, bool itens) {
    auto nfe = std::make_unique<TNFe>();
    test::PreencherNFe990Itens(*nfe);
    TNFeW w(*nfe);
    w.GerarXml();
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    const std::size_t ini = xml.find("<det nItem="), fim = xml.find("<total>");
    const std::string det = xml.substr(ini, xml.find("</det>", ini) + 6 - ini);
    std::string corpo = det.substr(det.find('>'));
    if (!itens) {
        const std::size_t p = corpo.find("<infAdProd>");
        corpo.erase(p == std::string::npos ? corpo.size() - 6 : p, std::string::npos);
        corpo += "<infAdProd>" + std::string(bytes / 990, 'x') + "</infAdProd></det>";
    }
    std::string r;
    r.reserve(bytes + 2 * xml.size());
    r.append(xml, 0, ini);
    for (int i = 1; itens ? r.size() < bytes : i <= 990; ++i)
        r.append("<det nItem=\"").append(std::to_string(i)).append("\"").append(corpo);
    r.append(xml, fim, std::string::npos);
    return r;
}

// Current resident memory, in MiB.
double AtualMiB() {
    long paginas = 0, residentes = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    const bool ok = std::fscanf(f, "%ld %ld", &paginas, &residentes) == 2;
    std::fclose(f);
    return ok ? residentes * (sysconf(_SC_PAGESIZE) / 1048576.0) : 0;
}

// Loads one document from `xml` and reports its figures.
bool Carregar(const char* nome, const std::string& xml) {
    TVIVaNFe componente;
    const double mib = xml.size() / 1048576.0, antes = AtualMiB();
    g_pico = g_vivo.load();
    const auto t0 = Relogio::now();
    componente.NotasFiscais().LoadFromString(xml, false);
    const double ms = Ms(t0);
    const double pico = PicoMiB(), depois = AtualMiB(), picoVivo = g_pico / 1048576.0;
    const int itens =
        componente.NotasFiscais().Count() == 1 ? componente.NotasFiscais().Items(0).NFe().Det.Count() : 0;
    std::printf(
        "%s: %d items, %.1f MiB of XML: loaded in %.0f ms; peak of memory held %.0f MiB = %.1fx the "
        "text (the text itself included); peak RSS %.0f MiB (%.0f MiB before loading, %.0f MiB after)\n",
        nome, itens, mib, ms, picoVivo, picoVivo / mib, pico, antes, depois);
    return itens > 0;
}

}  // namespace

int main() {
    test::FusoPCN fuso;
    // The lean shape first: the process's peak covers what came before it.
    bool ok = Carregar("NF-e of 990 items with long texts", NFeGrande(100u << 20, false));
    ok = Carregar("NF-e of its items repeated", NFeGrande(100u << 20, true)) && ok;

    TVIVaNFe componente;
    std::string muitas;
    for (int i = 0; i < 16000; ++i)
        muitas += "<NFe><infNFe Id=\"NFe35260312345678000195650010" + std::to_string(100000000 + i) +
                  "1000000010\" versao=\"4.00\"></infNFe></NFe>\n";
    const auto t0 = Relogio::now();
    componente.NotasFiscais().LoadFromString(muitas, false);
    std::printf("%d small NF-e in one text of %.2f MB: loaded in %.0f ms\n",
                componente.NotasFiscais().Count(), muitas.size() / 1e6, Ms(t0));
    return ok && componente.NotasFiscais().Count() == 16000 ? 0 : 1;
}
