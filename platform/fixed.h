// Exact decimal numbers in fixed point: Currency (money and quantities, four
// decimals in an int64, as the old platform's type) and TDecimal10 (ten-decimal
// unit prices and quantities in 128 bits). Overflow raises EOverflowError.
#pragma once

#include <compare>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/errors.h"

namespace pdv {

enum class TModoArredondamento {
    NBR5891,       // ABNT NBR 5891: an exact half goes to the even digit
    MeioAfastado,  // an exact half goes away from zero
};

namespace detail {

using Int128 = __int128;
using UInt128 = unsigned __int128;

constexpr Int128 kInt128Max = static_cast<Int128>(~static_cast<UInt128>(0) >> 1);
constexpr Int128 kInt128Min = -kInt128Max - 1;

template <class T>
struct TFaixa {
    static constexpr Int128 min = std::is_same_v<T, Int128> ? kInt128Min : Int128{INT64_MIN};
    static constexpr Int128 max = std::is_same_v<T, Int128> ? kInt128Max : Int128{INT64_MAX};
};

template <class I>
concept Inteiro = (std::is_integral_v<I> && !std::is_same_v<I, bool>) || std::is_same_v<I, Int128>;

[[noreturn]] void Estouro();
// 10^n; raises when it does not fit in 128 bits.
Int128 Potencia10(int n);
// Whether a quotient moves one unit away from zero: `metade` is the dropped
// part compared with half a unit (-1 below, 0 exactly half, 1 above).
bool ArredondaParaLonge(int metade, bool quocienteImpar, TModoArredondamento modo);
// n / d rounded (d != 0), signs mirrored.
Int128 DividirArredondando(Int128 n, Int128 d, TModoArredondamento modo);
// a * b / 10^k (k >= 0) or a * b * 10^-k, rounded, exact through 256 bits.
Int128 MultiplicarEscalar(Int128 a, Int128 b, int k, TModoArredondamento modo);
// a * 10^k / b rounded, exact through 256 bits; b == 0 raises.
Int128 DividirEscalar(Int128 a, Int128 b, int k, TModoArredondamento modo);
// Units at `casas` decimals of a decimal text ("1234.5678", "-0,125"); more
// decimals round by NBR 5891. Raises EConvertError.
Int128 LerUnidades(std::string_view texto, int casas);
// Units at `casas` decimals of a double through its 15-significant-digit form.
Int128 DoubleParaUnidades(double valor, int casas);
// A double as ±mantissa × 10^expoente, the mantissa its 15 significant digits.
struct TDecimal15 {
    bool negativo = false;
    std::uint64_t mantissa = 0;
    int expoente = 0;
};
// Raises EConvertError for NaN and EOverflowError for an infinity.
TDecimal15 DecomporDouble(double valor);
// "-12.3400" from units at `casas` decimals.
std::string UnidadesParaTexto(Int128 unidades, int casas);
// Converts raw units from `de` decimals to `para` decimals (NBR 5891).
Int128 Reescalar(Int128 unidades, int de, int para);

template <class Rep>
Rep Estreitar(Int128 v) {
    if (v < TFaixa<Rep>::min || v > TFaixa<Rep>::max) Estouro();
    return static_cast<Rep>(v);
}

}  // namespace detail

template <int Casas, class Rep>
class TFixed {
    static_assert(Casas >= 0 && Casas <= 18);

  public:
    static constexpr int kCasas = Casas;
    using TRep = Rep;

    constexpr TFixed() = default;
    template <detail::Inteiro I>
    TFixed(I inteiro)
        : FValor(detail::Estreitar<Rep>(detail::MultiplicarEscalar(static_cast<detail::Int128>(inteiro),
                                                                   detail::Potencia10(Casas), 0,
                                                                   TModoArredondamento::NBR5891))) {}
    // From another scale: lossless widening is implicit; a shorter scale rounds by NBR 5891.
    template <int C2, class R2>
    explicit(!(C2 == Casas ? sizeof(R2) <= sizeof(Rep)
                           : C2 < Casas && sizeof(R2) < sizeof(Rep) && Casas - C2 <= 19))
        TFixed(const TFixed<C2, R2>& outro)
        : FValor(detail::Estreitar<Rep>(detail::Reescalar(outro.Raw(), C2, Casas))) {}

    static TFixed FromRaw(Rep unidades) {
        TFixed r;
        r.FValor = unidades;
        return r;
    }
    static TFixed FromRaw128(detail::Int128 unidades) { return FromRaw(detail::Estreitar<Rep>(unidades)); }
    // Through the 15-significant-digit decimal form: FromDouble(1.005) is exactly 1.005.
    static TFixed FromDouble(double v) { return FromRaw128(detail::DoubleParaUnidades(v, Casas)); }
    // "1234.5678", "-0,125" ("." or "," as the decimal point); EConvertError on junk.
    static TFixed FromString(std::string_view texto) { return FromRaw128(detail::LerUnidades(texto, Casas)); }

    Rep Raw() const { return FValor; }
    double ToDouble() const;
    // XML style: "." and all the type's decimals ("-12.3400").
    std::string ToString() const { return detail::UnidadesParaTexto(FValor, Casas); }
    // XML style with `casas` decimals, rounded half away from zero.
    std::string ToString(int casas) const;
    // XML style without trailing zeros ("12.34", "5").
    std::string ToStringCompacto() const;

