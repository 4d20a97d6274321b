// TWebServices: the NF-e component's web-service clients, one per service,
// created and owned here, with the compound batch send.
#pragma once

#include <memory>
#include <string>

#include "nfe_services/nfe_administrar_csc.h"
#include "nfe_services/nfe_cons_nfe_dest.h"
#include "nfe_services/nfe_consulta.h"
#include "nfe_services/nfe_consulta_cadastro.h"
#include "nfe_services/nfe_distribuicao_dfe.h"
#include "nfe_services/nfe_download_nfe.h"
#include "nfe_services/nfe_env_evento.h"
#include "nfe_services/nfe_envio_web_service.h"
#include "nfe_services/nfe_inutilizacao.h"
#include "nfe_services/nfe_recepcao.h"
#include "nfe_services/nfe_ret_recepcao.h"
#include "nfe_services/nfe_status_servico.h"

namespace pdv {

class TVIVaNFe;

class TWebServices {
  public:
    explicit TWebServices(TVIVaNFe& AOwner);
    ~TWebServices();
    TWebServices(const TWebServices&) = delete;
    TWebServices& operator=(const TWebServices&) = delete;

    TVIVaNFe& VIVaNFe() const { return FVIVaNFe; }
    TNFeStatusServico& StatusServico() const { return *FStatusServico; }
    TNFeRecepcao& Enviar() const { return *FEnviar; }
    TNFeRetRecepcao& Retorno() const { return *FRetorno; }
    TNFeRecibo& Recibo() const { return *FRecibo; }
    TNFeConsulta& Consulta() const { return *FConsulta; }
    TNFeInutilizacao& Inutilizacao() const { return *FInutilizacao; }
    TNFeConsultaCadastro& ConsultaCadastro() const { return *FConsultaCadastro; }
    TNFeEnvEvento& EnvEvento() const { return *FEnvEvento; }
    TNFeConsNFeDest& ConsNFeDest() const { return *FConsNFeDest; }
    TNFeDownloadNFe& DownloadNFe() const { return *FDownloadNFe; }
    TAdministrarCSCNFCe& AdministrarCSCNFCe() const { return *FAdministrarCSCNFCe; }
    TDistribuicaoDFe& DistribuicaoDFe() const { return *FDistribuicaoDFe; }
    TNFeEnvioWebService& EnvioWebService() const { return *FEnvioWebService; }

    // Sends the loaded documents as one batch and, unless a synchronous
    // answer settled it, follows its receipt; raises with the client's Msg
    // when a step does not succeed.
    bool Envia(const std::string& ALote, bool ASincrono = false, bool AZipado = false);
    bool Envia(int ALote, bool ASincrono = false, bool AZipado = false);
    // Voids a range of numbers; an invalid CNPJ raises before anything is
    // sent, a refusal raises with the client's Msg.
    bool Inutiliza(const std::string& CNPJ, const std::string& AJustificativa, int Ano, int Modelo, int Serie,
                   int NumeroInicial, int NumeroFinal);

  private:
    TVIVaNFe& FVIVaNFe;
    // The clients in member order (freed in the reverse one): StatusServico,
    // Enviar, Retorno, Recibo, Consulta, Inutilizacao, ConsultaCadastro,
    // EnvEvento, ConsNFeDest, DownloadNFe, AdministrarCSCNFCe,
    // DistribuicaoDFe, EnvioWebService.
    std::unique_ptr<TNFeStatusServico> FStatusServico;
    std::unique_ptr<TNFeRecepcao> FEnviar;
    std::unique_ptr<TNFeRetRecepcao> FRetorno;
    std::unique_ptr<TNFeRecibo> FRecibo;
    std::unique_ptr<TNFeConsulta> FConsulta;
    std::unique_ptr<TNFeInutilizacao> FInutilizacao;
    std::unique_ptr<TNFeConsultaCadastro> FConsultaCadastro;
    std::unique_ptr<TNFeEnvEvento> FEnvEvento;
    std::unique_ptr<TNFeConsNFeDest> FConsNFeDest;
    std::unique_ptr<TNFeDownloadNFe> FDownloadNFe;
    std::unique_ptr<TAdministrarCSCNFCe> FAdministrarCSCNFCe;
    std::unique_ptr<TDistribuicaoDFe> FDistribuicaoDFe;
    std::unique_ptr<TNFeEnvioWebService> FEnvioWebService;
};

}  // namespace pdv
