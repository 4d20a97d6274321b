/*
 * Queries a taxpayer's registration in one state and copies the header of the reply into plain
 * fields. The caller names the state and one of three identifiers, and the setters keep at most
 * one of them filled. DefinirURL completes a blank state, which the SOAP header and the request
 * then use. One state needs another envelope: PrepararServico changes the body element,
 * DefinirDadosMsg wraps the message to suit, and EncerrarServico undoes the change.
 */
#include "nfe_services/nfe_consulta_cadastro.h"

#include "fiscal_core/estados_uf.h"
#include "fiscal_core/texto_xml.h"
#include "nfe_services/servicos_sefaz.h"
#include "nfe_services/viva_nfe.h"
#include "platform/texto.h"

namespace pdv {

TNFeConsultaCadastro::TNFeConsultaCadastro(TVIVaNFe& AOwner) : TNFeWebService(AOwner) {
    TNFeConsultaCadastro::Clear();
}

// The state and the three identifiers are kept. FcUF starts from the configured state, when there
// is a configuration, and is replaced by the answer's.
void TNFeConsultaCadastro::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusVIVaNFe::stNFeCadastro;
    FPLayout = TLayOut::LayNfeCadastro;
    FPArqEnv = "ped-cad";
    FPArqResp = "cad";
    FverAplic.clear();
    FxMotivo.clear();
    Fversao.clear();
    FcStat = 0;
    FdhCons = TDateTime();
    FdhConsOffsetMinutos.reset();
    if (auto* c = ConfiguracoesNFe()) FcUF = c->WebServices().UFCodigo();
    FRetConsCad = std::make_unique<TRetConsCad>();
}

// An empty value clears only this field: with a CNPJ set, SetIE("") leaves the CNPJ in place. The
// other two setters follow the same rule.
void TNFeConsultaCadastro::SetIE(const std::string& AValue) {
    if (!AValue.empty()) {
        FCNPJ.clear();
        FCPF.clear();
    }
    FIE = AValue;
}

void TNFeConsultaCadastro::SetCNPJ(const std::string& AValue) {
    if (!AValue.empty()) {
        FIE.clear();
        FCPF.clear();
    }
    FCNPJ = AValue;
}

void TNFeConsultaCadastro::SetCPF(const std::string& AValue) {
    if (!AValue.empty()) {
        FIE.clear();
        FCNPJ.clear();
    }
    FCPF = AValue;
}

// Holds for version 4.00 exactly, not for later ones, and for the state's letters in either case.
// The body element and the message wrapper both depend on it, so the two stay in step.
bool TNFeConsultaCadastro::EnvelopeMT() const {
    return ConfiguracoesNFe()->Geral().VersaoDF() == TpcnVersaoDF::ve400 && MaiusculasAscii(UF) == "MT";
}

void TNFeConsultaCadastro::PrepararServico() {
    TNFeWebService::PrepararServico();
    // Saved before the change, so that EncerrarServico can restore it.
    FOldBodyElement = FPBodyElement;
    if (EnvelopeMT()) FPBodyElement = "consultaCadastro";
}

void TNFeConsultaCadastro::EncerrarServico() {
    TNFeWebService::EncerrarServico();
    // A blank saved value restores nothing and leaves the current element.
    if (!FOldBodyElement.empty()) FPBodyElement = FOldBodyElement;
}

void TNFeConsultaCadastro::DefinirURL() {
    const auto& c = *ConfiguracoesNFe();
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    double versao = VersaoDFParaNumero(c.Geral().VersaoDF());
    // The configured state is written into the public field, so it stays there for later queries
    // until the caller sets another.
    if (UF.empty()) UF = c.WebServices().UF();
    NFeOwner().TVIVaDFe::LerServicoDeParams(NFeOwner().GetNomeModeloDFe(), UF, c.WebServices().Ambiente,
                                            LayOutParaServico(FPLayout), versao, FPURL, FPServico,
                                            FPSoapAction);
    FPVersaoServico = VersaoComPonto(versao);
}

// From 4.00 on, only what DefinirURL left blank is built; older versions use a fixed service name
// for both values.
void TNFeConsultaCadastro::DefinirServicoEAction() {
    if (ConfiguracoesNFe()->Geral().VersaoDF() >= TpcnVersaoDF::ve400) {
        if (FPServico.empty()) FPServico = UrlWsdl() + std::string(sefaz::kConsultaCadastro.ns4);
        if (FPSoapAction.empty()) FPSoapAction = FPServico + std::string(sefaz::kConsultaCadastro.operacao);
    } else {
        FPServico = UrlWsdl() + "CadConsultaCadastro2";
        FPSoapAction = FPServico;
    }
}

std::string TNFeConsultaCadastro::MontarUFSoap() {
    return "<cUF>" + std::to_string(UFSiglaParaCodigo(UF)) + "</cUF>";
}

void TNFeConsultaCadastro::DefinirDadosMsg() {
    TConsCad cons;
    // The layout takes the state's letters in upper case only.
    cons.UF = MaiusculasAscii(UF);
    cons.IE = FIE;
    cons.CNPJ = FCNPJ;
    cons.CPF = FCPF;
    cons.Versao = FPVersaoServico;
    CopiarOpcoesGerador(cons.Gerador.Opcoes);
    cons.GerarXML();
    FPDadosMsg = cons.Gerador.ArquivoFormatoXML;
    // The XML declaration is dropped because the message becomes the content of another element.
    if (EnvelopeMT()) FPDadosMsg = "<nfeDadosMsg>" + XMLSemDeclaracao(FPDadosMsg) + "</nfeDadosMsg>";
}

void TNFeConsultaCadastro::PrepararIntegrador() { PrepararIntegradorVersaoDF("CadConsultaCadastro2Soap12"); }

// Status 111 or 112 gives true. With another status the fields are still filled, so the caller can
// read the reason.
bool TNFeConsultaCadastro::TratarResposta() {
    FPRetWS = PrimeiraTagPreenchida(FPRetornoWS, {"consultaCadastro2Result", "nfeResultMsg"});
    ExigirResposta();
    FRetConsCad->Leitor.Arquivo = TextoDaResposta(FPRetWS);
    FRetConsCad->LerXML();
    Fversao = FRetConsCad->versao;
    FverAplic = FRetConsCad->verAplic;
    FcStat = FRetConsCad->cStat;
    FxMotivo = FRetConsCad->xMotivo;
    FdhCons = FRetConsCad->dhCons;
    FdhConsOffsetMinutos = FRetConsCad->dhConsOffsetMinutos;
    FcUF = FRetConsCad->cUF;
    FPMsg = FxMotivo;
    return FcStat == 111 || FcStat == 112;
}

std::string TNFeConsultaCadastro::MontarMsgLog() {
    return "Versão Layout: " + Fversao + " \r\nVersão Aplicativo: " + FverAplic +
           " \r\nStatus Código: " + std::to_string(FcStat) + " \r\nStatus Descrição: " + FxMotivo +
           " \r\nUF: " + SiglaUFPorCodigo(FcUF) + " \r\nConsulta: " + DataHoraLog(FdhCons) + " \r\n";
}

}  // namespace pdv
