/*
 * Queries one document by its access key and settles which protocol, date and message describe it
 * now: those of a cancellation if there is one, otherwise those of the authorisation. DefinirURL
 * must run before the message is built, because it puts the environment in FCabecalho, which the
 * reply later overwrites. TratarResposta first rejects a reply about another key, then fills the
 * result fields, and last hands the loaded document with that key to AtualizarNota. That method
 * changes the document in memory and, when saving is on, writes it to disk.
 */
#include "nfe_services/nfe_consulta.h"

#include <vector>

#include "fiscal_core/chave_acesso.h"
#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/texto_xml.h"
#include "nfe_model/pcn_nfe.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/servicos_sefaz.h"
#include "nfe_services/viva_nfe.h"
#include "platform/arquivos.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// The first key the answer names that is not the one asked, "" when it names
// no other: at its root, in its protocol, in a cancellation of the old form
// and in its events.
std::string ChaveDeOutraNFe(const TRetConsSitNFe& ret, const std::string& chave) {
    // Pointers into ret, which avoid copying the strings; they are used only while ret is alive.
    std::vector<const std::string*> chaves = {&ret.chNfe, &ret.protNFe.chNFe, &ret.retCancNFe.chNFE};
    for (const auto& item : ret.procEventoNFe) {
        chaves.push_back(&item.RetEventoNFe.InfEvento.chNFe);
        for (const auto& r : item.RetEventoNFe.retEvento) chaves.push_back(&r.RetInfEvento.chNFe);
    }
    // A blank key is skipped, since an answer need not fill every place. Only digits are compared,
    // so a key with a prefix or punctuation still matches; the text returned is the raw one.
    for (const std::string* c : chaves)
        if (!Trim(*c).empty() && ExtrairDigitos(*c) != chave) return *c;
    return {};
}

}  // namespace

TNFeConsulta::TNFeConsulta(TVIVaNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeServicoLote(AOwner, ANotasFiscais) {
    TNFeConsulta::Clear();
}

// FNFeChave is not emptied, so the key set by the caller is still there for the query that
// follows.
void TNFeConsulta::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusVIVaNFe::stNFeConsulta;
    FPLayout = TLayOut::LayNfeConsulta;
    FPArqEnv = "ped-sit";
    FPArqResp = "sit";
    LimparCabecalho(FCabecalho);
    FProtocolo.clear();
    FRetNFeDFe.clear();
    FDhRecbto = TDateTime();
    FDhRecbtoOffsetMinutos.reset();
    FprotNFe = TProcNFe();
    FretCancNFe = TRetCancNFe();
    FprocEventoNFe.Clear();
}

// A value equal to the stored key returns before the check. Otherwise the digits are taken first,
// so a key typed with spaces is accepted and stored without them; the error message shows the text
// as given.
void TNFeConsulta::SetNFeChave(const std::string& AValue) {
    if (AValue == FNFeChave) return;
    const std::string chave = ExtrairDigitos(AValue);
    if (!ChaveAcessoValida(chave)) throw EVIVaNFeException("Chave \"" + AValue + "\" inválida.");
    FNFeChave = chave;
}

// State and model come from the key itself, so a document of another state is asked at that
// state's service. The environment is the first loaded document's, or the configured one when none
// is loaded.
void TNFeConsulta::DefinirURL() {
    const auto& c = *ConfiguracoesNFe();
    FPVersaoServico.clear();
    FPURL.clear();
    FPServico.clear();
    FPSoapAction.clear();
    bool ok = false;
    const TpcnModeloDF modelo = TextoParaModeloDF(ok, ModeloDaChave(FNFeChave));
    FCabecalho.cUF = UFDaChave(FNFeChave);
    double versao = VersaoDFParaNumero(c.Geral().VersaoDF());
    FCabecalho.tpAmb =
        FNotasFiscais.Count() > 0 ? FNotasFiscais[0].NFe().Ide.tpAmb : c.WebServices().Ambiente;
    const std::string uf = SecaoDaUF(FCabecalho.cUF);
    NFeOwner().TVIVaDFe::LerServicoDeParams(ModeloDFParaNome(modelo), uf, FCabecalho.tpAmb,
                                            LayOutParaServico(FPLayout), versao, FPURL, FPServico,
                                            FPSoapAction);
    // Formatted after LerServicoDeParams, so that any change it makes to versao reaches the
    // request.
    FPVersaoServico = VersaoComPonto(versao);
}

