/*
 * Signs XML documents, checks them against a schema and verifies their signatures on top of
 * libxml2. Text goes through LerDocumentoXml, which starts the library once and yields null for
 * text it refuses. The node operations then find, remove or insert the signature and canonicalise
 * what is digested, while the digest and key work is left to the facade in FpDFeSSL. Parsed
 * schemas sit in a process-wide cache under a mutex, together with the marks of the files they
 * came from. Shutdown has to empty that cache before libxml2 itself is cleaned up.
 */
#include "fiscal_core/dfe_ssl_xml_sign_libxml2.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpathInternals.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/texto_xml.h"
#include "fiscal_core/viva_dfe_util.h"
#include "fiscal_core/xml_libxml2.h"
#include "platform/ao_sair.h"
#include "platform/codificacao.h"
#include "platform/errors.h"
#include "platform/texto.h"

namespace pdv {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNsXmlDSig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kErroParse = "Erro: Falha ao interpretar o XML \"xmlParseDoc\"";
constexpr const char* kErroRaiz = "Erro: Falha ao localizar o nó Raiz";

// libxml2 keeps its text as unsigned UTF-8 bytes; X and C only change the pointer type. They
// neither convert nor copy, so the result lives no longer than the argument.
const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// Cuts up to and including the first colon: "ds:Signature" gives "Signature", and a name without a
// prefix comes back unchanged. Needed because libxml2 keeps the local name and the namespace of a
// node apart.
std::string SemPrefixo(const std::string& nome) {
    const size_t p = nome.find(':');
    return p == std::string::npos ? nome : nome.substr(p + 1);
}

// Memory that libxml2 hands out must go back through xmlFree, not through delete or free.
struct TLiberarXml {
    void operator()(void* p) const { xmlFree(p); }
};
using PXmlTexto = std::unique_ptr<xmlChar, TLiberarXml>;
using PXmlTextoC = std::unique_ptr<char, TLiberarXml>;

// --- process set-up --------------------------------------------------------

std::once_flag gUmaVez;
// True between set-up and clean-up. FinalizarLibXml2 swaps it to false, so a second call, such as
// the one registered for process exit, does nothing.
std::atomic<bool> gIniciado{false};
xmlExternalEntityLoader gCarregadorPadrao = nullptr;

// The local files a schema parse reads, for the cache below.
thread_local std::vector<std::string>* tArquivosLidos = nullptr;

// Every external load of the process passes here: a URL with a scheme other
// than "file" (http, ftp, ...) is refused, so nothing is fetched from the
// network, whatever a schema's include or a document names.
xmlParserInputPtr CarregarSoArquivoLocal(const char* URL, const char* ID, xmlParserCtxtPtr ctxt) {
    if (URL == nullptr) return nullptr;
    const std::string url(URL);
    const size_t doisPontos = url.find(':');
    const size_t barra = url.find('/');
    if (doisPontos != std::string::npos && (barra == std::string::npos || doisPontos < barra)) {
        const std::string esquema = MinusculasPt(url.substr(0, doisPontos));
        if (esquema != "file") return nullptr;
    }
    // Set only while SchemaGuardado parses on this same thread; other loads are not recorded.
    if (tArquivosLidos) {
        std::string caminho = url;
        if (IniciaCom(MinusculasPt(caminho.substr(0, 7)), "file://")) caminho = caminho.substr(7);
        std::error_code ec;
        // The path is unescaped only when it does not exist as written, so a file whose real name
        // holds a percent sign is kept. "a%20b.xsd" is recorded as "a b.xsd".
        if (!fs::exists(caminho, ec)) {
            // An include resolved against its parent comes %-escaped.
            PXmlTextoC solto(xmlURIUnescapeString(caminho.c_str(), 0, nullptr));
            if (solto) caminho = solto.get();
        }
        // Recorded before the load is tried, so a file that cannot be opened is listed too. Its
        // mark then never counts as unchanged, and the schema is parsed again at the next request.
        tArquivosLidos->push_back(caminho);
    }
    // The default loader gets the URL as it came; the path worked out above serves the record
    // alone.
    return gCarregadorPadrao(URL, ID, ctxt);
}

// Keeps libxml2 from printing parse errors to stderr. LerDocumentoXml learns of a failure from the
// state of the context instead.
void IgnorarErro(void*, xmlErrorPtr) {}

// --- parsing -----------------------------------------------------------------

struct TEstadoLeitura {
    bool doctype = false;
};

// Stops the parser at the DOCTYPE, before any of its declarations is read.
void RecusarDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    // The context's _private field carries the TEstadoLeitura of the call in progress, so the flag
    // needs no global and parses on several threads do not mix.
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    static_cast<TEstadoLeitura*>(ctxt->_private)->doctype = true;
    xmlStopParser(ctxt);
}

