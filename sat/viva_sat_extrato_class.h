// The base of the CF-e receipt printers (the "extrato"): the two-way link
// with the SAT component and the three print operations that the SAT
// component calls. The concrete receipts (POS printer, report) derive from
// it and print in their overrides after calling the base.
#pragma once

#include "platform/componente.h"
#include "platform/enumerado.h"
#include "sat/pcn_cfe.h"
#include "sat/pcn_cfe_canc.h"

namespace pdv {

class TVIVaSAT;

PDV_ENUMERADO(TVIVaSATExtratoLayOut, lCompleto, lResumido, lCancelamento);

class TVIVaSATExtratoClass : public TVIVaComponent {
public:
    explicit TVIVaSATExtratoClass(TVIVaComponent* AOwner = nullptr) : TVIVaComponent(AOwner) {}

    // The linked SAT component, or null.
    TVIVaComponent* VIVaSAT() const { return FVIVaSATComponente; }
    // Links a TVIVaSAT (anything else raises "VIVaSATExtrato.SAT deve ser do
    // tipo TVIVaSAT") and makes it link back; null unlinks both sides.
    void DefinirVIVaSAT(TVIVaComponent* AValue);

    // A null document is the linked SAT component's ("Componente VIVaSAT não
    // atribuído" without one). Each selects the documents and the layout.
    virtual void ImprimirExtrato(pcnCFe::TCFe* ACFe = nullptr);
    virtual void ImprimirExtratoResumido(pcnCFe::TCFe* ACFe = nullptr);
    virtual void ImprimirExtratoCancelamento(pcnCFe::TCFe* ACFe = nullptr, pcnCFeCanc::TCFeCanc* ACFeCanc = nullptr);

protected:
    void TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) override;

    TVIVaSAT& ExigirVIVaSAT() const;
    void SelecionarCFe(pcnCFe::TCFe* ACFe);
    void SelecionarCFeCanc(pcnCFeCanc::TCFeCanc* ACFeCanc);

    // The documents and the form of the last print operation (not owned).
    pcnCFe::TCFe* FpCFe = nullptr;
    pcnCFeCanc::TCFeCanc* FpCFeCanc = nullptr;
    TVIVaSATExtratoLayOut FpLayOut = TVIVaSATExtratoLayOut::lCompleto;

private:
    TVIVaSAT* FVIVaSAT = nullptr;
    TVIVaComponent* FVIVaSATComponente = nullptr;
};

}  // namespace pdv
