/*
 * Keeps the process-wide status sink as a plain pointer with a do-nothing object behind it, so
 * callers can report a status without testing for null.
 */
#include "app/core/aplicacao/mensagem_status.h"

namespace pdv {

namespace {

class TStatusSilencioso final : public IMensagemStatus {
  public:
    void MensagemStatus(const std::string&, const std::string&) override {}
    void Fechar() override {}
};

IMensagemStatus* atual = nullptr;

}  // namespace

IMensagemStatus& MensagemStatusAtual() {
    static TStatusSilencioso silencioso;
    return atual ? *atual : silencioso;
}

void DefinirMensagemStatus(IMensagemStatus* s) { atual = s; }

}  // namespace pdv
