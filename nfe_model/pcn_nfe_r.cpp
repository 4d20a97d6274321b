#include "nfe_model/pcn_nfe_r.h"

#include <limits>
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
    std::optional<long long> v = TextoParaInteiro(texto);
    if (!v) throw EConvertError("'" + texto + "' não é um número inteiro válido");
    return static_cast<int>(*v);
}

TDateTime ComoData(const TValorCampo& v) {
    if (const auto* dt = std::get_if<TDateTime>(&v.Dados())) return *dt;
    return {};
}

// The text of an element's content: CDATA sections as they stand, the rest
// with its entities decoded; trimmed.
std::string ConteudoComCDATA(const std::string& bruto) {
    static const std::string abre = "<![CDATA[", fecha = "]]>";
    if (bruto.find(abre) == std::string::npos) return DecodificarEntidadesXML(bruto);
    std::string r;
    std::size_t p = 0;
    while (p < bruto.size()) {
        std::size_t a = bruto.find(abre, p);
        if (a == std::string::npos) {
            r += DecodificarEntidadesXML(bruto.substr(p));
            break;
        }
        r += DecodificarEntidadesXML(bruto.substr(p, a - p));
        std::size_t inicio = a + abre.size();
        std::size_t f = bruto.find(fecha, inicio);
        if (f == std::string::npos) {
            r += bruto.substr(inicio);
            break;
        }
        r += bruto.substr(inicio, f - inicio);
        p = f + fecha.size();
    }
    return Trim(r);
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading kinds.

std::string TNFeR::Texto(const std::string& tag) { return Leitor.rCampo(tcStr, tag).ComoTexto(); }

std::string TNFeR::Bruto(const std::string& tag) { return Leitor.rCampo(tcEsp, tag).ComoTexto(); }

int TNFeR::Inteiro(const std::string& tag) {
    // Digits beyond the 32 bits of the field read as 0, as no digits do.
    std::int64_t v = Leitor.rCampo(tcInt, tag).ComoInteiro();
    return v > std::numeric_limits<int>::max() ? 0 : static_cast<int>(v);
}

Currency TNFeR::Valor(const std::string& tag) { return Leitor.rCampo(tcDe4, tag).ComoCurrency(); }

TDecimal10 TNFeR::Valor10(const std::string& tag) { return Leitor.rCampo(tcDe10, tag).ComoDecimal10(); }

TDateTime TNFeR::Data(const std::string& tag) { return ComoData(Leitor.rCampo(tcDat, tag)); }

void TNFeR::DataHora(const std::string& tag, TDateTime& dataHora, std::optional<int>& offsetMinutos) {
    // The wall time as written and its offset beside it, so that the writer
    // writes the same instant back and a store converts it to local time.
    const TDataHoraISO lido = Leitor.rCampoComOffset(tcDatHor, tag);
    dataHora = lido.DataHora;
    offsetMinutos = lido.OffsetMinutos;
}

TDateTime TNFeR::Hora(const std::string& tag) { return ComoData(Leitor.rCampo(tcHor, tag)); }

// ---------------------------------------------------------------------------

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
    const std::size_t fim = inicio == std::string::npos ? inicio : Leitor.Arquivo.find('>', inicio);
    Leitor.Grupo = Leitor.Arquivo.substr(0, fim == std::string::npos ? fim : fim + 1);
    NFe.infNFe.ID = Leitor.rAtributo("Id=", "infNFe").ComoTexto();
    if (ExtrairDigitos(NFe.infNFe.ID).empty()) throw std::runtime_error("Não encontrei o atributo: Id");
    const int versao = VersaoParaCentesimos(Leitor.rAtributo("versao=", "infNFe").ComoTexto());
    if (versao < 0) throw std::runtime_error("Não encontrei o atributo: versao");
    NFe.infNFe.Versao = versao / 100.0;
    FVersao = NFe.infNFe.ObterVersao();
}

void TNFeR::LerIde() {
    if (!Existe(1, "ide")) return;
    TIde& ide = NFe.Ide;
    ide.cUF = Inteiro("cUF");
    ide.cNF = Inteiro("cNF");
    if (ide.cNF == 0) ide.cNF = -2;  // the all-zero code
    ide.natOp = Texto("natOp");
    ide.indPag = Codigo(TextoParaIndicadorPagamento, "indPag");
    ide.modelo = Inteiro("mod");
    ide.serie = Inteiro("serie");
    ide.nNF = Inteiro("nNF");
    if (FVersao >= 3.0) {
        DataHora("dhEmi", ide.dEmi, ide.dEmiOffsetMinutos);
        DataHora("dhSaiEnt", ide.dSaiEnt, ide.dSaiEntOffsetMinutos);
    } else {
        ide.dEmi = Data("dEmi");
        ide.dSaiEnt = Data("dSaiEnt");
        ide.hSaiEnt = Hora("hSaiEnt");
    }
    ide.tpNF = Codigo(TextoParaTipoNFe, "tpNF");
    if (FVersao >= 3.0) ide.idDest = Codigo(TextoParaDestinoOperacao, "idDest");
    ide.cMunFG = Inteiro("cMunFG");
    ide.tpImp = Codigo(TextoParaTipoImpressao, "tpImp");
    ide.tpEmis = Codigo(TextoParaTipoEmissao, "tpEmis");
    ide.cDV = Inteiro("cDV");
    ide.tpAmb = Codigo(TextoParaTipoAmbiente, "tpAmb");
    ide.finNFe = Codigo(TextoParaFinalidadeNFe, "finNFe");
    if (FVersao >= 3.0) {
        ide.indFinal = Codigo(TextoParaConsumidorFinal, "indFinal");
        ide.indPres = Codigo(TextoParaPresencaComprador, "indPres");
    }
    ide.procEmi = Codigo(TextoParaProcessoEmissao, "procEmi");
    ide.verProc = Texto("verProc");
    DataHora("dhCont", ide.dhCont, ide.dhContOffsetMinutos);
    ide.xJust = Texto("xJust");
    LerNFref();
}