[[noreturn]] void Levantar(const std::string& msg) { throw DOREvEZaRererevoz(msg); }

// Dumps the node with no indentation and no reformatting. The text is copied out before the buffer
// is freed on return.
std::string NoParaTexto(xmlDocPtr doc, xmlNodePtr no) {
    std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buf(xmlBufferCreate(), xmlBufferFree);
    if (!buf) throw std::bad_alloc();
    xmlNodeDump(buf.get(), doc, no, 0, 0);
    return std::string(C(xmlBufferContent(buf.get())), static_cast<size_t>(xmlBufferLength(buf.get())));
}

// --- schemas -------------------------------------------------------------------

struct TLiberarSchema {
    void operator()(xmlSchemaPtr s) const { xmlSchemaFree(s); }
};

// A file a parsed schema was read from, as it was then.
struct TMarcaArquivo {
    std::string caminho;
    fs::file_time_type quando;
    std::uintmax_t tamanho = 0;
};

// When the time or the size cannot be read, the size becomes the largest std::uintmax_t, which
// stands for an unreadable file. No exception leaves here for a missing file, as the error_code
// overloads are used.
TMarcaArquivo Marcar(const std::string& caminho) {
    std::error_code ec;
    TMarcaArquivo m{caminho, fs::last_write_time(caminho, ec), 0};
    if (!ec) m.tamanho = fs::file_size(caminho, ec);
    if (ec) m.tamanho = static_cast<std::uintmax_t>(-1);
    return m;
}

// An unreadable file counts as changed even if it was unreadable before. Time and size must both
// match: the same size with a newer time is a change.
bool Inalterado(const TMarcaArquivo& m) {
    const TMarcaArquivo agora = Marcar(m.caminho);
    return agora.tamanho != static_cast<std::uintmax_t>(-1) && agora.quando == m.quando &&
           agora.tamanho == m.tamanho;
}

// Parsing the layout schemas costs far more than validating a document, so
// each parsed schema is kept, keyed by its path, for as long as none of the
// files it was read from (the file and its includes and imports) changes.
struct TSchemaGuardado {
    // Shared, so that a validation still running keeps its schema alive when the entry is erased
    // or replaced.
    std::shared_ptr<xmlSchema> schema;
    std::vector<TMarcaArquivo> arquivos;
};

struct TCacheSchemas {
    // Guards itens; SchemaGuardado and FinalizarLibXml2 take it before touching the map.
    std::mutex mutex;
    std::map<std::string, TSchemaGuardado> itens;
};

// Never destroyed: FinalizarLibXml2 empties it before libxml2 is cleaned up.
TCacheSchemas& Cache() {
    static TCacheSchemas* cache = new TCacheSchemas;
    return *cache;
}

struct TErroCapturado {
    bool houve = false;
    int codigo = 0;
    std::string mensagem;
};

// Each call overwrites the one before, so after several errors the last one remains. The message
// is copied because its storage belongs to libxml2 and may be reused by the next error.
void CapturarErro(void* dados, xmlErrorPtr erro) {
    if (!erro) return;
    auto* e = static_cast<TErroCapturado*>(dados);
    e->houve = true;
    e->codigo = erro->code;
    e->mensagem = erro->message ? erro->message : "";
}

}  // namespace

