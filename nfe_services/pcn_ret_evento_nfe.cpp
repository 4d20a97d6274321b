/*
 * Fills a TRetEventoNFe from the XML text held by its reader, Leitor. LerXml looks first for an
 * evento element, which LerEvento copies into InfEvento and signature, and then for the answer
 * group, whose infEvento records LerRegistro copies into retEvento one by one. All three share the
 * reader's current group: a successful rExtrai changes it, and the field getters called next read
 * from it. The order of extractions and reads is therefore part of the logic, and fields of an
 * outer group must be read before an inner one is cut.
 */
#include "nfe_services/pcn_ret_evento_nfe.h"

#include <exception>

#include "platform/texto.h"

namespace pdv {

namespace {

using enum TpcnTipoCampo;

// The identifier referenced, without the "#" the Reference carries.
std::string SemCerquilha(std::string uri) {
    // Only one leading "#" goes: "#ID123" becomes "ID123", and a URI without it is returned
    // unchanged.
    if (IniciaCom(uri, "#")) uri.erase(0, 1);
    return uri;
}

void LerEvento(TLeitor& l, TInfEvento& e, TSignature& s) {
    if (!l.rExtrai(2, "infEvento").empty()) {
        e.id = l.rAtributo("Id=").ComoTexto();
        e.SetcOrgao(l.Inteiro("cOrgao"));
        e.tpAmb = l.Codigo(TextoParaTipoAmbiente, "tpAmb");
        // The writer puts a CPF author under CPF: read back either.
        e.CNPJ = l.rCampoCNPJCPF();
        e.chNFe = l.Texto("chNFe");
        l.DataHora("dhEvento", e.dhEvento, e.dhEventoOffsetMinutos);
        e.tpEvento = l.Codigo(TextoParaTpEvento, "tpEvento");
        e.nSeqEvento = l.Inteiro("nSeqEvento");
        // As a number: "1.00" becomes "1", always with "." (never the locale).
        e.versaoEvento = TValorCampo(l.Valor10("verEvento")).ComoTexto();

        TDetEvento& d = e.detEvento;
        if (!l.rExtrai(3, "detEvento").empty()) {
            d.xCorrecao = l.Texto("xCorrecao");
            d.SetxCondUso(l.Texto("xCondUso"));
            d.nProt = l.Texto("nProt");
            d.xJust = l.Texto("xJust");
            d.cOrgaoAutor = l.Inteiro("cOrgaoAutor");
            d.tpAutor = l.Codigo(TextoParaTipoAutor, "tpAutor");
            d.verAplic = l.Texto("verAplic");
            l.DataHora("dhEmi", d.dhEmi, d.dhEmiOffsetMinutos);
            d.tpNF = l.Codigo(TextoParaTipoNFe, "tpNF");
            d.IE = l.Texto("IE");
            // An NFC-e's EPEC carries its values outside dest: taken from
            // the whole detail, they are found either way.
            d.vNF = l.Valor("vNF");
            d.vICMS = l.Valor("vICMS");
            d.vST = l.Valor("vST");
            // Read last within the detail: once dest is the current group, IE and UF mean the
            // recipient's, while the IE read above is the one found in the whole detEvento.
            if (!l.rExtrai(4, "dest").empty()) {
                d.dest.UF = l.Texto("UF");
                d.dest.CNPJCPF = l.rCampoCNPJCPF();
                d.dest.idEstrangeiro = l.Texto("idEstrangeiro");
                d.dest.IE = l.Texto("IE");
            }
        } else {
            d.SetxCondUso("");
        }
    }
    // Level 2 again: the signature is a sibling of infEvento inside evento, so it is looked for
    // even when infEvento was not found.
    if (!l.rExtrai(2, "Signature").empty()) {
        s.URI = SemCerquilha(l.rAtributo("URI=", "Reference").ComoTexto());
        s.DigestValue = l.Texto("DigestValue");
        s.SignatureValue = l.Texto("SignatureValue");
        s.X509Certificate = l.Texto("X509Certificate");
    }
}

// The current group is one infEvento of the answer.
void LerRegistro(TLeitor& l, TRetInfEvento& r) {
    // Copied before anything else, because the pending-key loop at the end replaces the current
    // group and Grupo would then hold just one chNFePend.
    r.XML = l.Grupo;
    r.Id = l.rAtributo("Id=").ComoTexto();
    r.tpAmb = l.Codigo(TextoParaTipoAmbiente, "tpAmb");
    r.verAplic = l.Texto("verAplic");
    r.cOrgao = l.Inteiro("cOrgao");
    r.cStat = l.Inteiro("cStat");
    r.xMotivo = l.Texto("xMotivo");
    r.chNFe = l.Texto("chNFe");
    r.tpEvento = l.Codigo(TextoParaTpEvento, "tpEvento");
    r.xEvento = l.Texto("xEvento");
    r.nSeqEvento = l.Inteiro("nSeqEvento");
    r.CNPJDest = l.Texto("CNPJDest");
    if (r.CNPJDest.empty()) r.CNPJDest = l.Texto("CPFDest");
    r.emailDest = l.Texto("emailDest");
    r.cOrgaoAutor = l.Inteiro("cOrgaoAutor");
    l.DataHora("dhRegEvento", r.dhRegEvento, r.dhRegEventoOffsetMinutos);
    r.nProt = l.Texto("nProt");
    // Last: each pending key is cut as a group of its own.
    r.chNFePend.Clear();
    // Positions count from 1 and the first one missing ends the loop, so an answer without pending
    // keys leaves the list empty.
    for (int j = 1; !l.rExtrai(3, "chNFePend", "", j).empty(); ++j)
        r.chNFePend.Add().ChavePend = l.Texto("chNFePend");
}

}  // namespace

// Events carry their own "ID" prefix: the Reference adds only "#".
TRetEventoNFe::TRetEventoNFe() { signature.PrefixoReferencia = std::string(1, '#'); }

bool TRetEventoNFe::LerXml() {
    bool resultado = false;
    try {
        // Only the record list is emptied. Other fields keep the values of an earlier reading when
        // the new text lacks their group.
        retEvento.Clear();
        if (!Leitor.rExtrai(1, "evento").empty()) {
            LerEvento(Leitor, InfEvento, signature);
            resultado = true;
        }

        // The && looks for retEvento only when retEnvEvento is absent, so whichever was found is
        // the current group for the header fields below. They must be read before the loop cuts
        // the first infEvento, which has its own cStat and xMotivo.
        if (Leitor.rExtrai(1, "retEnvEvento").empty() && Leitor.rExtrai(1, "retEvento").empty())
            return resultado;
        versao = Leitor.rAtributo("versao=").ComoTexto();
        idLote = Leitor.rCampo(tcInt, "idLote").ComoInteiro();
        tpAmb = Leitor.Codigo(TextoParaTipoAmbiente, "tpAmb");
        verAplic = Leitor.Texto("verAplic");
        cOrgao = Leitor.Inteiro("cOrgao");
        cStat = Leitor.Inteiro("cStat");
        xMotivo = Leitor.Texto("xMotivo");

        // The record is added before it is filled, so a value that fails to convert leaves a
        // partly filled last record in retEvento.
        for (int i = 1; !Leitor.rExtrai(2, "infEvento", "", i).empty(); ++i)
            LerRegistro(Leitor, retEvento.Add().RetInfEvento);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv
