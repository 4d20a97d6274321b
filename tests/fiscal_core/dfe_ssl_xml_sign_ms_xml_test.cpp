// The MSXML signers over the MSXML stand-in: what they sign verifies with
// xmlsec1, the provider retry, their messages, schema verdicts against
// xmllint and the signature check.
#include "fiscal_core/dfe_ssl_xml_sign_ms_xml.h"

#include <gtest/gtest.h>

#include "fiscal_core/dfe_capicom.h"
#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/dfe_ssl_xml_sign_ms_xml_capicom.h"
#include "fiscal_core/rotinas_certificado.h"
#include "platform/com.h"
#include "platform/texto.h"
#include "tests/fiscal_core/casos_assinatura.h"
#include "tests/fiscal_core/documentos_teste.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/support/certificados_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

// The double quotes and the spacing count: AjustarParametrosMsXml is expected to recognise exactly
// these 45 characters, so a reformatted declaration would be treated as a different one.
const std::string kNsDs = "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"";

// Fixes the exception type, so the tests below compare message texts only.
std::string Erro(const std::function<void()>& f) { return MensagemErro<DOREvEZaRererevoz>(f); }

// The key creations the stand-in is asked for, in order: "tipo provedor".
class ObservadorCSP {
  public:
    // The callback captures this and appends to pedidos, so the object has to stay at one address
    // for as long as it is registered.
    ObservadorCSP() {
        msxml::DefinirObservadorCSP([this](int tipo, const std::string& provedor) {
            pedidos.push_back(std::to_string(tipo) + " " + provedor);
        });
    }
    // Unregisters the callback; otherwise a later signing in another test would write into a
    // destroyed vector.
    ~ObservadorCSP() { msxml::DefinirObservadorCSP(nullptr); }
    std::vector<std::string> pedidos;
};

// The company certificate in the folder store, loaded by serial.
class SignerMsXml : public ::testing::Test {
  protected:
    // Members are built before this body runs, so stores_ already exists when Gravar writes the
    // certificate. The serial that Gravar returns is the only link between the stored certificate
    // and the facades.
    SignerMsXml() {
        const TPFXImportado imp = ImportarDadosPFX(Pfx(), Senha());
        serie_ = TCertStore::Gravar(TSSLStoreLocation::slCurrentUser, "My", Pfx(), *imp.cert);
    }
    // Pairs each signer with the crypt library it works with: cryCapicom for the CAPICOM signer,
    // cryWinCrypt otherwise. It only sets the password and serial; a test that needs the
    // certificate loaded at a given moment calls CarregarCertificado itself.
    std::unique_ptr<TDFeSSL> Facade(TSSLXmlSignLib lib) {
        auto ssl = std::make_unique<TDFeSSL>();
        ssl->SetSSLCryptLib(lib == TSSLXmlSignLib::xsMsXmlCapicom ? TSSLCryptLib::cryCapicom
                                                                  : TSSLCryptLib::cryWinCrypt);
        ssl->SetSSLXmlSignLib(lib);
        ssl->SetSenha(Senha());
        ssl->SetNumeroSerie(serie_);
        ssl->SetNameSpaceURI(kNsNFe);
        return ssl;
    }

    StoresTemporarios stores_;
    std::string serie_;
};

// --- signing -------------------------------------------------------------------

class AssinaturaMsXml
    : public SignerMsXml,
      public ::testing::WithParamInterface<std::tuple<TCasoAssinatura, bool, TSSLXmlSignLib>> {};

