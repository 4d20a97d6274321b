// TNFeConsultaCadastro: the query of a taxpayer's registration (ConsCad) by
// IE, CNPJ or CPF in a state.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "nfe_services/nfe_web_service.h"
#include "nfe_services/pcn_cons_cad.h"
#include "platform/data_hora.h"

namespace pdv {

class TNFeConsultaCadastro : public TNFeWebService {
  public:
    explicit TNFeConsultaCadastro(TVIVaNFe& AOwner);

    void Clear() override;

    const std::string& versao() const { return Fversao; }
    const std::string& verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    const std::string& xMotivo() const { return FxMotivo; }
    TDateTime DhCons() const { return FdhCons; }
    std::optional<int> DhConsOffsetMinutos() const { return FdhConsOffsetMinutos; }
    int cUF() const { return FcUF; }
    const TRetConsCad& RetConsCad() const { return *FRetConsCad; }

    // The state's letters; empty: WebServices.UF.
    std::string UF;
    // Setting one of the three to a value empties the other two.
    const std::string& IE() const { return FIE; }
    const std::string& CNPJ() const { return FCNPJ; }
    const std::string& CPF() const { return FCPF; }
    void SetIE(const std::string& AValue);
    void SetCNPJ(const std::string& AValue);
    void SetCPF(const std::string& AValue);

  protected:
    std::string NomeClasse() const override { return "TNFeConsultaCadastro"; }

    // Mato Grosso's 4.00 service takes the request inside "consultaCadastro".
    void PrepararServico() override;
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void PrepararIntegrador() override;
    std::string MontarUFSoap() override;
    bool TratarResposta() override;
    // Also puts the body element back.
    void EncerrarServico() override;
    std::string MontarMsgLog() override;

  private:
    bool EnvelopeMT() const;

    std::string FOldBodyElement;
    std::string Fversao;
    std::string FverAplic;
    int FcStat = 0;
    std::string FxMotivo;
    std::string FIE;
    std::string FCNPJ;
    std::string FCPF;
    int FcUF = 0;
    TDateTime FdhCons;
    std::optional<int> FdhConsOffsetMinutos;
    std::unique_ptr<TRetConsCad> FRetConsCad;
};

}  // namespace pdv
