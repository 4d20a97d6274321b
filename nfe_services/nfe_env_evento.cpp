/*
 * Turns the component's list of events into one signed batch, sends it where the first event
 * points, and hands each answer back to the event it belongs to. DefinirURL has to come first: it
 * sets the layout, environment and service version that the later steps read, and empties the
 * service name that DefinirServicoEAction may fill. DefinirDadosMsg leaves the signed batch in
 * FPDadosMsg, and TratarResposta cuts the proofs out of that same text. The events belong to the
 * caller; ids, statuses and proofs are written into them.
 */
#include "nfe_services/nfe_env_evento.h"

#include "fiscal_core/chave_acesso.h"
#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/pcn_leitor.h"
#include "fiscal_core/texto_xml.h"
#include "nfe_model/pcn_nfe.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/pcn_evento_nfe.h"
#include "nfe_services/servicos_sefaz.h"
#include "nfe_services/viva_nfe.h"
#include "platform/arquivos.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

namespace {

using enum TpcnTpEvento;

constexpr int kLoteEventoProcessado = 128;
constexpr const char* kNamespaceDSig = "http://www.w3.org/2000/09/xmldsig#";

// The types that the state (or the contingency service) registers; the
// national environment registers the others.
bool EventoDaUF(TpcnTpEvento t) {
    switch (t) {
        case teCCe:
        case teCancelamento:
        case tePedProrrog1:
        case tePedProrrog2:
        case teCanPedProrrog1:
        case teCanPedProrrog2:
            return true;
        default:
            return false;
    }
}

// These codes alone lead to a proof; with another code the event still receives its status and
// reason, but an empty XML.
bool EventoRegistrado(int cStat) { return cStat == 135 || cStat == 136 || cStat == 155; }

// The answer item is the event's when it names its key and, where it gives
// them, its type and sequence; an item that registers an event must give
// both, for a registration is proof of one event alone.
bool RetornoDoEvento(const TRetInfEvento& item, const TInfEvento& evento) {
    if (item.chNFe != evento.chNFe) return false;
    const bool registrado = EventoRegistrado(item.cStat);
    // Example: for an event of sequence 1, an item with cStat 135 and sequence 0 is refused, while
    // a rejection with sequence 0 and no mapped type is accepted on the key alone.
    if ((registrado || item.tpEvento != TpcnTpEvento::teNaoMapeado) && item.tpEvento != evento.tpEvento)
        return false;
    return !((registrado || item.nSeqEvento != 0) && item.nSeqEvento != evento.nSeqEvento);
}

}  // namespace

TNFeEnvEvento::TNFeEnvEvento(TVIVaNFe& AOwner, TEventoNFe& AEvento)
    : TNFeWebService(AOwner), FEvento(AEvento) {
    // A virtual call in a constructor does not reach a derived class, so the qualified name says
    // which version runs. It also creates FEventoRetorno, which EventoRetorno() dereferences
    // without a test.
    TNFeEnvEvento::Clear();
}

void TNFeEnvEvento::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusVIVaNFe::stNFeEvento;
    FPLayout = TLayOut::LayNFeEvento;
    FPArqEnv = "ped-eve";
    FPArqResp = "eve";
    FcStat = 0;
    FxMotivo.clear();
    FCNPJ.clear();
    // Without a configuration FTpAmb keeps the value it had, at first taHomologacao. FidLote is
    // left alone, so a batch number set before Clear survives it.
    if (auto* c = ConfiguracoesNFe()) FTpAmb = c->WebServices().Ambiente;
    FEventoRetorno = std::make_unique<TRetEventoNFe>();
}

