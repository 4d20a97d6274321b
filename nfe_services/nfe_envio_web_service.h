// TNFeEnvioWebService: a caller-made XML sent to a caller-given address and
// action, the answer's SOAP body handed back as it came. No file is saved.
#pragma once

#include <string>

#include "nfe_services/nfe_web_service.h"

namespace pdv {

class TNFeEnvioWebService : public TNFeWebService {
  public:
    explicit TNFeEnvioWebService(TVIVaNFe& AOwner);

    // Empties Versao; the status stays stEnvioWebService for the call.
    void Clear() override;

    // The versao attribute of the sent XML's root.
    const std::string& Versao() const { return FVersao; }
    std::string XMLEnvio;
    std::string URLEnvio;
    std::string SoapActionEnvio;

  protected:
    std::string NomeClasse() const override { return "TNFeEnvioWebService"; }

    void DefinirURL() override { FPURL = URLEnvio; }
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    std::string GerarVersaoDadosSoap() override { return "<versaoDados>" + FVersao + "</versaoDados>"; }
    bool TratarResposta() override;
    std::string MontarMsgErro(const std::exception& E) override;

  private:
    std::string FVersao;
};

}  // namespace pdv