void TNFeR::LerNFref() {
    TNFrefCollection& lista = NFe.Ide.NFref;
    lista.Clear();
    for (int i = 1; Existe(2, "NFref", i); ++i) {
        TNFrefCollectionItem& ref = lista.Add();
        ref.refNFe = Bruto("refNFe");
        // The groups are not cut: their fields are the first of the NFref.
        if (!Bruto("refNF").empty()) {
            ref.RefNF.cUF = Inteiro("cUF");
            ref.RefNF.AAMM = Bruto("AAMM");
            ref.RefNF.CNPJ = Bruto("CNPJ");
            ref.RefNF.modelo = Inteiro("mod");
            ref.RefNF.serie = Inteiro("serie");
            ref.RefNF.nNF = Inteiro("nNF");
        }
        if (!Bruto("refNFP").empty()) {
            ref.RefNFP.cUF = Inteiro("cUF");
            ref.RefNFP.AAMM = Bruto("AAMM");
            ref.RefNFP.CNPJCPF = Leitor.rCampoCNPJCPF();
            ref.RefNFP.IE = Bruto("IE");
            ref.RefNFP.modelo = std::to_string(Inteiro("mod"));
            ref.RefNFP.serie = Inteiro("serie");
            ref.RefNFP.nNF = Inteiro("nNF");
        }
        ref.refCTe = Bruto("refCTe");
        ref.RefECF.modelo = Codigo(TextoParaECFModRef, "mod");
        ref.RefECF.nECF = Texto("nECF");
        ref.RefECF.nCOO = Texto("nCOO");
    }
}

template <class TEndereco>
void TNFeR::LerEndereco(TEndereco& e) {
    e.xLgr = Texto("xLgr");
    e.nro = Texto("nro");
    e.xCpl = Texto("xCpl");
    e.xBairro = Texto("xBairro");
    e.cMun = Inteiro("cMun");
    e.xMun = Texto("xMun");
    e.UF = Texto("UF");
    e.CEP = Inteiro("CEP");
    e.cPais = Inteiro("cPais");
    if (e.cPais == 0) e.cPais = 1058;
    e.xPais = Texto("xPais");
    if (e.xPais.empty()) e.xPais = "BRASIL";
    e.fone = Texto("fone");
}

void TNFeR::LerEmit() {
    if (!Existe(1, "emit")) return;
    TEmit& emit = NFe.Emit;
    emit.CNPJCPF = Leitor.rCampoCNPJCPF();
    emit.xNome = Texto("xNome");
    emit.xFant = Texto("xFant");
    emit.IE = Texto("IE");
    emit.IEST = Texto("IEST");
    emit.IM = Texto("IM");
    emit.CNAE = Texto("CNAE");
    emit.CRT = Codigo(TextoParaCRT, "CRT");
    if (Existe(2, "enderEmit")) LerEndereco(emit.EnderEmit);
}

void TNFeR::LerAvulsa() {
    if (!Existe(1, "avulsa")) return;
    TAvulsa& a = NFe.Avulsa;
    a.CNPJ = Texto("CNPJ");
    a.xOrgao = Texto("xOrgao");
    a.matr = Texto("matr");
    a.xAgente = Texto("xAgente");
    a.fone = Texto("fone");
    a.UF = Texto("UF");
    a.nDAR = Texto("nDAR");
    a.dEmi = Data("dEmi");
    a.vDAR = Valor("vDAR");
    a.repEmi = Texto("repEmi");
    a.dPag = Data("dPag");
}

void TNFeR::LerDest() {
    TDest& dest = NFe.Dest;
    if (!Existe(1, "dest")) {
        dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
        return;
    }
    dest.CNPJCPF = Leitor.rCampoCNPJCPF();
    if (FVersao >= 3.0) dest.idEstrangeiro = Texto("idEstrangeiro");
    dest.xNome = Texto("xNome");
    if (FVersao >= 3.0) dest.indIEDest = Codigo(TextoParaIndIEDest, "indIEDest");
    dest.IE = Texto("IE");
    dest.ISUF = Texto("ISUF");
    if (FVersao >= 3.0) dest.IM = Texto("IM");
    dest.Email = Texto("email");
    if (Existe(2, "enderDest")) LerEndereco(dest.EnderDest);
}

