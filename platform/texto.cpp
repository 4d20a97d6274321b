/*
 * Nearly everything that works by characters rests on one strict decoder, LerCaractere, which
 * reports a code point and how many bytes to advance. Counting, cutting, searching and case
 * mapping walk the text with it, so character positions cost time proportional to the text, and
 * AnexarUtf8 is the way back to bytes. Padding, wrapping and justifying are built from those
 * pieces. Splitting, trimming and digit routines work on plain bytes, which is sound because ASCII
 * values never occur inside a multi-byte sequence. No state is shared beyond constant tables.
 */
#include "platform/texto.h"

#include <algorithm>

namespace pdv {

namespace {

// Lies above U+10FFFF, so it cannot be confused with a decoded character.
constexpr char32_t kInvalido = 0xFFFFFFFF;

struct TCaractere {
    char32_t codigo;  // kInvalido for a stray byte
    // At least 1 even for a stray byte, which is what makes the loops over a text end.
    std::size_t bytes;
};

// The character that starts at byte `i` (strict UTF-8).
TCaractere LerCaractere(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) return {c, 1};
    // Lead byte: sequence length, its payload bits and the smallest code point
    // of that length (anything smaller is an overlong form).
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // 0x80..0xBF are continuation bytes without a lead, 0xC0 and 0xC1 could only start overlong
    // forms, and leads above 0xF4 would pass U+10FFFF. Only one byte is consumed, so decoding
    // resumes at the very next one.
    if (c < 0xC2 || c > 0xF4) return {kInvalido, 1};
    // The mask leaves 5, 4 or 3 payload bits for lengths 2, 3 and 4. For "ç" (C3 A7), 0xC3 gives
    // 3, and (3 << 6) | 0x27 is 0xE7.
    char32_t cp = c & (0x7F >> n);
    const char32_t minimo = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    // A sequence cut off by the end of the text is stray, byte by byte.
    if (i + n > s.size()) return {kInvalido, 1};
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return {kInvalido, 1};
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // E0 80 80, for example, decodes to 0, below the minimum 0x800 for three bytes, and is
    // refused. Surrogates are not characters in UTF-8.
    if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {kInvalido, 1};
    return {cp, n};
}

// Byte offset of the 0-based character `indice` (the size when past the end).
std::size_t ByteDoCaractere(std::string_view s, long long indice) {
    std::size_t i = 0;
    // A zero or negative index leaves the offset at 0.
    for (; indice > 0 && i < s.size(); --indice) i += LerCaractere(s, i).bytes;
    return i;
}

// Applies `mapa` to every character; stray bytes are copied as they are.
template <class F>
std::string Mapear(std::string_view s, F mapa) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        TCaractere c = LerCaractere(s, i);
        if (c.codigo == kInvalido) {
            r += s[i];
        } else {
            // The mapping appends to the result itself, so one character may become none, one or
            // several.
            mapa(r, c.codigo);
        }
        i += c.bytes;
    }
    return r;
}

std::string Repetir(char32_t c, long long n) {
    std::string um, r;
    AnexarUtf8(um, c);
    for (long long k = 0; k < n; ++k) r += um;
    return r;
}

// Without the cast, where char is signed, bytes from 0x80 up would be negative and accented
// letters would be trimmed as blanks.
bool Branco(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Windows-1252 0x80..0x9F; the five undefined bytes stand for themselves.
constexpr char16_t kWin1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Base letters of U+00C0..U+00FF; nullptr keeps the character.
constexpr const char* kSemAcento[64] = {
    "A", "A", "A", "A", "A", "A", "AE", "C",     "E", "E", "E", "E", "I", "I", "I",     "I",
    "D", "N", "O", "O", "O", "O", "O",  nullptr, "O", "U", "U", "U", "U", "Y", nullptr, "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c",     "e", "e", "e", "e", "i", "i", "i",     "i",
    "d", "n", "o", "o", "o", "o", "o",  nullptr, "o", "u", "u", "u", "u", "y", nullptr, "y",
};

// Letters of Windows-1252 outside that block, and the ordinal and degree signs.
constexpr struct {
    char32_t codigo;
    const char* base;
} kOutrosSemAcento[] = {{0xAA, "a"},  {0xBA, "o"},  {0xB0, "o"},  {0x160, "S"},  {0x161, "s"},
                        {0x17D, "Z"}, {0x17E, "z"}, {0x178, "Y"}, {0x152, "OE"}, {0x153, "oe"}};

const char* SemAcento(char32_t c) {
    // "ç" is 0xE7, so index 39, which holds "c".
    if (c >= 0xC0 && c <= 0xFF) return kSemAcento[c - 0xC0];
    for (auto& o : kOutrosSemAcento)
        if (o.codigo == c) return o.base;
    return nullptr;
}

// Upper and lower pairs beyond the Latin-1 block that Windows-1252 holds.
constexpr char32_t kPares[][2] = {{0x160, 0x161}, {0x17D, 0x17E}, {0x152, 0x153}, {0x178, 0xFF}};

char32_t Maiuscula(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    // Upper and lower case are 32 apart in this block, except 0xF7, the division sign. "ß" (0xDF)
    // lies below the range and stays; "ÿ" (0xFF) has its capital at U+0178 and goes through
    // kPares.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    for (auto& p : kPares)
        if (c == p[1]) return p[0];
    return c;
}

char32_t Minuscula(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // 0xD7 is the multiplication sign, not a letter; "ß" at 0xDF is already lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    for (auto& p : kPares)
        if (c == p[0]) return p[1];
    return c;
}

}  // namespace