void TNFeConsulta::DefinirServicoEAction() {
    const auto& c = *ConfiguracoesNFe();
    // From 4.00 on, a service or action already found by DefinirURL is kept and only a blank one
    // is built. The action is made from the service, so the service must be settled first. The
    // older versions below overwrite both.
    if (c.Geral().VersaoDF() >= TpcnVersaoDF::ve400) {
        if (FPServico.empty()) FPServico = UrlWsdl() + std::string(sefaz::kConsultaProtocolo.ns4);
        if (FPSoapAction.empty()) FPSoapAction = FPServico + std::string(sefaz::kConsultaProtocolo.operacao);
    } else if (c.WebServices().UFCodigo() == 29 && c.Geral().ModeloDF() == TpcnModeloDF::moNFe &&
               c.Geral().VersaoDF() == TpcnVersaoDF::ve310 &&
               c.Geral().FormaEmissao == TpcnTipoEmissao::teNormal) {
        FPServico = UrlWsdl() + "NfeConsulta";
        FPSoapAction = FPServico;
    } else {
        FPServico = UrlWsdl() + "NfeConsulta2";
        FPSoapAction = FPServico;
    }
}

std::string TNFeConsulta::MontarUFSoap() { return "<cUF>" + std::to_string(UFDaChave(FNFeChave)) + "</cUF>"; }

// The environment is the one DefinirURL put in FCabecalho, so that the address and the message
// agree.
void TNFeConsulta::DefinirDadosMsg() {
    TConsSitNFe cons;
    cons.tpAmb = FCabecalho.tpAmb;
    cons.chNFe = FNFeChave;
    cons.Versao = FPVersaoServico;
    CopiarOpcoesGerador(cons.Gerador.Opcoes);
    cons.GerarXML();
    FPDadosMsg = cons.Gerador.ArquivoFormatoXML;
}

void TNFeConsulta::PrepararIntegrador() { PrepararIntegradorVersaoDF("NfeConsulta2Soap12"); }

std::string TNFeConsulta::PrefixoArquivo() { return Trim(FNFeChave); }

