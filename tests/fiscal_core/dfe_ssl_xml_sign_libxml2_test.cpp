/*
 * Checks the libxml2 signer against outside judges: xmlsec1 for signatures and xmllint for schema
 * verdicts. Most tests build a facade with the company's test certificate, sign a generated fiscal
 * document and then verify, alter, rewrap or regenerate it. Some go through the facade, others
 * call the signer directly to leave out what the facade adds, such as its check that a schema file
 * exists. The last part feeds in documents with DTDs and entities while a loopback listener and a
 * file watch show whether anything was fetched or opened.
 */
#include "fiscal_core/dfe_ssl_xml_sign_libxml2.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/pcn_leitor.h"
#include "fiscal_core/pcn_signature.h"
#include "fiscal_core/texto_xml.h"
#include "platform/texto.h"
#include "tests/fiscal_core/casos_assinatura.h"
#include "tests/fiscal_core/documentos_teste.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/support/certificados_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;
namespace fs = std::filesystem;

const std::string kDSig = "http://www.w3.org/2000/09/xmldsig#";
// Assinar raises this text, while Validar and VerificarAssinatura return false with it in their
// message argument.
const std::string kMsgParse = "Erro: Falha ao interpretar o XML \"xmlParseDoc\"";

// Sets the certificate's source but does not load it; signing works from here without an explicit
// load. The pointer keeps the facade at one address, which matters to a signer built with a
// pointer to it.
std::unique_ptr<TDFeSSL> Facade(TSSLCryptLib lib = TSSLCryptLib::cryOpenSSL) {
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(lib);
    ssl->SetSenha(Senha());
    ssl->SetDadosPFX(Pfx());
    ssl->SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    return ssl;
}

// Reaches the signer beneath the facade. The reference cast throws std::bad_cast if another signer
// class is installed, so a wrong setup cannot go unnoticed.
TDFeSSLXmlSignLibXml2& Signer(TDFeSSL& ssl) {
    return dynamic_cast<TDFeSSLXmlSignLibXml2&>(ssl.SSLXmlSignClass());
}

// Removes both characters singly, so CRLF, lone LF and lone CR all go.
std::string SemQuebrasDeLinha(const std::string& s) {
    return SubstituirTexto(SubstituirTexto(s, "\r", ""), "\n", "");
}

bool TemQuebra(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// The name of the root's last child node, as libxml2 reads the text.
std::string UltimoFilhoDaRaiz(const std::string& xml) {
    PXmlDoc doc = LerDocumentoXml(xml);
    if (!doc) return "(não interpreta)";
    // A blank text after the last element counts as a node and would give "text", which makes the
    // callers' comparison with "Signature" a strict one. A root without children gives an empty
    // name.
    xmlNodePtr ultimo = xmlDocGetRootElement(doc.get())->last;
    return ultimo ? reinterpret_cast<const char*>(ultimo->name) : "";
}

// --- signing -------------------------------------------------------------------

class Assinatura : public ::testing::TestWithParam<std::tuple<TCasoAssinatura, bool, TSSLCryptLib>> {};

TEST_P(Assinatura, OutputVerifiesWithAnIndependentChecker) {
    const auto& [caso, identar, lib] = GetParam();
    auto ssl = Facade(lib);
    const std::string entrada = caso.documento(identar);
    // Guards the test data: the later check on line breaks means something only if the indented
    // variant has them and the plain one does not.
    ASSERT_EQ(TemQuebra(entrada), identar);
    const std::string assinado = ssl->Assinar(entrada, caso.docElement, caso.infElement);

    std::string saida;
    // xmlsec1 judges first, so an error shared by our signing and our verification cannot hide
    // itself.
    EXPECT_TRUE(XmlsecAceita(assinado, caso.idAttr, &saida)) << saida << "\n" << assinado;
    EXPECT_EQ(Contar(assinado, "<Signature "), 1);
    EXPECT_EQ(UltimoFilhoDaRaiz(assinado), "Signature");
    // Only the serialiser's line breaks go; the document's own stay.
    EXPECT_EQ(TemQuebra(assinado), identar) << assinado;
    // A carriage return would show up raw or, once libxml2 has escaped it, as "&#13;"; neither may
    // be left in the text.
    EXPECT_EQ(assinado.find('\r'), std::string::npos);
    EXPECT_EQ(assinado.find("&#13;"), std::string::npos);
    // A document without an identifier is signed as a whole, which XML-DSig expresses with an
    // empty URI.
    if (std::string(caso.idAttr).empty()) {
        EXPECT_NE(assinado.find("<Reference URI=\"\">"), std::string::npos);
    }

    // Primed with text, so the empty message afterwards shows that a successful verification
    // clears it.
    std::string msg = "inalterada";
    EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, caso.infElement)) << msg;
    EXPECT_EQ(msg, "");
    // Verification leaves the facade without a loaded certificate, even though signing had just
    // used it.
    EXPECT_FALSE(ssl->CertificadoLido());
}

INSTANTIATE_TEST_SUITE_P(
    Documentos, Assinatura,
    ::testing::Combine(::testing::ValuesIn(kCasosAssinatura), ::testing::Bool(),
                       ::testing::Values(TSSLCryptLib::cryOpenSSL, TSSLCryptLib::cryWinCrypt)),
    [](const auto& info) {
        // Googletest wants unique names of letters, digits and underscores, so the three
        // parameters are joined without separators, as in a case name followed by
        // "IdentadoWinCrypt".
        return std::string(std::get<0>(info.param).nome) + (std::get<1>(info.param) ? "Identado" : "") +
               (std::get<2>(info.param) == TSSLCryptLib::cryOpenSSL ? "OpenSSL" : "WinCrypt");
    });

