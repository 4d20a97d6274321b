#include "fiscal_core/xml_libxml2.h"

#include <libxml/c14n.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "fiscal_core/dfe_excecao.h"
#include "fiscal_core/entidades_xml.h"

namespace pdv {

namespace {

const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// A node's text, empty when it has none.
const char* Texto(const xmlChar* t) { return t ? C(t) : ""; }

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

// Appends `t` to `s`, each character of `especiais` replaced by its
// reference.
void AcrescentarEscapado(std::string& s, const xmlChar* t, const char* especiais,
                         const char* (*referencia)(char)) {
    if (!t) return;
    for (const char* p = C(t);;) {
        const std::size_t n = std::strcspn(p, especiais);
        s.append(p, n);
        p += n;
        if (!*p) return;
        s.append(referencia(*p++));
    }
}

// Appends the qualified name of an element or attribute to `s`.
void AcrescentarNome(std::string& s, const xmlNs* ns, const xmlChar* nome) {
    if (ns && ns->prefix) s.append(C(ns->prefix)).push_back(':');
    s.append(C(nome));
}

// Canonical XML 1.0 (no comments) of the subtree of `apice` without the
// subtree of `excluir`, written straight from the tree: the same bytes as
// the library's own canonicaliser, which visits every node of the document
// and sorts through lists, at a fraction of its cost. Anything outside what
// a parsed document without a DTD holds (entity references, a namespace
// URI the library would refuse or quote otherwise) returns false, and the
// library does it.
class TCanonico {
  public:
    explicit TCanonico(std::string& saida) : s(saida) {}

    bool Elemento(xmlNodePtr apice, xmlNodePtr excluir) {
        excluido = excluir;
        // Every namespace in scope at the top, the nearest declaration of
        // each prefix first in the walk up.
        std::vector<TNs> escopo;
        for (xmlNodePtr n = apice; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent)
            for (xmlNsPtr d = n->nsDef; d != nullptr; d = d->next)
                if (!Achar(escopo, d->prefix)) escopo.push_back({d->prefix, d->href});
        // The nearest xml: attribute of each name among the ancestors.
        std::vector<xmlAttrPtr> herdados;
        for (xmlNodePtr n = apice->parent; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent)
            for (xmlAttrPtr a = n->properties; a != nullptr; a = a->next) {
                if (!AtributoXml(a)) continue;
                bool visto = false;
                for (xmlAttrPtr p = apice->properties; p != nullptr && !visto; p = p->next)
                    visto = Comparar(p, a) == 0;
                for (xmlAttrPtr h : herdados) visto = visto || Comparar(h, a) == 0;
                if (!visto) herdados.push_back(a);
            }
        return No(apice, nullptr, escopo, herdados);
    }

  private:
    struct TNs {
        const xmlChar* prefixo;
        const xmlChar* href;
    };

    std::string& s;
    xmlNodePtr excluido = nullptr;

    // The binding of `prefixo` (null: the default namespace) in `escopo`.
    template <class Escopo>
    static auto Achar(Escopo& escopo, const xmlChar* prefixo) -> decltype(&escopo.front()) {
        for (auto& n : escopo)
            if (xmlStrEqual(n.prefixo, prefixo)) return &n;
        return nullptr;
    }

    static bool AtributoXml(xmlAttrPtr a) {
        return a->ns && xmlStrEqual(a->ns->prefix, X("xml")) && xmlStrEqual(a->ns->href, XML_XML_NAMESPACE);
    }

    // The order of the canonical form: attributes without a namespace
    // first, then by namespace URI, then by local name.
    static int Comparar(xmlAttrPtr a, xmlAttrPtr b) {
        if (a == b) return 0;
        if (a->ns == b->ns) return xmlStrcmp(a->name, b->name);
        if (!a->ns) return -1;
        if (!b->ns) return 1;
        if (!a->ns->prefix) return -1;
        if (!b->ns->prefix) return 1;
        const int r = xmlStrcmp(a->ns->href, b->ns->href);
        return r != 0 ? r : xmlStrcmp(a->name, b->name);
    }