// Returns the cached schema or parses and stores it; on failure it fills MsgErro, returns null and
// stores nothing. The lock is held through the parse, so two threads asking for the same new
// schema parse it once, while requests for other schemas wait as well.
std::shared_ptr<xmlSchema> SchemaGuardado(const std::string& ArqSchema, std::string& MsgErro) {
    TCacheSchemas& cache = Cache();
    std::lock_guard<std::mutex> trava(cache.mutex);
    auto it = cache.itens.find(ArqSchema);
    if (it != cache.itens.end()) {
        bool valido = true;
        // One changed file among the schema and its includes is enough to drop the entry. Once
        // valido is false the remaining files are no longer looked at.
        for (const auto& m : it->second.arquivos) valido = valido && Inalterado(m);
        if (valido) return it->second.schema;
        cache.itens.erase(it);
    }

    std::unique_ptr<xmlSchemaParserCtxt, void (*)(xmlSchemaParserCtxtPtr)> pctxt(
        xmlSchemaNewParserCtxt(ArqSchema.c_str()), xmlSchemaFreeParserCtxt);
    if (!pctxt) {
        MsgErro = "Error: não foi possivel criar um contexto de validação para o Schema";
        return nullptr;
    }
    TErroCapturado erroSchema;
    // The details captured here are not passed on: an invalid schema is reported with the fixed
    // text below. The handler also keeps the parser's messages off stderr.
    xmlSchemaSetParserStructuredErrors(pctxt.get(), CapturarErro, &erroSchema);
    std::vector<std::string> lidos;
    // Points the loader at a local vector for the length of this parse. It must be null again
    // before any return, or a later load on this thread would write into a vector that is gone.
    tArquivosLidos = &lidos;
    xmlSchemaPtr bruto = xmlSchemaParse(pctxt.get());
    tArquivosLidos = nullptr;
    if (!bruto) {
        MsgErro = "Erro: Schema inválido";
        return nullptr;
    }
    TSchemaGuardado g;
    g.schema = std::shared_ptr<xmlSchema>(bruto, TLiberarSchema());
    // The main file is marked explicitly and may also be in lidos; a duplicate just gets compared
    // twice.
    g.arquivos.push_back(Marcar(ArqSchema));
    for (const auto& l : lidos) g.arquivos.push_back(Marcar(l));
    cache.itens[ArqSchema] = g;
    return g.schema;
}

// --- set-up ------------------------------------------------------------------

void IniciarLibXml2() {
    std::call_once(gUmaVez, [] {
        xmlInitThreads();
        xmlInitParser();
        // The default loader must be saved before it is replaced, since CarregarSoArquivoLocal
        // forwards to it. Running this block twice would save our own loader and make it call
        // itself without end, hence the call_once.
        gCarregadorPadrao = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(CarregarSoArquivoLocal);
        gIniciado = true;
        std::atexit(FinalizarLibXml2);
    });
}

void FinalizarLibXml2() {
    // Does nothing when the library was never started or was already cleaned up. The set-up runs
    // once per process, so this belongs at the very end.
    if (!gIniciado.exchange(false)) return;
    {
        TCacheSchemas& cache = Cache();
        std::lock_guard<std::mutex> trava(cache.mutex);
        // Schemas are freed through libxml2, so they have to go while it is still up.
        cache.itens.clear();
    }
    xmlCleanupParser();
}

