/*
 * Checks the XML signature block that TSignature writes, as exact text, against the schema and
 * with xmlsec1. The four values go through GerarXML into Gerador.ArquivoFormatoXML; the options
 * and alerts of that Gerador outlast a call, so a reused object carries them along. TLeitor reads
 * the block back to show that escaping loses nothing. The round trip joins both sides: xmlsec1
 * signs a document with an empty block, the values are read and written into a new document, and
 * that one must verify.
 */
#include "fiscal_core/pcn_signature.h"

#include <gtest/gtest.h>

#include <string>

#include "fiscal_core/pcn_leitor.h"
#include "platform/texto.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

// Stands in the Id of infNFe and, behind "#NFe", in the Reference URI. The two must agree, or the
// reference points at nothing.
const std::string kChave = "35080599999090910270550010000000015180051273";
const std::string kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// The expected block, on one line and with no blanks between elements. The empty values are open
// and close pairs, not self-closing tags, and referencia comes complete with its "#".
std::string BlocoVazio(const std::string& referencia) {
    return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
           "Algorithm=\"" +
           kC14N +
           "\"/><SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference "
           "URI=\"" +
           referencia +
           "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
           "<Transform Algorithm=\"" +
           kC14N +
           "\"/></Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
           "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue><KeyInfo>"
           "<X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>";
}

TEST(Signature, EmptyBlockIsOneExactLine) {
    TSignature s;
    EXPECT_TRUE(s.GerarXML());
    // With no URI set the reference is just the default prefix.
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML, BlocoVazio("#NFe"));

    s.URI = kChave;
    EXPECT_TRUE(s.GerarXML());
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML, BlocoVazio("#NFe" + kChave));
    // Each call rewrites the block and leaves the level where it started.
    EXPECT_TRUE(s.GerarXML());
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML, BlocoVazio("#NFe" + kChave));
    EXPECT_EQ(s.Gerador.Opcoes.NivelIdentacao, 0);

    // Events and voidings carry their own prefix in the identifier.
    s.PrefixoReferencia = "#";
    s.URI = "ID1101113508059999909091027055001000000001518005127301";
    s.GerarXML();
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML,
              BlocoVazio("#ID1101113508059999909091027055001000000001518005127301"));
}

TEST(Signature, IndentedLevelsFollowTheBlockTableOutsideSignedInfo) {
    TSignature s;
    s.Gerador.Opcoes.IdentarXML = true;
    s.DigestValue = "ZGlnZXN0";
    ASSERT_TRUE(s.GerarXML());
    // SignedInfo is signed as one line: indented, its canonical form would
    // change and no signature would match it.
    const std::vector<std::pair<int, std::string>> esperado = {
        {0, "<Signature "},      {1, "<SignedInfo><CanonicalizationMethod "},
        {1, "<SignatureValue>"}, {1, "<KeyInfo>"},
        {2, "<X509Data>"},       {3, "<X509Certificate>"},
        {2, "</X509Data>"},      {1, "</KeyInfo>"},
        {0, "</Signature>"},
    };
    const std::string& xml = s.Gerador.ArquivoFormatoXML;
    ASSERT_TRUE(TerminaCom(xml, "\r\n"));
    // The final line break is taken off first, so that it does not count as one more, empty, line.
    std::vector<std::string> linhas = DividirTexto(xml.substr(0, xml.size() - 2), "\r\n");
    ASSERT_EQ(linhas.size(), esperado.size()) << xml;
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        // Three blanks per level. The check that the next character is no blank catches a line
        // indented too far, which the prefix test alone would accept.
        const std::string brancos(static_cast<std::size_t>(esperado[i].first * 3), ' ');
        EXPECT_TRUE(IniciaCom(linhas[i], brancos + esperado[i].second)) << i << ": " << linhas[i];
        EXPECT_NE(linhas[i][brancos.size()], ' ') << i << ": " << linhas[i];
    }
    // The reference xml follows the Gerador's text and changes with this second call, but linhas
    // was split off before and still holds the indented form. That makes the comparison between
    // the two layouts possible.
    s.Gerador.Opcoes.IdentarXML = false;
    s.GerarXML();
    const std::string compacto = s.Gerador.ArquivoFormatoXML;
    // 13 is the length of "</SignedInfo>", so the cut includes the end tag.
    const std::string signedInfo = compacto.substr(
        compacto.find("<SignedInfo>"), compacto.find("</SignedInfo>") + 13 - compacto.find("<SignedInfo>"));
    EXPECT_EQ(linhas[1], "   " + signedInfo);
    EXPECT_NE(linhas[1].find("<DigestValue>ZGlnZXN0</DigestValue>"), std::string::npos);
    EXPECT_EQ(s.Gerador.Opcoes.NivelIdentacao, 0);
}

