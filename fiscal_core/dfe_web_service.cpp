/*
 * Runs one web-service call from the address to the saved answer. Executar keeps the order:
 * PrepararServico checks the target, DefinirDadosMsg fills FPDadosMsg, MontarEnvelopeSoap wraps it
 * into FPEnvelopeSoap, TransmitirEnvelope puts the raw answer into FPRetornoWS and TratarResposta
 * reads it. The steps pass their results through these fields, so an override must fill the ones
 * the next step reads. Steps a service has to supply report through LevantarErro when it does not,
 * and that call returns if the owner's handler took the error.
 */
#include "fiscal_core/dfe_web_service.h"

#include "fiscal_core/fuso_horario.h"
#include "fiscal_core/texto_xml.h"
#include "fiscal_core/viva_dfe.h"
#include "fiscal_core/viva_dfe_util.h"
#include "platform/codificacao.h"
#include "platform/data_hora.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// What an error message quotes of a peer's answer at most, in characters:
// enough to read a fault, never a message box the size of the answer.
constexpr long long kMaxCaracteresCitados = 300;

// The byte sizes tell whether something was cut. An answer of 1000 plain letters gives its first
// 300 and three dots; one of 300 comes back whole.
std::string Citar(const std::string& resposta) {
    std::string r = EsquerdaTexto(resposta, kMaxCaracteresCitados);
    if (r.size() < resposta.size()) r += "...";
    return r;
}

}  // namespace

// The soap12 in FPSoapVersion is the prefix MontarEnvelopeSoap writes on the envelope elements, so
// a service that changes it must declare the same prefix in FPSoapEnvelopeAtributtes.
TDFeWebService::TDFeWebService(TVIVaDFe& AOwner)
    : FPSoapVersion("soap12"),
      FPSoapEnvelopeAtributtes(
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
          "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\""),
      FPHeaderElement("nfeCabecMsg"),
      FPBodyElement("nfeDadosMsg"),
      FPConfiguracoes(&AOwner.Configuracoes()),
      FPDFeOwner(AOwner) {
    TDFeWebService::Clear();
}

// FPURL, FPServico, FPSoapAction and the envelope keep their values from an earlier call, so
// DefinirURL and DefinirServicoEAction have to assign theirs anew.
void TDFeWebService::Clear() {
    FPDadosMsg.clear();
    FPRetornoWS.clear();
    FPRetWS.clear();
    FPMsg.clear();
    if (auto* integrador = FPDFeOwner.Integrador()) integrador->Clear();
}

void TDFeWebService::RegistrarLog(const std::string& Msg, bool /*Exibir*/) {
    // With WebServices.Visualizar the text would also be shown to the user;
    // this layer has no screen, so it is logged alone.
    if (Msg.empty()) return;
    bool tratado = false;
    FPDFeOwner.FazerLog(Msg, tratado);
}

void TDFeWebService::LevantarErro(const std::string& Msg, const std::exception* E) {
    FPDFeOwner.GerarException(Msg, E);
}

bool TDFeWebService::Executar() {
    RegistrarLog("Inicio " + NomeClasse(), false);
    PrepararServico();
    bool resultado = false;
    try {
        DefinirDadosMsg();
        if (FPDFeOwner.Integrador()) PrepararIntegrador();
        MontarEnvelopeSoap();
        GravarEnvio();
        // Errors from here on are reported with the text of MontarMsgErro; errors while the
        // request is built skip this and leave as they are. When LevantarErro returns, the handler
        // took the error and the call ends with false.
        try {
            TransmitirEnvelope();
            resultado = TratarResposta();
            RegistrarLog(MontarMsgLog(), true);
            GravarResposta();
        } catch (const std::exception& e) {
            resultado = false;
            LevantarErro(MontarMsgErro(e), &e);
        }
    } catch (...) {
        EncerrarServico();
        throw;
    }
    EncerrarServico();
    return resultado;
}

void TDFeWebService::PrepararServico() {
    Clear();
    DefinirURL();
    if (FPURL.empty()) LevantarErro("URL não definida para: " + NomeClasse());
    DefinirServicoEAction();
    if (FPServico.empty()) LevantarErro("Servico não definido para: " + NomeClasse());
    if (FPSoapAction.empty()) LevantarErro("SoapAction não definido para: " + NomeClasse());
    // A service without a SOAP action sets an asterisk: it passes the empty test above and is
    // emptied here, whereas a forgotten action is reported.
    if (FPSoapAction == "*") FPSoapAction.clear();
}

void TDFeWebService::DefinirServicoEAction() {
    // Cleared first, so that when the handler takes the error the checks in PrepararServico do not
    // see values from an earlier call.
    FPServico.clear();
    FPSoapAction.clear();
    LevantarErro("DefinirServicoEAction não implementado para: " + NomeClasse());
}

