/*
 * Builds the receipt request, parses its answer and, in the follow-up of a batch, writes the
 * returned protocols into the loaded documents. The shared base sends FRecibo and keeps the parsed
 * answer in FNFeRetorno, with its header copied to FCabecalho and its messages to FcMsg and FxMsg.
 * The follow-up repeats that round as long as LerResposta reports the processing status, and only
 * then hands the last answer to AplicarProtocolos. The caller's own query stops at the parsed
 * answer. Clear leaves FRecibo alone, so the receipt number outlives it until SetRecibo replaces
 * it.
 */
#include "nfe_services/nfe_ret_recepcao.h"

#include <algorithm>

#include "fiscal_core/texto_xml.h"
#include "nfe_model/pcn_nfe.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/servicos_sefaz.h"
#include "nfe_services/viva_nfe.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

// --- the query both share ------------------------------------------------

TNFeConsultaRecibo::TNFeConsultaRecibo(TVIVaNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeServicoLote(AOwner, ANotasFiscais), FNFeRetorno(std::make_unique<TRetConsReciNFe>()) {}

std::string TNFeConsultaRecibo::Recibo() const { return Trim(FRecibo); }

void TNFeConsultaRecibo::LimparResposta() {
    FPLayout = TLayOut::LayNfeRetRecepcao;
    FPArqEnv = "ped-rec";
    FPArqResp = "pro-rec";
    LimparCabecalho(FCabecalho);
    FxMsg.clear();
    FcMsg = 0;
    // A new reader, not an emptied one, so no protocol of the previous answer can be applied
    // again. Whoever still needs the old list must walk it before this call.
    FNFeRetorno = std::make_unique<TRetConsReciNFe>();
}

void TNFeConsultaRecibo::DefinirDadosMsg() {
    TConsReciNFe cons;
    cons.tpAmb = FCabecalho.tpAmb;
    cons.nRec = FRecibo;
    cons.Versao = FPVersaoServico;
    CopiarOpcoesGerador(cons.Gerador.Opcoes);
    cons.GerarXML();
    FPDadosMsg = cons.Gerador.ArquivoFormatoXML;
}

void TNFeConsultaRecibo::PrepararIntegrador() { PrepararIntegradorVersaoDF("NfeRetAutorizacaoLote12"); }

bool TNFeConsultaRecibo::LerResposta(int Esperado) {
    FPRetWS = PrimeiraTagPreenchida(FPRetornoWS, {"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult",
                                                  "nfeResultMsg", "nfeRetRecepcao2Result"});
    ExigirResposta();
    FNFeRetorno->Leitor.Arquivo = TextoDaResposta(FPRetWS);
    FNFeRetorno->LerXML();
    // Copies only the header part of the answer. This also replaces tpAmb with the answer's value;
    // DefinirURLLote puts the configured environment back for a later request.
    FCabecalho = *FNFeRetorno;
    FcMsg = FNFeRetorno->cMsg;
    FxMsg = FNFeRetorno->xMsg;
    FPMsg = FCabecalho.xMotivo;
    // The meaning of true depends on the caller: TNFeRetRecepcao passes 105, so true means "still
    // in processing, ask again", while TNFeRecibo passes 104 and true means its query succeeded.
    return FCabecalho.cStat == Esperado;
}

std::string TNFeConsultaRecibo::MontarMsgLog() {
    return "Versão Layout: " + FCabecalho.versao +
           " \r\nAmbiente: " + TipoAmbienteParaTexto(FCabecalho.tpAmb) +
           " \r\nVersão Aplicativo: " + FCabecalho.verAplic + " \r\nRecibo: " + FNFeRetorno->nRec +
           " \r\nStatus Código: " + std::to_string(FCabecalho.cStat) +
           " \r\nStatus Descrição: " + FCabecalho.xMotivo + " \r\nUF: " + SiglaUFPorCodigo(FCabecalho.cUF) +
           " \r\ncMsg: " + std::to_string(FcMsg) + " \r\nxMsg: " + FxMsg + " \r\n";
}

// --- the query that follows a batch -------------------------------------

TNFeRetRecepcao::TNFeRetRecepcao(TVIVaNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeConsultaRecibo(AOwner, ANotasFiscais) {
    TNFeRetRecepcao::Clear();
}

void TNFeRetRecepcao::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusVIVaNFe::stNFeRetRecepcao;
    // Must run before LimparResposta, which discards the list of protocols walked here. Documents
    // that the previous answer did not name keep their protocol fields.
    if (FNFeRetorno) {
        for (int i = 0; i < FNFeRetorno->ProtNFe.Count(); ++i) {
            const std::string chave = ExtrairDigitos(FNFeRetorno->ProtNFe[i].chNFe);
            for (int j = 0; j < FNotasFiscais.Count(); ++j) {
                if (FNotasFiscais[j].NumID() != chave) continue;
                TProcNFe& proc = FNotasFiscais[j].NFe().procNFe;
                proc.verAplic.clear();
                proc.chNFe.clear();
                proc.nProt.clear();
                proc.digVal.clear();
                proc.xMotivo.clear();
                proc.dhRecbto = TDateTime();
                proc.dhRecbtoOffsetMinutos.reset();
                proc.cStat = 0;
            }
        }
    }
    LimparResposta();
}

// Each TDFeWebService::Executar is one full request and answer; the call is qualified because an
// unqualified one would re-enter this loop. With Tentativas at 3 and 105 answered every time, it
// queries 1 + 3 = 4 times and returns false without applying a protocol.
bool TNFeRetRecepcao::Executar() {
    auto& ws = ConfiguracoesNFe()->WebServices();
    NFeOwner().SetStatus(TStatusVIVaNFe::stNFeRetRecepcao);
    bool emProcessamento = false;
    try {
        if (ws.AguardarConsultaRet > 0) Dormir(ws.AguardarConsultaRet);
        // The pause has a floor of 1000, so a configured 0 or 200 still waits 1000 between
        // queries.
        const unsigned intervalo = std::max(ws.IntervaloTentativas(), 1000u);
        emProcessamento = TDFeWebService::Executar();
        for (int tentativas = 0; emProcessamento && tentativas < ws.Tentativas(); ++tentativas) {
            Dormir(intervalo);
            emProcessamento = TDFeWebService::Executar();
        }
    } catch (...) {
        // EncerrarServico of this class does not reset the status, so a failing round has to do it
        // here before the exception goes on.
        NFeOwner().SetStatus(TStatusVIVaNFe::stIdle);
        throw;
    }
    NFeOwner().SetStatus(TStatusVIVaNFe::stIdle);
    return FCabecalho.cStat == sefaz::kLoteProcessado ? AplicarProtocolos() : false;
}

void TNFeRetRecepcao::EncerrarServico() {
    DFeOwner().SSL().SetSSLType(FOldSSLType);
    FPHeaderElement = FOldHeaderElement;
}

// Matches each protocol to a loaded document by key, applies it, then judges the batch by the
// documents. One confirmed document is enough for true, even while FPMsg lists the others.
bool TNFeRetRecepcao::AplicarProtocolos() {
    const TProtNFeCollection& prots = FNFeRetorno->ProtNFe;
    if (prots.Count() > 0) {
        FPMsg = prots[0].xMotivo;
        FCabecalho.xMotivo = prots[0].xMotivo;
    }
    const TProtNFeCollectionItem* primeiro = nullptr;
    for (int i = 0; i < prots.Count(); ++i) {
        const TProtNFeCollectionItem& it = prots[i];
        NotaFiscal* nota = NotaDaChave(it.chNFe);
        if (!nota) continue;
        if (!primeiro) primeiro = &it;
        // Raises before this document is changed. Documents handled earlier in the loop keep the
        // protocols they received.
        ConferirDigest(*nota, it.digVal);
        const TProtocolo p = ProtocoloDe(it);
        // Copied before the save, so the document already carries its protocol fields when
        // SalvarAutorizada asks whether it is processed.
        CopiarProtocolo(*nota, p);
        if (TVIVaNFe::CstatProcessado(it.cStat)) GerarProcessoESalvar(*nota, it.XMLprotNFe);
    }
    if (prots.Count() > 0 && !primeiro) {
        FPMsg = ErroProtocoloDeOutraNFe(prots[0].chNFe);
        return false;
    }

    bool algumaConfirmada = false;
    std::string naoConfirmadas;
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        NotaFiscal& nota = FNotasFiscais[i];
        if (nota.Confirmada()) {
            algumaConfirmada = true;
        } else {
            // Document number, status and message: number 15 with status 204 gives a line starting
            // "15->204-".
            naoConfirmadas += std::to_string(nota.NFe().Ide.nNF) + "->" + std::to_string(nota.cStat()) + "-" +
                              nota.Msg() + "\r\n";
        }
    }
    if (!naoConfirmadas.empty()) FPMsg = "Nota(s) não confirmadas:\r\n" + naoConfirmadas;

    // From here cStat is that of the first matched protocol and no longer that of the batch, which
    // is why Executar tests the batch status before calling this method.
    if (primeiro) {
        FChaveNFe = primeiro->chNFe;
        FProtocolo = primeiro->nProt;
        FCabecalho.cStat = primeiro->cStat;
    }
    return algumaConfirmada;
}

// --- the caller's own query ------------------------------------------------

TNFeRecibo::TNFeRecibo(TVIVaNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeConsultaRecibo(AOwner, ANotasFiscais) {
    TNFeRecibo::Clear();
}

void TNFeRecibo::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusVIVaNFe::stNFeRecibo;
    LimparResposta();
}

// The same text as the base gives, without the cMsg and xMsg lines.
std::string TNFeRecibo::MontarMsgLog() {
    return "Versão Layout: " + FCabecalho.versao +
           " \r\nAmbiente: " + TipoAmbienteParaTexto(FCabecalho.tpAmb) +
           " \r\nVersão Aplicativo: " + FCabecalho.verAplic + " \r\nRecibo: " + FNFeRetorno->nRec +
           " \r\nStatus Código: " + std::to_string(FCabecalho.cStat) +
           " \r\nStatus Descrição: " + FCabecalho.xMotivo + " \r\nUF: " + SiglaUFPorCodigo(FCabecalho.cUF) +
           " \r\n";
}

}  // namespace pdv
