#include "fiscal_core/entidades_xml.h"

#include <algorithm>
#include <cstdint>

#include "fiscal_core/textos_campos.h"
#include "platform/errors.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// The five markup characters and their entities, in the order the decoder
// tries them.
struct TEntidade {
    char caractere;
    std::string_view entidade;
};
constexpr TEntidade kEntidades[] = {
    {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#39;"}};

// The entity a character is written as; empty for a character written as itself.
std::string_view EntidadeDe(char c) {
    if (static_cast<unsigned char>(c) > '>') return {};  // none of the five is above '>'
    for (const auto& e : kEntidades)
        if (e.caractere == c) return e.entidade;
    return {};
}

void AnexarEscapado(std::string& r, char c) {
    const std::string_view e = EntidadeDe(c);
    if (e.empty())
        r += c;
    else
        r += e;
}

bool SoAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Printable ASCII, backspace, LF and CR stay; any other character is a blank.
char AsciiImprimivel(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 0x20 && u <= 0x7E) || u == 0x08 || u == 0x0A || u == 0x0D ? c : ' ';
}

// Accented letters as their base letters, combining accents dropped, and any
// other character outside ASCII a blank, the ordinal and degree signs
// included (they are no letters here).
std::string SemAcentosEmAscii(std::string_view texto) {
    std::string r;
    r.reserve(texto.size());
    for (char32_t c : DecodificarUtf8(texto)) {
        if (c < 0x80) {
            r += static_cast<char>(c);
        } else if (c == U'º' || c == U'ª' || c == U'°') {
            r += ' ';
        } else {
            std::string letra;
            AnexarUtf8(letra, c);
            const std::string base = RemoverAcentos(letra);
            r += base == letra ? std::string(" ") : base;
        }
    }
    return r;
}

}  // namespace

std::string EscaparXML(std::string_view texto) {
    std::string r;
    r.reserve(texto.size());
    for (char c : texto) AnexarEscapado(r, c);
    return r;
}

std::string SecaoCDATA(std::string_view texto) {
    return "<![CDATA[" + SubstituirTexto(texto, "]]>", "]]]]><![CDATA[>") + "]]>";
}

std::string Latin1ComReferencias(std::string_view utf8) {
    std::string r;
    for (char32_t c : DecodificarUtf8(utf8)) {
        if (c < 0x100)
            r += static_cast<char>(c);
        else
            r += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
    }
    return r;
}

std::string PrepararTextoXML(bool retirarEspacos, const std::string& texto, bool retirarAcentos,
                             bool substituirQuebrasLinha, const std::string& quebraDeLinha) {
    // The text in the characters Windows-1252 holds (ASCII without accents).
    std::string convertido;
    std::string_view t = texto;
    if (!SoAscii(texto)) {
        convertido = retirarAcentos ? SemAcentosEmAscii(texto) : Win1252ParaUtf8(Utf8ParaWin1252(texto));
        t = convertido;
    }
    // Then in one pass: the markup characters escaped, runs of blanks made
    // one, and each line break (CR LF, CR or LF) replaced.
    std::string r;
    r.reserve(t.size() + 16);
    bool branco = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = retirarAcentos ? AsciiImprimivel(t[i]) : t[i];
        if (c == ' ' && branco && retirarEspacos) continue;
        branco = c == ' ';
        if ((c == '\r' || c == '\n') && substituirQuebrasLinha) {
            if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
            r += quebraDeLinha;
        } else {
            AnexarEscapado(r, c);
        }
    }
    return Trim(r);
}

// One pass from left to right: a replacement is never scanned again, so the
// "&amp;lt;" that the writer makes of a typed "&lt;" reads back as "&lt;".
// A hexadecimal reference is one code point written in UTF-8.
std::string DecodificarEntidadesXML(const std::string& texto) {
    std::string out;
    std::string_view s = texto;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '&') {
            out += s[i++];
            continue;
        }
        bool feito = false;
        for (const auto& [c, entidade] : kEntidades) {
            if (s.substr(i, entidade.size()) == entidade) {
                out += c;
                i += entidade.size();
                feito = true;
                break;
            }
        }
        if (feito) continue;
        if (s.substr(i, 3) == "&#x") {
            std::size_t fim = s.find(';', i + 3);
            std::size_t ate = fim == std::string_view::npos ? s.size() : fim;
            std::string hex(s.substr(i + 3, ate - i - 3));
            if (!hex.empty()) {
                uint32_t cp = static_cast<uint32_t>(HexParaInteiro(hex));
                if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                    throw EConvertError("'" + hex + "' não é um caractere válido");
                AnexarUtf8(out, static_cast<char32_t>(cp));
            }
            i = fim == std::string_view::npos ? s.size() : fim + 1;
            continue;
        }
        out += s[i++];
    }
    return Trim(out);
}

}  // namespace pdv
