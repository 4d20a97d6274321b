// TNFeConsNFeDest: the query of the NF-e addressed to a CNPJ, in the
// national environment.
#pragma once

#include <memory>
#include <string>

#include "nfe_services/nfe_web_service.h"
#include "nfe_services/pcn_cons_nfe_dest.h"

namespace pdv {

class TNFeConsNFeDest : public TNFeWebService {
  public:
    explicit TNFeConsNFeDest(TVIVaNFe& AOwner);

    void Clear() override;

    // The four filters are copied unchecked into the request by DefinirDadosMsg, so they must be
    // set before the query runs.
    std::string CNPJ;
    TpcnIndicadorNFe indNFe = TpcnIndicadorNFe::inTodas;
    TpcnIndicadorEmissor indEmi = TpcnIndicadorEmissor::ieTodos;
    std::string ultNSU;
    // The reference is good only until the next Clear or answer, since both replace the object
    // behind it. Copy what must outlive the next query.
    const TRetConsNFeDest& retConsNFeDest() const { return *FretConsNFeDest; }

  protected:
    std::string NomeClasse() const override { return "TNFeConsNFeDest"; }

    void DefinirURL() override { DefinirURLNacional(); }
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MontarMsgLog() override;
    std::string MontarMsgErro(const std::exception& E) override;

  private:
    // Owned here and filled from construction on.
    std::unique_ptr<TRetConsNFeDest> FretConsNFeDest;
};

}  // namespace pdv
