/*
 * Converts a field value from the alternative it is stored in to the type the caller asks for. The
 * conversions dispatch on the variant: the two fixed-point ones share ParaFixo, and the integer
 * and flag ones handle their special cases first and then fall back on the ten-place fixed point.
 * Failures go through NaoConverte, which puts the value's text in the message. Dates and numbers
 * convert into each other as a count of days, with the time of day as the fraction.
 */
#include "fiscal_core/valor_campo.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/errors.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// Joins several lambdas into one overloaded object for std::visit, so the stored type picks its
// handler. A new alternative in TDados needs a handler in each visit.
template <class... F>
struct TVisitante : F... {
    using F::operator()...;
};

// Being noreturn lets a handler end in this call without returning a value.
[[noreturn]] void NaoConverte(const std::string& texto, const char* tipo) {
    throw EConvertError("\"" + texto + "\" não é " + tipo);
}

// A fixed-point value from any alternative; overflow becomes a conversion error.
template <class T>
T ParaFixo(const TValorCampo::TDados& dados, const char* tipo) {
    // Only overflow is translated here; other errors raised while reading a text pass through
    // unchanged.
    try {
        return std::visit(TVisitante{
                              [](std::monostate) { return T(); },
                              [](const std::string& s) { return T::FromString(Trim(s)); },
                              [](std::int64_t i) { return T(i); },
                              [](const Currency& c) { return T(c); },
                              [](const TDecimal10& d) { return T(d); },
                              [](double d) { return T::FromDouble(d); },
                              [](TDateTime dt) { return T::FromDouble(dt.ParaDouble()); },
                              [](bool b) { return T(b ? 1 : 0); },
                          },
                          dados);
    } catch (const EOverflowError&) {
        NaoConverte(TValorCampo(dados).ComoTexto(), tipo);
    }
}

std::string DoubleParaTexto(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    char buf[40];
    // Fifteen digits hide the binary tail of a double: 0.1 prints as 0.1, where seventeen digits
    // would show 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string s = buf;
    std::size_t e = s.find('e');
    if (e == std::string::npos) return s;
    // 1e+20 as 1E20 and 1e-07 as 1E-7.
    std::string mantissa = s.substr(0, e), expoente = s.substr(e + 1);
    // printf writes a sign in front of the exponent, so the first character is '-' or '+' and the
    // digits follow it.
    bool negativo = expoente[0] == '-';
    expoente = expoente.substr(1);
    std::size_t nz = expoente.find_first_not_of('0');
    return mantissa + "E" + (negativo ? "-" : "") + (nz == std::string::npos ? "0" : expoente.substr(nz));
}

std::string DataHoraParaTexto(TDateTime dt) {
    std::string r = FormatDateTime("dd/mm/yyyy", dt);
    // The test is on milliseconds, so a value half a second past midnight still prints "
    // 00:00:00".
    if (TimeOf(dt).Milissegundos() != 0) r += FormatDateTime(" hh:nn:ss", dt);
    return r;
}

}  // namespace

std::string TValorCampo::ComoTexto() const {
    return std::visit(TVisitante{
                          [](std::monostate) { return std::string(); },
                          [](const std::string& s) { return s; },
                          [](std::int64_t i) { return std::to_string(i); },
                          [](const Currency& c) { return c.ToStringCompacto(); },
                          [](const TDecimal10& d) { return d.ToStringCompacto(); },
                          [](double d) { return DoubleParaTexto(d); },
                          [](TDateTime dt) { return DataHoraParaTexto(dt); },
                          [](bool b) { return std::string(b ? "True" : "False"); },
                      },
                      FDados);
}