// Text without line breaks comes out as libxml2's whole-document dump with
// its line breaks removed, byte for byte.
TEST(SignerLibXml2, OutputOfTextWithoutLineBreaksIsTheDocumentDump) {
    auto ssl = Facade();
    for (const auto& caso : kCasosAssinatura) {
        SCOPED_TRACE(caso.nome);
        for (const std::string declaracao : {"", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"}) {
            // Called on the signer itself, so the comparison covers its own output and not what
            // the facade does to the declaration.
            const std::string assinado = Signer(*ssl).Assinar(
                declaracao + caso.documento(false), caso.docElement, caso.infElement, "", "", "", "");
            PXmlDoc doc = LerDocumentoXml(assinado);
            ASSERT_TRUE(doc);
            // A global setting of libxml2: it is put back right after the dump, or it would change
            // how later tests write empty elements.
            const int antes = xmlSaveNoEmptyTags;
            // Makes the dump write "<a></a>" for an empty element, the form the signer produces.
            xmlSaveNoEmptyTags = 1;
            xmlChar* bruto = nullptr;
            int n = 0;
            xmlDocDumpMemory(doc.get(), &bruto, &n);
            xmlSaveNoEmptyTags = antes;
            std::string despejo = SemQuebrasDeLinha(std::string(reinterpret_cast<char*>(bruto), n));
            xmlFree(bruto);
            // libxml2's document dump begins with a declaration even if the source had none, so it
            // is taken off for the input without one.
            if (declaracao.empty()) despejo = XMLSemDeclaracao(despejo);
            EXPECT_EQ(assinado, despejo);
        }
    }
}

TEST(SignerLibXml2, DeclarationsComeBackAsTheyWent) {
    auto ssl = Facade();
    const std::string corpo = NFCe({});
    // The expected text is that of the input, including the case of "utf-8" and the standalone
    // part, and not a declaration rewritten in libxml2's style.
    struct {
        std::string declaracao, esperada;
    } casos[] = {
        {"", ""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<?xml version=\"1.0\" encoding=\"utf-8\"?>"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"},
        // A declaration that does not name UTF-8 is replaced for the parse
        // and dropped with it.
        {"<?xml version=\"1.0\"?>", ""},
    };
    for (const auto& c : casos) {
        // Both roads must give the same declaration, so the result cannot depend on the facade
        // repairing it.
        for (bool viaFacade : {true, false}) {
            const std::string entrada = c.declaracao + corpo;
            const std::string r = viaFacade ? ssl->Assinar(entrada, "NFe", "infNFe")
                                            : Signer(*ssl).Assinar(entrada, "NFe", "infNFe", "", "", "", "");
            // The root's start is part of the expected prefix, so nothing may stand between the
            // declaration and the root, not even a line break.
            EXPECT_TRUE(IniciaCom(r, c.esperada + "<NFe xmlns=")) << c.declaracao << " " << viaFacade << "\n"
                                                                  << r.substr(0, 120);
            EXPECT_FALSE(TemQuebra(r));
            EXPECT_TRUE(XmlsecAceita(r, "infNFe")) << c.declaracao;
        }
    }
}

TEST(SignerLibXml2, ResigningLeavesOneSignatureLastAndVerifying) {
    auto ssl = Facade();
    std::string xml = NFCe({2});
    // The first round signs a bare document; the next two have to remove the signature they find
    // before adding theirs.
    for (int vez = 0; vez < 3; ++vez) {
        xml = ssl->Assinar(xml, "NFe", "infNFe");
        EXPECT_EQ(Contar(xml, "<Signature "), 1);
        EXPECT_EQ(UltimoFilhoDaRaiz(xml), "Signature");
    }
    EXPECT_TRUE(XmlsecAceita(xml, "infNFe"));

    // A signature with the "ds" prefix is found and replaced as well.
    std::string prefixado = xml;
    // The renaming changes the signature's own text, so the old signature need not verify any
    // more. It only has to be recognised and replaced.
    prefixado = SubstituirTexto(prefixado, "<Signature xmlns=\"" + kDSig + "\"",
                                "<ds:Signature xmlns:ds=\"" + kDSig + "\"");
    prefixado = SubstituirTexto(prefixado, "</Signature>", "</ds:Signature>");
    // The end character keeps names that begin alike apart: "<Transform>" must not match inside
    // "<Transforms>". Names with attributes are followed by a blank, the others by ">".
    for (const char* n :
         {"SignedInfo", "CanonicalizationMethod", "SignatureMethod", "Reference", "Transforms", "Transform",
          "DigestMethod", "DigestValue", "SignatureValue", "KeyInfo", "X509Data", "X509Certificate"})
        for (const char* fim : {">", " "}) {
            prefixado = SubstituirTexto(prefixado, std::string("<") + n + fim, std::string("<ds:") + n + fim);
            prefixado =
                SubstituirTexto(prefixado, std::string("</") + n + fim, std::string("</ds:") + n + fim);
        }
    EXPECT_TRUE(Signer(*ssl).PossuiAssinatura(prefixado, "ds:Signature", "infNFe", ""));
    const std::string de_novo = ssl->Assinar(prefixado, "NFe", "infNFe", "ds:Signature");
    // The pattern has no "<", so it counts both "<Signature " and "<ds:Signature "; a prefixed one
    // left behind would make it 2.
    EXPECT_EQ(Contar(de_novo, "Signature "), 1) << de_novo;
    EXPECT_TRUE(XmlsecAceita(de_novo, "infNFe"));
}

TEST(SignerLibXml2, OnlyTheElementWithTheReferencedIdIsDigested) {
    auto ssl = Facade();
    // A batch of two NFC-e: each signature covers its own infNFe alone.
    const std::string nota1 = NFCe({1, false, "VENDA", 1});
    const std::string nota2 = NFCe({1, false, "VENDA", 2});
    const std::string lote = "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" +
                             nota1 + nota2 + "</enviNFe>";
    // Both notes hold an infNFe; the reference takes the Id of the first, and the signature goes
    // at the end of the batch.
    const std::string assinado = ssl->Assinar(lote, "enviNFe", "infNFe");
    EXPECT_NE(assinado.find("URI=\"#NFe" + ChaveNFCe(1) + "\""), std::string::npos);
    EXPECT_TRUE(XmlsecAceita(assinado, "infNFe"));

    // An identifier that no infElement carries is refused.
    std::string semAlvo =
        SubstituirTexto(nota1, "<infNFe versao=\"4.00\" Id=", "<infNFe versao=\"4.00\" xId=");
    // Rebuilds the root with an ide that carries the only Id, while infNFe has just xId. Signing
    // must not settle for the identifier of another element.
    semAlvo = "<NFe xmlns=\"" + std::string(kNsNFe) + "\"><ide Id=\"X1\"/>" +
              semAlvo.substr(semAlvo.find("<infNFe"));
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { ssl->Assinar(semAlvo, "NFe", "infNFe"); }),
              "Nenhum elemento encontrado");
}

