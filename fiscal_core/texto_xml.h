// Text routines on XML that the fiscal writers and the web-service answer
// readers share. They cut text; none of them parses a document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pdv {

// The text between the first `inicio` and the next `fim` after it, markers
// excluded; "" when either is missing.
std::string TextoEntreMarcas(std::string_view texto, std::string_view inicio, std::string_view fim);

// The content of the first element whose local name is `nome`, written with
// or without a namespace prefix and with any attributes
// (<ns2:nfeResultMsg xmlns:ns2="...">), up to its end tag; "" when absent,
// self-closing or without an end tag. The content is returned as written.
std::string LerConteudoTag(std::string_view xml, std::string_view nome);
// LerConteudoTag of the first of `nomes` whose content is not blank.
std::string PrimeiraTagPreenchida(std::string_view xml, const std::vector<std::string>& nomes);

// The text without a leading XML declaration (<?xml ... ?>) and the blanks
// around it; any other text is returned as it is.
std::string XMLSemDeclaracao(std::string_view xml);
// The same, as a view into the text.
std::string_view VistaSemDeclaracao(std::string_view xml);

// The declaration the fiscal layer puts before the UTF-8 texts it saves and sends.
inline constexpr std::string_view kDeclaracaoXMLUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// The first 50 characters declare UTF-8 (encoding="utf-8", any case).
bool XMLDeclaraUTF8(std::string_view xml);
// The text declared as UTF-8: unchanged when it says so already, another
// declaration replaced by kDeclaracaoXMLUTF8, else that one put in front.
// The bytes are UTF-8 already and are not converted.
std::string GarantirDeclaracaoUTF8(std::string_view xml);

}  // namespace pdv
