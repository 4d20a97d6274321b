#include "printing/proteger_texto.h"

#include "platform/texto.h"

namespace pdv {

namespace {

const char* const kMenorDado = "\xEE\x80\x80";  // U+E000
const char* const kBarraDado = "\xEE\x80\x81";  // U+E001

}  // namespace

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

std::string MarcarDado(std::string_view dado) {
    return SubstituirTexto(SubstituirTexto(dado, "<", kMenorDado), "|", kBarraDado);
}

std::string RestaurarDados(std::string_view texto, bool traduzirTags) {
    return SubstituirTexto(SubstituirTexto(texto, kMenorDado, ProtegerTexto("<", traduzirTags)), kBarraDado, "|");
}

}  // namespace pdv
