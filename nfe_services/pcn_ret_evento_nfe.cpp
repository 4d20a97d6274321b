#include "nfe_services/pcn_ret_evento_nfe.h"

#include <exception>

#include "nfe_services/pcn_mensagem.h"
#include "platform/texto.h"

namespace pdv {

namespace {

using enum TpcnTipoCampo;

std::string Texto(TLeitor& l, const std::string& tag) { return l.rCampo(tcStr, tag).ComoTexto(); }

int Inteiro(TLeitor& l, const std::string& tag) { return static_cast<int>(l.rCampo(tcInt, tag).ComoInteiro()); }

Currency Valor(TLeitor& l, const std::string& tag) { return l.rCampo(tcDe2, tag).ComoCurrency(); }

template <class E>
E Codigo(E (*converter)(bool&, std::string_view), TLeitor& l, const std::string& tag) {
    bool ok = false;
    return converter(ok, Texto(l, tag));
}

// The identifier referenced, without the "#" the Reference carries.
std::string SemCerquilha(std::string uri) {
    if (IniciaCom(uri, "#")) uri.erase(0, 1);
    return uri;
}

void LerEvento(TLeitor& l, TInfEvento& e, TSignature& s) {
    if (!l.rExtrai(2, "infEvento").empty()) {
        e.id = l.rAtributo("Id=").ComoTexto();
        e.SetcOrgao(Inteiro(l, "cOrgao"));
        e.tpAmb = Codigo(TextoParaTipoAmbiente, l, "tpAmb");
        // The writer puts a CPF author under CPF: read back either.
        e.CNPJ = l.rCampoCNPJCPF();
        e.chNFe = Texto(l, "chNFe");
        mensagem::DataHora(l, "dhEvento", e.dhEvento, e.dhEventoOffsetMinutos);
        e.tpEvento = Codigo(TextoParaTpEvento, l, "tpEvento");
        e.nSeqEvento = Inteiro(l, "nSeqEvento");
        // As a number: "1.00" becomes "1", always with "." (never the locale).
        e.versaoEvento = TValorCampo(l.rCampo(tcDe2, "verEvento").ComoDecimal10()).ComoTexto();

        TDetEvento& d = e.detEvento;
        if (!l.rExtrai(3, "detEvento").empty()) {
            d.xCorrecao = Texto(l, "xCorrecao");
            d.SetxCondUso(Texto(l, "xCondUso"));
            d.nProt = Texto(l, "nProt");
            d.xJust = Texto(l, "xJust");
            d.cOrgaoAutor = Inteiro(l, "cOrgaoAutor");
            d.tpAutor = Codigo(TextoParaTipoAutor, l, "tpAutor");
            d.verAplic = Texto(l, "verAplic");
            mensagem::DataHora(l, "dhEmi", d.dhEmi, d.dhEmiOffsetMinutos);
            d.tpNF = Codigo(TextoParaTipoNFe, l, "tpNF");
            d.IE = Texto(l, "IE");
            // An NFC-e's EPEC carries its values outside dest: taken from
            // the whole detail, they are found either way.
            d.vNF = Valor(l, "vNF");
            d.vICMS = Valor(l, "vICMS");
            d.vST = Valor(l, "vST");
            if (!l.rExtrai(4, "dest").empty()) {
                d.dest.UF = Texto(l, "UF");
                d.dest.CNPJCPF = l.rCampoCNPJCPF();
                d.dest.idEstrangeiro = Texto(l, "idEstrangeiro");
                d.dest.IE = Texto(l, "IE");
            }
        } else {
            d.SetxCondUso("");
        }
    }
    if (!l.rExtrai(2, "Signature").empty()) {
        s.URI = SemCerquilha(l.rAtributo("URI=", "Reference").ComoTexto());
        s.DigestValue = Texto(l, "DigestValue");
        s.SignatureValue = Texto(l, "SignatureValue");
        s.X509Certificate = Texto(l, "X509Certificate");
    }
}

// The current group is one infEvento of the answer.
void LerRegistro(TLeitor& l, TRetInfEvento& r) {
    r.XML = l.Grupo;
    r.Id = l.rAtributo("Id=").ComoTexto();
    r.tpAmb = Codigo(TextoParaTipoAmbiente, l, "tpAmb");
    r.verAplic = Texto(l, "verAplic");
    r.cOrgao = Inteiro(l, "cOrgao");
    r.cStat = Inteiro(l, "cStat");
    r.xMotivo = Texto(l, "xMotivo");
    r.chNFe = Texto(l, "chNFe");
    r.tpEvento = Codigo(TextoParaTpEvento, l, "tpEvento");
    r.xEvento = Texto(l, "xEvento");
    r.nSeqEvento = Inteiro(l, "nSeqEvento");
    r.CNPJDest = Texto(l, "CNPJDest");
    if (r.CNPJDest.empty()) r.CNPJDest = Texto(l, "CPFDest");
    r.emailDest = Texto(l, "emailDest");
    r.cOrgaoAutor = Inteiro(l, "cOrgaoAutor");
    mensagem::DataHora(l, "dhRegEvento", r.dhRegEvento, r.dhRegEventoOffsetMinutos);
    r.nProt = Texto(l, "nProt");
    // Last: each pending key is cut as a group of its own.
    r.chNFePend.Clear();
    for (int j = 1; !l.rExtrai(3, "chNFePend", "", j).empty(); ++j)
        r.chNFePend.Add().ChavePend = Texto(l, "chNFePend");
}

}  // namespace

// Events carry their own "ID" prefix: the Reference adds only "#".
TRetEventoNFe::TRetEventoNFe() { signature.PrefixoReferencia = std::string(1, '#'); }

bool TRetEventoNFe::LerXml() {
    bool resultado = false;
    try {
        retEvento.Clear();
        if (!Leitor.rExtrai(1, "evento").empty()) {
            LerEvento(Leitor, InfEvento, signature);
            resultado = true;
        }

        if (Leitor.rExtrai(1, "retEnvEvento").empty() && Leitor.rExtrai(1, "retEvento").empty())
            return resultado;
        versao = Leitor.rAtributo("versao=").ComoTexto();
        idLote = Leitor.rCampo(tcInt, "idLote").ComoInteiro();
        tpAmb = Codigo(TextoParaTipoAmbiente, Leitor, "tpAmb");
        verAplic = Texto(Leitor, "verAplic");
        cOrgao = Inteiro(Leitor, "cOrgao");
        cStat = Inteiro(Leitor, "cStat");
        xMotivo = Texto(Leitor, "xMotivo");

        for (int i = 1; !Leitor.rExtrai(2, "infEvento", "", i).empty(); ++i)
            LerRegistro(Leitor, retEvento.Add().RetInfEvento);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv
