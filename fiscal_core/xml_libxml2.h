// What the XML signers over libxml2 share: the attributes and text of
// nodes, the canonical form (Canonical XML 1.0, no comments) of a part of a
// document, the elements an identifier names, and the document written back
// as text.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <string>
#include <vector>

namespace pdv {

// The part of a document that a canonical form covers: the subtree of
// `incluir` (the whole document when none) without the subtree of `excluir`.
struct TRecorte {
    xmlNodePtr incluir = nullptr;
    xmlNodePtr excluir = nullptr;
};

// The value of an attribute of an element, empty when it has none.
std::string Atributo(xmlNodePtr no, const std::string& nome);
// The text content of a node, empty when it has none.
std::string Conteudo(xmlNodePtr no);

// The canonical bytes of that part; raises DOREvEZaRererevoz "Erro ao
// aplicar transformação C14N" when there are none.
std::string CanonizarRecorte(xmlDocPtr doc, const TRecorte& recorte);
// The same bytes as CanonizarRecorte of the subtree of `no` alone, without
// walking the rest of the document: for a small element (a SignedInfo),
// whose copy costs less than a pass over a large document.
std::string CanonizarSubarvore(xmlNodePtr no);

// Elements from `no` on (its siblings and their subtrees) with the local
// name `nome` (any, when empty) whose attribute `atributo` is `valor`, in
// document order; the walk stops once `achados` holds `bastam` of them.
void ElementosComId(xmlNodePtr no, const std::string& nome, const std::string& atributo,
                    const std::string& valor, std::vector<xmlNodePtr>& achados,
                    std::size_t bastam = static_cast<std::size_t>(-1));

// The document's nodes one after the other, with no line break of the
// serialiser's own; empty elements are written with a start and an end tag.
// With `comDeclaracao`, the document's XML declaration in front.
std::string Serializar(xmlDocPtr doc, bool comDeclaracao);

}  // namespace pdv
