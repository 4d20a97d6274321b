// Data pasted into text with formatting tags (names, notes, descriptions)
// must never act as a tag: a "</abre_gaveta>" in a note would open the cash
// drawer, an unclosed "<code128>" would swallow the rest of the receipt.
#pragma once

#include <string>
#include <string_view>

namespace pdv {

// `texto` with every "<" as "<ignorar_tags><</ignorar_tags>": a block the tag
// finder prints literally and never scans again, also inside other blocks.
// Apply it to data only, after the step that measures, cuts, pads or wraps
// the value. With `traduzirTags` off (the printer prints tags as text) the
// data is returned unchanged.
std::string ProtegerTexto(std::string_view texto, bool traduzirTags = true);

}  // namespace pdv
