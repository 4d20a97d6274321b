// Whether a text is a well-formed XML document, by libxml2 with no DTD, no
// entity expansion and no network; and one element of a document, found by
// its name and namespace in the parsed tree.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pdv {

// Empty when the text parses; else the parser's first error message, with
// its line.
std::string ErroAnaliseXML(std::string_view xml);

// The functions below take the text as UTF-8, whatever its declaration
// names (texts inside the program are UTF-8), refuse a text with a DOCTYPE,
// and look for the first element, in document order, named `nome` in the
// namespace `ns`, wherever that namespace is declared.

// Where the element stands in the text, in bytes: from the "<" of its start
// tag to just past its end tag. None when the text does not parse or holds
// no such element.
struct TTrechoXML {
    std::size_t inicio = 0, fim = 0;
    bool raiz = false;  // it is the document element
};
// With `proprio`, the element is also written there as ElementoXML
// writes it, from the same parse.
std::optional<TTrechoXML> LocalizarElementoXML(std::string_view xml, const std::string& nome,
                                               const std::string& ns, std::string* proprio = nullptr);

// The element as a document of its own, without a declaration: its text as
// it stands when it declares again every namespace its ancestors declare,
// else written anew with the namespaces it takes from them declared on it.
// "" when none.
std::string ElementoXML(std::string_view xml, const std::string& nome, const std::string& ns);

// Whether the text is, from start to end, one element `nome` that declares
// `ns` as the default namespace on its own start tag (written plainly, with
// no reference in the value): when such a text parses, ElementoXML of it is
// the text itself. Read from the text alone, without parsing it.
bool TextoDoElemento(std::string_view xml, const std::string& nome, const std::string& ns);

// The canonical form (Canonical XML 1.0, no comments) of the element as
// ElementoXML writes it: what a digest over it covers. "" when none.
std::string FormaCanonicaElementoXML(std::string_view xml, const std::string& nome, const std::string& ns);

}  // namespace pdv
