#include "sat/pcn_cfe_r.h"

#include "platform/errors.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"
#include "platform/versao.h"

namespace pdv::pcnCFeR {

namespace {

using enum TpcnTipoCampo;

std::string Texto(TLeitor& l, const std::string& tag) { return l.rCampo(tcStr, tag).ComoTexto(); }

int Inteiro(TLeitor& l, const std::string& tag) { return LerInteiroCFe(l, tag); }

Currency Valor(TLeitor& l, const std::string& tag) { return l.rCampo(tcDe4, tag).ComoCurrency(); }

// A version or number attribute: the value held stays when the attribute
// is absent, empty or no number.
double AtributoDecimal(TLeitor& l, const std::string& nome, double atual) {
    return TextoParaDoubleDef(l.rAtributo(nome).ComoTexto(), atual);
}

}  // namespace

bool TCFeR::LerXml() {
    const std::string& texto = Leitor.Arquivo;
    FAspas = texto.find("versao='") != std::string::npos ? '\'' : '"';

    // Only an authorised CF-e replaces the model; sale data adds to it.
    if (texto.find("<nserieSAT>") != std::string::npos) CFe.Clear();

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
        CFe.ide.tpAmb = TextoParaTipoAmbiente(ok, Texto(Leitor, "tpAmb"));
    }

    if (!Leitor.rExtrai(1, "emit").empty()) {
        pcnCFe::TEmit& emit = CFe.Emit;
        // The device's emitter data replace the terminal's only where given.
        auto substituir = [](std::string& campo, const std::string& valor) {
            const std::string t = Trim(valor);
            if (!t.empty()) campo = t;
        };
        substituir(emit.CNPJ, Leitor.rCampoCNPJCPF());
        substituir(emit.xNome, Texto(Leitor, "xNome"));
        substituir(emit.xFant, Texto(Leitor, "xFant"));
        substituir(emit.IE, Texto(Leitor, "IE"));
        substituir(emit.IM, Texto(Leitor, "IM"));
        if (std::string c = Texto(Leitor, "cRegTrib"); !c.empty()) emit.cRegTrib = TextoParaRegTrib(ok, c);
        if (std::string c = Texto(Leitor, "cRegTribISSQN"); !c.empty())
            emit.cRegTribISSQN = TextoParaRegTribISSQN(ok, c);
        if (std::string c = Texto(Leitor, "indRatISSQN"); !c.empty())
            emit.indRatISSQN = TextoParaIndRatISSQN(ok, c);
        LerEnderEmitCFe(Leitor, emit.EnderEmit);
    }

    if (!Leitor.rExtrai(1, "dest").empty()) {
        CFe.Dest.CNPJCPF = Leitor.rCampoCNPJCPF();
        CFe.Dest.xNome = Texto(Leitor, "xNome");
    }

    if (!Leitor.rExtrai(1, "entrega").empty()) {
        pcnCFe::TEntrega& e = CFe.Entrega;
        e.xLgr = Texto(Leitor, "xLgr");
        e.nro = Texto(Leitor, "nro");
        e.xCpl = Texto(Leitor, "xCpl");
        e.xBairro = Texto(Leitor, "xBairro");
        e.xMun = Texto(Leitor, "xMun");
        e.UF = Texto(Leitor, "UF");
    }

    // Items: each det between the first item and the totals, in text order,
    // read on its own.
    const std::string documento = Leitor.Arquivo;
    const std::size_t inicio = documento.find("<det nItem=");
    const std::size_t fim = documento.find("<total");
    if (inicio != std::string::npos && fim != std::string::npos && fim > inicio) {
        std::string trecho = documento.substr(inicio, fim - inicio);
        for (std::size_t p = trecho.find("<det nItem="); p != std::string::npos;
             p = trecho.find("<det nItem=")) {
            const std::size_t fimItem = trecho.find("</det>", p);
            const std::string item =
                fimItem == std::string::npos ? trecho.substr(p) : trecho.substr(p, fimItem + 6 - p);
            trecho.erase(p, item.size());
            LerItem(item);
        }
    }
    Leitor.Arquivo = documento;