TEST(SignerLibXml2, AnIdAttributeOfAnotherNameIsHonoured) {
    auto ssl = Facade();
    // Mixes accents, a dash and escaped characters, so that both the encoding and the escaping
    // have to survive unchanged.
    const std::string texto = "<v>Ação &amp; Cia — ç &lt;1&gt;</v>";
    const std::string xml = "<Doc><infDoc Codigo=\"ABC123\">" + texto + "<vazio/></infDoc></Doc>";
    // The sixth argument is attribute text that goes into the Signature tag as it stands, hence
    // its leading blank. The last one names the identifier attribute.
    const std::string assinado = ssl->Assinar(xml, "Doc", "infDoc", "", "", " Id=\"Assinatura1\"", "Codigo");
    EXPECT_NE(assinado.find("URI=\"#ABC123\""), std::string::npos);
    EXPECT_NE(assinado.find("<Signature xmlns=\"" + kDSig + "\" Id=\"Assinatura1\">"), std::string::npos);
    // UTF-8 text is written as it is; empty elements get an end tag.
    EXPECT_NE(assinado.find(texto + "<vazio></vazio>"), std::string::npos) << assinado;
    std::string saida;
    // Without a DTD xmlsec1 cannot know which attribute is an identifier, so it has to be told
    // that Codigo of infDoc is one.
    EXPECT_EQ(RodarSobreXml(
                  assinado,
                  "xmlsec1 --verify --trusted-pem '" + Cert("ca.crt").string() + "' --id-attr:Codigo infDoc",
                  "", &saida),
              0)
        << saida;
    std::string msg;
    // The attribute's name is handed over again for the verification.
    EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, "infDoc", "", "", "", "Codigo")) << msg;
}

TEST(SignerLibXml2, Sha256SignaturesVerifyToo) {
    auto ssl = Facade();
    // The digest is a setting of the facade, not an argument of Assinar.
    ssl->SetSSLDgst(TSSLDgst::dgstSHA256);
    const std::string assinado = ssl->Assinar(EventoCancelamento(false), "evento", "infEvento");
    EXPECT_NE(assinado.find("rsa-sha256"), std::string::npos);
    EXPECT_TRUE(XmlsecAceita(assinado, "infEvento"));
    std::string msg;
    EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, "infEvento")) << msg;
}

TEST(SignerLibXml2, SigningFailuresRaiseTheirMessages) {
    auto ssl = Facade();
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { ssl->Assinar("<NFe><infNFe>", "NFe", "infNFe"); }),
              kMsgParse);
    // Empty text counts as text that does not parse and gets the same message; it has none of its
    // own.
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { ssl->Assinar("", "NFe", "infNFe"); }), kMsgParse);
    // No certificate: the provider's failure passes out unchanged.
    TDFeSSL sem;
    sem.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    sem.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    // The provider's wording is left open; "(nenhum erro)" is what MensagemErro gives when nothing
    // was raised.
    EXPECT_NE(MensagemErro<DOREvEZaRererevoz>([&] { sem.Assinar(NFCe({}), "NFe", "infNFe"); }),
              "(nenhum erro)");
}

// --- the NFC-e road: sign, read back, regenerate ---------------------------------

class CaminhoNFCe : public ::testing::TestWithParam<bool> {};

