// The TXT record templates of an NF-e layout version, one line each: the
// layout key in angle brackets, the record name and its "|FIELD¨" places.
#pragma once

#include <string>

namespace pdv {

// The template lines of `versao` ("4.00"), each ended by a line break; the
// empty text for a version without a table.
std::string LayoutTXTDaVersao(const std::string& versao);

}  // namespace pdv
