/*
 * Writes the distribution request and reads the answer, in which each docZip group carries one
 * compressed document. LerXml takes the groups in turn, decodes and inflates the text, and
 * LerDocumento opens a second reader on the result and picks the routine by the root element. NF-e
 * summaries and complete NF-e fill the same resNFe fields, while events go to resEvento or
 * procEvento. The order of reads matters, because rExtrai changes the group from which the
 * following field reads are taken. The inflated size is added up over the whole answer to hold it
 * under a common limit.
 */
#include "nfe_services/pcn_dist_dfe_int.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "fiscal_core/chave_acesso.h"
#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/texto_xml.h"
#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

using enum TpcnTipoCampo;

constexpr std::size_t kDigitosNSU = 15;

// What the documents of one answer may inflate to together: two documents at
// the cap of one, far above the fifty real documents an answer carries.
constexpr std::size_t kLimiteDescompressaoResposta = 2 * kLimiteDescompressao;

bool SoDigitos(const std::string& s) {
    // An empty string passes, and CampoNSU relies on that to turn a blank value into fifteen
    // zeros. The unsigned char matters because isdigit is undefined for negative values, which
    // accented letters can give.
    for (unsigned char c : s)
        if (!std::isdigit(c)) return false;
    return true;
}

void CampoNSU(TGerador& g, const std::string& ID, const std::string& tag, const std::string& valor,
              const std::string& descricao) {
    const std::string nsu = Trim(valor);
    // The length is tested first because the subtraction below is unsigned and would wrap for a
    // longer text. "123" goes out as twelve zeros followed by 123.
    if (nsu.size() <= kDigitosNSU && SoDigitos(nsu)) {
        g.wCampo(tcStr, ID, tag, 1, 15, 1, std::string(kDigitosNSU - nsu.size(), '0') + nsu, descricao);
        return;
    }
    // A value such as "12A" fits the field's length limits, so the alert has to be added by hand
    // to make GerarXML return false.
    g.wCampo(tcStr, ID, tag, 1, 15, 1, nsu, descricao);
    g.wAlerta(ID, tag, descricao, "Conteúdo inválido");
}

std::string ComDeclaracao(const std::string& elemento) {
    // The declaration is looked for in the whole text, and an element that already holds it is
    // returned unchanged rather than given a second one.
    return elemento.find(kDeclaracaoXMLUTF8) != std::string::npos
               ? elemento
               : std::string(kDeclaracaoXMLUTF8) + elemento;
}

void LerResNFe(TLeitor& l, pcnRetDistDFeInt::TresNFe& r) {
    r.chNFe = l.Texto("chNFe");
    r.CNPJCPF = l.rCampoCNPJCPF();
    r.xNome = l.Texto("xNome");
    r.IE = l.Texto("IE");
    l.DataHora("dhEmi", r.dhEmi, r.dhEmiOffsetMinutos);
    r.tpNF = l.Codigo(TextoParaTipoNFe, "tpNF", r.tpNF);
    r.vNF = l.Valor("vNF");
    r.digVal = l.Texto("digVal");
    l.DataHora("dhRecbto", r.dhRecbto, r.dhRecbtoOffsetMinutos);
    r.nProt = l.Texto("nProt");
    r.cSitNFe = l.Codigo(TextoParaSituacaoDFe, "cSitNFe", r.cSitNFe);
}

void LerResEvento(TLeitor& l, TresEvento& r) {
    r.cOrgao = l.Inteiro("cOrgao");
    r.CNPJCPF = l.rCampoCNPJCPF();
    r.chNFe = l.Texto("chNFe");
    l.DataHora("dhEvento", r.dhEvento, r.dhEventoOffsetMinutos);
    r.tpEvento = l.Codigo(TextoParaTpEvento, "tpEvento", r.tpEvento);
    r.nSeqEvento = static_cast<signed char>(l.Inteiro("nSeqEvento"));
    r.xEvento = l.Texto("xEvento");
    l.DataHora("dhRecbto", r.dhRecbto, r.dhRecbtoOffsetMinutos);
    r.nProt = l.Texto("nProt");
}