void TNFeEnvEvento::DefinirURL() {
    // The first event speaks for the whole batch: its key gives model and state, its type the
    // layout, and its tpAmb is later stamped on every event sent.
    if (FEvento.Evento.Count() == 0) throw EVIVaNFeException("Nenhum Evento adicionado ao Lote");
    const auto& c = *ConfiguracoesNFe();
    const TInfEvento& primeiro = FEvento.Evento[0].InfEvento;
    FPLayout = TLayOut::LayNFeEvento;
    FCNPJ = primeiro.CNPJ;
    FTpAmb = primeiro.tpAmb;
    double versao = VersaoDFParaNumero(c.Geral().VersaoDF());
    bool ok = false;
    const TpcnModeloDF modelo = TextoParaModeloDF(ok, ModeloDaChave(primeiro.chNFe));
    std::string uf = SecaoDaUF(UFDaChave(primeiro.chNFe));
    // An EPEC is not a state type, so without this case, tested first, it would go to "AN". Here
    // it keeps the state of the key and gets its own layout.
    if (primeiro.tpEvento == teEPECNFe && c.WebServices().UFCodigo() == 35 &&
        c.Geral().ModeloDF() == TpcnModeloDF::moNFCe) {
        FPLayout = TLayOut::LayNFCeEPEC;
    } else if (!EventoDaUF(primeiro.tpEvento)) {
        FPLayout = TLayOut::LayNFeEventoAN;
        uf = "AN";
    }
    // DefinirServicoEAction fills the service and action only when empty, so values left from an
    // earlier call would be taken for this one's.
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    NFeOwner().TVIVaDFe::LerServicoDeParams(ModeloDFParaNome(modelo), uf, FTpAmb, LayOutParaServico(FPLayout),
                                            versao, FPURL, FPServico, FPSoapAction);
    FPVersaoServico = VersaoComPonto(versao);
}

void TNFeEnvEvento::DefinirServicoEAction() {
    if (ConfiguracoesNFe()->Geral().VersaoDF() >= TpcnVersaoDF::ve400) {
        // From ve400 on, a service or action found by DefinirURL stands and the constants are only
        // the fallback; for earlier versions both are always rebuilt from the WSDL address.
        if (FPServico.empty()) FPServico = UrlWsdl() + std::string(sefaz::kRecepcaoEvento.ns4);
        if (FPSoapAction.empty()) FPSoapAction = FPServico + std::string(sefaz::kRecepcaoEvento.operacao);
    } else {
        FPServico = UrlWsdl() + "RecepcaoEvento";
        FPSoapAction = FPServico;
    }
}

void TNFeEnvEvento::PrepararIntegrador() {
    TNFeWebService::PrepararIntegrador();
    TDFeIntegrador* integrador = DFeOwner().Integrador();
    if (!integrador) return;
    const TNotasFiscais& notas = NFeOwner().NotasFiscais();
    // The extra parameters describe a document, so they need a cancellation and at least one
    // loaded note; the method name below is set for every event type.
    if (FEvento.Evento.Count() > 0 && FEvento.Evento[0].InfEvento.tpEvento == teCancelamento &&
        notas.Count() > 0) {
        const TNFe& nfe = notas[0].NFe();
        integrador->DefinirParametro("versaoDados", "1.00");
        integrador->DefinirParametro("NumeroNFCe", ExtrairDigitos(nfe.infNFe.ID));
        integrador->DefinirParametro("DataHoraNFCeGerado", FormatDateTime("yyyymmddhhnnss", nfe.Ide.dEmi));
        integrador->DefinirParametro("ValorNFCe", nfe.Total.ICMSTot.vNF.ToString(2));
    }
    DefinirMetodoIntegrador("RecepcaoEvento");
}