void AnexarUtf8(std::string& d, char32_t c) {
    // Values that UTF-8 cannot encode become the replacement character, so the output is well
    // formed.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        d += static_cast<char>(c);
    } else if (c < 0x800) {
        d += static_cast<char>(0xC0 | (c >> 6));
        d += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+20AC gives E2 82 AC: the top 4 bits, then two groups of 6.
        d += static_cast<char>(0xE0 | (c >> 12));
        d += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        d += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        d += static_cast<char>(0xF0 | (c >> 18));
        d += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        d += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        d += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::u32string DecodificarUtf8(std::string_view s) {
    std::u32string r;
    for (std::size_t i = 0; i < s.size();) {
        TCaractere c = LerCaractere(s, i);
        // The stray byte itself is lost here, so encoding the result again does not restore the
        // original bytes.
        r += c.codigo == kInvalido ? U'\uFFFD' : c.codigo;
        i += c.bytes;
    }
    return r;
}

std::string CodificarUtf8(std::u32string_view s) {
    std::string r;
    for (char32_t c : s) AnexarUtf8(r, c);
    return r;
}

std::size_t PosicaoUtf8Invalida(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        TCaractere c = LerCaractere(s, i);
        if (c.codigo == kInvalido) return i;
        i += c.bytes;
    }
    return std::string_view::npos;
}

bool Utf8Valido(std::string_view s) { return PosicaoUtf8Invalida(s) == std::string_view::npos; }

std::size_t TamanhoTexto(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += LerCaractere(s, i).bytes) ++n;
    return n;
}

std::string CopiarTexto(std::string_view s, long long pos1, long long contagem) {
    if (contagem <= 0) return {};
    // Only the position is corrected; the count is not shortened for the part before the text.
    if (pos1 < 1) pos1 = 1;
    std::size_t inicio = ByteDoCaractere(s, pos1 - 1);
    std::string_view resto = s.substr(inicio);
    // The second walk starts at the cut, so `contagem` counts from there. For "ação", position 2
    // and count 2, the first walk skips 1 byte and the second spans 4, giving "çã".
    return std::string(resto.substr(0, ByteDoCaractere(resto, contagem)));
}

long long PosicaoTexto(std::string_view sub, std::string_view s, long long inicio1) {
    if (sub.empty()) return 0;
    if (inicio1 < 1) inicio1 = 1;
    std::size_t i = ByteDoCaractere(s, inicio1 - 1);
    long long pos = inicio1;
    // Compares only where a character starts while counting characters: "o" in "ação" is found at
    // byte offset 5 and reported as position 4. The result counts from the start of `s`, not from
    // `inicio1`.
    for (; i < s.size(); i += LerCaractere(s, i).bytes, ++pos)
        if (s.compare(i, sub.size(), sub) == 0) return pos;
    return 0;
}

std::string EsquerdaTexto(std::string_view s, long long n) { return CopiarTexto(s, 1, n); }

std::string DireitaTexto(std::string_view s, long long n) {
    long long total = static_cast<long long>(TamanhoTexto(s));
    // For the last 3 of "ação", 4 - 3 + 1 starts at position 2. When n exceeds the length, the
    // start stays at 1 and the whole text is returned.
    return CopiarTexto(s, std::max(total - n, 0LL) + 1, n);
}

std::string CompletarAEsquerda(std::string_view s, long long n, char32_t preenchimento) {
    long long falta = n - static_cast<long long>(TamanhoTexto(s));
    // "7" to width 3 with zeros gives "007", while "1234" is cut to "123", losing its end rather
    // than its beginning.
    return falta <= 0 ? EsquerdaTexto(s, n) : Repetir(preenchimento, falta) + std::string(s);
}