void TNFeR::LerRetiradaEntrega() {
    auto ler = [this](auto& local) {
        local.CNPJCPF = Leitor.rCampoCNPJCPF();
        local.xLgr = Texto("xLgr");
        local.nro = Texto("nro");
        local.xCpl = Texto("xCpl");
        local.xBairro = Texto("xBairro");
        local.cMun = Inteiro("cMun");
        local.xMun = Texto("xMun");
        local.UF = Texto("UF");
    };
    if (Existe(1, "retirada")) ler(NFe.Retirada);
    if (Existe(1, "entrega")) ler(NFe.Entrega);
}

void TNFeR::LerAutXML() {
    NFe.autXML.Clear();
    for (int i = 1; Existe(1, "autXML", i); ++i) NFe.autXML.Add().CNPJCPF = Leitor.rCampoCNPJCPF();
}

// ---------------------------------------------------------------------------
// Items.

void TNFeR::LerItens() {
    // The quote of the item numbers follows the document's own quoting.
    const char aspas = Leitor.Arquivo.find("versao=\"") != std::string::npos ? '"' : '\'';
    static const std::string inicioItem = "<det nItem=", fimItem = "</det>";
    NFe.Det.Clear();

    // The items run from the first det up to the first total (none without
    // a total), each read with its CR LF line breaks removed. The document
    // is set aside while the reader works on one item at a time, and the
    // scan moves past each item: nothing of the rest is copied.
    const std::size_t primeiro = Leitor.Arquivo.find(inicioItem);
    const std::size_t total = Leitor.Arquivo.find("<total");
    if (primeiro == std::string::npos || total == std::string::npos || total <= primeiro) return;
    std::string documento = std::move(Leitor.Arquivo);
    TAoSair devolver([&] { Leitor.Arquivo = std::move(documento); });
    const std::string_view itens = std::string_view(documento).substr(primeiro, total - primeiro);
    std::size_t pos = 0;
    while ((pos = itens.find(inicioItem, pos)) != std::string::npos) {
        const std::size_t fim = itens.find(fimItem, pos);
        // Without its end tag the item could never be taken out.
        if (fim == std::string::npos) throw std::runtime_error("Não encontrei a tag: " + fimItem);
        const std::string item = SubstituirTexto(itens.substr(pos, fim + fimItem.size() - pos), "\r\n", "");
        pos = fim + fimItem.size();

        Leitor.Arquivo = "Item " + item;
        const int nItem =
            InteiroEstrito(TextoEntreMarcas(item, "nItem=" + std::string(1, aspas), std::string(1, aspas)));
        const std::string grupo =
            Leitor.rExtrai(1, "det nItem=" + std::string(1, aspas) + std::to_string(nItem) + aspas, "det");
        TDetCollectionItem& det = NFe.Det.Add();
        det.Prod.nItem = NFe.Det.Count();
        // A number written otherwise ("01") finds no group: the item stays
        // empty rather than taking the groups of the item before.
        if (!grupo.empty()) LerItem(det);
    }
}

void TNFeR::LerItem(TDetCollectionItem& det) {
    det.infAdProd = Texto("infAdProd");
    if (Existe(2, "prod")) {
        LerProd(det.Prod);
        LerProdListas(det.Prod);
        if (Existe(3, "veicProd")) LerVeicProd(det.Prod.veicProd);
        det.Prod.med.Clear();
        for (int k = 1; Existe(3, "med", k); ++k) {
            TmedCollectionItem& med = det.Prod.med.Add();
            med.cProdANVISA = Texto("cProdANVISA");
            med.nLote = Texto("nLote");
            med.qLote = Valor("qLote");
            med.dFab = Data("dFab");
            med.dVal = Data("dVal");
            med.vPMC = Valor("vPMC");
        }
        det.Prod.arma.Clear();
        for (int k = 1; Existe(3, "arma", k); ++k) {
            TarmaCollectionItem& arma = det.Prod.arma.Add();
            arma.tpArma = Codigo(TextoParaTipoArma, "tpArma");
            arma.nSerie = Texto("nSerie");
            arma.nCano = Texto("nCano");
            arma.descr = Texto("descr");
        }
        if (Existe(3, "comb")) LerComb(det.Prod.comb);
    }
    if (Existe(2, "imposto")) LerImposto(det);
    if (Existe(2, "impostoDevol")) {
        det.pDevol = Valor("pDevol");
        if (Existe(3, "IPI")) det.vIPIDevol = Valor("vIPIDevol");
    }
}

void TNFeR::LerProd(TProd& prod) {
    prod.cProd = Texto("cProd");
    prod.cEAN = Texto("cEAN");
    prod.xProd = Texto("xProd");
    prod.NCM = Texto("NCM");
    prod.CEST = Texto("CEST");
    if (FVersao >= 4.0) {
        prod.indEscala = Codigo(TextoParaIndEscala, "indEscala");
        prod.CNPJFab = Texto("CNPJFab");
        prod.cBenef = Texto("cBenef");
    }
    prod.EXTIPI = Texto("EXTIPI");
    prod.DefinirCFOP(Bruto("CFOP"));
    prod.uCom = Texto("uCom");
    prod.qCom = Valor("qCom");
    prod.vUnCom = Valor10("vUnCom");
    prod.vProd = Valor("vProd");
    prod.cEANTrib = Texto("cEANTrib");
    prod.uTrib = Texto("uTrib");
    prod.qTrib = Valor("qTrib");
    prod.vUnTrib = Valor10("vUnTrib");
    prod.vFrete = Valor("vFrete");
    prod.vSeg = Valor("vSeg");
    prod.vDesc = Valor("vDesc");
    prod.vOutro = Valor("vOutro");
    prod.IndTot = CodigoInteiro(TextoParaIndicadorTotal, "indTot");
    prod.xPed = Texto("xPed");
    prod.nItemPed = Texto("nItemPed");
    prod.nRECOPI = Texto("nRECOPI");
    prod.nFCI = Texto("nFCI");
}

void TNFeR::LerProdListas(TProd& prod) {
    prod.NVE.Clear();
    for (int k = 1; Existe(3, "NVE", k); ++k) prod.NVE.Add().NVE = Texto("NVE");

    prod.DI.Clear();
    for (int k = 1; Existe(3, "DI", k); ++k) {
        TDICollectionItem& di = prod.DI.Add();
        di.nDi = Texto("nDI");
        di.dDi = Data("dDI");
        di.xLocDesemb = Texto("xLocDesemb");
        di.UFDesemb = Texto("UFDesemb");
        di.dDesemb = Data("dDesemb");
        di.tpViaTransp = CodigoInteiro(TextoParaTipoViaTransp, "tpViaTransp");
        di.vAFRMM = Valor("vAFRMM");
        di.tpIntermedio = CodigoInteiro(TextoParaTipoIntermedio, "tpIntermedio");
        di.CNPJ = Leitor.rCampoCNPJCPF();
        di.UFTerceiro = Texto("UFTerceiro");
        di.cExportador = Texto("cExportador");
        for (int j = 1; Existe(4, "adi", j); ++j) {
            TAdiCollectionItem& adi = di.adi.Add();
            adi.nAdicao = Inteiro("nAdicao");
            adi.nSeqAdi = Inteiro("nSeqAdic");
            adi.cFabricante = Texto("cFabricante");
            adi.vDescDI = Valor("vDescDI");
            adi.nDraw = Texto("nDraw");
        }
    }

    prod.detExport.Clear();
    for (int k = 1; Existe(3, "detExport", k); ++k) {
        TdetExportCollectionItem& exp = prod.detExport.Add();
        exp.nDraw = Texto("nDraw");
        if (Existe(4, "exportInd")) {
            exp.nRE = Texto("nRE");
            exp.chNFe = Texto("chNFe");
            exp.qExport = Valor("qExport");
        }
    }

    prod.rastro.Clear();
    for (int k = 1; Existe(3, "rastro", k); ++k) {
        TrastroCollectionItem& r = prod.rastro.Add();
        r.nLote = Texto("nLote");
        r.qLote = Valor("qLote");
        r.dFab = Data("dFab");
        r.dVal = Data("dVal");
        r.cAgreg = Texto("cAgreg");
    }
}

void TNFeR::LerVeicProd(TveicProd& v) {
    v.tpOP = Codigo(TextoParaTipoOperacao, "tpOp");
    v.chassi = Texto("chassi");
    v.cCor = Texto("cCor");
    v.xCor = Texto("xCor");
    v.pot = Texto("pot");
    v.Cilin = Texto("cilin");
    v.pesoL = Texto("pesoL");
    v.pesoB = Texto("pesoB");
    v.nSerie = Texto("nSerie");
    v.tpComb = Texto("tpComb");
    v.nMotor = Texto("nMotor");
    v.CMT = Texto("CMT");
    v.dist = Texto("dist");
    v.anoMod = Inteiro("anoMod");
    v.anoFab = Inteiro("anoFab");
    v.tpPint = Texto("tpPint");
    v.tpVeic = Inteiro("tpVeic");
    v.espVeic = Inteiro("espVeic");
    v.VIN = Texto("VIN");
    v.condVeic = Codigo(TextoParaCondicaoVeiculo, "condVeic");
    v.cMod = Texto("cMod");
    v.cCorDENATRAN = Texto("cCorDENATRAN");
    v.lota = Inteiro("lota");
    v.tpRest = Inteiro("tpRest");
}

