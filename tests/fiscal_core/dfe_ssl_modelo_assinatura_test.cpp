// The signer base's template insertion and the normalisation of a signer's
// output, as tables.
#include <gtest/gtest.h>

#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/dfe_ssl_class.h"
#include "fiscal_core/rotinas_certificado.h"
#include "tests/support/certificados_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

TEST(ModeloAssinatura, InsertedBeforeTheLastEndTag) {
    TDFeSSL ssl;
    TDFeSSLXmlSignClass signer(&ssl);
    // Two NFe elements and trailing text show three things at once: which end tag is chosen, where
    // the Id comes from and what happens to the rest.
    const std::string xml = "<NFe><infNFe Id=\"NFe123\">x</infNFe></NFe><NFe>y</NFe>resto";
    const std::string r = signer.IncluirModeloAssinatura(xml, false, "NFe");
    // The signature goes into the second element, before the last end tag, and the first one stays
    // untouched.
    EXPECT_EQ(r.rfind("<NFe><infNFe Id=\"NFe123\">x</infNFe></NFe><NFe>y<Signature ", 0), 0u) << r;
    // The reference still points to the Id found in the first element.
    EXPECT_NE(r.find("URI=\"#NFe123\""), std::string::npos);
    EXPECT_EQ(r.find("X509Data"), std::string::npos);
    // The 18 characters are the 12 of the Signature end tag and the 6 of the NFe one. The text
    // "resto" that followed is dropped.
    EXPECT_EQ(r.substr(r.size() - 18), "</Signature></NFe>");

    // The signer reads the digest from the facade at each call, so the same signer now writes the
    // SHA-256 algorithm. Passing true adds the X509Data element.
    ssl.SetSSLDgst(TSSLDgst::dgstSHA256);
    const std::string c = signer.IncluirModeloAssinatura(xml, true, "NFe");
    EXPECT_NE(c.find("<X509Data>"), std::string::npos);
    EXPECT_NE(c.find("rsa-sha256"), std::string::npos);

    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { signer.IncluirModeloAssinatura(xml, false, "evento"); }),
              "Não encontrei final do elemento: </evento>");
}

TEST(ModeloAssinatura, NormalisedOutput) {
    // The common start stops inside KeyInfo, so each case supplies its own certificates and end
    // tags. The line break inside infNFe belongs to the signed content and has to survive, because
    // removing it would invalidate the digest. The break after infNFe goes, and "AB CD" with its
    // line break becomes "ABCD".
    const std::string assinado =
        "<NFe><infNFe Id=\"N1\">a\nb</infNFe>\n<Signature><SignedInfo><Reference URI=\"#N1\"/></SignedInfo>"
        "<SignatureValue>AB CD\r\n</SignatureValue><KeyInfo>";
    struct Caso {
        // Printed when a case fails, since the inputs look much alike.
        const char* nome;
        std::string entrada, certificado, esperado;
    };
    // An empty certificate keeps just the last one found in the signature, B out of A and B, while
    // a given one replaces them all. An empty URI refers to the whole document, so there the line
    // breaks between its elements stay as well.
    const Caso casos[] = {
        {"other declaration dropped, line breaks inside the signed element kept",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + assinado +
             "<X509Data><X509Certificate>A</X509Certificate></X509Data></KeyInfo></Signature></NFe>\n",
         "",
         "<NFe><infNFe Id=\"N1\">a\nb</infNFe><Signature><SignedInfo><Reference URI=\"#N1\"/></SignedInfo>"
         "<SignatureValue>ABCD</SignatureValue><KeyInfo><X509Data><X509Certificate>A</X509Certificate></"
         "X509Data>"
         "</KeyInfo></Signature></NFe>"},
        {"UTF-8 declaration kept", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\n</a>", "",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a></a>"},
        {"certificate given: X509Data rebuilt",
         assinado +
             "<X509Data><X509Certificate>A</X509Certificate><X509Certificate>B</X509Certificate></X509Data>"
             "</KeyInfo></Signature></NFe>",
         "CERT",
         "<NFe><infNFe Id=\"N1\">a\nb</infNFe><Signature><SignedInfo><Reference URI=\"#N1\"/></SignedInfo>"
         "<SignatureValue>ABCD</SignatureValue><KeyInfo><X509Data><X509Certificate>CERT</X509Certificate>"
         "</X509Data></KeyInfo></Signature></NFe>"},
        {"certificate given, KeyInfo empty: X509Data added", assinado + "</KeyInfo></Signature></NFe>",
         "CERT",
         "<NFe><infNFe Id=\"N1\">a\nb</infNFe><Signature><SignedInfo><Reference URI=\"#N1\"/></SignedInfo>"
         "<SignatureValue>ABCD</SignatureValue><KeyInfo><X509Data><X509Certificate>CERT</X509Certificate>"
         "</X509Data></KeyInfo></Signature></NFe>"},
        {"no certificate: only the last certificate element stays",
         assinado +
             "<X509Data><X509Certificate>A</X509Certificate><X509Certificate>B</X509Certificate></X509Data>"
             "</KeyInfo></Signature></NFe>",
         "",
         "<NFe><infNFe Id=\"N1\">a\nb</infNFe><Signature><SignedInfo><Reference URI=\"#N1\"/></SignedInfo>"
         "<SignatureValue>ABCD</SignatureValue><KeyInfo><X509Data><X509Certificate>B</X509Certificate>"
         "</X509Data></KeyInfo></Signature></NFe>"},
        {"an end tag before its start tag changes nothing",
         "<a></X509Data><SignatureValue>X</SignatureValue><X509Data>", "CERT",
         "<a></X509Data><SignatureValue>X</SignatureValue><X509Data>"},
        {"no signature: only the line breaks go", "<a> b\r\n</a>", "CERT", "<a> b</a>"},
        {"empty URI: the document element keeps its line breaks",
         "<?xml version=\"1.0\"?>\r\n<Doc>\n<a>x</a>\n<Signature><SignedInfo><Reference "
         "URI=\"\"/></SignedInfo>"
         "<SignatureValue>A B</SignatureValue><KeyInfo></KeyInfo></Signature></Doc>\r\n",
         "",
         "<Doc>\n<a>x</a>\n<Signature><SignedInfo><Reference URI=\"\"/></SignedInfo>"
         "<SignatureValue>AB</SignatureValue><KeyInfo></KeyInfo></Signature></Doc>"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(TDFeSSLXmlSignClass::NormalizarXMLAssinado(c.entrada, c.certificado), c.esperado) << c.nome;
}

TEST(ModeloAssinatura, KeyProviderOfAStoreEntry) {
    const TPFXImportado imp = ImportarDadosPFX(Pfx("company"), Senha());
    // A certificate imported from a PFX carries the key provider details that a Windows store
    // entry would have.
    const TInfoProvedor info = InfoProvedor(imp.cert);
    EXPECT_EQ(info.tipo, 24);
    EXPECT_EQ(info.nome, "Microsoft Enhanced RSA and AES Cryptographic Provider");
    // The container name is derived from the serial number, so it can be predicted from the
    // certificate.
    EXPECT_EQ(info.container, "VIVa-" + NumeroSerieCertificado(imp.cert));
    // Without a context the failure is reported at the query for the buffer size, a different
    // message from the one for a context without a key.
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([] { InfoProvedor(nullptr); }),
              "GetProviderInfo: Erro obtendo BufferSize de \"CERT_KEY_PROV_INFO_PROP_ID\"");
    // The same certificate is built from its file alone, with no chain and a null last argument,
    // so there is no key to describe.
    const PCertContext semChave =
        std::make_shared<TCertContext>(LerX509(Cert("company.crt")), std::vector<ossl::X509Ptr>{}, nullptr);
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { InfoProvedor(semChave); }),
              "GetProviderInfo: Erro obtendo CERT_KEY_PROV_INFO_PROP_ID");
}

}  // namespace
}  // namespace pdv