// Nothing is stored from the parsed reply until its keys have been checked. After that the order
// matters: the old cancellation is read first, a cancellation event may replace it, and the
// authorisation is used only if neither was found.
bool TNFeConsulta::TratarResposta() {
    FPRetWS =
        PrimeiraTagPreenchida(FPRetornoWS, {"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"});
    ExigirResposta();

    TRetConsSitNFe ret;
    ret.Leitor.Arquivo = TextoDaResposta(FPRetWS);
    ret.LerXml();
    // An answer about another document tells nothing of this one: none of
    // it is taken.
    if (const std::string outra = ChaveDeOutraNFe(ret, FNFeChave); !outra.empty())
        throw EVIVaNFeException("A resposta da consulta é da chave " + ExtrairDigitos(outra).substr(0, 44) +
                                ", e não da chave consultada " + FNFeChave + ".");
    // Takes the header part of the answer, replacing the environment and state that DefinirURL had
    // set for the request.
    FCabecalho = ret;
    FPMsg = FCabecalho.xMotivo;

    bool cancelada = false;
    // The cancellation in its old form.
    if (ret.retCancNFe.cStat > 0) {
        FretCancNFe = ret.retCancNFe;
        // The copied reader is replaced by an empty one, so that the stored cancellation keeps its
        // fields without the reader's content.
        FretCancNFe.Leitor = TLeitor();
        FProtocolo = ret.retCancNFe.nProt;
        FDhRecbto = ret.retCancNFe.dhRecbto;
        FDhRecbtoOffsetMinutos = ret.retCancNFe.dhRecbtoOffsetMinutos;
        FPMsg = ret.xMotivo;
        cancelada = true;
    }

    // Kept for a cancelled document too, because AtualizarNota needs its digest and version
    // whichever protocol number wins.
    FprotNFe = ret.protNFe;

    if (ret.procEventoNFe.Count() > 0) {
        FprocEventoNFe = ret.procEventoNFe;
        // With several cancellation events the last one in the answer wins, since each overwrites
        // the four values. Other kinds of event stay in FprocEventoNFe but do not touch the
        // protocol.
        for (const auto& item : FprocEventoNFe) {
            for (const auto& r : item.RetEventoNFe.retEvento) {
                const TRetInfEvento& inf = r.RetInfEvento;
                if (inf.tpEvento != TpcnTpEvento::teCancelamento) continue;
                FProtocolo = inf.nProt;
                FDhRecbto = inf.dhRegEvento;
                FDhRecbtoOffsetMinutos = inf.dhRegEventoOffsetMinutos;
                FPMsg = inf.xMotivo;
                cancelada = true;
            }
        }
    }

    // Without this guard the authorisation would overwrite the cancellation's number and date, as
    // an answer for a cancelled document can carry both.
    if (!cancelada && !ret.protNFe.nProt.empty()) {
        FProtocolo = ret.protNFe.nProt;
        FDhRecbto = ret.protNFe.dhRecbto;
        FDhRecbtoOffsetMinutos = ret.protNFe.dhRecbtoOffsetMinutos;
        FPMsg = ret.protNFe.xMotivo;
    }

    const bool resultado =
        TVIVaNFe::CstatProcessado(FCabecalho.cStat) || TVIVaNFe::CstatCancelada(FCabecalho.cStat);

    // Only the first loaded document with the key is updated; when none matches, the query still
    // gives its result.
    for (int i = 0; i < FNotasFiscais.Count(); ++i) {
        if (FNotasFiscais[i].NumID() != FNFeChave) continue;
        AtualizarNota(FNotasFiscais[i], ret, resultado);
        break;
    }
    return resultado;
}

