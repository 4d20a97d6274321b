// The value of a fiscal XML field, as the writer takes it and the reader gives
// it: empty, text, integer, Currency, the ten-place fixed point, double,
// date-time or flag. Money and ten-decimal prices keep their own alternatives,
// so they never pass through a double on their way into or out of a document.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/data_hora.h"
#include "platform/fixed.h"

namespace pdv {

class TValorCampo {
  public:
    using TDados = std::variant<std::monostate, std::string, std::int64_t, Currency, TDecimal10, double,
                                TDateTime, bool>;

    TValorCampo() = default;
    TValorCampo(const char* texto) : FDados(std::string(texto)) {}
    TValorCampo(std::string texto) : FDados(std::move(texto)) {}
    TValorCampo(std::string_view texto) : FDados(std::string(texto)) {}
    template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>) TValorCampo(I inteiro)
        : FDados(static_cast<std::int64_t>(inteiro)) {}
    template <std::floating_point F>
    TValorCampo(F numero) : FDados(static_cast<double>(numero)) {}
    TValorCampo(bool flag) : FDados(flag) {}
    TValorCampo(const Currency& valor) : FDados(valor) {}
    TValorCampo(const TDecimal10& valor) : FDados(valor) {}
    TValorCampo(TDateTime dataHora) : FDados(dataHora) {}
    explicit TValorCampo(TDados dados) : FDados(std::move(dados)) {}

    const TDados& Dados() const { return FDados; }
    bool Vazio() const { return std::holds_alternative<std::monostate>(FDados); }
    template <class T>
    bool Contem() const {
        return std::holds_alternative<T>(FDados);
    }

    // The value as text: numbers in the XML style with "." and no trailing
    // zeros ("12.5"), a double by its 15 significant digits, a date-time as
    // "dd/mm/yyyy hh:nn:ss" (the time left out at midnight), a flag as "True"
    // or "False", empty as "". Never raises.
    std::string ComoTexto() const;
    // The conversions below raise EConvertError when the value does not
    // convert (junk text, a number outside the type's range). A text is read
    // with "." or "," as the decimal separator; more decimals than the type
    // keeps round by NBR 5891, as an integer does from a fraction. Empty is 0.
    std::int64_t ComoInteiro() const;
    Currency ComoCurrency() const;
    TDecimal10 ComoDecimal10() const;
    double ComoDouble() const;
    // A text is read in the Brazilian form ("dd/mm/yyyy[ hh:nn[:ss]]").
    TDateTime ComoDataHora() const;
    // A text "true"/"false" (any case) or a number; a number is true when not 0.
    bool ComoBool() const;

    friend bool operator==(const TValorCampo&, const TValorCampo&) = default;

  private:
    TDados FDados;
};

}  // namespace pdv
