/*
 * Loads XML into a libxml2 tree, queries, validates and serialises it, and creates or checks XML
 * digital signatures in it, behind an interface in the style of MSXML. A document is loaded first;
 * selectSingleNode then gives nodes inside it, and validate picks a schema from the cache by the
 * root's namespace. The signature object works on an element already in such a tree: a key comes
 * from createKeyFromCSP or createKeyFromNode, then sign or verify runs the references before it
 * touches the signature value. Parse and validation failures come back as TParseError, while
 * misuse and unsupported algorithms raise. The process-wide state declared here is the CSP
 * observer, guarded by its own mutex.
 */
#include "fiscal_core/msxml.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/schemasInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xpathInternals.h>
#include <openssl/evp.h>

#include <climits>
#include <mutex>

#include "fiscal_core/dfe_excecao.h"
#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/rotinas_certificado.h"
#include "fiscal_core/xml_libxml2.h"
#include "platform/codificacao.h"
#include "platform/errors.h"
#include "platform/texto.h"

namespace pdv::msxml {

namespace {

constexpr const char* kNsDSig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
// Of the two, only kC14N is accepted as the CanonicalizationMethod; a reference's Transform may
// name either one.
constexpr const char* kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
// The code of the errors libxml2 does not report: a refused DOCTYPE, a
// document whose namespace has no schema.
constexpr int kErroProprio = -1;

// Being noreturn, it lets functions such as DigestDoMetodo end on a call to it without a return
// value.
[[noreturn]] void Levantar(const std::string& msg) { throw DOREvEZaRererevoz("MSXML: " + msg); }

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// Allocated once and not destroyed, so the reference stays valid even while other static objects
// are torn down at exit.
std::mutex& MutexObservador() {
    static std::mutex& m = *new std::mutex;
    return m;
}
// Access it only while holding MutexObservador(); the function itself takes no lock.
TObservadorCSP& Observador() {
    static TObservadorCSP& o = *new TObservadorCSP;
    return o;
}

// --- parsing -------------------------------------------------------------------

struct TLeitura {
    // An errorCode of 0 means nothing has been recorded yet; both callbacks test it, so the first
    // error wins over the ones it triggers.
    TParseError erro;
    bool doctype = false;
};

// libxml2 hands the callback the parser context as its user data, and loadXML has stored the
// TLeitura in that context's _private. Warnings fall below XML_ERR_ERROR and are skipped, so they
// cannot occupy the single slot. int2 carries the column.
void GuardarPrimeiroErro(void* dados, xmlErrorPtr e) {
    auto ctxt = static_cast<xmlParserCtxtPtr>(dados);
    auto* leitura = static_cast<TLeitura*>(ctxt->_private);
    if (!e || leitura->erro.errorCode != 0 || e->level < XML_ERR_ERROR) return;
    leitura->erro = {e->code, e->line, e->int2, Trim(e->message ? e->message : "")};
}

// The parser stops at the DOCTYPE, before any of its declarations is read.
void RecusarDoctype(void* dados, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto ctxt = static_cast<xmlParserCtxtPtr>(dados);
    auto* leitura = static_cast<TLeitura*>(ctxt->_private);
    leitura->doctype = true;
    if (leitura->erro.errorCode == 0)
        leitura->erro = {kErroProprio, xmlSAX2GetLineNumber(ctxt), xmlSAX2GetColumnNumber(ctxt),
                         "DTD não é permitida"};
    // The refusal is recorded before stopping, and the separate doctype flag makes loadXML fail
    // even when an earlier error already holds the slot.
    xmlStopParser(ctxt);
}

// Silences XPath errors; selectSingleNode notices the failure by the null result and raises its
// own message.
void IgnorarErro(void*, xmlErrorPtr) {}

// "xmlns:p="uri"" declarations, quoted with ' or ", separated by blanks.
std::vector<std::pair<std::string, std::string>> LerPrefixos(const std::string& texto) {
    // For xmlns:n='u', "=" is at 7, so the prefix is the 1 character from 6 ("n"); the closing
    // quote is at 10, so the URI is the 1 character from 9 ("u") and the scan resumes at 11. A
    // blank text gives an empty list; a missing "=", quote or prefix raises.
    std::vector<std::pair<std::string, std::string>> r;
    size_t p = 0;
    const auto pularBrancos = [&] {
        while (p < texto.size() &&
               (texto[p] == ' ' || texto[p] == '\t' || texto[p] == '\r' || texto[p] == '\n'))
            ++p;
    };
    pularBrancos();
    while (p < texto.size()) {
        if (texto.compare(p, 6, "xmlns:") != 0) Levantar("SelectionNamespaces inválido: " + texto);
        const size_t igual = texto.find('=', p);
        if (igual == std::string::npos || igual + 1 >= texto.size())
            Levantar("SelectionNamespaces inválido: " + texto);
        const std::string prefixo = texto.substr(p + 6, igual - p - 6);
        const char aspa = texto[igual + 1];
        const size_t fim = (aspa == '"' || aspa == '\'') ? texto.find(aspa, igual + 2) : std::string::npos;
        if (prefixo.empty() || fim == std::string::npos) Levantar("SelectionNamespaces inválido: " + texto);
        r.emplace_back(prefixo, texto.substr(igual + 2, fim - igual - 2));
        p = fim + 1;
        pularBrancos();
    }
    return r;
}

// --- signature elements --------------------------------------------------------

bool EhDSig(xmlNodePtr no, const char* nome) {
    // Compares namespace and local name, so the prefix a document chose for its signature elements
    // makes no difference.
    return no && no->type == XML_ELEMENT_NODE && no->ns && no->ns->href &&
           std::string(C(no->ns->href)) == kNsDSig && std::string(C(no->name)) == nome;
}

// Looks at direct children only, in document order. A null parent gives an empty list, which lets
// ProcessarReferencias chain it onto an optional Transforms element.
std::vector<xmlNodePtr> Filhos(xmlNodePtr pai, const char* nome) {
    std::vector<xmlNodePtr> r;
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (EhDSig(n, nome)) r.push_back(n);
    return r;
}

xmlNodePtr Filho(xmlNodePtr pai, const char* nome) {
    const auto f = Filhos(pai, nome);
    return f.empty() ? nullptr : f.front();
}

xmlNodePtr FilhoExigido(xmlNodePtr pai, const char* nome) {
    xmlNodePtr n = Filho(pai, nome);
    if (!n) Levantar(std::string("elemento ") + nome + " não encontrado na assinatura");
    return n;
}

// A new element of the signature's namespace, under the prefix the
// signature element uses.
xmlNodePtr NovoElemento(xmlNodePtr assinatura, const char* nome) {
    // The node is not linked into the tree yet: the caller must attach it, or nothing will free it
    // with the document.
    xmlNodePtr n = xmlNewDocNode(assinatura->doc, assinatura->ns, X(nome), nullptr);
    if (!n) throw std::bad_alloc();
    return n;
}

TSSLDgst DigestDoMetodo(const std::string& algoritmo) {
    if (algoritmo == "http://www.w3.org/2000/09/xmldsig#sha1") return TSSLDgst::dgstSHA1;
    if (algoritmo == "http://www.w3.org/2001/04/xmlenc#sha256") return TSSLDgst::dgstSHA256;
    if (algoritmo == "http://www.w3.org/2001/04/xmlenc#sha512") return TSSLDgst::dgstSHA512;
    Levantar("método de digest não suportado: " + algoritmo);
}

TSSLDgst DigestDaAssinatura(const std::string& algoritmo) {
    if (algoritmo == "http://www.w3.org/2000/09/xmldsig#rsa-sha1") return TSSLDgst::dgstSHA1;
    if (algoritmo == "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256") return TSSLDgst::dgstSHA256;
    if (algoritmo == "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512") return TSSLDgst::dgstSHA512;
    Levantar("método de assinatura não suportado: " + algoritmo);
}

// The default branch serves dgstSHA1, the one remaining value DigestDaAssinatura can return.
const EVP_MD* MD(TSSLDgst d) {
    switch (d) {
        case TSSLDgst::dgstSHA256:
            return EVP_sha256();
        case TSSLDgst::dgstSHA512:
            return EVP_sha512();
        default:
            return EVP_sha1();
    }
}

// The one element the identifier names: its Id attribute, in any of the
// spellings documents use, holds it. None or several raise: a reference
// that could mean two elements proves nothing.
xmlNodePtr ElementoDoId(xmlDocPtr doc, const std::string& id) {
    std::vector<xmlNodePtr> achados;
    // All three spellings collect into the same list, so an Id on one element and an equal ID on
    // another count as two and raise.
    for (const char* atributo : {"Id", "ID", "id"})
        ElementosComId(xmlDocGetRootElement(doc), "", atributo, id, achados);
    if (achados.empty()) Levantar("o elemento da referência \"#" + id + "\" não foi encontrado");
    if (achados.size() > 1) Levantar("mais de um elemento tem o Id \"" + id + "\"");
    return achados.front();
}

// Text that is not Base64 becomes an empty value, so a malformed DigestValue ends as a mismatch
// and a malformed SignatureValue as a null result in verify, not as a conversion error.
std::string Base64OuVazio(const std::string& texto) {
    try {
        return Base64Decode(Trim(texto));
    } catch (const EConvertError&) {
        return {};
    }
}

}  // namespace

// Replaces the previous observer; an empty one turns the notification off, since createKeyFromCSP
// tests it before calling.
void DefinirObservadorCSP(TObservadorCSP observador) {
    std::lock_guard<std::mutex> lock(MutexObservador());
    Observador() = std::move(observador);
}

// --- schema cache ----------------------------------------------------------------

void TXMLSchemaCache::add(const std::string& namespaceURI, const std::string& arquivo) {
    std::string msg;
    std::shared_ptr<xmlSchema> schema = SchemaGuardado(arquivo, msg);
    if (!schema) Levantar("não foi possível ler o schema \"" + arquivo + "\": " + msg);
    // A schema with no target namespace is filed under "", the same key validate uses for a root
    // element without a namespace.
    const std::string alvo = schema->targetNamespace ? C(schema->targetNamespace) : "";
    if (alvo != namespaceURI)
        Levantar("o namespace \"" + namespaceURI + "\" não é o targetNamespace \"" + alvo +
                 "\" do schema \"" + arquivo + "\"");
    // Adding a namespace again replaces its earlier schema.
    schemas_[namespaceURI] = std::move(schema);
}

// Returns shared ownership, so a schema in use by validate survives being replaced in the cache;
// null when the namespace is not registered.
std::shared_ptr<xmlSchema> TXMLSchemaCache::Schema(const std::string& namespaceURI) const {
    const auto it = schemas_.find(namespaceURI);
    return it == schemas_.end() ? nullptr : it->second;
}

// --- DOM document ------------------------------------------------------------------

bool TDOMDocument::loadXML(const std::string& texto) {
    IniciarLibXml2();
    // The old document goes before parsing starts, so a failed load leaves none, and nodes
    // obtained from the previous one must no longer be used.
    doc_.reset();
    erro_ = {};
    const std::string inicio = TrimEsquerda(texto.substr(0, 64));
    // Remembered because xml() writes the declaration itself, and only when the source text had
    // one, with or without a UTF-8 byte order mark.
    declaracao_ = IniciaCom(inicio, "<?xml ") || IniciaCom(inicio, "\xEF\xBB\xBF<?xml ");
    TLeitura leitura;
    // xmlCtxtReadMemory takes the length as an int, so a longer text has to be refused before the
    // cast below.
    if (texto.size() > static_cast<size_t>(INT_MAX)) {
        erro_ = {XML_ERR_NO_MEMORY, 0, 0, "texto grande demais"};
        return false;
    }
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt) throw std::bad_alloc();
    // The callbacks reach leitura through this pointer. It is declared before ctxt, so it outlives
    // the context that refers to it.
    ctxt->_private = &leitura;
    ctxt->sax->internalSubset = RecusarDoctype;
    ctxt->sax->serror = GuardarPrimeiroErro;
    int opcoes = XML_PARSE_NONET;
    // Set preserveWhiteSpace before loading: without it blank nodes are dropped from the tree,
    // which changes the canonical text and with it any digest computed over it.
    if (!preserveWhiteSpace) opcoes |= XML_PARSE_NOBLANKS;
    // The encoding passed here overrides the one the declaration names, so the text must already
    // be UTF-8.
    PXmlDoc doc(xmlCtxtReadMemory(ctxt.get(), texto.data(), static_cast<int>(texto.size()), nullptr, "UTF-8",
                                  opcoes));
    // An undeclared prefix leaves libxml2's tree standing; here it fails
    // the load, as any error does.
    if (leitura.doctype || !ctxt->wellFormed || !ctxt->nsWellFormed || !doc ||
        (doc->intSubset || doc->extSubset)) {
        erro_ = leitura.erro;
        // Covers a rejection for which no error was recorded, so that a false result always comes
        // with a non-zero errorCode.
        if (erro_.errorCode == 0) erro_ = {XML_ERR_DOCUMENT_EMPTY, 1, 1, "Document is empty"};
        return false;
    }
    doc_ = std::move(doc);
    return true;
}

