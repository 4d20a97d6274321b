// Text going into XML and coming back out of it: the markup characters as
// entities, CDATA sections, the writers' cleaned field text, and the decoding
// of entity and character references.
#pragma once

#include <string>
#include <string_view>

namespace pdv {

// "&", "<", ">", the double quote and the apostrophe as entities, for text
// from outside that goes into an element or an attribute unchanged otherwise.
std::string EscaparXML(std::string_view texto);
// The text as one CDATA section; each "]]>" in it is split across two
// sections so that it cannot end the section early.
std::string SecaoCDATA(std::string_view texto);
// ISO-8859-1 bytes of a UTF-8 text, for documents declared in that encoding:
// a character outside it becomes a decimal character reference ("&#8364;").
std::string Latin1ComReferencias(std::string_view utf8);

// The cleaned text of an XML field: accents removed (optional), through
// Windows-1252, the five XML characters escaped as EscaparXML does, double
// blanks collapsed (optional), line breaks replaced (optional), trimmed.
std::string PrepararTextoXML(bool retirarEspacos, const std::string& texto, bool retirarAcentos,
                             bool substituirQuebrasLinha = true, const std::string& quebraDeLinha = ";");

// The XML entity references and hexadecimal character references turned
// back into characters in one left-to-right pass, then trimmed.
std::string DecodificarEntidadesXML(const std::string& texto);

}  // namespace pdv
