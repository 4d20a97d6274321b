#include "sat/viva_sat_extrato_class.h"

#include "sat/viva_sat.h"
#include "sat/viva_sat_erro.h"

namespace pdv {

void TVIVaSATExtratoClass::DefinirVIVaSAT(TVIVaComponent* AValue) {
    if (AValue == FVIVaSATComponente) return;
    TVIVaSAT* novo = nullptr;
    if (AValue) {
        novo = dynamic_cast<TVIVaSAT*>(AValue);
        if (!novo) throw EVIVaSATErro("VIVaSATExtrato.SAT deve ser do tipo TVIVaSAT");
    }
    TVIVaSAT* antigo = FVIVaSAT;
    if (antigo) antigo->RemoveFreeNotification(this);
    FVIVaSAT = novo;
    FVIVaSATComponente = AValue;
    // Each side returns at once when the link is already in place, which
    // ends the calls between the two setters.
    if (antigo && antigo->Extrato() == this) antigo->SetExtrato(nullptr);
    if (novo) {
        novo->FreeNotification(this);
        novo->SetExtrato(this);
    }
}

void TVIVaSATExtratoClass::TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) {
    TVIVaComponent::TratarNotificacao(AComponent, Operation);
    // The component may be in its destructor: compared by address only.
    if (Operation == opRemove && FVIVaSATComponente && AComponent == FVIVaSATComponente) {
        FVIVaSAT = nullptr;
        FVIVaSATComponente = nullptr;
    }
}

TVIVaSAT& TVIVaSATExtratoClass::ExigirVIVaSAT() const {
    if (!FVIVaSAT) throw EVIVaSATErro("Componente VIVaSAT não atribuído");
    return *FVIVaSAT;
}

void TVIVaSATExtratoClass::SelecionarCFe(pcnCFe::TCFe* ACFe) { FpCFe = ACFe ? ACFe : &ExigirVIVaSAT().CFe(); }

void TVIVaSATExtratoClass::SelecionarCFeCanc(pcnCFeCanc::TCFeCanc* ACFeCanc) {
    FpCFeCanc = ACFeCanc ? ACFeCanc : &ExigirVIVaSAT().CFeCanc();
}

void TVIVaSATExtratoClass::ImprimirExtrato(pcnCFe::TCFe* ACFe) {
    SelecionarCFe(ACFe);
    FpLayOut = TVIVaSATExtratoLayOut::lCompleto;
}

void TVIVaSATExtratoClass::ImprimirExtratoResumido(pcnCFe::TCFe* ACFe) {
    SelecionarCFe(ACFe);
    FpLayOut = TVIVaSATExtratoLayOut::lResumido;
}

void TVIVaSATExtratoClass::ImprimirExtratoCancelamento(pcnCFe::TCFe* ACFe, pcnCFeCanc::TCFeCanc* ACFeCanc) {
    SelecionarCFe(ACFe);
    SelecionarCFeCanc(ACFeCanc);
    FpLayOut = TVIVaSATExtratoLayOut::lCancelamento;
}

}  // namespace pdv
