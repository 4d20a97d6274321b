/*
 * Does exact decimal arithmetic on 128-bit integers that count units of a power of ten, with
 * conversions from and to text and double. Signs are split off first, so division and rounding
 * work on unsigned magnitudes and Quociente puts the sign back after checking the range. Products
 * too large for 128 bits go through a 256-bit intermediate. Doubles enter through their 15
 * significant decimal digits, so rounding sees the decimal value and not its binary approximation.
 * Results out of range end in Estouro.
 */
#include "platform/fixed.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace pdv {
namespace detail {

namespace {

// An unsigned 256-bit number, little-endian 64-bit words: the exact product of
// two 128-bit magnitudes before it is scaled back.
struct TU256 {
    std::uint64_t w[4] = {0, 0, 0, 0};
};

std::uint64_t Baixo(UInt128 v) { return static_cast<std::uint64_t>(v); }
std::uint64_t Alto(UInt128 v) { return static_cast<std::uint64_t>(v >> 64); }

// Schoolbook multiplication in 64-bit halves. Each middle column adds a few values below 2^64 in
// 128 bits, so its carry survives and moves to the next word. For a = b = 2^64, just p11 is 1 and
// the result is w[2] = 1.
TU256 Multiplicar256(UInt128 a, UInt128 b) {
    UInt128 a0 = Baixo(a), a1 = Alto(a), b0 = Baixo(b), b1 = Alto(b);
    UInt128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    UInt128 meio = static_cast<UInt128>(Alto(p00)) + Baixo(p01) + Baixo(p10);
    UInt128 meio2 = static_cast<UInt128>(Alto(meio)) + Alto(p01) + Alto(p10) + Baixo(p11);
    TU256 r;
    r.w[0] = Baixo(p00);
    r.w[1] = Baixo(meio);
    r.w[2] = Baixo(meio2);
    r.w[3] = Alto(meio2) + Alto(p11);
    return r;
}

// Negates in unsigned arithmetic, because the smallest Int128, -2^127, has no positive signed
// counterpart.
UInt128 Magnitude(Int128 v) {
    return v < 0 ? static_cast<UInt128>(0) - static_cast<UInt128>(v) : static_cast<UInt128>(v);
}

// Compares with what is missing to the divisor instead of doubling the remainder, which could
// overflow. For divisor 10, a remainder of 5 gives 0 and 7 gives 1. The remainder must be below
// the divisor.
int CompararComMetade(UInt128 resto, UInt128 divisor) {
    UInt128 complemento = divisor - resto;
    return resto > complemento ? 1 : (resto == complemento ? 0 : -1);
}

// The rounded, signed quotient of a division of magnitudes.
Int128 Quociente(UInt128 q, UInt128 resto, UInt128 divisor, bool negativo, TModoArredondamento modo) {
    // An exact division skips rounding. Under NBR5891, 25/10 is a tie on even 2 and stays 2, while
    // 35/10 goes from odd 3 to 4.
    if (resto != 0 && ArredondaParaLonge(CompararComMetade(resto, divisor), (q & 1) != 0, modo)) ++q;
    // The negative side reaches one unit further than the positive one.
    UInt128 limite = static_cast<UInt128>(kInt128Max) + (negativo ? 1 : 0);
    if (q > limite) Estouro();
    return negativo ? static_cast<Int128>(static_cast<UInt128>(0) - q) : static_cast<Int128>(q);
}

// n / d rounded, for a 256-bit magnitude n and a divisor up to 2^127.
Int128 Dividir256(const TU256& n, UInt128 d, bool negativo, TModoArredondamento modo) {
    if (n.w[3] == 0 && n.w[2] == 0) {
        UInt128 v = (static_cast<UInt128>(n.w[1]) << 64) | n.w[0];
        return Quociente(v / d, v % d, d, negativo, modo);
    }
    TU256 q;
    UInt128 r = 0;
    // Binary long division, one bit at a time from the top. The remainder stays below d, at most
    // 2^127, so the shift fits in 128 bits.
    for (int i = 255; i >= 0; --i) {
        r = (r << 1) | ((n.w[i / 64] >> (i % 64)) & 1);
        if (r >= d) {
            r -= d;
            q.w[i / 64] |= std::uint64_t{1} << (i % 64);
        }
    }
    if (q.w[3] != 0 || q.w[2] != 0) Estouro();
    return Quociente((static_cast<UInt128>(q.w[1]) << 64) | q.w[0], r, d, negativo, modo);
}

Int128 MultiplicarVerificado(Int128 a, Int128 b) {
    Int128 r;
    if (__builtin_mul_overflow(a, b, &r)) Estouro();
    return r;
}

[[noreturn]] void DivisaoPorZero() { throw EOverflowError("Divisão por zero"); }

std::string DigitosDe(UInt128 v) {
    // A 128-bit value has at most 39 digits. Filled from the end, and the do-while still writes
    // "0" for zero.
    char buf[48];
    char* p = buf + sizeof(buf);
    do {
        *--p = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    } while (v != 0);
    return std::string(p, buf + sizeof(buf));
}

bool EhEspaco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void Estouro() { throw EOverflowError("Valor fora dos limites do tipo decimal"); }

Int128 Potencia10(int n) {
    // 10^38 is the largest power of ten that fits in an Int128.
    if (n < 0 || n > 38) Estouro();
    Int128 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// metade is 1 above half, 0 on a tie and -1 below. On a tie, MeioAfastado moves away from zero;
// the other mode does so just for an odd quotient, giving an even result.
bool ArredondaParaLonge(int metade, bool quocienteImpar, TModoArredondamento modo) {
    if (metade != 0) return metade > 0;
    return modo == TModoArredondamento::MeioAfastado || quocienteImpar;
}

// Rounding acts on magnitudes, so it is symmetric: -25/10 gives -2 under NBR5891 and -3 under
// MeioAfastado.
Int128 DividirArredondando(Int128 n, Int128 d, TModoArredondamento modo) {
    if (d == 0) DivisaoPorZero();
    UInt128 un = Magnitude(n), ud = Magnitude(d);
    return Quociente(un / ud, un % ud, ud, (n < 0) != (d < 0), modo);
}

// Computes a * b / 10^k with a single rounding. For 1.50 * 2.25 at two places, 150 * 225 = 33750,
// and k = 2 gives 337.5, which rounds to 338. A k of zero or less multiplies instead and is exact.
Int128 MultiplicarEscalar(Int128 a, Int128 b, int k, TModoArredondamento modo) {
    if (k <= 0) return MultiplicarVerificado(MultiplicarVerificado(a, b), Potencia10(-k));
    Int128 d = Potencia10(k);
    Int128 p;
    if (!__builtin_mul_overflow(a, b, &p)) return DividirArredondando(p, d, modo);
    return Dividir256(Multiplicar256(Magnitude(a), Magnitude(b)), static_cast<UInt128>(d), (a < 0) != (b < 0),
                      modo);
}

// Computes a * 10^k / b, scaling before dividing to keep the digits: 100, 3 and k = 2 give 10000 /
// 3 = 3333. The 256-bit path serves when the scaled dividend overflows.
Int128 DividirEscalar(Int128 a, Int128 b, int k, TModoArredondamento modo) {
    if (b == 0) DivisaoPorZero();
    if (k < 0) return DividirArredondando(a, MultiplicarVerificado(b, Potencia10(-k)), modo);
    Int128 m = Potencia10(k);
    Int128 n;
    if (!__builtin_mul_overflow(a, m, &n)) return DividirArredondando(n, b, modo);
    return Dividir256(Multiplicar256(Magnitude(a), static_cast<UInt128>(m)), Magnitude(b), (a < 0) != (b < 0),
                      modo);
}

// Gaining places is exact or overflows; losing them rounds: 12345 from 4 to 2 places becomes 123.
Int128 Reescalar(Int128 unidades, int de, int para) {
    if (para >= de) return MultiplicarVerificado(unidades, Potencia10(para - de));
    return DividirArredondando(unidades, Potencia10(de - para), TModoArredondamento::NBR5891);
}

// Either point or comma is the decimal mark and a second one is refused, so "1.234,56" is invalid.
// With two places, "1,235" keeps 123, drops a 5 with nothing after it, and the tie on odd 123
// gives 124.
Int128 LerUnidades(std::string_view t, int casas) {
    const std::string original(t);
    auto invalido = [&original]() -> EConvertError {
        return EConvertError("\"" + original + "\" não é um número válido");
    };
    while (!t.empty() && EhEspaco(t.front())) t.remove_prefix(1);
    while (!t.empty() && EhEspaco(t.back())) t.remove_suffix(1);
    bool negativo = false;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        negativo = t.front() == '-';
        t.remove_prefix(1);
    }
    Int128 unidades = 0;
    int digitos = 0, decimais = 0, descartado = -1;
    bool restoNaoZero = false, ponto = false;
    for (char c : t) {
        if (c == '.' || c == ',') {
            if (ponto) throw invalido();
            ponto = true;
            continue;
        }
        if (c < '0' || c > '9') throw invalido();
        ++digitos;
        int d = c - '0';
        if (!ponto || decimais < casas) {
            if (__builtin_add_overflow(MultiplicarVerificado(unidades, 10), d, &unidades)) Estouro();
            if (ponto) ++decimais;
        } else if (descartado < 0) {
            // The first dropped digit decides the rounding; later ones matter just for telling a
            // true tie from a value above half, as in "1,2251", which becomes 123.
            descartado = d;
        } else if (d != 0) {
            restoNaoZero = true;
        }
    }
    if (digitos == 0) throw invalido();
    // Fills the places not written: "1,5" at two places goes from 15 to 150.
    unidades = MultiplicarVerificado(unidades, Potencia10(casas - decimais));
    if (descartado >= 0) {
        int metade = descartado != 5 ? (descartado > 5 ? 1 : -1) : (restoNaoZero ? 1 : 0);
        if (ArredondaParaLonge(metade, (unidades & 1) != 0, TModoArredondamento::NBR5891)) ++unidades;
    }
    return negativo ? -unidades : unidades;
}

TDecimal15 DecomporDouble(double valor) {
    if (std::isnan(valor)) throw EConvertError("Valor numérico inválido (NaN)");
    if (std::isinf(valor)) Estouro();
    char buf[40];
    // Fourteen decimals after the first digit make 15 significant ones, so 1.005 yields mantissa
    // 100500000000000 and exponent -14 despite its inexact binary form.
    auto [fim, ec] = std::to_chars(buf, buf + sizeof(buf), valor, std::chars_format::scientific, 14);
    (void)ec;
    TDecimal15 r;
    const char* p = buf;
    if (*p == '-') {
        r.negativo = true;
        ++p;
    }
    for (; p < fim && *p != 'e'; ++p)
        if (*p != '.') r.mantissa = r.mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    int expoente = 0;
    // from_chars rejects a leading plus sign, so it is skipped; a minus is read as part of the
    // number.
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), fim, expoente);
    r.expoente = expoente - 14;
    if (r.mantissa == 0) r = TDecimal15{};
    return r;
}

