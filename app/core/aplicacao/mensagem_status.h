// The status sink: what the program tells the operator it is waiting for
// (the scale, the Integrador, the tax authority, the printer) while the main
// thread is busy. The Qt side is the "Aguarde..." status box; the issuing,
// scale and printing services receive this interface, never the box.
#pragma once

#include <string>

namespace pdv {

class IMensagemStatus {
  public:
    virtual ~IMensagemStatus() = default;
    // Shows the status, or changes the one shown: caption and text.
    virtual void MensagemStatus(const std::string& ambiente, const std::string& mensagem) = 0;
    // Closes it when shown; nothing otherwise.
    virtual void Fechar() = 0;
};

// The process-wide sink the start-up installed; until then one that shows nothing.
IMensagemStatus& MensagemStatusAtual();
// Installs `s` (not owned); null goes back to the silent sink.
void DefinirMensagemStatus(IMensagemStatus* s);

}  // namespace pdv