void TDOMDocument::setProperty(const std::string& nome, const std::string& valor) {
    if (nome != "SelectionNamespaces") Levantar("propriedade desconhecida: " + nome);
    // The text is parsed completely before the assignment: a malformed one raises and leaves the
    // former prefixes in place. A valid one replaces the whole list instead of adding to it.
    prefixos_ = LerPrefixos(valor);
}

xmlNodePtr TDOMDocument::selectSingleNode(const std::string& expressao, xmlNodePtr contexto) const {
    if (!doc_) Levantar("nenhum documento carregado");
    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> ctx(xmlXPathNewContext(doc_.get()),
                                                                       xmlXPathFreeContext);
    if (!ctx) throw std::bad_alloc();
    ctx->error = IgnorarErro;
    // Without a context node, relative expressions start at the document node, above the root
    // element.
    ctx->node = contexto ? contexto : reinterpret_cast<xmlNodePtr>(doc_.get());
    for (const auto& [prefixo, uri] : prefixos_)
        xmlXPathRegisterNs(ctx.get(), X(prefixo.c_str()), X(uri.c_str()));
    std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> r(
        xmlXPathEvalExpression(X(expressao.c_str()), ctx.get()), xmlXPathFreeObject);
    if (!r) Levantar("expressão XPath inválida: " + expressao);
    // An expression that yields a number, string or boolean gives null, just like one that matches
    // nothing; only an expression that fails to evaluate raises.
    if (r->type != XPATH_NODESET || !r->nodesetval || r->nodesetval->nodeNr == 0) return nullptr;
    // Freeing the XPath object releases the list, not the document's elements in it. The element
    // returned still belongs to doc_, so the caller must not free it.
    return r->nodesetval->nodeTab[0];
}

