// What the fiscal-document component and the web-service template use of the
// MF-e Integrador client: its parameters, one exchange and the fields of the
// answer. The Integrador component of the SAT subsystem implements it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/componente.h"

namespace pdv {

class TDFeIntegrador : public TVIVaComponent {
  public:
    using TVIVaComponent::TVIVaComponent;

    // Session number 0, no method or component name, no parameters; the
    // fields of the last answer stay.
    virtual void Clear() = 0;
    // "name=value" entries, the parameters of the next command.
    virtual std::vector<std::string>& Parametros() = 0;
    // One exchange with the Integrador; with AdicionarNumeroSessao
    // "numeroSessao=" + the session number goes first. Returns the answer
    // text and splits it at "|" into Respostas.
    virtual std::string Enviar(bool AdicionarNumeroSessao) = 0;
    // The fields of the last answer, counted from 0.
    virtual const std::vector<std::string>& Respostas() const = 0;
    // The component ("NFE", "NFCE") and the method of the next command, set
    // by the NF-e services; the MF-e client keeps them, and puts "H" before
    // the method in homologation. Nothing by default.
    virtual void SetNomeComponente(std::string_view /*Nome*/) {}
    virtual void SetNomeMetodo(std::string_view /*Nome*/, bool /*Homologacao*/) {}

    // Parametros as a name=value list: the entry whose name equals `nome`
    // (letter case ignored) gets the value, a new one is appended, and an
    // empty value removes the entry.
    void DefinirParametro(std::string_view nome, std::string_view valor);
    // The value of that entry, "" when there is none.
    std::string Parametro(std::string_view nome);
};

}  // namespace pdv