    // The escapes of the canonical form: "&", "<", ">" and CR in text;
    // "&", "<", '"', TAB, LF and CR in attribute values.
    static const char* Referencia(char c) {
        switch (c) {
            case '&':
                return "&amp;";
            case '<':
                return "&lt;";
            case '>':
                return "&gt;";
            case '"':
                return "&quot;";
            case '\t':
                return "&#x9;";
            case '\n':
                return "&#xA;";
            default:
                return "&#xD;";
        }
    }
    void Escapar(const xmlChar* t, bool atributo) {
        AcrescentarEscapado(s, t, atributo ? "&<\"\t\n\r" : "&<>\r", Referencia);
    }

    bool No(xmlNodePtr e, const std::vector<TNs>* acima, const std::vector<TNs>& escopoTopo,
            const std::vector<xmlAttrPtr>& herdados) {
        // The namespaces in scope here, and those written on this element:
        // at the top every one in scope; below, those bound otherwise than
        // on the parent (an undeclared default only where the parent had one).
        std::vector<TNs> proprio;
        const std::vector<TNs>* escopo = &escopoTopo;
        if (acima) {
            escopo = acima;
            if (e->nsDef) {
                proprio = *acima;
                for (xmlNsPtr d = e->nsDef; d != nullptr; d = d->next) {
                    if (TNs* n = Achar(proprio, d->prefix))
                        n->href = d->href;
                    else
                        proprio.push_back({d->prefix, d->href});
                }
                escopo = &proprio;
            }
        }
        std::vector<const TNs*> escritos;
        if (!acima || e->nsDef) {
            for (const TNs& n : *escopo) {
                // The prefix xml is bound by definition, never written.
                if (xmlStrEqual(n.prefixo, X("xml"))) continue;
                const char* antes = nullptr;
                if (acima) {
                    const TNs* p = Achar(*acima, n.prefixo);
                    antes = p ? Texto(p->href) : (n.prefixo ? nullptr : "");
                } else if (!n.prefixo) {
                    antes = "";
                }
                if (antes && std::strcmp(antes, Texto(n.href)) == 0) continue;
                escritos.push_back(&n);
            }
            std::sort(escritos.begin(), escritos.end(), [](const TNs* a, const TNs* b) {
                if (!a->prefixo || !b->prefixo) return !a->prefixo && b->prefixo;
                return xmlStrcmp(a->prefixo, b->prefixo) < 0;
            });
        }

        std::vector<xmlAttrPtr> atributos;
        for (xmlAttrPtr a = e->properties; a != nullptr; a = a->next) {
            for (xmlNodePtr f = a->children; f != nullptr; f = f->next)
                if (f->type != XML_TEXT_NODE) return false;
            atributos.push_back(a);
        }
        if (!acima) atributos.insert(atributos.end(), herdados.begin(), herdados.end());
        std::stable_sort(atributos.begin(), atributos.end(),
                         [](xmlAttrPtr a, xmlAttrPtr b) { return Comparar(a, b) < 0; });

        s.push_back('<');
        AcrescentarNome(s, e->ns, e->name);
        for (const TNs* n : escritos) {
            s.append(n->prefixo ? " xmlns:" : " xmlns");
            if (n->prefixo) s.append(C(n->prefixo));
            s.append("=\"").append(Texto(n->href)).push_back('"');
        }
        for (xmlAttrPtr a : atributos) {
            s.push_back(' ');
            AcrescentarNome(s, a->ns, a->name);
            s.append("=\"");
            for (xmlNodePtr f = a->children; f != nullptr; f = f->next) Escapar(f->content, true);
            s.push_back('"');
        }
        s.push_back('>');
        for (xmlNodePtr f = e->children; f != nullptr; f = f->next) {
            if (f == excluido) continue;
            switch (f->type) {
                case XML_ELEMENT_NODE:
                    if (!No(f, escopo, escopoTopo, herdados)) return false;
                    break;
                case XML_TEXT_NODE:
                case XML_CDATA_SECTION_NODE:
                    Escapar(f->content, false);
                    break;
                case XML_PI_NODE:
                    s.append("<?").append(C(f->name));
                    if (f->content && *f->content) {
                        s.push_back(' ');
                        for (const xmlChar* c = f->content; *c; ++c)
                            if (*c == '\r')
                                s.append("&#xD;");
                            else
                                s.push_back(static_cast<char>(*c));
                    }
                    s.append("?>");
                    break;
                case XML_COMMENT_NODE:
                    break;
                default:
                    return false;
            }
        }
        s.append("</");
        AcrescentarNome(s, e->ns, e->name);
        s.push_back('>');
        return true;
    }
};

// Whether every namespace declared on the elements of the subtree of `no`
// is one the library's canonicaliser takes: it refuses a relative or
// malformed URI wherever it is declared, even outside the part it writes.
bool NamespacesAceitos(xmlNsPtr d) {
    for (; d != nullptr; d = d->next) {
        if (d->href == nullptr || *d->href == 0) {
            if (d->prefix) return false;
            continue;
        }
        xmlURIPtr uri = xmlParseURI(C(d->href));
        const bool absoluto = uri != nullptr && uri->scheme != nullptr;
        if (uri) xmlFreeURI(uri);
        if (!absoluto || xmlStrchr(d->href, '"')) return false;
    }
    return true;
}

bool NamespacesAceitos(xmlNodePtr no) {
    for (xmlNodePtr n = no; n != nullptr;) {
        if (n->type == XML_ELEMENT_NODE && !NamespacesAceitos(n->nsDef)) return false;
        if (n->type == XML_ELEMENT_NODE && n->children) {
            n = n->children;
            continue;
        }
        while (n != no && !n->next) n = n->parent;
        if (n == no) break;
        n = n->next;
    }
    return true;
}

// The walk above, when it can do the part; empty when the library must.
// `documento`: the part is canonicalised within its whole document, whose
// every namespace declaration counts; else the subtree stands alone with
// what is in scope on its top.
std::string CanonizarDaArvore(xmlNodePtr apice, xmlNodePtr excluir, bool documento) {
    if (!apice || apice->type != XML_ELEMENT_NODE) return {};
    for (xmlNodePtr n = apice; n != nullptr; n = n->parent)
        if (n == excluir) return {};
    if (documento) {
        if (!NamespacesAceitos(xmlDocGetRootElement(apice->doc))) return {};
    } else {
        if (!NamespacesAceitos(apice)) return {};
        for (xmlNodePtr n = apice->parent; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent)
            if (!NamespacesAceitos(n->nsDef)) return {};
    }
    std::string bytes;
    if (!TCanonico(bytes).Elemento(apice, excluir)) return {};
    return bytes;
}

// The document's nodes as the library's serialiser writes them (UTF-8,
// no declaration, no formatting, an empty element with a start and an end
// tag), written straight from the tree into one string instead of through
// the library's output buffer and its encoder. A document without a
// declared encoding (whose non-ASCII attribute characters the library
// writes as references) or a node of another kind returns false, and the
// library does it.
class TSerializado {
  public:
    explicit TSerializado(std::string& saida) : s(saida) {}