void TNFeEnvEvento::DefinirDadosMsg() {
    // A local copy is generated, so forcing the environment and version here does not alter the
    // caller's events.
    TEventoNFe lote;
    lote.idLote = FidLote;
    for (const auto& origem : FEvento.Evento) {
        // The writer takes of the detail only what the event type carries.
        TInfEvento& e = lote.Evento.Add().InfEvento;
        e = origem.InfEvento;
        e.tpAmb = FTpAmb;
        e.SetcOrgao(origem.InfEvento.cOrgao());
    }
    lote.Versao = FPVersaoServico;
    CopiarOpcoesGerador(lote.Gerador.Opcoes);
    lote.GerarXML();

    const std::string& xml = lote.Gerador.ArquivoFormatoXML;
    // The text is cut in three: the header up to the first event, the events, and the closing tag,
    // which is put back by hand after signing.
    const auto inicio = xml.find("<evento ");
    const std::string cabecalho = xml.substr(0, inicio);
    std::string eventos;
    if (inicio != std::string::npos) {
        const auto fim = xml.rfind("</envEvento>");
        eventos =
            xml.substr(inicio, fim == std::string::npos || fim < inicio ? std::string::npos : fim - inicio);
    }

    // Each event is signed alone (its signature ends its own element), and
    // goes into the batch without the signer's declaration.
    std::string assinados;
    // Each pass takes one event off the front; 9 is the length of "</evento>". AssinarDadosMsg
    // leaves its result in FPDadosMsg, which the next pass overwrites, so the signed pieces gather
    // in assinados.
    while (!eventos.empty()) {
        const auto fim = eventos.find("</evento>");
        if (fim == std::string::npos) break;
        const std::string evento = eventos.substr(0, fim + 9);
        eventos.erase(0, fim + 9);
        AssinarDadosMsg(evento, "evento", "infEvento", "Falha ao assinar o Envio de Evento ");
        assinados += XMLSemDeclaracao(FPDadosMsg);
    }
    FPDadosMsg = cabecalho + assinados + "</envEvento>";

    // A schema violation does not stop the call: the authority answers it.
    FPMsg.clear();
    const std::string schema =
        NFeOwner().GerarNomeArqSchema(FPLayout, TextoParaDoubleDef(FPVersaoServico, 0));
    std::string erro;
    if (!DFeOwner().SSL().Validar(FPDadosMsg, schema, erro)) FPMsg = erro;

    // TratarResposta names the proof file after this id, so it must reach the caller's event
    // before the answer is handled.
    for (int i = 0; i < FEvento.Evento.Count() && i < lote.Evento.Count(); ++i)
        FEvento.Evento[i].InfEvento.id = lote.Evento[i].InfEvento.id;
}

std::string TNFeEnvEvento::PastaEvento(const std::string& CNPJ) {
    // The folder type comes from the first event even when the CNPJ is that of another; an empty
    // batch gives teNaoMapeado.
    const TpcnTpEvento tipo =
        FEvento.Evento.Count() > 0 ? FEvento.Evento[0].InfEvento.tpEvento : teNaoMapeado;
    return ConfiguracoesNFe()->Arquivos().GetPathEvento(tipo, CNPJ);
}

void TNFeEnvEvento::GravarPar(const std::string& Arq, const std::string& Mensagem,
                              const std::string& Envelope) {
    if (Arq.empty()) return;
    const auto& c = *ConfiguracoesNFe();
    const std::string prefixo = PrefixoArquivo();
    // Message and envelope obey separate settings. For batch 7 and "ped-eve" the names are
    // "7-ped-eve.xml" and "7-ped-eve-soap.xml".
    if (c.Geral().Salvar) DFeOwner().Gravar(prefixo + "-" + Arq + ".xml", Mensagem, PastaEvento(FCNPJ));
    if (c.WebServices().Salvar)
        DFeOwner().Gravar(prefixo + "-" + Arq + "-soap.xml", Envelope, PastaEvento(FCNPJ));
}

void TNFeEnvEvento::GravarEnvio() { GravarPar(FPArqEnv, FPDadosMsg, FPEnvelopeSoap); }

void TNFeEnvEvento::GravarResposta() { GravarPar(FPArqResp, FPRetWS, FPRetornoWS); }

std::string TNFeEnvEvento::MontarProcEvento(int i, int j, const std::string& Resposta) {
    TLeitor enviado;
    enviado.Arquivo = FPDadosMsg;
    // The i-th occurrence of each element belongs to the i-th event because DefinirDadosMsg keeps
    // the order of FEvento and signs every event once. The pieces are copied as text, since a
    // change inside the signed content would invalidate the signature.
    const std::string infEvento = enviado.rExtrai(1, "infEvento", "", i);
    const std::string signedInfo = enviado.rExtrai(1, "SignedInfo", "", i);
    const std::string signatureValue = enviado.rExtrai(1, "SignatureValue", "", i);
    const std::string keyInfo = enviado.rExtrai(1, "KeyInfo", "", i);
    TLeitor recebido;
    recebido.Arquivo = Resposta;
    const std::string infRetorno = recebido.rExtrai(1, "infEvento", "", j);

    const std::string v = EscaparXML(NFeOwner().LerVersaoDeParams(TLayOut::LayNFeEvento));
    return std::string(kDeclaracaoXMLUTF8) + "<procEventoNFe versao=\"" + v + "\" xmlns=\"" + kNamespaceNFe +
           "\"><evento versao=\"" + v + "\">" + infEvento + "<Signature xmlns=\"" + kNamespaceDSig + "\">" +
           signedInfo + signatureValue + keyInfo + "</Signature></evento><retEvento versao=\"" + v + "\">" +
           infRetorno + "</retEvento></procEventoNFe>";
}

