// The start-up's creation of the process-wide data modules, in order. The
// connection's failure ends the start-up (the caller shows the text and
// ends the process before any window exists); any other module's failure is
// shown and the start-up goes on, so that the operator can still reach the
// company data and the terminal configuration to mend it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/aplicacao/mensagens.h"

namespace pdv {

struct TEtapaInicializacao {
    std::string Nome;  // "dtmConnection", "dtmTef" ...
    std::function<void()> Criar;
    // Its failure ends the start-up.
    bool Fatal = false;
};

// Runs the steps in order. Returns the text of a fatal step's failure (the
// steps after it do not run); the failure of another step is logged and
// shown by MsgErro with the caption "Erro", and the next step runs.
std::optional<std::string> CriarModulos(const std::vector<TEtapaInicializacao>& etapas,
                                        IMensagens& mensagens = Mensagens());

}  // namespace pdv
