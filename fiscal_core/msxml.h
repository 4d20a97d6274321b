// What stands in for the MSXML 5.0 objects the MSXML signers call: a DOM
// document (loading with its flags, "SelectionNamespaces", single-node
// selection, the parse error), a schema cache, and the digital-signature
// object that signs and verifies one signature element. It works over
// libxml2 and the libxml2 signer's canonical forms; digests and signatures go
// through the facade's certificate provider. Failures raise
// DOREvEZaRererevoz with a text that begins "MSXML: ".
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fiscal_core/capicom.h"
#include "fiscal_core/dfe_ssl_xml_sign_libxml2.h"
#include "platform/cert_store.h"

namespace pdv {
class TDFeSSL;
}

namespace pdv::msxml {

// Key-info modes of sign: what is written into KeyInfo.
inline constexpr int NOKEYINFO = 0;
inline constexpr int KEYVALUE = 1;
inline constexpr int CERTIFICATES = 2;
// The only key provider the key creation knows.
inline constexpr int PROV_RSA_FULL = 1;
inline constexpr const char* MS_ENHANCED_PROV = "Microsoft Enhanced Cryptographic Provider v1.0";

// A parse or validation error; errorCode 0 means none.
struct TParseError {
    int errorCode = 0;
    int line = 0;
    int linepos = 0;
    std::string reason;
};

// Parsed schemas by target namespace.
class TXMLSchemaCache {
  public:
    // Reads the schema file; it must declare `namespaceURI` as its target
    // namespace. Raises when it cannot be read or declares another.
    void add(const std::string& namespaceURI, const std::string& arquivo);
    // The schema of a namespace; none when none was added.
    std::shared_ptr<xmlSchema> Schema(const std::string& namespaceURI) const;

  private:
    std::map<std::string, std::shared_ptr<xmlSchema>> schemas_;
};
using PXMLSchemaCache = std::shared_ptr<TXMLSchemaCache>;

class TDOMDocument {
  public:
    // The library's defaults.
    bool async = true;
    bool validateOnParse = true;
    bool resolveExternals = false;
    bool preserveWhiteSpace = false;
    PXMLSchemaCache schemas;

    // Parses a UTF-8 text (a declared encoding is not applied: the text is
    // text already). Whatever the flags, no DTD is read, no entity expanded
    // and nothing fetched: a DOCTYPE is a parse error. Without
    // preserveWhiteSpace, blank text between elements is dropped. False, with
    // parseError, when it does not parse.
    bool loadXML(const std::string& texto);
    const TParseError& parseError() const { return erro_; }

    // "SelectionNamespaces": the prefix declarations (xmlns:p="uri" ...)
    // that selections may use. Other names, or a declaration list that does
    // not read, raise.
    void setProperty(const std::string& nome, const std::string& valor);

    // The first node, in document order, that the XPath expression selects
    // from `contexto` (the document when none); none when it selects
    // nothing. An expression that does not compile raises.
    xmlNodePtr selectSingleNode(const std::string& expressao, xmlNodePtr contexto = nullptr) const;

    // Validates the loaded document against the schema that `schemas` holds
    // for its root element's namespace; the first error, code 0 when valid.
    TParseError validate();

    // The document as text: the declaration (when the loaded text had one)
    // without its encoding, CR LF, then the nodes.
    std::string xml() const;
    xmlDocPtr Documento() const { return doc_.get(); }

  private:
    PXmlDoc doc_;
    TParseError erro_;
    bool declaracao_ = false;
    std::vector<std::pair<std::string, std::string>> prefixos_;
};

// A key: the certificate it belongs to, with its private part when it came
// from a key container.
class TXMLDSigKey {
  public:
    TXMLDSigKey(PCertContext certificado, bool privada) : cert_(std::move(certificado)), privada_(privada) {}
    const PCertContext& Certificado() const { return cert_; }
    bool Privada() const { return privada_; }

  private:
    PCertContext cert_;
    bool privada_;
};
using PXMLDSigKey = std::shared_ptr<TXMLDSigKey>;

// Sees every key creation from a provider (type and name), before it is
// judged. A test hook; none by default.
using TObservadorCSP = std::function<void(int tipo, const std::string& provedor)>;
void DefinirObservadorCSP(TObservadorCSP observador);

class TXMLDigitalSignature {
  public:
    // The key containers are those of the certificate `ssl` has loaded, and
    // `ssl` makes the digests and the signatures.
    explicit TXMLDigitalSignature(TDFeSSL& ssl) : ssl_(ssl) {}

    void setSignature(xmlNodePtr assinatura) { signature_ = assinatura; }
    xmlNodePtr signature() const { return signature_; }
    // A store whose certificates' keys the key creation finds first.
    void setStore(capicom::PStore store) { store_ = std::move(store); }

    // The key of a container: one of the store's certificates whose key
    // reports that container, provider type and name; else the loaded
    // certificate's container, which opens only with PROV_RSA_FULL and
    // MS_ENHANCED_PROV (another type raises "... provider type N not
    // supported ...", another name raises too). None when no container of
    // that name exists.
    PXMLDSigKey createKeyFromCSP(int tipo, const std::string& provedor, const std::string& container,
                                 int flags);
    // The public key of an X509Certificate element; none when it holds no
    // certificate.
    PXMLDSigKey createKeyFromNode(xmlNodePtr no);

    // Digests every Reference of the signature element (enveloped-signature
    // and Canonical XML 1.0 transforms; "#id" names the one element whose
    // Id is id, "" the whole document) and signs SignedInfo with the key.
    // With CERTIFICATES the key's certificate is added to KeyInfo/X509Data.
    // The key, or none for a key without its private part.
    PXMLDSigKey sign(const PXMLDSigKey& chave, int modoKeyInfo);
    // Checks every Reference's digest (a mismatch raises) and the signature
    // value under the key: the key when it holds, none when not.
    PXMLDSigKey verify(const PXMLDSigKey& chave);

  private:
    void ProcessarReferencias(bool assinar);

    TDFeSSL& ssl_;
    xmlNodePtr signature_ = nullptr;
    capicom::PStore store_;
};

}  // namespace pdv::msxml
