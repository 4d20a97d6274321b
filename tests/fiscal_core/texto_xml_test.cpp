/*
 * Pins down text-level XML cutting: reading a tag's content by local name, taking the first filled
 * tag of a list, cutting between two marks and dropping the XML declaration. The routines search
 * text instead of parsing it, so the cases centre on near matches, unclosed tags and marks in the
 * wrong order. A miss gives an empty text, not an error.
 */
#include "fiscal_core/texto_xml.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/fiscal_core/ferramentas_xml.h"

namespace pdv {
namespace {

// nfeResultMsgVazio comes before nfeResultMsg and begins with the same letters, so a search by
// prefix would stop at the wrong element.
const std::string kResposta =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
    "<ns2:nfeResultMsgVazio xmlns:ns2=\"http://www.portalfiscal.inf.br/nfe/wsdl/x\"> </ns2:nfeResultMsgVazio>"
    "<ns2:nfeResultMsg xmlns:ns2=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
    "<retConsStatServ versao=\"4.00\"><cStat>107</cStat></retConsStatServ></ns2:nfeResultMsg>"
    "<vazio/><outro>  </outro>"
    "</soap:Body></soap:Envelope>";

TEST(TextoXml, ContentByLocalName) {
    EXPECT_EQ(LerConteudoTag(kResposta, "nfeResultMsg"),
              "<retConsStatServ versao=\"4.00\"><cStat>107</cStat></retConsStatServ>");
    EXPECT_EQ(LerConteudoTag(kResposta, "cStat"), "107");
    EXPECT_EQ(LerConteudoTag(kResposta, "Body").substr(0, 24), "<ns2:nfeResultMsgVazio x");
    // Both result tags begin with "nfeResult", yet neither matches: the whole local name has to
    // agree.
    EXPECT_EQ(LerConteudoTag(kResposta, "nfeResult"), "");
    EXPECT_EQ(LerConteudoTag(kResposta, "vazio"), "");
    EXPECT_EQ(LerConteudoTag(kResposta, "ausente"), "");
    EXPECT_EQ(LerConteudoTag("<a>sem fim", "a"), "");
    EXPECT_EQ(LerConteudoTag("<a >x</a >", "a"), "x");

    // An empty first candidate is skipped.
    EXPECT_EQ(PrimeiraTagPreenchida(kResposta, {"outro", "vazio", "nfeResultMsgVazio", "nfeResultMsg"}),
              LerConteudoTag(kResposta, "nfeResultMsg"));
    EXPECT_EQ(PrimeiraTagPreenchida(kResposta, {"outro", "ausente"}), "");

    // The answer without its declaration is still the same document.
    std::string semDeclaracao = XMLSemDeclaracao(kResposta);
    EXPECT_EQ(semDeclaracao.substr(0, 14), "<soap:Envelope");
    EXPECT_EQ(test::XPathTexto(semDeclaracao, "//*[local-name()='cStat']"), "107");
}

TEST(TextoXml, CutsAndDeclarations) {
    EXPECT_EQ(TextoEntreMarcas("det nItem=\"12\" x=\"3\"", " ", "="), "nItem");
    EXPECT_EQ(TextoEntreMarcas("det nItem=\"12\" x=\"3\"", "\"", "\""), "12");
    EXPECT_EQ(TextoEntreMarcas("[a][b]", "[", "]"), "a");
    EXPECT_EQ(TextoEntreMarcas("sem marca", "[", "]"), "");
    EXPECT_EQ(TextoEntreMarcas("[sem fim", "[", "]"), "");
    // The closing mark is searched after the opening one, so the "]" at the start is passed over.
    EXPECT_EQ(TextoEntreMarcas("][x]", "[", "]"), "x");

    EXPECT_EQ(XMLSemDeclaracao("  <?xml version=\"1.0\"?>\n<a/>"), "<a/>");
    // A declaration is removed at the start of the text, after optional blanks; one found later
    // stays.
    EXPECT_EQ(XMLSemDeclaracao("<a/><?xml version=\"1.0\"?>"), "<a/><?xml version=\"1.0\"?>");
    // "<?xml" must end the name there, or this stylesheet instruction would be lost too.
    EXPECT_EQ(XMLSemDeclaracao("<?xml-stylesheet href=\"x\"?><a/>"), "<?xml-stylesheet href=\"x\"?><a/>");
    EXPECT_EQ(XMLSemDeclaracao("<a/>"), "<a/>");
}

}  // namespace
}  // namespace pdv
