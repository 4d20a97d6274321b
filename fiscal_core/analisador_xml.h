// Whether a text is a well-formed XML document, by libxml2 with no DTD, no
// entity expansion and no network.
#pragma once

#include <string>
#include <string_view>

namespace pdv {

// Empty when the text parses; else the parser's first error message, with
// its line.
std::string ErroAnaliseXML(std::string_view xml);

}  // namespace pdv
