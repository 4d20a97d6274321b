// A printer dialect for the printer's tests, whose command table and builders
// give distinct readable bytes ("{N+}", "{BAR<ean13>...}"), with scripted
// status answers; and the guard that plugs it into the dialect factory.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "printing/pos_printer.h"
#include "printing/pos_printer_dialetos.h"

namespace pdv::test {

// Replaces real printer bytes with readable text: the base class gets a command table of brace
// tokens, and the overridden builders wrap their arguments in the same style, so a test can
// compare output as plain strings. Status reads take their answers from a queue the test fills,
// while counters and a list record what the printer asked for. The guard swaps a factory into the
// dialect registry and puts the earlier one back when it is destroyed; the closing function makes
// a factory that builds this dialect for the printer it receives.
class TDialetoTeste : public TVIVaPosPrinterClass {
  public:
    explicit TDialetoTeste(TVIVaPosPrinter& owner) : TVIVaPosPrinterClass(owner) {
        ModeloStr = "Teste";
        TVIVaPosComandos& c = Cmd;
        c.Zera = "{Z}";
        c.EspacoEntreLinhas = "{EL}";
        c.EspacoEntreLinhasPadrao = "{EP}";
        c.LigaNegrito = "{N+}";
        c.DesligaNegrito = "{N-}";
        c.LigaExpandido = "{E+}";
        c.DesligaExpandido = "{E-}";
        c.LigaAlturaDupla = "{A+}";
        c.DesligaAlturaDupla = "{A-}";
        c.LigaSublinhado = "{S+}";
        c.DesligaSublinhado = "{S-}";
        c.LigaItalico = "{I+}";
        c.DesligaItalico = "{I-}";
        c.LigaCondensado = "{C+}";
        c.DesligaCondensado = "{C-}";
        c.LigaInvertido = "{IN+}";
        c.DesligaInvertido = "{IN-}";
        c.FonteNormal = "{FN}";
        c.FonteA = "{FA}";
        c.FonteB = "{FB}";
        c.AlinhadoEsquerda = "{AE}";
        c.AlinhadoDireita = "{AD}";
        c.AlinhadoCentro = "{AC}";
        c.Beep = "{BEEP}";
        c.CorteTotal = "{CT}";
        c.CorteParcial = "{CP}";
        c.PuloDeLinha = "{LF}";
        c.LigaModoPagina = "{MP+}";
        c.DesligaModoPagina = "{MP-}";
        c.ImprimePagina = "{MPI}";
        TagsNaoSuportadas = {"<msi>"};
    }

    // The tag keeps its angle brackets: "<ean13>" with "789" gives "{BAR<ean13>789}".
    std::string ComandoCodBarras(const std::string& ATag, const std::string& ACodigo) override {
        return "{BAR" + ATag + ACodigo + "}";
    }
    std::string ComandoQrCode(const std::string& ACodigo) override {
        // Read from the owner on each call, so a setting changed between two codes shows in the
        // second. Values 2, 4 and 0 with "abc" give "{QR2,4,0:abc}".
        const TVIVaConfigQRCode& q = FpOwner.ConfigQRCode;
        return "{QR" + std::to_string(q.Tipo()) + "," + std::to_string(q.LarguraModulo()) + "," +
               std::to_string(q.ErrorLevel()) + ":" + ACodigo + "}";
    }
    std::string ComandoPaginaCodigo(TVIVaPosPaginaCodigo p) override {
        return "{PC:" + std::string(NomeElemento(p)) + "}";
    }
    std::string ComandoLogo() override { return "{LOGO}"; }
    std::string ComandoGaveta(int n) override { return "{GAV" + std::to_string(n) + "}"; }
    std::string ComandoConfiguraModoPagina() override { return "{MPC}"; }
    std::string ComandoFonte(TVIVaPosTipoFonte f, bool ligar) override {
        // Recorded before the base class builds the command, so the entry holds the status as it
        // was on entry.
        statusVistos.push_back(FpOwner.FonteStatus());
        return TVIVaPosPrinterClass::ComandoFonte(f, ligar);
    }
    void Configurar() override { ++configurados; }
    // The read is counted even when the queue is empty; the caller's status then stays as it was
    // passed in. Otherwise one answer is used up per read.
    void LerStatus(TVIVaPosPrinterStatus& s) override {
        ++leiturasStatus;
        if (!respostasStatus.empty()) {
            s = respostasStatus.front();
            respostasStatus.pop_front();
        }
    }
    std::string LerInfo() override { return "Fabricante=Teste\r\nModelo=T1\r\n"; }

    std::vector<TVIVaPosFonte> statusVistos;  // FonteStatus as each ComandoFonte saw it
    std::deque<TVIVaPosPrinterStatus> respostasStatus;
    int leiturasStatus = 0;
    int configurados = 0;
};

// Plugs a dialect into the factory for one model while the guard lives.
class TDialetoInstalado {
  public:
    // RegistrarDialeto hands back the factory it replaces, which is kept for the destructor.
    // Guards for the same model must therefore end in reverse order of creation.
    TDialetoInstalado(TVIVaPosPrinterModelo modelo, TFabricaDialeto fabrica)
        : modelo_(modelo), anterior_(RegistrarDialeto(modelo, std::move(fabrica))) {}
    ~TDialetoInstalado() { RegistrarDialeto(modelo_, std::move(anterior_)); }
    // A copy would restore the same earlier factory a second time.
    TDialetoInstalado(const TDialetoInstalado&) = delete;
    TDialetoInstalado& operator=(const TDialetoInstalado&) = delete;

  private:
    TVIVaPosPrinterModelo modelo_;
    TFabricaDialeto anterior_;
};

inline TFabricaDialeto FabricaTeste() {
    return [](TVIVaPosPrinter& p) { return std::make_unique<TDialetoTeste>(p); };
}

}  // namespace pdv::test