void TNFeR::LerComb(TComb& c) {
    c.cProdANP = Inteiro("cProdANP");
    c.pMixGN = Valor("pMixGN");
    c.descANP = Texto("descANP");
    c.pGLP = Valor("pGLP");
    c.pGNn = Valor("pGNn");
    c.pGNi = Valor("pGNi");
    c.vPart = Valor("vPart");
    c.CODIF = Bruto("CODIF");
    c.qTemp = Valor("qTemp");
    // The first UFCons of any letter case: the fuel's own or, in the older
    // layouts, that of its ICMSCons group.
    c.UFcons = Texto("UFCons");
    c.ICMSCons.UFcons = c.UFcons;
    if (Existe(4, "CIDE")) {
        c.CIDE.qBCProd = Valor("qBCProd");
        c.CIDE.vAliqProd = Valor("vAliqProd");
        c.CIDE.vCIDE = Valor("vCIDE");
    }
    if (Existe(4, "encerrante")) {
        c.encerrante.nBico = Inteiro("nBico");
        c.encerrante.nBomba = Inteiro("nBomba");
        c.encerrante.nTanque = Inteiro("nTanque");
        c.encerrante.vEncIni = Valor("vEncIni");
        c.encerrante.vEncFin = Valor("vEncFin");
    }
    if (Existe(4, "ICMSComb")) {
        c.ICMS.vBCICMS = Valor("vBCICMS");
        c.ICMS.vICMS = Valor("vICMS");
        c.ICMS.vBCICMSST = Valor("vBCICMSST");
        c.ICMS.vICMSST = Valor("vICMSST");
    }
    if (Existe(4, "ICMSInter")) {
        c.ICMSInter.vBCICMSSTDest = Valor("vBCICMSSTDest");
        c.ICMSInter.vICMSSTDest = Valor("vICMSSTDest");
    }
    if (Existe(4, "ICMSCons")) {
        c.ICMSCons.vBCICMSSTCons = Valor("vBCICMSSTCons");
        c.ICMSCons.vICMSSTCons = Valor("vICMSSTCons");
        c.ICMSCons.UFcons = Texto("UFCons");
    }
}

void TNFeR::LerImposto(TDetCollectionItem& det) {
    TImposto& imp = det.Imposto;
    imp.vTotTrib = Valor("vTotTrib");
    if (Existe(3, "ICMS")) LerICMS(imp.ICMS);
    if (Existe(3, "ICMSUFDest")) {
        TICMSUFDest& u = imp.ICMSUFDest;
        u.vBCUFDest = Valor("vBCUFDest");
        u.vBCFCPUFDest = Valor("vBCFCPUFDest");
        u.pFCPUFDest = Valor("pFCPUFDest");
        u.pICMSUFDest = Valor("pICMSUFDest");
        u.pICMSInter = Valor("pICMSInter");
        u.pICMSInterPart = Valor("pICMSInterPart");
        u.vFCPUFDest = Valor("vFCPUFDest");
        u.vICMSUFDest = Valor("vICMSUFDest");
        u.vICMSUFRemet = Valor("vICMSUFRemet");
    }
    if (Existe(3, "IPI")) LerIPI(imp.IPI);
    if (Existe(3, "II")) {
        imp.II.vBc = Valor("vBC");
        imp.II.vDespAdu = Valor("vDespAdu");
        imp.II.vII = Valor("vII");
        imp.II.vIOF = Valor("vIOF");
    }
    LerPisCofins(imp);
    if (Existe(3, "ISSQN")) LerISSQN(imp.ISSQN);
}

void TNFeR::LerICMS(TICMS& i) {
    // One flat group whatever the situation's inner element.
    i.orig = Codigo(TextoParaOrigemMercadoria, "orig");
    i.CST = Codigo(TextoParaCSTIcms, "CST");
    i.CSOSN = CodigoInteiro(TextoParaCSOSNIcms, "CSOSN");
    i.modBC = Codigo(TextoParaDeterminacaoBaseIcms, "modBC");
    i.pRedBC = Valor("pRedBC");
    i.vBC = Valor("vBC");
    i.pICMS = Valor("pICMS");
    i.vICMSOp = Valor("vICMSOp");
    i.pDif = Valor("pDif");
    i.vICMSDif = Valor("vICMSDif");
    i.vICMS = Valor("vICMS");
    i.vBCFCP = Valor("vBCFCP");
    i.pFCP = Valor("pFCP");
    i.vFCP = Valor("vFCP");
    i.modBCST = Codigo(TextoParaDeterminacaoBaseIcmsST, "modBCST");
    i.pMVAST = Valor("pMVAST");
    i.pRedBCST = Valor("pRedBCST");
    i.vBCST = Valor("vBCST");
    i.pICMSST = Valor("pICMSST");
    i.vICMSST = Valor("vICMSST");
    i.vBCFCPST = Valor("vBCFCPST");
    i.pFCPST = Valor("pFCPST");
    i.vFCPST = Valor("vFCPST");
    i.UFST = Texto("UFST");
    i.pBCOp = Valor("pBCOp");
    i.vBCSTRet = Valor("vBCSTRet");
    i.vICMSSTRet = Valor("vICMSSTRet");
    i.vICMSDeson = Valor("vICMSDeson");
    i.vBCFCPSTRet = Valor("vBCFCPSTRet");
    i.pFCPSTRet = Valor("pFCPSTRet");
    i.vFCPSTRet = Valor("vFCPSTRet");
    i.pST = Valor("pST");
    i.motDesICMS = Codigo(TextoParaMotivoDesoneracaoICMS, "motDesICMS");
    i.pCredSN = Valor("pCredSN");
    i.vCredICMSSN = Valor("vCredICMSSN");
    i.vBCSTDest = Valor("vBCSTDest");
    i.vICMSSTDest = Valor("vICMSSTDest");
    i.pRedBCEfet = Valor("pRedBCEfet");
    i.vBCEfet = Valor("vBCEfet");
    i.pICMSEfet = Valor("pICMSEfet");
    i.vICMSEfet = Valor("vICMSEfet");

    // The partition and repass situations share their codes with plain ones;
    // their inner element tells them apart.
    using enum TpcnCSTIcms;
    if (Existe(4, "ICMSPart")) {
        if (i.CST == cst10) i.CST = cstPart10;
        if (i.CST == cst90) i.CST = cstPart90;
    } else if (Existe(4, "ICMSST")) {
        if (i.CST == cst41) i.CST = cstRep41;
        if (i.CST == cst60) i.CST = cstRep60;
    }
}

