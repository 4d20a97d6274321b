/*
 * Asks whether the service of the configured state is in operation and keeps the answer for the
 * getters. Version, model, state and environment come from the configuration alone, as no document
 * is involved. Clear sets the layout by which the inherited DefinirURL finds the endpoint; the
 * service names and the request are then built on what that lookup left. Reading the answer can
 * also change the shared configuration: the reported average time may become the wait that
 * TNFeRetRecepcao makes before its first query.
 */
#include "nfe_services/nfe_status_servico.h"

#include <cstdlib>

#include "fiscal_core/fuso_horario.h"
#include "fiscal_core/texto_xml.h"
#include "nfe_services/pcn_cons_stat_serv.h"
#include "nfe_services/servicos_sefaz.h"
#include "nfe_services/viva_nfe.h"
#include "platform/relogio.h"

namespace pdv {

TNFeStatusServico::TNFeStatusServico(TVIVaNFe& AOwner) : TNFeWebService(AOwner) {
    FCabecalho.tpAmb = TpcnTipoAmbiente::taHomologacao;
    TNFeStatusServico::Clear();
}

void TNFeStatusServico::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusVIVaNFe::stNFeStatusServico;
    FPLayout = TLayOut::LayNfeStatusServico;
    FPArqEnv = "ped-sta";
    FPArqResp = "sta";
    // Replaces the constructor's homologation default with the configured environment and state.
    LimparCabecalho(FCabecalho);
    FxObs.clear();
    FdhRecbto = TDateTime();
    FTMed = 0;
    FdhRetorno = TDateTime();
}

void TNFeStatusServico::DefinirServicoEAction() {
    const auto& c = *ConfiguracoesNFe();
    if (c.Geral().VersaoDF() >= TpcnVersaoDF::ve400) {
        // From 4.00 on, names found by the lookup are kept and the constants only fill gaps,
        // service first because the action extends it. The older versions below overwrite whatever
        // was found.
        if (FPServico.empty()) FPServico = UrlWsdl() + std::string(sefaz::kStatusServico.ns4);
        if (FPSoapAction.empty()) FPSoapAction = FPServico + std::string(sefaz::kStatusServico.operacao);
    } else if (c.WebServices().UFCodigo() == 29 && c.Geral().ModeloDF() == TpcnModeloDF::moNFe &&
               c.Geral().VersaoDF() == TpcnVersaoDF::ve310 &&
               c.Geral().FormaEmissao == TpcnTipoEmissao::teNormal) {
        // Only this combination of state, model, version and normal emission uses the older
        // service name and an action that differs from it; in the branch below, both are the same
        // text.
        FPServico = UrlWsdl() + "NfeStatusServico";
        FPSoapAction = FPServico + "/NfeStatusServicoNF";
    } else {
        FPServico = UrlWsdl() + "NfeStatusServico2";
        FPSoapAction = FPServico;
    }
}

void TNFeStatusServico::DefinirDadosMsg() {
    const auto& c = *ConfiguracoesNFe();
    TConsStatServ cons;
    cons.tpAmb = c.WebServices().Ambiente;
    cons.cUF = c.WebServices().UFCodigo();
    // The version left by the endpoint lookup, so DefinirURL has to run before the message is
    // built.
    cons.Versao = FPVersaoServico;
    CopiarOpcoesGerador(cons.Gerador.Opcoes);
    cons.GerarXML();
    FPDadosMsg = cons.Gerador.ArquivoFormatoXML;
}

void TNFeStatusServico::PrepararIntegrador() { PrepararIntegradorVersaoDF("NfeStatusServico2Soap12"); }

bool TNFeStatusServico::TratarResposta() {
    FPRetWS = PrimeiraTagPreenchida(
        FPRetornoWS, {"nfeStatusServicoNF2Result", "NfeStatusServicoNFResult", "nfeResultMsg"});
    ExigirResposta();

    TRetConsStatServ ret;
    ret.Leitor.Arquivo = TextoDaResposta(FPRetWS);
    ret.LerXml();
    FCabecalho = ret;

    // The shared virtual authority once answered an hour off in the
    // daylight-saving season; its time is corrected when it is that far from
    // ours and the answering state is not in that season now. Both are
    // compared as instants, and the season by the state's own wall time: the
    // computer's zone may be another.
    FdhRecbto = ret.dhRecbto;
    const auto& host = HostSVRS;
    const std::string uf = SiglaUFPorCodigo(ret.cUF);
    // An empty HostSVRS switches the correction off; without that test, find would match every
    // URL. The limit of 50 minutes leaves ordinary clock drift alone: an answer 60 minutes ahead,
    // 15:00 against our 14:00, becomes 14:00, while one 40 minutes ahead stays.
    if (!ret.dhRecbto.Vazio() && !host.empty() && FPURL.find(host) != std::string::npos &&
        std::llabs(MinutesBetween(InstanteUTCDaUF(ret.dhRecbto, ret.dhRecbtoOffsetMinutos, uf), AgoraUTC())) >
            50 &&
        !PeriodoDeVeraoAtivo(uf, ret.dhRecbto))
        FdhRecbto = IncMinute(ret.dhRecbto, -60);

    FTMed = ret.tMed;
    FdhRetorno = ret.dhRetorno;
    FxObs = ret.xObs;
    FPMsg = FCabecalho.xMotivo + "\r\n" + FxObs;

    auto& ws = ConfiguracoesNFe()->WebServices();
    // Scales the average time by 1000, so 5 gives 5000. Zero or a negative value gives 0, with
    // which the receipt query skips its first wait; cast directly, a negative would become a huge
    // unsigned wait.
    if (ws.AjustaAguardaConsultaRet)
        ws.AguardarConsultaRet = static_cast<unsigned>(FTMed > 0 ? FTMed * 1000 : 0);

    return FCabecalho.cStat == sefaz::kServicoEmOperacao;
}

std::string TNFeStatusServico::MontarMsgLog() {
    return "Versão Layout: " + FCabecalho.versao +
           " \r\nAmbiente: " + TipoAmbienteParaTexto(FCabecalho.tpAmb) +
           "\r\nVersão Aplicativo: " + FCabecalho.verAplic +
           " \r\nStatus Código: " + std::to_string(FCabecalho.cStat) +
           "\r\nStatus Descrição: " + FCabecalho.xMotivo + "\r\nUF: " + SiglaUFPorCodigo(FCabecalho.cUF) +
           "\r\nRecebimento: " + DataHoraLog(FdhRecbto) + "\r\nTempo Médio: " + std::to_string(FTMed) +
           "\r\nRetorno: " + DataHoraLog(FdhRetorno) + "\r\nObservação: " + FxObs + "\r\n";
}

// The operator gets this fixed text whatever the exception says.
std::string TNFeStatusServico::MontarMsgErro(const std::exception&) {
    return "WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace pdv