void LerNFeProc(TLeitor& l, pcnRetDistDFeInt::TresNFe& r) {
    const std::string inf = l.rExtrai(2, "infNFe");
    const auto id = inf.find("Id=\"NFe");
    // The marker Id="NFe has 7 characters, so the 44 taken after it are the access key without its
    // NFe prefix.
    if (id != std::string::npos) r.chNFe = inf.substr(id + 7, 44);
    // The reader is narrowed to emit first because the recipient's group has xNome, IE and CNPJ
    // tags of its own.
    if (!l.rExtrai(3, "emit").empty()) {
        r.CNPJCPF = l.rCampoCNPJCPF();
        r.xNome = l.Texto("xNome");
        r.IE = l.Texto("IE");
    }
    if (!l.rExtrai(3, "ide").empty()) {
        l.DataHora("dhEmi", r.dhEmi, r.dhEmiOffsetMinutos);
        // A document without dhEmi may carry dEmi instead, a date with no time of day.
        if (r.dhEmi.Vazio()) r.dhEmi = l.Data("dEmi");
        r.tpNF = l.Codigo(TextoParaTipoNFe, "tpNF", r.tpNF);
    }
    if (!l.rExtrai(3, "total").empty()) r.vNF = l.Valor("vNF");
    if (!l.rExtrai(2, "infProt").empty()) {
        r.digVal = l.Texto("digVal");
        l.DataHora("dhRecbto", r.dhRecbto, r.dhRecbtoOffsetMinutos);
        r.nProt = l.Texto("nProt");
        // The protocol's status code sets the situation: 100 authorised, 101 cancelled, 110
        // denied. Any other code leaves the value as it was, which is snAutorizado in a new item.
        switch (l.Inteiro("cStat")) {
            case 100:
                r.cSitNFe = TSituacaoDFe::snAutorizado;
                break;
            case 101:
                r.cSitNFe = TSituacaoDFe::snCancelado;
                break;
            case 110:
                r.cSitNFe = TSituacaoDFe::snDenegado;
                break;
            default:
                break;
        }
    }
}

std::string PrimeiroId(const std::string& grupo) {
    const auto p = grupo.find("Id=\"");
    if (p == std::string::npos) return {};
    // The 4 skips the characters of Id=" itself. For Id="AB1" found at 0, the closing quote is at
    // 7 and the 3 characters from 4 are the value. Without a closing quote the result is empty.
    const auto fim = grupo.find('"', p + 4);
    return fim == std::string::npos ? std::string()
                                    : DecodificarEntidadesXML(grupo.substr(p + 4, fim - p - 4));
}