void TNFeR::LerIPI(TIPI& ipi) {
    ipi.clEnq = Texto("clEnq");
    ipi.CNPJProd = Texto("CNPJProd");
    ipi.cSelo = Texto("cSelo");
    ipi.qSelo = Inteiro("qSelo");
    ipi.cEnq = Texto("cEnq");
    // Until IPITrib or IPINT says otherwise: not taxed, by the document's
    // direction.
    ipi.CST = NFe.Ide.tpNF == TpcnTipoNFe::tnEntrada ? TpcnCstIpi::ipi53 : TpcnCstIpi::ipi03;
    if (Existe(3, "IPITrib")) {
        ipi.CST = Codigo(TextoParaCstIpi, "CST");
        ipi.vBC = Valor("vBC");
        ipi.qUnid = Valor("qUnid");
        ipi.vUnid = Valor("vUnid");
        ipi.pIPI = Valor("pIPI");
        ipi.vIPI = Valor("vIPI");
    }
    if (Existe(3, "IPINT")) ipi.CST = Codigo(TextoParaCstIpi, "CST");
}

void TNFeR::LerPisCofins(TImposto& imp) {
    // PIS and COFINS read whatever their inner element.
    if (Existe(3, "PIS")) {
        imp.PIS.CST = Codigo(TextoParaCstPis, "CST");
        imp.PIS.vBC = Valor("vBC");
        imp.PIS.pPIS = Valor("pPIS");
        imp.PIS.vPIS = Valor("vPIS");
        imp.PIS.qBCProd = Valor("qBCProd");
        imp.PIS.vAliqProd = Valor("vAliqProd");
    }
    if (Existe(3, "PISST")) {
        imp.PISST.vBc = Valor("vBC");
        imp.PISST.pPis = Valor("pPIS");
        imp.PISST.qBCProd = Valor("qBCProd");
        imp.PISST.vAliqProd = Valor("vAliqProd");
        imp.PISST.vPIS = Valor("vPIS");
    }
    if (Existe(3, "COFINS")) {
        imp.COFINS.CST = Codigo(TextoParaCstCofins, "CST");
        imp.COFINS.vBC = Valor("vBC");
        imp.COFINS.pCOFINS = Valor("pCOFINS");
        imp.COFINS.qBCProd = Valor("qBCProd");
        imp.COFINS.vAliqProd = Valor("vAliqProd");
        imp.COFINS.vCOFINS = Valor("vCOFINS");
    }
    if (Existe(3, "COFINSST")) {
        imp.COFINSST.vBC = Valor("vBC");
        imp.COFINSST.pCOFINS = Valor("pCOFINS");
        imp.COFINSST.qBCProd = Valor("qBCProd");
        imp.COFINSST.vAliqProd = Valor("vAliqProd");
        imp.COFINSST.vCOFINS = Valor("vCOFINS");
    }
}

void TNFeR::LerISSQN(TISSQN& s) {
    s.vBC = Valor("vBC");
    s.vAliq = Valor("vAliq");
    s.vISSQN = Valor("vISSQN");
    s.cMunFG = Inteiro("cMunFG");
    s.cListServ = Texto("cListServ");
    s.cSitTrib = Codigo(TextoParaISSQNcSitTrib, "cSitTrib");
    s.vDeducao = Valor("vDeducao");
    s.vOutro = Valor("vOutro");
    s.vDescIncond = Valor("vDescIncond");
    s.vDescCond = Valor("vDescCond");
    s.vISSRet = Valor("vISSRet");
    s.indISS = Codigo(TextoParaIndISS, "indISS");
    s.cServico = Texto("cServico");
    s.cMun = Inteiro("cMun");
    s.cPais = Inteiro("cPais");
    s.nProcesso = Texto("nProcesso");
    s.indIncentivo = Codigo(TextoParaIndIncentivo, "indIncentivo");
}

// ---------------------------------------------------------------------------
// Closing groups.