// The digest check comes before any write to Nota, so a mismatch raises with the document
// unchanged. The status is then stored in every case, while the protocol and the XML follow only
// when atualizar is true.
void TNFeConsulta::AtualizarNota(NotaFiscal& Nota, const TRetConsSitNFe& ret, bool Resultado) {
    const auto& c = *ConfiguracoesNFe();
    const bool statusCancelado = TVIVaNFe::CstatCancelada(FCabecalho.cStat);
    // False when the answer has no protocol XML, and also for a cancelled document when
    // AtualizarXMLCancelado is off. In that second case the document gets the cancelled status but
    // keeps its earlier protocol and XML.
    const bool atualizar = !ret.XMLprotNFe.empty() && !(statusCancelado && !c.Geral().AtualizarXMLCancelado);

    const std::string& digestNota = Nota.NFe().signature.DigestValue;
    // With either digest blank there is nothing to compare and the check is skipped.
    if (c.Geral().ValidarDigest && !FprotNFe.digVal.empty() && !digestNota.empty() &&
        MaiusculasAscii(FprotNFe.digVal) != MaiusculasAscii(digestNota))
        throw EVIVaNFeException("DigestValue do documento " + Nota.NumID() + " não confere.");

    TProcNFe& proc = Nota.NFe().procNFe;
    proc.cStat = FCabecalho.cStat;
    if (atualizar) {
        proc.tpAmb = FCabecalho.tpAmb;
        proc.verAplic = FCabecalho.verAplic;
        proc.chNFe = ret.chNfe;
        proc.xMotivo = FCabecalho.xMotivo;
        proc.dhRecbto = FDhRecbto;
        proc.dhRecbtoOffsetMinutos = FDhRecbtoOffsetMinutos;
        proc.nProt = FProtocolo;
        proc.digVal = FprotNFe.digVal;
        proc.Versao = FprotNFe.Versao;
        // A cancelled document is generated again from its fields, which now hold the
        // cancellation's protocol. Any other keeps its original text, joined to the protocol XML
        // as received.
        if (statusCancelado && c.Geral().AtualizarXMLCancelado) {
            Nota.GerarXML();
        } else {
            TProcNFe p;
            // The declaration is removed because the text is nested in a new document, where a
            // second one would make the XML malformed.
            p.XML_NFe = XMLSemDeclaracao(Nota.XMLOriginal());
            p.XML_prot = ret.XMLprotNFe;
            // The protocol's own version is preferred; the version of the service stands in when
            // it is blank.
            p.Versao = FprotNFe.Versao.empty() ? FPVersaoServico : FprotNFe.Versao;
            CopiarOpcoesGerador(p.Gerador.Opcoes);
            p.GerarXML();
            Nota.SetXMLOriginal(p.Gerador.ArquivoFormatoXML);
        }
    }

    FRetNFeDFe.clear();
    const std::string& resposta = ret.Leitor.Arquivo;
    // The events are cut from the answer's text, not rebuilt. The cut runs from the first event to
    // the closing root tag: starting at 200 with the closing tag at 900, it takes 700 characters.
    // Without a closing tag it runs to the end.
    const auto inicioEventos = resposta.find("<procEventoNFe");
    if (inicioEventos != std::string::npos) {
        const auto fimEventos = resposta.find("</retConsSitNFe", inicioEventos);
        const std::string eventos = resposta.substr(
            inicioEventos, fimEventos == std::string::npos ? std::string::npos : fimEventos - inicioEventos);
        const std::string versao = EscaparXML(FCabecalho.versao);
        // Built after the XML update above, so it holds the new protocol when there was one. The
        // version is escaped because it comes from the answer and goes into an attribute.
        FRetNFeDFe = std::string(kDeclaracaoXMLUTF8) + "<NFeDFe><procNFe versao=\"" + versao + "\">" +
                     LerConteudoTag(Nota.XMLOriginal(), "nfeProc") + "</procNFe><procEventoNFe versao=\"" +
                     versao + "\">" + eventos + "</procEventoNFe></NFeDFe>";
    }

    // The changes in memory are already made here; this decides only about the files.
    if (!Resultado || !atualizar || !c.Arquivos().Salvar) return;
    auto& arquivos = ConfiguracoesNFe()->Arquivos();
    // The folder follows the issue date or today's, according to EmissaoPathNFe.
    const TDateTime data = arquivos.EmissaoPathNFe ? Nota.NFe().Ide.dEmi : Agora();
    const std::string pasta =
        IncluirBarra(arquivos.GetPathNFe(data, Nota.NFe().Emit.CNPJCPF, Nota.NFe().Ide.modelo));
    if (!FRetNFeDFe.empty()) DFeOwner().Gravar(FNFeChave + "-NFeDFe.xml", FRetNFeDFe, pasta);
    SalvarAutorizada(Nota);
}

std::string TNFeConsulta::MontarMsgLog() {
    return "Versão Layout: " + FCabecalho.versao + " \r\nIdentificador: " + FNFeChave +
           " \r\nAmbiente: " + TipoAmbienteParaTexto(FCabecalho.tpAmb) +
           " \r\nVersão Aplicativo: " + FCabecalho.verAplic +
           " \r\nStatus Código: " + std::to_string(FCabecalho.cStat) +
           " \r\nStatus Descrição: " + FCabecalho.xMotivo + " \r\nUF: " + SiglaUFPorCodigo(FCabecalho.cUF) +
           " \r\nChave Acesso: " + FNFeChave + " \r\nRecebimento: " + DataHoraLog(FDhRecbto) +
           " \r\nProtocolo: " + FProtocolo + " \r\nDigest Value: " + FprotNFe.digVal + " \r\n";
}

}  // namespace pdv