    if (!Leitor.rExtrai(1, "total").empty()) {
        pcnCFe::TTotal& t = CFe.Total;
        t.vCFe = Valor(Leitor, "vCFe");
        t.vCFeLei12741 = Valor(Leitor, "vCFeLei12741");
        if (!Leitor.rExtrai(2, "ICMSTot").empty()) {
            pcnCFe::TICMSTot& i = t.ICMSTot;
            i.vICMS = Valor(Leitor, "vICMS");
            i.vProd = Valor(Leitor, "vProd");
            i.vDesc = Valor(Leitor, "vDesc");
            i.vPIS = Valor(Leitor, "vPIS");
            i.vCOFINS = Valor(Leitor, "vCOFINS");
            i.vPISST = Valor(Leitor, "vPISST");
            i.vCOFINSST = Valor(Leitor, "vCOFINSST");
            i.vOutro = Valor(Leitor, "vOutro");
        }
        if (!Leitor.rExtrai(2, "ISSQNtot").empty()) {
            pcnCFe::TISSQNtot& s = t.ISSQNtot;
            s.vBC = Valor(Leitor, "vBC");
            s.vISS = Valor(Leitor, "vISS");
            s.vPIS = Valor(Leitor, "vPIS");
            s.vCOFINS = Valor(Leitor, "vCOFINS");
            s.vPISST = Valor(Leitor, "vPISST");
            s.vCOFINSST = Valor(Leitor, "vCOFINSST");
        }
        if (!Leitor.rExtrai(2, "DescAcrEntr").empty()) {
            t.DescAcrEntr.vDescSubtot = Valor(Leitor, "vDescSubtot");
            t.DescAcrEntr.vAcresSubtot = Valor(Leitor, "vAcresSubtot");
        }
    }

    if (!Leitor.rExtrai(1, "pgto").empty()) {
        CFe.Pagto.vTroco = Valor(Leitor, "vTroco");
        for (int n = 1; !Leitor.rExtrai(1, "MP", "", n).empty(); ++n) {
            pcnCFe::TMPCollectionItem& mp = CFe.Pagto.Add();
            mp.cMP = TextoParaCodigoMP(ok, Texto(Leitor, "cMP"));
            mp.vMP = Valor(Leitor, "vMP");
            mp.cAdmC = Inteiro(Leitor, "cAdmC");
        }
    }

    if (!Leitor.rExtrai(1, "infAdic").empty()) {
        CFe.InfAdic.infCpl = Texto(Leitor, "infCpl");
        LerObsFiscoCFe(Leitor, CFe.InfAdic.obsFisco);
    }

    LerAssinaturaCFe(Leitor, CFe.signature);
    return true;
}

