// The CF-e-SAT receipt on the POS printer: the complete, summary and
// cancellation receipts composed in the printer's tag language and handed to
// the printer one copy at a time, and the tag-free text of a receipt that the
// MF-e's payment validator asks for.
#pragma once

#include <string>
#include <vector>

#include "platform/enumerado.h"
#include "sat/viva_sat_extrato_class.h"

namespace pdv {

class TVIVaPosPrinter;

PDV_ENUMERADO(TAutoSimNao, rAuto, rSim, rNao);

class TVIVaSATExtratoESCPOS : public TVIVaSATExtratoClass {
  public:
    explicit TVIVaSATExtratoESCPOS(TVIVaComponent* AOwner = nullptr);
    ~TVIVaSATExtratoESCPOS() override;

    // The printer; cleared when it is destroyed.
    TVIVaPosPrinter* PosPrinter() const { return FPosPrinter; }
    void DefinirPosPrinter(TVIVaPosPrinter* AValue);

    // The access key's barcode on one line or in two halves (rAuto: one
    // when the printer has Code 128 C and the normal font holds the key).
    TAutoSimNao ImprimeChaveEmUmaLinha = TAutoSimNao::rAuto;

    void ImprimirExtrato(pcnCFe::TCFe* ACFe = nullptr) override;
    void ImprimirExtratoResumido(pcnCFe::TCFe* ACFe = nullptr) override;
    void ImprimirExtratoCancelamento(pcnCFe::TCFe* ACFe = nullptr,
                                     pcnCFeCanc::TCFeCanc* ACFeCanc = nullptr) override;
    // The complete receipt without tags or QR code ("Nenhum CFe carregado
    // na memória" without a document); the printer is not activated, only
    // its column counts are read.
    std::string GerarImpressaoFiscalMFe(pcnCFe::TCFe* ACFe = nullptr);

  protected:
    void TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) override;

  private:
    TVIVaPosPrinter& ExigirPosPrinter() const;
    void PrepararImpressora();
    void MontarCompleto();
    void EnviarBuffer();

    void CabecalhoExtrato(bool NumeroCancelamento);
    void ItensExtrato();
    void TotaisExtrato(bool Resumido);
    void PagamentosExtrato();
    void ObsFiscoExtrato();
    void EntregaExtrato();
    void ObsContribuinteExtrato(bool Resumido);
    void RodapeExtrato(bool CortaPapel, bool TituloCancelamento);
    void RodapeCancelamento();

    std::string TagCodigoBarras() const;
    void CodigosBarras(const std::string& ID, bool TestarTamanho);
    std::string TextoQRCode(const std::string& Conteudo) const;
    std::string Justificar(const std::string& texto) const;

    TVIVaPosPrinter* FPosPrinter = nullptr;
    // The same link as a component: the removal notice comes from a printer
    // already half destroyed.
    TVIVaComponent* FPosPrinterComponente = nullptr;
    // The receipt as it is composed.
    std::vector<std::string> FBuffer;
    bool FCabecalhoObservacoes = false;
};

}  // namespace pdv
