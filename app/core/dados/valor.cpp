/*
 * Converts a stored value to the type the caller asks for, choosing the rule by the kind held in
 * the variant. Integers and exact decimals keep to exact arithmetic where the target allows it,
 * while text is trimmed and parsed, with blank text counting as null does. Several conversions
 * build on others: AsInteger narrows AsLargeInt, AsCurrency falls back on AsDecimal10, and
 * AsBoolean and AsDateTime use AsFloat for numbers. Results that do not fit an integer raise
 * instead of wrapping.
 */
#include "app/core/dados/valor.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/errors.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

bool CampoNumerico(TFieldType t) {
    return t == TFieldType::ftInteger || t == TFieldType::ftLargeint || t == TFieldType::ftBCD ||
           t == TFieldType::ftFloat;
}

bool CampoTexto(TFieldType t) { return t == TFieldType::ftString || t == TFieldType::ftMemo; }

bool CampoDataHora(TFieldType t) {
    return t == TFieldType::ftDate || t == TFieldType::ftDateTime || t == TFieldType::ftTime;
}

namespace {

[[noreturn]] void NaoEhNumero(std::string_view s) {
    throw EConvertError("'" + std::string(s) + "' não é um valor numérico válido");
}

double TextoParaDouble(std::string_view s) {
    // NaN serves as the mark of unreadable text, so a text that itself parsed to NaN would be
    // refused too.
    double v = TextoParaDoubleDef(s, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(v)) NaoEhNumero(s);
    return v;
}

int64_t DoubleParaInt64(double v) {
    // Rounds by the current floating-point mode, by default half to even: 2.5 gives 2 and 3.5
    // gives 4.
    double r = std::nearbyint(v);
    // The upper limit is 2^63 and is excluded, because the largest int64_t has no exact double.
    // Written as a negated test, it also stops NaN, for which both comparisons are false.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        throw EOverflowError("Valor fora dos limites de um inteiro");
    return static_cast<int64_t>(r);
}

// Whole numbers are parsed directly as integers first, since a double is exact only up to 2^53:
// 9007199254740993 would come back as 9007199254740992.
int64_t TextoParaInt64(std::string_view s) {
    std::string t = Trim(s);
    // from_chars accepts a minus sign but no leading plus.
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    int64_t v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be used up, or "12,7" would pass as 12. Digits too large for int64_t
    // also fail here, and the double route below then raises the overflow.
    if (!t.empty() && ec == std::errc() && p == t.data() + t.size()) return v;
    // "12,0" and "1e3" still read as numbers.
    return DoubleParaInt64(TextoParaDouble(s));
}

template <class F>
int64_t FixoParaInt64(const F& v) {
    // Raw carries the value scaled by ten to the kCasas, so with four places 2.5 is 25000, and
    // 25000 / 10000 rounds half to even to 2. The quotient stays in 128 bits until its range is
    // checked.
    detail::Int128 q =
        detail::DividirArredondando(v.Raw(), detail::Potencia10(F::kCasas), TModoArredondamento::NBR5891);
    if (q < INT64_MIN || q > INT64_MAX) throw EOverflowError("Valor fora dos limites de um inteiro");
    return static_cast<int64_t>(q);
}

// Swaps every point, which is right only for text without grouping separators.
std::string DecimalBrasileiro(std::string s) {
    for (char& c : s)
        if (c == '.') c = ',';
    return s;
}

}  // namespace

// Each kind has its own branch, picked at compile time; the last one takes date-times, whose
// number is rounded like any other double. Blank text is tested first because TextoParaInt64 would
// reject it.
int64_t TValor::AsLargeInt() const {
    return std::visit(
        [](const auto& v) -> int64_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<T, int64_t>)
                return v;
            else if constexpr (std::is_same_v<T, double>)
                return DoubleParaInt64(v);
            else if constexpr (std::is_same_v<T, Currency> || std::is_same_v<T, TDecimal10>)
                return FixoParaInt64(v);
            else if constexpr (std::is_same_v<T, std::string>)
                return Trim(v).empty() ? 0 : TextoParaInt64(v);
            else
                return DoubleParaInt64(v.ParaDouble());
        },
        d_);
}

int TValor::AsInteger() const {
    int64_t v = AsLargeInt();
    // Checked before the cast, so 2147483648 raises where int has 32 bits instead of turning
    // negative.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EOverflowError("Valor fora dos limites de um inteiro");
    return static_cast<int>(v);
}

