// The fiscal data module's SAT side on the real components: the SAT
// component, the MF-e Integrador client and the two CF-e receipts (on the
// receipt printer and as a report), driven by the module's set-up through
// ISATNotaEletronica. A target of its own: the report links Qt, which
// app_core does not.
#pragma once

#include <functional>
#include <string>

#include "app/core/fiscal/sat_nota_eletronica.h"
#include "printing/relatorio/viva_sat_extrato_fortes.h"
#include "printing/viva_sat_extrato_escpos.h"
#include "sat/viva_integrador.h"
#include "sat/viva_sat.h"

namespace pdv {

class TSATComponentes : public ISATNotaEletronica {
  public:
    // The answers of the SAT component's questions for the activation code
    // and the software house's signature (the fiscal module's handlers).
    using TResposta = std::function<std::string()>;
    TSATComponentes(TResposta codigoDeAtivacao, TResposta signAC);
    ~TSATComponentes() override;
    TSATComponentes(const TSATComponentes&) = delete;
    TSATComponentes& operator=(const TSATComponentes&) = delete;

    void IntegradorPastas(const std::string& PastaInput, const std::string& PastaOutput) override;
    void IntegradorArqLOG(const std::string& ArqLOG) override;
    void ArqLOG(const std::string& arquivo) override;
    void MAIL(TVIVaMail* mail) override;
    void DesInicializar() override;
    void Integrador(bool ligado) override;
    void Modelo(TVIVaSATModelo modelo) override;
    void NomeDLL(const std::string& arquivo) override;
    void Config(const TAjustesSAT& ajustes) override;
    void ConfigArquivos(const TAjustesSAT& ajustes) override;
    void Inicializar() override;
    void ExtratoESCPOS(TVIVaPosPrinter& impressora, bool ImprimeEmUmaLinha) override;
    void ExtratoFortes(const std::string& PrinterName, const std::string& Logo) override;
    void LimparSoftwareHouseSite() override;
    TVIVaSAT& VIVaSAT() override { return VIVaSAT1; }

    // The MF-e fiscal print of the loaded CF-e (empty when none is loaded),
    // made by the ESC/POS receipt on `impressora`'s columns whichever
    // receipt is linked; the linked one is given back in every case.
    std::string ImpressaoFiscalMFe(TVIVaPosPrinter& impressora);

    TVIVaSAT VIVaSAT1;
    TVIVaIntegrador VIVaIntegrador1;
    TVIVaSATExtratoESCPOS VIVaSATExtratoESCPOS1;
    TVIVaSATExtratoFortes VIVaSATExtratoFortes1;
};

}  // namespace pdv
