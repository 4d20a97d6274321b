// TDFeWebService: the template of every call to a tax-authority web service.
// A concrete service fills in where to send (DefinirURL, DefinirServicoEAction),
// what to send (DefinirDadosMsg, GerarVersaoDadosSoap) and how to read the
// answer (TratarResposta); the template does the checks, the SOAP 1.2
// envelope, the saved files, the choice of route (the component's OnTransmit,
// the MF-e Integrador or the facade's HTTPS post), the retry hook, the log and
// the error reports.
#pragma once

#include <exception>
#include <string>

#include "fiscal_core/dfe_configuracoes.h"
#include "fiscal_core/pcn_gerador.h"

namespace pdv {

class TVIVaDFe;

class TDFeWebService {
  public:
    // The owner must outlive the service. Derived constructors run their
    // own Clear at their end (the template's runs here).
    explicit TDFeWebService(TVIVaDFe& AOwner);
    virtual ~TDFeWebService() = default;
    TDFeWebService(const TDFeWebService&) = delete;
    TDFeWebService& operator=(const TDFeWebService&) = delete;

    // Empties the request and the answers; clears the linked Integrador.
    virtual void Clear();
    // One call: true when TratarResposta succeeded; false when it did not or
    // when a transmission error was handled by the log handler; other errors
    // leave as DOREvEZaRererevoz. EncerrarServico follows every call whose
    // PrepararServico succeeded.
    virtual bool Executar();
    // Logs "ERRO: " + the text through the owner and raises unless handled.
    virtual void LevantarErro(const std::string& Msg, const std::exception* E = nullptr);

    // Copies the writer options of the configuration and makes the shared
    // time-zone settings those of WebServices.TimeZoneConf.
    void CopiarOpcoesGerador(TGeradorOpcoes& Opcoes);

    const std::string& SoapVersion() const { return FPSoapVersion; }
    const std::string& SoapEnvelopeAtributtes() const { return FPSoapEnvelopeAtributtes; }
    const std::string& HeaderElement() const { return FPHeaderElement; }
    const std::string& BodyElement() const { return FPBodyElement; }
    const std::string& Servico() const { return FPServico; }
    // "*" set by a service means none (emptied before the post).
    const std::string& SoapAction() const { return FPSoapAction; }
    // Empty: the facade's "application/soap+xml; charset=utf-8" with the
    // SOAP action as its "action" parameter.
    const std::string& MimeType() const { return FPMimeType; }
    const std::string& URL() const { return FPURL; }
    const std::string& VersaoServico() const { return FPVersaoServico; }
    const std::string& CabMsg() const { return FPCabMsg; }
    const std::string& DadosMsg() const { return FPDadosMsg; }
    const std::string& EnvelopeSoap() const { return FPEnvelopeSoap; }
    // The whole answer, and the payload the service took from it.
    const std::string& RetornoWS() const { return FPRetornoWS; }
    const std::string& RetWS() const { return FPRetWS; }
    const std::string& Msg() const { return FPMsg; }
    // Stems of the saved request and answer files; empty saves nothing.
    const std::string& ArqEnv() const { return FPArqEnv; }
    const std::string& ArqResp() const { return FPArqResp; }

  protected:
    // The class name the messages carry.
    virtual std::string NomeClasse() const { return "TDFeWebService"; }

    virtual void RegistrarLog(const std::string& Msg, bool Exibir = false);
    virtual void PrepararServico();
    virtual void DefinirServicoEAction();
    virtual void DefinirURL();
    virtual void DefinirDadosMsg();
    virtual void PrepararIntegrador();
    virtual void MontarEnvelopeSoap();
    virtual void GravarEnvio();
    virtual void TransmitirEnvelope();
    virtual bool TratarResposta();
    virtual void GravarResposta();
    virtual void EncerrarServico() {}
    // Raises "Erro ao obter resposta do webservice." when RetWS is empty.
    virtual void ExigirResposta();
    virtual std::string UrlWsdl();
    // DadosMsg := the text signed through the facade; a failure is reported
    // as MsgErro, CR LF and its cause.
    virtual void AssinarDadosMsg(const std::string& ConteudoXML, const std::string& docElement,
                                 const std::string& infElement, const std::string& MsgErro,
                                 const std::string& SignatureNode = "",
                                 const std::string& SelectionNamespaces = "",
                                 const std::string& IdSignature = "");
    virtual std::string MontarMsgLog() { return {}; }
    virtual std::string MontarMsgErro(const std::exception&) { return {}; }
    virtual std::string MontarCabecalhoSoap();
    virtual std::string GerarVersaoDadosSoap();
    virtual std::string MontarUFSoap();
    // Now as "yyyymmddhhnnss".
    virtual std::string PrefixoArquivo();

    TVIVaDFe& DFeOwner() const { return FPDFeOwner; }

    std::string FPSoapVersion;
    std::string FPSoapEnvelopeAtributtes;
    std::string FPHeaderElement;
    std::string FPBodyElement;
    std::string FPCabMsg;
    std::string FPDadosMsg;
    std::string FPEnvelopeSoap;
    std::string FPRetornoWS;
    std::string FPRetWS;
    std::string FPMsg;
    std::string FPURL;
    std::string FPVersaoServico;
    TConfiguracoes* FPConfiguracoes;
    TVIVaDFe& FPDFeOwner;
    std::string FPArqEnv;
    std::string FPArqResp;
    std::string FPServico;
    std::string FPSoapAction;
    std::string FPMimeType;
};

}  // namespace pdv
