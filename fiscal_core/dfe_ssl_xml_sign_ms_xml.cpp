/*
 * Signs an XML text, validates it against a schema and verifies its signature through the MSXML
 * objects. Signing has PrepararAssinatura build a document with a signature element, then makes a
 * key from the loaded certificate's provider and container and lets the digital-signature object
 * complete the element. Verification instead gets its key from the certificate inside the
 * signature. Both share the defaults of AjustarParametrosMsXml, so they look for the same node
 * under the same prefix.
 */
#include "fiscal_core/dfe_ssl_xml_sign_ms_xml.h"

#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/rotinas_certificado.h"
#include "fiscal_core/viva_dfe_util.h"
#include "platform/com.h"
#include "platform/texto.h"

namespace pdv {

namespace {

constexpr const char* kNoPadrao = ".//ds:Signature";
constexpr const char* kDeclaracaoDs = "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"";

[[noreturn]] void Levantar(const std::string& msg) { throw DOREvEZaRererevoz(msg); }

// The objects take text: a text that is not UTF-8 is read in the ANSI code
// page.
std::string Decodificar(const std::string& xml) { return Utf8Valido(xml) ? xml : Win1252ParaUtf8(xml); }

// E_FAIL alone stops the call. The TUsoCOM object stays with the caller, which declares it before
// its MSXML objects so that it is destroyed after them.
void IniciarCOM(const TUsoCOM& com) {
    if (com.Resultado() == E_FAIL) Levantar("Erro ao inicializar biblioteca COM");
}

}  // namespace

void TDFeSSLXmlSignMsXml::AjustarParametrosMsXml(std::string& SignatureNode,
                                                 std::string& SelectionNamespaces) {
    // The default node and the X509Certificate query use the ds prefix, so it must be declared
    // whatever the caller passes. A caller's xmlns:nfe declaration, for example, comes out as the
    // ds declaration, a space and then xmlns:nfe.
    if (SignatureNode.empty()) SignatureNode = kNoPadrao;
    if (SelectionNamespaces.empty())
        SelectionNamespaces = kDeclaracaoDs;
    else if (!IniciaCom(SelectionNamespaces, kDeclaracaoDs))
        SelectionNamespaces = std::string(kDeclaracaoDs) + " " + SelectionNamespaces;
}

void TDFeSSLXmlSignMsXml::PrepararAssinatura(TPreparo& p, const std::string& ConteudoXML,
                                             const std::string& docElement, std::string SignatureNode,
                                             std::string SelectionNamespaces, const std::string& IdSignature,
                                             const std::string& IdAttr, const std::string& msgSemNo) {
    std::string xml = Decodificar(ConteudoXML);
    // Runs before the test below, so an empty SignatureNode counts as the default node. An
    // unsigned text gets the template, and so does a signed one when the caller names another
    // node.
    AjustarParametrosMsXml(SignatureNode, SelectionNamespaces);
    // A signed text with the default node is signed again in place.
    if (!XmlAssinado(xml) || SignatureNode != kNoPadrao)
        xml = IncluirModeloAssinatura(xml, false, docElement, IdSignature, IdAttr);

    // These settings must come before loadXML: without async the parse is finished when the call
    // returns, and white space is kept because it is part of the canonical text the digest covers.
    p.doc.async = false;
    p.doc.validateOnParse = false;
    p.doc.preserveWhiteSpace = true;
    if (!p.doc.loadXML(xml)) Levantar("Não foi possível carregar XML\r\n" + xml);
    // Has to precede selectSingleNode, which resolves the ds prefix through this property.
    p.doc.setProperty("SelectionNamespaces", SelectionNamespaces);
    try {
        p.dsig = std::make_unique<msxml::TXMLDigitalSignature>(*FpDFeSSL);
    } catch (const std::exception&) {
        Levantar("Erro ao criar Elemento para Assinatura");
    }
    xmlNodePtr no = p.doc.selectSingleNode(SignatureNode);
    if (!no) Levantar(msgSemNo);
    // The node belongs to p.doc; TPreparo declares doc before dsig, so the signature object is
    // destroyed first.
    p.dsig->setSignature(no);
}

std::string TDFeSSLXmlSignMsXml::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                         const std::string&, const std::string& SignatureNode,
                                         const std::string& SelectionNamespaces,
                                         const std::string& IdSignature, const std::string& IdAttr) {
    const TUsoCOM com;
    IniciarCOM(com);
    FpDFeSSL->CarregarCertificadoSeNecessario();
    TPreparo p;
    PrepararAssinatura(p, ConteudoXML, docElement, SignatureNode, SelectionNamespaces, IdSignature, IdAttr,
                       "Erro ao encontrar nó para Assinatura");

    // The certificate has to be loaded by now: its context names the provider and the container
    // the key is made from.
    const TInfoProvedor info = InfoProvedor(FpDFeSSL->CertContextWinApi());
    msxml::PXMLDSigKey chave;
    try {
        chave = p.dsig->createKeyFromCSP(info.tipo, info.nome, info.container, 0);
    } catch (const std::exception& e) {
        // A provider the library cannot sign with: once more with the
        // enhanced RSA provider, which opens the same container.
        const std::string msg = MinusculasPt(e.what());
        // The message is in lower case here, so these literals must be too. Another error, or a
        // failed second try, leaves chave null and ends in the message below.
        if (msg.find("provider type") != std::string::npos &&
            msg.find("not supported") != std::string::npos) {
            try {
                chave = p.dsig->createKeyFromCSP(msxml::PROV_RSA_FULL, msxml::MS_ENHANCED_PROV,
                                                 info.container, 0);
            } catch (const std::exception&) {
            }
        }
    }
    if (!chave) Levantar("Falha ao obter a Chave Privada do Certificado para Assinatura.");
    if (!p.dsig->sign(chave, msxml::CERTIFICATES)) Levantar("Assinatura Falhou.");
    return NormalizarXMLAssinado(p.doc.xml(), FpDFeSSL->DadosCertificado().DERBase64());
}

