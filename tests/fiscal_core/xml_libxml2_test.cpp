/*
 * Checks the canonical forms and the serialised text of fiscal_core against what libxml2 itself
 * makes of the same parsed tree, so most expected bytes are computed, not typed in. The kCasos
 * rows run through two tests: one sets CanonizarSubarvore, which gets only a node, against
 * CanonizarRecorte, which also gets the document; the other sets both against xmlC14NExecute. The
 * kPartes rows join the second test and add a left-out element and parts that libxml2 refuses. The
 * last test covers the lookup of elements by Id.
 */
#include "fiscal_core/xml_libxml2.h"

#include <gtest/gtest.h>
#include <libxml/c14n.h>
#include <libxml/xmlsave.h>

#include <stdexcept>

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
    // Row 5 is picked by position, so a row added above it would change this check. On the path r,
    // s, a the nearest xml:lang wins, en from s over pt from r, and a's own xml:space hides the
    // preserve of r. The empty b is written as a start and an end tag.
    PXmlDoc doc = LerDocumentoXml(kCasos[5].documento);
    EXPECT_EQ(CanonizarSubarvore(xmlDocGetRootElement(doc.get())->children->children),
              "<a xml:lang=\"en\" xml:space=\"default\"><b></b></a>");
}

// The library's own canonical form of the subtree of `incluir` without that
// of `excluir`, computed over the whole document: what the signers' digests
// must match byte for byte. Empty when the library refuses the part.
struct TParte {
    xmlNodePtr incluir, excluir;
};
// Visibility callback for xmlC14NExecute: climbs from the node towards the document and answers 1
// if `incluir` is met on the way. Meeting `excluir` answers 0 at once, so it wins for nodes that
// lie under both; a null `excluir` matches nothing, because n is never null inside the loop.
int NaParte(void* dados, xmlNodePtr no, xmlNodePtr pai) {
    const auto* p = static_cast<const TParte*>(dados);
    bool dentro = false;
    // A namespace arrives as an xmlNs cast to a node and has no parent link to follow, so the
    // climb starts at the element passed in `pai`; attributes take the same route.
    for (xmlNodePtr n = (no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE) ? pai : no; n;
         n = n->parent) {
        if (n == p->excluir) return 0;
        dentro = dentro || n == p->incluir;
    }
    return dentro;
}
std::string C14NDaBiblioteca(xmlDocPtr doc, TParte parte) {
    xmlOutputBufferPtr saida = xmlAllocOutputBuffer(nullptr);
    // Inclusive C14N 1.0: the null is the prefix list, which only the exclusive form uses, and the
    // 0 drops comments.
    const int r = xmlC14NExecute(doc, NaParte, &parte, XML_C14N_1_0, nullptr, 0, saida);
    std::string bytes;
    if (r >= 0)
        bytes.assign(reinterpret_cast<const char*>(xmlOutputBufferGetContent(saida)),
                     xmlOutputBufferGetSize(saida));
    xmlOutputBufferClose(saida);
    return bytes;
}

struct TCasoParte {
    const char* documento;
    const char* elemento;
    const char* excluido;  // nullptr: nothing left out
};

// Namespaces bound, rebound and undeclared below the top, attributes in and
// out of namespaces in canonical order, escapes in text, attributes and
// instructions, CDATA, a left-out part (a signature) and namespace URIs the
// library refuses.
const TCasoParte kPartes[] = {
    {"<r xmlns=\"urn:r\" xmlns:p=\"urn:p\"><a z=\"1\" p:b=\"2\" a=\"3\" xmlns:q=\"urn:a\" q:c=\"4\" "
     "xml:lang=\"pt\"><b xmlns=\"urn:r\" xmlns:p=\"urn:p2\"><c xmlns=\"\"><d xmlns=\"\"/></c></b></a></r>",
     "a", nullptr},
    {"<r><a xmlns:z=\"urn:z\" xmlns:b=\"urn:b\" xmlns=\"urn:d\"><t>&lt;&amp;&gt;\"'\r\t</t><![CDATA[<&>]]>"
     "<?p a\r?><?q?></a></r>",
     "a", nullptr},
    {"<a v=\"&#9;&#10;&#13;&lt;&gt;&amp;&quot;'\"/>", "a", nullptr},
    {"<NFe xmlns=\"urn:nfe\"><infNFe Id=\"x\"><v>1</v></infNFe><Signature "
     "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/></Signature>\n</NFe>",
     "NFe", "Signature"},
    {"<r xmlns:x=\"rel\"><a><b/></a></r>", "a", nullptr},
    {"<r><a><b xmlns:x=\"rel\"/></a></r>", "a", nullptr},
    {"<r><a/><b xmlns:x=\"rel\"/></r>", "a", nullptr},
    {"<r xmlns:x='urn:\"q'><a/></r>", "a", nullptr},
    {"<r><a xmlns:x='urn:\"q'/></r>", "a", nullptr},
};

void Calar(void*, const char*, ...) {}

