/*
 * Filters data text byte by byte and keeps it from acting as markup, either at once by wrapping
 * "<", or in two steps that mark "<" and "|" before layout and restore them after it.
 */
#include "printing/proteger_texto.h"

#include "platform/texto.h"

namespace pdv {

namespace {

const char* const kMenorDado = "\xEE\x80\x80";  // U+E000
const char* const kBarraDado = "\xEE\x80\x81";  // U+E001

}  // namespace

std::string SemControles(std::string_view texto, bool quebras) {
    std::string r;
    r.reserve(texto.size());
    for (const char c : texto) {
        // Without the unsigned cast, UTF-8 bytes from 0x80 up would be negative where char is
        // signed, and would be dropped.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 0x20 && b != 0x7F) || (quebras && (c == '\r' || c == '\n'))) r += c;
    }
    return r;
}

std::string ProtegerTexto(std::string_view dado, bool traduzirTags, bool quebras) {
    const std::string texto = SemControles(dado, quebras);
    if (!traduzirTags) return texto;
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

std::string MarcarDado(std::string_view dado, bool quebras) {
    return SubstituirTexto(SubstituirTexto(SemControles(dado, quebras), "<", kMenorDado), "|", kBarraDado);
}

std::string RestaurarDados(std::string_view texto, bool traduzirTags) {
    // Only marks are replaced, so a "<" that the layout itself wrote stays as it is.
    return SubstituirTexto(SubstituirTexto(texto, kMenorDado, ProtegerTexto("<", traduzirTags)), kBarraDado,
                           "|");
}

}  // namespace pdv
