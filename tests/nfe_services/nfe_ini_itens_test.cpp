// The item sections of the NF-e INI exchange format: the written text of an
// item and of each tax form, items written and read back through the model,
// and the reader's older vocabulary, defaults, list ends and errors.
#include "nfe_services/nfe_ini_itens.h"

#include <gtest/gtest.h>

#include <string>

#include "nfe_model/pcn_nfe.h"
#include "nfe_services/nfe_ini_formato.h"
#include "platform/errors.h"
#include "tests/nfe_model/nfe_documentos.h"

namespace pdv::nfeini {
namespace {

// Amounts are built from text with a decimal point, which keeps them exact where a binary
// floating-point literal such as 0.1 would not be.
Currency C(const char* t) { return Currency::FromString(t); }
// Unit prices need ten decimals: 0.0000000001 would round to zero in the four of Currency.
TDecimal10 D10(const char* t) { return TDecimal10::FromString(t); }

// The section number comes from the position in the collection, starting at 1, and not from the
// item's own nItem. ItemReadBackThroughTheModel relies on this when it sets nItem to 7.
std::string TextoDosItens(const TDetCollection& det) {
    TMemIniFile ini;
    for (int i = 0; i < det.Count(); ++i) EscreverItemIni(ini, det[i], i + 1);
    return TextoExportado(ini);
}

// LerItemIni does all the work in the loop condition: it adds item n to det, or returns false when
// there is no such item, which ends the loop. A conversion error leaves through here and the
// partly filled det is lost, so the error test runs its own loop.
TDetCollection LerItens(const std::string& texto) {
    auto ini = CarregarIni(texto);
    TDetCollection det;
    for (int n = 1; LerItemIni(*ini, det, n); ++n) {
    }
    return det;
}

// The lines of one section of a written text, header included; empty when
// the text has no such section.
std::string SecaoDoTexto(const std::string& texto, const std::string& secao) {
    // The brackets and the line break make the match exact, so asking for DI001001 can't land
    // inside LADI001001001.
    const std::string cabecalho = "[" + secao + "]\r\n";
    const size_t inicio = texto.find(cabecalho);
    if (inicio == std::string::npos) return {};
    // The section ends where a line break is followed by "[". Adding 2 keeps that line break in
    // the result, so it compares equal to the output of Linhas. The last section has no successor
    // and runs to the end of the text.
    const size_t fim = texto.find("\r\n[", inicio + cabecalho.size());
    return texto.substr(inicio, fim == std::string::npos ? std::string::npos : fim + 2 - inicio);
}

// The last line gets its CRLF too, as in the exported text, so whole sections can be compared for
// equality.
std::string Linhas(std::initializer_list<const char*> linhas) {
    std::string r;
    for (const char* l : linhas) r += std::string(l) + "\r\n";
    return r;
}

// A supermarket item of the Simples Nacional, as a point of sale fills it.
TDetCollectionItem ItemDeCaixa() {
    TDetCollectionItem d;
    TProd& p = d.Prod;
    p.nItem = 1;
    p.cProd = "7891";
    p.cEAN = "SEM GTIN";
    p.xProd = "ARROZ TIPO 1 5KG";
    p.NCM = "10063021";
    p.CEST = "17.001.00";
    p.DefinirCFOP("5102");
    p.uCom = "UN";
    p.qCom = C("2");
    p.vUnCom = D10("17.955");
    // 2 units at 17.955 make 35.91, and the discount of 0.91 below is kept apart from it.
    p.vProd = C("35.91");
    p.cEANTrib = "SEM GTIN";
    p.uTrib = "UN";
    p.qTrib = C("2");
    p.vUnTrib = D10("17.955");
    p.vDesc = C("0.91");
    d.infAdProd = "Promoção";
    d.Imposto.vTotTrib = C("6.5");
    TICMS& icms = d.Imposto.ICMS;
    // Just the CSOSN is set. CST keeps its initial value, which the written section shows as
    // CST=00 beside CSOSN=102.
    icms.CSOSN = TpcnCSOSNIcms::csosn102;
    d.Imposto.PIS.CST = TpcnCstPis::pis49;
    d.Imposto.COFINS.CST = TpcnCstCofins::cof49;
    return d;
}

// Comparing the whole text fixes the key names, their order and the line ends at once. Empty texts
// appear as "key=" and zero amounts as 0, while groups without content, such as IPI, II and the
// product lists, have no section at all.
TEST(NFeIniItens, PointOfSaleItemWrittenByteForByte) {
    TDetCollection det;
    det.Add() = ItemDeCaixa();
    // Fields the item never sets still appear with their initial codes, such as IndTot=1 and
    // motDesICMS=1. A changed initial value in the model therefore shows up here.
    const std::string esperado = Linhas({
        "[Produto001]",    "nItem=1",        "infAdProd=Promoção",
        "cProd=7891",      "cEAN=SEM GTIN",  "xProd=ARROZ TIPO 1 5KG",
        "NCM=10063021",    "CEST=17.001.00", "indEscala=",
        "CNPJFab=",        "cBenef=",        "EXTIPI=",
        "CFOP=5102",       "uCom=UN",        "qCom=2",
        "vUnCom=17,955",   "vProd=35,91",    "cEANTrib=SEM GTIN",
        "uTrib=UN",        "qTrib=2",        "vUnTrib=17,955",
        "vFrete=0",        "vSeg=0",         "vDesc=0,91",
        "vOutro=0",        "IndTot=1",       "xPed=",
        "nItemPed=",       "nFCI=",          "nRECOPI=",
        "pDevol=0",        "vIPIDevol=0",    "vTotTrib=6,5",
        "[ICMS001]",       "orig=0",         "CST=00",
        "CSOSN=102",       "modBC=0",        "pRedBC=0",
        "vBC=0",           "pICMS=0",        "vICMS=0",
        "vBCFCP=0",        "pFCP=0",         "vFCP=0",
        "modBCST=0",       "pMVAST=0",       "pRedBCST=0",
        "vBCST=0",         "pICMSST=0",      "vICMSST=0",
        "vBCFCPST=0",      "pFCPST=0",       "vFCPST=0",
        "UFST=",           "pBCOp=0",        "vBCSTRet=0",
        "pST=0",           "vICMSSTRet=0",   "vBCFCPSTRet=0",
        "pFCPSTRet=0",     "vFCPSTRet=0",    "motDesICMS=1",
        "pCredSN=0",       "vCredICMSSN=0",  "vBCSTDest=0",
        "vICMSSTDest=0",   "vICMSDeson=0",   "vICMSOp=0",
        "pDif=0",          "vICMSDif=0",     "pRedBCEfet=0",
        "vBCEfet=0",       "pICMSEfet=0",    "vICMSEfet=0",
        "[ICMSUFDEST001]", "vBCUFDest=0",    "vBCFCPUFDest=0",
        "pICMSUFDest=0",   "pICMSInter=0",   "pICMSInterPart=0",
        "vICMSUFDest=0",   "vICMSUFRemet=0", "pFCPUFDest=0",
        "vFCPUFDest=0",    "[PIS001]",       "CST=49",
        "[COFINS001]",     "CST=49",
    });
    EXPECT_EQ(TextoDosItens(det), esperado);
}

// Each case fills a tax on a fresh item and looks at that tax's section alone, so changes to the
// product keys don't disturb this table.
TEST(NFeIniItens, TaxSectionsByForm) {
    struct Caso {
        const char* nome;
        // A plain function pointer is enough because the lambdas capture nothing. A case that
        // needs outside data can't be added without changing this type.
        void (*preencher)(TImposto&);
        const char* secao;
        std::string esperado;  // empty: the section isn't written
    };
    const Caso casos[] = {
        {"PIS 01 by rate",
         [](TImposto& i) {
             // The situation code chooses the PIS keys: 01 writes base and rate, 03 quantity and
             // value per unit, 04 the code alone, and 99 both forms.
             i.PIS.CST = TpcnCstPis::pis01;
             i.PIS.vBC = C("100");
             i.PIS.pPIS = C("1.65");
             i.PIS.vPIS = C("1.65");
             i.PIS.qBCProd = C("9");  // not a key of this form
         },
         "PIS001", Linhas({"[PIS001]", "CST=01", "vBC=100", "pPIS=1,65", "vPIS=1,65"})},
        {"PIS 03 by quantity",
         [](TImposto& i) {
             i.PIS.CST = TpcnCstPis::pis03;
             // 10 units at 0.5 give the vPIS of 5. Base and rate are missing from this form, where
             // 99 would write them as 0.
             i.PIS.qBCProd = C("10");
             i.PIS.vAliqProd = C("0.5");
             i.PIS.vPIS = C("5");
         },
         "PIS001", Linhas({"[PIS001]", "CST=03", "qBCProd=10", "vAliqProd=0,5", "vPIS=5"})},
        {"PIS 04 without values",
         [](TImposto& i) {
             i.PIS.CST = TpcnCstPis::pis04;
             // The amount is set on purpose: form 04 must leave it out, so the section holds
             // nothing but its CST.
             i.PIS.vPIS = C("5");
         },
         "PIS001", Linhas({"[PIS001]", "CST=04"})},
        {"PIS 99 both forms", [](TImposto& i) { i.PIS.CST = TpcnCstPis::pis99; }, "PIS001",
         Linhas({"[PIS001]", "CST=99", "vBC=0", "pPIS=0", "qBCProd=0", "vAliqProd=0", "vPIS=0"})},
        {"COFINS 02 by rate",
         [](TImposto& i) {
             i.COFINS.CST = TpcnCstCofins::cof02;
             i.COFINS.vBC = C("100");
             i.COFINS.pCOFINS = C("7.6");
             i.COFINS.vCOFINS = C("7.6");
             i.COFINS.vBCProd = C("3");  // not exchanged
         },
         "COFINS001", Linhas({"[COFINS001]", "CST=02", "vBC=100", "pCOFINS=7,6", "vCOFINS=7,6"})},
        {"COFINS 03 by quantity", [](TImposto& i) { i.COFINS.CST = TpcnCstCofins::cof03; }, "COFINS001",
         Linhas({"[COFINS001]", "CST=03", "qBCProd=0", "vAliqProd=0", "vCOFINS=0"})},
        {"PIS ST with a base",
         [](TImposto& i) {
             // The ST sections depend on their base. With 100 here the section is written,
             // quantity keys included as 0, while the next case sets vPIS alone and gets no
             // section.
             i.PISST.vBc = C("100");
             i.PISST.pPis = C("1.65");
             i.PISST.vPIS = C("1.65");
         },
         "PISST001", Linhas({"[PISST001]", "vBc=100", "pPis=1,65", "qBCProd=0", "vAliqProd=0", "vPIS=1,65"})},
        {"PIS ST without a base", [](TImposto& i) { i.PISST.vPIS = C("1"); }, "PISST001", ""},
        {"COFINS ST with a base", [](TImposto& i) { i.COFINSST.vBC = C("50"); }, "COFINSST001",
         Linhas({"[COFINSST001]", "vBC=50", "pCOFINS=0", "qBCProd=0", "vAliqProd=0", "vCOFINS=0"})},
        {"IPI by rate",
         [](TImposto& i) {
             // IPI doesn't choose between rate and quantity as PIS does: both sets of keys are
             // written, here with qUnid and vUnid at 0.
             i.IPI.CST = TpcnCstIpi::ipi50;
             i.IPI.cEnq = "101";
             i.IPI.vBC = C("100");
             i.IPI.pIPI = C("10");
             i.IPI.vIPI = C("10");
         },
         "IPI001",
         Linhas({"[IPI001]", "CST=50", "cEnq=101", "clEnq=", "CNPJProd=", "cSelo=", "qSelo=0", "vBC=100",
                 "qUnid=0", "vUnid=0", "pIPI=10", "vIPI=10"})},
        {"IPI framed 999 without values",
         [](TImposto& i) {
             // With no amounts at all, the frame decides whether IPI is written: 999 keeps the
             // section with zeros, and 301 in the next case drops it.
             i.IPI.CST = TpcnCstIpi::ipi53;
             i.IPI.cEnq = "999";
         },
         "IPI001",
         Linhas({"[IPI001]", "CST=53", "cEnq=999", "clEnq=", "CNPJProd=", "cSelo=", "qSelo=0", "vBC=0",
                 "qUnid=0", "vUnid=0", "pIPI=0", "vIPI=0"})},
        {"IPI of another frame without values",
         [](TImposto& i) {
             i.IPI.CST = TpcnCstIpi::ipi53;
             i.IPI.cEnq = "301";
         },
         "IPI001", ""},
        {"II with a base",
         [](TImposto& i) {
             // The values stand in the order vBc, vDespAdu, vII, vIOF, as the expected lines show.
             // The base of 100 brings the section, because vII alone in the next case doesn't.
             i.II = {C("100"), C("10"), C("12"), C("1")};
         },
         "II001", Linhas({"[II001]", "vBc=100", "vDespAdu=10", "vII=12", "vIOF=1"})},
        {"II without a base", [](TImposto& i) { i.II.vII = C("12"); }, "II001", ""},
        {"ISSQN of a service",
         [](TImposto& i) {
             // The choices are written as codes, iiIsencao as 3 and iiNao as 2, but the unset
             // cSitTrib is written as an empty text and not as 0.
             TISSQN& s = i.ISSQN;
             s.vBC = C("100");
             s.vAliq = C("5");
             s.vISSQN = C("5");
             s.cMunFG = 3550308;
             s.cListServ = "14.01";
             s.indISS = TpcnindISS::iiIsencao;
             s.indIncentivo = TpcnindIncentivo::iiNao;
             s.cPais = 1058;
         },
         "ISSQN001",
         Linhas({"[ISSQN001]", "vBC=100", "vAliq=5", "vISSQN=5", "cMunFG=3550308", "cListServ=14.01",
                 "cSitTrib=", "vDeducao=0", "vOutro=0", "vDescIncond=0", "vDescCond=0", "vISSRet=0",
                 "indISS=3", "cServico=", "cMun=0", "cPais=1058", "nProcesso=", "indIncentivo=2"})},
        {"ISSQN without a base", [](TImposto& i) { i.ISSQN.vISSQN = C("5"); }, "ISSQN001", ""},
        {"ICMS 60 keeps the CSOSN key, with the empty CSOSN's code",
         [](TImposto& i) {
             // The empty expected text of this case doesn't mean a missing section. The loop below
             // checks ICMS001 in its own way and never looks at that field.
             i.ICMS.CST = TpcnCSTIcms::cst60;
             i.ICMS.vBCSTRet = C("10");
             i.ICMS.vICMSSTRet = C("1.8");
         },
         "ICMS001", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TDetCollection det;
        // Filling the element that det.Add() returns changes the collection itself, so
        // TextoDosItens sees the values.
        c.preencher(det.Add().Imposto);
        const std::string texto = TextoDosItens(det);
        // The ICMS section is long and its full text is fixed by the point-of-sale test, so here
        // two runs of neighbouring keys are enough.
        if (std::string(c.secao) == "ICMS001") {
            const std::string icms = SecaoDoTexto(texto, "ICMS001");
            // The line breaks at both ends make these whole lines, and having both in one search
            // proves that CSOSN directly follows CST.
            EXPECT_NE(icms.find("\r\nCST=60\r\nCSOSN=0\r\n"), std::string::npos) << icms;
            EXPECT_NE(icms.find("\r\nvBCSTRet=10\r\npST=0\r\nvICMSSTRet=1,8\r\n"), std::string::npos) << icms;
            continue;
        }
        // SecaoDoTexto gives an empty text for a section that isn't there, so an empty expectation
        // fails as soon as the section is written.
        EXPECT_EQ(SecaoDoTexto(texto, c.secao), c.esperado);
    }
}

// An item holding every product group: NVE codes with a gap, batches, two
// import declarations of three additions, export details with an empty
// drawback between two others, returned tax, a vehicle, medicines, a weapon
// and fuel with every sub-group.
TDetCollectionItem ItemCompleto() {
    // Starting from the point-of-sale item leaves its commercial fields in place, so what follows
    // adds groups or overrides values.
    TDetCollectionItem d = ItemDeCaixa();
    TProd& p = d.Prod;
    p.cEANTrib = "7891000100103";
    p.uTrib = "KG";
    // The taxable unit, quantity and price differ from the commercial ones. The reader falls back
    // to the commercial values when these keys are missing, so equal values would hide a lost key.
    p.qTrib = C("10.1234");
    p.vUnTrib = D10("0.0000000001");
    p.indEscala = TpcnIndEscala::ieNaoRelevante;
    p.CNPJFab = "11222333000181";
    p.cBenef = "SP070000";
    p.EXTIPI = "01";
    p.vFrete = C("1.5");
    p.vSeg = C("0.25");
    p.vOutro = C("0.1");
    p.IndTot = TpcnIndicadorTotal::itNaoSomaTotalNFe;
    p.xPed = "PED-1";
    p.nItemPed = "7";
    p.nFCI = "B01F70AF-10BF-4B1F-848C-65FF57F616FE";
    p.nRECOPI = "20130000000000000001";
    p.NVE.Add().NVE = "AA0001";
    // An empty code ends the written NVE list, so BB0002 after it isn't written either. The
    // expected item in the round-trip test drops both.
    p.NVE.Add().NVE = "";
    p.NVE.Add().NVE = "BB0002";
    for (const char* lote : {"L1", "L2"}) {
        TrastroCollectionItem& r = p.rastro.Add();
        r.nLote = lote;
        r.qLote = C("3");
        // The time of day makes dFab come out as 10/01/2026 08:30:00, while dVal at midnight is
        // written as a date alone.
        r.dFab = EncodeDateTime(2026, 1, 10, 8, 30, 0);
        r.dVal = EncodeDate(2027, 1, 10);
        r.cAgreg = "12345";
    }
    for (int i = 1; i <= 2; ++i) {
        TDICollectionItem& di = p.DI.Add();
        di.nDi = "26123456789" + std::to_string(i);
        di.dDi = EncodeDate(2026, 12, 1);
        di.xLocDesemb = "PORTO DE SANTOS";
        di.UFDesemb = "SP";
        di.dDesemb = EncodeDate(2026, 12, 5);
        di.cExportador = "EXP001";
        // The two declarations take different optional keys. The sea one writes vAFRMM and no
        // third party, and the one on another's account writes CNPJ and UFTerceiro but no vAFRMM.
        if (i == 1) {
            di.tpViaTransp = TpcnTipoViaTransp::tvMaritima;
            di.vAFRMM = C("25");
        } else {
            di.tpViaTransp = TpcnTipoViaTransp::tvAerea;
            di.tpIntermedio = TpcnTipoIntermedio::tiContaOrdem;
            di.CNPJ = "11222333000181";
            di.UFTerceiro = "RJ";
        }
        for (int a = 1; a <= 3; ++a) {
            TAdiCollectionItem& adi = di.adi.Add();
            adi.nAdicao = a;
            // The sequence runs 11, 12, 13, apart from the addition number, because the reader
            // would fill a missing sequence with 1, 2, 3 and the loss would go unnoticed.
            adi.nSeqAdi = 10 + a;
            adi.cFabricante = "FAB0" + std::to_string(a);
            adi.vDescDI = C("1.25");
            adi.nDraw = a == 2 ? "20260000001" : "";
        }
    }
    // The empty drawback in the middle is passed over and the third export moves up to number 002.
    // This differs from NVE, where an empty entry ends the list.
    for (const char* draw : {"20260000011", "", "20260000033"}) {
        TdetExportCollectionItem& ex = p.detExport.Add();
        ex.nDraw = draw;
        ex.nRE = std::string("RE-") + draw;
        ex.chNFe = "35261211222333000181550010000000011000000015";
        ex.qExport = C("2");
    }
    d.pDevol = C("50");
    d.vIPIDevol = C("2.5");
    // The values are matched to the fields by position, so a field added or moved in the vehicle
    // type has to be followed here.
    p.veicProd = {TpcnTipoOperacao::toFaturamentoDireto,
                  "9BWZZZ377VT004251",
                  "0001",
                  "BRANCO",
                  "150",
                  "1600",
                  "1100",
                  "1200",
                  "SERIE1",
                  "02",
                  "MOTOR123",
                  "1.5000000",
                  "2500",
                  2026,
                  2025,
                  "S",
                  6,
                  1,
                  "N",
                  TpcnCondicaoVeiculo::cvSemiAcabado,
                  "123456",
                  "01",
                  5,
                  1};
    for (const char* anvisa : {"1234567890123", "9876543210987"}) {
        TmedCollectionItem& m = p.med.Add();
        m.cProdANVISA = anvisa;
        m.qLote = C("10");
        m.dFab = EncodeDate(2026, 1, 1);
        m.dVal = EncodeDate(2028, 1, 1);
        m.vPMC = C("49.9");
    }
    TarmaCollectionItem& arma = p.arma.Add();
    arma.tpArma = TpcnTipoArma::taUsoRestrito;
    arma.nSerie = "ARM123";
    arma.nCano = "CANO123";
    arma.descr = "PISTOLA";
    TComb& comb = p.comb;
    comb.cProdANP = 320102001;
    comb.pMixGN = C("0.5");
    comb.descANP = "GASOLINA C COMUM";
    comb.pGLP = C("10");
    comb.pGNn = C("20");
    comb.pGNi = C("30");
    comb.vPart = C("4.5");
    comb.CODIF = "123";
    comb.qTemp = C("999.1234");
    comb.UFcons = "SP";
    // 100 units at 0.1 give the 10.
    comb.CIDE = {C("100"), C("0.1"), C("10")};
    comb.ICMS = {C("100"), C("18"), C("120"), C("3.6")};
    comb.ICMSInter = {C("50"), C("6")};
    comb.ICMSCons = {C("40"), C("4.8"), "RJ"};
    comb.encerrante = {1, 2, 3, C("1000"), C("1040.5")};
    TImposto& im = d.Imposto;
    im.ICMS.CST = TpcnCSTIcms::cst10;
    // ItemDeCaixa set csosn102, so it is cleared here for an item taxed by CST 10.
    im.ICMS.CSOSN = TpcnCSOSNIcms::csosnVazio;
    im.ICMS.orig = TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta;
    im.ICMS.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
    im.ICMS.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
    im.ICMS.modBCST = TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    im.ICMS.vBC = C("100");
    im.ICMS.pICMS = C("18");
    im.ICMS.vICMS = C("18");
    im.ICMS.vBCST = C("140");
    im.ICMS.vFCPSTRet = C("0.2");
    im.ICMS.UFST = "RJ";
    im.ICMSUFDest = {C("100"), C("100"), C("2"), C("18"), C("12"), C("100"), C("2"), C("6"), C("0")};
    im.IPI.CST = TpcnCstIpi::ipi00;
    im.IPI.cEnq = "101";
    im.IPI.qSelo = 3;
    im.IPI.cSelo = "SELO";
    // This IPI goes by quantity: 10 units at 0.5 make 5, with base and rate left at zero.
    im.IPI.qUnid = C("10");
    im.IPI.vUnid = C("0.5");
    im.IPI.vIPI = C("5");
    im.II = {C("100"), C("10"), C("12"), C("1")};
    // Situation 99 writes both forms, so all five values survive the trip: 1.65% of 100 is 1.65, 2
    // units at 0.3 are 0.6, and together they make 2.25.
    im.PIS.CST = TpcnCstPis::pis99;
    im.PIS.vBC = C("100");
    im.PIS.pPIS = C("1.65");
    im.PIS.qBCProd = C("2");
    im.PIS.vAliqProd = C("0.3");
    im.PIS.vPIS = C("2.25");
    // The base of 100 matters here, because without it the section isn't written and the read item
    // would differ.
    im.PISST = {C("100"), C("1.65"), C("0"), C("0"), C("1.65")};
    // Situation 01 is written by base and rate. A quantity set here would be lost in the text and
    // break the comparison, so those fields stay at zero.
    im.COFINS.CST = TpcnCstCofins::cof01;
    im.COFINS.vBC = C("100");
    im.COFINS.pCOFINS = C("7.6");
    im.COFINS.vCOFINS = C("7.6");
    im.COFINSST = {C("100"), C("7.6"), C("0"), C("0"), C("7.6")};
    im.ISSQN.vBC = C("100");
    im.ISSQN.vAliq = C("5");
    im.ISSQN.vISSQN = C("5");
    // A service section with a base needs its municipality, or the reader raises EConvertError.
    im.ISSQN.cMunFG = 3550308;
    im.ISSQN.cListServ = "14.01";
    im.ISSQN.cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribRETIDA;
    // This and indIncentivo below differ from the reader's defaults, iiExigivel and iiSim, so a
    // key that isn't read back shows as a difference.
    im.ISSQN.indISS = TpcnindISS::iiExportacao;
    im.ISSQN.cServico = "1401";
    im.ISSQN.cMun = 3304557;
    im.ISSQN.cPais = 1058;
    im.ISSQN.nProcesso = "PROC-9";
    im.ISSQN.indIncentivo = TpcnindIncentivo::iiNao;
    return d;
}

// The plain second item follows the full one to show that none of the lists and groups of item 1
// spill into item 2.
TEST(NFeIniItens, ItemReadBackThroughTheModel) {
    TDetCollection det;
    det.Add() = ItemCompleto();
    det.Add() = ItemDeCaixa();
    det[1].Prod.nItem = 7;  // the reader numbers the items itself
    const std::string texto = TextoDosItens(det);

    // Sections of one item in the writer's order, the lists numbered without
    // gaps and the additions inside their declaration.
    std::string ordem;
    // Collects the section names by jumping from one "[" to the next. This works because no value
    // in these items contains a bracket.
    for (size_t i = texto.find('['); i != std::string::npos; i = texto.find('[', i + 1))
        ordem += texto.substr(i + 1, texto.find(']', i) - i - 1) + " ";
    // The second item shows which sections are unconditional here: it gets ICMSUFDEST002 with
    // zeros, but no impostoDevol, IPI, II, ST or ISSQN section.
    EXPECT_EQ(
        ordem,
        "Produto001 NVE001001 Rastro001001 Rastro001002 DI001001 LADI001001001 LADI001001002 LADI001001003 "
        "DI001002 LADI001002001 LADI001002002 LADI001002003 detExport001001 detExport001002 impostoDevol001 "
        "Veiculo001 Medicamento001001 Medicamento001002 Arma001001 Combustivel001 CIDE001 encerrante001 "
        "ICMSComb001 ICMSInter001 ICMSCons001 ICMS001 ICMSUFDEST001 IPI001 II001 PIS001 PISST001 COFINS001 "
        "COFINSST001 ISSQN001 Produto002 ICMS002 ICMSUFDEST002 PIS002 COFINS002 ");
    // Number 002 holds the third export of the model, since the one without a drawback was passed
    // over.
    EXPECT_EQ(SecaoDoTexto(texto, "detExport001002"),
              Linhas({"[detExport001002]", "nDraw=20260000033", "nRe=RE-20260000033",
                      "chNFe=35261211222333000181550010000000011000000015", "qExport=2"}));
    // The intermediary kind is written even though it was never set, and its 1 ends the section
    // because no third party goes with it.
    EXPECT_EQ(SecaoDoTexto(texto, "DI001001"),
              Linhas({"[DI001001]", "nDi=261234567891", "dDi=01/12/2026", "xLocDesemb=PORTO DE SANTOS",
                      "UFDesemb=SP", "dDesemb=05/12/2026", "cExportador=EXP001", "tpViaTransp=1", "vAFRMM=25",
                      "tpIntermedio=1"}));
    EXPECT_EQ(SecaoDoTexto(texto, "DI001002"),
              Linhas({"[DI001002]", "nDi=261234567892", "dDi=01/12/2026", "xLocDesemb=PORTO DE SANTOS",
                      "UFDesemb=SP", "dDesemb=05/12/2026", "cExportador=EXP001", "tpViaTransp=4",
                      "tpIntermedio=2", "CNPJ=11222333000181", "UFTerceiro=RJ"}));
    EXPECT_EQ(SecaoDoTexto(texto, "Rastro001001"),
              Linhas({"[Rastro001001]", "nLote=L1", "qLote=3", "dFab=10/01/2026 08:30:00", "dVal=10/01/2027",
                      "cAgreg=12345"}));
    EXPECT_EQ(SecaoDoTexto(texto, "Medicamento001001"),
              Linhas({"[Medicamento001001]", "cProdANVISA=1234567890123", "qLote=10", "dFab=01/01/2026",
                      "dVal=01/01/2028", "vPMC=49,9"}));
    EXPECT_EQ(SecaoDoTexto(texto, "encerrante001"), Linhas({"[encerrante001]", "nBico=1", "nBomba=2",
                                                            "nTanque=3", "vEncIni=1000", "vEncFin=1040,5"}));

    const TDetCollection lido = LerItens(texto);
    // The count is asserted first, since the loop below indexes both collections in step.
    ASSERT_EQ(lido.Count(), 2);
    // What the format doesn't carry, or carries one way.
    TDetCollection esperado = det;
    // The 7 set above isn't kept: the second item read gets number 2.
    esperado[1].Prod.nItem = 2;
    TProd& p = esperado[0].Prod;
    // Deleting from the end keeps the positions valid. Removing entry 1 first would move BB0002
    // down to it, and entry 2 would no longer exist.
    p.NVE.Delete(2);
    p.NVE.Delete(1);
    p.detExport.Delete(1);
    esperado[0].Imposto.COFINS.vBCProd = Currency();
    for (int i = 0; i < esperado.Count(); ++i) {
        SCOPED_TRACE(i);
        // Product and taxes are compared on their own first, so a failure tells which half
        // differs. The full comparison after them also covers the item's own fields, such as
        // infAdProd and pDevol.
        EXPECT_EQ(lido[i].Prod, esperado[i].Prod);
        EXPECT_EQ(lido[i].Imposto, esperado[i].Imposto);
        EXPECT_EQ(lido[i], esperado[i]);
    }
    // Writing the read items again must give the text of the expected ones, so the reduced item is
    // stable from the first trip on.
    EXPECT_EQ(TextoDosItens(lido), TextoDosItens(esperado));
}

TEST(NFeIniItens, CataloguesWrittenReadAndWrittenAgainAlike) {
    // Every ICMS form of both regimes, each PIS and COFINS situation, the
    // import, export, service and returned-tax items of the writer's
    // catalogues: the second text equals the first.
    for (auto montar : {test::MontarCatalogoRegimeNormal, test::MontarCatalogoSimples}) {
        TNFe nfe;
        montar(nfe);
        const std::string texto = TextoDosItens(nfe.Det);
        const TDetCollection lido = LerItens(texto);
        ASSERT_EQ(lido.Count(), nfe.Det.Count());
        EXPECT_EQ(TextoDosItens(lido), texto);
        // Equal texts can't reveal a field that the writer omits, since it would be missing from
        // both. ICMS and the vehicle are therefore compared in the model as well.
        for (int i = 0; i < lido.Count(); ++i) {
            SCOPED_TRACE(i);
            // The sharing and repassing forms write the XML's CST ("10",
            // "41") and read back as the plain form.
            const TpcnCSTIcms cst = nfe.Det[i].Imposto.ICMS.CST;
            if (cst == TpcnCSTIcms::cstPart10 || cst == TpcnCSTIcms::cstRep41) continue;
            EXPECT_EQ(lido[i].Imposto.ICMS, nfe.Det[i].Imposto.ICMS);
            EXPECT_EQ(lido[i].Prod.veicProd, nfe.Det[i].Prod.veicProd);
        }
    }
}

TEST(NFeIniItens, ReaderTakesTheOlderVocabularyAndItsDefaults) {
    // The older names, the alternative sections, capitals, "FIM" as absent
    // and accents escaped.
    const TDetCollection det = LerItens(
        "[det001]\n"
        "Codigo=FIM\ncProd=A1\nEAN=\ncEAN=7891000100103\nDescricao=P\\xE3o franc\\xEAs\nUnidade=KG\n"
        "Quantidade=0.455\nValorUnitario=1E-7\nValorTotal=13,6\nValorDesconto=0,6\nqTrib=x\ncEANTrib=\n"
        "pDevol=10\nvIPIDevol=1\n"
        "[impostoDevol001]\npDevol=20\n"
        "[DI001001]\nNumeroDI=DI-1\nDataRegistroDI=01/12/2026\nLocalDesembaraco=SANTOS\nUFDesembaraco=SP\n"
        "DataDesembaraco=05/12/2026 10:15\nCodigoExportador=E1\n"
        "[adi001001001]\nNumeroAdicao=1\nCodigoFabricante=F1\nDescontoADI=2,5\n"
        "[LADI001001002]\nnAdicao=2\nnSeqAdi=9\n"
        "[adi001001002]\nNumeroAdicao=7\n"
        "[adi001001003]\nNumeroAdicao=FIM\n"
        "[veicProd001]\nChassi=CH1\nCM3=1600\nCMKG=2500\n"
        "[med001001]\ncProdANVISA=M1\nnLote=L9\n"
        "[Medicamento001002]\ncProdANVISA=M2\n"
        "[comb001]\ncProdANP=320102001\n"
        "[ICMSInter001]\nvBCICMSSTDest=FIM\n"
        "[ICMS001]\nCSOSN=102\nOrigem=2\nModalidade=3\nValorBase=100\nAliquota=18\nValor=18\n"
        "ValorBaseFCPSTRes=5\n"
        "[ICMSUFDEST001]\nvBCUFDest=0\npICMSInter=12\n"
        "[IPI001]\nCST=50\nCodigoEnquadramento=999\nQuantidadeSelos=x\nValorBase=100\nAliquota=10\n"
        "[II001]\nValorBase=100\nValorDespAduaneiras=5\n"
        "[PIS001]\nCST=\nValorBase=100\nAliquota=1,65\nQuantidade=3\nValorAliquota=0,5\nValor=1,65\n"
        "[PISST001]\nQuantidade=3\n"
        "[COFINS001]\nCST=04\nvCOFINS=3\n"
        "[COFINSST001]\nValorBase=FIM\npCOFINS=7\n"
        "[ISSQN001]\nValorBase=50\nMunicipioFatoGerador=3550308\nCodigoServico=14.01\nvDescontoCondicional="
        "1\n"
        "[PRODUTO002]\nCPROD=\nXPROD=SEM CODIGO\n"
        "[ISSQN002]\nvBC=0\ncMunFG=x\n"
        "[Produto003]\nCodigo=C3\n"
        "[Produto004]\nxProd=GAP\n"
        "[Produto005]\nCodigo=C5\n");
    // [PRODUTO002] with CPROD counts as the second item, so section and key names are matched
    // without regard to case. [Produto005] is never reached, because 004 has neither cProd nor
    // Codigo.
    ASSERT_EQ(det.Count(), 3);
    const TProd& p = det[0].Prod;
    EXPECT_EQ(p.nItem, 1);
    // "Codigo" comes first but holds "FIM", which counts as absent, so the value is taken from
    // "cProd".
    EXPECT_EQ(p.cProd, "A1");
    // "EAN" is present, so its empty value wins over "cEAN".
    EXPECT_EQ(p.cEAN, "");
    EXPECT_EQ(p.xProd, "Pão francês");
    EXPECT_EQ(p.uCom, "KG");
    EXPECT_EQ(p.qCom, C("0.455"));
    EXPECT_EQ(p.vUnCom, D10("0.0000001"));
    EXPECT_EQ(p.vProd, C("13.6"));
    EXPECT_EQ(p.vDesc, C("0.6"));
    EXPECT_EQ(p.cEANTrib, "");
    // The taxable fields fall back to the commercial ones: uTrib and vUnTrib have no key, and the
    // "x" in qTrib isn't a number, so it takes the 0.455 of the quantity.
    EXPECT_EQ(p.uTrib, "KG");
    EXPECT_EQ(p.qTrib, C("0.455"));
    EXPECT_EQ(p.vUnTrib, D10("0.0000001"));
    EXPECT_EQ(p.IndTot, TpcnIndicadorTotal::itSomaTotalNFe);
    // The section [impostoDevol001] wins over the keys inside the item, 20 against 10. The two
    // aren't mixed: vIPIDevol is missing from that section and becomes 0, although the item says
    // 1.
    EXPECT_EQ(det[0].pDevol, C("20"));
    EXPECT_EQ(det[0].vIPIDevol, Currency());
    ASSERT_EQ(p.DI.Count(), 1);
    const TDICollectionItem& di = p.DI[0];
    EXPECT_EQ(di.nDi, "DI-1");
    EXPECT_EQ(di.dDi, EncodeDate(2026, 12, 1));
    // A time without seconds is accepted and read as 10:15:00.
    EXPECT_EQ(di.dDesemb, EncodeDateTime(2026, 12, 5, 10, 15, 0));
    EXPECT_EQ(di.xLocDesemb + di.UFDesemb + di.cExportador, "SANTOSSPE1");
    // Neither key is in the text, so these are the reader's defaults for transport and
    // intermediary.
    EXPECT_EQ(di.tpViaTransp, TpcnTipoViaTransp::tvMaritima);
    EXPECT_EQ(di.tpIntermedio, TpcnTipoIntermedio::tiContaPropria);
    // "LADI" wins over "adi" per number; the sequence defaults to its number.
    ASSERT_EQ(di.adi.Count(), 2);
    EXPECT_EQ(di.adi[0], (TAdiCollectionItem{1, 1, "F1", C("2.5"), ""}));
    // Number 002 exists under both names, and the 2 comes from "LADI" where "adi" says 7. Number
    // 003 holds just "FIM", which ends the list at two.
    EXPECT_EQ(di.adi[1], (TAdiCollectionItem{2, 9, "", Currency(), ""}));
    EXPECT_EQ(p.veicProd.chassi, "CH1");
    EXPECT_EQ(p.veicProd.Cilin, "1600");
    EXPECT_EQ(p.veicProd.CMT, "2500");
    // The operation and the condition have no keys here and take these defaults.
    EXPECT_EQ(p.veicProd.tpOP, TpcnTipoOperacao::toOutros);
    EXPECT_EQ(p.veicProd.condVeic, TpcnCondicaoVeiculo::cvAcabado);
    // The section name is chosen anew for each number, so med001001 and Medicamento001002 belong
    // to one list.
    ASSERT_EQ(p.med.Count(), 2);
    EXPECT_EQ(p.med[0].nLote, "L9");
    EXPECT_EQ(p.med[1].cProdANVISA, "M2");
    EXPECT_EQ(p.comb.cProdANP, 320102001);
    // A section whose one key holds "FIM" leaves the group as if it had never been read.
    EXPECT_EQ(p.comb.ICMSInter, TICMSInter());

    const TImposto& im = det[0].Imposto;
    // With CSOSN=102 and no CST key, CST reads as 00, the same pair the writer gives for the
    // point-of-sale item.
    EXPECT_EQ(im.ICMS.CST, TpcnCSTIcms::cst00);
    EXPECT_EQ(im.ICMS.CSOSN, TpcnCSOSNIcms::csosn102);
    EXPECT_EQ(im.ICMS.orig, TpcnOrigemMercadoria::oeEstrangeiraAdquiridaBrasil);
    EXPECT_EQ(im.ICMS.modBC, TpcnDeterminacaoBaseIcms::dbiValorOperacao);
    EXPECT_EQ(im.ICMS.vBC, C("100"));
    EXPECT_EQ(im.ICMS.pICMS, C("18"));
    EXPECT_EQ(im.ICMS.vICMS, C("18"));
    EXPECT_EQ(im.ICMS.vBCFCPSTRet, C("5"));
    EXPECT_EQ(im.ICMS.modBCST, TpcnDeterminacaoBaseIcmsST::dbisPrecoTabelado);
    EXPECT_EQ(im.ICMS.motDesICMS, TpcnMotivoDesoneracaoICMS::mdiTaxi);
    // vBCUFDest is 0 and the rate is still read, so a zero base doesn't discard this section as it
    // does for ISSQN.
    EXPECT_EQ(im.ICMSUFDest.pICMSInter, C("12"));
    EXPECT_EQ(im.IPI.CST, TpcnCstIpi::ipi50);
    EXPECT_EQ(im.IPI.cEnq, "999");
    // "x" isn't a number, so the count of seals quietly becomes 0 and raises no error.
    EXPECT_EQ(im.IPI.qSelo, 0);
    EXPECT_EQ(im.IPI.vBC, C("100"));
    EXPECT_EQ(im.IPI.pIPI, C("10"));
    EXPECT_EQ(im.II.vBc, C("100"));
    EXPECT_EQ(im.II.vDespAdu, C("5"));
    // Every PIS key is read whatever the situation; an empty CST is no code.
    EXPECT_EQ(im.PIS, (TPIS{TpcnCstPis::pis01, C("100"), C("1.65"), C("1.65"), C("3"), C("0.5")}));
    // A quantity without a base is enough for the reader to take the ST section.
    EXPECT_EQ(im.PISST.qBCProd, C("3"));
    EXPECT_EQ(im.COFINS.CST, TpcnCstCofins::cof04);
    // The amount is kept even with situation 04, so the reader doesn't filter COFINS keys by
    // situation.
    EXPECT_EQ(im.COFINS.vCOFINS, C("3"));
    // "ValorBase" holding "FIM" joins with the absent "Quantidade" into
    // "FIMIM": the section is read, its base counted as absent.
    EXPECT_EQ(im.COFINSST, (TCOFINSST{Currency(), C("7"), Currency(), Currency(), Currency()}));
    EXPECT_EQ(im.ISSQN.vBC, C("50"));
    EXPECT_EQ(im.ISSQN.cMunFG, 3550308);
    EXPECT_EQ(im.ISSQN.cListServ, "14.01");
    EXPECT_EQ(im.ISSQN.vDescCond, C("1"));
    // Country, enforceability and incentive have no keys in the text, and these three values are
    // what the reader supplies.
    EXPECT_EQ(im.ISSQN.cPais, 1058);
    EXPECT_EQ(im.ISSQN.indISS, TpcnindISS::iiExigivel);
    EXPECT_EQ(im.ISSQN.indIncentivo, TpcnindIncentivo::iiSim);

    // An empty code is an item; a service base of 0 ignores the section, its
    // bad municipality included. The gap at 004 ends the list.
    EXPECT_EQ(det[1].Prod.cProd, "");
    EXPECT_EQ(det[1].Prod.xProd, "SEM CODIGO");
    EXPECT_EQ(det[1].Imposto.ISSQN, TISSQN());
    EXPECT_EQ(det[2].Prod.cProd, "C3");
    // The number comes from the section counter, as no nItem key is given.
    EXPECT_EQ(det[2].Prod.nItem, 3);
}

TEST(NFeIniItens, ListsEndAtTheirFirstEmptyEntry) {
    // Each list has keys that decide whether an entry exists, and the first number failing that
    // test closes it. Later entries such as NVE "B", batch L3 and drawback D3 are there to prove
    // that reading doesn't resume after a gap.
    const TDetCollection det = LerItens(
        "[Produto001]\ncProd=1\n"
        "[NVE001001]\nNVE=A\n[NVE001002]\nNVE=FIM\n[NVE001003]\nNVE=\n[NVE001004]\nNVE=B\n"
        "[Rastro001001]\nnLote=L1\n[rastro001002]\nqLote=1\n[Rastro001003]\nnLote=L3\n"
        "[DI001001]\nNumeroDI=\nnDi=D1\n"
        "[detExport001001]\nnRE=R1\n[detExport001002]\nnDraw=FIM\nnRE=\n[detExport001003]\nnDraw=D3\n"
        "[Arma001001]\nnSerie=S1\ntpArma=1\n[Arma001002]\nnSerie=FIM\n"
        "[Medicamento001001]\ncProdANVISA=\n");
    ASSERT_EQ(det.Count(), 1);
    const TProd& p = det[0].Prod;
    // NVE, batches and declarations look for a value: "FIM" is one.
    ASSERT_EQ(p.NVE.Count(), 2);
    EXPECT_EQ(p.NVE[1].NVE, "FIM");
    // The second batch has a quantity but no nLote, which ends the list before L3.
    ASSERT_EQ(p.rastro.Count(), 1);
    // The first present key decides: an empty "NumeroDI" ends the list.
    EXPECT_EQ(p.DI.Count(), 0);
    ASSERT_EQ(p.detExport.Count(), 1);
    // The first export has no nDraw key, and its nRE alone makes it an entry. In the second, nDraw
    // is "FIM" and nRE is empty, so the list stops before D3.
    EXPECT_EQ(p.detExport[0].nRE, "R1");
    ASSERT_EQ(p.arma.Count(), 1);
    // The second weapon has the serial "FIM", which counts as absent here, whereas NVE took the
    // same text as a value.
    EXPECT_EQ(p.arma[0].tpArma, TpcnTipoArma::taUsoRestrito);
    // An empty cProdANVISA in the first section leaves the list without entries.
    EXPECT_EQ(p.med.Count(), 0);
}

TEST(NFeIniItens, NumberedListsStopAtTheLastNumberOfTheirOwn) {
    // Numbers above 999 keep their first three digits, so a reader counting
    // on would find item 100 again as 1000, and NVE 100 as 1000, and never end.
    std::string texto = "[Produto001]\ncProd=1\n[Produto100]\ncProd=100\n";
    // All 999 numbers are filled, so there is no gap to stop the reader and only its own upper
    // limit can end the list.
    for (int i = 1; i <= 999; ++i)
        texto += "[" + Secao("NVE", {1, i}) + "]\nNVE=N" + std::to_string(i) + "\n";
    auto ini = CarregarIni(texto);
    TDetCollection det;
    ASSERT_TRUE(LerItemIni(*ini, det, 1));
    EXPECT_EQ(det[0].Prod.NVE.Count(), 999);
    // The call looks at the number it is given and nothing before it, so item 100 is found
    // although 2 to 99 don't exist.
    EXPECT_TRUE(LerItemIni(*ini, det, 100));
    // Number 1000 would be cut to Produto100, which exists in the text. The false result shows
    // that the number itself is refused, and the count below shows that nothing was added.
    EXPECT_FALSE(LerItemIni(*ini, det, 1000));
    EXPECT_EQ(det.Count(), 2);
}

TEST(NFeIniItens, LineBreaksInTextsWrittenAsSemicolons) {
    TDetCollection det;
    // The assignment yields a reference to the element inside det, so the edits through d change
    // the stored item.
    TDetCollectionItem& d = det.Add() = ItemDeCaixa();
    // With its breaks kept, this text would open a [Total] section in the middle of the item, and
    // the keys written after infAdProd would land there.
    d.infAdProd = "linha 1\r\n[Total]\nvNF=0";
    d.Prod.xProd = "A\nB";
    const std::string texto = TextoDosItens(det);
    EXPECT_NE(texto.find("\r\ninfAdProd=linha 1;[Total];vNF=0\r\n"), std::string::npos);
    EXPECT_NE(texto.find("\r\nxProd=A;B\r\n"), std::string::npos);
    const TDetCollection lido = LerItens(texto);
    ASSERT_EQ(lido.Count(), 1);
    EXPECT_EQ(lido[0].infAdProd, "linha 1;[Total];vNF=0");
    // The tax section further down is still found under the item, so the text did not disturb what
    // follows it.
    EXPECT_EQ(lido[0].Imposto.ICMS.CSOSN, TpcnCSOSNIcms::csosn102);
}

TEST(NFeIniItens, ConversionErrorsKeepWhatWasRead) {
    struct Caso {
        const char* nome;
        const char* texto;
    };
    // Dates, the addition number and the service municipality raise an error when they can't be
    // converted. Other numbers, such as a bad qTrib or QuantidadeSelos, fall back to a default
    // instead.
    const Caso casos[] = {
        {"batch made on 31 February", "[Rastro001001]\nnLote=L1\ndFab=31/02/2026\n"},
        {"medicine expiring on no date", "[med001001]\ncProdANVISA=M\ndVal=amanhã\n"},
        {"declaration registered on no date", "[DI001001]\nnDi=D\ndDi=2026-12-01\n"},
        {"addition number x", "[DI001001]\nnDi=D\n[LADI001001001]\nnAdicao=x\n"},
        {"service without its municipality", "[ISSQN001]\nvBC=10\n"},
        {"service with a municipality x", "[ISSQN001]\nValorBase=10\ncMunFG=x\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The appended section belongs to item 1, while a valid item 2 is also present, so the
        // checks can tell whether reading stopped or went on.
        auto ini = CarregarIni(
            std::string("[Produto001]\ncProd=P1\n[Produto002]\ncProd=P2\n[ICMS001]\nCST=60\n") + c.texto);
        TDetCollection det;
        int n = 1;
        // The loop is written out here and not left to LerItens, because det and n must outlive
        // the exception to be examined.
        EXPECT_THROW(
            {
                for (; LerItemIni(*ini, det, n); ++n) {
                }
            },
            EConvertError);
        // The error came out of the call for item 1, so the counter never moved on and item 2
        // wasn't read.
        EXPECT_EQ(n, 1);
        // The item joins the collection before its details are complete, so a failed read leaves
        // it there with the fields already taken, such as cProd. Callers that catch the error will
        // find this partial item in their collection.
        ASSERT_EQ(det.Count(), 1);
        EXPECT_EQ(det[0].Prod.cProd, "P1");
    }
}

}  // namespace
}  // namespace pdv::nfeini
