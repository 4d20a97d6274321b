/*
 * Writes a batch of fiscal events as one envEvento request and fills such a batch from XML or INI.
 * GerarXML takes each item of Evento in turn, rebuilds its identifier, writes the common head,
 * lets GerarDetalhe add what the event type needs, and closes the groups in reverse order. The XML
 * reader parses into a temporary answer object and appends the result to Evento, while the INI
 * reader empties Evento first. The writer and the file names work from whatever Evento and idLote
 * hold at that moment, so a batch is loaded before either is used.
 */
#include "nfe_services/pcn_evento_nfe.h"

#include <memory>
#include <optional>

#include "nfe_services/nfe_excecao.h"
#include "nfe_services/pcn_evento_escrita.h"
#include "platform/arquivos.h"
#include "platform/errors.h"
#include "platform/ini.h"
#include "platform/texto.h"

namespace pdv {

namespace {

using enum TpcnTipoCampo;
using enum TpcnTpEvento;

// The EPEC recipient: inside dest with its IE and the values for an NF-e,
// the values outside (and dest only when identified) for any other model.
void GerarDestinatarioEPEC(TGerador& g, const TInfEvento& e) {
    const TDetEvento& d = e.detEvento;
    // Positions 21 and 22 of the access key, counted from 1, hold the document model, and "55" is
    // the NF-e. Only the digits are counted, so a prefix or punctuation in the key does not shift
    // the position.
    const bool nfe = CopiarTexto(ExtrairDigitos(e.chNFe), 21, 2) == "55";
    // A foreign recipient is known by an idEstrangeiro or by the state "EX". With "EX" the foreign
    // field is chosen even if idEstrangeiro is empty, so a CNPJ or CPF is then not written.
    const auto identificacao = [&] {
        g.wCampo(tcStr, "P27", "UF", 2, 2, 1, d.dest.UF);
        if (!d.dest.idEstrangeiro.empty() || d.dest.UF == "EX")
            g.wCampo(tcStr, "P30", "idEstrangeiro", 5, 20, 1, d.dest.idEstrangeiro);
        else
            evento::CampoCNPJouCPF(g, "P28", "P29", d.dest.CNPJCPF);
    };
    const auto valores = [&](bool comST) {
        g.wCampo(tcDe2, "P32", "vNF", 1, 15, 1, d.vNF, "Valor Total do DF-e");
        g.wCampo(tcDe2, "P33", "vICMS", 1, 15, 1, d.vICMS, "Valor do ICMS");
        if (comST) g.wCampo(tcDe2, "P34", "vST", 1, 15, 1, d.vST, "Valor TOTAL Icms substituição Tributária");
    };
    if (nfe) {
        g.wGrupo("dest");
        identificacao();
        if (!d.dest.IE.empty()) g.wCampo(tcStr, "P31", "IE", 2, 14, 1, d.dest.IE);
        valores(true);
        g.wGrupo("/dest");
    } else {
        // Identification needs the state and at least one document; a state alone drops the whole
        // dest group, and the values below are still written.
        if (!d.dest.UF.empty() && (!d.dest.CNPJCPF.empty() || !d.dest.idEstrangeiro.empty())) {
            g.wGrupo("dest");
            identificacao();
            g.wGrupo("/dest");
        }
        valores(false);
    }
}

// Writes only the fields particular to the type. GerarXML has already opened detEvento and written
// descEvento, and closes the group afterwards. Types that need nothing more, such as
// teManifDestConfirmacao, reach the default and add no field.
void GerarDetalhe(TGerador& g, const TInfEvento& e) {
    const TDetEvento& d = e.detEvento;
    switch (e.tpEvento) {
        case teCCe:
            g.wCampo(tcStr, "HP20", "xCorrecao", 15, 1000, 1, d.xCorrecao);
            // The text is empty if SetxCondUso was never called on this detail; both the XML and
            // the INI reader call it for a correction letter.
            g.wCampo(tcStr, "HP20a", "xCondUso", 1, 5000, 1, d.xCondUso());
            break;
        case teCancelamento:
            g.wCampo(tcStr, "HP20", "nProt", 15, 15, 1, d.nProt);
            g.wCampo(tcStr, "HP21", "xJust", 15, 255, 1, d.xJust);
            break;
        case teManifDestOperNaoRealizada:
            g.wCampo(tcStr, "HP21", "xJust", 15, 255, 1, d.xJust);
            break;
        case teEPECNFe:
            g.wCampo(tcInt, "P20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor);
            g.wCampo(tcStr, "P21", "tpAutor", 1, 1, 1, TipoAutorParaTexto(d.tpAutor));
            g.wCampo(tcStr, "P22", "verAplic", 1, 20, 1, d.verAplic);
            g.wCampo(tcStr, "P23", "dhEmi", 1, 50, 1,
                     evento::DataHora(d.dhEmi, d.dhEmiOffsetMinutos, d.cOrgaoAutor));
            g.wCampo(tcStr, "P24", "tpNF", 1, 1, 1, TipoNFeParaTexto(d.tpNF));
            g.wCampo(tcStr, "P25", "IE", 2, 14, 1, d.IE);
            GerarDestinatarioEPEC(g, e);
            break;
        case tePedProrrog1:
        case tePedProrrog2:
            g.wCampo(tcStr, "P19", "nProt", 15, 15, 1, d.nProt);
            for (const auto& item : d.itemPedido) {
                // The item number travels as an attribute inside the group name, so the closing
                // call below must give the bare name.
                g.wGrupo("itemPedido numItem=\"" + std::to_string(item.numItem) + "\"");
                g.wCampo(tcDe2, "P22", "qtdeItem", 1, 15, 1, item.qtdeItem, "***");
                g.wGrupo("/itemPedido");
            }
            break;
        case teCanPedProrrog1:
        case teCanPedProrrog2:
            // The 54 characters are those of an event identifier: "ID", the 6-digit type, the
            // 44-digit key and a 2-digit sequence (2 + 6 + 44 + 2).
            g.wCampo(tcStr, "P19", "idPedidoCancelado", 54, 54, 1, d.idPedidoCancelado);
            g.wCampo(tcStr, "P20", "nProt", 15, 15, 1, d.nProt);
            break;
        default:
            break;
    }
}

// The INI's date-time in the Brazilian forms; empty is 0, anything else raises.
TDateTime DataHoraIni(TCustomIniFile& ini, const std::string& secao, const char* chave) {
    // Trimmed first, so a value made only of spaces counts as empty too.
    const std::string texto = Trim(ini.ReadString(secao, chave, ""));
    return texto.empty() ? TDateTime() : StrToDateTime(texto);
}

// A 64-bit number (the batch id); none when absent or not a number.
std::optional<std::int64_t> InteiroIni(TCustomIniFile& ini, const std::string& secao, const char* chave) {
    // Absence is told apart from zero so that the caller can try another section before settling
    // on a default.
    if (!ini.ValueExists(secao, chave)) return std::nullopt;
    try {
        return TValorCampo(Trim(ini.ReadString(secao, chave, ""))).ComoInteiro();
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

// An empty or absent value gives zero. Unlike InteiroIni, a failed conversion is not caught here
// and reaches the caller of LerFromIni.
Currency ValorIni(TCustomIniFile& ini, const std::string& secao, const char* chave) {
    const std::string texto = Trim(ini.ReadString(secao, chave, ""));
    return texto.empty() ? Currency() : TValorCampo(texto).ComoCurrency();
}

}  // namespace

bool TEventoNFe::GerarXML() {
    evento::AbrirLote(Gerador, Versao, idLote);
    for (auto& item : Evento) {
        TInfEvento& e = item.InfEvento;
        // Must come before AbrirEvento, which receives the identifier. An id that was read or set
        // earlier is replaced, so a change of type, key or sequence is reflected in the next
        // request.
        e.id = evento::Identificador(e.TipoEvento(), e.chNFe, e.nSeqEvento);
        // Passes cOrgao() and not a stored field, so an event without a code takes it from its
        // key. Leaves infEvento and detEvento open for the calls below.
        evento::AbrirEvento(Gerador, Versao,
                            {e.id, e.cOrgao(), e.tpAmb, e.CNPJ, e.chNFe, e.dhEvento, e.dhEventoOffsetMinutos,
                             e.TipoEvento(), e.nSeqEvento, Versao},
                            "ID de Evento inválido");
        Gerador.wCampo(tcStr, "HP19", "descEvento", 4, 60, 1, e.DescEvento());
        GerarDetalhe(Gerador, e);
        Gerador.wGrupo("/detEvento");
        Gerador.wGrupo("/infEvento");
        // The signature follows the closed infEvento, as its sibling inside evento. With an empty
        // URI nothing is written in its place.
        if (!item.signature.URI.empty()) {
            // The identifier carries its own "ID": the Reference adds only "#".
            item.signature.PrefixoReferencia = std::string(1, '#');
            // The signature is built by its own writer and pasted in as text, so that writer needs
            // the same indentation setting as the request.
            item.signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
            item.signature.GerarXML();
            Gerador.wTexto(item.signature.Gerador.ArquivoFormatoXML);
        }
        Gerador.wGrupo("/evento");
    }
    Gerador.wGrupo("/envEvento");
    return Gerador.ListaDeAlertas.empty();
}

// Batch-wide names use the batch number, so idLote 12 with teCCe gives "12-cce.xml". The EPEC and
// extension names use the key of the first event instead, so for those types the batch must
// already hold an event.
std::string TEventoNFe::ObterNomeArquivo(TpcnTpEvento tpEvento) const {
    switch (tpEvento) {
        case teCCe:
            return std::to_string(idLote) + "-cce.xml";
        case teCancelamento:
            return std::to_string(idLote) + "-can-eve.xml";
        case teManifDestConfirmacao:
        case teManifDestCiencia:
        case teManifDestDesconhecimento:
        case teManifDestOperNaoRealizada:
            return std::to_string(idLote) + "-man-des.xml";
        case teEPECNFe:
            return Evento[0].InfEvento.chNFe + "-ped-epec.xml";
        case tePedProrrog1:
        case tePedProrrog2:
            return Evento[0].InfEvento.chNFe + "-ped-prorr.xml";
        case teCanPedProrrog1:
        case teCanPedProrrog2:
            return Evento[0].InfEvento.chNFe + "-can-prorr.xml";
        default:
            throw EventoException("Obter nome do arquivo de Evento não Implementado!");
    }
}

bool TEventoNFe::LerXML(const std::string& CaminhoArquivo) {
    return LerXMLFromString(LerArquivoTexto(CaminhoArquivo));
}

bool TEventoNFe::LerXMLFromString(const std::string& AXML) {
    TRetEventoNFe r;
    r.Leitor.Arquivo = AXML;
    // The result is kept until the end, because the item is appended and filled with whatever was
    // read in either case.
    const bool lido = r.LerXml();

    TInfEventoCollectionItem& item = Evento.Add();
    TInfEvento& e = item.InfEvento;
    const TInfEvento& de = r.InfEvento;
    e.id = de.id;
    // The getter resolves the code before it is stored: with no code in the source and a key
    // starting with 35, the new event stores 35 and no longer follows later changes of its key.
    e.SetcOrgao(de.cOrgao());
    e.tpAmb = de.tpAmb;
    e.CNPJ = de.CNPJ;
    e.chNFe = de.chNFe;
    e.dhEvento = de.dhEvento;
    e.dhEventoOffsetMinutos = de.dhEventoOffsetMinutos;
    e.tpEvento = de.tpEvento;
    e.nSeqEvento = de.nSeqEvento;
    e.versaoEvento = de.versaoEvento;
    TDetEvento& d = e.detEvento;
    const TDetEvento& dd = de.detEvento;
    d.xCorrecao = dd.xCorrecao;
    // Through the setter, an empty text turns into the fixed condition of use, whatever the type
    // of the event read.
    d.SetxCondUso(dd.xCondUso());
    d.nProt = dd.nProt;
    d.xJust = dd.xJust;
    d.cOrgaoAutor = dd.cOrgaoAutor;
    d.tpAutor = dd.tpAutor;
    d.verAplic = dd.verAplic;
    d.dhEmi = dd.dhEmi;
    d.dhEmiOffsetMinutos = dd.dhEmiOffsetMinutos;
    d.tpNF = dd.tpNF;
    d.IE = dd.IE;
    d.dest = dd.dest;
    d.vNF = dd.vNF;
    d.vICMS = dd.vICMS;
    d.vST = dd.vST;
    // Hands the signature that was read to the item, where GerarXML looks for it when the event is
    // written again.
    item.signature.Assign(r.signature);

    // One event is appended, so only the first answer is taken. Without an answer RetInfEvento
    // keeps its initial values.
    if (r.retEvento.Count() > 0) {
        const TRetInfEvento& ra = r.retEvento[0].RetInfEvento;
        TRetInfEvento& a = item.RetInfEvento;
        a.Id = ra.Id;
        a.tpAmb = ra.tpAmb;
        a.verAplic = ra.verAplic;
        a.cOrgao = ra.cOrgao;
        a.cStat = ra.cStat;
        a.xMotivo = ra.xMotivo;
        a.chNFe = ra.chNFe;
        a.tpEvento = ra.tpEvento;
        a.xEvento = ra.xEvento;
        a.nSeqEvento = ra.nSeqEvento;
        a.CNPJDest = ra.CNPJDest;
        a.emailDest = ra.emailDest;
        a.dhRegEvento = ra.dhRegEvento;
        a.dhRegEventoOffsetMinutos = ra.dhRegEventoOffsetMinutos;
        a.nProt = ra.nProt;
        a.XML = ra.XML;
    }
    return lido;
}

bool TEventoNFe::LerFromIni(const std::string& AIniString, bool CCe) {
    const std::unique_ptr<TMemIniFile> ini = IniDeTextoOuArquivo(AIniString);
    // Cleared only once the INI has been opened, so an exception while opening it leaves the
    // previous events in place.
    Evento.Clear();
    // The EVENTO section wins, then CCE, then 0. An EVENTO value that is not a number also falls
    // through to CCE.
    idLote = InteiroIni(*ini, "EVENTO", "idLote").value_or(InteiroIni(*ini, "CCE", "idLote").value_or(0));

    // Sections are numbered from EVENTO001 without gaps: with EVENTO001 and EVENTO003 present,
    // only the first is loaded.
    for (int n = 1;; ++n) {
        const std::string secao = "EVENTO" + Int64ComZeros(n, 3);
        const std::string chave = ini->ReadString(secao, "chNFe", "FIM");
        // The default "FIM" marks a missing section or key; the same word written in the INI, or
        // an empty key, also ends the list.
        if (chave == "FIM" || chave.empty()) break;

        // The event joins the batch before its fields are read, so a value that raises further
        // down leaves it there partly filled.
        TInfEvento& e = Evento.Add().InfEvento;
        // Zero means no code was given, and cOrgao() then falls back to the key.
        e.SetcOrgao(ini->ReadInteger(secao, "cOrgao", 0));
        e.CNPJ = ini->ReadString(secao, "CNPJ", "");
        e.chNFe = chave;
        e.dhEvento = DataHoraIni(*ini, secao, "dhEvento");
        bool ok = false;
        e.tpEvento = CCe ? teCCe : TextoParaTpEvento(ok, ini->ReadString(secao, "tpEvento", ""));
        e.nSeqEvento = ini->ReadInteger(secao, "nSeqEvento", 1);
        e.versaoEvento = ini->ReadString(secao, "versaoEvento", "1.00");

        TDetEvento& d = e.detEvento;
        if (e.tpEvento == teEPECNFe) {
            d.cOrgaoAutor = ini->ReadInteger(secao, "cOrgaoAutor", 0);
            d.tpAutor = TextoParaTipoAutor(ok, ini->ReadString(secao, "tpAutor", "1"));
            d.verAplic = ini->ReadString(secao, "verAplic", "1.0");
            d.dhEmi = DataHoraIni(*ini, secao, "dhEmi");
            d.tpNF = TextoParaTipoNFe(ok, ini->ReadString(secao, "tpNF", "1"));
            d.IE = ini->ReadString(secao, "IE", "");
            d.vNF = ValorIni(*ini, secao, "vNF");
            d.vICMS = ValorIni(*ini, secao, "vICMS");
            d.vST = ValorIni(*ini, secao, "vST");
            // The DEST section carries no number, so all EPEC events of one INI share the same
            // recipient.
            d.dest.UF = ini->ReadString("DEST", "DestUF", "");
            d.dest.CNPJCPF = ini->ReadString("DEST", "DestCNPJCPF", "");
            d.dest.IE = ini->ReadString("DEST", "DestIE", "");
        } else {
            d.xCorrecao = ini->ReadString(secao, "xCorrecao", "");
            // An absent xCondUso arrives as an empty text, which the setter replaces by the fixed
            // condition of use.
            d.SetxCondUso(ini->ReadString(secao, "xCondUso", ""));
            d.nProt = ini->ReadString(secao, "nProt", "");
            d.xJust = ini->ReadString(secao, "xJust", "");
        }
    }
    // An INI without a usable EVENTO001 also gives true, with an empty batch; bad values show up
    // as exceptions.
    return true;
}

}  // namespace pdv
