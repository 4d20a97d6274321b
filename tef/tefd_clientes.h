// The creation function of each client slot of the TEF component, in the
// component's creation order. Each client's own unit defines its function.
#pragma once

namespace pdv {

class TVIVaTEFD;
class TVIVaTEFDClass;

TVIVaTEFDClass* CriarTEFDial(TVIVaTEFD& dono);
TVIVaTEFDClass* CriarTEFAuttar(TVIVaTEFD& dono);
TVIVaTEFDClass* CriarTEFDisc(TVIVaTEFD& dono);
TVIVaTEFDClass* CriarTEFHiper(TVIVaTEFD& dono);
TVIVaTEFDClass* CriarTEFCliSiTef(TVIVaTEFD& dono);
TVIVaTEFDClass* CriarTEFVeSPague(TVIVaTEFD& dono);
TVIVaTEFDClass* CriarTEFGPU(TVIVaTEFD& dono);
TVIVaTEFDClass* CriarTEFBanese(TVIVaTEFD& dono);
TVIVaTEFDClass* CriarTEFGood(TVIVaTEFD& dono);
TVIVaTEFDClass* CriarTEFFoxWin(TVIVaTEFD& dono);
TVIVaTEFDClass* CriarTEFCliDTEF(TVIVaTEFD& dono);
TVIVaTEFDClass* CriarTEFPetrocard(TVIVaTEFD& dono);
TVIVaTEFDClass* CriarTEFCrediShop(TVIVaTEFD& dono);
TVIVaTEFDClass* CriarTEFTicketCar(TVIVaTEFD& dono);
TVIVaTEFDClass* CriarTEFConvCard(TVIVaTEFD& dono);

}  // namespace pdv