TEST(XmlLibXml2, APartCanonicalisesAsTheLibraryDoesIt) {
    // The parts the library refuses would print its complaints.
    xmlSetGenericErrorFunc(nullptr, Calar);
    // The ASSERT macros return from this lambda alone, so a row that fails one doesn't keep the
    // later rows from running.
    auto verificar = [](const char* documento, const char* elemento, const char* excluido) {
        SCOPED_TRACE(documento);
        PXmlDoc doc = LerDocumentoXml(documento);
        ASSERT_TRUE(doc);
        xmlNodePtr raiz = xmlDocGetRootElement(doc.get());
        const TParte parte{TDFeSSLXmlSignLibXml2::LocalizarElemento(raiz, elemento, ""),
                           excluido ? TDFeSSLXmlSignLibXml2::LocalizarElemento(raiz, excluido, "") : nullptr};
        ASSERT_TRUE(parte.incluir);
        const std::string esperado = C14NDaBiblioteca(doc.get(), parte);
        // Stays empty when CanonizarRecorte throws, the same value C14NDaBiblioteca gives for a
        // refused part, so both must refuse the same rows.
        std::string obtido;
        try {
            obtido = CanonizarRecorte(doc.get(), TRecorte{parte.incluir, parte.excluir});
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(obtido, esperado);
        // CanonizarSubarvore has no parameter for a left-out element, so rows with one are
        // skipped, and so are the refused ones.
        if (!excluido && !esperado.empty()) {
            EXPECT_EQ(CanonizarSubarvore(parte.incluir), esperado);
        }
    };
    for (const TCasoSubarvore& caso : kCasos) verificar(caso.documento, caso.elemento, nullptr);
    for (const TCasoParte& caso : kPartes) verificar(caso.documento, caso.elemento, caso.excluido);
    // The handler is global state of libxml2; a null one puts the default back for the tests that
    // follow.
    xmlSetGenericErrorFunc(nullptr, nullptr);
}

// The library's serialiser over the same nodes: what Serializar must write.
std::string SerializadoPelaBiblioteca(xmlDocPtr doc) {
    xmlBufferPtr buf = xmlBufferCreate();
    xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_EMPTY | XML_SAVE_NO_DECL);
    // Walks the top level of the document, since comments and instructions may stand before and
    // after the root.
    for (xmlNodePtr n = doc->children; n != nullptr; n = n->next) xmlSaveTree(ctx, n);
    // Closing flushes the context into buf; read earlier, the buffer could lack the end of the
    // text.
    xmlSaveClose(ctx);
    std::string r(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                  static_cast<size_t>(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    return r;
}

TEST(XmlLibXml2, ADocumentIsWrittenAsTheLibraryWritesIt) {
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string corpos[] = {
        "<!--a--><?p x?><r xmlns=\"urn:r\" xmlns:p='urn:\"p' xmlns:q=\"urn:'q\" "
        "xmlns:xml=\"http://www.w3.org/XML/"
        "1998/namespace\"><a p:b=\"&#9;&#10;&#13;&quot;&lt;&gt;&amp;'ção\" "
        "c='\"'/><p:d>t&#13;&lt;&gt;&amp;\"'ç"
        "</p:d><![CDATA[x]]>y<![CDATA[]]><!----><?q?></r><?z?>",
        "<NFe xmlns=\"urn:nfe\"><infNFe Id=\"x\"><v>1</v><e></e><f/></infNFe>\n</NFe>",
    };
    for (const std::string& corpo : corpos) {
        for (const std::string& texto : {utf8 + corpo, corpo}) {
            SCOPED_TRACE(texto);
            PXmlDoc doc = LerDocumentoXml(texto);
            ASSERT_TRUE(doc);
            EXPECT_EQ(Serializar(doc.get(), false), SerializadoPelaBiblioteca(doc.get()));
        }
    }
    // A tree changed after parsing: a namespace holding both quotes, a new
    // text that needs escaping, a CDATA section holding its own end.
    PXmlDoc doc = LerDocumentoXml(utf8 + "<r><a/></r>");
    xmlNodePtr a = xmlDocGetRootElement(doc.get())->children;
    // xmlNodeSetContent resolves entity references, so the text becomes `<`, a carriage return and
    // `&`; xmlNewProp below takes its value as it is.
    xmlNodeSetContent(a, reinterpret_cast<const xmlChar*>("&lt;\r&amp;"));
    xmlNewNs(a, reinterpret_cast<const xmlChar*>("urn:'\""), reinterpret_cast<const xmlChar*>("k"));
    xmlNewProp(a, reinterpret_cast<const xmlChar*>("v"), reinterpret_cast<const xmlChar*>("1\t\"2"));
    // The 8 bytes hold two section ends, one in the middle and one at the very end, so they can't
    // be written as one plain section. The tree owns the node from here on.
    xmlAddChild(a, xmlNewCDataBlock(doc.get(), reinterpret_cast<const xmlChar*>("a]]>b]]>"), 8));
    EXPECT_EQ(Serializar(doc.get(), false), SerializadoPelaBiblioteca(doc.get()));
    EXPECT_EQ(Serializar(doc.get(), true), utf8 + SerializadoPelaBiblioteca(doc.get()));
}

TEST(XmlLibXml2, ElementsWithAnIdFoundInDocumentOrderUpToWhatIsAsked) {
    PXmlDoc doc =
        LerDocumentoXml("<r><a Id=\"x\"><a Id=\"x\"/></a><b Id=\"x\"/><a Id=\"y\"/><a Id=\"x\"/></r>");
    xmlNodePtr raiz = xmlDocGetRootElement(doc.get());
    std::vector<xmlNodePtr> todos, primeiro;
    ElementosComId(raiz, "a", "Id", "x", todos);
    ElementosComId(raiz, "a", "Id", "x", primeiro, 1);
    // The outer a comes before the one nested in it. The b has the right Id but the wrong name,
    // and the a with Id y has the wrong value, so three of the five elements remain.
    ASSERT_EQ(todos.size(), 3u);
    EXPECT_EQ(todos[0], raiz->children);
    EXPECT_EQ(todos[1], raiz->children->children);
    EXPECT_EQ(todos[2], raiz->last);
    EXPECT_EQ(primeiro, std::vector<xmlNodePtr>{raiz->children});
}

}  // namespace
}  // namespace pdv
