/*
 * Compares two texts byte by byte, folding only A to Z, so accented letters must match exactly and
 * the locale plays no part.
 */
#include "platform/enumerado.h"

namespace pdv {

namespace {
constexpr char MinusculaAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool IgualSemCaixaAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (MinusculaAscii(a[i]) != MinusculaAscii(b[i])) return false;
    return true;
}

}  // namespace pdv
