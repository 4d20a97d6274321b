// Data pasted into text with formatting tags (names, notes, descriptions)
// must never act as a tag: a "</abre_gaveta>" in a note would open the cash
// drawer, an unclosed "<code128>" would swallow the rest of the receipt.
#pragma once

#include <string>
#include <string_view>

namespace pdv {

// Data text without the bytes a printer takes as commands: every control
// character below 0x20 and DEL (0x7F) dropped. With `quebras` CR and LF stay,
// for the texts a receipt prints over several lines. ProtegerTexto and
// MarcarDado apply it, so data that enters a receipt through them never
// resets the printer, cuts the paper or opens the drawer.
std::string SemControles(std::string_view texto, bool quebras = false);

// `texto` without control characters and with every "<" as "<ignorar_tags><</ignorar_tags>": a block the tag
// finder prints literally and never scans again, also inside other blocks.
// Apply it to data only, after the step that measures, cuts, pads or wraps
// the value. With `traduzirTags` off (the printer prints tags as text) the
// "<" stay as they are. `quebras` as for SemControles.
std::string ProtegerTexto(std::string_view texto, bool traduzirTags = true, bool quebras = false);

// Document data as a receipt composes it (SemControles, `quebras` passed
// on), its "<" and "|" as two private
// characters, one character each like the originals, so that wrapping,
// cutting and justifying measure the text as it will print and a "|" in the
// data never acts as a column separator.
std::string MarcarDado(std::string_view dado, bool quebras = false);
// The composed text with the marked characters turned back once the layout is
// done: "|" as it was, "<" through ProtegerTexto.
std::string RestaurarDados(std::string_view texto, bool traduzirTags = true);

}  // namespace pdv
