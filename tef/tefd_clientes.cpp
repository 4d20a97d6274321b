#include "tef/tefd_clientes.h"

#include <string>

#include "tef/tefd.h"
#include "tef/tefd_resp_txt.h"

namespace pdv {

namespace {

// Stands in a slot until its client is built: a file-exchange client on the
// base cycle with the manager's type and name and no file names.
class TVIVaTEFDClienteBase : public TVIVaTEFDClass {
public:
    TVIVaTEFDClienteBase(TVIVaTEFD& dono, TVIVaTEFDTipo tipo, const std::string& nome) : TVIVaTEFDClass(&dono) {
        SubstituirResp(std::make_unique<TVIVaTEFDRespTXT>());
        SetTipo(tipo);
        SetName(nome);
    }
    bool ClienteTXT() const override { return true; }
};

TVIVaTEFDClass* Base(TVIVaTEFD& dono, TVIVaTEFDTipo tipo, const char* nome) {
    return new TVIVaTEFDClienteBase(dono, tipo, nome);
}

}  // namespace

TVIVaTEFDClass* CriarTEFTicketCar(TVIVaTEFD& dono) { return Base(dono, TVIVaTEFDTipo::gpTicketCar, "TicketCar"); }

}  // namespace pdv