    TFixed operator-() const { return TFixed() - *this; }
    TFixed& operator+=(const TFixed& b) { return *this = *this + b; }
    TFixed& operator-=(const TFixed& b) { return *this = *this - b; }
    TFixed& operator*=(const TFixed& b) { return *this = *this * b; }
    TFixed& operator/=(const TFixed& b) { return *this = *this / b; }

    friend TFixed operator+(const TFixed& a, const TFixed& b) {
        detail::Int128 r;
        if (__builtin_add_overflow(static_cast<detail::Int128>(a.FValor), b.FValor, &r)) detail::Estouro();
        return FromRaw128(r);
    }
    friend TFixed operator-(const TFixed& a, const TFixed& b) {
        detail::Int128 r;
        if (__builtin_sub_overflow(static_cast<detail::Int128>(a.FValor), b.FValor, &r)) detail::Estouro();
        return FromRaw128(r);
    }
    // Products and quotients round to the type's decimals by NBR 5891.
    friend TFixed operator*(const TFixed& a, const TFixed& b) {
        return FromRaw128(
            detail::MultiplicarEscalar(a.FValor, b.FValor, Casas, TModoArredondamento::NBR5891));
    }
    friend TFixed operator/(const TFixed& a, const TFixed& b) {
        return FromRaw128(detail::DividirEscalar(a.FValor, b.FValor, Casas, TModoArredondamento::NBR5891));
    }
    friend bool operator==(const TFixed&, const TFixed&) = default;
    friend auto operator<=>(const TFixed&, const TFixed&) = default;

  private:
    Rep FValor = 0;
};

// Money and quantities (four decimals, int64).
using Currency = TFixed<4, std::int64_t>;
// Unit prices and quantities with ten decimals (eleven integer digits and more).
using TDecimal10 = TFixed<10, detail::Int128>;

// The exact product a × b rounded once, by NBR 5891, to `casas` decimals and
// held in R: Multiplicar<Currency>(precoUnitario, quantidade, 2).
template <class R, int CA, class RA, int CB, class RB>
R Multiplicar(const TFixed<CA, RA>& a, const TFixed<CB, RB>& b, int casas = R::kCasas) {
    if (casas > R::kCasas) casas = R::kCasas;
    detail::Int128 u =
        detail::MultiplicarEscalar(a.Raw(), b.Raw(), CA + CB - casas, TModoArredondamento::NBR5891);
    return R::FromRaw128(detail::Reescalar(u, casas, R::kCasas));
}

template <int C, class R>
TFixed<C, R> Arredondar(const TFixed<C, R>& v, int casas, TModoArredondamento modo) {
    if (casas >= C) return v;
    detail::Int128 unidade = detail::Potencia10(C - casas);
    detail::Int128 q = detail::DividirArredondando(v.Raw(), unidade, modo);
    return TFixed<C, R>::FromRaw128(detail::MultiplicarEscalar(q, unidade, 0, modo));
}

// ABNT NBR 5891 on the exact digits (0,125 → 0,12; 0,135 → 0,14; 0,1251 →
// 0,13; negatives mirror): on exact values this is round half to even.
template <int C, class R>
TFixed<C, R> ArredondarNBR5891(const TFixed<C, R>& v, int casas) {
    return Arredondar(v, casas, TModoArredondamento::NBR5891);
}
// Round half away from zero (0,125 → 0,13; -0,125 → -0,13).
template <int C, class R>
TFixed<C, R> ArredondarMeioAfastado(const TFixed<C, R>& v, int casas) {
    return Arredondar(v, casas, TModoArredondamento::MeioAfastado);
}
// The same rules on a double's 15-significant-digit decimal form.
double ArredondarNBR5891(double valor, int casas);
double ArredondarMeioAfastado(double valor, int casas);

// -1, 0 or 1 as a is below, equal to or above b, where the difference rounded
// to 9 decimals within `tolerancia` (inclusive) counts as equal.
int CompararComTolerancia(const TDecimal10& a, const TDecimal10& b, double tolerancia);
int CompararComTolerancia(double a, double b, double tolerancia);

template <int C, class R>
TFixed<C, R> Abs(const TFixed<C, R>& v) {
    return v.Raw() < 0 ? -v : v;
}

template <int C, class R>
std::ostream& operator<<(std::ostream& os, const TFixed<C, R>& v) {
    return os << v.ToString();
}

namespace detail {
double UnidadesParaDouble(Int128 unidades, int casas);
}

template <int Casas, class Rep>
double TFixed<Casas, Rep>::ToDouble() const {
    return detail::UnidadesParaDouble(FValor, Casas);
}

template <int Casas, class Rep>
std::string TFixed<Casas, Rep>::ToString(int casas) const {
    if (casas < 0) casas = 0;
    if (casas >= Casas) return detail::UnidadesParaTexto(detail::Reescalar(FValor, Casas, casas), casas);
    detail::Int128 u = detail::DividirArredondando(FValor, detail::Potencia10(Casas - casas),
                                                   TModoArredondamento::MeioAfastado);
    return detail::UnidadesParaTexto(u, casas);
}

template <int Casas, class Rep>
std::string TFixed<Casas, Rep>::ToStringCompacto() const {
    std::string s = ToString();
    if (s.find('.') == std::string::npos) return s;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

}  // namespace pdv
