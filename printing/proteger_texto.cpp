#include "printing/proteger_texto.h"

namespace pdv {

std::string ProtegerTexto(std::string_view texto, bool traduzirTags) {
    if (!traduzirTags) return std::string(texto);
    std::string r;
    r.reserve(texto.size());
    for (char c : texto) {
        if (c == '<')
            r += "<ignorar_tags><</ignorar_tags>";
        else
            r += c;
    }
    return r;
}

}  // namespace pdv
