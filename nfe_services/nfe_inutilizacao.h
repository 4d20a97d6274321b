// TNFeInutilizacao: the voiding of a range of unused document numbers
// (inutNFe, signed on infInut). The POS reads cStat (102), xMotivo,
// Protocolo, dhRecbto and the voiding proof XML_ProcInutNFe.
#pragma once

#include <optional>
#include <string>

#include "nfe_services/nfe_web_service.h"
#include "platform/data_hora.h"

namespace pdv {

class TNFeInutilizacao : public TNFeWebService {
  public:
    explicit TNFeInutilizacao(TVIVaNFe& AOwner);

    // The answer emptied; the request fields, ID, Protocolo and NomeArquivo
    // keep their values.
    void Clear() override;

    std::string ID;
    std::string Protocolo;
    int Modelo = 0;
    int Serie = 0;
    std::string CNPJ;
    int Ano = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;
    std::string NomeArquivo;

    // Trimmed; empty or shorter than 15 characters goes to LevantarErro.
    const std::string& Justificativa() const { return FJustificativa; }
    void SetJustificativa(const std::string& AValue);

    const std::string& versao() const { return Fversao; }
    TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string& verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    const std::string& xMotivo() const { return FxMotivo; }
    int cUF() const { return FcUF; }
    TDateTime dhRecbto() const { return FdhRecbto; }
    std::optional<int> dhRecbtoOffsetMinutos() const { return FdhRecbtoOffsetMinutos; }
    // The voiding proof (ProcInutNFe) of a 102 or 563 answer.
    const std::string& XML_ProcInutNFe() const { return FXML_ProcInutNFe; }

  protected:
    std::string NomeClasse() const override { return "TNFeInutilizacao"; }

    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void PrepararIntegrador() override;
    void GravarEnvio() override;
    void GravarResposta() override;
    bool TratarResposta() override;
    std::string MontarMsgLog() override;
    std::string PrefixoArquivo() override;

  private:
    std::string PastaInutilizacao();

    std::string FJustificativa;
    std::string Fversao;
    TpcnTipoAmbiente FTpAmb = TpcnTipoAmbiente::taHomologacao;
    std::string FverAplic;
    int FcStat = 0;
    std::string FxMotivo;
    int FcUF = 0;
    TDateTime FdhRecbto;
    std::optional<int> FdhRecbtoOffsetMinutos;
    std::string FXML_ProcInutNFe;
};

}  // namespace pdv