bool TDFeSSLXmlSignMsXml::Validar(const std::string& ConteudoXML, const std::string& ArqSchema,
                                  std::string& MsgErro) {
    const TUsoCOM com;
    IniciarCOM(com);
    msxml::TDOMDocument doc;
    doc.async = false;
    doc.resolveExternals = false;
    doc.validateOnParse = true;
    auto cache = std::make_shared<msxml::TXMLSchemaCache>();
    // The text is parsed before a schema is attached, so a failure here concerns the XML itself,
    // and MsgErro gives its position.
    if (!doc.loadXML(Decodificar(ConteudoXML))) {
        const msxml::TParseError& e = doc.parseError();
        MsgErro = "Não foi possível carregar o arquivo.\r\nErr: " + std::to_string(e.errorCode) +
                  ", Lin: " + std::to_string(e.line) + ", Pos: " + std::to_string(e.linepos) + " - " +
                  e.reason;
        return false;
    }
    // The schema is registered under the facade's namespace and applies to elements of that
    // namespace. validate then checks the document already in memory.
    cache->add(FpDFeSSL->NameSpaceURI(), ArqSchema);
    doc.schemas = cache;
    const msxml::TParseError e = doc.validate();
    MsgErro = e.reason;
    return e.errorCode == 0;
}

// The certificate of the signature itself gives the key: the check proves
// that the document is intact, not who signed it.
bool TDFeSSLXmlSignMsXml::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                              const std::string&, const std::string& SignatureNode,
                                              const std::string& SelectionNamespaces, const std::string&,
                                              const std::string&) {
    std::string no = SignatureNode, ns = SelectionNamespaces;
    AjustarParametrosMsXml(no, ns);
    const TUsoCOM com;
    IniciarCOM(com);
    msxml::TDOMDocument doc;
    doc.async = false;
    doc.validateOnParse = false;
    doc.preserveWhiteSpace = true;
    msxml::TXMLDigitalSignature dsig(*FpDFeSSL);
    if (!doc.loadXML(Decodificar(ConteudoXML))) {
        MsgErro = "Não foi possível carregar o arquivo.";
        return false;
    }
    doc.setProperty("SelectionNamespaces", ns);
    xmlNodePtr assinatura = doc.selectSingleNode(no);
    if (!assinatura) {
        MsgErro = "Não foi possível ler o nó de Assinatura (" + no + ")";
        return false;
    }
    dsig.setSignature(assinatura);
    // The query starts at the chosen signature, so with several signatures in the document the
    // certificate is taken from this one.
    xmlNodePtr certificado = doc.selectSingleNode(".//ds:KeyInfo/ds:X509Data/ds:X509Certificate", assinatura);
    if (!certificado) {
        MsgErro = "Erro ao ler <X509Data> da Assinatura";
        return false;
    }
    const msxml::PXMLDSigKey chave = dsig.createKeyFromNode(certificado);
    if (!chave) {
        MsgErro = "Erro obter a Chave Publica de <X509Certificate>";
        return false;
    }
    try {
        return dsig.verify(chave) != nullptr;
    } catch (const std::exception& e) {
        MsgErro = std::string("Erro ao verificar assinatura do arquivo: ") + e.what();
        return false;
    }
}

}  // namespace pdv
