// The CF-e reader: the whole document written and read back, an authorised
// CF-e as the device returns it, sale data read over a model, and the
// failures that reach the caller.
#include "sat/pcn_cfe_r.h"

#include <gtest/gtest.h>

#include "cfe_fixture.h"
#include "fiscal_core/texto_xml.h"
#include "platform/errors.h"
#include "platform/texto.h"
#include "platform/versao.h"

namespace pdv {
namespace {

using pcnCFe::TCFe;

// Writing and reading are checked against each other: the model is filled, written whole, read
// into an empty model and compared part by part, so that a failure names the part that was lost.
TEST(CFeR, WholeDocumentReadsBackFieldByField) {
    TCFe origem;
    test::PreencherCFeCompleto(origem);
    // Accents are stripped by default, and the texts read back would then differ from the model.
    origem.RetirarAcentos = false;
    origem.signature.DigestValue = "ZGln";
    origem.signature.SignatureValue = "c2ln";
    origem.signature.X509Certificate = "Y2Vy";
    const std::string xml = origem.GerarXML(false);
    // Without this check a writer that left the signature out would show up further down as a
    // confusing mismatch in the fields.
    ASSERT_NE(xml.find("<Signature"), std::string::npos);

    TCFe lido;
    lido.SetXMLString(xml);

    // What the document holds differently from the model it came from.
    TCFe esperado = origem;
    esperado.infCFe.ID = test::kChaveCFe;
    esperado.Emit.EnderEmit.nro = "007";
    esperado.Det[1].Prod.vUnCom = TDecimal10::FromString("4.2");
    esperado.InfAdic.obsFisco[0].xCampo = "xCampo1";
    // The writer refers to the key with #NFe, while the device's document uses #CFe. The reader
    // keeps the reference as it finds it.
    esperado.signature.URI = std::string("#NFe") + test::kChaveCFe;

    EXPECT_EQ(lido.infCFe, esperado.infCFe);
    EXPECT_EQ(lido.ide, esperado.ide);
    EXPECT_EQ(lido.Emit, esperado.Emit);
    EXPECT_EQ(lido.Dest, esperado.Dest);
    EXPECT_EQ(lido.Entrega, esperado.Entrega);
    // The count must hold before the loop, which indexes both collections up to 3.
    ASSERT_EQ(lido.Det.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lido.Det[i].nItem, esperado.Det[i].nItem);
        EXPECT_EQ(lido.Det[i].infAdProd, esperado.Det[i].infAdProd);
        EXPECT_EQ(lido.Det[i].Prod, esperado.Det[i].Prod);
        EXPECT_EQ(lido.Det[i].Imposto, esperado.Det[i].Imposto);
    }
    EXPECT_EQ(lido.Total, esperado.Total);
    EXPECT_EQ(lido.Pagto, esperado.Pagto);
    EXPECT_EQ(lido.InfAdic, esperado.InfAdic);
    EXPECT_EQ(lido.signature, esperado.signature);
    // The text given is kept byte for byte beside the fields read from it.
    EXPECT_EQ(lido.XMLOriginal(), xml);
}

TEST(CFeR, AuthorisedDocumentReadsAsTheDeviceWroteIt) {
    const std::string bytes = test::LerDados("cfe_autorizado.xml");
    TCFe cfe;
    // What the terminal had put in before the sale.
    cfe.Emit.xFant = "antes";
    // The document has no IM and two items of its own. A reader that merged into the model would
    // leave 999 and a third item behind.
    cfe.Emit.IM = "999";
    cfe.Det.Add().Prod.cProd = "antigo";
    cfe.SetXMLString(bytes);

    EXPECT_EQ(cfe.XMLOriginal(), bytes);
    EXPECT_EQ(cfe.infCFe.ID, test::kChaveCFe);
    // The version goes through whole hundredths to text, so the comparison does not rest on an
    // exact fraction.
    EXPECT_EQ(CentesimosParaVersao(VersaoParaCentesimos(cfe.infCFe.versao)), "0.07");
    EXPECT_EQ(cfe.infCFe.versaoSB, 10000);
    EXPECT_EQ(cfe.ide.cUF, 35);
    EXPECT_EQ(cfe.ide.cNF, 456789);
    EXPECT_EQ(cfe.ide.modelo, 59);
    EXPECT_EQ(cfe.ide.nserieSAT, 900004019);
    EXPECT_EQ(cfe.ide.nCFe, 123);
    // Date and time are two elements, 20150820 and 140509, joined into one moment.
    EXPECT_EQ(cfe.ide.DataHoraEmissao(), EncodeDateTime(2015, 8, 20, 14, 5, 9));
    EXPECT_EQ(cfe.ide.tpAmb, TpcnTipoAmbiente::taProducao);
    EXPECT_EQ(cfe.ide.CNPJ, test::kCNPJSoftwareHouse);
    EXPECT_EQ(cfe.ide.assinaturaQRCODE, "QRSIG");
    EXPECT_EQ(cfe.ide.numeroCaixa, 1);
    // The authorised document replaced the model: the old item and IM are gone.
    EXPECT_EQ(cfe.Emit.xNome, "Padaria Pão & Açúcar");
    EXPECT_EQ(cfe.Emit.xFant, "Pão Quente");
    EXPECT_EQ(cfe.Emit.IM, "");
    EXPECT_EQ(cfe.Emit.EnderEmit.xLgr, "Rua São João");
    EXPECT_EQ(cfe.Emit.EnderEmit.CEP, 1001000);
    EXPECT_EQ(cfe.Emit.cRegTrib, TpcnRegTrib::RTSimplesNacional);
    EXPECT_EQ(cfe.Emit.indRatISSQN, TpcnindRatISSQN::irNao);
    EXPECT_EQ(cfe.Dest.CNPJCPF, test::kCPFConsumidor);

    ASSERT_EQ(cfe.Det.Count(), 2);
    const pcnCFe::TDetCollectionItem& a = cfe.Det[0];
    // Item numbers come from the nItem attribute and not from the position: the first item is 3
    // and the second 4. The INI form counts from 1 instead.
    EXPECT_EQ(a.nItem, 3);
    EXPECT_EQ(a.Prod.xProd, "Pão francês");
    EXPECT_EQ(a.Prod.qCom, Currency::FromString("0.5"));
    EXPECT_EQ(a.Prod.vUnCom, TDecimal10::FromString("12.99"));
    EXPECT_FALSE(a.Prod.EhCombustivel);
    EXPECT_EQ(a.Imposto.ICMS.CSOSN, TpcnCSOSNIcms::csosn102);
    // The item carries a CSOSN, so CST stays at its default. Code that picks the tax group cannot
    // go by CST alone.
    EXPECT_EQ(a.Imposto.ICMS.CST, TpcnCSTIcms::cst00);
    EXPECT_EQ(a.Imposto.PIS.CST, TpcnCstPis::pis49);
    const pcnCFe::TDetCollectionItem& b = cfe.Det[1];
    EXPECT_EQ(b.nItem, 4);
    EXPECT_TRUE(b.Prod.EhCombustivel);
    EXPECT_EQ(b.Prod.vUnCom, TDecimal10::FromString("3.499"));
    EXPECT_EQ(b.Imposto.vItem12741, Currency::FromString("0.4"));
    EXPECT_EQ(b.Imposto.ICMS.orig, TpcnOrigemMercadoria::oeEstrangeiraAdquiridaBrasil);
    EXPECT_EQ(b.Imposto.ICMS.CSOSN, TpcnCSOSNIcms::csosn900);
    EXPECT_EQ(b.Imposto.ICMS.pICMS, Currency(12));
    EXPECT_EQ(b.infAdProd, "Bomba 2");

    EXPECT_EQ(cfe.Total.vCFe, Currency::FromString("9.99"));
    EXPECT_EQ(cfe.Total.ICMSTot.vICMS, Currency::FromString("0.42"));
    ASSERT_EQ(cfe.Pagto.Count(), 2);
    EXPECT_EQ(cfe.Pagto[0].cMP, TpcnCodigoMP::mpDinheiro);
    EXPECT_EQ(cfe.Pagto[1].cMP, TpcnCodigoMP::mpCartaodeDebito);
    EXPECT_EQ(cfe.Pagto[1].cAdmC, 1);
    EXPECT_EQ(cfe.Pagto.vTroco, Currency::FromString("0.01"));
    ASSERT_EQ(cfe.InfAdic.obsFisco.Count(), 1);
    EXPECT_EQ(cfe.InfAdic.obsFisco[0].xCampo, "xCampo1");
    EXPECT_EQ(cfe.InfAdic.obsFisco[0].xTexto, "xTexto1");

    // The reference keeps its #CFe prefix, although infCFe.ID above is stored without the CFe.
    EXPECT_EQ(cfe.signature.URI, std::string("#CFe") + test::kChaveCFe);
    EXPECT_EQ(cfe.signature.DigestValue, "ZGlnZXN0");
    EXPECT_EQ(cfe.signature.SignatureValue, "c2lnbmF0dXJl");
    EXPECT_EQ(cfe.signature.X509Certificate, "Y2VydGlmaWNhZG8=");

    // Changing fields leaves the device's bytes as the document.
    cfe.Emit.xNome = "outro";
    // The signature covers the text as the device wrote it, so a changed field must not cause the
    // document to be generated again.
    EXPECT_EQ(cfe.AsXMLString(), bytes);
}

TEST(CFeR, ApostropheQuotedDocumentAndMismatchedItemQuote) {
    // Swapping the quotes leaves a document equal in XML terms, and it has to read the same.
    const std::string aspas = SubstituirTexto(test::LerDados("cfe_autorizado.xml"), "\"", "'");
    TCFe cfe;
    cfe.SetXMLString(aspas);
    EXPECT_EQ(cfe.infCFe.ID, test::kChaveCFe);
    ASSERT_EQ(cfe.Det.Count(), 2);
    EXPECT_EQ(cfe.Det[0].nItem, 3);
    EXPECT_EQ(cfe.signature.URI, std::string("#CFe") + test::kChaveCFe);

    // Attributes in apostrophes, an item number in double quotes: no number.
    const std::string misto = SubstituirTexto(aspas, "nItem='4'", "nItem=\"4\"");
    TCFe outro;
    EXPECT_THROW(outro.SetXMLString(misto), EConvertError);
    // The failed read was the first for this model, so there is no earlier text and the original
    // stays empty.
    EXPECT_EQ(outro.XMLOriginal(), "");
}

TEST(CFeR, IdentifierPrefixIsDroppedInAnyCase) {
    for (const char* prefixo : {"CFe", "cfe", "CFE"}) {
        SCOPED_TRACE(prefixo);
        std::string xml = test::LerDados("cfe_autorizado.xml");
        // The opening quote is part of the searched text, so the Id attribute changes and the
        // signature's #CFe reference does not.
        xml = SubstituirTexto(xml, std::string("Id=\"CFe") + test::kChaveCFe,
                              std::string("Id=\"") + prefixo + test::kChaveCFe);
        TCFe cfe;
        cfe.SetXMLString(xml);
        EXPECT_EQ(cfe.infCFe.ID, test::kChaveCFe);
    }
}

// Sale data has no device serial number and is merged into the model, whereas an authorised
// document replaces it.
TEST(CFeR, SaleDataIsReadOverTheModel) {
    TCFe venda;
    test::PreencherVendaSimples(venda);
    // With an empty trade name the sale data has nothing to put over the name that the second
    // model holds.
    venda.Emit.xFant = "";
    const std::string dados = venda.GerarXML(true);

    TCFe cfe;
    test::PreencherVendaSimples(cfe);
    cfe.Emit.xFant = "Fantasia do terminal";
    // The 77 is there to be lost: ide does not follow the rule that absent values stay.
    cfe.ide.nserieSAT = 77;
    cfe.SetXMLString(dados);
    // Appended to the item and payment held; what the data lacks stays.
    ASSERT_EQ(cfe.Det.Count(), 2);
    EXPECT_EQ(cfe.Det[1].Prod.cProd, "0001");
    EXPECT_EQ(cfe.Det[1].Prod.vUnCom, TDecimal10::FromString("2.68"));
    EXPECT_EQ(cfe.Pagto.Count(), 2);
    EXPECT_EQ(cfe.Emit.xFant, "Fantasia do terminal");
    EXPECT_EQ(cfe.Emit.CNPJ, test::kCNPJEmitente);
    // Fields of ide are written, absent ones as 0.
    EXPECT_EQ(cfe.ide.nserieSAT, 0);
    EXPECT_EQ(cfe.ide.numeroCaixa, 1);
    // In the sale data the only version attribute also answers for versao.
    EXPECT_EQ(CentesimosParaVersao(VersaoParaCentesimos(cfe.infCFe.versao)), "0.07");
    EXPECT_EQ(cfe.XMLOriginal(), dados);
}

TEST(CFeR, EmitterTextsReplaceOnlyWhenGiven) {
    // Without nserieSAT the text is read over the model.
    std::string xml =
        SubstituirTexto(test::LerDados("cfe_autorizado.xml"), "<nserieSAT>900004019</nserieSAT>", "");
    // Three ways of giving nothing are covered: a trade name of two blanks, an empty cRegTrib, and
    // an IM that the document does not have. In all three the model's value stays, while xNome and
    // indRatISSQN, which are given, replace it.
    xml = SubstituirTexto(xml, "<xFant>Pão Quente</xFant>", "<xFant>  </xFant>");
    xml = SubstituirTexto(xml, "<cRegTrib>1</cRegTrib>", "<cRegTrib></cRegTrib>");
    TCFe cfe;
    cfe.Emit.xFant = "Fantasia do terminal";
    cfe.Emit.IM = "999";
    cfe.Emit.cRegTrib = TpcnRegTrib::RTRegimeNormal;
    cfe.SetXMLString(xml);
    EXPECT_EQ(cfe.Emit.xFant, "Fantasia do terminal");
    EXPECT_EQ(cfe.Emit.IM, "999");
    EXPECT_EQ(cfe.Emit.cRegTrib, TpcnRegTrib::RTRegimeNormal);
    EXPECT_EQ(cfe.Emit.xNome, "Padaria Pão & Açúcar");
    EXPECT_EQ(cfe.Emit.indRatISSQN, TpcnindRatISSQN::irNao);
}

TEST(CFeR, ItemCutShortBeforeTheTotalsIsReadAsItStands) {
    std::string xml = test::LerDados("cfe_autorizado.xml");
    // rfind picks the closing tag of the last item, whose text then runs on into the totals; the
    // first item stays whole. The 6 below is the length of the tag.
    const std::size_t fim = xml.rfind("</det>");
    xml.erase(fim, 6);
    TCFe cfe;
    cfe.SetXMLString(xml);
    ASSERT_EQ(cfe.Det.Count(), 2);
    EXPECT_EQ(cfe.Det[1].nItem, 4);
    EXPECT_EQ(cfe.Det[1].Prod.cProd, "20");
    // infAdProd is checked because text after the product and the taxes must survive the cut as
    // well.
    EXPECT_EQ(cfe.Det[1].infAdProd, "Bomba 2");
}

// The same element is put into both layouts. Under 0.07 it is skipped without an error and the
// field stays empty; under 0.08 it is read. The version that decides is versaoDadosEnt, the
// attribute changed here.
TEST(CFeR, CESTIsReadFromLayout008) {
    for (const char* versao : {"0.07", "0.08"}) {
        SCOPED_TRACE(versao);
        std::string xml = test::LerDados("cfe_autorizado.xml");
        xml =
            SubstituirTexto(xml, "versaoDadosEnt=\"0.07\"", std::string("versaoDadosEnt=\"") + versao + "\"");
        xml = SubstituirTexto(xml, "<CFOP>5102</CFOP>", "<CEST>1234567</CEST><CFOP>5102</CFOP>");
        TCFe cfe;
        cfe.SetXMLString(xml);
        EXPECT_EQ(cfe.Det[0].Prod.CEST, std::string(versao) == "0.08" ? "1234567" : "");
    }
}

TEST(CFeR, BadDateOrTimeRaisesAndKeepsTheOriginal) {
    TCFe cfe;
    const std::string bom = test::LerDados("cfe_autorizado.xml");
    // A good document is read first, so that after a failure a kept text can be told from an
    // emptied one.
    cfe.SetXMLString(bom);
    // The first time contains a letter, the second has hour 25 and minute 60, and the date has
    // month 13. Digits alone are thus not enough; the values must also be in range.
    for (const auto& [de, para] : {std::pair{"<hEmi>140509</hEmi>", "<hEmi>14h509</hEmi>"},
                                   std::pair{"<hEmi>140509</hEmi>", "<hEmi>256009</hEmi>"},
                                   std::pair{"<dEmi>20150820</dEmi>", "<dEmi>20151320</dEmi>"}}) {
        SCOPED_TRACE(para);
        EXPECT_THROW(cfe.SetXMLString(SubstituirTexto(bom, de, para)), EConvertError);
        // The original text changes when a read succeeds and not before. The fields are not
        // checked here, so callers should not count on them after the exception.
        EXPECT_EQ(cfe.XMLOriginal(), bom);
    }
}

TEST(CFeR, TextThatIsNoCFeGivesAnEmptyModel) {
    TCFe cfe;
    // Text without the expected elements is no error for the reader. A caller that needs a CF-e
    // must look at the result, such as the key or the item count.
    cfe.SetXMLString("<nada>texto</nada>");
    EXPECT_EQ(cfe.Det.Count(), 0);
    EXPECT_EQ(cfe.Pagto.Count(), 0);
    EXPECT_EQ(cfe.XMLOriginal(), "<nada>texto</nada>");
}

TEST(CFeR, Windows1252DocumentReadsAsUtf8) {
    // A stored document in the 8-bit code page, without a declaration.
    std::string xml = XMLSemDeclaracao(test::LerDados("cfe_autorizado.xml"));
    const std::string win = Utf8ParaWin1252(xml);
    TCFe cfe;
    cfe.SetXMLString(win);
    EXPECT_EQ(cfe.Emit.EnderEmit.xMun, "São Paulo");
    // The fields are converted to UTF-8, but the kept text stays in the code page it came in. The
    // two differ in encoding from here on.
    EXPECT_EQ(cfe.XMLOriginal(), win);
}

}  // namespace
}  // namespace pdv
