// Brazilian numbers shown and read with fixed rules ("1.234,56"), never
// through the process locale.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fixed.h"

namespace pdv {

// The float-mask formatter: "0" a digit always shown, "#" a digit shown when
// significant, "," thousands grouping (shown as "."), "." the decimal point
// (shown as ","), '...' / "..." and any other character printed as written
// (so "R$ " and "%" print as they stand), up to three ";" sections for
// positive, negative and zero values. Rounds half away from zero on the exact
// decimal digits; a double goes through its 15-significant-digit form.
std::string FormatarNumero(std::string_view mascara, const Currency& valor);
std::string FormatarNumero(std::string_view mascara, const TDecimal10& valor);
std::string FormatarNumero(std::string_view mascara, std::int64_t valor);
std::string FormatarNumero(std::string_view mascara, double valor);
template <std::integral I>
std::string FormatarNumero(std::string_view mascara, I valor) {
    return FormatarNumero(mascara, static_cast<std::int64_t>(valor));
}

namespace detail {
// One section of a float mask, split into placeholders and literals.
struct TSecaoMascara {
    struct TItem {
        char tipo;  // '0' or '#' (placeholders), '.' (decimal point) or 'L' (literal)
        std::string literal;
    };
    std::vector<TItem> itens;
    bool vazia = true;  // the section's text was empty
    bool agrupar = false;
    int inteiros = 0;        // placeholders before the point
    int minimoInteiros = 0;  // from the first "0" before the point
    int decimais = 0;        // placeholders after the point
    int minimoDecimais = 0;  // up to the last "0" after the point
};
}  // namespace detail

// A float mask parsed once, for writers that format many values with the
// same mask: Formatar(v) is FormatarNumero(mascara, v).
class TMascaraNumero {
  public:
    explicit TMascaraNumero(std::string_view mascara);
    std::string Formatar(const Currency& valor) const;
    std::string Formatar(const TDecimal10& valor) const;
    std::string Formatar(std::int64_t valor) const;
    std::string Formatar(double valor) const;

  private:
    std::vector<detail::TSecaoMascara> FSecoes;
    int FDecimaisFixos = -1;  // the mask is "0" or "0.0...0" with that many decimals
};

// A number with "," as decimal and "." as thousands separator, ",0.00" by default.
template <class T>
std::string NumeroComSeparadores(const T& valor, std::string_view mascara = ",0.00") {
    return FormatarNumero(mascara, valor);
}

// A Brazilian number: optional sign, "." grouping thousands (in groups of
// three), "," as the decimal separator ("1.234,56", "1234,56", "-0,5").
// T is Currency, TDecimal10 or double; extra decimals round by NBR 5891.
// Raises EConvertError on junk and EOverflowError past the type's range.
template <class T>
T LerNumeroBR(std::string_view texto);
// The same without exceptions: empty on junk or overflow.
template <class T>
std::optional<T> TentarLerNumeroBR(std::string_view texto);

// A decimal text with either "." or "," as the decimal separator and no
// grouping ("12.5", "12,5"); `padrao` when empty or unreadable.
double TextoParaDoubleDef(std::string_view texto, double padrao);

// An integer as the old platform's StrToInt reads it: blanks around it, an
// optional sign, decimal or hexadecimal ("$1F", "0x1F"), within 32 bits;
// empty when the text is no such number.
std::optional<long long> TextoParaInteiro(std::string_view texto);
// The same, raising EConvertError "'X' não é um número inteiro válido" when
// the text (also an empty one) is no such number.
long long TextoParaInteiroOuErro(std::string_view texto);

}  // namespace pdv
