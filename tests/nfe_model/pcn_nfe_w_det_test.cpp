// The items: det, the product group with its version switches, the product
// sub-groups and the per-list count limits.
#include <gtest/gtest.h>

#include <functional>

#include "fiscal_core/viva_validador.h"
#include "nfe_w_apoio.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {
namespace {

using test::Compacto;
using test::Elemento;

// Amounts are parsed from decimal text, so a value such as 9.9 never passes through a binary
// double on its way into a case.
Currency C(const char* t) { return Currency::FromString(t); }

// Each test gets its own fixture object, with nfe refilled by SetUp, so edits made to the document
// in one test cannot reach another. The tests change nfe first and then build a TNFeW over it.
class Itens : public ::testing::Test {
  protected:
    test::FusoPCN fuso;
    // Declaration order matters: instalado is constructed from relogio, so the clock has to exist
    // first, and C++ destroys the two in reverse order.
    TRelogioTeste relogio{EncodeDateTime(2026, 12, 21, 10, 0, 0)};
    TRelogioInstalado instalado{relogio};
    TNFe nfe;
    void SetUp() override { test::PreencherNFCe(nfe); }

    // The document written; the alerts in the short form.
    std::string Gerar(TNFeW& w) {
        // The format goes in before GerarXml so that alerts raised during generation take the
        // short form the tables compare, such as "I08/CFOP: ...". The result of GerarXml is
        // dropped here; callers judge by the returned alert text and by the XML left in w.
        w.Gerador.Opcoes.FormatoAlerta = "%ID%/%TAG%: %MSG%";
        w.GerarXml();
        return test::Alertas(w);
    }
    // Writes nfe as it stands with a fresh writer and reduces one prod element to the compact
    // form, name=value pairs in document order inside "prod(...)". Pass alertas to receive the
    // alerts of the same run; with null they are discarded.
    std::string Prod(std::string* alertas = nullptr, int n = 1) {
        TNFeW w(nfe);
        std::string a = Gerar(w);
        if (alertas) *alertas = a;
        return Compacto(Elemento(w.Gerador.ArquivoFormatoXML, "prod", n));
    }
    // Relies on SetUp having put an item in Det, since index 0 is taken without a check.
    TProd& P() { return nfe.Det[0].Prod; }
};

// Compares the raw XML of the whole det instead of the compact form, so tag order, escaping,
// decimal places and the tax groups are all pinned here.
TEST_F(Itens, GoldenProdOfAConsumerItem) {
    // In homologation the first item of a consumer document has its description replaced, which
    // would hide the text conversion tested below.
    nfe.Ide.tpAmb = TpcnTipoAmbiente::taProducao;
    P().cEAN = P().cEANTrib = "7891000100103";
    // Three conversions in one value: accents are stripped, the double space shrinks to one and
    // the ampersand is escaped, giving "Pao de queijo &amp; cafe".
    P().xProd = "Pão de queijo  & café";
    // The dots are dropped on output: 17.062.00 becomes 1706200.
    P().CEST = "17.062.00";
    // The discount gets its own vDesc element and leaves vProd alone, which stays at 2 x 1.50 =
    // 3.00.
    P().vDesc = C("0.25");
    TNFeW w(nfe);
    EXPECT_EQ(Gerar(w), "");
    EXPECT_EQ(
        Elemento(w.Gerador.ArquivoFormatoXML, "det"),
        "<det nItem=\"1\"><prod><cProd>1001</cProd><cEAN>7891000100103</cEAN><xProd>Pao de queijo &amp; "
        "cafe</xProd><NCM>22021000</NCM><CEST>1706200</CEST><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</"
        "qCom>"
        "<vUnCom>1.5000000000</vUnCom><vProd>3.00</vProd><cEANTrib>7891000100103</cEANTrib><uTrib>UN</uTrib>"
        "<qTrib>2.0000</qTrib><vUnTrib>1.5000000000</vUnTrib><vDesc>0.25</vDesc><indTot>1</indTot></prod>"
        "<imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS><PIS><PISOutr><CST>99"
        "</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISOutr></PIS><COFINS><COFINSOutr><CST>99"
        "</CST><vBC>0.00</vBC><pCOFINS>0.0000</pCOFINS><vCOFINS>0.00</vCOFINS></COFINSOutr></COFINS></"
        "imposto>"
        "</det>");
}

TEST_F(Itens, ProdTable) {
    // The expected text is split where the optional fields fall: CEST, indEscala, CNPJFab and
    // cBenef come between base and meio, while the optional amounts, indTot and the order fields
    // follow meio.
    const std::string base = "cProd=1001 cEAN=SEM GTIN xProd=REFRIGERANTE LATA 350ML NCM=22021000";
    const std::string meio =
        "CFOP=5102 uCom=UN qCom=2.0000 vUnCom=1.5000000000 vProd=3.00 cEANTrib=SEM GTIN uTrib=UN "
        "qTrib=2.0000 "
        "vUnTrib=1.5000000000";
    // Each row edits a fresh document through f, then gives the expected content of prod and the
    // expected alerts, empty when there should be none. An alert does not suppress the value: the
    // CFOP "51O2" loses its letter, is written as 512 and is then reported as too short.
    struct {
        const char* nome;
        std::function<void(TNFe&)> f;
        std::string prod;
        std::string alertas;
    } casos[] = {
        {"4.00 sem CEST",
         [](TNFe& n) {
             // Without a CEST the manufacturer's CNPJFab is neither written nor checked, so the
             // malformed "1" raises no alert. cBenef does not depend on the CEST and still
             // appears.
             n.Det[0].Prod.cBenef = "SP123456";
             n.Det[0].Prod.CNPJFab = "1";
         },
         base + " cBenef=SP123456 " + meio + " indTot=1", ""},
        {"4.00 com CEST",
         [](TNFe& n) {
             // The counterpart of the row above: once a CEST is present, indEscala and CNPJFab
             // follow it, ahead of cBenef.
             TProd& p = n.Det[0].Prod;
             p.CEST = "1706200";
             p.indEscala = TpcnIndEscala::ieNaoRelevante;
             p.CNPJFab = "12345678000195";
             p.cBenef = "SP123456";
         },
         base + " CEST=1706200 indEscala=N CNPJFab=12345678000195 cBenef=SP123456 " + meio + " indTot=1", ""},
        {"3.10",
         [](TNFe& n) {
             // Layout 3.10 keeps the CEST but leaves out indEscala and cBenef, silently, even
             // though both are filled in.
             n.infNFe.Versao = 3.1;
             n.Det[0].Prod.CEST = "17.062.00";
             n.Det[0].Prod.cBenef = "SP123456";
             n.Det[0].Prod.indEscala = TpcnIndEscala::ieRelevante;
         },
         base + " CEST=1706200 " + meio + " indTot=1", ""},
        {"1.10",
         [](TNFe& n) {
             // In layout 1.10 unit prices have four decimals instead of ten (1.5000), indTot is
             // absent, and an empty NCM is omitted without an alert.
             n.infNFe.Versao = 1.1;
             n.Det[0].Prod.NCM = "";
         },
         "cProd=1001 cEAN=SEM GTIN xProd=REFRIGERANTE LATA 350ML CFOP=5102 uCom=UN qCom=2.0000 vUnCom=1.5000 "
         "vProd=3.00 cEANTrib=SEM GTIN uTrib=UN qTrib=2.0000 vUnTrib=1.5000",
         ""},
        {"zeros opcionais e obrigatórios",
         [](TNFe& n) {
             // A zero vProd is still written as 0.00, while a zero vFrete disappears and one cent
             // in vOutro is enough to be written. nItemPed keeps only its digits, leading zeros
             // included: "00-0012" becomes 000012.
             TProd& p = n.Det[0].Prod;
             p.vProd = Currency();
             p.vFrete = Currency();
             p.vOutro = C("0.01");
             p.xPed = "PED1";
             p.nItemPed = "00-0012";
             p.nFCI = "B01F70AF-10BF-4B1F-848C-65FF57F616FE";
         },
         base + " " + SubstituirTexto(meio, "vProd=3.00", "vProd=0.00") +
             " vOutro=0.01 indTot=1 xPed=PED1 nItemPed=000012 nFCI=B01F70AF-10BF-4B1F-848C-65FF57F616FE",
         ""},
        {"GTIN vazio e inválido",
         [](TNFe& n) {
             // An empty cEAN yields an empty element and no alert. The other code has a wrong
             // check digit: the first twelve digits, weighted 1 and 3 in turn, add up to 47, so
             // the last digit must be 3, not 4. It is written all the same and reported.
             n.Det[0].Prod.cEAN = "";
             n.Det[0].Prod.cEANTrib = "7891000100104";
         },
         SubstituirTexto(SubstituirTexto(base + " " + meio, "cEAN=SEM GTIN", "cEAN="), "cEANTrib=SEM GTIN",
                         "cEANTrib=7891000100104") +
             " indTot=1",
         "I12/cEANTrib: " + ChecarGTIN("7891000100104")},
        {"CFOP não numérico", [](TNFe& n) { n.Det[0].Prod.DefinirCFOP("5.102"); },
         base + " " + meio + " indTot=1", ""},
        {"CFOP com letra", [](TNFe& n) { n.Det[0].Prod.DefinirCFOP("51O2"); },
         base + " " + SubstituirTexto(meio, "CFOP=5102", "CFOP=512") + " indTot=1",
         "I08/CFOP: Tamanho menor que o mínimo permitido [512]"},
        {"RECOPI", [](TNFe& n) { n.Det[0].Prod.nRECOPI = "12345678901234567890"; },
         base + " " + meio + " indTot=1 nRECOPI=12345678901234567890", "L109/nRECOPI: Conteúdo inválido"},
    };
    for (const auto& c : casos) {
        TNFe n;
        test::PreencherNFCe(n);
        // Set before c.f runs, so the stored description is what gets written, and a row could
        // still override the environment.
        n.Ide.tpAmb = TpcnTipoAmbiente::taProducao;
        c.f(n);
        // Prod reads the fixture's nfe, so the edited document has to be copied there first.
        nfe = n;
        std::string alertas;
        EXPECT_EQ(Prod(&alertas), "prod(" + c.prod + ")") << c.nome;
        EXPECT_EQ(alertas, c.alertas) << c.nome;
    }
    // The GTIN row builds its expected alert from ChecarGTIN itself. This makes sure that the
    // function really returns a message for that code, so the row cannot agree on an empty one.
    EXPECT_FALSE(ChecarGTIN("7891000100104").empty());
}

TEST_F(Itens, HomologationTextOnlyForTheFirstConsumerItem) {
    // The order of these steps matters. The second item is renumbered to 1 before the third is
    // added, and the third then comes out as number 2 with product code 1002, the same code as the
    // second.
    test::AdicionarItem(nfe);
    nfe.Det[1].Prod.nItem = 1;
    test::AdicionarItem(nfe);
    TNFeW w(nfe);
    Gerar(w);
    // A reference into w, so it is valid only while that writer lives; the second writer below has
    // its own text.
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    const std::string homologacao = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
    // Items numbered 1, 1, 2: the numbers as stored; both "1" get the text.
    EXPECT_NE(
        xml.find("<det nItem=\"1\"><prod><cProd>1001</cProd><cEAN>SEM GTIN</cEAN><xProd>" + homologacao),
        std::string::npos);
    // The product code 1002 tells this item apart from the first one. It shows that the
    // replacement follows the stored number and not the position in the list.
    EXPECT_NE(
        xml.find("<det nItem=\"1\"><prod><cProd>1002</cProd><cEAN>SEM GTIN</cEAN><xProd>" + homologacao),
        std::string::npos);
    EXPECT_NE(xml.find("<det nItem=\"2\"><prod><cProd>1002</cProd><cEAN>SEM GTIN</cEAN><xProd>REFRIGERANTE"),
              std::string::npos)
        << xml;
    // Replacing the description is not reported to the caller as an alert.
    EXPECT_TRUE(w.Gerador.ListaDeAlertas.empty());
    // With model 55 the same document, still in homologation, keeps its own descriptions on every
    // item.
    nfe.Ide.modelo = 55;
    TNFeW w55(nfe);
    Gerar(w55);
    EXPECT_EQ(w55.Gerador.ArquivoFormatoXML.find(homologacao), std::string::npos);
}

TEST_F(Itens, SubGroups) {
    // Builds an import declaration that raises no alert by itself, so each row reports only what
    // it changes. vAFRMM and tpIntermedio are left at their defaults, which appear in the expected
    // text as 0.00 and 1.
    auto di = [](TpcnTipoViaTransp via) {
        TDICollectionItem d;
        d.nDi = "261234567890";
        d.dDi = EncodeDate(2026, 12, 1);
        d.xLocDesemb = "SANTOS";
        d.UFDesemb = "SP";
        d.dDesemb = EncodeDate(2026, 12, 2);
        d.tpViaTransp = via;
        d.cExportador = "E1";
        return d;
    };
    const std::string diSemVia =
        "nDI=261234567890 dDI=2026-12-01 xLocDesemb=SANTOS UFDesemb=SP dDesemb=2026-12-02";
    // grupo names the element pulled out of the XML, and an empty esperado means that the group
    // must not be written at all. Alerts are joined with " | " in the order raised.
    struct {
        const char* nome;
        std::function<void(TNFe&)> f;
        const char* grupo;
        std::string esperado;
        std::string alertas;
    } casos[] = {
        {"DI marítima", [&](TNFe& n) { n.Det[0].Prod.DI.Add() = di(TpcnTipoViaTransp::tvMaritima); }, "DI",
         "DI(" + diSemVia + " tpViaTransp=1 vAFRMM=0.00 tpIntermedio=1 cExportador=E1)", ""},
        {"DI rodoviária com adição",
         [&](TNFe& n) {
             // The whole-object assignment has to come before UFTerceiro and adi are set, or it
             // would wipe them. By road vAFRMM is omitted, whereas by sea it is written even at
             // zero. The three-digit nDraw earns two alerts, one for length and one for content.
             TDICollectionItem& d = n.Det[0].Prod.DI.Add();
             d = di(TpcnTipoViaTransp::tvRodoviaria);
             d.UFTerceiro = "XX";
             d.adi.Add() = {1, 2, "FAB", C("0"), "123"};
         },
         "DI",
         "DI(" + diSemVia +
             " tpViaTransp=7 tpIntermedio=1 UFTerceiro=XX cExportador=E1 adi(nAdicao=1 nSeqAdic=2 "
             "cFabricante=FAB nDraw=123))",
         "I23e/UFTerceiro: Conteúdo inválido | I29a/nDraw: Tamanho menor que o mínimo permitido [123] | "
         "I29a/nDraw: Conteúdo inválido"},
        {"DI 2.00 com número errado",
         [&](TNFe& n) {
             // Layout 2.00 stops short of the transport and intermediary fields, so only
             // cExportador follows the date. The number differs from the helper's only in its
             // first two digits, 10 in place of 26.
             n.infNFe.Versao = 2.0;
             n.Det[0].Prod.DI.Add() = di(TpcnTipoViaTransp::tvMaritima);
             n.Det[0].Prod.DI[0].nDi = "101234567890";
         },
         "DI",
         "DI(nDI=101234567890 dDI=2026-12-01 xLocDesemb=SANTOS UFDesemb=SP dDesemb=2026-12-02 "
         "cExportador=E1)",
         "I19/nDI: Conteúdo inválido"},
        {"exportação indireta",
         [](TNFe& n) {
             // The empty nDraw is left out and the other three values are nested in exportInd. The
             // next row is the reverse: nDraw alone, with no exportInd.
             n.Det[0].Prod.detExport.Add() = {"", "101234567001", "123", C("2")};
         },
         "detExport", "detExport(exportInd(nRE=101234567001 chNFe=123 qExport=2.0000))",
         "I53/nRE: Conteúdo inválido | I54/chNFe: Tamanho menor que o mínimo permitido [123] | I54/chNFe: "
         "Conteúdo "
         "inválido"},
        {"exportação só com drawback", [](TNFe& n) { n.Det[0].Prod.detExport.Add().nDraw = "12"; },
         "detExport", "detExport(nDraw=12)",
         "I51/nDraw: Tamanho menor que o mínimo permitido [12] | I51/nDraw: Conteúdo inválido"},
        {"rastro 3.10",
         [](TNFe& n) {
             // Batch tracking does not exist in layout 3.10, so a filled entry is dropped without
             // an alert.
             n.infNFe.Versao = 3.1;
             n.Det[0].Prod.rastro.Add().nLote = "L1";
         },
         "rastro", "", ""},
        {"veículo sem chassi", [](TNFe& n) { n.Det[0].Prod.veicProd.xCor = "AZUL"; }, "veicProd", "", ""},
        {"veículo 1.10",
         [](TNFe& n) {
             // The chassis switches the group on; the row above sets only a colour and gets
             // nothing. Empty text fields are written as empty elements, but just six of them
             // raise an alert.
             n.infNFe.Versao = 1.1;
             n.Det[0].Prod.veicProd.chassi = "9BWZZZ377VT004251";
         },
         "veicProd",
         "veicProd(tpOp=1 chassi=9BWZZZ377VT004251 cCor= xCor= pot= CM3= pesoL= pesoB= nSerie= tpComb= "
         "nMotor= "
         "CMKG= dist= anoMod=0 anoFab=0 tpPint= tpVeic=0 espVeic=0 VIN= condVeic=1 cMod=)",
         "J04/cCor: Nenhum valor informado | J05/xCor: Nenhum valor informado | J06/pot: Nenhum valor "
         "informado | "
         "J07/CM3: Nenhum valor informado | J11/tpComb: Nenhum valor informado | J13/CMKG: Nenhum valor "
         "informado"},
        {"medicamento 3.10",
         [](TNFe& n) {
             // This row and the next feed the same data to two layouts. 3.10 writes batch,
             // quantity and dates without cProdANVISA; 4.00 writes cProdANVISA and the price only.
             n.infNFe.Versao = 3.1;
             n.Det[0].Prod.med.Add() = {"1234567890123",        "L1",    C("2"), EncodeDate(2026, 1, 1),
                                        EncodeDate(2027, 1, 1), C("9.9")};
         },
         "med", "med(nLote=L1 qLote=2.000 dFab=2026-01-01 dVal=2027-01-01 vPMC=9.90)", ""},
        {"medicamento 4.00",
         [](TNFe& n) {
             n.Det[0].Prod.med.Add() = {"1234567890123",        "L1",    C("2"), EncodeDate(2026, 1, 1),
                                        EncodeDate(2027, 1, 1), C("9.9")};
         },
         "med", "med(cProdANVISA=1234567890123 vPMC=9.90)", ""},
        {"arma",
         [](TNFe& n) {
             n.Det[0].Prod.arma.Add() = {TpcnTipoArma::taUsoRestrito, "S1", "C1", "REVOLVER"};
         },
         "arma", "arma(tpArma=1 nSerie=S1 nCano=C1 descr=REVOLVER)", ""},
        {"combustível GLP",
         [](TNFe& n) {
             // A percentage of exactly 100 is written with two decimals, while others get four:
             // 100.00 beside 35.5000 and 0.0000. The unknown state XX is reported but still
             // written.
             TComb& c = n.Det[0].Prod.comb;
             c.cProdANP = 210203001;
             c.descANP = "GLP";
             c.pGLP = C("100");
             c.pGNn = C("35.5");
             c.CODIF = "123";
             c.qTemp = C("10.5");
             c.UFcons = "XX";
         },
         "comb",
         "comb(cProdANP=210203001 descANP=GLP pGLP=100.00 pGNn=35.5000 pGNi=0.0000 CODIF=123 qTemp=10.5000 "
         "UFCons=XX)",
         "L120/UFcons: Conteúdo inválido"},
        {"combustível com CIDE e encerrante",
         [](TNFe& n) {
             // A single nonzero vCIDE brings in the whole CIDE group, its zero fields included. In
             // encerrante the second value is 0 and is left out between nBico and nTanque.
             TComb& c = n.Det[0].Prod.comb;
             c.cProdANP = 320102001;
             c.descANP = "GASOLINA";
             c.pGLP = c.pGNn = c.pGNi = C("100");
             c.UFcons = "SP";
             c.CIDE.vCIDE = C("1");
             c.encerrante = {1, 0, 2, C("1"), C("2")};
         },
         "comb",
         "comb(cProdANP=320102001 descANP=GASOLINA pGLP=100.00 pGNn=100.00 pGNi=100.00 UFCons=SP "
         "CIDE(qBCProd=0.0000 "
         "vAliqProd=0.0000 vCIDE=1.00) encerrante(nBico=1 nTanque=2 vEncIni=1.000 vEncFin=2.000))",
         ""},
        {"combustível 3.10 sem bico",
         [](TNFe& n) {
             // In 3.10 pMixGN takes the place of the description and GLP percentages. The
             // encerrante group depends on nBico, so a tank number alone does not produce it.
             n.infNFe.Versao = 3.1;
             TComb& c = n.Det[0].Prod.comb;
             c.cProdANP = 320102001;
             c.pMixGN = C("1.5");
             c.UFcons = "SP";
             c.encerrante.nTanque = 2;
         },
         "comb", "comb(cProdANP=320102001 pMixGN=1.5000 UFCons=SP)", ""},
        {"combustível 1.10 com ICMS do combustível",
         [](TNFe& n) {
             // One filled field per group is enough to write it with its zeros. The fuel's own
             // UFcons, SP, is not written in 1.10; the RJ shown belongs to ICMSCons.
             n.infNFe.Versao = 1.1;
             TComb& c = n.Det[0].Prod.comb;
             c.cProdANP = 320102001;
             c.UFcons = "SP";
             c.ICMS.vICMS = C("5");
             c.ICMSInter.vICMSSTDest = C("1");
             c.ICMSCons.UFcons = "RJ";
         },
         "comb",
         "comb(cProdANP=320102001 ICMSComb(vBCICMS=0.00 vICMS=5.00 vBCICMSST=0.00 vICMSST=0.00) "
         "ICMSInter(vBCICMSSTDest=0.00 vICMSSTDest=1.00) ICMSCons(vBCICMSSTCons=0.00 vICMSSTCons=0.00 "
         "UFCons=RJ))",
         ""},
    };
    for (const auto& c : casos) {
        TNFe n;
        test::PreencherNFCe(n);
        c.f(n);
        TNFeW w(n);
        // Gerar has to run before ArquivoFormatoXML is read on the next line, since it is what
        // fills it.
        const std::string alertas = Gerar(w);
        EXPECT_EQ(Compacto(Elemento(w.Gerador.ArquivoFormatoXML, c.grupo)), c.esperado) << c.nome;
        EXPECT_EQ(alertas, c.alertas) << c.nome;
    }
}

// Each list limit at the limit and one above, with the default alert text.
TEST_F(Itens, CountLimits) {
    // adicionar adds one occurrence per call and must not cause alerts of its own, because going
    // one over the limit has to leave exactly one alert in the list.
    struct {
        const char* tag;
        int limite;
        std::function<void(TNFe&)> adicionar;
        std::string alerta;
    } casos[] = {
        {"det", 990, [](TNFe& n) { test::AdicionarItem(n); },
         "TAG: ID:H02/nItem(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo "
         "990."},
        {"NVE", 8, [](TNFe& n) { n.Det[0].Prod.NVE.Add().NVE = "AA0001"; },
         "TAG:<det nItem=\"1\"><prod> ID:I05a/NVE(Numero do item) - Número de ocorrências maior que o máximo "
         "permitido - Máximo 8."},
        {"DI", 100,
         [](TNFe& n) {
             TDICollectionItem& d = n.Det[0].Prod.DI.Add();
             d = {"261234567890",
                  EncodeDate(2026, 1, 1),
                  "L",
                  "SP",
                  EncodeDate(2026, 1, 1),
                  TpcnTipoViaTransp::tvRodoviaria,
                  Currency(),
                  TpcnTipoIntermedio::tiContaPropria,
                  "",
                  "",
                  "E",
                  {}};
         },
         "TAG:<det nItem=\"1\"><prod> ID:I18/DI(Numero do item) - Número de ocorrências maior que o máximo "
         "permitido "
         "- Máximo 100."},
        {"adi", 100,
         [](TNFe& n) {
             // Only the first call creates the declaration. Later calls add to the same one, so
             // the limit of 100 is reached inside a single DI.
             if (n.Det[0].Prod.DI.Empty())
                 n.Det[0].Prod.DI.Add() = {"261234567890",
                                           EncodeDate(2026, 1, 1),
                                           "L",
                                           "SP",
                                           EncodeDate(2026, 1, 1),
                                           TpcnTipoViaTransp::tvRodoviaria,
                                           Currency(),
                                           TpcnTipoIntermedio::tiContaPropria,
                                           "",
                                           "",
                                           "E",
                                           {}};
             n.Det[0].Prod.DI[0].adi.Add() = {1, 1, "F", Currency(), ""};
         },
         "TAG:<det nItem=\"1\"><prod><DI> ID:I25/adi(Numero do item) - Número de ocorrências maior que o "
         "máximo "
         "permitido - Máximo 100."},
        {"detExport", 500, [](TNFe& n) { n.Det[0].Prod.detExport.Add(); },
         // Closing a group whose name begins with "det" cuts the path back
         // before the item's own det.
         "TAG: ID:I50/detExport(Numero do item) - Número de ocorrências maior que o máximo permitido - "
         "Máximo 500."},
        {"rastro", 500,
         [](TNFe& n) {
             n.Det[0].Prod.rastro.Add() = {"L", C("1"), EncodeDate(2026, 1, 1), EncodeDate(2027, 1, 1), ""};
         },
         "TAG:<det nItem=\"1\"><prod> ID:I80/rastro(Numero do item) - Número de ocorrências maior que o "
         "máximo "
         "permitido - Máximo 500."},
        {"arma", 500,
         [](TNFe& n) {
             n.Det[0].Prod.arma.Add() = {TpcnTipoArma::taUsoPermitido, "S", "C", "D"};
         },
         "TAG:<det nItem=\"1\"><prod> ID:L01/arma(Numero do item) - Número de ocorrências maior que o máximo "
         "permitido - Máximo 500."},
        {"med", 1,
         [](TNFe& n) {
             // Batch, quantity and dates can stay blank because the 4.00 layout does not write
             // them.
             n.Det[0].Prod.med.Add() = {"1234567890123", "", Currency(), TDateTime(), TDateTime(), C("1")};
         },
         "TAG:<det nItem=\"1\"><prod> ID:K01/med(Numero do item) - Número de ocorrências maior que o máximo "
         "permitido - Máximo 1."},
    };
    for (const auto& c : casos) {
        for (int n : {c.limite, c.limite + 1}) {
            TNFe doc;
            test::PreencherNFCe(doc);
            doc.Ide.tpAmb = TpcnTipoAmbiente::taProducao;
            // The prepared document already holds one det, so that row starts counting at 1: 989
            // additions reach the limit of 990. The other lists start empty.
            const int jaHa = std::string(c.tag) == "det" ? 1 : 0;
            for (int k = jaHa; k < n; ++k) c.adicionar(doc);
            TNFeW w(doc);
            const bool ok = w.GerarXml();
            // Going over a limit does not truncate the list; all n occurrences are still written
            // and only the alert and its text tell the two runs apart.
            EXPECT_EQ(test::Contar(w.Gerador.ArquivoFormatoXML, c.tag), n) << c.tag;
            if (n == c.limite) {
                EXPECT_TRUE(ok) << c.tag << ": " << test::Alertas(w);
            } else {
                // ASSERT rather than EXPECT, because the next line indexes the first alert and
                // must not run on an empty list. A failure here also ends the test, skipping the
                // remaining rows.
                ASSERT_EQ(w.Gerador.ListaDeAlertas.size(), 1u) << c.tag << ": " << test::Alertas(w);
                EXPECT_EQ(w.Gerador.ListaDeAlertas[0], c.alerta);
            }
        }
    }
}

}  // namespace
}  // namespace pdv
