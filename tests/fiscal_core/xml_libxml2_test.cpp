#include "fiscal_core/xml_libxml2.h"

#include <gtest/gtest.h>

#include "fiscal_core/dfe_ssl_xml_sign_libxml2.h"

namespace pdv {
namespace {

struct TCasoSubarvore {
    const char* documento;
    const char* elemento;
};

// What a part's top element inherits from outside it: namespaces in scope
// (used or not, redeclared, undeclared), xml: attributes of ancestors, and
// the escapes, comments and instructions inside it.
const TCasoSubarvore kCasos[] = {
    {"<r xmlns=\"urn:r\" xmlns:p=\"urn:p\" xmlns:u=\"urn:u\"><a><p:b c=\"1\">t</p:b></a></r>", "a"},
    {"<r xmlns:p=\"urn:1\"><a xmlns:p=\"urn:2\"><p:b/></a></r>", "a"},
    {"<r xmlns=\"urn:r\"><a xmlns=\"\"><b/></a></r>", "a"},
    {"<r xmlns=\"urn:r\"><s><a xmlns=\"\"><b xmlns=\"urn:r\"/></a></s></r>", "a"},
    {"<r xmlns:p=\"urn:p\"><a><b xmlns:p=\"urn:p\" p:c=\"2\"/></a></r>", "a"},
    {"<r xml:lang=\"pt\" xml:space=\"preserve\"><s xml:lang=\"en\"><a xml:space=\"default\"><b/></a></s></r>",
     "a"},
    {"<r xmlns:p=\"urn:p\"><a p:x=\"1\" y=\"&quot;&#13;&#9;\"><b>a&amp;b&#13;&gt;</b><!--c--><?pi "
     "x?></a></r>",
     "a"},
    {"<r xmlns=\"urn:r\"><a/></r>", "r"},
    {"<NFe xmlns=\"urn:nfe\"><infNFe Id=\"x\"><v>1</v></infNFe><Signature "
     "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference "
     "URI=\"#x\"><DigestValue>d</DigestValue>"
     "</Reference></SignedInfo><SignatureValue>s</SignatureValue></Signature></NFe>",
     "SignedInfo"},
};

TEST(XmlLibXml2, ASubtreeAloneCanonicalisesAsThePartOfItsDocument) {
    for (const TCasoSubarvore& caso : kCasos) {
        PXmlDoc doc = LerDocumentoXml(caso.documento);
        ASSERT_TRUE(doc) << caso.documento;
        xmlNodePtr no =
            TDFeSSLXmlSignLibXml2::LocalizarElemento(xmlDocGetRootElement(doc.get()), caso.elemento, "");
        ASSERT_TRUE(no) << caso.documento;
        TRecorte recorte;
        recorte.incluir = no;
        EXPECT_EQ(CanonizarSubarvore(no), CanonizarRecorte(doc.get(), recorte)) << caso.documento;
    }
    PXmlDoc doc = LerDocumentoXml(kCasos[5].documento);
    EXPECT_EQ(CanonizarSubarvore(xmlDocGetRootElement(doc.get())->children->children),
              "<a xml:lang=\"en\" xml:space=\"default\"><b></b></a>");
}

}  // namespace
}  // namespace pdv
