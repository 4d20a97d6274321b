// TNFeEnvEvento: sends the component's event batch (cancellation, correction
// letter, recipient manifestations, EPEC, term extensions). Each event is
// signed on its own; the batch goes where its first event goes (the state,
// the contingency service or the national environment); each answer item is
// matched to its event by access key, and a registered event gets its proof
// (procEventoNFe), saved in the event folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "nfe_services/nfe_web_service.h"
#include "nfe_services/pcn_ret_evento_nfe.h"

namespace pdv {

class TEventoNFe;

class TNFeEnvEvento : public TNFeWebService {
  public:
    TNFeEnvEvento(TVIVaNFe& AOwner, TEventoNFe& AEvento);

    void Clear() override;

    // The batch number, carried whole ("yymmddhhnn" outgrows 32 bits).
    std::int64_t idLote() const { return FidLote; }
    void SetidLote(std::int64_t AValue) { FidLote = AValue; }
    int cStat() const { return FcStat; }
    const std::string& xMotivo() const { return FxMotivo; }
    TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    const TRetEventoNFe& EventoRetorno() const { return *FEventoRetorno; }

  protected:
    std::string NomeClasse() const override { return "TNFeEnvEvento"; }

    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void PrepararIntegrador() override;
    void GravarEnvio() override;
    bool TratarResposta() override;
    void GravarResposta() override;
    std::string MontarMsgLog() override;
    std::string PrefixoArquivo() override { return std::to_string(FidLote); }

  private:
    std::string PastaEvento(const std::string& CNPJ);
    // The request or answer and its envelope, in the event folder.
    void GravarPar(const std::string& Arq, const std::string& Mensagem, const std::string& Envelope);
    // The registered event's proof from the i-th sent event and the j-th
    // answered one (both from 1).
    std::string MontarProcEvento(int i, int j, const std::string& Resposta);

    std::int64_t FidLote = 0;
    TEventoNFe& FEvento;
    int FcStat = 0;
    std::string FxMotivo;
    TpcnTipoAmbiente FTpAmb = TpcnTipoAmbiente::taHomologacao;
    std::string FCNPJ;
    std::unique_ptr<TRetEventoNFe> FEventoRetorno;
};

}  // namespace pdv