void TNFeR::LerTotal() {
    if (!Existe(1, "total")) return;
    TTotal& t = NFe.Total;
    if (Existe(2, "ICMSTot")) {
        TICMSTot& i = t.ICMSTot;
        i.vBC = Valor("vBC");
        i.vICMS = Valor("vICMS");
        i.vICMSDeson = Valor("vICMSDeson");
        i.vFCPUFDest = Valor("vFCPUFDest");
        i.vICMSUFDest = Valor("vICMSUFDest");
        i.vICMSUFRemet = Valor("vICMSUFRemet");
        i.vFCP = Valor("vFCP");
        i.vBCST = Valor("vBCST");
        i.vST = Valor("vST");
        i.vFCPST = Valor("vFCPST");
        i.vFCPSTRet = Valor("vFCPSTRet");
        i.vProd = Valor("vProd");
        i.vFrete = Valor("vFrete");
        i.vSeg = Valor("vSeg");
        i.vDesc = Valor("vDesc");
        i.vII = Valor("vII");
        i.vIPI = Valor("vIPI");
        i.vIPIDevol = Valor("vIPIDevol");
        i.vPIS = Valor("vPIS");
        i.vCOFINS = Valor("vCOFINS");
        i.vOutro = Valor("vOutro");
        i.vNF = Valor("vNF");
        i.vTotTrib = Valor("vTotTrib");
    }
    if (Existe(2, "ISSQNtot")) {
        TISSQNtot& s = t.ISSQNtot;
        s.vServ = Valor("vServ");
        s.vBC = Valor("vBC");
        s.vISS = Valor("vISS");
        s.vPIS = Valor("vPIS");
        s.vCOFINS = Valor("vCOFINS");
        if (FVersao >= 3.0) {
            s.dCompet = Data("dCompet");
            s.vDeducao = Valor("vDeducao");
            s.vOutro = Valor("vOutro");
            s.vDescIncond = Valor("vDescIncond");
            s.vDescCond = Valor("vDescCond");
            s.vISSRet = Valor("vISSRet");
            s.cRegTrib = Codigo(TextoParaRegTribISSQN, "cRegTrib");
        }
    }
    if (Existe(2, "retTrib")) {
        TretTrib& r = t.retTrib;
        r.vRetPIS = Valor("vRetPIS");
        r.vRetCOFINS = Valor("vRetCOFINS");
        r.vRetCSLL = Valor("vRetCSLL");
        r.vBCIRRF = Valor("vBCIRRF");
        r.vIRRF = Valor("vIRRF");
        r.vBCRetPrev = Valor("vBCRetPrev");
        r.vRetPrev = Valor("vRetPrev");
    }
}

void TNFeR::LerTransp() {
    if (!Existe(1, "transp")) return;
    TTransp& t = NFe.Transp;
    t.modFrete = Codigo(TextoParaModalidadeFrete, "modFrete");
    t.vagao = Texto("vagao");
    t.balsa = Texto("balsa");
    if (Existe(2, "transporta")) {
        t.Transporta.CNPJCPF = Leitor.rCampoCNPJCPF();
        t.Transporta.xNome = Texto("xNome");
        t.Transporta.IE = Texto("IE");
        t.Transporta.xEnder = Texto("xEnder");
        t.Transporta.xMun = Texto("xMun");
        t.Transporta.UF = Texto("UF");
    }
    if (Existe(2, "retTransp")) {
        t.retTransp.vServ = Valor("vServ");
        t.retTransp.vBCRet = Valor("vBCRet");
        t.retTransp.pICMSRet = Valor("pICMSRet");
        t.retTransp.vICMSRet = Valor("vICMSRet");
        t.retTransp.CFOP = Bruto("CFOP");
        t.retTransp.cMunFG = InteiroEstrito(Texto("cMunFG"));
    }
    if (Existe(2, "veicTransp")) {
        t.veicTransp.placa = Texto("placa");
        t.veicTransp.UF = Texto("UF");
        t.veicTransp.RNTC = Texto("RNTC");
    }
    t.Reboque.Clear();
    for (int i = 1; Existe(2, "reboque", i); ++i) {
        TreboqueCollectionItem& r = t.Reboque.Add();
        r.placa = Texto("placa");
        r.UF = Texto("UF");
        r.RNTC = Texto("RNTC");
    }
    t.Vol.Clear();
    for (int i = 1; Existe(2, "vol", i); ++i) {
        TVolCollectionItem& v = t.Vol.Add();
        v.qVol = Inteiro("qVol");
        v.esp = Texto("esp");
        v.marca = Texto("marca");
        v.nVol = Texto("nVol");
        v.pesoL = Valor("pesoL");
        v.pesoB = Valor("pesoB");
        for (int k = 1; Existe(3, "lacres", k); ++k) v.Lacres.Add().nLacre = Texto("nLacre");
    }
}

void TNFeR::LerCobr() {
    if (!Existe(1, "cobr")) return;
    TCobr& c = NFe.Cobr;
    if (Existe(1, "fat")) {
        c.Fat.nFat = Texto("nFat");
        c.Fat.vOrig = Valor("vOrig");
        c.Fat.vDesc = Valor("vDesc");
        c.Fat.vLiq = Valor("vLiq");
    }
    c.Dup.Clear();
    for (int i = 1; Existe(1, "dup", i); ++i) {
        TDupCollectionItem& d = c.Dup.Add();
        d.nDup = Texto("nDup");
        d.dVenc = Data("dVenc");
        d.vDup = Valor("vDup");
    }
}

void TNFeR::LerPag() {
    if (FVersao < 3.0) return;
    TpagCollection& pag = NFe.pag;
    pag.Clear();
    // From 4.00 one pag group holds the detPag items and the change; before,
    // every pag element is one payment.
    std::string item = "pag";
    if (FVersao >= 4.0) {
        if (Existe(1, "pag")) pag.vTroco = Valor("vTroco");
        item = "detPag";
    }
    for (int i = 1; Existe(1, item, i); ++i) {
        TpagCollectionItem& p = pag.Add();
        p.indPag = Codigo(TextoParaIndicadorPagamento, "indPag");
        p.tPag = Codigo(TextoParaFormaPagamento, "tPag");
        p.vPag = Valor("vPag");
        if (Existe(2, "card")) {
            p.tpIntegra = Codigo(TextoParaTpIntegra, "tpIntegra");
            p.CNPJ = Texto("CNPJ");
            p.tBand = Codigo(TextoParaBandeiraCartao, "tBand");
            p.cAut = Texto("cAut");
        }
    }
}