PXmlDoc LerDocumentoXml(const std::string& texto) {
    IniciarLibXml2();
    // xmlCtxtReadMemory takes the length as an int; a longer text is refused rather than cut by
    // the cast below.
    if (texto.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt) return nullptr;
    TEstadoLeitura estado;
    ctxt->_private = &estado;
    // Replaces the SAX callback libxml2 calls on meeting a DOCTYPE. It must be set before the read
    // starts.
    ctxt->sax->internalSubset = RecusarDoctype;
    ctxt->sax->serror = IgnorarErro;
    PXmlDoc doc(xmlCtxtReadMemory(ctxt.get(), texto.data(), static_cast<int>(texto.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_COMPACT));
    if (!ctxt->wellFormed || estado.doctype) return nullptr;
    // A second check on the finished tree: a document that still carries a DTD subset is refused
    // as well.
    if (doc && (doc->intSubset || doc->extSubset)) return nullptr;
    return doc;
}

// --- node operations -----------------------------------------------------------

void TDFeSSLXmlSignLibXml2::AjustarNoAssinatura(std::string& SignatureNode,
                                                std::string& SelectionNamespaces) {
    // Whatever the caller passed is overwritten, so "ds:Signature" or an empty name both end as
    // "Signature" in the XML-DSig namespace. The arguments are changed in place, which is why
    // callers hand in copies.
    if (SignatureNode != "Signature") SignatureNode = "Signature";
    if (SelectionNamespaces != kNsXmlDSig) SelectionNamespaces = kNsXmlDSig;
}

// Canonicalising a node set writes only the nodes in it, so attributes and namespace nodes are
// selected along with the elements and text. Elements of the same name are all taken: two matches
// in the document land in one set. An empty result raises.
PXmlNodeSet TDFeSSLXmlSignLibXml2::SelecionarNosElemento(xmlDocPtr doc, const std::string& nome) {
    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> ctx(xmlXPathNewContext(doc),
                                                                       xmlXPathFreeContext);
    if (!ctx) Levantar("Erro ao obter o contexto do XPath");
    // The name goes in as a variable, never spliced into the expression.
    xmlXPathRegisterVariable(ctx.get(), X("nome"), xmlXPathNewCString(SemPrefixo(nome).c_str()));
    std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> obj(
        xmlXPathEvalExpression(X("(//. | //@* | //namespace::*)[ancestor-or-self::*[local-name()=$nome]]"),
                               ctx.get()),
        xmlXPathFreeObject);
    if (!obj || obj->type != XPATH_NODESET) Levantar("Erro ao selecionar os elementos do XML.");
    PXmlNodeSet nos(obj->nodesetval);
    // The set now belongs to nos; without this line freeing the XPath object would free it a
    // second time.
    obj->nodesetval = nullptr;
    if (!nos || nos->nodeNr == 0) Levantar("Nenhum elemento encontrado");
    return nos;
}

std::string TDFeSSLXmlSignLibXml2::CanonizarElemento(xmlDocPtr doc, const std::string& nome) {
    PXmlNodeSet nos = SelecionarNosElemento(doc, nome);
    xmlChar* saida = nullptr;
    const int n = xmlC14NDocDumpMemory(doc, nos.get(), XML_C14N_1_0, nullptr, 0, &saida);
    // Takes ownership before the check below, so the buffer is released even when that check
    // raises.
    PXmlTexto guarda(saida);
    if (n < 0 || !saida) Levantar("Erro ao aplicar transformação C14N");
    return std::string(C(saida), static_cast<size_t>(n));
}

// With an empty ns the namespace is not looked at and the local name alone decides. With one
// given, an element without a namespace does not match.
bool TDFeSSLXmlSignLibXml2::NoCorresponde(xmlNodePtr no, const std::string& nome, const std::string& ns) {
    if (!no || !no->name || nome != C(no->name)) return false;
    if (!ns.empty()) return no->ns != nullptr && no->ns->href != nullptr && ns == C(no->ns->href);
    return true;
}

// Depth-first search in document order, starting with the node itself, so the outermost and
// earliest match wins. A blank name returns the starting node; no match returns null.
xmlNodePtr TDFeSSLXmlSignLibXml2::LocalizarElemento(xmlNodePtr no, const std::string& nome,
                                                    const std::string& ns) {
    if (!no) return nullptr;
    if (Trim(nome).empty() || NoCorresponde(no, nome, ns)) return no;
    for (xmlNodePtr filho = no->children; filho != nullptr; filho = filho->next) {
        if (xmlNodePtr r = LocalizarElemento(filho, nome, ns)) return r;
    }
    return nullptr;
}

xmlNodePtr TDFeSSLXmlSignLibXml2::LocalizarNoAssinatura(xmlDocPtr doc, std::string& SignatureNode,
                                                        const std::string& infElement,
                                                        std::string& SelectionNamespaces) {
    xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (!raiz) Levantar(kErroRaiz);
    AjustarNoAssinatura(SignatureNode, SelectionNamespaces);
    const std::string inf = SemPrefixo(infElement);

    xmlNodePtr inicio = raiz;
    if (!inf.empty()) {
        xmlNodePtr no = LocalizarElemento(raiz, inf, "");
        if (!no) Levantar(kErroRaiz);
        // The signature is expected beside the signed element, so the search starts at its parent.
        // When that element is the root, its parent is the document and the element itself is the
        // start.
        inicio = (no->parent && no->parent->type == XML_ELEMENT_NODE) ? no->parent : no;
    }
    // The signature is the last child, so a blank text after it hides it.
    for (xmlNodePtr base : {inicio, raiz}) {
        if (NoCorresponde(base->last, SignatureNode, SelectionNamespaces)) return base->last;
        for (xmlNodePtr irmao = base->next; irmao != nullptr; irmao = irmao->next)
            if (NoCorresponde(irmao, SignatureNode, SelectionNamespaces)) return irmao;
    }
    // Failure is an exception, never null; callers for which an absent signature is normal have to
    // catch it.
    Levantar("Erro: Falha ao localizar o nó de Assinatura");
}

// Text that cannot be parsed answers false, the same as a document without a signature.
bool TDFeSSLXmlSignLibXml2::PossuiAssinatura(const std::string& ConteudoXML, const std::string& SignatureNode,
                                             const std::string& infElement,
                                             const std::string& SelectionNamespaces) {
    IniciarLibXml2();
    PXmlDoc doc = LerDocumentoXml(ConteudoXML);
    if (!doc) return false;
    std::string sn = SignatureNode, ns = SelectionNamespaces;
    try {
        xmlNodePtr no = LocalizarNoAssinatura(doc.get(), sn, infElement, ns);
        return no != nullptr && sn == C(no->name);
    } catch (const DOREvEZaRererevoz&) {
        return false;
    }
}

xmlNodePtr TDFeSSLXmlSignLibXml2::InserirAssinatura(xmlDocPtr doc, const std::string& assinatura) {
    xmlNodePtr raiz = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (!raiz) Levantar(kErroRaiz);
    // The wrapper element lets the fragment be parsed as a document of its own. The copy made next
    // belongs to doc, so the nodes outlive temp.
    PXmlDoc temp = LerDocumentoXml("<a>" + assinatura + "</a>");
    if (!temp) Levantar(kErroParse);
    xmlNodePtr copia = xmlDocCopyNode(xmlDocGetRootElement(temp.get()), doc, 1);
    if (!copia) throw std::bad_alloc();
    xmlNodePtr filhos = copia->children;
    // Empties the wrapper before it is freed, since xmlFreeNode frees children too and these are
    // moving to the root.
    copia->children = copia->last = nullptr;
    xmlNodePtr ultimo = filhos ? xmlAddChildList(raiz, filhos) : nullptr;
    xmlFreeNode(copia);
    // The last node added, which is the Signature when the text ends with it; null when the text
    // was empty.
    return ultimo;
}

// --- signing -------------------------------------------------------------------

std::string TDFeSSLXmlSignLibXml2::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                                           const std::string& infElement, const std::string& SignatureNode,
                                           const std::string& SelectionNamespaces,
                                           const std::string& IdSignature, const std::string& IdAttr) {
    // The order of the steps matters: the old signature goes, the reference is digested, the
    // template is inserted and DigestValue filled, and only then is SignedInfo signed, because it
    // contains that digest.
    IniciarLibXml2();
    // Text without a UTF-8 declaration is parsed from a copy that has one. The flag is kept so
    // that Serializar knows whether the caller's text declared it.
    const bool declaraUtf8 = XMLDeclaraUTF8(ConteudoXML);
    const std::string declarado = declaraUtf8 ? std::string() : GarantirDeclaracaoUTF8(ConteudoXML);
    const std::string& xml = declaraUtf8 ? ConteudoXML : declarado;

    PXmlDoc doc = LerDocumentoXml(xml);
    if (!doc) Levantar(kErroParse);

    // A document is never signed twice: its signature goes first.
    {
        std::string sn = SignatureNode, ns = SelectionNamespaces;
        xmlNodePtr antiga = nullptr;
        // A document not yet signed raises here, which is the usual case, and antiga simply stays
        // null.
        try {
            antiga = LocalizarNoAssinatura(doc.get(), sn, infElement, ns);
        } catch (const DOREvEZaRererevoz&) {
        }
        if (antiga && sn == C(antiga->name)) {
            // Unlinked first, or the tree would keep pointers to freed memory.
            xmlUnlinkNode(antiga);
            xmlFreeNode(antiga);
        }
    }

    const std::string atributoId = IdAttr.empty() ? std::string("Id") : IdAttr;
    // Chooses what is digested: with an identifier, the one element that carries it; without one,
    // the elements named docElement.
    const std::string id = ExtrairURI(xml, atributoId);
    std::string referencia;
    if (!id.empty()) {
        // The element whose identifier the reference names, the first in
        // document order, and that one alone: two elements of the same name
        // would digest together.
        std::vector<xmlNodePtr> alvos;
        ElementosComId(xmlDocGetRootElement(doc.get()), SemPrefixo(infElement), atributoId, id, alvos, 1);
        if (alvos.empty()) Levantar("Nenhum elemento encontrado");
        TRecorte r;
        r.incluir = alvos.front();
        referencia = CanonizarRecorte(doc.get(), r);
    } else {
        referencia = CanonizarElemento(doc.get(), docElement);
    }

    const TSSLDgst dgst = FpDFeSSL->SSLDgst();
    const std::string digest = FpDFeSSL->CalcHash(referencia, dgst, TSSLHashOutput::outBase64, false);

    // Inserted after the reference was canonicalised, so the new signature is not part of its own
    // digest.
    xmlNodePtr assinatura = InserirAssinatura(doc.get(), MontarAssinaturaXml(id, true, IdSignature, dgst));

    xmlNodePtr digestValue = LocalizarElemento(assinatura, "DigestValue", "");
    if (!digestValue) Levantar("Node DigestValue não encontrado");
    xmlNodeSetContent(digestValue, X(digest.c_str()));

    xmlNodePtr signedInfo = LocalizarElemento(assinatura, "SignedInfo", "");
    if (!signedInfo) Levantar("Nenhum elemento encontrado");
    // Signs the canonical bytes of SignedInfo; the last argument, true, asks for a signature where
    // the call above asked for a plain digest. Changing anything inside SignedInfo after this
    // point would make the signature fail.
    const std::string valor =
        FpDFeSSL->CalcHash(CanonizarSubarvore(signedInfo), dgst, TSSLHashOutput::outBase64, true);
    xmlNodePtr signatureValue = LocalizarElemento(assinatura, "SignatureValue", "");
    if (!signatureValue) Levantar("Node SignatureValue não encontrado");
    xmlNodeSetContent(signatureValue, X(valor.c_str()));

    xmlNodePtr certificado = LocalizarElemento(assinatura, "X509Certificate", "");
    if (!certificado) Levantar("X509Certificate não encontrado");
    xmlNodeSetContent(certificado, X(FpDFeSSL->DadosCertificado().DERBase64().c_str()));

    // Only the line breaks of the serialiser go: those inside the signed
    // element are part of what was digested.
    return Serializar(doc.get(), declaraUtf8);
}