TEST_P(CaminhoNFCe, RegeneratedDocumentVerifies) {
    const bool identar = GetParam();
    auto ssl = Facade(TSSLCryptLib::cryWinCrypt);
    // The ampersand has to be escaped on the way out both times. If the regenerated text wrote it
    // differently, the digest would no longer match.
    const TOpcoesNFCe opcoes{5, identar, "VENDA & CIA"};
    const std::string assinado =
        ssl->Assinar("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + NFCe(opcoes), "NFe", "infNFe");

    // Reads the signature's fields as the program would from a stored document. rExtrai selects
    // the Signature group first; the fields are then read from it.
    TLeitor l;
    l.Arquivo = assinado;
    ASSERT_FALSE(l.rExtrai(1, "Signature").empty());
    TSignature lido;
    const std::string uri = l.rAtributo("Reference URI=").ComoTexto();
    ASSERT_TRUE(IniciaCom(uri, "#NFe")) << uri;
    // Drops the four characters "#NFe", which leaves the access key alone, the form that the
    // writer is given below.
    lido.URI = uri.substr(4);
    lido.DigestValue = l.rCampo(TpcnTipoCampo::tcStr, "DigestValue").ComoTexto();
    lido.SignatureValue = l.rCampo(TpcnTipoCampo::tcStr, "SignatureValue").ComoTexto();
    lido.X509Certificate = l.rCampo(TpcnTipoCampo::tcStr, "X509Certificate").ComoTexto();
    EXPECT_EQ(lido.URI, ChaveNFCe());
    // The fields must hold no line breaks, since they go into the new text as they were read.
    for (const std::string* v : {&lido.DigestValue, &lido.SignatureValue, &lido.X509Certificate})
        EXPECT_EQ(SemQuebrasDeLinha(*v), *v);

    // Written anew from the same options plus the signature read back. It verifies only if infNFe
    // comes out the same in canonical form as when it was signed.
    const std::string regenerado = NFCe(opcoes, &lido);
    std::string saida;
    EXPECT_TRUE(XmlsecAceita(regenerado, "infNFe", &saida)) << saida << "\n" << regenerado;
    std::string msg;
    // xmlsec1 accepts both variants above; the indented one fails only in our search, which wants
    // the signature as the root's last child.
    if (identar) {
        // The writer's line break after the signature hides it.
        EXPECT_EQ(
            MensagemErro<DOREvEZaRererevoz>([&] { ssl->VerificarAssinatura(regenerado, msg, "infNFe"); }),
            "Erro: Falha ao localizar o nó de Assinatura");
    } else {
        EXPECT_TRUE(ssl->VerificarAssinatura(regenerado, msg, "infNFe")) << msg;
    }

    // The regenerated text is a valid NFC-e, supplement included.
    TempDir dir;
    MontarPastaSchemas(dir.path() / "SCHEMAS");
    EXPECT_TRUE(ssl->Validar(regenerado, (dir.path() / "SCHEMAS" / "nfe_v4.00.xsd").string(), msg)) << msg;
}

// The flag is the indentation of the document.
INSTANTIATE_TEST_SUITE_P(IdentarXML, CaminhoNFCe, ::testing::Bool());

// --- verification ----------------------------------------------------------------

TEST(SignerLibXml2, VerificationVerdicts) {
    auto ssl = Facade();
    const std::string nosso = ssl->Assinar(NFCe({2}), "NFe", "infNFe");
    const std::string msgDigest = "DigestValue não confere. Conteúdo de \"infNFe\" foi alterado";

    // The signature value's first Base64 characters, changed.
    auto danificar = [](std::string xml) {
        // 16 is the length of "<SignatureValue>", so p is the first character of the value. An 'A'
        // becomes 'B' and anything else 'A', so both characters really change and stay valid
        // Base64.
        const size_t p = xml.find("<SignatureValue>") + 16;
        xml[p] = xml[p] == 'A' ? 'B' : 'A';
        xml[p + 1] = xml[p + 1] == 'A' ? 'B' : 'A';
        return xml;
    };
    // A second infNFe, altered, with an Id that is not the referenced one,
    // placed first where a reader would take it; the signed one moves after.
    auto embrulhar = [](const std::string& xml) {
        // 9 is the length of "</infNFe>", so fim is just past the element.
        const size_t ini = xml.find("<infNFe"), fim = xml.find("</infNFe>") + 9;
        const std::string original = xml.substr(ini, fim - ini);
        // The copy gets the key of another number, and with it another Id, as well as a changed
        // total: 20.00 becomes 2.00.
        std::string falso = TrocarPrimeiro(original, ChaveNFCe(), ChaveNFCe(9));
        falso = TrocarPrimeiro(falso, "<vNF>20.00</vNF>", "<vNF>2.00</vNF>");
        return xml.substr(0, ini) + falso + "<infNFe" + original.substr(7) + xml.substr(fim);
    };
    // The same, with the altered copy carrying the referenced Id too.
    auto duplicar = [](const std::string& xml) {
        const size_t ini = xml.find("<infNFe"), fim = xml.find("</infNFe>") + 9;
        const std::string original = xml.substr(ini, fim - ini);
        // The altered copy comes first and the untouched element second, both with the referenced
        // Id, so a search by Id alone would be ambiguous.
        return xml.substr(0, ini) + TrocarPrimeiro(original, "<vNF>20.00</vNF>", "<vNF>2.00</vNF>") +
               original + xml.substr(fim);
    };

    // Renames both tags and leaves the content, so the text still parses but the certificate
    // cannot be found by its name.
    auto semCertificado = [](const std::string& xml) {
        return TrocarPrimeiro(TrocarPrimeiro(xml, "<X509Certificate>", "<Outro>"), "</X509Certificate>",
                              "</Outro>");
    };

    // xmlsec1 judges the cryptography alone: it accepts the wrapped text,
    // whose referenced element is intact, and has nothing to say of texts
    // that the checker refuses before that.
    enum TXmlsec { aceita, recusa, naoSe };
    // A damaged signature value gives false with an empty message: infNFe still matches its
    // digest, so there is no altered content to report. The last case loses three characters of
    // the root's end tag and no longer parses.
    struct {
        const char* nome;
        std::string xml;
        bool valido;
        std::string msg;
        TXmlsec xmlsec;
    } casos[] = {
        {"nosso", nosso, true, "", aceita},
        {"xmlsec", AssinadoPorXmlsec(false), true, "", aceita},
        {"xmlsecIdentado", AssinadoPorXmlsec(true), true, "", aceita},
        {"alterado", TrocarPrimeiro(nosso, "<vNF>20.00</vNF>", "<vNF>2.00</vNF>"), false, msgDigest, recusa},
        {"alteradoXmlsec", TrocarPrimeiro(AssinadoPorXmlsec(false), "PRODUTO NUMERO 1", "PRODUTO NUMERO 7"),
         false, msgDigest, recusa},
        {"assinaturaDanificada", danificar(nosso), false, "", recusa},
        {"embrulhado", embrulhar(nosso), false, msgDigest, aceita},
        {"idDuplicado", duplicar(nosso), false, msgDigest, naoSe},
        {"uriSemAlvo", TrocarPrimeiro(nosso, "URI=\"#NFe", "URI=\"#NFx"), false, msgDigest, recusa},
        {"semX509", semCertificado(nosso), false, "X509Certificate não encontrado", naoSe},
        {"naoInterpreta", nosso.substr(0, nosso.size() - 3), false, kMsgParse, recusa},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Primed, so an empty message in the table means that the call emptied it.
        std::string msg = "não tocada";
        // Whatever the verdict, the company certificate is unloaded.
        ssl->CarregarCertificado();
        EXPECT_EQ(ssl->VerificarAssinatura(c.xml, msg, "infNFe"), c.valido);
        EXPECT_EQ(msg, c.msg);
        EXPECT_FALSE(ssl->CertificadoLido());
        std::string saida;
        // For naoSe the test states nothing about xmlsec1 and does not run it.
        if (c.xmlsec != naoSe) {
            EXPECT_EQ(XmlsecAceita(c.xml, "infNFe", &saida), c.xmlsec == aceita) << saida;
        }
    }
}

TEST(SignerLibXml2, VerificationUsesTheLocatedSignatureOnly) {
    auto ssl = Facade();
    // An event answer: the event with its signature, then the authority's
    // answer with a signature of its own over its own infEvento.
    const std::string evento =
        XMLSemDeclaracao(ssl->Assinar(EventoCancelamento(false), "evento", "infEvento"));
    // The outer element below declares the same default namespace as this one, so wrapping it does
    // not change the canonical text that was signed.
    const std::string retorno =
        XMLSemDeclaracao(ssl->Assinar("<retEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                      "versao=\"1.00\"><infEvento Id=\"ID135240000000002\">"
                                      "<tpAmb>2</tpAmb><cStat>135</cStat></infEvento></retEvento>",
                                      "retEvento", "infEvento"));
    // The declarations were removed from both parts because XML allows one only at the very start
    // of a document.
    const std::string proc = "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">" +
                             evento + retorno + "</procEventoNFe>";
    std::string msg;
    // The wrapped document has two infEvento and two signatures, and the pair has to be matched
    // correctly for this to be true.
    EXPECT_TRUE(ssl->VerificarAssinatura(proc, msg, "infEvento")) << msg;
    EXPECT_FALSE(ssl->CertificadoLido());
}

TEST(SignerLibXml2, VerificationRaisesWhenNoSignatureIsFound) {
    auto ssl = Facade();
    std::string msg;
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { ssl->VerificarAssinatura(NFCe({}), msg, "infNFe"); }),
              "Erro: Falha ao localizar o nó de Assinatura");
    // The certificate is unloaded on the way out of an exception too, not just after a verdict.
    EXPECT_FALSE(ssl->CertificadoLido());
    // Only the algorithm's name changes, so verification must stop at the unknown digest before it
    // gets to compare values.
    const std::string sha384 =
        SubstituirTexto(ssl->Assinar(NFCe({}), "NFe", "infNFe"), "xmldsig#rsa-sha1", "xmldsig#rsa-sha384");
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { ssl->VerificarAssinatura(sha384, msg, "infNFe"); }),
              "Digest Algorithm, \"rsa-sha384\" não suportado");
    EXPECT_FALSE(ssl->CertificadoLido());
}