    bool No(xmlNodePtr n) {
        switch (n->type) {
            case XML_ELEMENT_NODE:
                return Elemento(n);
            case XML_TEXT_NODE:
                if (n->name == xmlStringTextNoenc) return false;
                Escapar(n->content, false);
                return true;
            case XML_CDATA_SECTION_NODE:
                s.append(SecaoCDATA(Texto(n->content)));
                return true;
            case XML_COMMENT_NODE:
                if (n->content) s.append("<!--").append(C(n->content)).append("-->");
                return true;
            case XML_PI_NODE:
                s.append("<?").append(C(n->name));
                if (n->content) s.append(" ").append(C(n->content));
                s.append("?>");
                return true;
            case XML_ENTITY_REF_NODE:
                s.append("&").append(C(n->name)).push_back(';');
                return true;
            default:
                return false;
        }
    }

  private:
    std::string& s;

    // The serialiser's escapes: "<", ">", "&" and CR in text; those and
    // '"', LF and TAB in attribute values.
    static const char* Referencia(char c) {
        switch (c) {
            case '<':
                return "&lt;";
            case '>':
                return "&gt;";
            case '&':
                return "&amp;";
            case '"':
                return "&quot;";
            case '\n':
                return "&#10;";
            case '\t':
                return "&#9;";
            default:
                return "&#13;";
        }
    }
    void Escapar(const xmlChar* t, bool atributo) {
        AcrescentarEscapado(s, t, atributo ? "<>&\r\"\n\t" : "<>&\r", Referencia);
    }