TEST(Signature, ValuesAreEscapedAndReadBack) {
    TSignature s;
    s.URI = kChave;
    s.DigestValue = "a<b>&c";
    // This value would close its own element and open another if it were written raw.
    s.SignatureValue = "</SignatureValue><x>";
    // Already looks escaped, yet it is plain text to the writer: its "&" is escaped again, and one
    // decoding on reading gives back "&amp;" unchanged.
    s.X509Certificate = "MIIB&amp;";
    ASSERT_TRUE(s.GerarXML());
    const std::string& xml = s.Gerador.ArquivoFormatoXML;
    EXPECT_NE(xml.find("<DigestValue>a&lt;b&gt;&amp;c</DigestValue>"), std::string::npos) << xml;
    test::ConferirXml(xml, "");
    EXPECT_EQ(test::XPathTexto(xml, "//*[local-name()='SignatureValue']"), "</SignatureValue><x>");

    TLeitor l;
    l.Arquivo = xml;
    l.rExtrai(1, "Signature");
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, "DigestValue").ComoTexto(), "a<b>&c");
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, "SignatureValue").ComoTexto(), "</SignatureValue><x>");
    EXPECT_EQ(l.rCampo(TpcnTipoCampo::tcStr, "X509Certificate").ComoTexto(), "MIIB&amp;");
    // The attribute name may carry its element in front, which ties the match to the Reference
    // tag.
    EXPECT_EQ(l.rAtributo("Reference URI=").ComoTexto(), "#NFe" + kChave);
}

TEST(Signature, BlockWithValuesMatchesTheSignatureSchema) {
    TSignature s;
    s.URI = kChave;
    // The schema types the three values as base64, so unlike in the other tests they must be
    // well-formed base64 here.
    s.DigestValue = "BLNQy9lbrtKlE054ww8cE4NLh+E=";
    s.SignatureValue = "LbzVXAKQywlcoKO35WN7Levx3eHXxUomPzR6dTXI2lv+kOAWmKEwpgM6glFfzajQ";
    s.X509Certificate = "MIIDzTCCArWgAwIBAgIHRqFl1s61zTANBgkqhkiG9w0BAQsFADA+";
    EXPECT_TRUE(s.GerarXML());
    test::ConferirXml(s.Gerador.ArquivoFormatoXML,
                      "--schema " + test::CaminhoSchema("PL_009_V4/xmldsig-core-schema_v1.01.xsd"));
    // The same object is switched to the indented form, since line breaks and blanks between
    // elements must not make the block invalid.
    s.Gerador.Opcoes.IdentarXML = true;
    EXPECT_TRUE(s.GerarXML());
    test::ConferirXml(s.Gerador.ArquivoFormatoXML,
                      "--schema " + test::CaminhoSchema("PL_009_V4/xmldsig-core-schema_v1.01.xsd"));
}

TEST(Signature, LongCertificateAlertsAndKeepsTheResultFalse) {
    TSignature s;
    // Longer than the limit for this field, which gives an alert and not an exception.
    s.X509Certificate = std::string(1200, 'A');
    EXPECT_FALSE(s.GerarXML());
    ASSERT_EQ(s.Gerador.ListaDeAlertas.size(), 1u);
    EXPECT_NE(
        s.Gerador.ListaDeAlertas[0].find("ID:XS21/X509Certificate(X509 Certificate) - Tamanho maior que o "
                                         "máximo permitido [AAAA"),
        std::string::npos)
        << s.Gerador.ListaDeAlertas[0];
    // Written all the same; an old alert keeps later results false.
    EXPECT_NE(s.Gerador.ArquivoFormatoXML.find(s.X509Certificate), std::string::npos);
    // Clear empties the values, as the plain block below shows, but not the Gerador's alerts.
    // Whoever reuses the object must empty that list to get true again.
    s.Clear();
    EXPECT_FALSE(s.GerarXML());
    EXPECT_EQ(s.Gerador.ListaDeAlertas.size(), 1u);
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML, BlocoVazio("#NFe"));
}

TEST(Signature, AssignCopiesTheFourValuesOnly) {
    TSignature a;
    a.URI = "1";
    a.DigestValue = "2";
    a.SignatureValue = "3";
    a.X509Certificate = "4";
    // The prefix, the option and the alert differ from the defaults, so that a copy of them would
    // show in b.
    a.PrefixoReferencia = "#";
    a.Gerador.Opcoes.IdentarXML = true;
    a.Gerador.ListaDeAlertas.push_back("velho");

    TSignature b;
    // Text already written stays in the target, because Assign does not touch its Gerador.
    b.Gerador.ArquivoFormatoXML = "mantido";
    b.Assign(a);
    EXPECT_EQ(b.URI, "1");
    EXPECT_EQ(b.DigestValue, "2");
    EXPECT_EQ(b.SignatureValue, "3");
    EXPECT_EQ(b.X509Certificate, "4");
    EXPECT_EQ(b.PrefixoReferencia, "#NFe");
    EXPECT_EQ(b.Gerador.ArquivoFormatoXML, "mantido");
    EXPECT_FALSE(b.Gerador.Opcoes.IdentarXML);
    EXPECT_TRUE(b.Gerador.ListaDeAlertas.empty());

    TSignature c(a);
    EXPECT_EQ(c.X509Certificate, "4");
    // The copy constructor leaves the alerts behind as well.
    EXPECT_TRUE(c.Gerador.ListaDeAlertas.empty());
    c.Clear();
    EXPECT_TRUE(c.URI.empty() && c.DigestValue.empty() && c.SignatureValue.empty() &&
                c.X509Certificate.empty());
}

