// The header of an Integrador answer file: the session it belongs to and the
// Integrador's own code and text. The file exchange and every VFP-e answer
// read it.
#pragma once

#include <string>

namespace pdv {

class TIntegradorResposta {
  public:
    // Session number of the answer (the Valor of its Identificador).
    int Identificador = 0;
    // "EE" when the Integrador refused the command.
    std::string Codigo;
    std::string Valor;

    // Cleared, then within the first Integrador element: Identificador/Valor and
    // IntegradorResposta/Codigo and Valor, where present.
    void LerResposta(const std::string& texto);
    void Clear();
};

}  // namespace pdv
