/*
 * Checks how one element is found in an XML text, cut out of it and put in canonical form.
 * LocalizarElementoXML gives the byte range, ElementoXML the element as a text that stands on its
 * own, and FormaCanonicaElementoXML the canonical text; the tests run them on the same input and
 * hold the answers against one another. TextoDoElemento answers from the raw text, and its yes
 * must mean that ElementoXML returns that text unchanged.
 */
#include "fiscal_core/analisador_xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pdv {
namespace {

const std::string kNs = "http://www.portalfiscal.inf.br/nfe";
const std::string kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The element is the one the parser sees, by name and namespace, and its
// place is given in bytes of the text as it stands.
TEST(ElementoXml, FoundByNameAndNamespaceWhereverTheNamespaceIsDeclared) {
    const std::string nfe = "<NFe xmlns=\"" + kNs + "\"><infNFe Id=\"NFe1\" a=\"x&gt;y\">Ação</infNFe></NFe>";
    // "Ação" takes six bytes for four letters, so an end counted in characters would fall two
    // short of the closing tag's end.
    const std::string herdada = "<NFe><infNFe Id=\"NFe1\" a=\"x>y\">Ação</infNFe></NFe>";
    const std::string prefixada = "<n:NFe><n:infNFe Id=\"NFe1\" a=\"x>y\">Ação</n:infNFe></n:NFe>";
    // Puts the element more than 300,000 bytes into the text, so the offsets must hold well beyond
    // the start.
    const std::string longo(300000, ' ');
    struct {
        const char* nome;
        std::string texto, trecho;
        bool raiz;
    } casos[] = {
        {"own declaration", kDeclaracao + nfe, nfe, true},
        {"ISO declaration over UTF-8 bytes", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + nfe, nfe,
         true},
        {"inherited", "<nfeProc xmlns=\"" + kNs + "\">" + herdada + "<protNFe/></nfeProc>", herdada, false},
        {"prefixed", "<n:nfeProc xmlns:n=\"" + kNs + "\">" + prefixada + "</n:nfeProc>", prefixada, false},
        {"after a comment and CDATA that look like it",
         "<a xmlns=\"" + kNs + "\"><!-- <NFe xmlns=\"" + kNs + "\"></NFe> --><b><![CDATA[<NFe xmlns=\"" +
             kNs + "\"></NFe>]]></b>" + herdada + "</a>",
         herdada, false},
        {"far into a long text", "<a xmlns=\"" + kNs + "\"><b>" + longo + "</b>" + herdada + "</a>", herdada,
         false},
        {"declared again, with a prefix from above",
         "<a xmlns=\"" + kNs + "\" xmlns:x=\"urn:x\"><NFe xmlns=\"" + kNs + "\"><b x:c=\"1\"/></NFe></a>",
         "<NFe xmlns=\"" + kNs + "\"><b x:c=\"1\"/></NFe>", false},
        {"empty element", "<a xmlns=\"" + kNs + "\"><NFe Id=\"x\"/></a>", "<NFe Id=\"x\"/>", false},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        const auto t = LocalizarElementoXML(k.texto, "NFe", kNs);
        ASSERT_TRUE(t.has_value());
        // `inicio` is the first byte of the element and `fim` is one past its last, so their
        // difference is the length.
        EXPECT_EQ(k.texto.substr(t->inicio, t->fim - t->inicio), k.trecho);
        // `raiz` tells whether the element is the document's root; an XML declaration before it
        // does not change that.
        EXPECT_EQ(t->raiz, k.raiz);
        // On its own the element declares the namespace it took from outside.
        const std::string proprio = ElementoXML(k.texto, "NFe", kNs);
        std::string daMesmaLeitura;
        // The optional last argument takes the standalone text from the same call, and it must
        // equal what ElementoXML returns.
        EXPECT_TRUE(LocalizarElementoXML(k.texto, "NFe", kNs, &daMesmaLeitura).has_value());
        EXPECT_EQ(daMesmaLeitura, proprio);
        EXPECT_NE(proprio.find("xmlns"), std::string::npos) << proprio;
        EXPECT_EQ(LocalizarElementoXML(proprio, "NFe", kNs).has_value(), true) << proprio;
        // Cutting the element out must not alter its canonical form, although the namespace
        // declaration may have moved onto it.
        EXPECT_EQ(FormaCanonicaElementoXML(proprio, "NFe", kNs),
                  FormaCanonicaElementoXML(k.texto, "NFe", kNs));
    }
    // The canonical form writes the inherited namespace on the element, ahead of the attributes,
    // and turns the "&gt;" of the attribute into a plain ">".
    EXPECT_EQ(FormaCanonicaElementoXML(kDeclaracao + nfe, "infNFe", kNs),
              "<infNFe xmlns=\"" + kNs + "\" Id=\"NFe1\" a=\"x>y\">Ação</infNFe>");
}

TEST(ElementoXml, NoneOutsideTheNamespaceOrInATextRefused) {
    // In order: no namespace, another namespace, a tag left open, a DOCTYPE with an entity, and an
    // empty text. The failure is reported as nullopt or an empty string, not as an exception.
    for (const std::string& texto : std::vector<std::string>{
             "<NFe><infNFe/></NFe>",
             "<NFe xmlns=\"urn:outro\"><infNFe/></NFe>",
             "<NFe xmlns=\"" + kNs + "\"><infNFe></NFe>",
             "<!DOCTYPE NFe [<!ENTITY e \"x\">]><NFe xmlns=\"" + kNs + "\">&e;</NFe>",
             "",
         }) {
        SCOPED_TRACE(texto);
        EXPECT_FALSE(LocalizarElementoXML(texto, "NFe", kNs).has_value());
        EXPECT_EQ(ElementoXML(texto, "NFe", kNs), "");
        EXPECT_EQ(FormaCanonicaElementoXML(texto, "NFe", kNs), "");
    }
}

// Told from the text alone; where it says yes, the parsed text agrees.
TEST(ElementoXml, ATextThatIsTheElementToldWithoutParsing) {
    const std::string ns = "xmlns=\"" + kNs + "\"";
    const struct {
        std::string texto;
        bool elemento;
    } casos[] = {
        {"<NFe " + ns + "><infNFe/></NFe>", true},
        {"<NFe\n a='x>y' " + ns + " b = \"'\"><infNFe/></NFe>", true},
        {"<NFe xmlns='" + kNs + "'><infNFe/></NFe>", true},
        {"<NFe><infNFe " + ns + "/></NFe>", false},
        {"<NFe xmlns=\"urn:outro\"><infNFe/></NFe>", false},
        {"<NFe a=\"" + ns + "\"><infNFe/></NFe>", false},
        {"<n:NFe xmlns:n=\"" + kNs + "\"></n:NFe>", false},
        {"<NFex " + ns + "></NFex>", false},
        {"<NFe " + ns + "></NFe>\n", false},
        {" <NFe " + ns + "></NFe>", false},
        {"<NFe " + ns + "/>", false},
        {"<NFe " + ns + " a=\"1></NFe>", false},
        {"<NFe " + ns, false},
    };
    // A no is not proof that the element is absent. The prefixed and the self-closed forms get
    // false here, while the first test finds such elements by parsing, so a caller needs the
    // parser after a no.
    for (const auto& k : casos) {
        SCOPED_TRACE(k.texto);
        EXPECT_EQ(TextoDoElemento(k.texto, "NFe", kNs), k.elemento);
        if (k.elemento) {
            EXPECT_EQ(ElementoXML(k.texto, "NFe", kNs), k.texto);
        }
    }
}

}  // namespace
}  // namespace pdv
