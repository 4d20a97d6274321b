// Stop-gap text helpers until platform/texto.h lands; to be replaced by it.
#pragma once

#include <string>
#include <string_view>

namespace pdv::provisorio {

// Turns UTF-8 into code points so the helpers below can count and change characters instead of
// bytes. The top bits of the lead byte give the length: C3 A9 is a pair, (0x03 << 6) | 0x29 =
// 0xE9. A stray continuation byte counts as one character with the byte's own value.
inline std::u32string Decodificar(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        // A sequence cut off by the end of the text is taken byte by byte, which keeps the loop
        // below inside s.
        if (i + n > s.size()) n = 1, cp = c;
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

inline std::string Codificar(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Control characters are cut along with spaces. The unsigned cast keeps UTF-8 bytes from comparing
// as negative where char is signed.
inline std::string Trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
    return std::string(s.substr(a, b - a));
}

inline std::string Maiusculas(std::string_view s) {
    std::u32string u = Decodificar(s);
    for (char32_t& c : u) {
        // Capitals sit 32 below their small letters in ASCII and Latin-1: 0xE7 becomes 0xC7. 0xF7
        // is the division sign, and 0xFF has its capital elsewhere, so both stay.
        if (c >= 'a' && c <= 'z')
            c -= 32;
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
            c -= 32;
    }
    return Codificar(u);
}

inline std::string SomenteNumeros(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out.push_back(c);
    return out;
}

inline std::size_t ContarCaracteres(std::string_view s) { return Decodificar(s).size(); }

// Left-pads with `ch` to `n` characters; a longer text keeps its first n.
inline std::string PadEsquerda(std::string_view s, std::size_t n, char ch) {
    std::u32string u = Decodificar(s);
    // Lengths are in characters: "São" padded to 5 with '0' gives "00São". Returning here also
    // keeps n - u.size() from wrapping below zero.
    if (u.size() >= n) return Codificar(u.substr(0, n));
    return std::string(n - u.size(), ch) + std::string(s);
}

}  // namespace pdv::provisorio
