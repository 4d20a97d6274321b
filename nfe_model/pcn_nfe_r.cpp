/*
 * Fills a TNFe from the XML text of an NF-e/NFC-e, group by group. SetXMLString hands the text to
 * the reader and LerXml runs the steps in document order. The steps share the reader Leitor, whose
 * current group is moved by Existe and then read field by field, so a group's own fields are read
 * before its sub-groups are looked up. The layout version, held in FVersao as whole hundredths, is
 * set by the first step and decides which fields later steps read. A missing group mostly leaves
 * its part of the document object as it was, while a missing identity or a malformed strict number
 * stops the read with an exception.
 */
#include "nfe_model/pcn_nfe_r.h"

#include <stdexcept>

#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/texto_xml.h"
#include "platform/ao_sair.h"
#include "platform/errors.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"
#include "platform/versao.h"

namespace pdv {

namespace {

using enum TpcnTipoCampo;

// An integer as the old platform's StrToInt reads it; EConvertError otherwise.
int InteiroEstrito(const std::string& texto) {
    // For numbers that must be present and well formed: the item number, the municipality of the
    // retained transport tax and the day of a cane delivery. A text that does not parse raises an
    // exception that ends the whole read, instead of passing on as 0.
    std::optional<long long> v = TextoParaInteiro(texto);
    if (!v) throw EConvertError("'" + texto + "' não é um número inteiro válido");
    return static_cast<int>(*v);
}

// The text of an element's content: CDATA sections as they stand, the rest
// with its entities decoded; trimmed.
std::string ConteudoComCDATA(const std::string& bruto) {
    // The markers are kept as strings because their lengths are used below to step over them.
    static const std::string abre = "<![CDATA[", fecha = "]]>";
    // Without a section there is nothing to protect from decoding, so the whole text is decoded at
    // once.
    if (bruto.find(abre) == std::string::npos) return DecodificarEntidadesXML(bruto);
    std::string r;
    std::size_t p = 0;
    // p is the first character not yet copied. Each turn copies the decoded text before the next
    // section and then the section's content: "A", a section holding "1" and a final "B" give
    // "A1B" in two turns.
    while (p < bruto.size()) {
        std::size_t a = bruto.find(abre, p);
        // No further section: the tail is ordinary text, so it is decoded and the loop ends.
        if (a == std::string::npos) {
            r += DecodificarEntidadesXML(bruto.substr(p));
            break;
        }
        r += DecodificarEntidadesXML(bruto.substr(p, a - p));
        std::size_t inicio = a + abre.size();
        std::size_t f = bruto.find(fecha, inicio);
        // A section that is not closed runs to the end of the text; its content is still taken
        // undecoded.
        if (f == std::string::npos) {
            r += bruto.substr(inicio);
            break;
        }
        // Section content is literal: an ampersand in a QR code address must stay as written, and
        // decoding here could change the address.
        r += bruto.substr(inicio, f - inicio);
        // Continues after the closing marker, so that the marker does not reach the result.
        p = f + fecha.size();
    }
    return Trim(r);
}

}  // namespace

// The order matters in two places. LerIdentidade comes first because it sets FVersao, which
// LerIde, LerDest, LerItens, LerTotal and LerPag test. LerIde comes before LerItens because LerIPI
// chooses its default from the document's direction in Ide.tpNF. The result is true whenever the
// steps finish; failure is reported by exception.
bool TNFeR::LerXml() {
    LerIdentidade();
    LerIde();
    LerEmit();
    LerAvulsa();
    LerDest();
    LerRetiradaEntrega();
    LerAutXML();
    LerItens();
    LerTotal();
    LerTransp();
    LerCobr();
    LerPag();
    LerInfAdic();
    LerExportaCompra();
    LerCana();
    LerAssinatura();
    LerInfNFeSupl();
    LerProtNFe();
    return true;
}

void TNFeR::LerIdentidade() {
    // The identity is in the start tag of infNFe: the group ends there
    // rather than being a copy of the whole text.
    const std::size_t inicio = Leitor.Arquivo.find("<infNFe");
    // A missing start tag passes its npos on to fim, and a tag without its closing bracket gives
    // npos as well. In both cases the next line takes the text from the start to the end, since
    // substr accepts npos as a length; otherwise the bracket itself is included by the + 1.
    const std::size_t fim = inicio == std::string::npos ? inicio : Leitor.Arquivo.find('>', inicio);
    Leitor.Grupo = Leitor.Arquivo.substr(0, fim == std::string::npos ? fim : fim + 1);
    NFe.infNFe.ID = Leitor.rAtributo("Id=", "infNFe").ComoTexto();
    // An Id without a single digit counts as missing, since it cannot hold an access key. Text
    // such as "NFe" alone is refused here.
    if (ExtrairDigitos(NFe.infNFe.ID).empty()) throw std::runtime_error("Não encontrei o atributo: Id");
    // Comparing whole hundredths avoids testing floating-point values for equality or order:
    // "4.00" becomes 400 and "3.10" becomes 310.
    const int versao = VersaoParaCentesimos(Leitor.rAtributo("versao=", "infNFe").ComoTexto());
    // A negative result stands for a version that could not be read and stops the read, because
    // the later steps could not choose their fields.
    if (versao < 0) throw std::runtime_error("Não encontrei o atributo: versao");
    NFe.infNFe.Versao = versao / 100.0;
    // Taken through ObterVersao and not from versao directly: a version of 0 is accepted above,
    // but ObterVersao then answers 2.00, so FVersao becomes 200 and agrees with what other users
    // of infNFe see.
    FVersao = VersaoParaCentesimos(NFe.infNFe.ObterVersao());
}

void TNFeR::LerIde() {
    // Without the group the fields keep the values they had, which are the defaults for a new
    // document.
    if (!Existe(1, "ide")) return;
    TIde& ide = NFe.Ide;
    ide.cUF = Leitor.Inteiro("cUF");
    ide.cNF = Leitor.Inteiro("cNF");
    // A stored 0 would make the access-key builder draw a random code, and a key rebuilt from the
    // document read would then differ from its own. -2 keeps the zeros.
    if (ide.cNF == 0) ide.cNF = -2;  // the all-zero code
    ide.natOp = Leitor.Texto("natOp");
    ide.indPag = Leitor.Codigo(TextoParaIndicadorPagamento, "indPag");
    ide.modelo = Leitor.Inteiro("mod");
    ide.serie = Leitor.Inteiro("serie");
    ide.nNF = Leitor.Inteiro("nNF");
    // From 3.00 on, one element carries date, time and UTC offset, and the offset is kept beside
    // the wall time so that it can be written back. Version 310 takes this branch; version 200
    // reads plain dates and a separate exit time.
    if (FVersao >= 300) {
        Leitor.DataHora("dhEmi", ide.dEmi, ide.dEmiOffsetMinutos);
        Leitor.DataHora("dhSaiEnt", ide.dSaiEnt, ide.dSaiEntOffsetMinutos);
    } else {
        ide.dEmi = Leitor.Data("dEmi");
        ide.dSaiEnt = Leitor.Data("dSaiEnt");
        ide.hSaiEnt = Leitor.Hora("hSaiEnt");
    }
    ide.tpNF = Leitor.Codigo(TextoParaTipoNFe, "tpNF");
    // In an older layout idDest keeps its present value, doInterna in a new document.
    if (FVersao >= 300) ide.idDest = Leitor.Codigo(TextoParaDestinoOperacao, "idDest");
    ide.cMunFG = Leitor.Inteiro("cMunFG");
    ide.tpImp = Leitor.Codigo(TextoParaTipoImpressao, "tpImp");
    ide.tpEmis = Leitor.Codigo(TextoParaTipoEmissao, "tpEmis");
    ide.cDV = Leitor.Inteiro("cDV");
    ide.tpAmb = Leitor.Codigo(TextoParaTipoAmbiente, "tpAmb");
    ide.finNFe = Leitor.Codigo(TextoParaFinalidadeNFe, "finNFe");
    // The same rule as for idDest: below 3.00 both fields keep their values, cfNao and pcNao in a
    // new document.
    if (FVersao >= 300) {
        ide.indFinal = Leitor.Codigo(TextoParaConsumidorFinal, "indFinal");
        ide.indPres = Leitor.Codigo(TextoParaPresencaComprador, "indPres");
    }
    ide.procEmi = Leitor.Codigo(TextoParaProcessoEmissao, "procEmi");
    ide.verProc = Leitor.Texto("verProc");
    // Read without a version test, unlike the issue and exit times.
    Leitor.DataHora("dhCont", ide.dhCont, ide.dhContOffsetMinutos);
    ide.xJust = Leitor.Texto("xJust");
    // Has to come last: it moves the reader from ide to the NFref elements, and a field of ide
    // read afterwards would be looked for in the wrong group.
    LerNFref();
}

void TNFeR::LerNFref() {
    TNFrefCollection& lista = NFe.Ide.NFref;
    // Emptied first, so that reading into an object already filled does not add to the earlier
    // references.
    lista.Clear();
    // Occurrences are numbered from 1 and the loop ends at the first number that is not found, so
    // a document without references leaves the list empty. The other repeated groups are read in
    // the same way.
    for (int i = 1; Existe(2, "NFref", i); ++i) {
        TNFrefCollectionItem& ref = lista.Add();
        // One item type serves every kind of reference, so each kind is probed in turn and those
        // not present keep their defaults or read as empty.
        ref.refNFe = Leitor.Bruto("refNFe");
        // The groups are not cut: their fields are the first of the NFref.
        if (!Leitor.Bruto("refNF").empty()) {
            ref.RefNF.cUF = Leitor.Inteiro("cUF");
            ref.RefNF.AAMM = Leitor.Bruto("AAMM");
            ref.RefNF.CNPJ = Leitor.Bruto("CNPJ");
            ref.RefNF.modelo = Leitor.Inteiro("mod");
            ref.RefNF.serie = Leitor.Inteiro("serie");
            ref.RefNF.nNF = Leitor.Inteiro("nNF");
        }
        // Probed like refNF, because fields such as cUF, serie and nNF have the same names in
        // both; the test decides which structure receives them.
        if (!Leitor.Bruto("refNFP").empty()) {
            ref.RefNFP.cUF = Leitor.Inteiro("cUF");
            ref.RefNFP.AAMM = Leitor.Bruto("AAMM");
            ref.RefNFP.CNPJCPF = Leitor.rCampoCNPJCPF();
            ref.RefNFP.IE = Leitor.Bruto("IE");
            // This model is a text in TRefNFP but passes through a number, which drops leading
            // zeros: "04" is stored as "4".
            ref.RefNFP.modelo = std::to_string(Leitor.Inteiro("mod"));
            ref.RefNFP.serie = Leitor.Inteiro("serie");
            ref.RefNFP.nNF = Leitor.Inteiro("nNF");
        }
        ref.refCTe = Leitor.Bruto("refCTe");
        ref.RefECF.modelo = Leitor.Codigo(TextoParaECFModRef, "mod");
        ref.RefECF.nECF = Leitor.Texto("nECF");
        ref.RefECF.nCOO = Leitor.Texto("nCOO");
    }
}

// A template because the issuer's and the recipient's addresses are separate types with the same
// field names. The caller has already moved the reader to the address group, which it has to do
// because the names, such as UF and fone, also occur in other groups.
template <class TEndereco>
void TNFeR::LerEndereco(TEndereco& e) {
    e.xLgr = Leitor.Texto("xLgr");
    e.nro = Leitor.Texto("nro");
    e.xCpl = Leitor.Texto("xCpl");
    e.xBairro = Leitor.Texto("xBairro");
    e.cMun = Leitor.Inteiro("cMun");
    e.xMun = Leitor.Texto("xMun");
    e.UF = Leitor.Texto("UF");
    e.CEP = Leitor.Inteiro("CEP");
    e.cPais = Leitor.Inteiro("cPais");
    // A country code of 0 and an empty country name go back to the defaults the address types
    // declare. Without this the plain assignments above and below would replace those defaults
    // with 0 and an empty text.
    if (e.cPais == 0) e.cPais = 1058;
    e.xPais = Leitor.Texto("xPais");
    if (e.xPais.empty()) e.xPais = "BRASIL";
    e.fone = Leitor.Texto("fone");
}

void TNFeR::LerEmit() {
    if (!Existe(1, "emit")) return;
    TEmit& emit = NFe.Emit;
    // Reads the issuer's number from either of its two possible elements, CNPJ or CPF, into the
    // one field.
    emit.CNPJCPF = Leitor.rCampoCNPJCPF();
    emit.xNome = Leitor.Texto("xNome");
    emit.xFant = Leitor.Texto("xFant");
    emit.IE = Leitor.Texto("IE");
    emit.IEST = Leitor.Texto("IEST");
    emit.IM = Leitor.Texto("IM");
    emit.CNAE = Leitor.Texto("CNAE");
    emit.CRT = Leitor.Codigo(TextoParaCRT, "CRT");
    // Read last because it moves the reader into the address. An issuer without this group keeps
    // the address it had, including the default country.
    if (Existe(2, "enderEmit")) LerEndereco(emit.EnderEmit);
}

void TNFeR::LerAvulsa() {
    // Present just in documents issued by the tax office; for the others NFe.Avulsa is left
    // untouched.
    if (!Existe(1, "avulsa")) return;
    TAvulsa& a = NFe.Avulsa;
    a.CNPJ = Leitor.Texto("CNPJ");
    a.xOrgao = Leitor.Texto("xOrgao");
    a.matr = Leitor.Texto("matr");
    a.xAgente = Leitor.Texto("xAgente");
    a.fone = Leitor.Texto("fone");
    a.UF = Leitor.Texto("UF");
    a.nDAR = Leitor.Texto("nDAR");
    a.dEmi = Leitor.Data("dEmi");
    a.vDAR = Leitor.Valor("vDAR");
    a.repEmi = Leitor.Texto("repEmi");
    a.dPag = Leitor.Data("dPag");
}

void TNFeR::LerDest() {
    TDest& dest = NFe.Dest;
    // A document may have no recipient. The field's own default, inContribuinte, would then claim
    // a taxpayer who does not exist, so it is replaced; the other recipient fields are left alone.
    if (!Existe(1, "dest")) {
        dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
        return;
    }
    dest.CNPJCPF = Leitor.rCampoCNPJCPF();
    // The version tests here keep fields that older layouts lack at their present values. In a new
    // 2.00 document with a recipient, indIEDest therefore stays inContribuinte, unlike the case of
    // no recipient above.
    if (FVersao >= 300) dest.idEstrangeiro = Leitor.Texto("idEstrangeiro");
    dest.xNome = Leitor.Texto("xNome");
    if (FVersao >= 300) dest.indIEDest = Leitor.Codigo(TextoParaIndIEDest, "indIEDest");
    dest.IE = Leitor.Texto("IE");
    dest.ISUF = Leitor.Texto("ISUF");
    if (FVersao >= 300) dest.IM = Leitor.Texto("IM");
    dest.Email = Leitor.Texto("email");
    // The recipient's own fields are finished at this point, so the reader may move on to the
    // address.
    if (Existe(2, "enderDest")) LerEndereco(dest.EnderDest);
}

void TNFeR::LerRetiradaEntrega() {
    // A generic lambda, since TRetirada and TEntrega are unrelated types with the same fields. It
    // relies on the Existe call made just before it to place the reader on the right group.
    auto ler = [this](auto& local) {
        local.CNPJCPF = Leitor.rCampoCNPJCPF();
        local.xLgr = Leitor.Texto("xLgr");
        local.nro = Leitor.Texto("nro");
        local.xCpl = Leitor.Texto("xCpl");
        local.xBairro = Leitor.Texto("xBairro");
        local.cMun = Leitor.Inteiro("cMun");
        local.xMun = Leitor.Texto("xMun");
        local.UF = Leitor.Texto("UF");
    };
    // The two places are independent: either can be absent, and then keeps its values.
    if (Existe(1, "retirada")) ler(NFe.Retirada);
    if (Existe(1, "entrega")) ler(NFe.Entrega);
}

void TNFeR::LerAutXML() {
    // Cleared even when the document authorises nobody, so that no entry survives from an earlier
    // read.
    NFe.autXML.Clear();
    for (int i = 1; Existe(1, "autXML", i); ++i) NFe.autXML.Add().CNPJCPF = Leitor.rCampoCNPJCPF();
}

// ---------------------------------------------------------------------------
// Items.

void TNFeR::LerItens() {
    // The quote of the item numbers follows the document's own quoting.
    const char aspas = Leitor.Arquivo.find("versao=\"") != std::string::npos ? '"' : '\'';
    // The start marker includes the space and the attribute name, so that other elements beginning
    // with the same letters, such as detExport and detPag, are not taken for items.
    static const std::string inicioItem = "<det nItem=", fimItem = "</det>";
    NFe.Det.Clear();

    // The items run from the first det up to the first total (none without
    // a total), each read with its CR LF line breaks removed. The document
    // is set aside while the reader works on one item at a time, and the
    // scan moves past each item: nothing of the rest is copied.
    const std::size_t primeiro = Leitor.Arquivo.find(inicioItem);
    const std::size_t total = Leitor.Arquivo.find("<total");
    // The list has been cleared already, so this exit gives a document without items and raises no
    // error.
    if (primeiro == std::string::npos || total == std::string::npos || total <= primeiro) return;
    // Moved, not copied, which leaves Leitor.Arquivo free to hold one item at a time. The later
    // steps, from LerTotal on, need the whole document back there.
    std::string documento = std::move(Leitor.Arquivo);
    // Gives the document back on every way out, including the exceptions thrown in the loop. It is
    // declared after documento, so it is destroyed first, while that string still exists.
    TAoSair devolver([&] { Leitor.Arquivo = std::move(documento); });
    // A view into documento, valid as long as that string is neither changed nor moved, which
    // happens only when devolver runs at the end.
    const std::string_view itens = std::string_view(documento).substr(primeiro, total - primeiro);
    std::size_t pos = 0;
    while ((pos = itens.find(inicioItem, pos)) != std::string::npos) {
        const std::size_t fim = itens.find(fimItem, pos);
        // Without its end tag the item could never be taken out.
        if (fim == std::string::npos) throw std::runtime_error("Não encontrei a tag: " + fimItem);
        // The length covers the end tag as well: with pos at 0, fim at 100 and an end tag of 6
        // characters, 106 characters are taken. Just the CR LF pairs go; a lone LF stays in the
        // text.
        const std::string item = SubstituirTexto(itens.substr(pos, fim + fimItem.size() - pos), "\r\n", "");
        // Advanced before the item is read, so that the loop moves on whatever the item contains.
        pos = fim + fimItem.size();

        // From here on level 1 lookups see this item alone. Without the replacement a search for a
        // group could find the one of another item.
        Leitor.Arquivo = "Item " + item;
        // The number is the text between the attribute's opening and closing quotes. Anything but
        // a whole number raises EConvertError and ends the read.
        const int nItem =
            InteiroEstrito(TextoEntreMarcas(item, "nItem=" + std::string(1, aspas), std::string(1, aspas)));
        // The start tag is rebuilt from the number with the same quote character, and the call
        // leaves the reader on the det group that LerItem expects.
        const std::string grupo =
            Leitor.rExtrai(1, "det nItem=" + std::string(1, aspas) + std::to_string(nItem) + aspas, "det");
        TDetCollectionItem& det = NFe.Det.Add();
        // The item's number is its position in the list, not the one written: items marked 5 and 9
        // become 1 and 2. Count already includes the item just added.
        det.Prod.nItem = NFe.Det.Count();
        // A number written otherwise ("01") finds no group: the item stays
        // empty rather than taking the groups of the item before.
        if (!grupo.empty()) LerItem(det);
    }
}

void TNFeR::LerItem(TDetCollectionItem& det) {
    // Read while the reader is still on det itself; the lookup of prod below moves it away.
    det.infAdProd = Leitor.Texto("infAdProd");
    // The order inside is fixed: LerProd takes the fields of prod itself, and only then do the
    // lists and specific groups, one level deeper, move the reader.
    if (Existe(2, "prod")) {
        LerProd(det.Prod);
        LerProdListas(det.Prod);
        if (Existe(3, "veicProd")) LerVeicProd(det.Prod.veicProd);
        // Medicines and weapons are cleared and read here, just as LerProdListas does for its own
        // lists; both are looked up inside prod.
        det.Prod.med.Clear();
        for (int k = 1; Existe(3, "med", k); ++k) {
            TmedCollectionItem& med = det.Prod.med.Add();
            med.cProdANVISA = Leitor.Texto("cProdANVISA");
            med.nLote = Leitor.Texto("nLote");
            med.qLote = Leitor.Valor("qLote");
            med.dFab = Leitor.Data("dFab");
            med.dVal = Leitor.Data("dVal");
            med.vPMC = Leitor.Valor("vPMC");
        }
        det.Prod.arma.Clear();
        for (int k = 1; Existe(3, "arma", k); ++k) {
            TarmaCollectionItem& arma = det.Prod.arma.Add();
            arma.tpArma = Leitor.Codigo(TextoParaTipoArma, "tpArma");
            arma.nSerie = Leitor.Texto("nSerie");
            arma.nCano = Leitor.Texto("nCano");
            arma.descr = Leitor.Texto("descr");
        }
        // The fuel group has its own sub-groups at level 4, which LerComb reads.
        if (Existe(3, "comb")) LerComb(det.Prod.comb);
    }
    // Moves from prod to its sibling imposto, so groups looked up at level 3 now come from the
    // taxes and no longer from the product.
    if (Existe(2, "imposto")) LerImposto(det);
    if (Existe(2, "impostoDevol")) {
        det.pDevol = Leitor.Valor("pDevol");
        // This IPI belongs to impostoDevol and holds the tax returned. It is stored in the item,
        // apart from Imposto.IPI, which LerImposto filled from the group of the same name.
        if (Existe(3, "IPI")) det.vIPIDevol = Leitor.Valor("vIPIDevol");
    }
}

// Expects the reader on prod and reads its plain fields; nItem is not among them, as LerItens has
// set it from the position.
void TNFeR::LerProd(TProd& prod) {
    prod.cProd = Leitor.Texto("cProd");
    prod.cEAN = Leitor.Texto("cEAN");
    prod.xProd = Leitor.Texto("xProd");
    prod.NCM = Leitor.Texto("NCM");
    prod.CEST = Leitor.Texto("CEST");
    // Layouts before 4.00 leave these three at their present values; in a new item indEscala is
    // then ieNenhum.
    if (FVersao >= 400) {
        prod.indEscala = Leitor.Codigo(TextoParaIndEscala, "indEscala");
        prod.CNPJFab = Leitor.Texto("CNPJFab");
        prod.cBenef = Leitor.Texto("cBenef");
    }
    prod.EXTIPI = Leitor.Texto("EXTIPI");
    prod.DefinirCFOP(Leitor.Bruto("CFOP"));
    prod.uCom = Leitor.Texto("uCom");
    prod.qCom = Leitor.Valor("qCom");
    // Unit prices carry ten decimals and need their own reading. Through Valor they would pass by
    // the type used for the other amounts, and a price such as 0.0123456789 could lose its last
    // digits.
    prod.vUnCom = Leitor.Valor10("vUnCom");
    prod.vProd = Leitor.Valor("vProd");
    prod.cEANTrib = Leitor.Texto("cEANTrib");
    prod.uTrib = Leitor.Texto("uTrib");
    prod.qTrib = Leitor.Valor("qTrib");
    prod.vUnTrib = Leitor.Valor10("vUnTrib");
    prod.vFrete = Leitor.Valor("vFrete");
    prod.vSeg = Leitor.Valor("vSeg");
    prod.vDesc = Leitor.Valor("vDesc");
    prod.vOutro = Leitor.Valor("vOutro");
    prod.IndTot = Leitor.CodigoInteiro(TextoParaIndicadorTotal, "indTot");
    prod.xPed = Leitor.Texto("xPed");
    prod.nItemPed = Leitor.Texto("nItemPed");
    prod.nRECOPI = Leitor.Texto("nRECOPI");
    prod.nFCI = Leitor.Texto("nFCI");
}

// Reads the repeated groups of prod. Every list is cleared before its loop, so that a second read
// replaces the entries. The groups are looked up at level 3, inside prod, so one list does not
// depend on where the one before it left the reader.
void TNFeR::LerProdListas(TProd& prod) {
    prod.NVE.Clear();
    for (int k = 1; Existe(3, "NVE", k); ++k) prod.NVE.Add().NVE = Leitor.Texto("NVE");

    prod.DI.Clear();
    for (int k = 1; Existe(3, "DI", k); ++k) {
        TDICollectionItem& di = prod.DI.Add();
        di.nDi = Leitor.Texto("nDI");
        di.dDi = Leitor.Data("dDI");
        di.xLocDesemb = Leitor.Texto("xLocDesemb");
        di.UFDesemb = Leitor.Texto("UFDesemb");
        di.dDesemb = Leitor.Data("dDesemb");
        di.tpViaTransp = Leitor.CodigoInteiro(TextoParaTipoViaTransp, "tpViaTransp");
        di.vAFRMM = Leitor.Valor("vAFRMM");
        di.tpIntermedio = Leitor.CodigoInteiro(TextoParaTipoIntermedio, "tpIntermedio");
        // The element may hold either kind of taxpayer number, though the field is named CNPJ.
        di.CNPJ = Leitor.rCampoCNPJCPF();
        di.UFTerceiro = Leitor.Texto("UFTerceiro");
        di.cExportador = Leitor.Texto("cExportador");
        // The additions come after the declaration's own fields because this lookup moves the
        // reader into them. The next turn of the outer loop finds the following DI again from
        // prod. The list needs no clearing, as di was added just now.
        for (int j = 1; Existe(4, "adi", j); ++j) {
            TAdiCollectionItem& adi = di.adi.Add();
            adi.nAdicao = Leitor.Inteiro("nAdicao");
            // The element's name ends in a "c" that the field's name lacks.
            adi.nSeqAdi = Leitor.Inteiro("nSeqAdic");
            adi.cFabricante = Leitor.Texto("cFabricante");
            adi.vDescDI = Leitor.Valor("vDescDI");
            adi.nDraw = Leitor.Texto("nDraw");
        }
    }

    prod.detExport.Clear();
    for (int k = 1; Existe(3, "detExport", k); ++k) {
        TdetExportCollectionItem& exp = prod.detExport.Add();
        exp.nDraw = Leitor.Texto("nDraw");
        // nDraw belongs to detExport itself and is read before this step down. Without the
        // sub-group the other three fields keep the defaults of the new entry.
        if (Existe(4, "exportInd")) {
            exp.nRE = Leitor.Texto("nRE");
            exp.chNFe = Leitor.Texto("chNFe");
            exp.qExport = Leitor.Valor("qExport");
        }
    }

    prod.rastro.Clear();
    for (int k = 1; Existe(3, "rastro", k); ++k) {
        TrastroCollectionItem& r = prod.rastro.Add();
        r.nLote = Leitor.Texto("nLote");
        r.qLote = Leitor.Valor("qLote");
        r.dFab = Leitor.Data("dFab");
        r.dVal = Leitor.Data("dVal");
        r.cAgreg = Leitor.Texto("cAgreg");
    }
}

// Power, displacement and weights stay texts, so they keep the formatting of the document. tpComb
// is also stored as written, and CombDescricao interprets it later. The element names tpOp and
// cilin differ in letter case from their fields.
void TNFeR::LerVeicProd(TveicProd& v) {
    v.tpOP = Leitor.Codigo(TextoParaTipoOperacao, "tpOp");
    v.chassi = Leitor.Texto("chassi");
    v.cCor = Leitor.Texto("cCor");
    v.xCor = Leitor.Texto("xCor");
    v.pot = Leitor.Texto("pot");
    v.Cilin = Leitor.Texto("cilin");
    v.pesoL = Leitor.Texto("pesoL");
    v.pesoB = Leitor.Texto("pesoB");
    v.nSerie = Leitor.Texto("nSerie");
    v.tpComb = Leitor.Texto("tpComb");
    v.nMotor = Leitor.Texto("nMotor");
    v.CMT = Leitor.Texto("CMT");
    v.dist = Leitor.Texto("dist");
    v.anoMod = Leitor.Inteiro("anoMod");
    v.anoFab = Leitor.Inteiro("anoFab");
    v.tpPint = Leitor.Texto("tpPint");
    v.tpVeic = Leitor.Inteiro("tpVeic");
    v.espVeic = Leitor.Inteiro("espVeic");
    v.VIN = Leitor.Texto("VIN");
    v.condVeic = Leitor.Codigo(TextoParaCondicaoVeiculo, "condVeic");
    v.cMod = Leitor.Texto("cMod");
    v.cCorDENATRAN = Leitor.Texto("cCorDENATRAN");
    v.lota = Leitor.Inteiro("lota");
    v.tpRest = Leitor.Inteiro("tpRest");
}

// Reads the fuel's own fields first and then its sub-groups at level 4, each of which may be
// absent and then keeps its values.
void TNFeR::LerComb(TComb& c) {
    c.cProdANP = Leitor.Inteiro("cProdANP");
    c.pMixGN = Leitor.Valor("pMixGN");
    c.descANP = Leitor.Texto("descANP");
    c.pGLP = Leitor.Valor("pGLP");
    c.pGNn = Leitor.Valor("pGNn");
    c.pGNi = Leitor.Valor("pGNi");
    c.vPart = Leitor.Valor("vPart");
    c.CODIF = Leitor.Bruto("CODIF");
    c.qTemp = Leitor.Valor("qTemp");
    // The first UFCons of any letter case: the fuel's own or, in the older
    // layouts, that of its ICMSCons group.
    c.UFcons = Leitor.Texto("UFCons");
    // A preliminary value, replaced below when the document has an ICMSCons group. Without that
    // group both fields hold the same state.
    c.ICMSCons.UFcons = c.UFcons;
    // From here on the reader leaves comb, so a new field of the fuel itself has to be read above
    // this line.
    if (Existe(4, "CIDE")) {
        c.CIDE.qBCProd = Leitor.Valor("qBCProd");
        c.CIDE.vAliqProd = Leitor.Valor("vAliqProd");
        c.CIDE.vCIDE = Leitor.Valor("vCIDE");
    }
    if (Existe(4, "encerrante")) {
        c.encerrante.nBico = Leitor.Inteiro("nBico");
        c.encerrante.nBomba = Leitor.Inteiro("nBomba");
        c.encerrante.nTanque = Leitor.Inteiro("nTanque");
        c.encerrante.vEncIni = Leitor.Valor("vEncIni");
        c.encerrante.vEncFin = Leitor.Valor("vEncFin");
    }
    if (Existe(4, "ICMSComb")) {
        c.ICMS.vBCICMS = Leitor.Valor("vBCICMS");
        c.ICMS.vICMS = Leitor.Valor("vICMS");
        c.ICMS.vBCICMSST = Leitor.Valor("vBCICMSST");
        c.ICMS.vICMSST = Leitor.Valor("vICMSST");
    }
    if (Existe(4, "ICMSInter")) {
        c.ICMSInter.vBCICMSSTDest = Leitor.Valor("vBCICMSSTDest");
        c.ICMSInter.vICMSSTDest = Leitor.Valor("vICMSSTDest");
    }
    // This group has to be read after the preliminary copy, or the copy would overwrite its state.
    if (Existe(4, "ICMSCons")) {
        c.ICMSCons.vBCICMSSTCons = Leitor.Valor("vBCICMSSTCons");
        c.ICMSCons.vICMSSTCons = Leitor.Valor("vICMSSTCons");
        // The group's own state wins: with "SP" in comb and "RJ" here, c.UFcons stays "SP" and
        // ICMSCons.UFcons becomes "RJ".
        c.ICMSCons.UFcons = Leitor.Texto("UFCons");
    }
}

void TNFeR::LerImposto(TDetCollectionItem& det) {
    TImposto& imp = det.Imposto;
    // Belongs to imposto itself and so comes before the first tax group is looked up.
    imp.vTotTrib = Leitor.Valor("vTotTrib");
    if (Existe(3, "ICMS")) LerICMS(imp.ICMS);
    // A sibling of ICMS at level 3, not a part of it, so it is found whether or not the item has
    // an ICMS group.
    if (Existe(3, "ICMSUFDest")) {
        TICMSUFDest& u = imp.ICMSUFDest;
        u.vBCUFDest = Leitor.Valor("vBCUFDest");
        u.vBCFCPUFDest = Leitor.Valor("vBCFCPUFDest");
        u.pFCPUFDest = Leitor.Valor("pFCPUFDest");
        u.pICMSUFDest = Leitor.Valor("pICMSUFDest");
        u.pICMSInter = Leitor.Valor("pICMSInter");
        u.pICMSInterPart = Leitor.Valor("pICMSInterPart");
        u.vFCPUFDest = Leitor.Valor("vFCPUFDest");
        u.vICMSUFDest = Leitor.Valor("vICMSUFDest");
        u.vICMSUFRemet = Leitor.Valor("vICMSUFRemet");
    }
    if (Existe(3, "IPI")) LerIPI(imp.IPI);
    if (Existe(3, "II")) {
        // The element is vBC although the field is vBc; PISST has the same difference.
        imp.II.vBc = Leitor.Valor("vBC");
        imp.II.vDespAdu = Leitor.Valor("vDespAdu");
        imp.II.vII = Leitor.Valor("vII");
        imp.II.vIOF = Leitor.Valor("vIOF");
    }
    // Called without a test because the method looks for each of its four groups itself.
    LerPisCofins(imp);
    if (Existe(3, "ISSQN")) LerISSQN(imp.ISSQN);
}

// Expects the reader on the ICMS group. Every field of every situation is requested, whichever of
// them the document carries, so the caller has to look at CST or CSOSN to know which ones have a
// meaning. The inner element is examined last, since looking for it moves the reader.
void TNFeR::LerICMS(TICMS& i) {
    // One flat group whatever the situation's inner element.
    i.orig = Leitor.Codigo(TextoParaOrigemMercadoria, "orig");
    i.CST = Leitor.Codigo(TextoParaCSTIcms, "CST");
    i.CSOSN = Leitor.CodigoInteiro(TextoParaCSOSNIcms, "CSOSN");
    i.modBC = Leitor.Codigo(TextoParaDeterminacaoBaseIcms, "modBC");
    i.pRedBC = Leitor.Valor("pRedBC");
    i.vBC = Leitor.Valor("vBC");
    i.pICMS = Leitor.Valor("pICMS");
    i.vICMSOp = Leitor.Valor("vICMSOp");
    i.pDif = Leitor.Valor("pDif");
    i.vICMSDif = Leitor.Valor("vICMSDif");
    i.vICMS = Leitor.Valor("vICMS");
    i.vBCFCP = Leitor.Valor("vBCFCP");
    i.pFCP = Leitor.Valor("pFCP");
    i.vFCP = Leitor.Valor("vFCP");
    i.modBCST = Leitor.Codigo(TextoParaDeterminacaoBaseIcmsST, "modBCST");
    i.pMVAST = Leitor.Valor("pMVAST");
    i.pRedBCST = Leitor.Valor("pRedBCST");
    i.vBCST = Leitor.Valor("vBCST");
    i.pICMSST = Leitor.Valor("pICMSST");
    i.vICMSST = Leitor.Valor("vICMSST");
    i.vBCFCPST = Leitor.Valor("vBCFCPST");
    i.pFCPST = Leitor.Valor("pFCPST");
    i.vFCPST = Leitor.Valor("vFCPST");
    i.UFST = Leitor.Texto("UFST");
    i.pBCOp = Leitor.Valor("pBCOp");
    i.vBCSTRet = Leitor.Valor("vBCSTRet");
    i.vICMSSTRet = Leitor.Valor("vICMSSTRet");
    i.vICMSDeson = Leitor.Valor("vICMSDeson");
    i.vBCFCPSTRet = Leitor.Valor("vBCFCPSTRet");
    i.pFCPSTRet = Leitor.Valor("pFCPSTRet");
    i.vFCPSTRet = Leitor.Valor("vFCPSTRet");
    i.pST = Leitor.Valor("pST");
    i.motDesICMS = Leitor.Codigo(TextoParaMotivoDesoneracaoICMS, "motDesICMS");
    i.pCredSN = Leitor.Valor("pCredSN");
    i.vCredICMSSN = Leitor.Valor("vCredICMSSN");
    i.vBCSTDest = Leitor.Valor("vBCSTDest");
    i.vICMSSTDest = Leitor.Valor("vICMSSTDest");
    i.pRedBCEfet = Leitor.Valor("pRedBCEfet");
    i.vBCEfet = Leitor.Valor("vBCEfet");
    i.pICMSEfet = Leitor.Valor("pICMSEfet");
    i.vICMSEfet = Leitor.Valor("vICMSEfet");

    // The partition and repass situations share their codes with plain ones;
    // their inner element tells them apart.
    using enum TpcnCSTIcms;
    // CST 10 inside ICMSPart is first read as cst10 and then becomes cstPart10; CST 41 inside
    // ICMSST becomes cstRep41. Other codes stay as read. Without this step the writer, which picks
    // the XML group from CST, would receive the plain situation.
    if (Existe(4, "ICMSPart")) {
        if (i.CST == cst10) i.CST = cstPart10;
        if (i.CST == cst90) i.CST = cstPart90;
    } else if (Existe(4, "ICMSST")) {
        if (i.CST == cst41) i.CST = cstRep41;
        if (i.CST == cst60) i.CST = cstRep60;
    }
}

// Reads the fields common to both kinds of IPI, then settles CST. It needs Ide.tpNF, so the
// identification group has to be read before the items.
void TNFeR::LerIPI(TIPI& ipi) {
    ipi.clEnq = Leitor.Texto("clEnq");
    ipi.CNPJProd = Leitor.Texto("CNPJProd");
    ipi.cSelo = Leitor.Texto("cSelo");
    ipi.qSelo = Leitor.Inteiro("qSelo");
    ipi.cEnq = Leitor.Texto("cEnq");
    // Until IPITrib or IPINT says otherwise: not taxed, by the document's
    // direction.
    ipi.CST = NFe.Ide.tpNF == TpcnTipoNFe::tnEntrada ? TpcnCstIpi::ipi53 : TpcnCstIpi::ipi03;
    // IPITrib and IPINT are looked up at level 3, the level of IPI itself, and so within imposto.
    // The common fields are read before, as this lookup moves the reader.
    if (Existe(3, "IPITrib")) {
        ipi.CST = Leitor.Codigo(TextoParaCstIpi, "CST");
        ipi.vBC = Leitor.Valor("vBC");
        ipi.qUnid = Leitor.Valor("qUnid");
        ipi.vUnid = Leitor.Valor("vUnid");
        ipi.pIPI = Leitor.Valor("pIPI");
        ipi.vIPI = Leitor.Valor("vIPI");
    }
    // Carries a situation code and no amounts. Coming after IPITrib, its code is the one that
    // stays if both are found.
    if (Existe(3, "IPINT")) ipi.CST = Leitor.Codigo(TextoParaCstIpi, "CST");
}

void TNFeR::LerPisCofins(TImposto& imp) {
    // PIS and COFINS read whatever their inner element.
    if (Existe(3, "PIS")) {
        // Rate and quantity fields are both read, whichever basis the situation uses; CST tells
        // which pair applies.
        imp.PIS.CST = Leitor.Codigo(TextoParaCstPis, "CST");
        imp.PIS.vBC = Leitor.Valor("vBC");
        imp.PIS.pPIS = Leitor.Valor("pPIS");
        imp.PIS.vPIS = Leitor.Valor("vPIS");
        imp.PIS.qBCProd = Leitor.Valor("qBCProd");
        imp.PIS.vAliqProd = Leitor.Valor("vAliqProd");
    }
    // The substitution group repeats element names of PIS, such as vBC and vPIS, so it needs its
    // own lookup before they are read. It has no situation code.
    if (Existe(3, "PISST")) {
        imp.PISST.vBc = Leitor.Valor("vBC");
        imp.PISST.pPis = Leitor.Valor("pPIS");
        imp.PISST.qBCProd = Leitor.Valor("qBCProd");
        imp.PISST.vAliqProd = Leitor.Valor("vAliqProd");
        imp.PISST.vPIS = Leitor.Valor("vPIS");
    }
    // Read like PIS. vBCProd of the structure is not filled here, as no element corresponds to it.
    if (Existe(3, "COFINS")) {
        imp.COFINS.CST = Leitor.Codigo(TextoParaCstCofins, "CST");
        imp.COFINS.vBC = Leitor.Valor("vBC");
        imp.COFINS.pCOFINS = Leitor.Valor("pCOFINS");
        imp.COFINS.qBCProd = Leitor.Valor("qBCProd");
        imp.COFINS.vAliqProd = Leitor.Valor("vAliqProd");
        imp.COFINS.vCOFINS = Leitor.Valor("vCOFINS");
    }
    // Again a separate group with the names of the one before; without the lookup the values of
    // COFINS would be read twice.
    if (Existe(3, "COFINSST")) {
        imp.COFINSST.vBC = Leitor.Valor("vBC");
        imp.COFINSST.pCOFINS = Leitor.Valor("pCOFINS");
        imp.COFINSST.qBCProd = Leitor.Valor("qBCProd");
        imp.COFINSST.vAliqProd = Leitor.Valor("vAliqProd");
        imp.COFINSST.vCOFINS = Leitor.Valor("vCOFINS");
    }
}

// Reads the service tax of an item, with the reader on ISSQN. indISSRet is not read and keeps its
// default, while the amount retained comes from vISSRet.
void TNFeR::LerISSQN(TISSQN& s) {
    s.vBC = Leitor.Valor("vBC");
    s.vAliq = Leitor.Valor("vAliq");
    s.vISSQN = Leitor.Valor("vISSQN");
    s.cMunFG = Leitor.Inteiro("cMunFG");
    s.cListServ = Leitor.Texto("cListServ");
    s.cSitTrib = Leitor.Codigo(TextoParaISSQNcSitTrib, "cSitTrib");
    s.vDeducao = Leitor.Valor("vDeducao");
    s.vOutro = Leitor.Valor("vOutro");
    s.vDescIncond = Leitor.Valor("vDescIncond");
    s.vDescCond = Leitor.Valor("vDescCond");
    s.vISSRet = Leitor.Valor("vISSRet");
    s.indISS = Leitor.Codigo(TextoParaIndISS, "indISS");
    s.cServico = Leitor.Texto("cServico");
    s.cMun = Leitor.Inteiro("cMun");
    s.cPais = Leitor.Inteiro("cPais");
    s.nProcesso = Leitor.Texto("nProcesso");
    s.indIncentivo = Leitor.Codigo(TextoParaIndIncentivo, "indIncentivo");
}

// ---------------------------------------------------------------------------
// Closing groups.

void TNFeR::LerTotal() {
    // The three kinds of totals are optional inside the group. They are taken as written and not
    // compared with the sums of the items.
    if (!Existe(1, "total")) return;
    TTotal& t = NFe.Total;
    if (Existe(2, "ICMSTot")) {
        TICMSTot& i = t.ICMSTot;
        i.vBC = Leitor.Valor("vBC");
        i.vICMS = Leitor.Valor("vICMS");
        i.vICMSDeson = Leitor.Valor("vICMSDeson");
        i.vFCPUFDest = Leitor.Valor("vFCPUFDest");
        i.vICMSUFDest = Leitor.Valor("vICMSUFDest");
        i.vICMSUFRemet = Leitor.Valor("vICMSUFRemet");
        i.vFCP = Leitor.Valor("vFCP");
        i.vBCST = Leitor.Valor("vBCST");
        i.vST = Leitor.Valor("vST");
        i.vFCPST = Leitor.Valor("vFCPST");
        i.vFCPSTRet = Leitor.Valor("vFCPSTRet");
        i.vProd = Leitor.Valor("vProd");
        i.vFrete = Leitor.Valor("vFrete");
        i.vSeg = Leitor.Valor("vSeg");
        i.vDesc = Leitor.Valor("vDesc");
        i.vII = Leitor.Valor("vII");
        i.vIPI = Leitor.Valor("vIPI");
        i.vIPIDevol = Leitor.Valor("vIPIDevol");
        i.vPIS = Leitor.Valor("vPIS");
        i.vCOFINS = Leitor.Valor("vCOFINS");
        i.vOutro = Leitor.Valor("vOutro");
        i.vNF = Leitor.Valor("vNF");
        i.vTotTrib = Leitor.Valor("vTotTrib");
    }
    // vBC, vPIS, vCOFINS and others also occur in ICMSTot. This lookup makes the same names refer
    // to the services.
    if (Existe(2, "ISSQNtot")) {
        TISSQNtot& s = t.ISSQNtot;
        s.vServ = Leitor.Valor("vServ");
        s.vBC = Leitor.Valor("vBC");
        s.vISS = Leitor.Valor("vISS");
        s.vPIS = Leitor.Valor("vPIS");
        s.vCOFINS = Leitor.Valor("vCOFINS");
        // Below 3.00 these service totals keep their present values, the defaults in a new
        // document.
        if (FVersao >= 300) {
            s.dCompet = Leitor.Data("dCompet");
            s.vDeducao = Leitor.Valor("vDeducao");
            s.vOutro = Leitor.Valor("vOutro");
            s.vDescIncond = Leitor.Valor("vDescIncond");
            s.vDescCond = Leitor.Valor("vDescCond");
            s.vISSRet = Leitor.Valor("vISSRet");
            s.cRegTrib = Leitor.Codigo(TextoParaRegTribISSQN, "cRegTrib");
        }
    }
    // The taxes withheld form a third group beside the other two and depend on neither.
    if (Existe(2, "retTrib")) {
        TretTrib& r = t.retTrib;
        r.vRetPIS = Leitor.Valor("vRetPIS");
        r.vRetCOFINS = Leitor.Valor("vRetCOFINS");
        r.vRetCSLL = Leitor.Valor("vRetCSLL");
        r.vBCIRRF = Leitor.Valor("vBCIRRF");
        r.vIRRF = Leitor.Valor("vIRRF");
        r.vBCRetPrev = Leitor.Valor("vBCRetPrev");
        r.vRetPrev = Leitor.Valor("vRetPrev");
    }
}

void TNFeR::LerTransp() {
    if (!Existe(1, "transp")) return;
    TTransp& t = NFe.Transp;
    // The fields of transp itself come first; each lookup below moves the reader to a sub-group.
    t.modFrete = Leitor.Codigo(TextoParaModalidadeFrete, "modFrete");
    t.vagao = Leitor.Texto("vagao");
    t.balsa = Leitor.Texto("balsa");
    // The carrier's UF has the same element name as the vehicle's and the trailers', so each is
    // read only after its own group has been found.
    if (Existe(2, "transporta")) {
        t.Transporta.CNPJCPF = Leitor.rCampoCNPJCPF();
        t.Transporta.xNome = Leitor.Texto("xNome");
        t.Transporta.IE = Leitor.Texto("IE");
        t.Transporta.xEnder = Leitor.Texto("xEnder");
        t.Transporta.xMun = Leitor.Texto("xMun");
        t.Transporta.UF = Leitor.Texto("UF");
    }
    if (Existe(2, "retTransp")) {
        t.retTransp.vServ = Leitor.Valor("vServ");
        t.retTransp.vBCRet = Leitor.Valor("vBCRet");
        t.retTransp.pICMSRet = Leitor.Valor("pICMSRet");
        t.retTransp.vICMSRet = Leitor.Valor("vICMSRet");
        t.retTransp.CFOP = Leitor.Bruto("CFOP");
        // Strict, unlike the other municipality codes: when retTransp is present and this text is
        // not a whole number, EConvertError ends the read.
        t.retTransp.cMunFG = InteiroEstrito(Leitor.Texto("cMunFG"));
    }
    if (Existe(2, "veicTransp")) {
        t.veicTransp.placa = Leitor.Texto("placa");
        t.veicTransp.UF = Leitor.Texto("UF");
        t.veicTransp.RNTC = Leitor.Texto("RNTC");
    }
    // Trailers and volumes are cleared once transp is known to exist; a document without transp
    // leaves both lists as they were.
    t.Reboque.Clear();
    for (int i = 1; Existe(2, "reboque", i); ++i) {
        TreboqueCollectionItem& r = t.Reboque.Add();
        r.placa = Leitor.Texto("placa");
        r.UF = Leitor.Texto("UF");
        r.RNTC = Leitor.Texto("RNTC");
    }
    t.Vol.Clear();
    for (int i = 1; Existe(2, "vol", i); ++i) {
        TVolCollectionItem& v = t.Vol.Add();
        v.qVol = Leitor.Inteiro("qVol");
        v.esp = Leitor.Texto("esp");
        v.marca = Leitor.Texto("marca");
        v.nVol = Leitor.Texto("nVol");
        v.pesoL = Leitor.Valor("pesoL");
        v.pesoB = Leitor.Valor("pesoB");
        // The seals are one level below the volume and are read after its own fields. The list of
        // a volume just added is empty, so no clearing is needed.
        for (int k = 1; Existe(3, "lacres", k); ++k) v.Lacres.Add().nLacre = Leitor.Texto("nLacre");
    }
}

void TNFeR::LerCobr() {
    // Without cobr neither the invoice nor the instalments are touched, so the list is not cleared
    // either.
    if (!Existe(1, "cobr")) return;
    TCobr& c = NFe.Cobr;
    // fat and dup are looked up at level 1, the level of cobr itself.
    if (Existe(1, "fat")) {
        c.Fat.nFat = Leitor.Texto("nFat");
        c.Fat.vOrig = Leitor.Valor("vOrig");
        c.Fat.vDesc = Leitor.Valor("vDesc");
        c.Fat.vLiq = Leitor.Valor("vLiq");
    }
    c.Dup.Clear();
    // One entry for each instalment, in document order; an invoice without instalments leaves the
    // list empty.
    for (int i = 1; Existe(1, "dup", i); ++i) {
        TDupCollectionItem& d = c.Dup.Add();
        d.nDup = Leitor.Texto("nDup");
        d.dVenc = Leitor.Data("dVenc");
        d.vDup = Leitor.Valor("vDup");
    }
}

void TNFeR::LerPag() {
    // Older layouts have no payment group, so the list is left as it was, not even cleared.
    if (FVersao < 300) return;
    TpagCollection& pag = NFe.pag;
    pag.Clear();
    // From 4.00 one pag group holds the detPag items and the change; before,
    // every pag element is one payment.
    std::string item = "pag";
    if (FVersao >= 400) {
        // The change belongs to the pag group as a whole and so is kept on the collection, not on
        // a payment. It is read before the loop moves the reader to the first detPag.
        if (Existe(1, "pag")) pag.vTroco = Leitor.Valor("vTroco");
        item = "detPag";
    }
    // The same loop serves both forms: two pag elements in version 310 and one pag with two detPag
    // in version 400 each give two entries.
    for (int i = 1; Existe(1, item, i); ++i) {
        TpagCollectionItem& p = pag.Add();
        p.indPag = Leitor.Codigo(TextoParaIndicadorPagamento, "indPag");
        p.tPag = Leitor.Codigo(TextoParaFormaPagamento, "tPag");
        p.vPag = Leitor.Valor("vPag");
        // Just card payments have this group; for the others the card fields keep the defaults of
        // the new entry. It comes after the payment's own fields because it moves the reader.
        if (Existe(2, "card")) {
            p.tpIntegra = Leitor.Codigo(TextoParaTpIntegra, "tpIntegra");
            p.CNPJ = Leitor.Texto("CNPJ");
            p.tBand = Leitor.Codigo(TextoParaBandeiraCartao, "tBand");
            p.cAut = Leitor.Texto("cAut");
        }
    }
}

void TNFeR::LerInfAdic() {
    if (!Existe(1, "infAdic")) return;
    TInfAdic& a = NFe.InfAdic;
    // Both free texts belong to infAdic itself and are read before the lists of observations.
    a.infAdFisco = Leitor.Texto("infAdFisco");
    a.infCpl = Leitor.Texto("infCpl");
    a.obsCont.Clear();
    for (int i = 1; Existe(2, "obsCont", i); ++i) {
        TobsContCollectionItem& o = a.obsCont.Add();
        // The field's name is an attribute of the obsCont start tag and its text is a child
        // element, so the two need different calls. No tag is named, so the attribute is sought in
        // the current group.
        o.xCampo = Leitor.rAtributo("xCampo=").ComoTexto();
        o.xTexto = Leitor.Texto("xTexto");
    }
    // Kept apart from obsCont although the shape is the same: these observations have their own
    // element and list.
    a.obsFisco.Clear();
    for (int i = 1; Existe(2, "obsFisco", i); ++i) {
        TobsFiscoCollectionItem& o = a.obsFisco.Add();
        o.xCampo = Leitor.rAtributo("xCampo=").ComoTexto();
        o.xTexto = Leitor.Texto("xTexto");
    }
    // Cleared like the other lists, so that a second read does not add to it.
    a.procRef.Clear();
    for (int i = 1; Existe(2, "procRef", i); ++i) {
        TprocRefCollectionItem& p = a.procRef.Add();
        p.nProc = Leitor.Texto("nProc");
        p.indProc = Leitor.Codigo(TextoParaIndicadorProcesso, "indProc");
    }
}

void TNFeR::LerExportaCompra() {
    // Export and purchase data are two independent groups, read together because both are short.
    // An absent one keeps its values. The element UFEmbarq differs in letter case from its field.
    if (Existe(1, "exporta")) {
        TExporta& e = NFe.exporta;
        e.UFembarq = Leitor.Texto("UFEmbarq");
        e.xLocEmbarq = Leitor.Texto("xLocEmbarq");
        e.UFSaidaPais = Leitor.Texto("UFSaidaPais");
        e.xLocExporta = Leitor.Texto("xLocExporta");
        e.xLocDespacho = Leitor.Texto("xLocDespacho");
    }
    if (Existe(1, "compra")) {
        NFe.compra.xNEmp = Leitor.Texto("xNEmp");
        NFe.compra.xPed = Leitor.Texto("xPed");
        NFe.compra.xCont = Leitor.Texto("xCont");
    }
}

void TNFeR::LerCana() {
    // Sugar cane supply data; without the group nothing is changed or cleared.
    if (!Existe(1, "cana")) return;
    TCana& c = NFe.cana;
    c.safra = Leitor.Texto("safra");
    c.ref = Leitor.Texto("ref");
    // The three quantities go through the ten-decimal reading, while the money values below use
    // the ordinary one.
    c.qTotMes = Leitor.Valor10("qTotMes");
    c.qTotAnt = Leitor.Valor10("qTotAnt");
    c.qTotGer = Leitor.Valor10("qTotGer");
    c.vFor = Leitor.Valor("vFor");
    c.vTotDed = Leitor.Valor("vTotDed");
    c.vLiqFor = Leitor.Valor("vLiqFor");
    c.fordia.Clear();
    for (int i = 1; Existe(2, "forDia", i); ++i) {
        TForDiaCollectionItem& d = c.fordia.Add();
        // The day is an attribute of the forDia start tag. It is read strictly, so a delivery
        // without a valid day ends the read instead of being stored as day 0.
        d.dia = InteiroEstrito(Leitor.rAtributo("dia=").ComoTexto());
        d.qtde = Leitor.Valor("qtde");
    }
    // Cleared like the other lists, so that a second read does not add to it.
    c.deduc.Clear();
    for (int i = 1; Existe(2, "deduc", i); ++i) {
        TDeducCollectionItem& d = c.deduc.Add();
        d.xDed = Leitor.Texto("xDed");
        d.vDed = Leitor.Valor("vDed");
    }
}

void TNFeR::LerAssinatura() {
    // Its values are the signature's, which closes the document: the group
    // starts there rather than being a copy of the whole text.
    const std::size_t inicio = Leitor.Arquivo.find("<Signature");
    // The reader's group is set directly, without a lookup by level. With no signature it is
    // emptied, since otherwise the reads below would search the group left by an earlier step.
    Leitor.Grupo = inicio == std::string::npos ? std::string() : Leitor.Arquivo.substr(inicio);
    TSignature& s = NFe.signature;
    // The attribute is sought in the Reference tag by name, as other elements of a signature can
    // carry attributes too. Unlike most groups, these four fields are assigned even when the
    // document is unsigned, so an earlier signature does not remain.
    s.URI = Leitor.rAtributo("URI=", "Reference").ComoTexto();
    s.DigestValue = Leitor.Texto("DigestValue");
    s.SignatureValue = Leitor.Texto("SignatureValue");
    s.X509Certificate = Leitor.Texto("X509Certificate");
}

void TNFeR::LerInfNFeSupl() {
    if (!Existe(1, "infNFeSupl")) return;
    // Taken raw because the address may stand in a CDATA section, which ConteudoComCDATA has to
    // see before any decoding.
    NFe.infNFeSupl.qrCode = ConteudoComCDATA(Leitor.Bruto("qrCode"));
    NFe.infNFeSupl.urlChave = Leitor.Texto("urlChave");
}

void TNFeR::LerProtNFe() {
    // A document not yet authorised has no protocol; procNFe then keeps what it held, and its
    // nProt is not cleared.
    if (!Existe(1, "protNFe")) return;
    // The reader is already on protNFe, which LerInfProt receives together with the structure to
    // fill.
    LerInfProt(Leitor, NFe.procNFe);
}

// ---------------------------------------------------------------------------

void TNFe::SetXMLString(const std::string& xml) {
    // The reader works directly on this object, which is not reset first: groups missing from the
    // text keep their earlier values. If an exception leaves LerXml, it passes on to the caller
    // and the fields read up to then stay changed.
    TNFeR leitor(*this);
    // The reader needs a string of its own because LerItens moves the text out of it and back
    // while reading; the caller's xml is not affected.
    leitor.Leitor.Arquivo = xml;
    leitor.LerXml();
}

}  // namespace pdv