// An errorCode of 0 means valid. A document whose namespace has no schema, or a missing cache, is
// reported as an error result and does not raise.
TParseError TDOMDocument::validate() {
    if (!doc_) Levantar("nenhum documento carregado");
    xmlNodePtr raiz = xmlDocGetRootElement(doc_.get());
    const std::string ns = raiz && raiz->ns && raiz->ns->href ? C(raiz->ns->href) : "";
    std::shared_ptr<xmlSchema> schema = schemas ? schemas->Schema(ns) : nullptr;
    if (!schema) return {kErroProprio, 0, 0, "nenhum schema para o namespace \"" + ns + "\""};
    std::unique_ptr<xmlSchemaValidCtxt, void (*)(xmlSchemaValidCtxtPtr)> v(
        xmlSchemaNewValidCtxt(schema.get()), xmlSchemaFreeValidCtxt);
    if (!v) throw std::bad_alloc();
    TParseError primeiro;
    xmlSchemaSetValidStructuredErrors(
        v.get(),
        [](void* dados, xmlErrorPtr e) {
            auto* p = static_cast<TParseError*>(dados);
            if (e && p->errorCode == 0 && e->level >= XML_ERR_ERROR)
                *p = {e->code, e->line, e->int2, Trim(e->message ? e->message : "")};
        },
        &primeiro);
    const int r = xmlSchemaValidateDoc(v.get(), doc_.get());
    if (r == 0) return {};
    // A non-zero result without a reported error, such as an internal failure of the validator,
    // still has to return something other than 0; r itself becomes the code.
    if (primeiro.errorCode == 0) primeiro = {r, 0, 0, "Erro indefinido, ao validar o Documento com o Schema"};
    return primeiro;
}