// --- locating the signature ---------------------------------------------------------

TEST(SignerLibXml2, SignatureNodeNamesAreAdjusted) {
    TDFeSSL ssl;
    TDFeSSLXmlSignLibXml2 s(&ssl);
    std::string no = "ds:Signature", ns = "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"";
    // Both arguments are changed in place: the name loses its prefix and the declaration shrinks
    // to the bare namespace address.
    s.AjustarNoAssinatura(no, ns);
    EXPECT_EQ(no, "Signature");
    EXPECT_EQ(ns, kDSig);
}

TEST(SignerLibXml2, SignatureMustBeTheLastChild) {
    auto ssl = Facade();
    TDFeSSLXmlSignLibXml2& s = Signer(*ssl);
    const std::string assinado = ssl->Assinar(NFCe({}), "NFe", "infNFe");
    // An empty node name stands for "Signature".
    EXPECT_TRUE(s.PossuiAssinatura(assinado, "", "infNFe", ""));
    // The prefix in the name, the missing element name and the unrelated last argument do not keep
    // the signature from being found.
    EXPECT_TRUE(s.PossuiAssinatura(assinado, "ds:Signature", "", "outro"));
    // A blank text after it hides it.
    const std::string comBranco = SubstituirTexto(assinado, "</Signature></NFe>", "</Signature>\n  </NFe>");
    EXPECT_FALSE(s.PossuiAssinatura(comBranco, "", "infNFe", ""));
    // Text that does not parse is answered with false here and raises nothing.
    EXPECT_FALSE(s.PossuiAssinatura("<NFe><infNFe", "", "infNFe", ""));
    EXPECT_FALSE(s.PossuiAssinatura(NFCe({}), "", "infNFe", ""));
    // In another namespace it is no XML-DSig signature.
    EXPECT_FALSE(s.PossuiAssinatura(SubstituirTexto(assinado, kDSig, "urn:outro"), "", "infNFe", ""));

    PXmlDoc doc = LerDocumentoXml(comBranco);
    std::string no, ns;
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { s.LocalizarNoAssinatura(doc.get(), no, "infNFe", ns); }),
              "Erro: Falha ao localizar o nó de Assinatura");
    // The name was filled in before the search failed, so the caller's empty argument is changed
    // even when the call raises.
    EXPECT_EQ(no, "Signature");
    // An element name that does not occur fails one step earlier, with the message about the root,
    // and so does a null document below.
    EXPECT_EQ(
        MensagemErro<DOREvEZaRererevoz>([&] { s.LocalizarNoAssinatura(doc.get(), no, "infOutro", ns); }),
        "Erro: Falha ao localizar o nó Raiz");
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { s.LocalizarNoAssinatura(nullptr, no, "", ns); }),
              "Erro: Falha ao localizar o nó Raiz");
}