void LerProcEvento(TLeitor& l, TprocEvento& r) {
    // Taken while l.Grupo is still the whole procEventoNFe, since the rExtrai calls below replace
    // it. The caller must therefore have extracted that group just before.
    r.Id = PrimeiroId(l.Grupo);
    r.cOrgao = l.Inteiro("cOrgao");
    r.tpAmb = l.Codigo(TextoParaTipoAmbiente, "tpAmb");
    r.CNPJ = l.Texto("CNPJ");
    r.chNFe = l.Texto("chNFe");
    l.DataHora("dhEvento", r.dhEvento, r.dhEventoOffsetMinutos);
    r.tpEvento = l.Codigo(TextoParaTpEvento, "tpEvento", r.tpEvento);
    r.nSeqEvento = l.Inteiro("nSeqEvento");
    r.verEvento = l.Texto("verEvento");
    if (!l.rExtrai(2, "detEvento").empty()) {
        TprocEvento_DetEvento& d = r.DetEvento;
        d.Versao = l.Versao();
        d.nProt = l.Texto("nProt");
        d.xJust = l.Texto("xJust");
        d.xCorrecao = l.Texto("xCorrecao");
        d.DescEvento = l.Texto("descEvento");
        // Read after the event's own fields because this group has an nProt too: once the reader
        // is narrowed to CTe, nProt means the one of the CT-e.
        if (!l.rExtrai(3, "CTe").empty()) {
            d.CTe.chCTe = l.Texto("chCTe");
            d.CTe.modal = l.Codigo(TextoParaModal, "modal", d.CTe.modal);
            l.DataHora("dhEmi", d.CTe.dhEmi, d.CTe.dhEmiOffsetMinutos);
            d.CTe.nProt = l.Texto("nProt");
            l.DataHora("dhRecbto", d.CTe.dhRecbto, d.CTe.dhRecbtoOffsetMinutos);
        }
        if (!l.rExtrai(3, "emit").empty()) {
            d.Emit.CNPJ = l.Texto("CNPJ");
            d.Emit.IE = l.Texto("IE");
            d.Emit.xNome = l.Texto("xNome");
        }
    }
    if (!l.rExtrai(2, "retEvento").empty()) {
        TprocEvento_RetInfEvento& e = r.RetInfEvento;
        // l.Grupo is now retEvento, so this is the Id of the registration and not the one of the
        // event. It stays empty when the group has none.
        e.Id = PrimeiroId(l.Grupo);
        e.tpAmb = l.Codigo(TextoParaTipoAmbiente, "tpAmb");
        e.verAplic = l.Texto("verAplic");
        e.cOrgao = l.Inteiro("cOrgao");
        e.cStat = l.Inteiro("cStat");
        e.xMotivo = l.Texto("xMotivo");
        e.chNFe = l.Texto("chNFe");
        e.tpEvento = l.Codigo(TextoParaTpEvento, "tpEvento", e.tpEvento);
        e.xEvento = l.Texto("xEvento");
        e.nSeqEvento = l.Inteiro("nSeqEvento");
        e.CNPJDest = l.Texto("CNPJDest");
        l.DataHora("dhRegEvento", e.dhRegEvento, e.dhRegEventoOffsetMinutos);
        e.nProt = l.Texto("nProt");
    }
}

void LerDocumento(TdocZipCollectionItem& item) {
    // A separate reader leaves the caller's Leitor on the answer, where the loop still has to
    // fetch the next docZip. A text with none of the four roots leaves item.XML empty and keeps
    // only InfZip.
    TLeitor l;
    l.Arquivo = item.InfZip;
    if (!l.rExtrai(1, "resNFe").empty()) {
        item.XML = ComDeclaracao(l.Grupo);
        LerResNFe(l, item.resNFe);
    }
    if (!l.rExtrai(1, "resEvento").empty()) {
        item.XML = ComDeclaracao(l.Grupo);
        LerResEvento(l, item.resEvento);
    }
    if (!l.rExtrai(1, "nfeProc").empty()) {
        // Stored before LerNFeProc, whose rExtrai calls replace l.Grupo with inner groups.
        item.XML = ComDeclaracao(l.Grupo);
        LerNFeProc(l, item.resNFe);
    }
    if (!l.rExtrai(1, "procEventoNFe").empty()) {
        item.XML = ComDeclaracao(l.Grupo);
        LerProcEvento(l, item.procEvento);
    }
}

}  // namespace

bool TDistDFeInt::GerarXML() {
    // Only the text is emptied here. Alerts from an earlier call stay in the list and still make
    // the result false.
    Gerador.ArquivoFormatoXML.clear();
    Gerador.wGrupo("nfeDadosMsg");
    Gerador.wGrupo(std::string("distDFeInt xmlns=\"") + "http://www.portalfiscal.inf.br/nfe" +
                   "\" versao=\"" + EscaparXML(Versao) + "\"");
    Gerador.wCampo(tcStr, "A03", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb), "Identificação do Ambiente");
    if (cUFAutor != 0) Gerador.wCampo(tcInt, "A04", "cUFAutor", 2, 2, 1, cUFAutor, "Sigla da UF");
    Gerador.wCampoCNPJCPF("A05", "A06", CNPJCPF);
    // One of the three query forms goes out: NSU wins over chNFe, and ultNSU is used when both are
    // blank. If ultNSU is blank as well, distNSU is written with fifteen zeros.
    if (!Trim(NSU).empty()) {
        Gerador.wGrupo("consNSU");
        CampoNSU(Gerador, "A10", "NSU", NSU, "NSU específico");
        Gerador.wGrupo("/consNSU");
    } else if (!Trim(chNFe).empty()) {
        Gerador.wGrupo("consChNFe");
        Gerador.wCampo(tcStr, "A12", "chNFe", 44, 44, 1, Trim(chNFe), "Chave do DFe");
        if (!ChaveAcessoValida(Trim(chNFe))) Gerador.wAlerta("A12", "chNFe", "", "Chave de NFe inválida");
        Gerador.wGrupo("/consChNFe");
    } else {
        Gerador.wGrupo("distNSU");
        CampoNSU(Gerador, "A08", "ultNSU", ultNSU, "Último NSU recebido pela Empresa");
        Gerador.wGrupo("/distNSU");
    }
    Gerador.wGrupo("/distDFeInt");
    Gerador.wGrupo("/nfeDadosMsg");
    return Gerador.ListaDeAlertas.empty();
}