void TDFeWebService::DefinirURL() { LevantarErro("DefinirURL não implementado para: " + NomeClasse()); }

void TDFeWebService::DefinirDadosMsg() {
    FPDadosMsg.clear();
    LevantarErro("DefinirDadosMsg não implementado para: " + NomeClasse());
}

void TDFeWebService::PrepararIntegrador() {
    auto* integrador = FPDFeOwner.Integrador();
    if (!integrador) return;
    // Clear comes before the parameters; TransmitirEnvelope later adds dados to them, so nothing
    // may clear the Integrador in between.
    integrador->Clear();
    integrador->DefinirParametro("versaoDados", FPVersaoServico);
    integrador->DefinirParametro("cUF", std::to_string(FPConfiguracoes->WebServices().UFCodigo()));
}

void TDFeWebService::MontarEnvelopeSoap() {
    const std::string& s = FPSoapVersion;
    std::string env = "<" + s + ":Envelope " + FPSoapEnvelopeAtributtes + ">";
    if (!FPHeaderElement.empty())
        env += "<" + s + ":Header><" + FPHeaderElement + " xmlns=\"" + FPServico + "\">" +
               MontarCabecalhoSoap() + "</" + FPHeaderElement + "></" + s + ":Header>";
    // FPDadosMsg goes in as it is, so it must be well-formed XML without a declaration of its own,
    // which XML does not allow inside an element.
    env += "<" + s + ":Body><" + FPBodyElement + " xmlns=\"" + FPServico + "\">" + FPDadosMsg + "</" +
           FPBodyElement + "></" + s + ":Body></" + s + ":Envelope>";
    FPEnvelopeSoap = std::move(env);
}

std::string TDFeWebService::MontarCabecalhoSoap() { return MontarUFSoap() + GerarVersaoDadosSoap(); }

std::string TDFeWebService::GerarVersaoDadosSoap() {
    LevantarErro("GerarVersaoDadosSoap não implementado para: " + NomeClasse());
    return {};
}

std::string TDFeWebService::MontarUFSoap() {
    return "<cUF>" + std::to_string(FPConfiguracoes->WebServices().UFCodigo()) + "</cUF>";
}

// The resolution is one second: 14:07:09 on 5 March 2024 gives 20240305140709. Request and answer
// ask for it separately, so their prefixes can differ.
std::string TDFeWebService::PrefixoArquivo() { return FormatDateTime("yyyymmddhhnnss", Agora()); }

void TDFeWebService::GravarEnvio() {
    if (FPArqEnv.empty()) return;
    const std::string prefixo = PrefixoArquivo();
    // The two settings are independent: Geral saves the bare message, WebServices the envelope as
    // it stands before transmission may add the XML declaration.
    if (FPConfiguracoes->Geral().Salvar)
        FPDFeOwner.Gravar(prefixo + "-" + FPArqEnv + ".xml", FPDadosMsg, "", XmlAssinado(FPDadosMsg));
    if (FPConfiguracoes->WebServices().Salvar)
        FPDFeOwner.Gravar(prefixo + "-" + FPArqEnv + "-soap.xml", FPEnvelopeSoap, "",
                          XmlAssinado(FPEnvelopeSoap));
}

// Runs after TratarResposta, because FPRetWS holds the payload that step took from the answer.
void TDFeWebService::GravarResposta() {
    if (FPArqResp.empty()) return;
    const std::string prefixo = PrefixoArquivo();
    if (FPConfiguracoes->Geral().Salvar)
        FPDFeOwner.Gravar(prefixo + "-" + FPArqResp + ".xml", FPRetWS, "", true);
    if (FPConfiguracoes->WebServices().Salvar)
        FPDFeOwner.Gravar(prefixo + "-" + FPArqResp + "-soap.xml", FPRetornoWS, "", true);
}