TEST_P(AssinaturaMsXml, SignedAndSignedAgainTheyVerifyWithAnIndependentChecker) {
    const auto& [caso, identar, lib] = GetParam();
    auto ssl = Facade(lib);
    // Declared after the facade, so it is destroyed first and is registered during both signings
    // and the verification.
    ObservadorCSP csp;
    const std::string entrada = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + caso.documento(identar);
    const std::string assinado = ssl->Assinar(entrada, caso.docElement, caso.infElement);
    std::string saida;
    EXPECT_TRUE(XmlsecAceita(assinado, caso.idAttr, &saida)) << saida << "\n" << assinado;
    EXPECT_TRUE(IniciaCom(assinado, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><")) << assinado.substr(0, 80);
    // The space after the name keeps <SignatureValue> and <SignatureMethod> out of the count.
    EXPECT_EQ(Contar(assinado, "<Signature "), 1);
    EXPECT_EQ(Contar(assinado, "<X509Certificate>"), 1);
    EXPECT_NE(assinado.find("<X509Certificate>" + ssl->DadosCertificado().DERBase64() + "</X509Certificate>"),
              std::string::npos);
    // The line breaks of the signed element stay: its digest covers them.
    EXPECT_EQ(assinado.find('\n') != std::string::npos, identar);
    // A carriage return anywhere in the output fails the test, even for the indented documents,
    // which keep their line feeds.
    EXPECT_EQ(assinado.find('\r'), std::string::npos);

    // Signed again in place: still one signature, the new one.
    const std::string deNovo = ssl->Assinar(assinado, caso.docElement, caso.infElement);
    // The first signed text is the input here, so this shows that the old digest, value and
    // certificate were replaced and not added to.
    EXPECT_TRUE(XmlsecAceita(deNovo, caso.idAttr, &saida)) << saida << "\n" << deNovo;
    EXPECT_EQ(Contar(deNovo, "<Signature "), 1);
    EXPECT_EQ(Contar(deNovo, "<X509Certificate>"), 1);

    // The starting text is a marker: finding it empty afterwards proves that a successful
    // verification clears the message.
    std::string msg = "intocada";
    EXPECT_TRUE(ssl->VerificarAssinatura(deNovo, msg, caso.infElement)) << msg;
    EXPECT_EQ(msg, "");

    // The store's provider (type 24) is refused by the library; the signer
    // without CAPICOM tries the enhanced RSA provider once, at every signing.
    const std::string tipo24 = "24 Microsoft Enhanced RSA and AES Cryptographic Provider";
    const std::string tipo1 = "1 Microsoft Enhanced Cryptographic Provider v1.0";
    // Two signings ran, so the signer without CAPICOM leaves four requests (24, 1, 24, 1) and the
    // CAPICOM one leaves two (24, 24), with no retry. VerificarAssinatura ran before this check
    // too, so the exact lists also show that it added no request.
    if (lib == TSSLXmlSignLib::xsMsXml)
        EXPECT_EQ(csp.pedidos, (std::vector<std::string>{tipo24, tipo1, tipo24, tipo1}));
    else
        EXPECT_EQ(csp.pedidos, (std::vector<std::string>{tipo24, tipo24}));
    // Each COM initialisation made while signing or verifying must have been undone, which brings
    // the level back to zero.
    EXPECT_EQ(NivelCOM(), 0);
}

// Combine runs every document four times: plain and indented, each with both signers.
INSTANTIATE_TEST_SUITE_P(
    Documentos, AssinaturaMsXml,
    ::testing::Combine(::testing::ValuesIn(kCasosAssinatura), ::testing::Bool(),
                       ::testing::Values(TSSLXmlSignLib::xsMsXml, TSSLXmlSignLib::xsMsXmlCapicom)),
    [](const auto& info) {
        // GoogleTest needs a unique name made of letters, digits or underscores for each
        // combination. A case named X, indented and signed without CAPICOM, becomes
        // XIdentadoMsXml.
        return std::string(std::get<0>(info.param).nome) + (std::get<1>(info.param) ? "Identado" : "") +
               (std::get<2>(info.param) == TSSLXmlSignLib::xsMsXml ? "MsXml" : "MsXmlCapicom");
    });

TEST_F(SignerMsXml, SignatureNodeAndNamespaces) {
    // Inputs followed by expected results. An empty node becomes the default search, a given node
    // stays as it is, and the ds declaration is put in front of the namespaces unless it is
    // already there.
    struct {
        std::string no, ns, noEsperado, nsEsperado;
    } casos[] = {
        {"", "", ".//ds:Signature", kNsDs},
        {"//ds:Signature[2]", kNsDs, "//ds:Signature[2]", kNsDs},
        {"", "xmlns:n=\"urn:n\"", ".//ds:Signature", kNsDs + " xmlns:n=\"urn:n\""},
        // Only the exact 45 characters count as the ds declaration.
        {"", "xmlns:ds='http://www.w3.org/2000/09/xmldsig#'", ".//ds:Signature",
         kNsDs + " xmlns:ds='http://www.w3.org/2000/09/xmldsig#'"},
    };
    ASSERT_EQ(kNsDs.size(), 45u);
    // The loop copies each row because AjustarParametrosMsXml changes both strings in place.
    for (auto c : casos) {
        TDFeSSLXmlSignMsXml::AjustarParametrosMsXml(c.no, c.ns);
        EXPECT_EQ(c.no, c.noEsperado);
        EXPECT_EQ(c.ns, c.nsEsperado);
    }
}

TEST_F(SignerMsXml, ACustomNodeAlwaysGetsANewTemplate) {
    for (TSSLXmlSignLib lib : {TSSLXmlSignLib::xsMsXml, TSSLXmlSignLib::xsMsXmlCapicom}) {
        auto ssl = Facade(lib);
        SCOPED_TRACE(ssl->SSLXmlSignClass().NomeClasse());
        // Selects by Id, so the plain signature made first does not match and the second signing
        // cannot reuse it.
        const std::string no = ".//ds:Signature[@Id='Segunda']";
        const std::string um = ssl->Assinar(NFCe({}), "NFe", "infNFe");
        // The extra attribute starts with a space because it is placed directly after the xmlns
        // attribute in the opening tag, as the expected text below shows.
        const std::string dois = ssl->Assinar(um, "NFe", "infNFe", no, "", " Id=\"Segunda\"");
        EXPECT_EQ(Contar(dois, "<Signature "), 2);
        EXPECT_NE(
            dois.find("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"Segunda\"><SignedInfo>"),
            std::string::npos);
        std::string msg;
        // The custom node must find the second signature, and the default node used next must
        // still find one that verifies.
        EXPECT_TRUE(ssl->VerificarAssinatura(dois, msg, "infNFe", no)) << msg;
        EXPECT_TRUE(ssl->VerificarAssinatura(dois, msg, "infNFe")) << msg;
        // A custom node on an unsigned text gets its template as well.
        const std::string novo = ssl->Assinar(NFCe({}), "NFe", "infNFe", no, "", " Id=\"Segunda\"");
        EXPECT_EQ(Contar(novo, "<Signature "), 1);
        EXPECT_TRUE(XmlsecAceita(novo, "infNFe"));
    }
}

TEST_F(SignerMsXml, SigningMessages) {
    auto ms = Facade(TSSLXmlSignLib::xsMsXml);
    auto cap = Facade(TSSLXmlSignLib::xsMsXmlCapicom);
    const std::string nfce = NFCe({});
    // The same node that matches nothing gives a different message in each signer, so both texts
    // are fixed here.
    EXPECT_EQ(Erro([&] { ms->Assinar(nfce, "NFe", "infNFe", ".//ds:Outro"); }),
              "Erro ao encontrar nó para Assinatura");
    EXPECT_EQ(Erro([&] { cap->Assinar(nfce, "NFe", "infNFe", ".//ds:Outro"); }),
              "É preciso carregar o template antes de assinar.");
    // The template goes in first, so the text shown is the one with it.
    const std::string quebrado = "<NFe><infNFe Id=\"NFe1\"><a></NFe>";
    // <a> is never closed. The template is inserted as text before anything is parsed, so the
    // parse error quotes <a> followed directly by <Signature.
    const std::string msg = Erro([&] { ms->Assinar(quebrado, "NFe", "infNFe"); });
    EXPECT_TRUE(IniciaCom(msg, "Não foi possível carregar XML\r\n<NFe><infNFe Id=\"NFe1\"><a><Signature "))
        << msg;
    // The document has no evento element; the search for its closing tag fails before any parsing
    // error can arise.
    EXPECT_EQ(Erro([&] { ms->Assinar(nfce, "evento", "infEvento"); }),
              "Não encontrei final do elemento: </evento>");

    // The CAPICOM signer needs the CAPICOM provider.
    TDFeSSL win;
    // Built by hand because Facade would choose the matching crypt library and the configuration
    // error could not happen.
    win.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    win.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
    win.SetSenha(Senha());
    win.SetNumeroSerie(serie_);
    EXPECT_EQ(Erro([&] { win.Assinar(nfce, "NFe", "infNFe"); }),
              "Erro de configuração. SSLCryptClass não é TDFeCapicom");
    // The mismatch is reported when signing, not when the library is chosen: the facade still
    // holds the CAPICOM signer object.
    EXPECT_NE(dynamic_cast<TDFeSSLXmlSignMsXmlCapicom*>(&win.SSLXmlSignClass()), nullptr);
}

TEST_F(SignerMsXml, AFailedComInitialisation) {
    auto ms = Facade(TSSLXmlSignLib::xsMsXml);
    auto cap = Facade(TSSLXmlSignLib::xsMsXmlCapicom);
    // Both certificates are loaded while COM still works, so the errors below come from signing
    // and verifying, not from loading.
    ms->CarregarCertificado();
    cap->CarregarCertificado();
    // Turns the simulated failure off in its destructor, so an exception in the test cannot leave
    // it on for the tests that follow.
    struct TFalhaCOM {
        TFalhaCOM() { DefinirFalhaCOM(true); }
        ~TFalhaCOM() { DefinirFalhaCOM(false); }
    };
    // Held by pointer so that the failure can be ended before the test does.
    auto falha = std::make_unique<TFalhaCOM>();
    std::string msg;
    const std::string cCOM = "Erro ao inicializar biblioteca COM";
    EXPECT_EQ(Erro([&] { ms->Assinar(NFCe({}), "NFe", "infNFe"); }), cCOM);
    // Verification raises this error as an exception, unlike the bad signatures in
    // VerificationVerdicts, which return false with a message.
    EXPECT_EQ(Erro([&] { ms->VerificarAssinatura(NFCe({}), msg, "infNFe"); }), cCOM);
    // The CAPICOM signer does not raise it: a loaded certificate signs.
    const std::string assinado = cap->Assinar(NFCe({}), "NFe", "infNFe");
    falha.reset();
    EXPECT_TRUE(XmlsecAceita(assinado, "infNFe"));
    // The failed initialisations must not have been counted, nor undone as if they had succeeded.
    EXPECT_EQ(NivelCOM(), 0);
}

// --- verification -------------------------------------------------------------------

TEST_F(SignerMsXml, VerificationVerdicts) {
    auto ssl = Facade(TSSLXmlSignLib::xsMsXml);
    const std::string xmlsec = AssinadoPorXmlsec(false);
    ASSERT_TRUE(XmlsecAceita(xmlsec, "infNFe"));
    const std::string nosso = ssl->Assinar(NFCe({2}), "NFe", "infNFe");
    // Shared by both altered documents: the message names the reference by its Id, whoever made
    // the signature.
    const std::string digest =
        "Erro ao verificar assinatura do arquivo: MSXML: o DigestValue da referência \"#NFe" + ChaveNFCe() +
        "\" não confere com o conteúdo";
    // The 16 skips the length of <SignatureValue>, so p is the first Base64 character. Swapping it
    // for another valid one keeps the text decodable and the digest right, so only the signature
    // value fails.
    auto danificar = [](std::string xml) {
        const size_t p = xml.find("<SignatureValue>") + 16;
        xml[p] = xml[p] == 'A' ? 'B' : 'A';
        return xml;
    };
    // The signed element twice, the first copy altered.
    auto duplicar = [](const std::string& xml) {
        // The 9 is the length of </infNFe>, so the cut includes the closing tag.
        const size_t ini = xml.find("<infNFe"), fim = xml.find("</infNFe>") + 9;
        const std::string original = xml.substr(ini, fim - ini);
        // The intact copy still matches the digest, so the refusal must come from the repeated Id
        // and not from the altered value.
        return xml.substr(0, ini) + TrocarPrimeiro(original, "<vNF>20.00</vNF>", "<vNF>2.00</vNF>") +
               original + xml.substr(fim);
    };
    // A bad signature value gives false with an empty message; the other refusals explain
    // themselves. In semCertificado both tags are renamed so the text still parses, and in
    // naoInterpreta the last three characters are cut so that it does not.
    struct {
        const char* nome;
        std::string xml;
        bool valido;
        std::string msg;
    } casos[] = {
        {"xmlsec", xmlsec, true, ""},
        {"nosso", nosso, true, ""},
        {"xmlsecAlterado", TrocarPrimeiro(xmlsec, "PRODUTO NUMERO 1", "PRODUTO NUMERO 7"), false, digest},
        {"nossoAlterado", TrocarPrimeiro(nosso, "<vNF>20.00</vNF>", "<vNF>2.00</vNF>"), false, digest},
        {"valorDanificado", danificar(nosso), false, ""},
        {"idDuplicado", duplicar(nosso), false,
         "Erro ao verificar assinatura do arquivo: MSXML: mais de um elemento tem o Id \"NFe" + ChaveNFCe() +
             "\""},
        {"semCertificado",
         TrocarPrimeiro(TrocarPrimeiro(nosso, "<X509Data>", "<Outro>"), "</X509Data>", "</Outro>"), false,
         "Erro ao ler <X509Data> da Assinatura"},
        {"certificadoIlegivel", TrocarPrimeiro(nosso, "<X509Certificate>", "<X509Certificate>!!"), false,
         "Erro obter a Chave Publica de <X509Certificate>"},
        {"semAssinatura", NFCe({2}), false, "Não foi possível ler o nó de Assinatura (.//ds:Signature)"},
        {"naoInterpreta", nosso.substr(0, nosso.size() - 3), false, "Não foi possível carregar o arquivo."},
        {"doctype", "<!DOCTYPE NFe [<!ENTITY x \"y\">]>" + nosso, false,
         "Não foi possível carregar o arquivo."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::string msg;
        EXPECT_EQ(ssl->VerificarAssinatura(c.xml, msg, "infNFe"), c.valido);
        EXPECT_EQ(msg, c.msg);
    }
    // The check does not touch the company certificate.
    ssl->CarregarCertificado();
    std::string msg;
    EXPECT_TRUE(ssl->VerificarAssinatura(xmlsec, msg, "infNFe"));
    // Verifying a document signed elsewhere must leave the loaded certificate in place.
    EXPECT_TRUE(ssl->CertificadoLido());
}

// --- schema validation ----------------------------------------------------------------

class ValidacaoMsXml : public SignerMsXml {
  protected:
    // The schema folder is built once for the whole suite and shared through pasta_, so tests
    // should treat its files as read-only.
    static void SetUpTestSuite() {
        pasta_ = new TempDir;
        MontarPastaSchemas(pasta_->path() / "SCHEMAS");
    }
    static void TearDownTestSuite() {
        delete pasta_;
        pasta_ = nullptr;
    }
    // Valid only between SetUpTestSuite and TearDownTestSuite, since it dereferences pasta_.
    static std::string Schema(const std::string& nome) {
        return (pasta_->path() / "SCHEMAS" / nome).string();
    }
    static TempDir* pasta_;
};
TempDir* ValidacaoMsXml::pasta_ = nullptr;

TEST_F(ValidacaoMsXml, VerdictsMatchXmllint) {
    auto ssl = Facade(TSSLXmlSignLib::xsMsXml);
    const auto casos = CasosValidacao(*ssl, Schema);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::string saida;
        // xmllint exits with 0 only when the document is valid, so its exit code is the verdict
        // that Validar has to match.
        const bool xmllint =
            RodarSobreXml(c.xml, "xmllint --noout --schema '" + c.schema + "'", "", &saida) == 0;
        std::string msg = "intocada";
        EXPECT_EQ(ssl->Validar(c.xml, c.schema, msg), xmllint) << saida << msg;
        // On a refusal only the first 30 bytes of our message must appear in the xmllint output,
        // since the rest of the wording may differ.
        if (xmllint)
            EXPECT_EQ(msg, "");
        else
            EXPECT_NE(saida.find(msg.substr(0, 30)), std::string::npos) << msg << "\n" << saida;
    }
}

TEST_F(ValidacaoMsXml, ParseErrorsAndSchemaNamespace) {
    auto ssl = Facade(TSSLXmlSignLib::xsMsXml);
    const std::string nfe = Schema("nfe_v4.00.xsd");
    std::string msg;
    // The wrong closing tag is on the second line, which the message must report as Lin: 2. The
    // column is left out of the comparison.
    EXPECT_FALSE(ssl->Validar("<NFe>\n  <infNFe></NFe>", nfe, msg));
    EXPECT_TRUE(IniciaCom(msg, "Não foi possível carregar o arquivo.\r\nErr: 76, Lin: 2, Pos: ")) << msg;
    EXPECT_NE(msg.find(" - Opening and ending tag mismatch: infNFe line 2 and NFe"), std::string::npos)
        << msg;
    // A DTD is refused even though the text is well formed, and it is reported with code -1 in the
    // same layout as the parser's own errors.
    EXPECT_FALSE(ssl->Validar("<!DOCTYPE NFe [<!ENTITY x \"y\">]><NFe/>", nfe, msg));
    EXPECT_TRUE(IniciaCom(msg, "Não foi possível carregar o arquivo.\r\nErr: -1, Lin: 1, Pos: ")) << msg;
    EXPECT_TRUE(TerminaCom(msg, " - DTD não é permitida")) << msg;
    EXPECT_FALSE(ssl->Validar("", nfe, msg));
    EXPECT_TRUE(IniciaCom(msg, "Não foi possível carregar o arquivo.\r\nErr: 4, Lin: 1, Pos: 1 - ")) << msg;

    // The schema goes in under the facade's namespace.
    ssl->SetNameSpaceURI("urn:outro");
    // A namespace that differs from the schema's targetNamespace raises an exception, while an
    // invalid document only makes Validar return false.
    EXPECT_EQ(
        Erro([&] { ssl->Validar(NFCe({}), nfe, msg); }),
        "MSXML: o namespace \"urn:outro\" não é o targetNamespace \"http://www.portalfiscal.inf.br/nfe\" do "
        "schema \"" +
            nfe + "\"");
}

}  // namespace
}  // namespace pdv