TEST(SignerLibXml2, ElementSearchIsDepthFirstInDocumentOrder) {
    PXmlDoc doc = LerDocumentoXml("<r xmlns:p=\"urn:p\"><a><b n=\"1\"/></a><b n=\"2\"/><p:b n=\"3\"/></r>");
    ASSERT_TRUE(doc);
    xmlNodePtr raiz = xmlDocGetRootElement(doc.get());
    // Names a node by its "n" attribute, or by its element name if it has none, so one string
    // tells which of the equal names was found.
    auto n = [](xmlNodePtr no) {
        if (!no) return std::string("nenhum");
        xmlChar* v = xmlGetProp(no, reinterpret_cast<const xmlChar*>("n"));
        std::string r = v ? reinterpret_cast<const char*>(v) : reinterpret_cast<const char*>(no->name);
        xmlFree(v);
        return r;
    };
    // The nested element comes first: the search goes down into "a" before it looks at the sibling
    // with n="2".
    EXPECT_EQ(n(TDFeSSLXmlSignLibXml2::LocalizarElemento(raiz, "b", "")), "1");
    // With a namespace given, the two plain "b" elements are passed over although their names
    // match.
    EXPECT_EQ(n(TDFeSSLXmlSignLibXml2::LocalizarElemento(raiz, "b", "urn:p")), "3");
    // A blank name sets no condition, so the starting node itself is returned.
    EXPECT_EQ(n(TDFeSSLXmlSignLibXml2::LocalizarElemento(raiz, " ", "")), "r");
    EXPECT_EQ(n(TDFeSSLXmlSignLibXml2::LocalizarElemento(raiz, "c", "")), "nenhum");
    EXPECT_EQ(n(TDFeSSLXmlSignLibXml2::LocalizarElemento(nullptr, "b", "")), "nenhum");
    // The name fits but the root has no namespace, so asking for one must fail.
    EXPECT_FALSE(TDFeSSLXmlSignLibXml2::NoCorresponde(raiz, "r", "urn:p"));
}

TEST(SignerLibXml2, CanonicalFormOfAnElementByName) {
    TDFeSSL ssl;
    TDFeSSLXmlSignLibXml2 s(&ssl);
    // The single quotes, the double blank and the short empty tag are what canonical form evens
    // out: b='1' becomes b="1", one blank is left, and the element gets an end tag.
    PXmlDoc doc = LerDocumentoXml("<r xmlns=\"urn:r\"><x:a xmlns:x=\"urn:x\" b='1'  c=\"2\"/><n>'</n></r>");
    ASSERT_TRUE(doc);
    // The prefix of the name is dropped; inherited namespaces are written.
    EXPECT_EQ(s.CanonizarElemento(doc.get(), "y:a"),
              "<x:a xmlns=\"urn:r\" xmlns:x=\"urn:x\" b=\"1\" c=\"2\"></x:a>");
    // A name is a value of the expression, never part of its text.
    EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { s.CanonizarElemento(doc.get(), "a' or '1'='1"); }),
              "Nenhum elemento encontrado");
}

// --- schema validation --------------------------------------------------------------

class ValidacaoSchema : public ::testing::Test {
  protected:
    // The schema folder is built once and shared by the tests of the suite; those that change
    // schema files work in a folder of their own.
    static void SetUpTestSuite() {
        pasta_ = new TempDir;
        MontarPastaSchemas(pasta_->path() / "SCHEMAS");
    }
    static void TearDownTestSuite() {
        delete pasta_;
        pasta_ = nullptr;
    }
    // Needs pasta_, so it can be called only between the suite's set-up and tear-down.
    static std::string Schema(const std::string& nome) {
        return (pasta_->path() / "SCHEMAS" / nome).string();
    }
    static TempDir* pasta_;
};
TempDir* ValidacaoSchema::pasta_ = nullptr;

TEST_F(ValidacaoSchema, VerdictsMatchXmllint) {
    auto ssl = Facade();
    // The case builder gets the facade and the Schema function, which turns a file name into its
    // path in the shared folder.
    const auto casos = CasosValidacao(*ssl, Schema);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        std::string saida;
        // xmllint ends with 0 only for a valid document; any other code is taken as a refusal.
        const bool xmllint =
            RodarSobreXml(c.xml, "xmllint --noout --schema '" + c.schema + "'", "", &saida) == 0;
        std::string msg;
        const bool nosso = ssl->Validar(c.xml, c.schema, msg);
        EXPECT_EQ(nosso, xmllint) << saida << msg;
        if (nosso) {
            EXPECT_EQ(msg, "");
        } else {
            // "code - message" of the last error, with libxml2's line end.
            const size_t traco = msg.find(" - ");
            // Stops here if the separator is missing, since the substr calls below would otherwise
            // cut at npos.
            ASSERT_NE(traco, std::string::npos) << msg;
            EXPECT_TRUE(traco > 0 && ContemSoDigitos(msg.substr(0, traco))) << msg;
            EXPECT_TRUE(TerminaCom(msg, "\n")) << msg;
            // xmllint uses libxml2 as well, so the first 30 characters after "code - " must turn
            // up in its output. This ties the message to the right error and not just to some
            // error.
            EXPECT_NE(saida.find(msg.substr(msg.find(" - ") + 3, 30)), std::string::npos) << msg << saida;
        }
    }
}