void TCFeR::LerItem(const std::string& textoItem) {
    // The number between the quotes after nItem=; written with the other
    // quote character it is no number.
    const std::string marca = std::string("nItem=") + FAspas;
    std::string numero;
    if (const std::size_t p = textoItem.find(marca); p != std::string::npos) {
        const std::size_t q = textoItem.find(FAspas, p + marca.size());
        numero = textoItem.substr(p + marca.size(),
                                  q == std::string::npos ? std::string::npos : q - p - marca.size());
    }
    const std::optional<long long> nItem = TextoParaInteiro(numero);
    if (!nItem) throw EConvertError("'" + numero + "' não é um número de item válido");

    Leitor.Arquivo = textoItem;
    // An item cut short (no "</det>" before the totals) is read as it is.
    if (Leitor.rExtrai(1, "det").empty()) Leitor.Nivel[1] = Leitor.Grupo = textoItem;
    bool ok = false;
    pcnCFe::TDetCollectionItem& item = CFe.Det.Add();
    item.nItem = static_cast<int>(*nItem);
    item.infAdProd = Texto(Leitor, "infAdProd");

    if (!Leitor.rExtrai(2, "prod").empty()) {
        pcnCFe::TProd& p = item.Prod;
        p.cProd = Texto(Leitor, "cProd");
        p.cEAN = Texto(Leitor, "cEAN");
        p.xProd = Texto(Leitor, "xProd");
        p.NCM = Texto(Leitor, "NCM");
        if (VersaoParaCentesimos(CFe.infCFe.versaoDadosEnt) >= 8) p.CEST = Texto(Leitor, "CEST");
        p.CFOP = Leitor.rCampo(tcEsp, "CFOP").ComoTexto();
        p.uCom = Texto(Leitor, "uCom");
        p.qCom = Valor(Leitor, "qCom");
        p.vUnCom = Leitor.rCampo(tcDe10, "vUnCom").ComoDecimal10();
        p.vProd = Valor(Leitor, "vProd");
        p.indRegra = TextoParaIndRegra(ok, Texto(Leitor, "indRegra"));
        p.EhCombustivel = p.indRegra == TpcnindRegra::irTruncamento;
        p.vDesc = Valor(Leitor, "vDesc");
        p.vOutro = Valor(Leitor, "vOutro");
        p.vItem = Valor(Leitor, "vItem");
        p.vRatDesc = Valor(Leitor, "vRatDesc");
        p.vRatAcr = Valor(Leitor, "vRatAcr");
        for (int n = 1; !Leitor.rExtrai(3, "obsFiscoDet", "", n).empty(); ++n) {
            pcnCFe::TobsFiscoDetCollectionItem& obs = p.obsFiscoDet.Add();
            obs.xCampoDet = Leitor.rAtributo("xCampoDet").ComoTexto();
            obs.xTextoDet = Texto(Leitor, "xTextoDet");
        }
    }

    if (!Leitor.rExtrai(2, "imposto").empty()) {
        pcnCFe::TImposto& imp = item.Imposto;
        imp.vItem12741 = Valor(Leitor, "vItem12741");
        if (!Leitor.rExtrai(3, "ICMS").empty()) {
            imp.ICMS.orig = TextoParaOrigemMercadoria(ok, Texto(Leitor, "Orig"));
            imp.ICMS.CST = TextoParaCSTIcms(ok, Texto(Leitor, "CST"));
            // Through its number: an absent CSOSN is 0, which is no code.
            imp.ICMS.CSOSN = TextoParaCSOSNIcms(ok, std::to_string(Inteiro(Leitor, "CSOSN")));
            imp.ICMS.pICMS = Valor(Leitor, "pICMS");
            imp.ICMS.vICMS = Valor(Leitor, "vICMS");
        }
        if (!Leitor.rExtrai(3, "PIS").empty()) {
            imp.PIS.CST = TextoParaCstPis(ok, Texto(Leitor, "CST"));
            imp.PIS.vBC = Valor(Leitor, "vBC");
            imp.PIS.pPIS = Valor(Leitor, "pPIS");
            imp.PIS.vPIS = Valor(Leitor, "vPIS");
            imp.PIS.qBCProd = Valor(Leitor, "qBCProd");
            imp.PIS.vAliqProd = Valor(Leitor, "vAliqProd");
        }
        if (!Leitor.rExtrai(3, "PISST").empty()) {
            imp.PISST.vBc = Valor(Leitor, "vBC");
            imp.PISST.pPis = Valor(Leitor, "pPIS");
            imp.PISST.qBCProd = Valor(Leitor, "qBCProd");
            imp.PISST.vAliqProd = Valor(Leitor, "vAliqProd");
            imp.PISST.vPIS = Valor(Leitor, "vPIS");
        }
        if (!Leitor.rExtrai(3, "COFINS").empty()) {
            imp.COFINS.CST = TextoParaCstCofins(ok, Texto(Leitor, "CST"));
            imp.COFINS.vBC = Valor(Leitor, "vBC");
            imp.COFINS.pCOFINS = Valor(Leitor, "pCOFINS");
            imp.COFINS.qBCProd = Valor(Leitor, "qBCProd");
            imp.COFINS.vAliqProd = Valor(Leitor, "vAliqProd");
            imp.COFINS.vCOFINS = Valor(Leitor, "vCOFINS");
        }
        if (!Leitor.rExtrai(3, "COFINSST").empty()) {
            imp.COFINSST.vBC = Valor(Leitor, "vBC");
            imp.COFINSST.pCOFINS = Valor(Leitor, "pCOFINS");
            imp.COFINSST.qBCProd = Valor(Leitor, "qBCProd");
            imp.COFINSST.vAliqProd = Valor(Leitor, "vAliqProd");
            imp.COFINSST.vCOFINS = Valor(Leitor, "vCOFINS");
        }
        if (!Leitor.rExtrai(3, "ISSQN").empty()) {
            pcnCFe::TISSQN& iss = imp.ISSQN;
            iss.vDeducISSQN = Valor(Leitor, "vDeducISSQN");
            iss.vBC = Valor(Leitor, "vBC");
            iss.vAliq = Valor(Leitor, "vAliq");
            iss.vISSQN = Valor(Leitor, "vISSQN");
            iss.cMunFG = Inteiro(Leitor, "cMunFG");
            iss.cListServ = Texto(Leitor, "cListServ");
            iss.cServTribMun = Texto(Leitor, "cServTribMun");
            iss.cNatOp = Inteiro(Leitor, "cNatOp");
            iss.indIncFisc = TextoParaIndIncentivo(ok, std::to_string(Inteiro(Leitor, "indIncFisc")));
        }
    }
}

}  // namespace pdv::pcnCFeR
