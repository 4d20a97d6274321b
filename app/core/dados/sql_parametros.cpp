/*
 * Scans a statement once from left to right, copying quoted text, comments and plain characters as
 * they stand. Each named parameter becomes a question mark and its name joins a list in the same
 * order, so values can be bound by position. A separate function escapes text for LIKE.
 */
#include "app/core/dados/sql_parametros.h"

namespace pdv {

namespace {

bool CaractereDeNome(char c) {
    // Bytes from 0x80 up are parts of UTF-8 letters, so an accented name is taken whole; the cast
    // matters where char is signed.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Index just past the quoted text that starts at `i` with `aspas`; a doubled
// quote and (outside backticks) a backslash escape keep it open.
size_t FimDeCitacao(std::string_view s, size_t i, char aspas) {
    size_t j = i + 1;
    while (j < s.size()) {
        char c = s[j];
        if (c == '\\' && aspas != '`') {
            // After a final backslash j passes the end; the loop stops and the size is returned,
            // so the result stays in range.
            j += 2;
            continue;
        }
        if (c == aspas) {
            // In 'a''b' the middle pair is skipped and the text ends at the last quote.
            if (j + 1 < s.size() && s[j + 1] == aspas) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return s.size();
}

}  // namespace

TSQLReescrito ReescreverParametros(std::string_view s) {
    TSQLReescrito r;
    r.SQL.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        size_t fim = i + 1;
        if (c == '\'' || c == '"' || c == '`') {
            fim = FimDeCitacao(s, i, c);
        } else if (c == '#' || (c == '-' && i + 1 < s.size() && s[i + 1] == '-' &&
                                (i + 2 == s.size() || static_cast<unsigned char>(s[i + 2]) <= ' '))) {
            // Two dashes open a comment only before a blank, a control character or the end, so
            // "5--2" remains arithmetic.
            fim = s.find('\n', i);
            fim = fim == std::string_view::npos ? s.size() : fim;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            fim = s.find("*/", i + 2);
            fim = fim == std::string_view::npos ? s.size() : fim + 2;
        } else if (c == ':') {
            if (i + 1 < s.size() && (s[i + 1] == '=' || s[i + 1] == ':')) {
                // Both characters go together; otherwise the second colon of "::X" would start a
                // parameter.
                fim = i + 2;
            } else {
                size_t j = i + 1;
                while (j < s.size() && CaractereDeNome(s[j])) ++j;
                // A colon with no name after it is copied as plain text.
                if (j > i + 1) {
                    // "A = :X or B = :X" becomes "A = ? or B = ?" with the names X, X.
                    r.Nomes.emplace_back(s.substr(i + 1, j - i - 1));
                    r.SQL += '?';
                    i = j;
                    continue;
                }
            }
        }
        r.SQL.append(s.substr(i, fim - i));
        i = fim;
    }
    return r;
}

std::string EscaparLike(std::string_view texto) {
    std::string r;
    r.reserve(texto.size());
    for (char c : texto) {
        if (c == '\\' || c == '%' || c == '_') r += '\\';
        r += c;
    }
    return r;
}

}  // namespace pdv
