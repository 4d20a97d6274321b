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

    const std::string& versao() const { return Fversao; }
    TpcnTipoAmbiente tpAmb() const { return FtpAmb; }
    const std::string& verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    const std::string& xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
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
    std::string Fversao;
    TpcnTipoAmbiente FtpAmb = TpcnTipoAmbiente::taHomologacao;
    std::string FverAplic;
    int FcStat = 0;
    std::string FxMotivo;
    int FcUF = 0;
    TDateTime FdhRecbto;
    int FTMed = 0;
    TDateTime FdhRetorno;
    std::string FxObs;
};

}  // namespace pdv
