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

    const std::string& versao() const { return FCabecalho.versao; }
    TpcnTipoAmbiente TpAmb() const { return FCabecalho.tpAmb; }
    const std::string& verAplic() const { return FCabecalho.verAplic; }
    int cStat() const { return FCabecalho.cStat; }
    const std::string& xMotivo() const { return FCabecalho.xMotivo; }
    int cUF() const { return FCabecalho.cUF; }
    TDateTime dhRecbto() const { return FRecebimento.dhRecbto; }
    std::optional<int> dhRecbtoOffsetMinutos() const { return FRecebimento.dhRecbtoOffsetMinutos; }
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
    TCabecalhoResposta FCabecalho;  // in homologation until configured
    TRecebimentoResposta FRecebimento;
    std::string FXML_ProcInutNFe;
};

}  // namespace pdv