void TNFeR::LerInfAdic() {
    if (!Existe(1, "infAdic")) return;
    TInfAdic& a = NFe.InfAdic;
    a.infAdFisco = Texto("infAdFisco");
    a.infCpl = Texto("infCpl");
    a.obsCont.Clear();
    for (int i = 1; Existe(2, "obsCont", i); ++i) {
        TobsContCollectionItem& o = a.obsCont.Add();
        o.xCampo = Leitor.rAtributo("xCampo=").ComoTexto();
        o.xTexto = Texto("xTexto");
    }
    a.obsFisco.Clear();
    for (int i = 1; Existe(2, "obsFisco", i); ++i) {
        TobsFiscoCollectionItem& o = a.obsFisco.Add();
        o.xCampo = Leitor.rAtributo("xCampo=").ComoTexto();
        o.xTexto = Texto("xTexto");
    }
    // Cleared like the other lists, so that a second read does not add to it.
    a.procRef.Clear();
    for (int i = 1; Existe(2, "procRef", i); ++i) {
        TprocRefCollectionItem& p = a.procRef.Add();
        p.nProc = Texto("nProc");
        p.indProc = Codigo(TextoParaIndicadorProcesso, "indProc");
    }
}

void TNFeR::LerExportaCompra() {
    if (Existe(1, "exporta")) {
        TExporta& e = NFe.exporta;
        e.UFembarq = Texto("UFEmbarq");
        e.xLocEmbarq = Texto("xLocEmbarq");
        e.UFSaidaPais = Texto("UFSaidaPais");
        e.xLocExporta = Texto("xLocExporta");
        e.xLocDespacho = Texto("xLocDespacho");
    }
    if (Existe(1, "compra")) {
        NFe.compra.xNEmp = Texto("xNEmp");
        NFe.compra.xPed = Texto("xPed");
        NFe.compra.xCont = Texto("xCont");
    }
}

void TNFeR::LerCana() {
    if (!Existe(1, "cana")) return;
    TCana& c = NFe.cana;
    c.safra = Texto("safra");
    c.ref = Texto("ref");
    c.qTotMes = Valor10("qTotMes");
    c.qTotAnt = Valor10("qTotAnt");
    c.qTotGer = Valor10("qTotGer");
    c.vFor = Valor("vFor");
    c.vTotDed = Valor("vTotDed");
    c.vLiqFor = Valor("vLiqFor");
    c.fordia.Clear();
    for (int i = 1; Existe(2, "forDia", i); ++i) {
        TForDiaCollectionItem& d = c.fordia.Add();
        d.dia = InteiroEstrito(Leitor.rAtributo("dia=").ComoTexto());
        d.qtde = Valor("qtde");
    }
    // Cleared like the other lists, so that a second read does not add to it.
    c.deduc.Clear();
    for (int i = 1; Existe(2, "deduc", i); ++i) {
        TDeducCollectionItem& d = c.deduc.Add();
        d.xDed = Texto("xDed");
        d.vDed = Valor("vDed");
    }
}

void TNFeR::LerAssinatura() {
    // Its values are the signature's, which closes the document: the group
    // starts there rather than being a copy of the whole text.
    const std::size_t inicio = Leitor.Arquivo.find("<Signature");
    Leitor.Grupo = inicio == std::string::npos ? std::string() : Leitor.Arquivo.substr(inicio);
    TSignature& s = NFe.signature;
    s.URI = Leitor.rAtributo("URI=", "Reference").ComoTexto();
    s.DigestValue = Texto("DigestValue");
    s.SignatureValue = Texto("SignatureValue");
    s.X509Certificate = Texto("X509Certificate");
}

void TNFeR::LerInfNFeSupl() {
    if (!Existe(1, "infNFeSupl")) return;
    NFe.infNFeSupl.qrCode = ConteudoComCDATA(Bruto("qrCode"));
    NFe.infNFeSupl.urlChave = Texto("urlChave");
}

void TNFeR::LerProtNFe() {
    if (!Existe(1, "protNFe")) return;
    TProcNFe& p = NFe.procNFe;
    p.tpAmb = Codigo(TextoParaTipoAmbiente, "tpAmb");
    p.verAplic = Texto("verAplic");
    p.chNFe = Texto("chNFe");
    DataHora("dhRecbto", p.dhRecbto, p.dhRecbtoOffsetMinutos);
    p.nProt = Texto("nProt");
    p.digVal = Texto("digVal");
    p.cStat = Inteiro("cStat");
    p.xMotivo = Texto("xMotivo");
}

// ---------------------------------------------------------------------------

void TNFe::SetXMLString(const std::string& xml) {
    TNFeR leitor(*this);
    leitor.Leitor.Arquivo = xml;
    leitor.LerXml();
}

}  // namespace pdv
