#include "fiscal_core/xml_libxml2.h"

#include <libxml/c14n.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>

#include <memory>
#include <new>

#include "fiscal_core/dfe_excecao.h"

namespace pdv {

namespace {

const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

int NoVisivel(void* dados, xmlNodePtr no, xmlNodePtr pai) {
    const auto* r = static_cast<const TRecorte*>(dados);
    // Attributes and namespace nodes belong where their element is.
    xmlNodePtr n = (no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE) ? pai : no;
    bool dentro = r->incluir == nullptr;
    for (; n != nullptr; n = n->parent) {
        if (n == r->excluir) return 0;
        if (n == r->incluir) dentro = true;
    }
    return dentro ? 1 : 0;
}

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

using PXmlTexto = std::unique_ptr<xmlChar, void (*)(void*)>;

bool AtributoVale(xmlNodePtr no, const std::string& nome, const std::string& valor) {
    return xmlHasProp(no, X(nome.c_str())) != nullptr && Atributo(no, nome) == valor;
}

// Canonical XML 1.0 of the document, or of the nodes `visivel` accepts.
std::string Canonizar(xmlDocPtr doc, xmlC14NIsVisibleCallback visivel, void* dados) {
    xmlOutputBufferPtr saida = xmlAllocOutputBuffer(nullptr);
    if (!saida) throw DOREvEZaRererevoz("Erro ao aplicar transformação C14N");
    const int r = xmlC14NExecute(doc, visivel, dados, XML_C14N_1_0, nullptr, 0, saida);
    std::string bytes;
    if (r >= 0 && xmlOutputBufferGetSize(saida) > 0)
        bytes.assign(C(xmlOutputBufferGetContent(saida)), xmlOutputBufferGetSize(saida));
    xmlOutputBufferClose(saida);
    if (bytes.empty()) throw DOREvEZaRererevoz("Erro ao aplicar transformação C14N");
    return bytes;
}

}  // namespace

std::string Atributo(xmlNodePtr no, const std::string& nome) {
    PXmlTexto t(xmlGetProp(no, X(nome.c_str())), xmlFree);
    return t ? C(t.get()) : std::string();
}

std::string Conteudo(xmlNodePtr no) {
    PXmlTexto t(xmlNodeGetContent(no), xmlFree);
    return t ? C(t.get()) : std::string();
}

std::string CanonizarRecorte(xmlDocPtr doc, const TRecorte& recorte) {
    return Canonizar(doc, NoVisivel, const_cast<TRecorte*>(&recorte));
}

std::string CanonizarSubarvore(xmlNodePtr no) {
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> proprio(xmlNewDoc(X("1.0")), xmlFreeDoc);
    xmlNodePtr copia = proprio ? xmlDocCopyNode(no, proprio.get(), 1) : nullptr;
    if (!copia) throw std::bad_alloc();
    xmlDocSetRootElement(proprio.get(), copia);
    // What the canonical form of a part of a document writes on the part's
    // top element, the copy's root carries: every namespace in scope there
    // (xmlNewNs skips a prefix the copy declares itself) and the nearest
    // xml: attribute of each name among its ancestors.
    std::unique_ptr<xmlNsPtr, void (*)(void*)> emEscopo(xmlGetNsList(no->doc, no), xmlFree);
    for (xmlNsPtr* ns = emEscopo.get(); ns != nullptr && *ns != nullptr; ++ns)
        xmlNewNs(copia, (*ns)->href, (*ns)->prefix);
    for (xmlNodePtr acima = no->parent; acima != nullptr && acima->type == XML_ELEMENT_NODE;
         acima = acima->parent)
        for (xmlAttrPtr a = acima->properties; a != nullptr; a = a->next) {
            if (!a->ns || !xmlStrEqual(a->ns->href, XML_XML_NAMESPACE) ||
                xmlHasNsProp(copia, a->name, XML_XML_NAMESPACE))
                continue;
            PXmlTexto valor(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a)), xmlFree);
            if (!xmlSetNsProp(copia, xmlSearchNs(proprio.get(), copia, X("xml")), a->name,
                              valor ? valor.get() : X("")))
                throw std::bad_alloc();
        }
    return Canonizar(proprio.get(), nullptr, nullptr);
}

void ElementosComId(xmlNodePtr no, const std::string& nome, const std::string& atributo,
                    const std::string& valor, std::vector<xmlNodePtr>& achados) {
    for (; no != nullptr; no = no->next) {
        if (no->type != XML_ELEMENT_NODE) continue;
        if ((nome.empty() || nome == C(no->name)) && AtributoVale(no, atributo, valor)) achados.push_back(no);
        ElementosComId(no->children, nome, atributo, valor, achados);
    }
}

std::string Serializar(xmlDocPtr doc, bool comDeclaracao) {
    std::string r;
    if (comDeclaracao) {
        r = std::string("<?xml version=\"") + (doc->version ? C(doc->version) : "1.0") + "\" encoding=\"" +
            (doc->encoding ? C(doc->encoding) : "UTF-8") + "\"";
        if (doc->standalone == 1) r += " standalone=\"yes\"";
        if (doc->standalone == 0) r += " standalone=\"no\"";
        r += "?>";
    }
    std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buf(xmlBufferCreate(), xmlBufferFree);
    if (!buf) throw std::bad_alloc();
    xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buf.get(), "UTF-8", XML_SAVE_NO_EMPTY | XML_SAVE_NO_DECL);
    if (!ctx) throw std::bad_alloc();
    for (xmlNodePtr n = doc->children; n != nullptr; n = n->next) xmlSaveTree(ctx, n);
    xmlSaveClose(ctx);
    r.append(C(xmlBufferContent(buf.get())), static_cast<size_t>(xmlBufferLength(buf.get())));
    return r;
}

}  // namespace pdv