    static void AspasDoNamespace(std::string& s, const xmlChar* href) {
        const char* h = C(href);
        if (!std::strchr(h, '"')) {
            s.append("\"").append(h).push_back('"');
        } else if (!std::strchr(h, '\'')) {
            s.append("'").append(h).push_back('\'');
        } else {
            s.push_back('"');
            for (; *h; ++h)
                if (*h == '"')
                    s.append("&quot;");
                else
                    s.push_back(*h);
            s.push_back('"');
        }
    }

    bool Elemento(xmlNodePtr e) {
        s.push_back('<');
        AcrescentarNome(s, e->ns, e->name);
        for (xmlNsPtr d = e->nsDef; d != nullptr; d = d->next) {
            if (d->type != XML_LOCAL_NAMESPACE || !d->href || xmlStrEqual(d->prefix, X("xml"))) continue;
            s.append(" xmlns");
            if (d->prefix) s.append(":").append(C(d->prefix));
            s.push_back('=');
            AspasDoNamespace(s, d->href);
        }
        for (xmlAttrPtr a = e->properties; a != nullptr; a = a->next) {
            s.push_back(' ');
            AcrescentarNome(s, a->ns, a->name);
            s.append("=\"");
            for (xmlNodePtr f = a->children; f != nullptr; f = f->next) {
                if (f->type == XML_TEXT_NODE)
                    Escapar(f->content, true);
                else if (f->type == XML_ENTITY_REF_NODE)
                    s.append("&").append(C(f->name)).push_back(';');
            }
            s.push_back('"');
        }
        s.push_back('>');
        for (xmlNodePtr f = e->children; f != nullptr; f = f->next)
            if (!No(f)) return false;
        s.append("</");
        AcrescentarNome(s, e->ns, e->name);
        s.push_back('>');
        return true;
    }
};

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
    if (recorte.incluir) {
        std::string bytes = CanonizarDaArvore(recorte.incluir, recorte.excluir, true);
        if (!bytes.empty()) return bytes;
    }
    return Canonizar(doc, NoVisivel, const_cast<TRecorte*>(&recorte));
}

std::string CanonizarSubarvore(xmlNodePtr no) {
    std::string bytes = CanonizarDaArvore(no, nullptr, false);
    if (!bytes.empty()) return bytes;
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
                    const std::string& valor, std::vector<xmlNodePtr>& achados, std::size_t bastam) {
    for (; no != nullptr && achados.size() < bastam; no = no->next) {
        if (no->type != XML_ELEMENT_NODE) continue;
        if ((nome.empty() || xmlStrEqual(X(nome.c_str()), no->name)) && AtributoVale(no, atributo, valor))
            achados.push_back(no);
        if (achados.size() < bastam) ElementosComId(no->children, nome, atributo, valor, achados, bastam);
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
    if (doc->encoding) {
        const std::size_t inicio = r.size();
        TSerializado escrito(r);
        bool ok = true;
        for (xmlNodePtr n = doc->children; n != nullptr && ok; n = n->next) ok = escrito.No(n);
        if (ok) return r;
        r.resize(inicio);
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