// --- validation ----------------------------------------------------------------

bool TDFeSSLXmlSignLibXml2::Validar(const std::string& ConteudoXML, const std::string& ArqSchema,
                                    std::string& MsgErro) {
    // Failures come back as false with a text in MsgErro, including std exceptions raised on the
    // way, so callers need not catch them.
    MsgErro.clear();
    try {
        IniciarLibXml2();
        PXmlDoc doc = LerDocumentoXml(ConteudoXML);
        if (!doc || !xmlDocGetRootElement(doc.get())) {
            MsgErro = kErroParse;
            return false;
        }
        std::shared_ptr<xmlSchema> schema = SchemaGuardado(ArqSchema, MsgErro);
        if (!schema) return false;
        std::unique_ptr<xmlSchemaValidCtxt, void (*)(xmlSchemaValidCtxtPtr)> vctxt(
            xmlSchemaNewValidCtxt(schema.get()), xmlSchemaFreeValidCtxt);
        if (!vctxt) {
            MsgErro = "Erro: Não foi possivel criar um contexto para o Schema";
            return false;
        }
        TErroCapturado erro;
        xmlSchemaSetValidStructuredErrors(vctxt.get(), CapturarErro, &erro);
        // Zero means valid; a positive code is a validation error and a negative one an internal
        // failure, and both end as false.
        if (xmlSchemaValidateDoc(vctxt.get(), doc.get()) == 0) return true;
        // Reports the last error captured, as code and message: code 7 with "abc" gives "7 - abc".
        MsgErro = erro.houve ? std::to_string(erro.codigo) + " - " + erro.mensagem
                             : std::string("Erro indefinido, ao validar o Documento com o Schema");
        return false;
    } catch (const std::exception& e) {
        MsgErro = e.what();
        return false;
    }
}

