// Number and text forms the layout writers and readers share: padded codes
// and numbers, hexadecimal texts, the choice of a variant by layout, tag
// lists and positions in a text.
#pragma once

#include <cstdint>
#include <string>

namespace pdv {

// Trimmed; with `completar`, one digit gets "00" and two digits "0" in front.
std::string CompletarCodigoNumerico(bool completar, const std::string& texto);

template <class T>
T EscolherVariante(bool condicao, const T& primeiro, const T& segundo) {
    return condicao ? primeiro : segundo;
}
inline std::string EscolherVariante(bool condicao, const char* primeiro, const char* segundo) {
    return condicao ? primeiro : segundo;
}

// The decimal text with `largura` zeros in front, of which the last
// `largura` characters are kept (12345 to 3 gives "345").
std::string InteiroComZeros(int32_t valor, int largura);
// EConvertError when the text is not hexadecimal (or needs more than 32 bits).
int32_t HexParaInteiro(const std::string& hex);
// Each pair of hexadecimal digits becomes the character of that code (a
// trailing single digit is read alone).
std::string HexParaTexto(const std::string& hex);
// The tag begins with one of the non-empty items of "|a|b|" (case-sensitive).
bool TagNaLista(const std::string& tag, const std::string& lista);
// 1-based character position of `procurado` in `texto` at or after
// `inicio`; 0 when absent or when `procurado` is empty.
long long PosicaoAPartirDe(const std::string& procurado, const std::string& texto, long long inicio);

}  // namespace pdv