// The document the round trip signs: an NF-e with the block appended by its
// writer, as the NF-e writer does.
std::string Documento(const TSignature& modelo, bool identar, const std::string& natOp) {
    TGerador g;
    g.Opcoes.IdentarXML = identar;
    // wGrupo takes the attributes along with the name, and a leading slash closes the group.
    g.wGrupo("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    g.wGrupo("infNFe Id=\"NFe" + kChave + "\" versao=\"4.00\"", "A01");
    g.wGrupo("ide", "B01");
    g.wCampo(TpcnTipoCampo::tcInt, "B02", "cUF", 2, 2, 1, 35);
    g.wCampo(TpcnTipoCampo::tcStr, "B04", "natOp", 1, 60, 1, natOp);
    g.wCampo(TpcnTipoCampo::tcDe2, "W16", "vNF", 1, 15, 1, Currency::FromString("1234.5"));
    g.wGrupo("/ide");
    g.wGrupo("/infNFe");
    // Works on a copy, so the caller's model is not changed. The copy has its own Gerador and
    // needs the indentation set again to match the document.
    TSignature s(modelo);
    s.Gerador.Opcoes.IdentarXML = identar;
    s.GerarXML();
    // The block goes in after infNFe is closed, as its sibling, so it lies outside the element
    // that the reference covers.
    g.wTexto(s.Gerador.ArquivoFormatoXML);
    g.wGrupo("/NFe");
    return g.ArquivoFormatoXML;
}

// Base64 may be broken into lines in the signed file. Taking the breaks out leaves the encoded
// bytes the same and fits the one-line form of the block.
std::string SemQuebras(std::string s) { return SubstituirTexto(SubstituirTexto(s, "\r", ""), "\n", ""); }

// The parameter switches indentation on or off, for the signed document and the regenerated one
// alike.
class SignatureRoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(SignatureRoundTrip, ValuesReadBackRegenerateAVerifiableDocument) {
    const bool identar = GetParam();
    const std::string certs = test::TestCertsDir().string();
    // Without a DTD xmlsec1 does not know which attribute is an ID. This names Id on infNFe, so
    // that the "#NFe..." reference can be resolved.
    const std::string idAttr = " --id-attr:Id infNFe ";
    test::TempDir dir;

    TSignature vazio;
    vazio.URI = kChave;
    // The empty block serves as the template: xmlsec1 fills in digest, signature and certificate.
    std::string modelo = test::GravarXml(dir, "modelo.xml", Documento(vazio, identar, "VENDA & CIA"));
    std::string assinado = dir.str() + "/assinado.xml";
    test::RunCommand("xmlsec1 --sign --privkey-pem '" + certs + "/company.key," + certs + "/company.crt'" +
                     idAttr + "--output '" + assinado + "' '" + modelo + "' 2>&1");

    TLeitor l;
    l.CarregarArquivo(assinado);
    // The field reads below search the group cut here, so the test stops when there is none.
    ASSERT_FALSE(l.rExtrai(1, "Signature").empty()) << l.Arquivo;
    TSignature lido;
    std::string referencia = l.rAtributo("Reference URI=").ComoTexto();
    ASSERT_TRUE(IniciaCom(referencia, "#NFe")) << referencia;
    // GerarXML puts "#NFe" in front again, so its four characters are removed here; otherwise the
    // prefix would appear twice.
    lido.URI = referencia.substr(4);
    lido.DigestValue = SemQuebras(l.rCampo(TpcnTipoCampo::tcStr, "DigestValue").ComoTexto());
    lido.SignatureValue = SemQuebras(l.rCampo(TpcnTipoCampo::tcStr, "SignatureValue").ComoTexto());
    lido.X509Certificate = SemQuebras(l.rCampo(TpcnTipoCampo::tcStr, "X509Certificate").ComoTexto());
    EXPECT_EQ(lido.URI, kChave);
    EXPECT_FALSE(lido.DigestValue.empty() || lido.SignatureValue.empty() || lido.X509Certificate.empty());

    const std::string verificar = "xmlsec1 --verify --trusted-pem '" + certs + "/ca.crt'" + idAttr;
    std::string saida;
    // The digest covers the canonical text of infNFe, blanks included, so the document is rebuilt
    // with the same layout and natOp.
    EXPECT_EQ(test::RodarSobreXml(Documento(lido, identar, "VENDA & CIA"), verificar, "", &saida), 0)
        << saida;
    // One changed letter in natOp must break the digest. This shows that the success above depends
    // on the content.
    EXPECT_NE(test::RodarSobreXml(Documento(lido, identar, "VENDA & CIB"), verificar, "", &saida), 0)
        << saida;
}

INSTANTIATE_TEST_SUITE_P(Identacao, SignatureRoundTrip, ::testing::Bool());

}  // namespace
}  // namespace pdv