std::string CompletarADireita(std::string_view s, long long n, char32_t preenchimento) {
    long long falta = n - static_cast<long long>(TamanhoTexto(s));
    return falta <= 0 ? EsquerdaTexto(s, n) : std::string(s) + Repetir(preenchimento, falta);
}

std::string CentralizarTexto(std::string_view s, long long n, char32_t preenchimento) {
    long long falta = n - static_cast<long long>(TamanhoTexto(s));
    if (falta <= 0) return EsquerdaTexto(s, n);
    // "abc" to width 8 lacks 5: 2 go on the left and 3 on the right.
    return Repetir(preenchimento, falta / 2) + std::string(s) + Repetir(preenchimento, falta - falta / 2);
}

std::string DividirEmColunas(std::string_view s, long long largura) {
    if (largura < 1) largura = 1;
    std::vector<std::string> linhas;
    for (const std::string& original : DividirLinhas(s)) {
        // Decoded so that widths and cuts are indexes of characters; a stray byte therefore comes
        // out as U+FFFD.
        std::u32string resto = DecodificarUtf8(original);
        const auto n = static_cast<std::size_t>(largura);
        while (resto.size() > n) {
            // A blank right after the width still lets the line fill it.
            const std::size_t branco = resto.find_last_of(U' ', n);
            // The search covers indexes 0 to n. With width 3, "abc defg" breaks at the blank at
            // index 3 and then cuts "defg" into "def" and "g". A blank at index 0 is no break
            // point, since it would produce an empty line.
            if (branco != std::u32string::npos && branco > 0) {
                linhas.push_back(CodificarUtf8(resto.substr(0, branco)));
                // Drops the one blank at the break; further blanks beside it stay in the text.
                resto.erase(0, branco + 1);
            } else {
                linhas.push_back(CodificarUtf8(resto.substr(0, n)));
                // Removes at least one character, as the width is at least 1, so the loop ends.
                resto.erase(0, n);
            }
        }
        linhas.push_back(CodificarUtf8(resto));
    }
    return JuntarTexto(linhas, "\r\n");
}

std::string JustificarLinha(std::string_view s, long long largura) {
    // Cutting while the bars are still in place means each bar has already taken one column, so
    // every run below gets at least one blank.
    const std::vector<std::string> partes = DividirTexto(EsquerdaTexto(s, largura), "|");
    if (partes.size() < 2) return CompletarADireita(partes.empty() ? std::string() : partes[0], largura);
    long long ocupado = 0;
    for (const std::string& p : partes) ocupado += static_cast<long long>(TamanhoTexto(p));
    const long long separadores = static_cast<long long>(partes.size()) - 1;
    const long long brancos = largura - ocupado;
    std::string r = partes[0];
    for (long long i = 0; i < separadores; ++i) {
        // "a|b|c" to width 10 has 7 blanks for 2 separators: 7 / 2 is 3 and the remainder 1 goes
        // to the first, giving runs of 4 and 3.
        const long long run = brancos / separadores + (i < brancos % separadores ? 1 : 0);
        r += std::string(static_cast<std::size_t>(run), ' ');
        r += partes[static_cast<std::size_t>(i + 1)];
    }
    return r;
}

std::string Int64ComZeros(std::int64_t n, int digitos) {
    std::string s = std::to_string(n);
    std::size_t largura = digitos > 0 ? static_cast<std::size_t>(digitos) : 0;
    // A minus sign counts as a character here, and a width of zero or less gives an empty text.
    if (s.size() >= largura) return s.substr(0, largura);
    // Zeros go after the sign: -42 with 5 digits becomes "-0042".
    return s.insert(n < 0 ? 1 : 0, largura - s.size(), '0');
}

