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

TVIVaTEFDClass* CriarTEFDial(TVIVaTEFD& dono) { return Base(dono, TVIVaTEFDTipo::gpTefDial, "TEF_DIAL"); }
TVIVaTEFDClass* CriarTEFAuttar(TVIVaTEFD& dono) { return Base(dono, TVIVaTEFDTipo::gpTefAuttar, "TEFAuttar"); }
TVIVaTEFDClass* CriarTEFDisc(TVIVaTEFD& dono) { return Base(dono, TVIVaTEFDTipo::gpTefDisc, "TEF_Disc"); }
TVIVaTEFDClass* CriarTEFHiper(TVIVaTEFD& dono) { return Base(dono, TVIVaTEFDTipo::gpHiperTef, "HiperTEF"); }
TVIVaTEFDClass* CriarTEFGPU(TVIVaTEFD& dono) { return Base(dono, TVIVaTEFDTipo::gpTefGpu, "TEF_GPU"); }
TVIVaTEFDClass* CriarTEFBanese(TVIVaTEFD& dono) { return Base(dono, TVIVaTEFDTipo::gpBanese, "Banese"); }
TVIVaTEFDClass* CriarTEFGood(TVIVaTEFD& dono) { return Base(dono, TVIVaTEFDTipo::gpGoodCard, "GoodCard"); }
TVIVaTEFDClass* CriarTEFFoxWin(TVIVaTEFD& dono) { return Base(dono, TVIVaTEFDTipo::gpFoxWin, "FwTEF"); }
TVIVaTEFDClass* CriarTEFPetrocard(TVIVaTEFD& dono) { return Base(dono, TVIVaTEFDTipo::gpPetrocard, "PetroCard"); }
TVIVaTEFDClass* CriarTEFCrediShop(TVIVaTEFD& dono) { return Base(dono, TVIVaTEFDTipo::gpCrediShop, "CrediShop"); }
TVIVaTEFDClass* CriarTEFTicketCar(TVIVaTEFD& dono) { return Base(dono, TVIVaTEFDTipo::gpTicketCar, "TicketCar"); }
TVIVaTEFDClass* CriarTEFConvCard(TVIVaTEFD& dono) { return Base(dono, TVIVaTEFDTipo::gpConvCard, "ConvCard"); }

}  // namespace pdv
