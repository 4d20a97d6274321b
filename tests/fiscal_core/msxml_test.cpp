// The MSXML stand-in's DOM document: loading flags, parse errors, prefixed
// selection and the text it gives back.
#include "fiscal_core/msxml.h"

#include <gtest/gtest.h>

#include "tests/support/certificados_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

std::string Erro(const std::function<void()>& f) { return MensagemErro<DOREvEZaRererevoz>(f); }

// libxml2 names are unsigned characters, hence the cast. A null node becomes "(nenhum)", so a
// failed selection shows as a text mismatch instead of a crash.
std::string Nome(xmlNodePtr no) { return no ? reinterpret_cast<const char*>(no->name) : "(nenhum)"; }

TEST(MsXmlDocumento, ParseErrorsGiveCodeLinePositionAndReason) {
    // Most codes are libxml2's own; the DTD refusal uses -1. An undeclared prefix also makes the
    // load fail.
    struct {
        std::string texto;
        int codigo, linha;
        std::string razao;
    } casos[] = {
        {"<a>\n  <b></a>", 76, 2, "Opening and ending tag mismatch: b line 2 and a"},
        {"<a x=1/>", 39, 1, "AttValue: \" or ' expected"},
        {"<a>&x;</a>", 26, 1, "Entity 'x' not defined"},
        {"<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/a.dtd\"><a/>", -1, 1, "DTD não é permitida"},
        {"<a/><b/>", 5, 1, "Extra content at the end of the document"},
        {"<a>\n<p:b/></a>", 201, 2, "Namespace prefix p on b is not defined"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        msxml::TDOMDocument doc;
        EXPECT_FALSE(doc.loadXML(c.texto));
        EXPECT_EQ(doc.parseError().errorCode, c.codigo);
        EXPECT_EQ(doc.parseError().line, c.linha);
        // Only the sign is checked, so the exact column is left open.
        EXPECT_GT(doc.parseError().linepos, 0);
        EXPECT_EQ(doc.parseError().reason, c.razao);
        EXPECT_EQ(doc.Documento(), nullptr);
    }
    msxml::TDOMDocument doc;
    EXPECT_TRUE(doc.loadXML("<a/>"));
    EXPECT_EQ(doc.parseError().errorCode, 0);
}

TEST(MsXmlDocumento, WhiteSpaceAndTheTextGivenBack) {
    const std::string texto = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\n  <b>ç</b>\n</a>";
    msxml::TDOMDocument solto;
    ASSERT_TRUE(solto.loadXML(texto));
    // The text is read as the UTF-8 it is; the declaration loses its encoding.
    EXPECT_EQ(solto.xml(), "<?xml version=\"1.0\"?>\r\n<a><b>ç</b></a>");
    msxml::TDOMDocument preservado;
    // Must be set before loadXML, because blank text between elements is dropped or kept while
    // parsing.
    preservado.preserveWhiteSpace = true;
    ASSERT_TRUE(preservado.loadXML(texto));
    EXPECT_EQ(preservado.xml(), "<?xml version=\"1.0\"?>\r\n<a>\n  <b>ç</b>\n</a>");
    // A second load replaces the first document. Without a declaration in the input none is
    // written, and an empty element comes back as a pair of tags.
    ASSERT_TRUE(preservado.loadXML("<a><v/></a>"));
    EXPECT_EQ(preservado.xml(), "<a><v></v></a>");
}

TEST(MsXmlDocumento, SelectionWithTheDeclaredPrefixes) {
    msxml::TDOMDocument doc;
    ASSERT_TRUE(doc.loadXML(
        "<r xmlns=\"urn:r\"><x:a xmlns:x=\"urn:x\"><b/></x:a><a/><s:Sig xmlns:s=\"urn:s\"/></r>"));
    // With no prefix registered yet, p is an error, not an empty result.
    EXPECT_EQ(Erro([&] { doc.selectSingleNode(".//p:a"); }), "MSXML: expressão XPath inválida: .//p:a");
    // Prefixes are matched through their URIs, so p finds what the document calls x. Either quote
    // and repeated spaces are accepted.
    doc.setProperty("SelectionNamespaces", "xmlns:p='urn:x'  xmlns:q=\"urn:r\" xmlns:ds=\"urn:s\"");
    xmlNodePtr a = doc.selectSingleNode(".//p:a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Nome(a->parent), "r");
    // The b has no prefix, so it takes the default namespace urn:r from the root, not the urn:x of
    // its parent; q finds it and p does not.
    EXPECT_EQ(Nome(doc.selectSingleNode("q:b", a)), "b");
    EXPECT_EQ(Nome(doc.selectSingleNode("p:b", a)), "(nenhum)");
    EXPECT_EQ(Nome(doc.selectSingleNode("//q:a")), "a");
    EXPECT_EQ(Nome(doc.selectSingleNode(".//ds:Sig")), "Sig");
    EXPECT_EQ(Nome(doc.selectSingleNode(".//q:nada")), "(nenhum)");
    EXPECT_EQ(Erro([&] { doc.setProperty("SelectionNamespaces", "xmlns:p=urn:x"); }),
              "MSXML: SelectionNamespaces inválido: xmlns:p=urn:x");
    EXPECT_EQ(Erro([&] { doc.setProperty("ProhibitDTD", "true"); }),
              "MSXML: propriedade desconhecida: ProhibitDTD");
}

}  // namespace
}  // namespace pdv
