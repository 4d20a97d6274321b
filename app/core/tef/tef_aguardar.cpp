/*
 * Keeps the process's single window pointer and falls back to a window that does nothing, so
 * callers need no null check.
 */
#include "app/core/tef/tef_aguardar.h"

namespace pdv {

namespace {

class TAguardarSilencioso final : public ITEFAguardar {
  public:
    void ShowAguardar(const std::string&) override {}
    void FecharAguardar() override {}
    void SetMensagem(const std::string&) override {}
    void SetPermiteCancelar(bool) override {}
};

ITEFAguardar* atual = nullptr;

}  // namespace

ITEFAguardar& TEFAguardar() {
    static TAguardarSilencioso silencioso;
    return atual ? *atual : silencioso;
}

// Pass null before destroying the installed window, or later calls reach a dead object.
void DefinirTEFAguardar(ITEFAguardar* janela) { atual = janela; }

}  // namespace pdv
