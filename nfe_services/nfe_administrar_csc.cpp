/*
 * Turns the caller's public fields into the request text of the security-code service, and the
 * answer into a result object and a success flag. DefinirDadosMsg leaves the request in
 * FPDadosMsg, TratarResposta parses FPRetornoWS into FretAdmCSCNFCe, and the log text is composed
 * from that object. Clear creates it first, so there is one to read before an answer has come.
 */
#include "nfe_services/nfe_administrar_csc.h"

#include "fiscal_core/dfe_excecao.h"
#include "fiscal_core/texto_xml.h"
#include "nfe_services/servicos_sefaz.h"
#include "nfe_services/viva_nfe.h"

namespace pdv {

TAdministrarCSCNFCe::TAdministrarCSCNFCe(TVIVaNFe& AOwner) : TNFeWebService(AOwner) {
    TAdministrarCSCNFCe::Clear();
}

// The request fields, such as idCsc and codigoCsc, keep their values here; the result object is
// replaced, which ends the life of a reference taken earlier from retAdmCSCNFCe().
void TAdministrarCSCNFCe::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusVIVaNFe::stAdmCSCNFCe;
    FPLayout = TLayOut::LayAdministrarCSCNFCe;
    FPArqEnv = "ped-csc";
    FPArqResp = "csc";
    FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
}

void TAdministrarCSCNFCe::DefinirServicoEAction() {
    FPServico = UrlWsdl() + std::string(sefaz::kAdministrarCSC.ns4);
    FPSoapAction = FPServico + std::string(sefaz::kAdministrarCSC.operacao);
}

void TAdministrarCSCNFCe::DefinirDadosMsg() {
    TAdmCSCNFCe adm;
    adm.tpAmb = ConfiguracoesNFe()->WebServices().Ambiente;
    adm.Versao = FPVersaoServico;
    adm.raizCNPJ = RaizCNPJ;
    adm.indOP = indOP;
    adm.idCsc = idCsc;
    adm.codigoCsc = codigoCsc;
    CopiarOpcoesGerador(adm.Gerador.Opcoes);
    adm.GerarXML();
    FPDadosMsg = adm.Gerador.ArquivoFormatoXML;
}

// ExigirResposta throws on an empty answer before anything is parsed. Success is a status from 150
// to 153, both included: 153 returns true, 154 false, with xMotivo in FPMsg either way.
bool TAdministrarCSCNFCe::TratarResposta() {
    FPRetWS = PrimeiraTagPreenchida(FPRetornoWS, {"cscNFCeResult", "nfeResultMsg"});
    ExigirResposta();
    FretAdmCSCNFCe = std::make_unique<TRetAdmCSCNFCe>();
    FretAdmCSCNFCe->Leitor.Arquivo = TextoDaResposta(FPRetWS);
    FretAdmCSCNFCe->LerXml();
    FPMsg = FretAdmCSCNFCe->xMotivo;
    return FretAdmCSCNFCe->cStat >= 150 && FretAdmCSCNFCe->cStat <= 153;
}

void TAdministrarCSCNFCe::ExigirResposta() {
    if (FPRetWS.empty()) throw DOREvEZaRererevoz("Erro ao obter resposta do webservice.");
}

std::string TAdministrarCSCNFCe::MontarMsgLog() {
    const TRetAdmCSCNFCe& r = *FretAdmCSCNFCe;
    return "Versão Layout: " + r.versao + " \r\nAmbiente: " + TipoAmbienteParaTexto(r.tpAmb) +
           " \r\nStatus Código: " + std::to_string(r.cStat) + " \r\nStatus Descrição: " + r.xMotivo + " \r\n";
}

std::string TAdministrarCSCNFCe::MontarMsgErro(const std::exception&) {
    return "WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace pdv
