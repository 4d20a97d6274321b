#include "fiscal_core/analisador_xml.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <map>
#include <memory>
#include <new>

#include "fiscal_core/dfe_ssl_xml_sign_libxml2.h"
#include "fiscal_core/xml_libxml2.h"
#include "platform/texto.h"

namespace pdv {

std::string ErroAnaliseXML(std::string_view xml) {
    if (xml.size() > static_cast<std::size_t>(INT_MAX)) return "Documento grande demais";
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt) return "Sem memória para analisar o XML";
    // No DTD loaded, no entity substituted, nothing fetched, nothing printed.
    const int opcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr doc =
        xmlCtxtReadMemory(ctxt.get(), xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, opcoes);
    std::string erro;
    if (!doc || !ctxt->wellFormed) {
        const xmlError* e = xmlCtxtGetLastError(ctxt.get());
        erro = e && e->message ? Trim(e->message) : "XML mal formado";
        if (e && e->line > 0) erro += " (linha " + std::to_string(e->line) + ")";
    }
    if (doc) xmlFreeDoc(doc);
    return erro;
}

namespace {

const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

void IgnorarErro(void*, xmlErrorPtr) {}

// Where the elements of the looked-for name stand in the text, noted while
// the tree is built.
struct TLeitura {
    std::string_view texto;
    std::string nome;
    bool doctype = false;
    std::map<xmlNodePtr, TTrechoXML> trechos;
};

TLeitura& Leitura(void* ctx) { return *static_cast<TLeitura*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }

std::size_t Posicao(void* ctx) {
    const xmlParserInputPtr in = static_cast<xmlParserCtxtPtr>(ctx)->input;
    return in->consumed + static_cast<std::size_t>(in->cur - in->base);
}

// Stops the parser at the DOCTYPE, before any of its declarations is read.
void PararNoDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    Leitura(ctx).doctype = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

// Called with the input at the end of the start tag; no "<" stands inside a
// start tag (not even in an attribute value), so the nearest one before is
// where it begins.
void InicioElemento(void* ctx, const xmlChar* local, const xmlChar* prefixo, const xmlChar* uri, int nNs,
                    const xmlChar** ns, int nAtributos, int nPadrao, const xmlChar** atributos) {
    xmlSAX2StartElementNs(ctx, local, prefixo, uri, nNs, ns, nAtributos, nPadrao, atributos);
    TLeitura& l = Leitura(ctx);
    xmlNodePtr no = static_cast<xmlParserCtxtPtr>(ctx)->node;
    if (!no || l.nome != C(local)) return;
    const std::size_t inicio = l.texto.rfind('<', Posicao(ctx));
    if (inicio == std::string_view::npos) return;
    // Nothing may unwind through the parser's own frames.
    try {
        l.trechos[no].inicio = inicio;
    } catch (...) {
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
    }
}

// Called with the input just past the end tag (or the "/>").
void FimElemento(void* ctx, const xmlChar* local, const xmlChar* prefixo, const xmlChar* uri) {
    TLeitura& l = Leitura(ctx);
    xmlNodePtr no = static_cast<xmlParserCtxtPtr>(ctx)->node;
    const auto t = l.trechos.find(no);
    if (t != l.trechos.end()) t->second.fim = Posicao(ctx);
    xmlSAX2EndElementNs(ctx, local, prefixo, uri);
}

// A parsed text, with where its elements named `nome` stand in it.
struct TAnalise {
    PXmlDoc doc;
    std::map<xmlNodePtr, TTrechoXML> trechos;
};

TAnalise Analisar(std::string_view xml, const std::string& nome) {
    IniciarLibXml2();
    TAnalise a;
    if (xml.empty() || xml.size() > static_cast<std::size_t>(INT_MAX)) return a;
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(
        xmlCreateMemoryParserCtxt(xml.data(), static_cast<int>(xml.size())), xmlFreeParserCtxt);
    if (!ctxt) return a;
    xmlCtxtUseOptions(ctxt.get(),
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC);
    TLeitura leitura;
    leitura.texto = xml;
    leitura.nome = nome;
    ctxt->_private = &leitura;
    ctxt->sax->internalSubset = PararNoDoctype;
    ctxt->sax->startElementNs = InicioElemento;
    ctxt->sax->endElementNs = FimElemento;
    ctxt->sax->serror = IgnorarErro;
    xmlParseDocument(ctxt.get());
    PXmlDoc doc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    ctxt->_private = nullptr;
    if (!ctxt->wellFormed || leitura.doctype || !doc || doc->intSubset) return a;
    a.doc = std::move(doc);
    a.trechos = std::move(leitura.trechos);
    return a;
}

// Depth-first from `no` and its following siblings.
xmlNodePtr ProcurarElemento(xmlNodePtr no, const std::string& nome, const std::string& ns) {
    for (; no != nullptr; no = no->next) {
        if (no->type != XML_ELEMENT_NODE) continue;
        const bool mesmoNs = no->ns != nullptr && no->ns->href != nullptr && ns == C(no->ns->href);
        if (mesmoNs && nome == C(no->name)) return no;
        if (xmlNodePtr r = ProcurarElemento(no->children, nome, ns)) return r;
    }
    return nullptr;
}

xmlNodePtr Elemento(const TAnalise& a, const std::string& nome, const std::string& ns) {
    return a.doc ? ProcurarElemento(xmlDocGetRootElement(a.doc.get()), nome, ns) : nullptr;
}

// Every namespace prefix its ancestors declare is declared again on the
// element itself: its text then means the same on its own.
bool NadaHerdado(xmlNodePtr no) {
    for (xmlNodePtr acima = no->parent; acima != nullptr && acima->type == XML_ELEMENT_NODE;
         acima = acima->parent)
        for (xmlNsPtr d = acima->nsDef; d != nullptr; d = d->next) {
            bool redeclarado = false;
            for (xmlNsPtr p = no->nsDef; p != nullptr && !redeclarado; p = p->next)
                redeclarado = xmlStrEqual(p->prefix, d->prefix);
            if (!redeclarado) return false;
        }
    return true;
}

// The copy declares on itself the namespaces it takes from outside, and
// none of those it does not use.
PXmlDoc DocumentoProprio(xmlNodePtr no) {
    PXmlDoc proprio(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    xmlNodePtr copia = proprio ? xmlDocCopyNode(no, proprio.get(), 1) : nullptr;
    if (!copia) throw std::bad_alloc();
    xmlDocSetRootElement(proprio.get(), copia);
    return proprio;
}

// ElementoXML of the element `no` of the parsed text.
std::string TextoProprio(std::string_view xml, const TAnalise& a, xmlNodePtr no) {
    const auto t = a.trechos.find(no);
    if (t != a.trechos.end() && t->second.inicio < t->second.fim && t->second.fim <= xml.size() &&
        NadaHerdado(no))
        return std::string(xml.substr(t->second.inicio, t->second.fim - t->second.inicio));
    return Serializar(DocumentoProprio(no).get(), false);
}

}  // namespace

std::optional<TTrechoXML> LocalizarElementoXML(std::string_view xml, const std::string& nome,
                                               const std::string& ns, std::string* proprio) {
    const TAnalise a = Analisar(xml, nome);
    xmlNodePtr no = Elemento(a, nome, ns);
    const auto t = no ? a.trechos.find(no) : a.trechos.end();
    if (t == a.trechos.end() || t->second.inicio >= t->second.fim || t->second.fim > xml.size())
        return std::nullopt;
    TTrechoXML r = t->second;
    r.raiz = no == xmlDocGetRootElement(a.doc.get());
    if (proprio) *proprio = TextoProprio(xml, a, no);
    return r;
}

std::string ElementoXML(std::string_view xml, const std::string& nome, const std::string& ns) {
    const TAnalise a = Analisar(xml, nome);
    xmlNodePtr no = Elemento(a, nome, ns);
    return no ? TextoProprio(xml, a, no) : std::string();
}

bool TextoDoElemento(std::string_view xml, const std::string& nome, const std::string& ns) {
    const std::string fecho = "</" + nome + ">";
    if (xml.size() < nome.size() + 1 + fecho.size() || xml[0] != '<' ||
        xml.compare(1, nome.size(), nome) != 0 || !xml.ends_with(fecho))
        return false;
    auto espaco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // The start tag's attributes, up to its ">": a ">" may stand inside a
    // value, so the values are skipped by their quotes.
    std::size_t p = 1 + nome.size();
    if (p >= xml.size() || (!espaco(xml[p]) && xml[p] != '>')) return false;
    bool declarado = false;
    for (;;) {
        while (p < xml.size() && espaco(xml[p])) ++p;
        if (p >= xml.size()) return false;
        if (xml[p] == '>') return declarado;
        const std::size_t ini = p;
        while (p < xml.size() && !espaco(xml[p]) && xml[p] != '=' && xml[p] != '>' && xml[p] != '/') ++p;
        const std::string_view atributo = xml.substr(ini, p - ini);
        while (p < xml.size() && espaco(xml[p])) ++p;
        if (atributo.empty() || p >= xml.size() || xml[p] != '=') return false;
        ++p;
        while (p < xml.size() && espaco(xml[p])) ++p;
        if (p >= xml.size() || (xml[p] != '"' && xml[p] != '\'')) return false;
        const std::size_t fim = xml.find(xml[p], p + 1);
        if (fim == std::string_view::npos) return false;
        if (atributo == "xmlns") declarado = xml.substr(p + 1, fim - p - 1) == ns;
        p = fim + 1;
    }
}

std::string FormaCanonicaElementoXML(std::string_view xml, const std::string& nome, const std::string& ns) {
    const TAnalise a = Analisar(xml, nome);
    xmlNodePtr no = Elemento(a, nome, ns);
    return no ? CanonizarRecorte(DocumentoProprio(no).get(), TRecorte{}) : std::string();
}

}  // namespace pdv