std::string TDistDFeInt::ObterNomeArquivo() const {
    return FormatDateTime("yyyymmddhhnnss", Agora()) + "-con-dist-dfe.xml";
}

bool TRetDistDFeInt::LerXml() {
    // Copied before anything is parsed, so the raw answer is at hand even when the reading returns
    // false or raises.
    XML = Leitor.Arquivo;
    try {
        if (Leitor.rExtrai(1, "retDistDFeInt").empty()) return false;
        LerCabecalho(Leitor);
        Leitor.DataHora("dhResp", dhResp, dhRespOffsetMinutos);
        ultNSU = Leitor.Texto("ultNSU");
        maxNSU = Leitor.Texto("maxNSU");
        std::size_t inflados = 0;
        for (int i = 1;; ++i) {
            const std::string grupo = Leitor.rExtrai(2, "docZip", "", i);
            if (grupo.empty()) break;
            // The item joins the collection before its content is read, so a document that raises
            // leaves its own partly filled item as the last one.
            TdocZipCollectionItem& item = docZip.Add();
            item.NSU = Leitor.rAtributo("NSU=").ComoTexto();
            // An unknown schema becomes schErro but does not stop the reading, because
            // LerDocumento goes by the root element and not by this value.
            item.schema =
                TextoParaSchema(Leitor.rAtributo("schema=").ComoTexto()).value_or(TSchemaNFe::schErro);
            // Cuts out the Base64 text between the start tag and the end tag. In <docZip
            // NSU="1">H4s</docZip> inicio is 15 and fim 19, which leaves the 3 characters from 16.
            // If either mark is missing the content is empty.
            const auto inicio = grupo.find('>');
            const auto fim = grupo.find("</docZip");
            const std::string conteudo =
                inicio == std::string::npos || fim == std::string::npos || fim < inicio
                    ? std::string()
                    : grupo.substr(inicio + 1, fim - inicio - 1);
            // This cannot wrap below zero, because each document is inflated under a limit of at
            // most resta and so inflados never passes the total.
            const std::size_t resta = kLimiteDescompressaoResposta - inflados;
            try {
                item.InfZip =
                    DescomprimirDocumento(Base64Decode(conteudo), std::min(kLimiteDescompressao, resta));
            } catch (const ELimiteDescompressao&) {
                // Tells the two limits apart. With a full document's allowance still left, the
                // document broke its own cap and that exception goes on. If earlier documents had
                // used one and a half caps, only half a cap would remain, and the message is about
                // the answer as a whole.
                if (resta >= kLimiteDescompressao) throw;
                throw std::runtime_error("Os documentos da resposta excedem, descomprimidos, o limite de " +
                                         std::to_string(kLimiteDescompressaoResposta / (1024 * 1024)) +
                                         " MiB");
            }
            inflados += item.InfZip.size();
            LerDocumento(item);
        }
    } catch (const std::exception& e) {
        // Whatever standard exception was met leaves as a runtime_error with the same text, so
        // callers cannot tell the causes apart by type.
        throw std::runtime_error(e.what());
    }
    return true;
}

bool TRetDistDFeInt::LerXMLFromFile(const std::string& CaminhoArquivo) {
    Leitor.Arquivo = LerArquivoTexto(CaminhoArquivo);
    return LerXml();
}

}  // namespace pdv