std::string TDOMDocument::xml() const {
    if (!doc_) return {};
    std::string r;
    if (declaracao_) {
        // Rebuilt without an encoding: a source starting <?xml version="1.0" encoding="UTF-8"?>
        // comes back as <?xml version="1.0"?> and a line break. The standalone field is 1 or 0
        // only when the source stated it, and other values write nothing.
        r = std::string("<?xml version=\"") + (doc_->version ? C(doc_->version) : "1.0") + "\"";
        if (doc_->standalone == 1) r += " standalone=\"yes\"";
        if (doc_->standalone == 0) r += " standalone=\"no\"";
        r += "?>\r\n";
    }
    return r + Serializar(doc_.get(), false);
}

// --- digital signature --------------------------------------------------------------

PXMLDSigKey TXMLDigitalSignature::createKeyFromCSP(int tipo, const std::string& provedor,
                                                   const std::string& container, int) {
    {
        // The observer is copied under the lock and called after releasing it; the mutex is not
        // recursive, so an observer that calls DefinirObservadorCSP would otherwise deadlock. It
        // runs before the lookup, so requests that fail later are notified too.
        TObservadorCSP o;
        {
            std::lock_guard<std::mutex> lock(MutexObservador());
            o = Observador();
        }
        if (o) o(tipo, provedor);
    }
    // An assigned store is searched first, with items counted from 1. Container, provider type and
    // provider name must all match; certificates without a key are passed over before their key
    // information is read.
    if (store_) {
        for (int i = 1; i <= store_->Count(); ++i) {
            const capicom::PCertificado cert = store_->Item(i);
            if (!cert->Contexto() || !cert->Contexto()->TemChave()) continue;
            const capicom::TChavePrivadaInfo info = cert->PrivateKey();
            if (info.ContainerName == container && info.ProviderType == tipo && info.ProviderName == provedor)
                return std::make_shared<TXMLDSigKey>(cert->Contexto(), true);
        }
    }
    if (tipo != PROV_RSA_FULL)
        Levantar("CreateKeyFromCSP: provider type " + std::to_string(tipo) +
                 " not supported (tipo de provedor não suportado; use 1, \"" + MS_ENHANCED_PROV + "\")");
    if (provedor != MS_ENHANCED_PROV) Levantar("o provedor \"" + provedor + "\" não foi encontrado");
    const PCertContext cert = ssl_.CertContextWinApi();
    // Outside the store the only candidate is the certificate loaded in ssl_. A different
    // container gives null, whereas an unsupported provider has already raised above.
    if (!cert || !cert->TemChave() || InfoProvedor(cert).container != container) return nullptr;
    return std::make_shared<TXMLDSigKey>(cert, true);
}