bool TNFeEnvEvento::TratarResposta() {
    FEvento.idLote = FidLote;
    FPRetWS = PrimeiraTagPreenchida(FPRetornoWS,
                                    {"nfeRecepcaoEventoResult", "nfeRecepcaoEventoNFResult", "nfeResultMsg"});
    ExigirResposta();

    const std::string resposta = TextoDaResposta(FPRetWS);
    FEventoRetorno->Leitor.Arquivo = resposta;
    FEventoRetorno->LerXml();
    FcStat = FEventoRetorno->cStat;
    FxMotivo = FEventoRetorno->xMotivo;
    FTpAmb = FEventoRetorno->tpAmb;
    FPMsg = FxMotivo;
    // Any other batch status is a failure as a whole: no event is touched and FPMsg already holds
    // the authority's reason.
    if (FcStat != kLoteEventoProcessado) return false;

    auto& itens = FEventoRetorno->retEvento;
    bool algumAplicado = false;
    for (int i = 0; i < FEvento.Evento.Count(); ++i) {
        TInfEventoCollectionItem& evento = FEvento.Evento[i];
        // Answers are matched by identity, not by position, so they may come in another order. The
        // first matching item wins and ends the search.
        for (int j = 0; j < itens.Count(); ++j) {
            TRetInfEvento& item = itens[j].RetInfEvento;
            if (!RetornoDoEvento(item, evento.InfEvento)) continue;
            // A rejected event counts as applied too: the call succeeds once an answer found its
            // event, and each event's own cStat tells its fate.
            algumAplicado = true;
            TRetInfEvento& ret = evento.RetInfEvento;
            ret.tpAmb = item.tpAmb;
            ret.nProt = item.nProt;
            ret.dhRegEvento = item.dhRegEvento;
            ret.dhRegEventoOffsetMinutos = item.dhRegEventoOffsetMinutos;
            ret.cStat = item.cStat;
            ret.xMotivo = item.xMotivo;

            std::string proc;
            if (EventoRegistrado(item.cStat)) {
                proc = MontarProcEvento(i + 1, j + 1, resposta);
                if (ConfiguracoesNFe()->Arquivos().Salvar) {
                    const std::string pasta = PastaEvento(evento.InfEvento.CNPJ);
                    const std::string nome = ExtrairDigitos(evento.InfEvento.id) + "-procEventoNFe.xml";
                    DFeOwner().Gravar(nome, proc, pasta);
                    item.NomeArquivo = IncluirBarra(pasta) + nome;
                    ret.NomeArquivo = item.NomeArquivo;
                }
            }
            // The proof stays as built: decoding its entities would break a
            // text with "&" or "<", and it would no longer be the saved file.
            item.XML = proc;
            ret.XML = proc;
            break;
        }
    }
    // Items that all belong to other events make the call fail, with the first one named in the
    // message; an accepted batch without items still returns true.
    if (itens.Count() > 0 && !algumAplicado) {
        const TRetInfEvento& r = itens[0].RetInfEvento;
        FPMsg =
            "A resposta da SEFAZ não traz o retorno de nenhum dos eventos enviados (retorno recebido para a "
            "chave " +
            ExtrairDigitos(r.chNFe).substr(0, 44) + ", evento " + TpEventoParaTexto(r.tpEvento) +
            ", sequência " + std::to_string(r.nSeqEvento) + ").";
        return false;
    }
    return true;
}

std::string TNFeEnvEvento::MontarMsgLog() {
    const TRetEventoNFe& r = *FEventoRetorno;
    std::string s = "Versão Layout: " + r.versao + " \r\nAmbiente: " + TipoAmbienteParaTexto(r.tpAmb) +
                    " \r\nVersão Aplicativo: " + r.verAplic +
                    " \r\nStatus Código: " + std::to_string(r.cStat) + " \r\nStatus Descrição: " + r.xMotivo +
                    " \r\n";
    // The list is empty when the batch was refused as a whole, so its first item may be read only
    // after this test.
    if (r.retEvento.Count() > 0) {
        s += "Recebimento: " + DataHoraLog(r.retEvento[0].RetInfEvento.dhRegEvento) + " \r\n";
    }
    return s;
}

}  // namespace pdv
