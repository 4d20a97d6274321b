// TAdministrarCSCNFCe: queries, creates or revokes the NFC-e security code.
// The codes are secrets: this client saves no request, answer or envelope,
// whatever the save switches say, and logs none of them.
#pragma once

#include <memory>
#include <string>

#include "nfe_services/nfe_web_service.h"
#include "nfe_services/pcn_adm_csc_nfce.h"

namespace pdv {

class TAdministrarCSCNFCe : public TNFeWebService {
  public:
    explicit TAdministrarCSCNFCe(TVIVaNFe& AOwner);

    void Clear() override;

    std::string RaizCNPJ;
    TpcnIndOperacao indOP = TpcnIndOperacao::ioConsultaCSC;
    int idCsc = 0;
    std::string codigoCsc;
    const TRetAdmCSCNFCe& retAdmCSCNFCe() const { return *FretAdmCSCNFCe; }

  protected:
    std::string NomeClasse() const override { return "TAdministrarCSCNFCe"; }

    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void GravarEnvio() override {}
    void GravarResposta() override {}
    // Without the answer's text, which may hold codes.
    void ExigirResposta() override;
    bool TratarResposta() override;
    std::string MontarMsgLog() override;
    std::string MontarMsgErro(const std::exception& E) override;

  private:
    std::unique_ptr<TRetAdmCSCNFCe> FretAdmCSCNFCe;
};

}  // namespace pdv
