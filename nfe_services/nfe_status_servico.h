// TNFeStatusServico: the service-status query. The application runs it on
// the operator's request and reads cStat (107: in operation), xMotivo, xObs
// and TMed.
#pragma once

#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "nfe_services/nfe_web_service.h"
#include "platform/data_hora.h"

namespace pdv {

class TNFeStatusServico : public TNFeWebService {
  public:
    explicit TNFeStatusServico(TVIVaNFe& AOwner);

    void Clear() override;

    const std::string& versao() const { return FCabecalho.versao; }
    TpcnTipoAmbiente tpAmb() const { return FCabecalho.tpAmb; }
    const std::string& verAplic() const { return FCabecalho.verAplic; }
    int cStat() const { return FCabecalho.cStat; }
    const std::string& xMotivo() const { return FCabecalho.xMotivo; }
    int cUF() const { return FCabecalho.cUF; }
    TDateTime dhRecbto() const { return FdhRecbto; }
    int TMed() const { return FTMed; }
    TDateTime dhRetorno() const { return FdhRetorno; }
    const std::string& xObs() const { return FxObs; }

    // Host fragment of the shared virtual authority's endpoints, whose
    // receipt time is corrected by an hour when its clock is that far off.
    std::string HostSVRS = "svrs.rs.gov.br";

  protected:
    std::string NomeClasse() const override { return "TNFeStatusServico"; }

    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void PrepararIntegrador() override;
    bool TratarResposta() override;
    std::string MontarMsgLog() override;
    std::string MontarMsgErro(const std::exception& E) override;

  private:
    TCabecalhoResposta FCabecalho;  // in homologation until configured
    TDateTime FdhRecbto;
    int FTMed = 0;
    TDateTime FdhRetorno;
    std::string FxObs;
};

}  // namespace pdv
