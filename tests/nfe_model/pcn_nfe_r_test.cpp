// The NF-e reader on small hand-written documents: the reading kinds, the
// defaults and conversions it applies, the layouts it branches on, and the
// errors that stop it.
#include "nfe_model/pcn_nfe_r.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "nfe_documentos.h"
#include "nfe_model/pcn_nfe_w.h"
#include "nfe_w_apoio.h"
#include "platform/errors.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {
namespace {

// One 44-digit key serves as the Id of the documents, as a referenced key, in the QR address and
// in the protocol, so the checks compare against this single constant.
const std::string kChave = "35261211222333000181650010000001231123456783";

// An NFe element around `corpo`, with the Id and version given.
std::string Documento(const std::string& corpo, const std::string& versao = "4.00") {
    // corpo goes in as it stands, so a case must write its own entities. A versao that is no
    // number can be passed too, which the error table uses.
    return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe" + kChave + "\" versao=\"" +
           versao + "\">" + corpo + "</infNFe></NFe>";
}

// One item with the given content, numbered `n`.
std::string Item(int n, const std::string& conteudo) {
    // The number is written without leading zeros, the form in which the reader looks an item up.
    return "<det nItem=\"" + std::to_string(n) + "\">" + conteudo + "</det>";
}

// Starts from a fresh document, so a field missing from the text shows either the model's default
// or the one the reader sets. Errors from SetXMLString pass through to the test.
std::unique_ptr<TNFe> Ler(const std::string& xml) {
    auto nfe = std::make_unique<TNFe>();
    nfe->SetXMLString(xml);
    return nfe;
}

Currency C(const char* t) { return Currency::FromString(t); }

// Each case changes only the cNF element, and the rest of the document is checked again for each.
TEST(NFeLeitor, IdentificationAndCodeDefaults) {
    struct Caso {
        const char* cNF;
        int esperado;
    };
    // A code of zeros and a missing element both read as -2, which keeps them apart from a real
    // code such as 30517.
    for (const Caso& c : {Caso{"<cNF>00000000</cNF>", -2}, Caso{"", -2}, Caso{"<cNF>30517</cNF>", 30517}}) {
        auto nfe = Ler(Documento("<ide><cUF>35</cUF>" + std::string(c.cNF) +
                                 "<natOp>VENDA</natOp><mod>65</mod><serie>1</serie><nNF>123</nNF>"
                                 "<dhEmi>2026-12-21T10:30:15-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>"
                                 "<tpImp>4</tpImp><tpEmis>9</tpEmis><cDV>3</cDV><tpAmb>2</tpAmb>"
                                 "<finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres>"
                                 "<procEmi>0</procEmi><verProc>PDV 1.0</verProc></ide><total/>"));
        SCOPED_TRACE(c.cNF);
        EXPECT_EQ(nfe->Ide.cNF, c.esperado);
        EXPECT_EQ(nfe->infNFe.ID, "NFe" + kChave);
        EXPECT_EQ(nfe->infNFe.Versao, 4.0);
        EXPECT_EQ(nfe->Ide.cUF, 35);
        EXPECT_EQ(nfe->Ide.modelo, 65);
        EXPECT_EQ(nfe->Ide.nNF, 123);
        // The offset of the document's own date-times is dropped; the wall time stays.
        EXPECT_EQ(nfe->Ide.dEmi, EncodeDateTime(2026, 12, 21, 10, 30, 15));
        EXPECT_EQ(nfe->Ide.tpNF, TpcnTipoNFe::tnSaida);
        EXPECT_EQ(nfe->Ide.tpImp, TpcnTipoImpressao::tiNFCe);
        // The code 9 in tpEmis is the offline contingency of the NFC-e.
        EXPECT_EQ(nfe->Ide.tpEmis, TpcnTipoEmissao::teOffLine);
        EXPECT_EQ(nfe->Ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
        EXPECT_EQ(nfe->Ide.indFinal, TpcnConsumidorFinal::cfConsumidorFinal);
        EXPECT_EQ(nfe->Ide.indPres, TpcnPresencaComprador::pcPresencial);
        // No indPag in 4.00: the empty code's element.
        EXPECT_EQ(nfe->Ide.indPag, TpcnIndicadorPagamento::ipNenhum);
        // Absent emit keeps the document's defaults; absent dest says not a contributor.
        EXPECT_EQ(nfe->Emit.CRT, TpcnCRT::crtRegimeNormal);
        // The text has no dest at all, so this value is set by the reader and not found in the
        // document.
        EXPECT_EQ(nfe->Dest.indIEDest, TpcnindIEDest::inNaoContribuinte);
    }
}

// The text mixes fields of both generations, so that each check shows which branch was taken: the
// date comes from dEmi in 2009 although a dhEmi of 2026 is also there.
TEST(NFeLeitor, OlderLayoutsReadTheirOwnDateFields) {
    auto nfe =
        Ler(Documento("<ide><dEmi>2009-05-04</dEmi><dSaiEnt>2009-05-05</dSaiEnt><hSaiEnt>13:14:15</hSaiEnt>"
                      "<dhEmi>2026-01-01T00:00:00</dhEmi><idDest>2</idDest><indPag>1</indPag></ide>"
                      "<dest><CPF>11144477735</CPF><indIEDest>9</indIEDest><IM>55</IM></dest>",
                      "2.00"));
    EXPECT_EQ(nfe->infNFe.ObterVersao(), 2.0);
    EXPECT_EQ(nfe->Ide.dEmi, EncodeDate(2009, 5, 4));
    EXPECT_EQ(nfe->Ide.dSaiEnt, EncodeDate(2009, 5, 5));
    // The time has its own field here and is not merged into dSaiEnt.
    EXPECT_EQ(nfe->Ide.hSaiEnt, EncodeTime(13, 14, 15));
    EXPECT_EQ(nfe->Ide.indPag, TpcnIndicadorPagamento::ipPrazo);
    // Fields of 3.00 and later are left alone in a 2.00 document.
    EXPECT_EQ(nfe->Ide.idDest, TpcnDestinoOperacao::doInterna);
    // The text says 9, not a contributor, and the value still shows the other state because the
    // element is not read in this layout.
    EXPECT_EQ(nfe->Dest.indIEDest, TpcnindIEDest::inContribuinte);
    EXPECT_EQ(nfe->Dest.IM, "");
    // The CPF belongs to every layout, so dest itself is read; only the newer fields in it are
    // passed over.
    EXPECT_EQ(nfe->Dest.CNPJCPF, "11144477735");
}

TEST(NFeLeitor, PartiesAddressesAndCountryDefaults) {
    auto nfe = Ler(Documento(
        "<emit><CNPJ>11222333000181</CNPJ><xNome>MERCADO &amp; CIA</xNome><enderEmit><xLgr>RUA</xLgr>"
        "<cMun>3550308</cMun><UF>SP</UF><CEP>01001000</CEP><cPais>0</cPais><xPais></xPais></enderEmit>"
        "<IE>110042490114</IE><CRT>1</CRT></emit>"
        "<dest><CPF>11144477735</CPF><xNome>CLIENTE</xNome><enderDest><xLgr>AV</xLgr><cMun>3304557</cMun>"
        "<UF>RJ</UF></enderDest><indIEDest>9</indIEDest><email>a@b.com</email></dest>"
        "<retirada><CNPJ>11222333000181</CNPJ><xLgr>RETIRADA</xLgr><cMun>1</cMun></retirada>"
        "<entrega><CPF>11144477735</CPF><xMun>RIO</xMun></entrega>"
        "<autXML><CNPJ>11222333000181</CNPJ></autXML><autXML><CPF>11144477735</CPF></autXML>"));
    EXPECT_EQ(nfe->Emit.CNPJCPF, "11222333000181");
    EXPECT_EQ(nfe->Emit.xNome, "MERCADO & CIA");
    EXPECT_EQ(nfe->Emit.CRT, TpcnCRT::crtSimplesNacional);
    // Kept as a number, so the leading zero of 01001000 is gone.
    EXPECT_EQ(nfe->Emit.EnderEmit.CEP, 1001000);
    // A cPais of 0 and an empty xPais count as absent: the emitter gets 1058 and BRASIL just as
    // the recipient below, whose address has neither element.
    EXPECT_EQ(nfe->Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe->Emit.EnderEmit.xPais, "BRASIL");
    // CNPJ and CPF share one field; here the CPF fills it, while the emitter's CNPJ does the same
    // in Emit. Retirada and Entrega repeat the pair the other way round.
    EXPECT_EQ(nfe->Dest.CNPJCPF, "11144477735");
    EXPECT_EQ(nfe->Dest.indIEDest, TpcnindIEDest::inNaoContribuinte);
    EXPECT_EQ(nfe->Dest.Email, "a@b.com");
    EXPECT_EQ(nfe->Dest.EnderDest.UF, "RJ");
    EXPECT_EQ(nfe->Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(nfe->Dest.EnderDest.xPais, "BRASIL");
    EXPECT_EQ(nfe->Retirada.CNPJCPF, "11222333000181");
    EXPECT_EQ(nfe->Retirada.cMun, 1);
    EXPECT_EQ(nfe->Entrega.CNPJCPF, "11144477735");
    EXPECT_EQ(nfe->Entrega.xMun, "RIO");
    // One entry by CNPJ and one by CPF, in the order of the text.
    ASSERT_EQ(nfe->autXML.Count(), 2);
    EXPECT_EQ(nfe->autXML[1].CNPJCPF, "11144477735");
}

// The first three NFref hold one kind each and show the plain case; the fourth mixes three kinds
// and shows which value wins when element names repeat.
TEST(NFeLeitor, ReferencedDocumentsReadFromTheWholeNFref) {
    auto nfe = Ler(Documento(
        "<ide><NFref><refNFe>" + kChave +
        "</refNFe></NFref>"
        "<NFref><refNFP><cUF>35</cUF><AAMM>2610</AAMM><CPF>11144477735</CPF><IE>ISENTO</IE><mod>04</mod>"
        "<serie>3</serie><nNF>400</nNF></refNFP></NFref>"
        "<NFref><refECF><mod>2D</mod><nECF>005</nECF><nCOO>001234</nCOO></refECF></NFref>"
        // Several kinds in one NFref: every group takes the NFref's first fields.
        "<NFref><refNF><cUF>33</cUF><AAMM>2611</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod><serie>2</serie>"
        "<nNF>300</nNF></refNF><refNFP><cUF>35</cUF><AAMM>2610</AAMM><CPF>11144477735</CPF><IE>1</IE>"
        "<mod>04</mod><serie>3</serie><nNF>400</nNF></refNFP><refCTe>" +
        kChave + "</refCTe></NFref></ide>"));
    const TNFrefCollection& r = nfe->Ide.NFref;
    ASSERT_EQ(r.Count(), 4);
    EXPECT_EQ(r[0].refNFe, kChave);
    // Only refNFe is present, so the other groups of the same entry stay at their empty values.
    EXPECT_EQ(r[0].RefNF.cUF, 0);
    EXPECT_EQ(r[1].RefNFP.CNPJCPF, "11144477735");
    EXPECT_EQ(r[1].RefNFP.IE, "ISENTO");
    // The text says 04, but the model number loses its leading zero before it is kept as text.
    EXPECT_EQ(r[1].RefNFP.modelo, "4");
    EXPECT_EQ(r[1].RefNFP.nNF, 400);
    EXPECT_EQ(r[2].RefECF.modelo, TpcnECFModRef::ECFModRef2D);
    EXPECT_EQ(r[2].RefECF.nECF, "005");
    EXPECT_EQ(r[2].RefECF.nCOO, "001234");
    EXPECT_EQ(r[3].RefNF.cUF, 33);
    EXPECT_EQ(r[3].RefNF.modelo, 1);
    EXPECT_EQ(r[3].RefNF.nNF, 300);
    EXPECT_EQ(r[3].RefNFP.cUF, 33);
    // The group's own CPF is 11144477735, but the CNPJ of the refNF before it is found first and
    // takes the field.
    EXPECT_EQ(r[3].RefNFP.CNPJCPF, "11222333000181");
    EXPECT_EQ(r[3].RefNFP.modelo, "1");
    EXPECT_EQ(r[3].RefNFP.nNF, 300);
    // The first mod of this NFref is 01, which is no ECF model, so the field stays empty, unlike
    // the 2D of entry 2.
    EXPECT_EQ(r[3].RefECF.modelo, TpcnECFModRef::ECFModRefVazio);
    EXPECT_EQ(r[3].refCTe, kChave);
}

TEST(NFeLeitor, ItemsNumberedByPositionAndCutUpToTheTotal) {
    const std::string prod = "<prod><cProd>P</cProd><vProd>1.00</vProd></prod>";
    // Line breaks stand between the items to show that the cutting passes over them, and the third
    // item is numbered 5 to tell position from written number.
    auto nfe =
        Ler(Documento("<ide><tpNF>1</tpNF></ide>\r\n" + Item(1, prod) + "\r\n" + Item(2, prod) + "\r\n" +
                      Item(5, "<prod><cProd>Q</cProd><indTot>1</indTot></prod>") + "<total></total>"));
    ASSERT_EQ(nfe->Det.Count(), 3);
    // Position decides: the third item is numbered 3 in the model although its attribute says 5.
    // Its content is still found under the written number, as cProd "Q" shows.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nfe->Det[i].Prod.nItem, i + 1);
    EXPECT_EQ(nfe->Det[2].Prod.cProd, "Q");
    // An absent indTot does not add to the total; 1 does.
    EXPECT_EQ(nfe->Det[0].Prod.IndTot, TpcnIndicadorTotal::itNaoSomaTotalNFe);
    EXPECT_EQ(nfe->Det[2].Prod.IndTot, TpcnIndicadorTotal::itSomaTotalNFe);

    // Without a total group there are no items.
    EXPECT_EQ(Ler(Documento(Item(1, prod)))->Det.Count(), 0);
    // A number written otherwise than the integer finds no det group: the
    // item is there, empty.
    auto zeros = Ler(Documento("<det nItem=\"01\">" + prod + "</det><total/>"));
    // The attribute converts to 1, and the content is then looked for under nItem="1", which the
    // text "01" does not match.
    ASSERT_EQ(zeros->Det.Count(), 1);
    EXPECT_EQ(zeros->Det[0].Prod.cProd, "");
    EXPECT_EQ(zeros->Det[0].Prod.nItem, 1);
}

// One item carries every kind of field and list of a product, among them lists inside lists, so
// that neighbouring groups with equal element names could disturb each other if they were not kept
// apart.
TEST(NFeLeitor, ProductFieldsListsAndExactNumbers) {
    auto nfe = Ler(Documento(
        Item(1,
             "<prod><cProd>7891</cProd><cEAN>SEM GTIN</cEAN><xProd>A &amp;lt; B</xProd><NCM>22030000</NCM>"
             "<CEST>0302100</CEST><indEscala>N</indEscala><CNPJFab>11222333000181</CNPJFab><cBenef>SP123</"
             "cBenef>"
             "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>2,5</qCom><vUnCom>1.1234567891</vUnCom>"
             "<vProd>12.34565</vProd><qTrib>abc</qTrib><vUnTrib>0.0000000001</vUnTrib>"
             "<vDesc currency=\"BRL\">9.99</vDesc><indTot>1</indTot>"
             "<NVE>AA0001</NVE><NVE>AB0002</NVE>"
             "<DI><nDI>123</nDI><dDI>2026-01-02</dDI><tpViaTransp>4</tpViaTransp><tpIntermedio>2</"
             "tpIntermedio>"
             "<CPF>11144477735</CPF><adi><nAdicao>1</nAdicao><nSeqAdic>7</nSeqAdic><vDescDI>1.5</vDescDI></"
             "adi>"
             "<adi><nAdicao>2</nAdicao></adi></DI>"
             "<detExport><nDraw>9</nDraw><exportInd><nRE>1</nRE><chNFe>" +
                 kChave +
                 "</chNFe><qExport>3</qExport>"
                 "</exportInd></detExport><detExport><nDraw>8</nDraw></detExport>"
                 "<rastro><nLote>L1</nLote><qLote>1.5</qLote><dFab>2026-01-01</dFab><dVal>2027-01-01</dVal></"
                 "rastro>"
                 "<med><cProdANVISA>1</cProdANVISA><vPMC>10</vPMC></med>"
                 "<arma><tpArma>1</tpArma><nSerie>S</nSerie></arma>"
                 "<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><CODIF>A&amp;B</CODIF>"
                 "<UFCons>SP</UFCons><CIDE><vCIDE>0.5</vCIDE></CIDE><encerrante><nBico>3</nBico>"
                 "<vEncFin>100.125</vEncFin></encerrante></comb></prod>"
                 "<infAdProd>LOTE &quot;A&quot;</infAdProd>") +
        "<total/>"));
    ASSERT_EQ(nfe->Det.Count(), 1);
    const TProd& p = nfe->Det[0].Prod;
    EXPECT_EQ(p.xProd, "A &lt; B");  // entities decoded once
    EXPECT_EQ(p.indEscala, TpcnIndEscala::ieNaoRelevante);
    EXPECT_EQ(p.cBenef, "SP123");
    EXPECT_EQ(p.CFOP, "5102");
    // A comma is accepted as the decimal sign.
    EXPECT_EQ(p.qCom, C("2.5"));
    // Unit values keep ten decimals in TDecimal10, where a Currency would round them to four; the
    // 0.0000000001 below would become 0.
    EXPECT_EQ(p.vUnCom, TDecimal10::FromString("1.1234567891"));
    EXPECT_EQ(p.vProd, C("12.3456"));  // NBR 5891: a lone 5 keeps the even 6
    EXPECT_EQ(p.qTrib, Currency(0));   // malformed
    EXPECT_EQ(p.vUnTrib, TDecimal10::FromString("0.0000000001"));
    EXPECT_EQ(p.vDesc, Currency(0));  // an element with an attribute is not found
    EXPECT_EQ(nfe->Det[0].infAdProd, "LOTE \"A\"");
    ASSERT_EQ(p.NVE.Count(), 2);
    EXPECT_EQ(p.NVE[1].NVE, "AB0002");
    ASSERT_EQ(p.DI.Count(), 1);
    EXPECT_EQ(p.DI[0].dDi, EncodeDate(2026, 1, 2));
    EXPECT_EQ(p.DI[0].tpViaTransp, TpcnTipoViaTransp::tvAerea);
    EXPECT_EQ(p.DI[0].tpIntermedio, TpcnTipoIntermedio::tiContaOrdem);
    // The DI has one field for both documents, so a CPF ends up in CNPJ.
    EXPECT_EQ(p.DI[0].CNPJ, "11144477735");
    ASSERT_EQ(p.DI[0].adi.Count(), 2);
    // The element is nSeqAdic while the field is nSeqAdi.
    EXPECT_EQ(p.DI[0].adi[0].nSeqAdi, 7);
    EXPECT_EQ(p.DI[0].adi[0].vDescDI, C("1.5"));
    EXPECT_EQ(p.DI[0].adi[1].nAdicao, 2);
    ASSERT_EQ(p.detExport.Count(), 2);
    EXPECT_EQ(p.detExport[0].chNFe, kChave);
    EXPECT_EQ(p.detExport[0].qExport, C("3"));
    EXPECT_EQ(p.detExport[1].nDraw, "8");
    // The second detExport has no exportInd. An empty nRE shows that it does not take the value of
    // the first, so each entry is read within its own piece of text.
    EXPECT_EQ(p.detExport[1].nRE, "");
    ASSERT_EQ(p.rastro.Count(), 1);
    EXPECT_EQ(p.rastro[0].dVal, EncodeDate(2027, 1, 1));
    ASSERT_EQ(p.med.Count(), 1);
    EXPECT_EQ(p.med[0].vPMC, C("10"));
    ASSERT_EQ(p.arma.Count(), 1);
    EXPECT_EQ(p.arma[0].tpArma, TpcnTipoArma::taUsoRestrito);
    EXPECT_EQ(p.comb.cProdANP, 210203001);
    EXPECT_EQ(p.comb.CODIF, "A&amp;B");  // raw: entities kept
    EXPECT_EQ(p.comb.UFcons, "SP");
    // The single UFCons element fills two fields, the one of comb and the one of its ICMSCons.
    EXPECT_EQ(p.comb.ICMSCons.UFcons, "SP");
    EXPECT_EQ(p.comb.CIDE.vCIDE, C("0.5"));
    EXPECT_EQ(p.comb.encerrante.nBico, 3);
    EXPECT_EQ(p.comb.encerrante.vEncFin, C("100.125"));
}

// The same field takes each text in turn, so the differences come from the number alone.
TEST(NFeLeitor, NumbersRoundByNBR5891AndOverflowRaises) {
    struct Caso {
        const char* texto;
        const char* esperado;
    };
    // Four decimals are kept. With a lone 5 behind them the fourth digit goes to the even side:
    // 12.34565 keeps its 6, 12.34575 raises its 7 to 8, and -0.00005 falls to 0. Texts that are no
    // plain number, exponents included, read as 0 without an error.
    for (const Caso& c : {Caso{"12.34565", "12.3456"}, Caso{"12.34575", "12.3458"}, Caso{"1,5", "1.5"},
                          Caso{"-0.00005", "0"}, Caso{"1.2.3", "0"}, Caso{"1e5", "0"}, Caso{"", "0"}}) {
        auto nfe =
            Ler(Documento("<total><ICMSTot><vNF>" + std::string(c.texto) + "</vNF></ICMSTot></total>"));
        EXPECT_EQ(nfe->Total.ICMSTot.vNF, C(c.esperado)) << c.texto;
    }
    // Too large is treated differently from malformed: a proper number that does not fit raises,
    // so a huge amount cannot pass as 0.
    EXPECT_THROW(Ler(Documento("<total><ICMSTot><vNF>99999999999999999999</vNF></ICMSTot></total>")),
                 EConvertError);
}

// One inner group of ICMS and the two codes expected from it; in each case just one of the codes
// comes from the text.
struct CasoICMS {
    const char* grupo;
    TpcnCSTIcms cst;
    TpcnCSOSNIcms csosn;
};

TEST(NFeLeitor, ICMSSituationRebuiltFromCodesAndInnerGroup) {
    using enum TpcnCSTIcms;
    using enum TpcnCSOSNIcms;
    // The code alone is not enough: 90 stands in both ICMS90 and ICMSPart, and 60 in both ICMS60
    // and ICMSST, so the name of the inner group settles the situation. Groups with a CSOSN leave
    // CST at cst00, and groups with a CST leave CSOSN empty.
    for (const CasoICMS& c : {
             CasoICMS{"<ICMSPart><orig>0</orig><CST>90</CST><vBC>10</vBC><pBCOp>50</pBCOp><UFST>RJ</UFST>"
                      "</ICMSPart>",
                      cstPart90, csosnVazio},
             CasoICMS{"<ICMSPart><CST>10</CST></ICMSPart>", cstPart10, csosnVazio},
             CasoICMS{"<ICMSST><CST>60</CST><vBCSTRet>1</vBCSTRet></ICMSST>", cstRep60, csosnVazio},
             CasoICMS{"<ICMSST><CST>41</CST></ICMSST>", cstRep41, csosnVazio},
             CasoICMS{"<ICMS60><CST>60</CST></ICMS60>", cst60, csosnVazio},
             CasoICMS{"<ICMS90><CST>90</CST></ICMS90>", cst90, csosnVazio},
             CasoICMS{"<ICMSSN102><orig>2</orig><CSOSN>102</CSOSN></ICMSSN102>", cst00, csosn102},
             CasoICMS{"<ICMSSN900><CSOSN>900</CSOSN><pCredSN>1.25</pCredSN></ICMSSN900>", cst00, csosn900},
         }) {
        // vTotTrib stands before the ICMS group, so the check in the loop also shows that imposto
        // is read outside its inner groups.
        auto nfe = Ler(Documento(
            Item(1, "<imposto><vTotTrib>1.11</vTotTrib><ICMS>" + std::string(c.grupo) + "</ICMS></imposto>") +
            "<total/>"));
        ASSERT_EQ(nfe->Det.Count(), 1);
        const TICMS& icms = nfe->Det[0].Imposto.ICMS;
        EXPECT_EQ(icms.CST, c.cst) << c.grupo;
        EXPECT_EQ(icms.CSOSN, c.csosn) << c.grupo;
        EXPECT_EQ(nfe->Det[0].Imposto.vTotTrib, C("1.11"));
    }
    // The loop compares only codes, so the values inside the group are checked here: the share
    // group must also deliver its own fields.
    auto part = Ler(Documento(Item(1,
                                   "<imposto><ICMS><ICMSPart><orig>0</orig><CST>90</CST><vBC>10</vBC>"
                                   "<pBCOp>50</pBCOp><UFST>RJ</UFST></ICMSPart></ICMS></imposto>") +
                              "<total/>"));
    EXPECT_EQ(part->Det[0].Imposto.ICMS.pBCOp, C("50"));
    EXPECT_EQ(part->Det[0].Imposto.ICMS.UFST, "RJ");
    auto sn =
        Ler(Documento(Item(1,
                           "<imposto><ICMS><ICMSSN900><orig>2</orig><CSOSN>900</CSOSN><pCredSN>1.25</pCredSN>"
                           "</ICMSSN900></ICMS></imposto>") +
                      "<total/>"));
    // The code 2 of orig is read from inside the CSOSN group, as it is from the groups with a CST.
    EXPECT_EQ(sn->Det[0].Imposto.ICMS.orig, TpcnOrigemMercadoria::oeEstrangeiraAdquiridaBrasil);
    EXPECT_EQ(sn->Det[0].Imposto.ICMS.pCredSN, C("1.25"));
}

// The direction matters only when neither IPITrib nor IPINT gives a code: the two middle cases
// have the same IPI text and differ in tpNF alone. A code in the text wins, as the first and last
// cases show.
TEST(NFeLeitor, IPIDefaultFollowsTheDocumentDirection) {
    struct Caso {
        const char* tpNF;
        const char* ipi;
        TpcnCstIpi cst;
    };
    using enum TpcnCstIpi;
    for (const Caso& c : {
             Caso{"1", "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>", ipi53},
             Caso{"1", "<IPI><cEnq>999</cEnq></IPI>", ipi03},
             Caso{"0", "<IPI><cEnq>999</cEnq></IPI>", ipi53},
             Caso{"1",
                  "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>10</vBC><pIPI>5</pIPI><vIPI>0.5</vIPI>"
                  "</IPITrib></IPI>",
                  ipi50},
         }) {
        auto nfe = Ler(Documento("<ide><tpNF>" + std::string(c.tpNF) + "</tpNF></ide>" +
                                 Item(1, "<imposto>" + std::string(c.ipi) + "</imposto>") + "<total/>"));
        ASSERT_EQ(nfe->Det.Count(), 1);
        EXPECT_EQ(nfe->Det[0].Imposto.IPI.CST, c.cst) << c.tpNF << c.ipi;
        // cEnq lies directly in IPI and is read in all cases, with or without an inner group.
        EXPECT_EQ(nfe->Det[0].Imposto.IPI.cEnq, "999");
    }
}

// The first item puts each tax beside its substitute form, with different amounts, and the second
// has ISSQN in place of ICMS.
TEST(NFeLeitor, OtherTaxesAndReturnedTax) {
    auto nfe = Ler(Documento(
        Item(1,
             "<imposto><II><vBC>100</vBC><vDespAdu>1</vDespAdu><vII>2</vII><vIOF>3</vIOF></II>"
             "<PIS><PISAliq><CST>01</CST><vBC>10</vBC><pPIS>1.65</pPIS><vPIS>0.17</vPIS></PISAliq></PIS>"
             // PIS-ST in its ad valorem form: the quantity form reads 0.
             "<PISST><vBC>20</vBC><pPIS>0.65</pPIS><vPIS>0.13</vPIS></PISST>"
             "<COFINS><COFINSQtde><CST>03</CST><qBCProd>2</qBCProd><vAliqProd>0.5</vAliqProd>"
             "<vCOFINS>1</vCOFINS></COFINSQtde></COFINS>"
             "<COFINSST><qBCProd>4</qBCProd><vAliqProd>0.25</vAliqProd><vCOFINS>1</vCOFINS></COFINSST>"
             "<ICMSUFDest><vBCUFDest>50</vBCUFDest><pICMSInterPart>100</pICMSInterPart></ICMSUFDest>"
             "</imposto><impostoDevol><pDevol>50</pDevol><IPI><vIPIDevol>7.5</vIPIDevol></IPI></"
             "impostoDevol>") +
        Item(2,
             "<imposto><ISSQN><vBC>10</vBC><vAliq>5</vAliq><vISSQN>0.5</vISSQN><cMunFG>3550308</cMunFG>"
             "<cListServ>01.01</cListServ><indISS>1</indISS><cServico>X</cServico><cPais>1058</cPais>"
             "<indIncentivo>2</indIncentivo></ISSQN></imposto>") +
        "<total/>"));
    ASSERT_EQ(nfe->Det.Count(), 2);
    const TImposto& a = nfe->Det[0].Imposto;
    EXPECT_EQ(a.II.vBc, C("100"));
    EXPECT_EQ(a.II.vIOF, C("3"));
    EXPECT_EQ(a.PIS.CST, TpcnCstPis::pis01);
    EXPECT_EQ(a.PIS.pPIS, C("1.65"));
    // The base is 20 here and 10 in the PIS group before it, so taking the wrong group for PISST,
    // whose elements have the same names, would show.
    EXPECT_EQ(a.PISST.vBc, C("20"));
    EXPECT_EQ(a.PISST.pPis, C("0.65"));
    EXPECT_EQ(a.PISST.qBCProd, Currency(0));
    EXPECT_EQ(a.PISST.vAliqProd, Currency(0));
    // The code is found in COFINSQtde just as the one of PIS in PISAliq: the inner group varies
    // with the form, the fields land in the same place.
    EXPECT_EQ(a.COFINS.CST, TpcnCstCofins::cof03);
    EXPECT_EQ(a.COFINS.qBCProd, C("2"));
    // The quantity form has no vBC. The 0 also shows that none was taken from another tax, such as
    // the 100 of II.
    EXPECT_EQ(a.COFINS.vBC, Currency(0));
    EXPECT_EQ(a.COFINSST.vAliqProd, C("0.25"));
    EXPECT_EQ(a.ICMSUFDest.pICMSInterPart, C("100"));
    // impostoDevol stands beside imposto, not in it, so its two values belong to the item itself.
    // The IPI group inside it is not the item's IPI tax.
    EXPECT_EQ(nfe->Det[0].pDevol, C("50"));
    EXPECT_EQ(nfe->Det[0].vIPIDevol, C("7.5"));
    const TISSQN& s = nfe->Det[1].Imposto.ISSQN;
    EXPECT_EQ(s.vISSQN, C("0.5"));
    EXPECT_EQ(s.cMunFG, 3550308);
    EXPECT_EQ(s.cListServ, "01.01");
    EXPECT_EQ(s.indISS, TpcnindISS::iiExigivel);
    // The code 2 means no here, not a missing answer.
    EXPECT_EQ(s.indIncentivo, TpcnindIncentivo::iiNao);
}

TEST(NFeLeitor, PaymentsByLayout) {
    const std::string pagamentos =
        "<detPag><tPag>01</tPag><vPag>10.00</vPag></detPag>"
        "<detPag><indPag>1</indPag><tPag>03</tPag><vPag>5.00</vPag><card><tpIntegra>1</tpIntegra>"
        "<CNPJ>11222333000181</CNPJ><tBand>02</tBand><cAut>A1</cAut></card></detPag>";
    // In 4.00 one pag group holds all payments as detPag, and the change stands once behind them,
    // so it belongs to the collection and not to a payment.
    auto v4 = Ler(Documento("<pag>" + pagamentos + "<vTroco>2.50</vTroco></pag>"));
    ASSERT_EQ(v4->pag.Count(), 2);
    EXPECT_EQ(v4->pag.vTroco, C("2.50"));
    // The first detPag has no indPag, the second has 1. The empty state here shows that the value
    // of the second is not taken for the first.
    EXPECT_EQ(v4->pag[0].indPag, TpcnIndicadorPagamento::ipNenhum);
    EXPECT_EQ(v4->pag[0].vPag, C("10"));
    EXPECT_EQ(v4->pag[1].indPag, TpcnIndicadorPagamento::ipPrazo);
    EXPECT_EQ(v4->pag[1].tPag, TpcnFormaPagamento::fpCartaoCredito);
    // The card group is optional per payment; its fields are read from inside the detPag that
    // holds it.
    EXPECT_EQ(v4->pag[1].tpIntegra, TtpIntegra::tiPagIntegrado);
    EXPECT_EQ(v4->pag[1].tBand, TpcnBandeiraCartao::bcMasterCard);
    EXPECT_EQ(v4->pag[1].cAut, "A1");

    // In 3.10 each payment is a pag group of its own, without detPag around it, and there is no
    // change to read.
    auto v31 = Ler(Documento(
        "<pag><tPag>01</tPag><vPag>1</vPag></pag><pag><tPag>04</tPag><vPag>2</vPag></pag>", "3.10"));
    ASSERT_EQ(v31->pag.Count(), 2);
    EXPECT_EQ(v31->pag[1].tPag, TpcnFormaPagamento::fpCartaoDebito);
    EXPECT_EQ(v31->pag.vTroco, Currency(0));

    // A 2.00 document leaves the payments as they were.
    auto v2 = std::make_unique<TNFe>();
    // The payment put in beforehand tells the two outcomes apart: a reader that cleared the list
    // or added the one in the text would change the count or the 9.
    v2->pag.Add().vPag = C("9");
    v2->SetXMLString(Documento("<pag><tPag>01</tPag><vPag>1</vPag></pag>", "2.00"));
    ASSERT_EQ(v2->pag.Count(), 1);
    EXPECT_EQ(v2->pag[0].vPag, C("9"));
}

// Reads the groups that follow the items, all in one document. Most of them have a counterpart
// with the same element names nearby, such as vServ in ISSQNtot and in retTransp, or placa in
// veicTransp and in reboque.
TEST(NFeLeitor, ClosingGroups) {
    auto nfe = Ler(Documento(
        "<total><ICMSTot><vBC>1</vBC><vProd>10.5</vProd><vNF>10.5</vNF><vTotTrib>2</vTotTrib></ICMSTot>"
        "<ISSQNtot><vServ>3</vServ><dCompet>2026-12-01</dCompet><cRegTrib>6</cRegTrib></ISSQNtot>"
        "<retTrib><vIRRF>4</vIRRF></retTrib></total>"
        "<transp><modFrete>9</modFrete><transporta><CPF>11144477735</CPF><xNome>T</xNome><UF>SP</UF></"
        "transporta>"
        "<retTransp><vServ>1</vServ><CFOP>5353</CFOP><cMunFG>3550308</cMunFG></retTransp>"
        "<veicTransp><placa>ABC1234</placa><UF>PR</UF></veicTransp>"
        "<reboque><placa>R1</placa></reboque><reboque><placa>R2</placa></reboque>"
        "<vol><qVol>2</qVol><pesoL>1.250</pesoL><lacres><nLacre>L1</nLacre></lacres><lacres><nLacre>L2</"
        "nLacre>"
        "</lacres></vol><vol><esp>CAIXA</esp></vol><vagao>V</vagao></transp>"
        "<cobr><fat><nFat>F1</nFat><vOrig>10</vOrig><vLiq>9</vLiq></fat><dup><nDup>001</nDup>"
        "<dVenc>2027-01-10</dVenc><vDup>4.5</vDup></dup><dup><nDup>002</nDup></dup></cobr>"
        "<infAdic><infCpl>OBS &amp; MAIS</infCpl><obsCont xCampo=\"Campo &quot;1&quot; \"><xTexto>T1</xTexto>"
        "</obsCont><obsFisco xCampo='F'><xTexto>T2</xTexto></obsFisco><procRef><nProc>P</nProc>"
        "<indProc>3</indProc></procRef></infAdic>"
        "<exporta><UFSaidaPais>SP</UFSaidaPais><xLocExporta>SANTOS</xLocExporta></exporta>"
        "<compra><xNEmp>E</xNEmp><xPed>P</xPed></compra>"
        "<cana><safra>2026/2027</safra><ref>12/2026</ref><forDia dia=\"1\"><qtde>1.23456</qtde></forDia>"
        "<forDia dia=\"2\"><qtde>2</qtde></forDia><qTotMes>3.1234567891</qTotMes><qTotAnt>1</qTotAnt>"
        "<qTotGer>4.1234567891</qTotGer><deduc><xDed>D</xDed><vDed>1</vDed></deduc><vFor>1</vFor>"
        "<vLiqFor>1</vLiqFor></cana>"));
    EXPECT_EQ(nfe->Total.ICMSTot.vProd, C("10.5"));
    EXPECT_EQ(nfe->Total.ISSQNtot.dCompet, EncodeDate(2026, 12, 1));
    EXPECT_EQ(nfe->Total.ISSQNtot.cRegTrib, TpcnRegTribISSQN::RTISSMEEPP);
    EXPECT_EQ(nfe->Total.retTrib.vIRRF, C("4"));
    const TTransp& t = nfe->Transp;
    EXPECT_EQ(t.modFrete, TpcnModalidadeFrete::mfSemFrete);
    EXPECT_EQ(t.Transporta.CNPJCPF, "11144477735");
    // A number here is required once retTransp is present; the error table shows what happens
    // without it.
    EXPECT_EQ(t.retTransp.cMunFG, 3550308);
    EXPECT_EQ(t.retTransp.CFOP, "5353");
    EXPECT_EQ(t.veicTransp.UF, "PR");
    EXPECT_EQ(t.vagao, "V");
    ASSERT_EQ(t.Reboque.Count(), 2);
    // Each reboque is an entry of its own, and the placa of veicTransp is not counted among them.
    EXPECT_EQ(t.Reboque[1].placa, "R2");
    ASSERT_EQ(t.Vol.Count(), 2);
    EXPECT_EQ(t.Vol[0].pesoL, C("1.25"));
    // Seals are read within their own volume: both belong to the first, and the second has none,
    // although the text holds them one after the other.
    ASSERT_EQ(t.Vol[0].Lacres.Count(), 2);
    EXPECT_EQ(t.Vol[0].Lacres[1].nLacre, "L2");
    EXPECT_EQ(t.Vol[1].Lacres.Count(), 0);
    EXPECT_EQ(nfe->Cobr.Fat.nFat, "F1");
    ASSERT_EQ(nfe->Cobr.Dup.Count(), 2);
    EXPECT_EQ(nfe->Cobr.Dup[0].dVenc, EncodeDate(2027, 1, 10));
    EXPECT_EQ(nfe->InfAdic.infCpl, "OBS & MAIS");
    ASSERT_EQ(nfe->InfAdic.obsCont.Count(), 1);
    // The attribute is decoded and trimmed: a trailing blank is lost.
    EXPECT_EQ(nfe->InfAdic.obsCont[0].xCampo, "Campo \"1\"");
    // This attribute is written in single quotes, the one of obsCont in double quotes; both are
    // found.
    EXPECT_EQ(nfe->InfAdic.obsFisco[0].xCampo, "F");
    EXPECT_EQ(nfe->InfAdic.procRef[0].indProc, TpcnIndicadorProcesso::ipSecexRFB);
    EXPECT_EQ(nfe->exporta.xLocExporta, "SANTOS");
    EXPECT_EQ(nfe->compra.xPed, "P");
    const TCana& c = nfe->cana;
    ASSERT_EQ(c.fordia.Count(), 2);
    EXPECT_EQ(c.fordia[0].dia, 1);
    // A Currency with four decimals: 1.23456 goes up to 1.2346. The monthly totals below are
    // TDecimal10 and keep all ten.
    EXPECT_EQ(c.fordia[0].qtde, C("1.2346"));
    EXPECT_EQ(c.qTotMes, TDecimal10::FromString("3.1234567891"));
    EXPECT_EQ(c.deduc[0].xDed, "D");
}

TEST(NFeLeitor, SignatureSupplementAndProtocol) {
    // The supplement and the signature are handed over as part of corpo, so they lie within infNFe
    // here, and the reader still finds them by their names.
    const std::string nfe = Documento(
        "<infNFeSupl><qrCode><![CDATA[https://h.example/qr?p=" + kChave +
        "|2|2&x=1]]></qrCode><urlChave>https://h.example/c?a=1&amp;b=2</urlChave></infNFeSupl>"
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe" +
        kChave +
        "\"><DigestValue>ZGln</DigestValue></Reference></SignedInfo><SignatureValue>c2ln"
        "</SignatureValue><KeyInfo><X509Data><X509Certificate>Y2VydA==</X509Certificate></X509Data>"
        "</KeyInfo></Signature>");
    auto bare = std::make_unique<TNFe>();
    // Set before reading, so that the check at the end can tell an untouched protocol from one
    // that was emptied.
    bare->procNFe.nProt = "antes";
    bare->SetXMLString(nfe);
    // The CDATA markers are removed and the content is taken as it stands, bare '&' included. The
    // urlChave beside it is ordinary text, so there the entity is decoded.
    EXPECT_EQ(bare->infNFeSupl.qrCode, "https://h.example/qr?p=" + kChave + "|2|2&x=1");
    EXPECT_EQ(bare->infNFeSupl.urlChave, "https://h.example/c?a=1&b=2");
    // The '#' belongs to the value and is kept.
    EXPECT_EQ(bare->signature.URI, "#NFe" + kChave);
    EXPECT_EQ(bare->signature.DigestValue, "ZGln");
    EXPECT_EQ(bare->signature.SignatureValue, "c2ln");
    EXPECT_EQ(bare->signature.X509Certificate, "Y2VydA==");
    EXPECT_EQ(bare->procNFe.nProt, "antes");  // no protNFe: the protocol is untouched

    // The same NFe text, now within nfeProc and behind an XML declaration: neither may keep the
    // reader from finding the document, and the protocol is read from the protNFe after it.
    auto proc =
        Ler("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
            nfe +
            "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000012345\"><tpAmb>2</tpAmb>"
            "<verAplic>AM_NFE</verAplic><chNFe>" +
            kChave +
            "</chNFe><dhRecbto>2026-12-21T10:30:20-04:00</dhRecbto><nProt>135260000012345</nProt>"
            "<digVal>ZGln</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
            "</infProt></protNFe></nfeProc>");
    const TProcNFe& p = proc->procNFe;
    EXPECT_EQ(p.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(p.verAplic, "AM_NFE");
    EXPECT_EQ(p.chNFe, kChave);
    // The wall time is kept as written, 10:30:20, and not converted; the offset goes beside it in
    // minutes, so -04:00 is -240.
    EXPECT_EQ(p.dhRecbto, EncodeDateTime(2026, 12, 21, 10, 30, 20));
    EXPECT_EQ(p.dhRecbtoOffsetMinutos, -240);
    EXPECT_EQ(p.nProt, "135260000012345");
    EXPECT_EQ(p.digVal, "ZGln");
    EXPECT_EQ(p.cStat, 100);
    EXPECT_EQ(p.xMotivo, "Autorizado o uso da NF-e");
    // These three are not filled from the text, even though protNFe has a versao attribute.
    EXPECT_TRUE(p.Versao.empty() && p.XML_NFe.empty() && p.XML_prot.empty());
    // infProt has an Id as well; the document must keep the one of infNFe.
    EXPECT_EQ(proc->infNFe.ID, "NFe" + kChave);
}

TEST(NFeLeitor, SingleQuotedAttributes) {
    // Besides the single quotes, versao stands before Id here, so the order of the attributes must
    // not matter either.
    auto nfe = Ler("<NFe><infNFe versao='3.10' Id='NFe" + kChave +
                   "'><ide><natOp>VENDA</natOp></ide><det nItem='1'><prod><cProd>A</cProd></prod></det>"
                   "<det nItem='2'><prod><cProd>B</cProd></prod></det><total/></infNFe></NFe>");
    EXPECT_EQ(nfe->infNFe.ID, "NFe" + kChave);
    EXPECT_EQ(nfe->infNFe.ObterVersao(), 3.1);
    ASSERT_EQ(nfe->Det.Count(), 2);
    // Items are cut and looked up by their nItem attribute, so this shows that the lookup works
    // with single quotes too.
    EXPECT_EQ(nfe->Det[1].Prod.cProd, "B");
}

// ---------------------------------------------------------------------------
// Errors: each stops the reading with its message and keeps what was read.

struct CasoErro {
    const char* nome;
    std::string xml;
    // For a conversion error this may be any part of the message; for the other errors the test
    // compares the whole text.
    const char* mensagem;  // a part of the message
    bool conversao;        // EConvertError, else a plain runtime_error
    // Runs on the document left behind by the error and states how far the reading had come.
    std::function<void(const TNFe&)> conferir;
};

class NFeLeitorErros : public ::testing::TestWithParam<CasoErro> {};

// The document is created outside the try block so that it can still be examined after the error:
// what was read before is not rolled back.
TEST_P(NFeLeitorErros, StopWithTheirMessageAndKeepWhatWasRead) {
    const CasoErro& c = GetParam();
    auto nfe = std::make_unique<TNFe>();
    try {
        nfe->SetXMLString(c.xml);
        // Reached only when the reading raised nothing; it ends the test at once, so conferir is
        // not run on a document that was read in full.
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        // Handlers are tried in order, so the conversion error has to be named first and the
        // general one below sees only the rest.
        EXPECT_TRUE(c.conversao) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.mensagem), std::string::npos) << e.what();
    } catch (const std::runtime_error& e) {
        EXPECT_FALSE(c.conversao) << e.what();
        EXPECT_EQ(std::string(e.what()), c.mensagem);
    }
    c.conferir(*nfe);
}

// A small group that most cases put in front of the damaged part. Its natOp tells whether the
// reader had already passed ide when it stopped.
const std::string kIdeLida = "<ide><natOp>LIDO</natOp></ide>";
// In the two date cases natOp and the bad dhEmi share one ide, so the check also shows that the
// fields before the date are kept.
void IdeLida(const TNFe& n) { EXPECT_EQ(n.Ide.natOp, "LIDO"); }

INSTANTIATE_TEST_SUITE_P(
    Tabela, NFeLeitorErros,
    ::testing::Values(
        CasoErro{"SemId", "<NFe><infNFe versao=\"4.00\">" + kIdeLida + "</infNFe></NFe>",
                 "Não encontrei o atributo: Id", false,
                 [](const TNFe& n) {
                     // The Id is looked for before any group is read, so nothing of the document
                     // is taken over, ide included.
                     EXPECT_EQ(n.infNFe.ID, "");
                     EXPECT_EQ(n.Ide.natOp, "");
                 }},
        CasoErro{"IdSemDigitos", "<NFe><infNFe Id=\"NFe\" versao=\"4.00\">" + kIdeLida + "</infNFe></NFe>",
                 "Não encontrei o atributo: Id", false, [](const TNFe& n) { EXPECT_EQ(n.infNFe.ID, "NFe"); }},
        CasoErro{"VersaoInvalida", Documento(kIdeLida, "x"), "Não encontrei o atributo: versao", false,
                 [](const TNFe& n) {
                     // The Id is stored before the version is converted, so it remains while
                     // Versao is 0 and ide is still unread. A document is not read at all without
                     // knowing its layout.
                     EXPECT_EQ(n.infNFe.ID, "NFe" + kChave);
                     EXPECT_EQ(n.infNFe.Versao, 0);
                     EXPECT_EQ(n.Ide.natOp, "");
                 }},
        CasoErro{"NumeroDeItem", Documento(kIdeLida + Item(1, "") + "<det nItem=\"a\"></det><total/>"),
                 "'a' não é um número inteiro válido", true,
                 [](const TNFe& n) {
                     IdeLida(n);
                     // The number of the second item is converted before an entry is added, so the
                     // failure leaves just the first item.
                     EXPECT_EQ(n.Det.Count(), 1);
                 }},
        CasoErro{"ItemSemFim", Documento(kIdeLida + Item(1, "") + "<det nItem=\"2\"><prod></prod><total/>"),
                 "Não encontrei a tag: </det>", false,
                 [](const TNFe& n) {
                     IdeLida(n);
                     // As with a bad number, the end tag is looked for before the entry is added,
                     // and no half-filled second item is left.
                     EXPECT_EQ(n.Det.Count(), 1);
                 }},
        CasoErro{"ForDiaSemDia",
                 Documento(kIdeLida + "<cana><safra>S</safra><forDia dia=\"1\"><qtde>1</qtde></forDia>"
                                      "<forDia><qtde>2</qtde></forDia></cana>"),
                 "não é um número inteiro válido", true,
                 [](const TNFe& n) {
                     IdeLida(n);
                     EXPECT_EQ(n.cana.safra, "S");
                     // Unlike the items, the entry is added before its dia is converted, so the
                     // failed one stays in the list and the count is 2.
                     EXPECT_EQ(n.cana.fordia.Count(), 2);
                     EXPECT_EQ(n.cana.fordia[0].dia, 1);
                 }},
        CasoErro{"RetTranspSemMunicipio",
                 Documento(kIdeLida + "<transp><modFrete>1</modFrete><retTransp><vServ>1</vServ></retTransp>"
                                      "</transp>"),
                 "não é um número inteiro válido", true,
                 [](const TNFe& n) {
                     IdeLida(n);
                     // The fields of transp ahead of the missing one are kept. Unlike the amounts,
                     // which read as 0 when absent, cMunFG has no default within retTransp and
                     // stops the reading.
                     EXPECT_EQ(n.Transp.modFrete, TpcnModalidadeFrete::mfContaDestinatario);
                     EXPECT_EQ(n.Transp.retTransp.vServ, C("1"));
                 }},
        CasoErro{"RetTranspMunicipioNaoNumerico",
                 Documento("<transp><retTransp><cMunFG>35A</cMunFG></retTransp></transp>"),
                 "'35A' não é um número inteiro válido", true, [](const TNFe&) {}},
        CasoErro{"DataInvalida",
                 Documento("<ide><natOp>LIDO</natOp><dhEmi>2019-13-01T10:00:00</dhEmi></ide>"), "", true,
                 IdeLida},
        CasoErro{"DataCurta", Documento("<ide><natOp>LIDO</natOp><dhEmi>2019-01-01</dhEmi></ide>"), "", true,
                 IdeLida}),
    [](const ::testing::TestParamInfo<CasoErro>& i) { return std::string(i.param.nome); });

// ---------------------------------------------------------------------------
// Robustness: a damaged document reads or raises, and never hangs.

// Truncated at every tag boundary and inside some tags, and with each single
// tag taken out (which unbalances the groups around it).
void LerDanificados(const std::string& xml) {
    // Lengths at which the text is cut off. With the list of tags this makes three readings for
    // each tag: cut before it, cut behind it, and the whole text without it.
    std::vector<std::size_t> cortes;
    // Start of each tag and the position just behind its '>', ready to be joined around.
    std::vector<std::pair<std::size_t, std::size_t>> tags;
    for (std::size_t i = 0; i < xml.size(); ++i) {
        if (xml[i] == '<') {
            cortes.push_back(i);
            std::size_t f = xml.find('>', i);
            if (f == std::string::npos) break;
            tags.emplace_back(i, f + 1);
            // Every seventh tag is also cut in its middle: one from 10 to 20 is cut at 15. This
            // keeps the number of readings down while still giving names and attributes that break
            // off.
            if (tags.size() % 7 == 0) cortes.push_back(i + (f - i) / 2);
        } else if (xml[i] == '>') {
            // Where one tag follows another directly, this is also the start of the next, so the
            // same cut is made twice; the lists are not cleaned of duplicates, and the count below
            // includes them.
            cortes.push_back(i + 1);
        }
    }
    int lidos = 0, erros = 0;
    // Each text gets its own document, so nothing from an earlier damaged reading can help or
    // disturb the next. Any standard exception counts as a proper refusal; a crash or an endless
    // loop would not come back here.
    auto ler = [&](const std::string& texto) {
        auto nfe = std::make_unique<TNFe>();
        try {
            nfe->SetXMLString(texto);
            ++lidos;
        } catch (const std::exception&) {
            ++erros;
        }
    };
    for (std::size_t c : cortes) ler(xml.substr(0, c));
    // The tag is taken out whole, which leaves an end tag without its start or the other way
    // round, while the rest of the document stays complete.
    for (const auto& [a, b] : tags) ler(xml.substr(0, a) + xml.substr(b));
    EXPECT_EQ(lidos + erros, static_cast<int>(cortes.size() + tags.size()));
    // Both outcomes have to occur: only errors would mean that the damage never got past the first
    // checks, and none at all that it was never noticed.
    EXPECT_GT(lidos, 0);
    EXPECT_GT(erros, 0);
}

// A short document that opens most nested groups once, with one or two fields each, ordered as an
// authorised NF-e with its protocol. It is kept small because each tag adds three readings, yet
// deep enough that a cut can fall inside lists within lists.
std::string DocumentoAutorizado() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
           Documento(
               "<ide><cUF>35</cUF><cNF>30517</cNF><natOp>VENDA</natOp><mod>65</mod><serie>1</serie>"
               "<nNF>1</nNF><dhEmi>2026-12-21T10:30:15-03:00</dhEmi><tpNF>1</tpNF><NFref><refNFe>" +
               kChave +
               "</refNFe></NFref></ide><emit><CNPJ>11222333000181</CNPJ><enderEmit><cPais>1058</cPais>"
               "</enderEmit></emit><dest><CPF>11144477735</CPF><enderDest><UF>SP</UF></enderDest></dest>"
               "<autXML><CPF>11144477735</CPF></autXML>" +
               Item(1,
                    "<prod><cProd>A</cProd><qCom>1</qCom><DI><nDI>1</nDI><adi><nAdicao>1</nAdicao></adi>"
                    "</DI><comb><cProdANP>1</cProdANP><CIDE><vCIDE>1</vCIDE></CIDE></comb></prod>"
                    "<imposto><ICMS><ICMSPart><CST>90</CST></ICMSPart></ICMS><IPI><IPITrib><CST>50</CST>"
                    "</IPITrib></IPI><PIS><PISAliq><CST>01</CST></PISAliq></PIS></imposto>"
                    "<infAdProd>X</infAdProd>") +
               Item(2,
                    "<prod><cProd>B</cProd><med><nLote>1</nLote></med></prod><imposto><ISSQN><vBC>1</vBC>"
                    "</ISSQN></imposto><impostoDevol><pDevol>1</pDevol><IPI><vIPIDevol>1</vIPIDevol></IPI>"
                    "</impostoDevol>") +
               "<total><ICMSTot><vNF>1</vNF></ICMSTot></total><transp><retTransp><cMunFG>1</cMunFG></"
               "retTransp>"
               "<vol><qVol>1</qVol><lacres><nLacre>1</nLacre></lacres></vol></transp><cobr><fat><nFat>1</"
               "nFat>"
               "</fat><dup><nDup>1</nDup></dup></cobr><pag><detPag><tPag>01</tPag><card><tBand>01</tBand></"
               "card>"
               "</detPag><vTroco>1</vTroco></pag><infAdic><obsCont xCampo=\"a\"><xTexto>b</xTexto></obsCont>"
               "</infAdic><cana><forDia dia=\"1\"><qtde>1</qtde></forDia></cana><infNFeSupl><qrCode>"
               "<![CDATA[q]]></qrCode></infNFeSupl><Signature><Reference URI=\"#NFe\"/></Signature>") +
           "<protNFe versao=\"4.00\"><infProt><chNFe>" + kChave +
           "</chNFe><dhRecbto>2026-12-21T10:30:20-03:00</dhRecbto><nProt>1</nProt></infProt></protNFe></"
           "nfeProc>";
}

TEST(NFeLeitor, DamagedDocumentsReadOrRaise) {
    const std::string xml = DocumentoAutorizado();
    // The intact text is read first, with checks at the front, in an item and in the protocol, so
    // that errors later on come from the damage and not from the sample.
    auto inteiro = Ler(xml);
    EXPECT_EQ(inteiro->Det.Count(), 2);
    EXPECT_EQ(inteiro->Det[0].Imposto.ICMS.CST, TpcnCSTIcms::cstPart90);
    EXPECT_EQ(inteiro->procNFe.nProt, "1");
    LerDanificados(xml);
}

// The same damage on texts the writer produced, which are larger and hold its real order of
// elements, to complement the hand-written sample.
TEST(NFeLeitor, DamagedWrittenDocumentsReadOrRaise) {
    // The writer needs the time-zone mode and the clock, so the three guards that the round-trip
    // tests keep in a fixture are set up here by hand, with relogio before the guard that takes
    // it.
    test::FusoPCN fuso;
    TRelogioTeste relogio{EncodeDateTime(2026, 12, 21, 10, 0, 0)};
    TRelogioInstalado instalado{relogio};
    for (auto montar : {test::MontarNFCeCompleta, test::MontarNFeCompleta}) {
        auto nfe = std::make_unique<TNFe>();
        montar(*nfe);
        test::PreencherQrCode(*nfe);
        // A fixed text takes the place of a signing run, as the test only needs the signature
        // elements to have content.
        nfe->signature.DigestValue = nfe->signature.SignatureValue = nfe->signature.X509Certificate = "ZGln";
        test::Autorizar(*nfe);
        TNFeW w(*nfe);
        w.GerarXml();
        // Makes sure that the wrapped form was written; otherwise the damage would never reach the
        // protocol.
        ASSERT_TRUE(IniciaCom(w.Gerador.ArquivoFormatoXML, "<nfeProc"));
        LerDanificados(w.Gerador.ArquivoFormatoXML);
    }
}

}  // namespace
}  // namespace pdv
