/*
 * Sends a batch of signed documents and takes in the answer, which comes in two kinds.
 * RespostaSincrona tells them apart for the reading, the log and the file names alike, so the
 * three must keep using it. An asynchronous answer yields only a receipt number to ask about
 * later; a synchronous one carries a protocol, which is matched to a document of the batch,
 * checked against its digest and stored in it. DefinirDadosMsg empties the receipt and
 * TratarResposta fills it, and PrefixoArquivo depends on that state.
 */
#include "nfe_services/nfe_recepcao.h"

#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/texto_xml.h"
#include "nfe_model/pcn_nfe.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/pcn_cons_sit_nfe.h"
#include "nfe_services/pcn_ret_env_nfe.h"
#include "nfe_services/servicos_sefaz.h"
#include "nfe_services/viva_nfe.h"
#include "platform/codificacao.h"
#include "platform/texto.h"

namespace pdv {

namespace {

constexpr std::size_t kLimiteCaracteres = 500 * 1024;

// Every occurrence of `de` replaced by `para`, letter case ignored in ASCII.
std::string SubstituirSemCaixa(const std::string& s, const std::string& de, const std::string& para,
                               bool& achou) {
    // Upper-casing ASCII letters keeps every byte in its place, so a position found in the copy is
    // valid in `s`. The search goes on after the match in `s`, so inserted text is never searched
    // again. `de` must not be empty, or the search would not advance.
    const std::string maiusculas = MaiusculasAscii(s), alvo = MaiusculasAscii(de);
    std::string r;
    size_t ini = 0;
    achou = false;
    for (size_t p; (p = maiusculas.find(alvo, ini)) != std::string::npos; ini = p + de.size()) {
        r.append(s, ini, p - ini).append(para);
        achou = true;
    }
    return r.append(s, ini, std::string::npos);
}

// Counts the bytes that do not continue a UTF-8 character: "ção" has 5 bytes and gives 3.
size_t Caracteres(const std::string& utf8) {
    size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

}  // namespace

TNFeRecepcao::TNFeRecepcao(TVIVaNFe& AOwner, TNotasFiscais& ANotasFiscais)
    : TNFeServicoLote(AOwner, ANotasFiscais) {
    TNFeRecepcao::Clear();
}

// The batch number, Sincrono and Zipado are not reset here.
void TNFeRecepcao::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusVIVaNFe::stNFeRecepcao;
    FPLayout = TLayOut::LayNfeRecepcao;
    FPArqEnv = "env-lot";
    FPArqResp = "rec";
    LimparCabecalho(FCabecalho);
    FRecibo.clear();
    FTMed = 0;
    FdhRecbto = TDateTime();
    FchNFe.clear();
    FcStatProt = 0;
    FxMotivoProt.clear();
    FnRec.clear();
}

std::string TNFeRecepcao::Recibo() const { return Trim(FRecibo); }
std::string TNFeRecepcao::Lote() const { return Trim(FLote); }

// Empty means the size is accepted: 512000 characters pass, while 614400 give a message with "600
// Kbytes".
std::string TNFeRecepcao::ErroDeTamanho(std::size_t n) {
    if (n <= kLimiteCaracteres) return {};
    return "Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " + std::to_string(n / 1024) +
           " Kbytes";
}

void TNFeRecepcao::DefinirDadosMsg() {
    const bool indSinc = FPLayout == TLayOut::LayNfeAutorizacao ||
                         ConfiguracoesNFe()->Geral().ModeloDF() == TpcnModeloDF::moNFCe ||
                         FVersaoDF >= TpcnVersaoDF::ve310;
    std::string notas;
    // The signed text is copied between its marks, not generated again, since a change inside the
    // signed part would break the signature. Whatever stands around the NFe element, such as a
    // declaration, is left out.
    for (int i = 0; i < FNotasFiscais.Count(); ++i)
        notas += "<NFe" + TextoEntreMarcas(FNotasFiscais[i].XMLAssinado(), "<NFe", "</NFe>") + "</NFe>";
    FPDadosMsg = "<enviNFe xmlns=\"" + NFeOwner().GetNameSpaceURI() + "\" versao=\"" + FPVersaoServico +
                 "\"><idLote>" + EscaparXML(FLote) + "</idLote>" +
                 (indSinc ? std::string("<indSinc>") + (Sincrono ? "1" : "0") + "</indSinc>" : "") + notas +
                 "</enviNFe>";
    // The authority inflates the UTF-8 bytes of the message.
    if (Zipado) FPDadosMsg = Base64Encode(Comprimir(FPDadosMsg, TFormatoCompressao::Gzip));
    // Measured after compression, so the limit applies to the Base64 text that is sent, not to the
    // XML before it.
    const std::string erro = ErroDeTamanho(Caracteres(FPDadosMsg));
    if (!erro.empty()) LevantarErro(erro);
    // A receipt left from an earlier batch would otherwise name this batch's files in
    // PrefixoArquivo.
    FRecibo.clear();
}

void TNFeRecepcao::PrepararIntegrador() {
    TNFeWebService::PrepararIntegrador();
    TDFeIntegrador* integrador = DFeOwner().Integrador();
    if (!integrador) return;
    DefinirMetodoIntegrador("NfeAutorizacaoLote12");
    // The parameters describe the first document only; an empty list leaves just the method set.
    if (FNotasFiscais.Count() == 0) return;
    const TNFe& nfe = FNotasFiscais[0].NFe();
    integrador->DefinirParametro("versaoDados", VersaoComPonto(nfe.infNFe.ObterVersao()));
    integrador->DefinirParametro("NumeroNFCe", ExtrairDigitos(nfe.infNFe.ID));
    integrador->DefinirParametro("DataHoraNFCeGerado", FormatDateTime("yyyymmddhhnnss", nfe.Ide.dEmi));
    integrador->DefinirParametro("ValorNFCe", nfe.Total.ICMSTot.vNF.ToString(2));
}

// Asking for a synchronous answer is not enough: below 3.10 a model other than NFC-e is still read
// as asynchronous.
bool TNFeRecepcao::RespostaSincrona() const {
    return Sincrono && (ConfiguracoesNFe()->Geral().ModeloDF() == TpcnModeloDF::moNFCe ||
                        FVersaoDF >= TpcnVersaoDF::ve310);
}

bool TNFeRecepcao::TratarResposta() {
    FPRetWS = PrimeiraTagPreenchida(
        FPRetornoWS, {"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult", "nfeAutorizacaoLoteZipResult",
                      "nfeResultMsg", "nfeRecepcaoLote2Result"});
    ExigirResposta();

    if (!RespostaSincrona()) {
        TretEnvNFe ret;
        ret.Leitor.Arquivo = TextoDaResposta(FPRetWS);
        ret.LerXml();
        FCabecalho = ret;
        FdhRecbto = ret.infRec.dhRecbto;
        FTMed = ret.infRec.tMed;
        FnRec = ret.infRec.nRec;
        FPMsg = FCabecalho.xMotivo;
        FRecibo = ret.infRec.nRec;
        // True here means that the batch was received, not that its documents were authorized.
        return FCabecalho.cStat == sefaz::kLoteRecebido;
    }

    // The synchronous answer carries protNFe where the asynchronous one has
    // infRec: it is read as a situation answer.
    bool achou = false;
    // Opening and closing tags are both renamed, so the XML stays well formed. The second root
    // name is tried only when the first is absent, and FPRetWS keeps the renamed text.
    FPRetWS = SubstituirSemCaixa(FPRetWS, "retEnviNFe", "retConsSitNFe", achou);
    if (!achou) FPRetWS = SubstituirSemCaixa(FPRetWS, "retConsReciNFe", "retConsSitNFe", achou);
    TRetConsSitNFe ret;
    ret.Leitor.Arquivo = TextoDaResposta(FPRetWS);
    ret.LerXml();
    // A protocol that names none of the sent documents is no answer about
    // them: nothing of it is taken, and the call fails with its own message.
    const bool processado =
        ret.cStat == sefaz::kLoteProcessado && TVIVaNFe::CstatProcessado(ret.protNFe.cStat);
    NotaFiscal* nota = NotaDaChave(ret.protNFe.chNFe);
    // Past this test `nota` can be null only when nothing was processed and the answer names no
    // key, as when the whole batch is refused. The return on !processado then comes before `nota`
    // is dereferenced.
    if (!nota && (processado || !ret.protNFe.chNFe.empty())) {
        FPMsg = ErroProtocoloDeOutraNFe(ret.protNFe.chNFe);
        return false;
    }
    // The document's own status and reason stand for the batch's.
    FCabecalho = ret;
    FdhRecbto = ret.dhRecbto;
    FRecibo = ret.nRec;
    FnRec = ret.nRec;
    // With 104 for the batch and 100 in the protocol this becomes 100; with 0 in the protocol it
    // stays 104. The reason falls back separately, when the protocol's text is empty.
    FCabecalho.cStat = ret.protNFe.cStat > 0 ? ret.protNFe.cStat : ret.cStat;
    FCabecalho.xMotivo = !ret.protNFe.xMotivo.empty() ? ret.protNFe.xMotivo : ret.xMotivo;
    FPMsg = FCabecalho.xMotivo;
    FchNFe = ret.protNFe.chNFe;
    FcStatProt = ret.protNFe.cStat;
    FxMotivoProt = ret.protNFe.xMotivo;

    if (!processado) return false;
    // The digest is compared before the protocol is copied into the document, and the process XML
    // comes last, when the document already holds its protocol.
    ConferirDigest(*nota, ret.protNFe.digVal);
    TProtocolo p = ProtocoloDe(ret.protNFe);
    // Environment and application version are taken from the answer itself, over whatever
    // ProtocoloDe set.
    p.tpAmb = ret.tpAmb;
    p.verAplic = ret.verAplic;
    CopiarProtocolo(*nota, p);
    GerarProcessoESalvar(*nota, ret.XMLprotNFe);
    return true;
}

std::string TNFeRecepcao::MontarMsgLog() {
    const std::string ambiente = TipoAmbienteParaTexto(FCabecalho.tpAmb),
                      uf = SiglaUFPorCodigo(FCabecalho.cUF);
    // The synchronous log shows the protocol's own status and reason, without the fallback to the
    // batch's that FCabecalho has.
    if (RespostaSincrona())
        return "Versão Layout: " + FCabecalho.versao + " \r\nAmbiente: " + ambiente +
               " \r\nVersão Aplicativo: " + FCabecalho.verAplic +
               " \r\nStatus Código: " + std::to_string(FcStatProt) +
               " \r\nStatus Descrição: " + FxMotivoProt + " \r\nUF: " + uf +
               " \r\ndhRecbto: " + DataHoraLog(FdhRecbto) + " \r\nchNFe: " + FchNFe + " \r\n";
    return "Versão Layout: " + FCabecalho.versao + " \r\nAmbiente: " + ambiente +
           " \r\nVersão Aplicativo: " + FCabecalho.verAplic +
           " \r\nStatus Código: " + std::to_string(FCabecalho.cStat) +
           " \r\nStatus Descrição: " + FCabecalho.xMotivo + " \r\nUF: " + uf + " \r\nRecibo: " + FnRec +
           " \r\nRecebimento: " + DataHoraLog(FdhRecbto) + " \r\nTempo Médio: " + std::to_string(FTMed) +
           " \r\n";
}

// Also chooses the suffix of the answer's file, so calling it changes FPArqResp: "pro-rec" with a
// receipt, "pro-lot" without. An asynchronous batch goes by its batch number and leaves the suffix
// as it is, "rec" after Clear.
std::string TNFeRecepcao::PrefixoArquivo() {
    if (!RespostaSincrona()) return PrefixoDoNumero(FLote);
    if (!Recibo().empty()) {
        FPArqResp = "pro-rec";
        return PrefixoDoNumero(FRecibo);
    }
    FPArqResp = "pro-lot";
    return PrefixoDoNumero(FLote);
}

}  // namespace pdv