TEST_F(ValidacaoSchema, FailuresAreReportedNotRaised) {
    auto ssl = Facade();
    TDFeSSLXmlSignLibXml2& s = Signer(*ssl);
    std::string msg;
    // The document is parsed before the verdict, and its failure is reported through msg with a
    // false result, where Assinar would raise.
    EXPECT_FALSE(s.Validar("<NFe><infNFe>", Schema("nfe_v4.00.xsd"), msg));
    EXPECT_EQ(msg, kMsgParse);
    EXPECT_FALSE(s.Validar("", Schema("nfe_v4.00.xsd"), msg));
    EXPECT_EQ(msg, kMsgParse);

    TempDir dir;
    // The root element is never closed, so the file exists but cannot be read as a schema.
    const std::string quebrado =
        GravarXml(dir, "quebrado.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">");
    EXPECT_FALSE(s.Validar("<a/>", quebrado, msg));
    EXPECT_EQ(msg, "Erro: Schema inválido");
    // Called directly, the signer does not tell a missing file from a broken one.
    EXPECT_FALSE(s.Validar("<a/>", dir.str() + "/nao-existe.xsd", msg));
    EXPECT_EQ(msg, "Erro: Schema inválido");
    // Through the facade a missing file is its own message.
    EXPECT_EQ(
        MensagemErro<DOREvEZaRererevoz>([&] { ssl->Validar("<a/>", dir.str() + "/nao-existe.xsd", msg); }),
        "Arquivo \r\n" + dir.str() + "/nao-existe.xsd\r\nNão encontrado");
}

TEST_F(ValidacaoSchema, ParsedSchemasFollowTheirFiles) {
    TDFeSSL ssl;
    TDFeSSLXmlSignLibXml2 s(&ssl);
    TempDir dir;
    // The pattern under test stands in the included file. This file is written once and never
    // changes, so looking at it alone could not reveal a new version.
    const std::string principal = GravarXml(dir, "principal.xsd",
                                            "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                            "<xs:include schemaLocation=\"tipos.xsd\"/>"
                                            "<xs:element name=\"v\" type=\"TValor\"/></xs:schema>");
    auto tipos = [&](const std::string& padrao) {
        GravarXml(dir, "tipos.xsd",
                  "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:simpleType name=\"TValor\">"
                  "<xs:restriction base=\"xs:string\"><xs:pattern value=\"" +
                      padrao + "\"/></xs:restriction></xs:simpleType></xs:schema>");
    };
    tipos("[0-9]{3}");
    std::string msg;
    EXPECT_TRUE(s.Validar("<v>123</v>", principal, msg)) << msg;
    EXPECT_FALSE(s.Validar("<v>ABC</v>", principal, msg));
    // Kept to show that a second validation, which may use a schema already parsed, gives the same
    // message as the first.
    const std::string primeira = msg;
    EXPECT_FALSE(s.Validar("<v>ABC</v>", principal, msg));
    EXPECT_EQ(msg, primeira);
    // A changed include is read again.
    tipos("[A-Z]{3}|[a-z]");
    // The new pattern differs in length as well as content, so the included file changes in size
    // even if both writes get the same time stamp.
    EXPECT_TRUE(s.Validar("<v>ABC</v>", principal, msg)) << msg;
    EXPECT_FALSE(s.Validar("<v>123</v>", principal, msg));
    // The main file is still there and unchanged, yet the schema parsed earlier must not be used
    // without its include.
    fs::remove(dir.path() / "tipos.xsd");
    EXPECT_FALSE(s.Validar("<v>ABC</v>", principal, msg));
    EXPECT_EQ(msg, "Erro: Schema inválido");
}

// --- hostile input -------------------------------------------------------------------

// A TCP listener on the loopback standing for a remote address; it tells
// whether anything connected.
class OuvinteLoopback {
  public:
    // Binds with port 0, so the kernel picks a free one, and asks for it with getsockname.
    // Parallel runs therefore do not collide.
    OuvinteLoopback() {
        // Non-blocking, so that accept returns at once when nobody has connected.
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 8);
        socklen_t n = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
        porta_ = ntohs(a.sin_port);
    }
    ~OuvinteLoopback() { close(fd_); }
    std::string Url(const std::string& arquivo) const {
        return "http://127.0.0.1:" + std::to_string(porta_) + "/" + arquivo;
    }
    // Makes a connection on purpose to prove that the listener notices one. The kernel completes
    // it from the listen queue, so connect does not have to wait for accept.
    void Conectar() const {
        const int c = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(porta_));
        connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        close(c);
    }
    // Takes one waiting connection off the queue per call; a false therefore means that none was
    // left.
    bool HouveConexao() {
        const int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return false;
        close(c);
        return true;
    }

  private:
    int fd_ = -1;
    int porta_ = 0;
};

