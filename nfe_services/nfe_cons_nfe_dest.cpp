/*
 * Turns the caller's filter fields into a request XML and the reply into a parsed object that also
 * feeds the log. DefinirServicoEAction and DefinirDadosMsg fill the base class's address and
 * message fields, and TratarResposta reads the reply back from them. The result object exists from
 * construction on, so the accessor and the log dereference it without a null test.
 */
#include "nfe_services/nfe_cons_nfe_dest.h"

#include "fiscal_core/texto_xml.h"
#include "nfe_services/servicos_sefaz.h"
#include "nfe_services/viva_nfe.h"

namespace pdv {

TNFeConsNFeDest::TNFeConsNFeDest(TVIVaNFe& AOwner) : TNFeWebService(AOwner) { TNFeConsNFeDest::Clear(); }

// The filters CNPJ, indNFe, indEmi and ultNSU are left as they are; only the result and the base
// state start afresh.
void TNFeConsNFeDest::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusVIVaNFe::stConsNFeDest;
    FPLayout = TLayOut::LayNFeConsNFeDest;
    FPArqEnv = "con-nfe-dest";
    FPArqResp = "nfe-dest";
    FretConsNFeDest = std::make_unique<TRetConsNFeDest>();
}

void TNFeConsNFeDest::DefinirServicoEAction() {
    FPServico = UrlWsdl() + std::string(sefaz::kConsultaDest.ns4);
    FPSoapAction = FPServico + std::string(sefaz::kConsultaDest.operacao);
}

void TNFeConsNFeDest::DefinirDadosMsg() {
    TConsNFeDest cons;
    cons.tpAmb = ConfiguracoesNFe()->WebServices().Ambiente;
    cons.Versao = FPVersaoServico;
    cons.CNPJ = CNPJ;
    cons.indNFe = indNFe;
    cons.indEmi = indEmi;
    cons.ultNSU = ultNSU;
    CopiarOpcoesGerador(cons.Gerador.Opcoes);
    cons.GerarXML();
    FPDadosMsg = cons.Gerador.ArquivoFormatoXML;
}

// A new result object is made for each answer, so no field of an earlier one shows through. Status
// 137 or 138 gives true; with another status the parsed object and FPMsg are still filled.
bool TNFeConsNFeDest::TratarResposta() {
    FPRetWS = PrimeiraTagPreenchida(FPRetornoWS, {"nfeConsultaNFDestResult", "nfeResultMsg"});
    ExigirResposta();
    FretConsNFeDest = std::make_unique<TRetConsNFeDest>();
    FretConsNFeDest->Leitor.Arquivo = TextoDaResposta(FPRetWS);
    FretConsNFeDest->LerXml();
    FPMsg = FretConsNFeDest->xMotivo;
    return FretConsNFeDest->cStat == 137 || FretConsNFeDest->cStat == 138;
}

std::string TNFeConsNFeDest::MontarMsgLog() {
    const TRetConsNFeDest& r = *FretConsNFeDest;
    return "Versão Layout: " + r.versao + " \r\nAmbiente: " + TipoAmbienteParaTexto(r.tpAmb) +
           " \r\nVersão Aplicativo: " + r.verAplic + " \r\nStatus Código: " + std::to_string(r.cStat) +
           " \r\nStatus Descrição: " + r.xMotivo + " \r\nRecebimento: " + DataHoraLog(r.dhResp) +
           " \r\nInd. Continuação: " + IndicadorContinuacaoParaTexto(r.indCont) +
           " \r\nÚltimo NSU: " + r.ultNSU + " \r\n";
}

std::string TNFeConsNFeDest::MontarMsgErro(const std::exception&) {
    return "WebService Consulta NF-e Destinadas:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace pdv
