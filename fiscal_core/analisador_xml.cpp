#include "fiscal_core/analisador_xml.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <memory>

#include "platform/texto.h"

namespace pdv {

std::string ErroAnaliseXML(std::string_view xml) {
    if (xml.size() > static_cast<std::size_t>(INT_MAX)) return "Documento grande demais";
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt) return "Sem memória para analisar o XML";
    // No DTD loaded, no entity substituted, nothing fetched, nothing printed.
    const int opcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDocPtr doc =
        xmlCtxtReadMemory(ctxt.get(), xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, opcoes);
    std::string erro;
    if (!doc || !ctxt->wellFormed) {
        const xmlError* e = xmlCtxtGetLastError(ctxt.get());
        erro = e && e->message ? Trim(e->message) : "XML mal formado";
        if (e && e->line > 0) erro += " (linha " + std::to_string(e->line) + ")";
    }
    if (doc) xmlFreeDoc(doc);
    return erro;
}

}  // namespace pdv