// Watches a file for any opening or reading.
class VigiaArquivo {
  public:
    explicit VigiaArquivo(const std::string& caminho) {
        // Non-blocking, so FoiLido returns at once when there are no events.
        fd_ = inotify_init1(IN_NONBLOCK);
        inotify_add_watch(fd_, caminho.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~VigiaArquivo() { close(fd_); }
    // Reading removes the events, so a later call reports only what happened since. The trial read
    // in the test relies on this.
    bool FoiLido() {
        char buf[4096];
        return read(fd_, buf, sizeof buf) > 0;
    }

  private:
    int fd_ = -1;
};

TEST(SignerLibXml2, HostileDocumentsAreRefusedWithoutReadingOrConnecting) {
    auto ssl = Facade();
    TDFeSSLXmlSignLibXml2& s = Signer(*ssl);
    TempDir dir;
    const std::string marcador = GravarXml(dir, "marcador.txt", "CONTEUDO-DO-MARCADOR");
    TempDir pastaSchemas;
    MontarPastaSchemas(pastaSchemas.path());
    const std::string schema = (pastaSchemas.path() / "nfe_v4.00.xsd").string();
    OuvinteLoopback ouvinte;
    VigiaArquivo vigia(marcador);
    // Both watchers see what they watch for.
    EXPECT_EQ(ReadFile(marcador), "CONTEUDO-DO-MARCADOR");
    // Each trial is also used up here, so the later checks start from a clean state.
    ASSERT_TRUE(vigia.FoiLido());
    ouvinte.Conectar();
    ASSERT_TRUE(ouvinte.HouveConexao());

    // Ten levels of ten references each: 10^10 copies once expanded.
    std::string risos = "<!DOCTYPE NFe [<!ENTITY a \"haha\">";
    // The letters b to k are the ten levels, each naming the one before ten times. With four bytes
    // in "a", expanding "&k;" would give 4 x 10^10 bytes.
    for (char c = 'b'; c <= 'k'; ++c) {
        risos += std::string("<!ENTITY ") + c + " \"";
        for (int k = 0; k < 10; ++k) risos += std::string("&") + static_cast<char>(c - 1) + ";";
        risos += "\">";
    }
    risos += "]>";
    const std::string corpo = NFCe({});
    // Uses an entity in an ordinary field. The table adds a declaration for it, and the last case
    // leaves it undeclared.
    const std::string comEntidade = TrocarPrimeiro(corpo, "<natOp>VENDA</natOp>", "<natOp>&x;</natOp>");
    // Even the harmless internal DTD is refused, so the rule is "no DOCTYPE" and does not depend
    // on what the DTD contains.
    struct {
        const char* nome;
        std::string xml;
    } casos[] = {
        {"dtdInterna", "<!DOCTYPE NFe [<!ELEMENT NFe ANY>]>" + corpo},
        {"dtdExterna", "<!DOCTYPE NFe SYSTEM \"" + ouvinte.Url("nfe.dtd") + "\">" + corpo},
        {"dtdExternaLocal", "<!DOCTYPE NFe SYSTEM \"file://" + marcador + "\">" + corpo},
        {"entidadeExterna", "<!DOCTYPE NFe [<!ENTITY x SYSTEM \"file://" + marcador + "\">]>" + comEntidade},
        {"entidadeRemota", "<!DOCTYPE NFe [<!ENTITY x SYSTEM \"" + ouvinte.Url("x") + "\">]>" + comEntidade},
        {"entidadeParametro",
         "<!DOCTYPE NFe [<!ENTITY % p SYSTEM \"file://" + marcador + "\"> %p;]>" + corpo},
        {"bilhaoDeRisos", risos + TrocarPrimeiro(corpo, "<natOp>VENDA</natOp>", "<natOp>&k;</natOp>")},
        {"entidadeSemDeclaracao", comEntidade},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The declaration is handled separately when a document is signed, so each text is tried
        // with and without one.
        for (const std::string& declaracao :
             {std::string(), std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")}) {
            const std::string xml = declaracao + c.xml;
            const auto inicio = std::chrono::steady_clock::now();
            EXPECT_EQ(MensagemErro<DOREvEZaRererevoz>([&] { ssl->Assinar(xml, "NFe", "infNFe"); }),
                      kMsgParse);
            std::string msg;
            EXPECT_FALSE(ssl->Validar(xml, schema, msg));
            EXPECT_EQ(msg, kMsgParse);
            // Text that does not parse gives false and a message here; a document that parses but
            // has no signature raises instead.
            EXPECT_FALSE(ssl->VerificarAssinatura(xml, msg, "infNFe"));
            EXPECT_EQ(msg, kMsgParse);
            EXPECT_FALSE(s.PossuiAssinatura(xml, "", "infNFe", ""));
            EXPECT_FALSE(LerDocumentoXml(xml));
            // One limit for all the calls of the round. An expansion of the nested entities would
            // go far beyond it.
            EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(2));
        }
        // Asked after both rounds: the marker was neither opened nor read, and nothing reached the
        // listener.
        EXPECT_FALSE(vigia.FoiLido());
        EXPECT_FALSE(ouvinte.HouveConexao());
    }
}

TEST(SignerLibXml2, SchemasAreReadFromLocalFilesOnly) {
    TDFeSSL ssl;
    TDFeSSLXmlSignLibXml2 s(&ssl);
    OuvinteLoopback ouvinte;
    TempDir dir;
    // Each string is put right after "xs:" in the tag, so the second one brings its namespace
    // attribute along.
    for (const std::string tipo : {"include", "import namespace=\"urn:remoto\""}) {
        SCOPED_TRACE(tipo);
        const std::string schema =
            GravarXml(dir, "remoto.xsd",
                      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                      "<xs:" +
                          tipo + " schemaLocation=\"" + ouvinte.Url("tipos.xsd") +
                          "\"/><xs:element name=\"v\" type=\"xs:string\"/></xs:schema>");
        std::string msg;
        const bool valido = s.Validar("<v>1</v>", schema, msg);
        // An import that cannot be read is only a warning to libxml2; an
        // include is an error. Either way nothing went out.
        if (!valido) {
            EXPECT_EQ(msg, "Erro: Schema inválido");
        }
        // This is the check that counts; whether the schema is accepted differs between the two
        // forms.
        EXPECT_FALSE(ouvinte.HouveConexao());
    }
}

// --- timings (run by hand) --------------------------------------------------------------

TEST(SignerLibXml2, DISABLED_BenchmarkNFCeOf100Items) {
    using Relogio = std::chrono::steady_clock;
    // Converts to fractional milliseconds, as whole ones would round short runs away.
    auto ms = [](Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    auto ssl = Facade(TSSLCryptLib::cryWinCrypt);
    TempDir dir;
    MontarPastaSchemas(dir.path() / "SCHEMAS");
    const std::string schema = (dir.path() / "SCHEMAS" / "nfe_v4.00.xsd").string();
    const std::string nfce = NFCe({100});
    // The repetitions even out single slow runs; the times printed for the repeated steps are
    // divided by it.
    const int n = 50;
    // Keeps the last signed text, which the verification and validation below work on.
    std::string assinado;
    auto t0 = Relogio::now();
    for (int i = 0; i < n; ++i) assinado = ssl->Assinar(nfce, "NFe", "infNFe");
    auto t1 = Relogio::now();
    std::string msg;
    for (int i = 0; i < n; ++i) ASSERT_TRUE(ssl->VerificarAssinatura(assinado, msg, "infNFe")) << msg;
    auto t2 = Relogio::now();
    // The first validation parses the schema; the others find it kept.
    ASSERT_TRUE(ssl->Validar(assinado, schema, msg)) << msg;
    auto t3 = Relogio::now();
    for (int i = 0; i < n; ++i) ASSERT_TRUE(ssl->Validar(assinado, schema, msg)) << msg;
    auto t4 = Relogio::now();
    // The time of the first validation is not divided, as it ran once and includes parsing the
    // schema.
    std::printf(
        "NFC-e de 100 itens (%zu bytes): assinar %.2f ms, verificar %.2f ms, "
        "validar com o schema já lido %.2f ms, primeira validação (lê o schema) %.2f ms\n",
        assinado.size(), ms(t1 - t0) / n, ms(t2 - t1) / n, ms(t4 - t3) / n, ms(t3 - t2));
}

}  // namespace
}  // namespace pdv