// For 1.005 at two places, p is -12 and the mantissa over 10^12 is 100.5, which rounds to even
// 100. Beyond 38 places, a 15-digit mantissa is far below half a unit, hence 0.
Int128 DoubleParaUnidades(double valor, int casas) {
    TDecimal15 d = DecomporDouble(valor);
    if (d.mantissa == 0) return 0;
    int p = d.expoente + casas;
    Int128 m = static_cast<Int128>(d.mantissa);
    Int128 u;
    if (p >= 0)
        u = MultiplicarVerificado(m, Potencia10(p));
    else if (-p > 38)
        u = 0;
    else
        u = DividirArredondando(m, Potencia10(-p), TModoArredondamento::NBR5891);
    return d.negativo ? -u : u;
}

std::string UnidadesParaTexto(Int128 unidades, int casas) {
    std::string s = DigitosDe(Magnitude(unidades));
    if (casas > 0) {
        // Pads so that a digit precedes the point: 5 at two places becomes "005", then "0.05". The
        // sign goes in last, so it does not disturb the count.
        if (static_cast<int>(s.size()) <= casas)
            s.insert(0, static_cast<std::size_t>(casas) + 1 - s.size(), '0');
        s.insert(s.size() - static_cast<std::size_t>(casas), 1, '.');
    }
    if (unidades < 0) s.insert(0, 1, '-');
    return s;
}