// --- verification --------------------------------------------------------------

// The check proves that the signed element is intact and that the signature
// was made with the key of the certificate the signature carries. That
// certificate is taken as it comes: this is integrity, not who signed.
bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                                const std::string& infElement,
                                                const std::string& SignatureNode,
                                                const std::string& SelectionNamespaces,
                                                const std::string& /*IdSignature*/,
                                                const std::string& IdAttr) {
    IniciarLibXml2();
    MsgErro.clear();
    // The company certificate is loaded again at its next use: a check loads
    // the certificate of the signature in its place.
    TAoSair descarregar([ssl = FpDFeSSL] {
        // Runs when the function is left, possibly while an exception is already passing through;
        // a second one escaping then would end the process.
        try {
            ssl->DescarregarCertificado();
        } catch (...) {
        }
    });

    PXmlDoc doc = LerDocumentoXml(ConteudoXML);
    if (!doc) {
        MsgErro = kErroParse;
        return false;
    }
    xmlNodePtr raiz = xmlDocGetRootElement(doc.get());
    if (!raiz) {
        MsgErro = kErroRaiz;
        return false;
    }
    std::string sn = SignatureNode, ns = SelectionNamespaces;
    // Raises when no signature is found, so callers must expect an exception as well as a false
    // result.
    xmlNodePtr assinatura = LocalizarNoAssinatura(doc.get(), sn, infElement, ns);
    // The algorithm comes from the signature itself, not from the facade's setting, so a document
    // signed with another digest can still be checked.
    const TSSLDgst dgst = ObterDigestDaAssinatura(NoParaTexto(doc.get(), assinatura));

    const std::string msgDigest = "DigestValue não confere. Conteúdo de \"" + infElement + "\" foi alterado";
    xmlNodePtr reference = LocalizarElemento(assinatura, "Reference", "");
    const std::string uri = reference ? Atributo(reference, "URI") : std::string();

    xmlNodePtr digestValue = LocalizarElemento(assinatura, "DigestValue", "");
    if (!digestValue) {
        MsgErro = "Node DigestValue não encontrado";
        return false;
    }
    std::string esperado;
    // Undecodable text leaves esperado empty, which is reported below as a digest that does not
    // match.
    try {
        esperado = Base64Decode(Conteudo(digestValue));
    } catch (const EConvertError&) {
    }

    // The reference: the element the URI names, or, for an empty URI, the
    // whole document; the signature itself is left out (enveloped).
    TRecorte recorte;
    recorte.excluir = assinatura;
    if (uri.empty()) {
        recorte.incluir = raiz;
    } else {
        const std::string inf = SemPrefixo(infElement);
        std::vector<xmlNodePtr> alvos;
        // "#X1" looks for the identifier "X1". A URI that does not start with "#" leaves alvos
        // empty and fails the check that follows.
        if (uri[0] == '#')
            ElementosComId(raiz, inf, IdAttr.empty() ? std::string("Id") : IdAttr, uri.substr(1), alvos);
        // Exactly one element carries the identifier, and it is the one the
        // signature was found beside: a second copy elsewhere (wrapping)
        // fails the check.
        if (alvos.size() != 1 || (!inf.empty() && alvos.front() != LocalizarElemento(raiz, inf, ""))) {
            MsgErro = msgDigest;
            return false;
        }
        recorte.incluir = alvos.front();
    }
    if (esperado.empty() ||
        !FpDFeSSL->ValidarHash(CanonizarRecorte(doc.get(), recorte), dgst, esperado, false)) {
        MsgErro = msgDigest;
        return false;
    }

    xmlNodePtr certificado = LocalizarElemento(assinatura, "X509Certificate", "");
    const std::string x509 = certificado ? Trim(Conteudo(certificado)) : std::string();
    // Has to come before the last ValidarHash, which checks the signature with the key of the
    // certificate loaded here.
    if (x509.empty() || !FpDFeSSL->CarregarCertificadoPublico(x509)) {
        MsgErro = "X509Certificate não encontrado";
        return false;
    }
    xmlNodePtr signedInfo = LocalizarElemento(assinatura, "SignedInfo", "");
    if (!signedInfo) Levantar("Nenhum elemento encontrado");
    const std::string bytesSignedInfo = CanonizarSubarvore(signedInfo);

    xmlNodePtr signatureValue = LocalizarElemento(assinatura, "SignatureValue", "");
    if (!signatureValue) {
        MsgErro = "Node SignatureValue não encontrado";
        return false;
    }
    std::string valor;
    try {
        valor = Base64Decode(Conteudo(signatureValue));
    } catch (const EConvertError&) {
        // From here on a false result leaves MsgErro empty, as it does when the signature does not
        // match; callers should decide by the return value and not by the text.
        return false;
    }
    if (valor.empty()) return false;
    return FpDFeSSL->ValidarHash(bytesSignedInfo, dgst, valor, true);
}

}  // namespace pdv
