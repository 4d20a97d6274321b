/*
 * Walks an NF-e from identification to protocol and writes each group into its INI section through
 * the field table of that group. Several tables may share one section, as the issuer and its
 * address do in "Emitente", while lists get one numbered section per entry, counted from 1.
 * GerarNFeIni is the checked way in: it validates the access key, fills an INI held in memory and
 * returns its text. EscreverNFeIni does the writing alone and can fill an INI supplied by the
 * caller.
 */
#include "nfe_services/nfe_ini_escrita.h"

#include "fiscal_core/chave_acesso.h"
#include "nfe_services/nfe_excecao.h"
#include "nfe_services/nfe_ini_formato.h"
#include "nfe_services/nfe_ini_itens.h"
#include "nfe_services/nfe_ini_secoes.h"
#include "nfe_services/notas_fiscais.h"
#include "platform/texto.h"

namespace pdv::nfeini {

namespace {

// A field of blanks counts as empty, so it neither chooses a reference type nor earns a section.
bool Preenchido(const std::string& s) { return !Trim(s).empty(); }

// The referenced documents, numbered by the sections written: an entry with
// no identifying field gets no section and no number, so that a reader
// counting 001, 002, ... meets no gap.
void EscreverReferencias(TCustomIniFile& ini, const TNFrefCollection& refs) {
    int n = 0;
    for (int i = 0; i < refs.Count(); ++i) {
        const TNFrefCollectionItem& r = refs[i];
        // The first filled field in this order decides the type: an entry with both refNFe and
        // refCTe is written as "NFe", and its refCTe does not choose the table.
        const char* tipo = Preenchido(r.refNFe)           ? "NFe"
                           : Preenchido(r.RefNF.CNPJ)     ? "NF"
                           : Preenchido(r.RefNFP.CNPJCPF) ? "NFP"
                           : Preenchido(r.refCTe)         ? "CTe"
                           : Preenchido(r.RefECF.nCOO)    ? "ECF"
                                                          : nullptr;
        if (!tipo) continue;
        // The counter moves only for entries written: with an empty first entry and a filled
        // second one, the second becomes NFRef001.
        const std::string secao = Secao("NFRef", {++n});
        ini.WriteString(secao, "Tipo", tipo);
        const std::string t = tipo;
        if (t == "NFe")
            Escrever(ini, secao, TabelaRefNFe(), r);
        else if (t == "NF")
            Escrever(ini, secao, TabelaRefNF(), r.RefNF);
        else if (t == "NFP")
            Escrever(ini, secao, TabelaRefNFP(), r.RefNFP);
        else if (t == "CTe")
            Escrever(ini, secao, TabelaRefCTe(), r);
        else
            Escrever(ini, secao, TabelaRefECF(), r.RefECF);
    }
}

template <class C, class T>
void EscreverLista(TCustomIniFile& ini, const char* palavra, const C& lista, const TTabela<T>& tabela) {
    // Every entry is written under its own position, with no skipping as in the references, so
    // entry 3 is always section 003.
    for (int i = 0; i < lista.Count(); ++i) Escrever(ini, Secao(palavra, {i + 1}), tabela, lista[i]);
}

}  // namespace

void EscreverNFeIni(TCustomIniFile& ini, const TNFe& nfe) {
    Escrever(ini, "infNFe", TabelaInfNFe(), nfe.infNFe);
    Escrever(ini, "Identificacao", TabelaIde(), nfe.Ide);
    EscreverReferencias(ini, nfe.Ide.NFref);

    Escrever(ini, "Emitente", TabelaEmit(), nfe.Emit);
    Escrever(ini, "Emitente", TabelaEnderEmit(), nfe.Emit.EnderEmit);
    // Optional groups are recognised by one identifying field; with that field empty the group's
    // section is left out, whatever else it holds.
    if (!nfe.Avulsa.CNPJ.empty()) Escrever(ini, "Avulsa", TabelaAvulsa(), nfe.Avulsa);
    Escrever(ini, "Destinatario", TabelaDest(), nfe.Dest);
    Escrever(ini, "Destinatario", TabelaEnderDest(), nfe.Dest.EnderDest);
    if (!nfe.Retirada.CNPJCPF.empty()) Escrever(ini, "Retirada", TabelaRetirada(), nfe.Retirada);
    if (!nfe.Entrega.CNPJCPF.empty()) Escrever(ini, "Entrega", TabelaEntrega(), nfe.Entrega);

    for (int i = 0; i < nfe.Det.Count(); ++i) EscreverItemIni(ini, nfe.Det[i], i + 1);

    Escrever(ini, "Total", TabelaICMSTot(), nfe.Total.ICMSTot);
    Escrever(ini, "ISSQNtot", TabelaISSQNtot(), nfe.Total.ISSQNtot);
    Escrever(ini, "retTrib", TabelaRetTrib(), nfe.Total.retTrib);

    Escrever(ini, "Transportador", TabelaTranspModalidade(), nfe.Transp);
    Escrever(ini, "Transportador", TabelaTransporta(), nfe.Transp.Transporta);
    Escrever(ini, "Transportador", TabelaRetTransp(), nfe.Transp.retTransp);
    Escrever(ini, "Transportador", TabelaVeicTransp(), nfe.Transp.veicTransp);
    // Transp is written in two parts around its subgroups, which fixes the order in which the
    // tables reach "Transportador".
    Escrever(ini, "Transportador", TabelaTranspVagaoBalsa(), nfe.Transp);
    EscreverLista(ini, "Reboque", nfe.Transp.Reboque, TabelaReboque());
    // A seal carries the number of its volume and then its own: the third seal of the second
    // volume goes to Lacre002003.
    for (int v = 0; v < nfe.Transp.Vol.Count(); ++v) {
        const TVolCollectionItem& vol = nfe.Transp.Vol[v];
        Escrever(ini, Secao("Volume", {v + 1}), TabelaVol(), vol);
        for (int l = 0; l < vol.Lacres.Count(); ++l)
            Escrever(ini, Secao("Lacre", {v + 1, l + 1}), TabelaLacre(), vol.Lacres[l]);
    }

    Escrever(ini, "Fatura", TabelaFat(), nfe.Cobr.Fat);
    EscreverLista(ini, "Duplicata", nfe.Cobr.Dup, TabelaDup());
    EscreverLista(ini, "pag", nfe.pag, TabelaPag());
    // The change belongs to the payment list, not to one payment, and goes into the last section:
    // with three payments, pag003. Without payments there is no section to hold it.
    if (nfe.pag.Count() > 0)
        ini.WriteString(Secao("pag", {nfe.pag.Count()}), "vTroco", EscreverDec(nfe.pag.vTroco));

    Escrever(ini, "DadosAdicionais", TabelaInfAdic(), nfe.InfAdic);
    EscreverLista(ini, "InfAdic", nfe.InfAdic.obsCont, TabelaObsCont());
    EscreverLista(ini, "ObsFisco", nfe.InfAdic.obsFisco, TabelaObsFisco());
    EscreverLista(ini, "procRef", nfe.InfAdic.procRef, TabelaProcRef());

    if (!nfe.exporta.UFembarq.empty() || !nfe.exporta.UFSaidaPais.empty())
        Escrever(ini, "Exporta", TabelaExporta(), nfe.exporta);
    if (!nfe.compra.xNEmp.empty()) Escrever(ini, "Compra", TabelaCompra(), nfe.compra);
    Escrever(ini, "cana", TabelaCana(), nfe.cana);
    EscreverLista(ini, "forDia", nfe.cana.fordia, TabelaForDia());
    EscreverLista(ini, "deduc", nfe.cana.deduc, TabelaDeduc());

    Escrever(ini, "procNFe", TabelaProcNFe(), nfe.procNFe);
}

std::string GerarNFeIni(const TNFe& nfe) {
    // Only the digits of the ID are checked, so its letter prefix does not matter. The test comes
    // before any writing.
    if (!ChaveAcessoValida(ExtrairDigitos(nfe.infNFe.ID)))
        throw EVIVaNFeException("NFe Inconsistente para gerar INI. Chave Inválida.");
    TMemIniFile ini;
    EscreverNFeIni(ini, nfe);
    return TextoExportado(ini);
}

}  // namespace pdv::nfeini

namespace pdv {

// The qualified name is needed: inside the class, GerarNFeIni alone would find this member, which
// takes no document.
std::string NotaFiscal::GerarNFeIni() { return nfeini::GerarNFeIni(NFe()); }

}  // namespace pdv