// Parsing the decimal text rounds once to the nearest double, whereas converting and then dividing
// could round twice.
double UnidadesParaDouble(Int128 unidades, int casas) {
    std::string s = DigitosDe(Magnitude(unidades)) + "e-" + std::to_string(casas);
    double r = 0;
    std::from_chars(s.data(), s.data() + s.size(), r);
    return unidades < 0 ? -r : r;
}

}  // namespace detail

namespace {

double ArredondarDouble(double valor, int casas, TModoArredondamento modo) {
    if (!std::isfinite(valor)) return valor;
    detail::TDecimal15 d = detail::DecomporDouble(valor);
    int k = -casas - d.expoente;
    if (d.mantissa == 0 || k <= 0) return valor;
    if (k > 38) return 0.0;
    detail::Int128 q =
        detail::DividirArredondando(static_cast<detail::Int128>(d.mantissa), detail::Potencia10(k), modo);
    if (q == 0) return 0.0;
    std::string s = std::to_string(static_cast<std::uint64_t>(q)) + "e" + std::to_string(-casas);
    double r = 0;
    std::from_chars(s.data(), s.data() + s.size(), r);
    return d.negativo ? -r : r;
}

}  // namespace

double ArredondarNBR5891(double valor, int casas) {
    return ArredondarDouble(valor, casas, TModoArredondamento::NBR5891);
}

double ArredondarMeioAfastado(double valor, int casas) {
    return ArredondarDouble(valor, casas, TModoArredondamento::MeioAfastado);
}

int CompararComTolerancia(const TDecimal10& a, const TDecimal10& b, double tolerancia) {
    TDecimal10 diferenca = ArredondarMeioAfastado(a - b, 9);
    if (Abs(diferenca) <= TDecimal10::FromDouble(tolerancia)) return 0;
    return diferenca < 0 ? -1 : 1;
}

int CompararComTolerancia(double a, double b, double tolerancia) {
    return CompararComTolerancia(TDecimal10::FromDouble(a), TDecimal10::FromDouble(b), tolerancia);
}

}  // namespace pdv