PXMLDSigKey TXMLDigitalSignature::createKeyFromNode(xmlNodePtr no) {
    if (!EhDSig(no, "X509Certificate")) return nullptr;
    ossl::X509Ptr x509 = X509DeBase64(Trim(Conteudo(no)));
    if (!x509) return nullptr;
    // Built with no private key and marked as not private, so this key serves verify, while sign
    // answers it with null.
    return std::make_shared<TXMLDSigKey>(
        std::make_shared<TCertContext>(std::move(x509), std::vector<ossl::X509Ptr>{}, nullptr), false);
}

// Computes the digest of each reference and either writes it into DigestValue (assinar) or
// compares it with the one there. It must run before SignedInfo is hashed when signing, because
// the DigestValue elements lie inside SignedInfo and are covered by the signature.
void TXMLDigitalSignature::ProcessarReferencias(bool assinar) {
    xmlNodePtr signedInfo = FilhoExigido(signature_, "SignedInfo");
    const std::string c14n = Atributo(FilhoExigido(signedInfo, "CanonicalizationMethod"), "Algorithm");
    if (c14n != kC14N) Levantar("método de canonização não suportado: " + c14n);
    const std::vector<xmlNodePtr> referencias = Filhos(signedInfo, "Reference");
    if (referencias.empty()) Levantar("elemento Reference não encontrado na assinatura");
    for (xmlNodePtr ref : referencias) {
        // An empty URI means the root element; "#A1" looks for the element whose Id is "A1";
        // anything else, such as an external address, raises.
        const std::string uri = Atributo(ref, "URI");
        TRecorte recorte;
        if (uri.empty())
            recorte.incluir = xmlDocGetRootElement(signature_->doc);
        else if (uri[0] == '#')
            recorte.incluir = ElementoDoId(signature_->doc, uri.substr(1));
        else
            Levantar("referência não suportada: \"" + uri + "\"");
        for (xmlNodePtr t : Filhos(Filho(ref, "Transforms"), "Transform")) {
            const std::string alg = Atributo(t, "Algorithm");
            // The enveloped transform leaves this signature out of the digested content; otherwise
            // filling in its values would change the very text that was digested. The C14N
            // transform needs no action, since CanonizarRecorte runs whichever transforms are
            // listed.
            if (alg == kEnveloped)
                recorte.excluir = signature_;
            else if (alg != kC14N)
                Levantar("transformação não suportada: " + alg);
        }
        const TSSLDgst dgst = DigestDoMetodo(Atributo(FilhoExigido(ref, "DigestMethod"), "Algorithm"));
        xmlNodePtr valor = FilhoExigido(ref, "DigestValue");
        const std::string digest =
            ssl_.CalcHash(CanonizarRecorte(signature_->doc, recorte), dgst, TSSLHashOutput::outBinary, false);
        if (assinar)
            xmlNodeSetContent(valor, X(Base64Encode(digest).c_str()));
        else if (Base64OuVazio(Conteudo(valor)) != digest)
            Levantar("o DigestValue da referência \"" + uri + "\" não confere com o conteúdo");
    }
}