// A text that is wholly an integer is read directly, without the fixed point. "12.5" stops
// from_chars at the dot, so it goes on to the rounding below.
std::int64_t TValorCampo::ComoInteiro() const {
    if (const auto* s = std::get_if<std::string>(&FDados)) {
        std::string t = Trim(*s);
        std::string_view v = t;
        // from_chars does not accept a leading plus sign.
        if (!v.empty() && v.front() == '+') v.remove_prefix(1);
        std::int64_t r = 0;
        auto [fim, ec] = std::from_chars(v.data(), v.data() + v.size(), r);
        if (ec == std::errc() && fim == v.data() + v.size() && !v.empty()) return r;
    }
    if (const auto* i = std::get_if<std::int64_t>(&FDados)) return *i;
    // A date gives its whole days. Dropping the time first keeps an evening hour from rounding up
    // to the next day.
    if (const auto* dt = std::get_if<TDateTime>(&FDados))
        return DateOf(*dt).Milissegundos() / TDateTime::MsPorDia;
    if (const auto* b = std::get_if<bool>(&FDados)) return *b ? 1 : 0;
    TDecimal10 d = ParaFixo<TDecimal10>(FDados, "um número inteiro válido");
    // NBR 5891 takes an exact half to the even neighbour: 2.5 gives 2 and 3.5 gives 4. After
    // rounding no decimals remain, so the division is exact.
    detail::Int128 unidades = ArredondarNBR5891(d, 0).Raw() / detail::Potencia10(TDecimal10::kCasas);
    // The range must be tested before the cast, which would otherwise cut the value to 64 bits
    // silently.
    if (unidades < INT64_MIN || unidades > INT64_MAX) NaoConverte(ComoTexto(), "um número inteiro válido");
    return static_cast<std::int64_t>(unidades);
}

Currency TValorCampo::ComoCurrency() const { return ParaFixo<Currency>(FDados, "um número válido"); }

TDecimal10 TValorCampo::ComoDecimal10() const { return ParaFixo<TDecimal10>(FDados, "um número válido"); }

double TValorCampo::ComoDouble() const {
    return std::visit(TVisitante{
                          [](std::monostate) { return 0.0; },
                          [](const std::string& s) {
                              // NaN stands for "could not be read", which leaves 0 free to be a
                              // valid result.
                              double v = TextoParaDoubleDef(s, std::nan(""));
                              if (std::isnan(v)) NaoConverte(s, "um número válido");
                              return v;
                          },
                          [](std::int64_t i) { return static_cast<double>(i); },
                          [](const Currency& c) { return c.ToDouble(); },
                          [](const TDecimal10& d) { return d.ToDouble(); },
                          [](double d) { return d; },
                          [](TDateTime dt) { return dt.ParaDouble(); },
                          [](bool b) { return b ? 1.0 : 0.0; },
                      },
                      FDados);
}

// Numbers are taken as days: 1.5 is one day and twelve hours after the zero date. A flag has no
// date meaning and raises an error.
TDateTime TValorCampo::ComoDataHora() const {
    return std::visit(TVisitante{
                          [](std::monostate) { return TDateTime(); },
                          [](const std::string& s) { return StrToDateTime(s); },
                          [](std::int64_t i) { return TDateTime::DeMilissegundos(i * TDateTime::MsPorDia); },
                          [](const Currency& c) { return TDateTime::DeDouble(c.ToDouble()); },
                          [](const TDecimal10& d) { return TDateTime::DeDouble(d.ToDouble()); },
                          [](double d) {
                              // Infinity and NaN have no place on the calendar and are stopped
                              // before the conversion.
                              if (!std::isfinite(d)) NaoConverte(DoubleParaTexto(d), "uma data válida");
                              return TDateTime::DeDouble(d);
                          },
                          [](TDateTime dt) { return dt; },
                          [](bool b) -> TDateTime { NaoConverte(b ? "True" : "False", "uma data válida"); },
                      },
                      FDados);
}

// Text other than true, false or blank is read as a number by the last line, so "0" is false, "2"
// is true and junk raises an error. An empty value becomes zero there and gives false.
bool TValorCampo::ComoBool() const {
    if (const auto* b = std::get_if<bool>(&FDados)) return *b;
    if (const auto* s = std::get_if<std::string>(&FDados)) {
        std::string t = Trim(*s);
        if (t.empty() || IgualSemCaixa(t, "false")) return false;
        if (IgualSemCaixa(t, "true")) return true;
    }
    // A date is true when it is set, whatever its number of days.
    if (const auto* dt = std::get_if<TDateTime>(&FDados)) return !dt->Vazio();
    return ComoDecimal10() != TDecimal10();
}

}  // namespace pdv