namespace {

// The trims as views, so that Trim copies the text once.
std::string_view SemBrancosEsquerda(std::string_view s) {
    while (!s.empty() && Branco(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view SemBrancosDireita(std::string_view s) {
    while (!s.empty() && Branco(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string Trim(std::string_view s) { return std::string(SemBrancosEsquerda(SemBrancosDireita(s))); }

std::string TrimEsquerda(std::string_view s) { return std::string(SemBrancosEsquerda(s)); }

std::string TrimDireita(std::string_view s) { return std::string(SemBrancosDireita(s)); }

std::string ExtrairDigitos(std::string_view s) {
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

bool ContemSoDigitos(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string RemoverAcentos(std::string_view s) {
    return Mapear(s, [](std::string& r, char32_t c) {
        // Handles accents stored as separate characters: "e" followed by U+0301 gives "e".
        if (c >= 0x300 && c <= 0x36F) return;  // combining accent
        if (const char* base = SemAcento(c))
            r += base;
        else
            AnexarUtf8(r, c);
    });
}

std::string MaiusculasPt(std::string_view s) {
    return Mapear(s, [](std::string& r, char32_t c) { AnexarUtf8(r, Maiuscula(c)); });
}

std::string MinusculasPt(std::string_view s) {
    return Mapear(s, [](std::string& r, char32_t c) { AnexarUtf8(r, Minuscula(c)); });
}

std::string SubstituirTexto(std::string_view s, std::string_view de, std::string_view para) {
    // An empty pattern would match at the same place forever, as the position would not advance.
    if (de.empty()) return std::string(s);
    std::string r;
    std::size_t i = 0;
    // The search resumes after the match in the source, so inserted text is not searched again:
    // "aa" to "a" turns "aaa" into "aa".
    for (std::size_t p; (p = s.find(de, i)) != std::string_view::npos; i = p + de.size()) {
        r.append(s.substr(i, p - i));
        r.append(para);
    }
    r.append(s.substr(i));
    return r;
}

std::vector<std::string> DividirTexto(std::string_view s, std::string_view separador) {
    std::vector<std::string> partes;
    if (separador.empty()) {
        partes.emplace_back(s);
        return partes;
    }
    std::size_t i = 0;
    for (std::size_t p; (p = s.find(separador, i)) != std::string_view::npos; i = p + separador.size())
        partes.emplace_back(s.substr(i, p - i));
    // The rest is added even when empty, so an empty text gives one empty piece and a trailing
    // separator a final empty one.
    partes.emplace_back(s.substr(i));
    return partes;
}

std::string JuntarTexto(const std::vector<std::string>& partes, std::string_view separador) {
    std::string r;
    for (std::size_t k = 0; k < partes.size(); ++k) {
        if (k > 0) r.append(separador);
        r.append(partes[k]);
    }
    return r;
}

std::vector<std::string> DividirLinhas(std::string_view s) {
    std::vector<std::string> linhas;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t f = s.find_first_of("\r\n", i);
        if (f == std::string_view::npos) {
            linhas.emplace_back(s.substr(i));
            break;
        }
        linhas.emplace_back(s.substr(i, f - i));
        // CR LF is skipped as one break, so "a\r\n\r\nb" gives "a", "" and "b". A break at the
        // very end adds no empty line after it.
        i = f + (s[f] == '\r' && f + 1 < s.size() && s[f + 1] == '\n' ? 2 : 1);
    }
    return linhas;
}

std::string MaiusculasAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}

bool IniciaCom(std::string_view s, std::string_view prefixo) { return s.starts_with(prefixo); }

bool TerminaCom(std::string_view s, std::string_view sufixo) { return s.ends_with(sufixo); }

bool IgualSemCaixa(std::string_view a, std::string_view b) {
    // Bytes of accented letters are compared as they are, so "Ç" and "ç" differ.
    auto baixa = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return baixa(x) == baixa(y); });
}

std::string Win1252ParaUtf8(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (char ch : s) {
        auto b = static_cast<unsigned char>(ch);
        // From 0xA0 up the byte value is already the code point; only 0x80..0x9F needs the table.
        AnexarUtf8(r, b >= 0x80 && b <= 0x9F ? kWin1252[b - 0x80] : b);
    }
    return r;
}

std::string Utf8ParaWin1252(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        TCaractere c = LerCaractere(s, i);
        i += c.bytes;
        char32_t cp = c.codigo;
        // Code points 0x80..0x9F are left to the table, where only the five undefined bytes match
        // themselves. kInvalido matches nothing and becomes "?".
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            r += static_cast<char>(cp);
            continue;
        }
        const char16_t* p = std::find(std::begin(kWin1252), std::end(kWin1252), cp);
        // The table index is the distance from 0x80: U+2019 is at index 18, so byte 0x92.
        r += p != std::end(kWin1252) ? static_cast<char>(0x80 + (p - kWin1252)) : '?';
    }
    return r;
}

std::string RemoverTagsHTML(std::string_view texto) {
    std::string r;
    size_t pos = 0;
    while (pos < texto.size()) {
        const size_t fim = texto.find('>', pos);
        // Without another ">", the rest is kept as text, including a "<" that never closes.
        if (fim == std::string_view::npos) {
            r.append(texto, pos, std::string_view::npos);
            break;
        }
        // Searching back from ">" keeps an earlier lone "<": "a < b <i>c" gives "a < b c". A "<"
        // before `pos` belongs to text already handled, so that ">" is literal and is copied.
        const size_t ini = texto.rfind('<', fim);
        if (ini == std::string_view::npos || ini < pos)
            r.append(texto, pos, fim + 1 - pos);
        else
            r.append(texto, pos, ini - pos);
        pos = fim + 1;
    }
    return r;
}

}  // namespace pdv
