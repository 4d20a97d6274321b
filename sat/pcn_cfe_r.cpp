/*
 * Fills a sale from CF-e XML, whether that is sale data or an authorised document, and lets the
 * text decide if the old content is dropped first. LerXml takes the groups in order through the
 * shared Leitor: rExtrai narrows it to a group, and the field reads that follow work on that cut.
 * Items are the exception, since LerXml cuts each det out itself and hands it to LerItem, which
 * loads it into the same Leitor. The full text is therefore saved before the items and put back
 * before the totals.
 */
#include "sat/pcn_cfe_r.h"

#include "platform/errors.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"
#include "platform/versao.h"

namespace pdv::pcnCFeR {

namespace {

using enum TpcnTipoCampo;

// A version or number attribute: the value held stays when the attribute
// is absent, empty or no number.
double AtributoDecimal(TLeitor& l, const std::string& nome, double atual) {
    return TextoParaDoubleDef(l.rAtributo(nome).ComoTexto(), atual);
}

}  // namespace

bool TCFeR::LerXml() {
    // A reference to the reader's own text, not a copy, so it is used only before LerItem starts
    // replacing Arquivo.
    const std::string& texto = Leitor.Arquivo;
    // The quote character around versao is taken as the one used throughout the document, and
    // LerItem relies on it to find the item number. Without a single-quoted versao the double
    // quote is assumed.
    FAspas = texto.find("versao='") != std::string::npos ? '\'' : '"';

    // Only an authorised CF-e replaces the model; sale data adds to it.
    if (texto.find("<nserieSAT>") != std::string::npos) CFe.Clear();

    // Only receives the converters' success flag, which is not checked: an unknown code gives the
    // converter's result.
    bool ok = false;
    if (!Leitor.rExtrai(1, "infCFe").empty()) {
        pcnCFe::TInfCFe& inf = CFe.infCFe;
        inf.ID = IdentificadorSemPrefixoCFe(Leitor.rAtributo("Id").ComoTexto());
        inf.versao = AtributoDecimal(Leitor, "versao", inf.versao);
        inf.versaoDadosEnt = AtributoDecimal(Leitor, "versaoDadosEnt", inf.versaoDadosEnt);
        if (auto sb = TextoParaInteiro(Leitor.rAtributo("versaoSB").ComoTexto()))
            inf.versaoSB = static_cast<int>(*sb);
    }

    if (!Leitor.rExtrai(1, "ide").empty()) {
        LerIdeCFe(Leitor, CFe.ide);
        // Read here because the cancellation model's reader uses the same LerIdeCFe without this
        // field.
        CFe.ide.tpAmb = Leitor.Codigo(TextoParaTipoAmbiente, "tpAmb");
    }

    if (!Leitor.rExtrai(1, "emit").empty()) {
        pcnCFe::TEmit& emit = CFe.Emit;
        // The device's emitter data replace the terminal's only where given.
        auto substituir = [](std::string& campo, const std::string& valor) {
            // Text made only of whitespace counts as not given, so the emitter data held are not
            // blanked.
            const std::string t = Trim(valor);
            if (!t.empty()) campo = t;
        };
        substituir(emit.CNPJ, Leitor.rCampoCNPJCPF());
        substituir(emit.xNome, Leitor.Texto("xNome"));
        substituir(emit.xFant, Leitor.Texto("xFant"));
        substituir(emit.IE, Leitor.Texto("IE"));
        substituir(emit.IM, Leitor.Texto("IM"));
        // The test for empty text keeps the held regime when the tag is absent; converting the
        // empty text would overwrite it.
        if (std::string c = Leitor.Texto("cRegTrib"); !c.empty()) emit.cRegTrib = TextoParaRegTrib(ok, c);
        if (std::string c = Leitor.Texto("cRegTribISSQN"); !c.empty())
            emit.cRegTribISSQN = TextoParaRegTribISSQN(ok, c);
        if (std::string c = Leitor.Texto("indRatISSQN"); !c.empty())
            emit.indRatISSQN = TextoParaIndRatISSQN(ok, c);
        LerEnderEmitCFe(Leitor, emit.EnderEmit);
    }

    if (!Leitor.rExtrai(1, "dest").empty()) {
        // Unlike the emitter, a consumer group replaces both fields, so a missing xNome empties
        // the name held.
        CFe.Dest.CNPJCPF = Leitor.rCampoCNPJCPF();
        CFe.Dest.xNome = Leitor.Texto("xNome");
    }

    if (!Leitor.rExtrai(1, "entrega").empty()) {
        pcnCFe::TEntrega& e = CFe.Entrega;
        e.xLgr = Leitor.Texto("xLgr");
        e.nro = Leitor.Texto("nro");
        e.xCpl = Leitor.Texto("xCpl");
        e.xBairro = Leitor.Texto("xBairro");
        e.xMun = Leitor.Texto("xMun");
        e.UF = Leitor.Texto("UF");
    }

    // Items: each det between the first item and the totals, in text order,
    // read on its own.
    const std::string documento = Leitor.Arquivo;
    const std::size_t inicio = documento.find("<det nItem=");
    const std::size_t fim = documento.find("<total");
    // Both marks are needed, in this order: without a totals group after the first item, no item
    // is read.
    if (inicio != std::string::npos && fim != std::string::npos && fim > inicio) {
        std::string trecho = documento.substr(inicio, fim - inicio);
        for (std::size_t p = trecho.find("<det nItem="); p != std::string::npos;
             p = trecho.find("<det nItem=")) {
            // Each pass removes the item it found, so the next search starts afresh on a shorter
            // text and the loop must end. The 6 is the length of "</det>", which keeps the closing
            // tag with the item. Without a closing tag the rest of the stretch becomes one last
            // item.
            const std::size_t fimItem = trecho.find("</det>", p);
            const std::string item =
                fimItem == std::string::npos ? trecho.substr(p) : trecho.substr(p, fimItem + 6 - p);
            trecho.erase(p, item.size());
            LerItem(item);
        }
    }
    // Restores the whole document, because Arquivo now holds the last item and the groups below
    // would not be found in it.
    Leitor.Arquivo = documento;

    if (!Leitor.rExtrai(1, "total").empty()) {
        pcnCFe::TTotal& t = CFe.Total;
        // Read before the level 2 cuts, which narrow the reader to one subgroup. Tags such as vPIS
        // and vCOFINS occur in both ICMSTot and ISSQNtot, so each set must be read right after its
        // own cut.
        t.vCFe = Leitor.Valor("vCFe");
        t.vCFeLei12741 = Leitor.Valor("vCFeLei12741");
        if (!Leitor.rExtrai(2, "ICMSTot").empty()) {
            pcnCFe::TICMSTot& i = t.ICMSTot;
            i.vICMS = Leitor.Valor("vICMS");
            i.vProd = Leitor.Valor("vProd");
            i.vDesc = Leitor.Valor("vDesc");
            i.vPIS = Leitor.Valor("vPIS");
            i.vCOFINS = Leitor.Valor("vCOFINS");
            i.vPISST = Leitor.Valor("vPISST");
            i.vCOFINSST = Leitor.Valor("vCOFINSST");
            i.vOutro = Leitor.Valor("vOutro");
        }
        if (!Leitor.rExtrai(2, "ISSQNtot").empty()) {
            pcnCFe::TISSQNtot& s = t.ISSQNtot;
            s.vBC = Leitor.Valor("vBC");
            s.vISS = Leitor.Valor("vISS");
            s.vPIS = Leitor.Valor("vPIS");
            s.vCOFINS = Leitor.Valor("vCOFINS");
            s.vPISST = Leitor.Valor("vPISST");
            s.vCOFINSST = Leitor.Valor("vCOFINSST");
        }
        if (!Leitor.rExtrai(2, "DescAcrEntr").empty()) {
            t.DescAcrEntr.vDescSubtot = Leitor.Valor("vDescSubtot");
            t.DescAcrEntr.vAcresSubtot = Leitor.Valor("vAcresSubtot");
        }
    }

    if (!Leitor.rExtrai(1, "pgto").empty()) {
        // The change has to be read before the loop, which moves the reader on to the single MP
        // groups.
        CFe.Pagto.vTroco = Leitor.Valor("vTroco");
        // n selects the nth MP group, and the first empty result ends the list. Payments are
        // appended, so with sale data those already held remain.
        for (int n = 1; !Leitor.rExtrai(1, "MP", "", n).empty(); ++n) {
            pcnCFe::TMPCollectionItem& mp = CFe.Pagto.Add();
            mp.cMP = Leitor.Codigo(TextoParaCodigoMP, "cMP");
            mp.vMP = Leitor.Valor("vMP");
            mp.cAdmC = Leitor.Inteiro32("cAdmC");
        }
    }

    if (!Leitor.rExtrai(1, "infAdic").empty()) {
        CFe.InfAdic.infCpl = Leitor.Texto("infCpl");
        LerObsFiscoCFe(Leitor, CFe.InfAdic.obsFisco);
    }

    LerAssinaturaCFe(Leitor, CFe.signature);
    // Problems are not reported through the result: an item number that cannot be read, for one,
    // raises instead.
    return true;
}

void TCFeR::LerItem(const std::string& textoItem) {
    // The number between the quotes after nItem=; written with the other
    // quote character it is no number.
    const std::string marca = std::string("nItem=") + FAspas;
    // For an item opening with nItem="3" the text between the quotes is 3. If the closing quote is
    // missing, everything to the end is taken, which then fails as a number.
    std::string numero;
    if (const std::size_t p = textoItem.find(marca); p != std::string::npos) {
        const std::size_t q = textoItem.find(FAspas, p + marca.size());
        numero = textoItem.substr(p + marca.size(),
                                  q == std::string::npos ? std::string::npos : q - p - marca.size());
    }
    const std::optional<long long> nItem = TextoParaInteiro(numero);
    // Checked before the item is added, so a bad number leaves no empty item behind; items read
    // earlier stay in the model.
    if (!nItem) throw EConvertError("'" + numero + "' não é um número de item válido");

    // Overwrites the reader's document. LerXml kept its own copy and restores it after the last
    // item.
    Leitor.Arquivo = textoItem;
    // An item cut short (no "</det>" before the totals) is read as it is.
    if (Leitor.rExtrai(1, "det").empty()) Leitor.Nivel[1] = Leitor.Grupo = textoItem;
    bool ok = false;
    pcnCFe::TDetCollectionItem& item = CFe.Det.Add();
    item.nItem = static_cast<int>(*nItem);
    // Read while the reader still stands on the whole det group, before it is narrowed to prod.
    item.infAdProd = Leitor.Texto("infAdProd");

    if (!Leitor.rExtrai(2, "prod").empty()) {
        pcnCFe::TProd& p = item.Prod;
        p.cProd = Leitor.Texto("cProd");
        p.cEAN = Leitor.Texto("cEAN");
        p.xProd = Leitor.Texto("xProd");
        p.NCM = Leitor.Texto("NCM");
        // CEST is read only from layout 0.08 on, compared as 8 hundredths. The version comes from
        // the model, so infCFe has to be read before the items; if the attribute was absent, the
        // version already held decides.
        if (VersaoParaCentesimos(CFe.infCFe.versaoDadosEnt) >= 8) p.CEST = Leitor.Texto("CEST");
        p.CFOP = Leitor.Bruto("CFOP");
        p.uCom = Leitor.Texto("uCom");
        p.qCom = Leitor.Valor("qCom");
        p.vUnCom = Leitor.Valor10("vUnCom");
        p.vProd = Leitor.Valor("vProd");
        p.indRegra = Leitor.Codigo(TextoParaIndRegra, "indRegra");
        // The XML has no field of its own for fuel here, so the flag follows from the truncation
        // rule. The INI form reads it from a separate key.
        p.EhCombustivel = p.indRegra == TpcnindRegra::irTruncamento;
        p.vDesc = Leitor.Valor("vDesc");
        p.vOutro = Leitor.Valor("vOutro");
        p.vItem = Leitor.Valor("vItem");
        p.vRatDesc = Leitor.Valor("vRatDesc");
        p.vRatAcr = Leitor.Valor("vRatAcr");
        // Runs after the other product fields, because each level 3 cut moves the reader from prod
        // to a single note.
        for (int n = 1; !Leitor.rExtrai(3, "obsFiscoDet", "", n).empty(); ++n) {
            pcnCFe::TobsFiscoDetCollectionItem& obs = p.obsFiscoDet.Add();
            obs.xCampoDet = Leitor.rAtributo("xCampoDet").ComoTexto();
            obs.xTextoDet = Leitor.Texto("xTextoDet");
        }
    }

    if (!Leitor.rExtrai(2, "imposto").empty()) {
        pcnCFe::TImposto& imp = item.Imposto;
        // Belongs to imposto itself, so it is read before the first tax group is cut out.
        imp.vItem12741 = Leitor.Valor("vItem12741");
        if (!Leitor.rExtrai(3, "ICMS").empty()) {
            imp.ICMS.orig = Leitor.Codigo(TextoParaOrigemMercadoria, "Orig");
            imp.ICMS.CST = Leitor.Codigo(TextoParaCSTIcms, "CST");
            // Through its number: an absent CSOSN is 0, which is no code.
            imp.ICMS.CSOSN = TextoParaCSOSNIcms(ok, std::to_string(Leitor.Inteiro32("CSOSN")));
            imp.ICMS.pICMS = Leitor.Valor("pICMS");
            imp.ICMS.vICMS = Leitor.Valor("vICMS");
        }
        // The tax groups repeat tag names such as CST, vBC and qBCProd, so every read depends on
        // the cut just above it. A group that is absent leaves its part of the new item as
        // created.
        if (!Leitor.rExtrai(3, "PIS").empty()) {
            imp.PIS.CST = Leitor.Codigo(TextoParaCstPis, "CST");
            imp.PIS.vBC = Leitor.Valor("vBC");
            imp.PIS.pPIS = Leitor.Valor("pPIS");
            imp.PIS.vPIS = Leitor.Valor("vPIS");
            imp.PIS.qBCProd = Leitor.Valor("qBCProd");
            imp.PIS.vAliqProd = Leitor.Valor("vAliqProd");
        }
        if (!Leitor.rExtrai(3, "PISST").empty()) {
            imp.PISST.vBc = Leitor.Valor("vBC");
            imp.PISST.pPis = Leitor.Valor("pPIS");
            imp.PISST.qBCProd = Leitor.Valor("qBCProd");
            imp.PISST.vAliqProd = Leitor.Valor("vAliqProd");
            imp.PISST.vPIS = Leitor.Valor("vPIS");
        }
        if (!Leitor.rExtrai(3, "COFINS").empty()) {
            imp.COFINS.CST = Leitor.Codigo(TextoParaCstCofins, "CST");
            imp.COFINS.vBC = Leitor.Valor("vBC");
            imp.COFINS.pCOFINS = Leitor.Valor("pCOFINS");
            imp.COFINS.qBCProd = Leitor.Valor("qBCProd");
            imp.COFINS.vAliqProd = Leitor.Valor("vAliqProd");
            imp.COFINS.vCOFINS = Leitor.Valor("vCOFINS");
        }
        if (!Leitor.rExtrai(3, "COFINSST").empty()) {
            imp.COFINSST.vBC = Leitor.Valor("vBC");
            imp.COFINSST.pCOFINS = Leitor.Valor("pCOFINS");
            imp.COFINSST.qBCProd = Leitor.Valor("qBCProd");
            imp.COFINSST.vAliqProd = Leitor.Valor("vAliqProd");
            imp.COFINSST.vCOFINS = Leitor.Valor("vCOFINS");
        }
        if (!Leitor.rExtrai(3, "ISSQN").empty()) {
            pcnCFe::TISSQN& iss = imp.ISSQN;
            iss.vDeducISSQN = Leitor.Valor("vDeducISSQN");
            iss.vBC = Leitor.Valor("vBC");
            iss.vAliq = Leitor.Valor("vAliq");
            iss.vISSQN = Leitor.Valor("vISSQN");
            iss.cMunFG = Leitor.Inteiro32("cMunFG");
            iss.cListServ = Leitor.Texto("cListServ");
            iss.cServTribMun = Leitor.Texto("cServTribMun");
            iss.cNatOp = Leitor.Inteiro32("cNatOp");
            // An absent tag reads as 0 and reaches the converter as "0", the same default the INI
            // form uses, so both forms agree on an absent indicator.
            iss.indIncFisc = TextoParaIndIncentivo(ok, std::to_string(Leitor.Inteiro32("indIncFisc")));
        }
    }
}

}  // namespace pdv::pcnCFeR