double TValor::AsFloat() const {
    return std::visit(
        [](const auto& v) -> double {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<T, int64_t>)
                return static_cast<double>(v);
            else if constexpr (std::is_same_v<T, double>)
                return v;
            else if constexpr (std::is_same_v<T, Currency> || std::is_same_v<T, TDecimal10>)
                return v.ToDouble();
            else if constexpr (std::is_same_v<T, std::string>)
                return Trim(v).empty() ? 0 : TextoParaDouble(v);
            else
                return v.ParaDouble();
        },
        d_);
}

// Integers, Currency and decimal text get here without passing through a double, so 0.1 stored as
// text stays exactly 0.1.
TDecimal10 TValor::AsDecimal10() const {
    return std::visit(
        [](const auto& v) -> TDecimal10 {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return TDecimal10();
            else if constexpr (std::is_same_v<T, int64_t>)
                return TDecimal10(v);
            else if constexpr (std::is_same_v<T, double>)
                return TDecimal10::FromDouble(v);
            else if constexpr (std::is_same_v<T, Currency>)
                return TDecimal10(v);
            else if constexpr (std::is_same_v<T, TDecimal10>)
                return v;
            else if constexpr (std::is_same_v<T, std::string>) {
                if (Trim(v).empty()) return TDecimal10();
                // A parsing error is replaced by the message the other numeric conversions give.
                // NaoEhNumero does not return, so this branch needs no value after the catch.
                try {
                    return TDecimal10::FromString(v);
                } catch (const EConvertError&) {
                    NaoEhNumero(v);
                }
            } else
                return TDecimal10::FromDouble(v.ParaDouble());
        },
        d_);
}

Currency TValor::AsCurrency() const {
    // These kinds convert directly. For a double this means one rounding, not a first one to the
    // places of TDecimal10 and a second to those of Currency.
    if (const auto* c = std::get_if<Currency>(&d_)) return *c;
    if (const auto* i = std::get_if<int64_t>(&d_)) return Currency(*i);
    if (const auto* f = std::get_if<double>(&d_)) return Currency::FromDouble(*f);
    // Null, decimals, text and date-times go through TDecimal10, and so share its rules for blank
    // and invalid text.
    return Currency(AsDecimal10());
}

std::string TValor::AsString() const {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, int64_t>)
                return std::to_string(v);
            else if constexpr (std::is_same_v<T, double>) {
                char buf[64];
                // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0,3". Large
                // values turn to exponent form, 1e15 being "1e+15", and 64 characters are ample
                // for either.
                auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
                (void)ec;
                return DecimalBrasileiro(std::string(buf, p));
            } else if constexpr (std::is_same_v<T, Currency> || std::is_same_v<T, TDecimal10>)
                return DecimalBrasileiro(v.ToStringCompacto());
            else if constexpr (std::is_same_v<T, std::string>)
                return v;
            else {
                // A time of exactly midnight is left out, so a date-time at 00:00:00 reads the
                // same as a plain date.
                if (v.Milissegundos() % TDateTime::MsPorDia == 0) return FormatDateTime("dd/mm/yyyy", v);
                return FormatDateTime("dd/mm/yyyy hh:nn:ss", v);
            }
        },
        d_);
}

TDateTime TValor::AsDateTime() const {
    return std::visit(
        [](const auto& v) -> TDateTime {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return TDateTime();
            else if constexpr (std::is_same_v<T, TDateTime>)
                return v;
            else if constexpr (std::is_same_v<T, std::string>) {
                std::string t = Trim(v);
                if (t.empty()) return TDateTime();
                // The usual date form is tried first without raising; what it refuses is read as
                // ISO 8601.
                if (auto d = TryStrToDateTime(t)) return *d;
                return Iso8601ToDateTime(t).DataHora;
            } else
                return TDateTime::DeDouble(TValor(v).AsFloat());
        },
        d_);
}

bool TValor::AsBoolean() const {
    if (const auto* s = std::get_if<std::string>(&d_)) {
        // Trimming and upper-casing come first, with the accented letters included, so that "não"
        // meets "NÃO" below.
        std::string t = MaiusculasPt(Trim(*s));
        if (t == "S" || t == "SIM" || t == "T" || t == "TRUE" || t == "Y" || t == "1") return true;
        if (t.empty() || t == "N" || t == "NÃO" || t == "NAO" || t == "F" || t == "FALSE" || t == "0")
            return false;
        // Other text raises, even numeric text: "2" is an error here, although the integer 2 is
        // true.
        throw EConvertError("'" + *s + "' não é um valor lógico válido");
    }
    if (IsNull()) return false;
    // Compared as a double and not as an integer, so 0.5 is true instead of being rounded to 0.
    return AsFloat() != 0;
}

}  // namespace pdv
