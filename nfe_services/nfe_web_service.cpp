/*
 * Supplies the NF-e steps that the concrete services inherit or extend around TDFeWebService:
 * endpoint lookup, header and version handling, integrator set-up and sending. PrepararServico and
 * EncerrarServico are a pair, the first saving the SSL type and header element that the second
 * restores. A derived service sets FPLayout and FPStatus in its Clear; the lookup goes by the
 * former, and PrepararServico publishes the latter to the owner.
 */
#include "nfe_services/nfe_web_service.h"

#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/texto_xml.h"
#include "nfe_services/viva_nfe.h"
#include "platform/ao_sair.h"
#include "platform/texto.h"
#include "platform/versao.h"

namespace pdv {

TNFeWebService::TNFeWebService(TVIVaNFe& AOwner) : TDFeWebService(AOwner), FPNFeOwner(AOwner) {
    FPConfiguracoesNFe = &AOwner.Configuracoes();
    FPLayout = TLayOut::LayNfeStatusServico;
}

void TNFeWebService::Clear() {
    TDFeWebService::Clear();
    // A derived Clear must call this one before it sets its own FPStatus, or the value is lost.
    FPStatus = TStatusVIVaNFe::stIdle;
    DFeOwner().SSL().SetUseCertificateHTTP(true);
}

void TNFeWebService::LimparCabecalho(TCabecalhoResposta& Cabecalho) const {
    Cabecalho.versao.clear();
    Cabecalho.verAplic.clear();
    Cabecalho.cStat = 0;
    Cabecalho.xMotivo.clear();
    // The environment and state are refilled rather than emptied, so before any answer the header
    // shows the configured values.
    if (FPConfiguracoesNFe) {
        Cabecalho.tpAmb = FPConfiguracoesNFe->WebServices().Ambiente;
        Cabecalho.cUF = FPConfiguracoesNFe->WebServices().UFCodigo();
    }
}

std::string TNFeWebService::VersaoComPonto(double Versao) {
    return CentesimosParaVersao(VersaoParaCentesimos(Versao));
}

// Contingency emission takes precedence over the state: under teSVCRS each cUF leads to "SVC-RS".
std::string TNFeWebService::SecaoDaUF(int cUF) const {
    switch (FPConfiguracoesNFe->Geral().FormaEmissao) {
        case TpcnTipoEmissao::teSVCAN:
            return "SVC-AN";
        case TpcnTipoEmissao::teSVCRS:
            return "SVC-RS";
        default:
            return SiglaUFPorCodigo(cUF);
    }
}

std::string TNFeWebService::DataHoraLog(TDateTime dt) {
    return dt.Vazio() ? "" : FormatDateTime("dd/mm/yyyy hh:nn:ss", dt);
}

std::string TNFeWebService::TextoDaResposta(const std::string& RetWS) {
    const std::string t = Trim(RetWS);
    // Some answers carry their XML as escaped text, recognised by its first characters. Text that
    // already starts as markup stays as it is, since decoding it would turn escaped characters
    // inside its values into markup.
    return IniciaCom(t, "&lt;") ? DecodificarEntidadesXML(t) : t;
}

void TNFeWebService::PrepararServico() {
    TDFeWebService::PrepararServico();
    FOldSSLType = DFeOwner().SSL().SSLType();
    // Saved before the next line can clear it; otherwise EncerrarServico would restore an empty
    // element. The element is cleared for versions above 3.10 and kept for 3.10 itself.
    FOldHeaderElement = FPHeaderElement;
    if (FPConfiguracoesNFe->Geral().VersaoDF() > TpcnVersaoDF::ve310) FPHeaderElement.clear();
    FPNFeOwner.SetStatus(FPStatus);
}

void TNFeWebService::DefinirURL() {
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    double versao = 0;
    FPNFeOwner.LerServicoDeParams(FPLayout, versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = VersaoComPonto(versao);
}

void TNFeWebService::DefinirURLNacional() {
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    double versao = VersaoDFParaNumero(FPConfiguracoesNFe->Geral().VersaoDF());
    // Looks in the fixed "AN" section with the configured version, so neither the state nor a
    // contingency mode changes the endpoint.
    FPNFeOwner.TVIVaDFe::LerServicoDeParams(
        FPNFeOwner.GetNomeModeloDFe(), "AN", FPConfiguracoesNFe->WebServices().Ambiente,
        LayOutParaServico(FPLayout), versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = VersaoComPonto(versao);
}

void TNFeWebService::PrepararIntegrador() {
    TDFeWebService::PrepararIntegrador();
    if (auto* integrador = DFeOwner().Integrador())
        integrador->SetNomeComponente(
            MaiusculasAscii(ModeloDFParaNome(FPConfiguracoesNFe->Geral().ModeloDF())));
}

void TNFeWebService::PrepararIntegradorVersaoDF(const std::string& Metodo) {
    // The qualified call matters: derived overrides of PrepararIntegrador call this method, so a
    // virtual call here would recurse without end.
    TNFeWebService::PrepararIntegrador();
    if (auto* integrador = DFeOwner().Integrador())
        integrador->DefinirParametro("versaoDados",
                                     VersaoDFParaTexto(FPConfiguracoesNFe->Geral().VersaoDF()));
    DefinirMetodoIntegrador(Metodo);
}

void TNFeWebService::DefinirMetodoIntegrador(const std::string& Metodo) {
    if (auto* integrador = DFeOwner().Integrador())
        integrador->SetNomeMetodo(
            Metodo, FPConfiguracoesNFe->WebServices().Ambiente == TpcnTipoAmbiente::taHomologacao);
}

std::string TNFeWebService::GerarVersaoDadosSoap() {
    // Looked up only when the URL step left no version, then kept for later use.
    if (FPVersaoServico.empty()) FPVersaoServico = FPNFeOwner.LerVersaoDeParams(FPLayout);
    return "<versaoDados>" + FPVersaoServico + "</versaoDados>";
}

void TNFeWebService::MontarEnvelopeSoap() {
    // The message is placed inside the envelope, where an XML declaration is not allowed.
    FPDadosMsg = XMLSemDeclaracao(FPDadosMsg);
    TDFeWebService::MontarEnvelopeSoap();
}

void TNFeWebService::TransmitirEnvelope() {
    TDFeIntegrador* integrador = DFeOwner().Integrador();
    // Without an integrator, or for a model other than NF-e, the send takes the ordinary path with
    // the link untouched.
    if (!integrador || FPConfiguracoesNFe->Geral().ModeloDF() != TpcnModeloDF::moNFe) {
        TDFeWebService::TransmitirEnvelope();
        return;
    }
    // An NF-e never goes through the MF-e: the link is lifted for the send
    // and put back however the send ends.
    TAoSair religar([&dono = DFeOwner(), integrador] { dono.SetIntegrador(integrador); });
    // The pointer was taken beforehand because the owner no longer holds it after this line; the
    // guard above uses that copy to restore the link.
    DFeOwner().SetIntegrador(nullptr);
    TDFeWebService::TransmitirEnvelope();
}

void TNFeWebService::EncerrarServico() {
    DFeOwner().SSL().SetSSLType(FOldSSLType);
    FPHeaderElement = FOldHeaderElement;
    // TNFeRetRecepcao overrides this method without this step, so that its status lasts through
    // repeated queries.
    FPNFeOwner.SetStatus(TStatusVIVaNFe::stIdle);
}

}  // namespace pdv