void TDFeWebService::TransmitirEnvelope() {
    FPRetWS.clear();
    FPRetornoWS.clear();

    const TCertificadosConf& cert = FPConfiguracoes->Certificados();
    // Checked when a certificate is configured and VerificarValidade is on. The comparison is
    // strict: a call at the very instant of vencimento still passes.
    if ((!cert.NumeroSerie().empty() || !cert.DadosPFX().empty() || !cert.ArquivoPFX().empty()) &&
        cert.VerificarValidade) {
        const TDateTime vencimento = FPDFeOwner.SSL().CertDataVenc();
        if (Agora() > vencimento)
            throw DOREvEZaRererevoz("Data de Validade do Certificado já expirou: " +
                                    FormatDateTime("dd/mm/yyyy", vencimento));
    }

    // A signed envelope is in its final form already.
    if ((FPMimeType.empty() || MinusculasPt(FPMimeType).find("xml") != std::string::npos) &&
        !XmlAssinado(FPEnvelopeSoap))
        FPEnvelopeSoap = GarantirDeclaracaoUTF8(FPEnvelopeSoap);

    // No limit on the attempts: the error handler decides.
    bool retentar = false;
    do {
        retentar = false;
        bool tratado = false;
        FPRetWS.clear();
        FPRetornoWS.clear();
        int codigoHttp = 0, codigoInterno = 0;
        try {
            if (FPDFeOwner.OnTransmit) {
                FPDFeOwner.OnTransmit(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType, FPRetornoWS,
                                      codigoHttp, codigoInterno);
                // OnTransmit reports a failure by code; raising here sends it through the same
                // error handler as the other routes.
                if (codigoInterno != 0) throw DOREvEZaRererevoz("Erro ao Transmitir");
            } else if (auto* integrador = FPDFeOwner.Integrador()) {
                integrador->DefinirParametro("dados", Base64Encode(FPEnvelopeSoap));
                integrador->Enviar(true);
                // Seven or more fields carry the answer in the seventh, as Base64. With three to
                // six, the third is quoted as the error, so four fields raise with campos[2];
                // fewer raise the fixed text.
                const auto& campos = integrador->Respostas();
                if (campos.size() >= 7)
                    FPRetornoWS = Base64Decode(campos[6]);
                else if (campos.size() >= 3)
                    throw DOREvEZaRererevoz(Citar(campos[2]));
                else
                    throw DOREvEZaRererevoz("Resposta do Integrador inválida");
            } else {
                TDFeSSL& ssl = FPDFeOwner.SSL();
                try {
                    FPRetornoWS = ssl.Enviar(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType);
                } catch (...) {
                    // Copied before the error moves on, because OnTransmitError receives both
                    // codes.
                    codigoHttp = ssl.HTTPResultCode();
                    codigoInterno = ssl.InternalErrorCode();
                    throw;
                }
                codigoHttp = ssl.HTTPResultCode();
                codigoInterno = ssl.InternalErrorCode();
            }
        } catch (const std::exception&) {
            if (FPDFeOwner.OnTransmitError)
                FPDFeOwner.OnTransmitError(codigoHttp, codigoInterno, FPURL, FPEnvelopeSoap, FPSoapAction,
                                           retentar, tratado);
            // retentar wins and repeats the post. tratado alone ends the loop normally, so
            // Executar goes on to TratarResposta with whatever FPRetornoWS holds, perhaps nothing.
            // With neither set, the error leaves.
            if (!retentar && !tratado) throw;
        }
    } while (retentar);
}

bool TDFeWebService::TratarResposta() {
    LevantarErro("TratarResposta não implementado para: " + NomeClasse());
    return false;
}

void TDFeWebService::ExigirResposta() {
    if (!FPRetWS.empty()) return;
    // The test is on the extracted payload, but the raw answer is what gets quoted, so that a
    // fault the service could not read still shows in the message.
    std::string msg = "Erro ao obter resposta do webservice.";
    if (!FPRetornoWS.empty()) msg += "\r\n" + Citar(FPRetornoWS);
    throw DOREvEZaRererevoz(msg);
}

std::string TDFeWebService::UrlWsdl() { return FPDFeOwner.GetNameSpaceURI() + "/wsdl/"; }

void TDFeWebService::AssinarDadosMsg(const std::string& ConteudoXML, const std::string& docElement,
                                     const std::string& infElement, const std::string& MsgErro,
                                     const std::string& SignatureNode, const std::string& SelectionNamespaces,
                                     const std::string& IdSignature) {
    try {
        // FPDadosMsg is assigned after signing succeeds and keeps its earlier text otherwise.
        FPDadosMsg = FPDFeOwner.SSL().Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                              SelectionNamespaces, IdSignature, "");
    } catch (const std::exception& e) {
        LevantarErro(MsgErro + (MsgErro.empty() ? "" : "\r\n") + e.what());
    }
}

void TDFeWebService::CopiarOpcoesGerador(TGeradorOpcoes& Opcoes) {
    const TGeralConf& geral = FPConfiguracoes->Geral();
    Opcoes.FormatoAlerta = geral.FormatoAlerta();
    Opcoes.RetirarAcentos = geral.RetirarAcentos;
    Opcoes.RetirarEspacos = geral.RetirarEspacos;
    Opcoes.IdentarXML = geral.IdentarXML;
    Opcoes.QuebraLinha = FPConfiguracoes->WebServices().QuebradeLinha;
    // Reaches beyond Opcoes: other users of TimeZoneConfPadrao see the change too.
    TimeZoneConfPadrao().Assign(FPConfiguracoes->WebServices().TimeZoneConf);
}

}  // namespace pdv