PXMLDSigKey TXMLDigitalSignature::sign(const PXMLDSigKey& chave, int modoKeyInfo) {
    if (!signature_) Levantar("o elemento de assinatura não foi definido");
    // A missing or public-only key gives null with the tree untouched; structural problems raise
    // instead, possibly after some digests have been written.
    if (!chave || !chave->Privada()) return nullptr;
    // The key signs through the facade, with the certificate it has loaded.
    if (NumeroSerieCertificado(chave->Certificado()) != NumeroSerieCertificado(ssl_.CertContextWinApi()))
        Levantar("a chave não é a do certificado carregado");
    ProcessarReferencias(true);

    xmlNodePtr signedInfo = FilhoExigido(signature_, "SignedInfo");
    const TSSLDgst dgst =
        DigestDaAssinatura(Atributo(FilhoExigido(signedInfo, "SignatureMethod"), "Algorithm"));
    // SignedInfo is canonicalised only now, with its digests filled in. The final argument asks
    // for a signature, where ProcessarReferencias asks for a plain hash.
    const std::string valor =
        ssl_.CalcHash(CanonizarSubarvore(signedInfo), dgst, TSSLHashOutput::outBase64, true);
    xmlNodePtr signatureValue = FilhoExigido(signature_, "SignatureValue");
    xmlNodeSetContent(signatureValue, X(valor.c_str()));

    if (modoKeyInfo & CERTIFICATES) {
        xmlNodePtr keyInfo = Filho(signature_, "KeyInfo");
        // KeyInfo goes directly after SignatureValue, the order the XML signature format requires,
        // and is created only when absent.
        if (!keyInfo) keyInfo = xmlAddNextSibling(signatureValue, NovoElemento(signature_, "KeyInfo"));
        xmlNodePtr dados = Filho(keyInfo, "X509Data");
        if (!dados) dados = xmlAddChild(keyInfo, NovoElemento(signature_, "X509Data"));
        // Added after those already there, as each signing does.
        xmlNodePtr certificado = xmlAddChild(dados, NovoElemento(signature_, "X509Certificate"));
        xmlNodeSetContent(certificado, X(CertificadoDERBase64(chave->Certificado()).c_str()));
    }
    return chave;
}

// The key is taken as given (from the signature's own certificate, by the
// signers): the check proves integrity, not who signed.
PXMLDSigKey TXMLDigitalSignature::verify(const PXMLDSigKey& chave) {
    // There are three outcomes: a missing element, unsupported algorithm or digest mismatch
    // raises; an empty or non-matching SignatureValue returns null; a match returns the key passed
    // in. Callers must handle both the exception and the null.
    if (!signature_) Levantar("o elemento de assinatura não foi definido");
    if (!chave || !chave->Certificado()) Levantar("nenhuma chave para verificar a assinatura");
    ProcessarReferencias(false);

    xmlNodePtr signedInfo = FilhoExigido(signature_, "SignedInfo");
    const TSSLDgst dgst =
        DigestDaAssinatura(Atributo(FilhoExigido(signedInfo, "SignatureMethod"), "Algorithm"));
    const std::string digest =
        ssl_.CalcHash(CanonizarSubarvore(signedInfo), dgst, TSSLHashOutput::outBinary, false);
    const std::string valor = Base64OuVazio(Conteudo(FilhoExigido(signature_, "SignatureValue")));
    if (valor.empty()) return nullptr;
    // The digest is already computed, so MD(dgst) only tells the check which algorithm produced
    // it; SignedInfo is not hashed a second time.
    return VerificarAssinaturaDigest(chave->Certificado()->Certificado(), MD(dgst), digest, valor) ? chave
                                                                                                   : nullptr;
}

}  // namespace pdv::msxml
