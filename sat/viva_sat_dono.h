// What the SAT's configuration objects and device models read of the SAT
// component that owns them. TVIVaSAT implements it; these classes are
// written against it alone, and refuse any other owner.
#pragma once

#include <functional>
#include <string>

#include "platform/componente.h"
#include "platform/data_hora.h"

namespace pdv {

class TDFeSSL;
class TVIVaSATConfig;

// The application may change the folder of an XML file (OnCalcPath).
using TVIVaSATCalcPathEvent =
    std::function<void(std::string& APath, const std::string& ACNPJ, TDateTime AData)>;

class IVIVaSATDono {
  public:
    virtual ~IVIVaSATDono() = default;

    // Path of the maker's library.
    virtual const std::string& NomeDLL() const = 0;
    // Session number of the current command.
    virtual int numeroSessao() const = 0;
    // Every read asks the application (OnGetcodigoDeAtivacao): read it once
    // per command.
    virtual std::string codigoDeAtivacao() = 0;
    virtual TVIVaSATConfig& Config() = 0;
    // "CFe": the folder name of the per-model folder rule.
    virtual std::string GetNomeModeloCFe() const = 0;
    virtual const TVIVaSATCalcPathEvent& EventoCalcPath() const = 0;
    virtual TDFeSSL& SSL() = 0;
};

// The owner as a SAT component; EVIVaSATErro with `mensagem` when it is none.
IVIVaSATDono& ExigirDonoSAT(TVIVaComponent* AOwner, const char* mensagem);

}  // namespace pdv
