/*
 * Turns numbers into Brazilian text by a float mask, and reads Brazilian, plain decimal and
 * integer text back into numbers. For output, the mask is split at ";" and parsed into sections
 * once; the value becomes a string of decimal digits with a scale, is rounded to the decimals of
 * the chosen section, and is then poured into its placeholders. Plain masks such as "0.00" skip
 * that path for Currency and TDecimal10 and use integer arithmetic instead. For input, the text is
 * first checked and rewritten in a canonical form with "." as the decimal point, and only then
 * converted to the requested type.
 */
#include "platform/formatar_numero.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "platform/texto.h"

namespace pdv {

namespace {

// An exact decimal: digitos × 10^-casas, the sign apart.
struct TNumero {
    bool negativo = false;
    // Holds at least one digit and may carry leading zeros. It may also be shorter than `casas`:
    // "5" with 3 decimals is 0.005, and Arredondar pads it before cutting.
    std::string digitos = "0";
    int casas = 0;
};

// Only the digits of the text are kept, so the sign and the point drop out: 12345 units at 4
// decimals print as "1.2345" and become "12345" with `casas` 4.
TNumero DeUnidades(detail::Int128 unidades, int casas) {
    TNumero n;
    n.negativo = unidades < 0;
    n.digitos.clear();
    for (char c : detail::UnidadesParaTexto(unidades, casas))
        if (c >= '0' && c <= '9') n.digitos += c;
    n.casas = casas;
    return n;
}

TNumero DeDouble(double v) {
    detail::TDecimal15 d = detail::DecomporDouble(v);
    TNumero n;
    n.negativo = d.negativo;
    n.digitos = std::to_string(d.mantissa);
    // A non-negative exponent means a whole number, so its zeros are written out and `casas` stays
    // 0; a negative one is already the scale.
    if (d.expoente >= 0)
        n.digitos.append(static_cast<std::size_t>(d.expoente), '0');
    else
        n.casas = -d.expoente;
    return n;
}

// The integer and the `casas` decimal digits of |n|, rounded half away from zero.
void Arredondar(const TNumero& n, int casas, std::string& inteiro, std::string& fracao) {
    std::string d = n.digitos;
    // Guarantees one digit before the decimal point: "5" at 3 decimals becomes "0005". The cut
    // below then leaves at least one digit, which d.back() depends on.
    if (static_cast<int>(d.size()) <= n.casas)
        d.insert(0, static_cast<std::size_t>(n.casas) + 1 - d.size(), '0');
    int sobra = n.casas - casas;
    if (sobra <= 0) {
        d.append(static_cast<std::size_t>(-sobra), '0');
    } else {
        std::string_view descartados(d.data() + d.size() - sobra, static_cast<std::size_t>(sobra));
        // The first dropped digit settles everything except a leading 5, where any later nonzero
        // digit means above half: "4999" gives -1, "5000" gives 0 and "5001" gives 1. It must be
        // worked out before the resize, as the view points into `d`.
        int metade = descartados[0] != '5'
                         ? (descartados[0] > '5' ? 1 : -1)
                         : (descartados.find_first_not_of('0', 1) != std::string_view::npos ? 1 : 0);
        d.resize(d.size() - static_cast<std::size_t>(sobra));
        if (detail::ArredondaParaLonge(metade, (d.back() - '0') % 2 != 0,
                                       TModoArredondamento::MeioAfastado)) {
            // Carries by hand through trailing nines. For 9.995 at 2 decimals, "999" turns into
            // "000" and, with no digit left to raise, gains a leading 1: "1000", that is 10 and
            // 00.
            std::size_t i = d.size();
            while (i > 0 && d[i - 1] == '9') d[--i] = '0';
            if (i == 0)
                d.insert(0, 1, '1');
            else
                ++d[i - 1];
        }
    }
    inteiro = d.substr(0, d.size() - static_cast<std::size_t>(casas));
    fracao = d.substr(d.size() - static_cast<std::size_t>(casas));
    // The integer part comes back without leading zeros and is empty for zero. Montar pads it as
    // the mask asks, and Formatar relies on the empty string to detect zero.
    std::size_t nz = inteiro.find_first_not_of('0');
    inteiro = nz == std::string::npos ? "" : inteiro.substr(nz);
}

using TSecao = detail::TSecaoMascara;

// Works on one section with the ";" already removed. A "," turns grouping on wherever it stands,
// and a second "." is dropped.
TSecao AnalisarSecao(std::string_view s) {
    TSecao r;
    // Only a section with no text at all counts as empty. One holding just a pair of quotes does
    // not, so "0;-0;''" prints nothing for zero.
    r.vazia = s.empty();
    bool ponto = false;
    int primeiroZero = -1;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\'' || c == '"') {
            std::size_t fim = s.find(c, i + 1);
            // An unclosed quote takes the rest of the section as its literal.
            if (fim == std::string_view::npos) fim = s.size();
            r.itens.push_back({'L', std::string(s.substr(i + 1, fim - i - 1))});
            i = fim;
        } else if (c == '0' || c == '#') {
            r.itens.push_back({c, {}});
            if (ponto) {
                ++r.decimais;
                // Keeps the position of the last "0", so the "#" before it become mandatory too:
                // ".0#0#" shows at least 3 decimals.
                if (c == '0') r.minimoDecimais = r.decimais;
            } else {
                if (c == '0' && primeiroZero < 0) primeiroZero = r.inteiros;
                ++r.inteiros;
            }
        } else if (c == '.' && !ponto) {
            ponto = true;
            r.itens.push_back({'.', {}});
        } else if (c == ',') {
            r.agrupar = true;
        } else if (c != '.') {
            // Consecutive plain characters join one literal item, which also keeps the bytes of a
            // multibyte character together.
            if (r.itens.empty() || r.itens.back().tipo != 'L') r.itens.push_back({'L', {}});
            r.itens.back().literal += c;
        }
    }
    // Every placeholder from the first "0" to the point is mandatory: "#,##0" has 4 placeholders
    // with the first zero at index 3, giving a minimum of 1, while "0##" gives 3.
    r.minimoInteiros = primeiroZero < 0 ? 0 : r.inteiros - primeiroZero;
    return r;
}

// A ";" inside quotes does not split. The result has at least one element, even for an empty mask,
// so Formatar can take the first section unconditionally. The views point into `mascara` and live
// no longer than its text.
std::vector<std::string_view> Secoes(std::string_view mascara) {
    std::vector<std::string_view> r;
    std::size_t inicio = 0;
    char aspas = 0;
    for (std::size_t i = 0; i < mascara.size(); ++i) {
        char c = mascara[i];
        if (aspas) {
            if (c == aspas) aspas = 0;
        } else if (c == '\'' || c == '"') {
            aspas = c;
        } else if (c == ';') {
            r.push_back(mascara.substr(inicio, i - inicio));
            inicio = i + 1;
        }
    }
    r.push_back(mascara.substr(inicio));
    return r;
}

// Expects `fracao` already rounded to the section's decimals and `inteiro` without leading zeros.
// Optional trailing zeros go first, then the integer part is padded to its minimum.
std::string Montar(const TSecao& secao, std::string inteiro, std::string fracao) {
    while (static_cast<int>(fracao.size()) > secao.minimoDecimais && fracao.back() == '0') fracao.pop_back();
    if (static_cast<int>(inteiro.size()) < secao.minimoInteiros)
        inteiro.insert(0, static_cast<std::size_t>(secao.minimoInteiros) - inteiro.size(), '0');
    const int n = static_cast<int>(inteiro.size());
    std::string r;
    auto digito = [&](int pos) {  // pos: 0 for units, counting to the left
        // `pos` must be below `n`. The separator follows each digit whose position is a multiple
        // of 3, except the units: 1234567 gives "1.234.567".
        r += inteiro[static_cast<std::size_t>(n - 1 - pos)];
        if (secao.agrupar && pos > 0 && pos % 3 == 0) r += '.';
    };
    int inteiroVisto = 0, decimalVisto = 0;
    bool depoisDoPonto = false;
    for (const auto& item : secao.itens) {
        if (item.tipo == 'L') {
            r += item.literal;
        } else if (item.tipo == '.') {
            // With no placeholder before the point, the integer digits are printed here: ".00"
            // shows 12.5 as "12,50" and 0.5 as ",50".
            if (secao.inteiros == 0)
                for (int pos = n - 1; pos >= 0; --pos) digito(pos);
            // With no decimals left after trimming, the comma goes too: "0.##" shows 5 as "5".
            if (!fracao.empty()) r += ',';
            depoisDoPonto = true;
        } else if (depoisDoPonto) {
            if (decimalVisto < static_cast<int>(fracao.size()))
                r += fracao[static_cast<std::size_t>(decimalVisto)];
            ++decimalVisto;
        } else {
            int pos = secao.inteiros - 1 - inteiroVisto;
            // The first placeholder also prints the digits the mask has no room for, so none is
            // lost: 12345 with "00-00" gives "123-45".
            if (inteiroVisto == 0)
                for (int p = n - 1; p > pos; --p) digito(p);
            // Positions beyond the number print nothing. This can only happen to a "#" before the
            // first "0", since the padding covers the rest.
            if (pos < n) digito(pos);
            ++inteiroVisto;
        }
    }
    return r;
}

std::string Formatar(const std::vector<TSecao>& secoes, const TNumero& numero) {
    // An empty negative section counts as absent, and the first section is used with a "-" in
    // front.
    bool usaNegativa = numero.negativo && secoes.size() >= 2 && !secoes[1].vazia;
    const TSecao* secao = &secoes[usaNegativa ? 1 : 0];
    std::string inteiro, fracao;
    Arredondar(numero, secao->decimais, inteiro, fracao);
    // Tested after rounding, so -0.001 with "0.00" is a zero and prints "0,00" without a sign.
    bool zero = inteiro.empty() && fracao.find_first_not_of('0') == std::string::npos;
    if (zero) {
        // A value that shows as zero takes the zero section, else the first, never a sign.
        bool temZero = secoes.size() >= 3 && !secoes[2].vazia;
        if (temZero || usaNegativa) {
            secao = &secoes[temZero ? 2 : 0];
            // The section has changed and may have another number of decimals, so the digits are
            // made again from a plain zero.
            Arredondar(TNumero{}, secao->decimais, inteiro, fracao);
        }
        return Montar(*secao, inteiro, fracao);
    }
    std::string r = Montar(*secao, inteiro, fracao);
    // The sign goes before the whole text, literals included: -5 with "R$ 0.00" gives "-R$ 5,00".
    // A negative section gets no sign and has to write its own.
    return numero.negativo && !usaNegativa ? "-" + r : r;
}

// A decimal text in canonical form ("-1234.56") or empty when it is not a
// number. Brazilian: "." groups thousands in threes and "," is the decimal
// separator; otherwise one "." or "," is the separator and nothing groups.
std::optional<std::string> Canonico(std::string_view t, bool brasileiro) {
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    std::string r;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        if (t.front() == '-') r += '-';
        t.remove_prefix(1);
    }
    bool ponto = false, agrupou = false, algum = false;
    // Goes on counting after the decimal separator, which is why the final check on the last group
    // applies only when no separator was seen.
    int grupo = 0;  // digits since the start or the last grouping "."
    for (char c : t) {
        if (c >= '0' && c <= '9') {
            r += c;
            algum = true;
            ++grupo;
        } else if (!ponto && (c == ',' || (c == '.' && !brasileiro))) {
            if (agrupou && grupo != 3) return std::nullopt;
            ponto = true;
            r += '.';
        } else if (brasileiro && c == '.' && !ponto) {
            // The first group may have 1 to 3 digits and the later ones exactly 3, so "1234.567"
            // and "1.23.456" are refused.
            if (grupo == 0 || grupo > 3 || (agrupou && grupo != 3)) return std::nullopt;
            agrupou = true;
            grupo = 0;
        } else {
            return std::nullopt;
        }
    }
    // Refuses text without a digit, such as "-" or ",", and an incomplete last group, as in
    // "1.23".
    if (!algum || (agrupou && !ponto && grupo != 3)) return std::nullopt;
    return r;
}

// std::from_chars ignores the locale and does not accept a leading "+", which Canonico has already
// removed. The whole string must be consumed and the result finite.
std::optional<double> DoubleDeCanonico(const std::string& s) {
    double v = 0;
    auto [fim, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || fim != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

template <class T>
T DeCanonico(const std::string& s, std::string_view original) {
    if constexpr (std::is_same_v<T, double>) {
        std::optional<double> v = DoubleDeCanonico(s);
        if (!v) throw EOverflowError("\"" + std::string(original) + "\" está fora dos limites");
        return *v;
    } else {
        return T::FromString(s);
    }
}

// What Formatar gives with the mask "0" (`casas` 0) or "0." and `casas`
// zeros, for units at `deCasas` decimals, by integer arithmetic alone: the
// writers format most of their values with these masks.
std::string DecimaisFixos(detail::Int128 unidades, int deCasas, int casas) {
    using detail::UInt128;
    const bool negativo = unidades < 0;
    // Negating after the conversion to unsigned keeps the lowest 128-bit value defined, as its
    // magnitude does not fit in the signed type.
    UInt128 v = negativo ? -static_cast<UInt128>(unidades) : static_cast<UInt128>(unidades);
    if (casas < deCasas) {
        const UInt128 d = static_cast<UInt128>(detail::Potencia10(deCasas - casas));
        const UInt128 resto = v % d;
        v /= d;
        // Same as 2 * resto >= d, without doubling. Currency 1.2350 at 2 decimals: 12350 / 100
        // leaves 123 and 50, and 50 >= 50 raises it to 124, printed "1,24".
        if (resto >= d - resto) ++v;  // half away from zero
    } else {
        // Fits because the constructor limits `casas` to 10: a Currency grows by at most 10^6 and
        // a TDecimal10 is not scaled up. A higher limit would need this product and the buffer
        // size checked again.
        v *= static_cast<UInt128>(detail::Potencia10(casas - deCasas));
    }
    char buf[48];
    char* p = buf + sizeof buf;
    int escritos = 0;
    // Writes from right to left and goes on until one digit stands before the comma: 5 with 2
    // decimals writes 5, 0, the comma and 0, giving "0,05".
    auto digitos = [&](auto n) {
        do {
            if (casas > 0 && escritos == casas) *--p = ',';
            *--p = static_cast<char>('0' + static_cast<int>(n % 10));
            n /= 10;
            ++escritos;
        } while (n != 0 || escritos <= casas);
    };
    // Most values fit in 64 bits, whose division is far cheaper.
    if (v >> 64 == 0)
        digitos(static_cast<std::uint64_t>(v));
    else
        digitos(v);
    const bool zero =
        std::string_view(p, static_cast<std::size_t>(buf + sizeof buf - p)).find_first_not_of("0,") ==
        std::string_view::npos;
    if (negativo && !zero) *--p = '-';
    return std::string(p, static_cast<std::size_t>(buf + sizeof buf - p));
}

}  // namespace

TMascaraNumero::TMascaraNumero(std::string_view mascara) {
    // Sections are parsed even for a fixed-decimals mask, because the integer and double overloads
    // always format through them.
    for (std::string_view secao : Secoes(mascara)) FSecoes.push_back(AnalisarSecao(secao));
    if (mascara == "0") FDecimaisFixos = 0;
    if (mascara.size() > 2 && mascara.size() <= 2 + 10 && mascara.starts_with("0.") &&
        mascara.find_first_not_of('0', 2) == std::string_view::npos)
        FDecimaisFixos = static_cast<int>(mascara.size()) - 2;
}

std::string TMascaraNumero::Formatar(const Currency& valor) const {
    if (FDecimaisFixos >= 0) return DecimaisFixos(valor.Raw(), Currency::kCasas, FDecimaisFixos);
    return pdv::Formatar(FSecoes, DeUnidades(valor.Raw(), Currency::kCasas));
}

std::string TMascaraNumero::Formatar(const TDecimal10& valor) const {
    if (FDecimaisFixos >= 0) return DecimaisFixos(valor.Raw(), TDecimal10::kCasas, FDecimaisFixos);
    return pdv::Formatar(FSecoes, DeUnidades(valor.Raw(), TDecimal10::kCasas));
}

std::string TMascaraNumero::Formatar(std::int64_t valor) const {
    return pdv::Formatar(FSecoes, DeUnidades(valor, 0));
}

std::string TMascaraNumero::Formatar(double valor) const {
    // Handled before DeDouble, since DecomporDouble raises for NaN and infinities. The mask plays
    // no part in these texts.
    if (std::isnan(valor)) return "NAN";
    if (std::isinf(valor)) return valor < 0 ? "-INF" : "INF";
    return pdv::Formatar(FSecoes, DeDouble(valor));
}

std::string FormatarNumero(std::string_view mascara, const Currency& valor) {
    return TMascaraNumero(mascara).Formatar(valor);
}

std::string FormatarNumero(std::string_view mascara, const TDecimal10& valor) {
    return TMascaraNumero(mascara).Formatar(valor);
}

std::string FormatarNumero(std::string_view mascara, std::int64_t valor) {
    return TMascaraNumero(mascara).Formatar(valor);
}

std::string FormatarNumero(std::string_view mascara, double valor) {
    return TMascaraNumero(mascara).Formatar(valor);
}

template <class T>
T LerNumeroBR(std::string_view texto) {
    // Here "." can only group, so "1.234" reads as 1234 and "1.5" is refused, not taken as one and
    // a half.
    std::optional<std::string> c = Canonico(texto, true);
    if (!c) throw EConvertError("\"" + std::string(texto) + "\" não é um número válido");
    return DeCanonico<T>(*c, texto);
}

template <class T>
std::optional<T> TentarLerNumeroBR(std::string_view texto) {
    // Only these two errors become an empty result; others, such as a failed allocation, still
    // reach the caller.
    try {
        return LerNumeroBR<T>(texto);
    } catch (const EConvertError&) {
    } catch (const EOverflowError&) {
    }
    return std::nullopt;
}

// The template bodies are defined in this source file, so callers elsewhere can link only against
// the types instantiated here. Supporting another type takes a line in each group.
template Currency LerNumeroBR<Currency>(std::string_view);
template TDecimal10 LerNumeroBR<TDecimal10>(std::string_view);
template double LerNumeroBR<double>(std::string_view);
template std::optional<Currency> TentarLerNumeroBR<Currency>(std::string_view);
template std::optional<TDecimal10> TentarLerNumeroBR<TDecimal10>(std::string_view);
template std::optional<double> TentarLerNumeroBR<double>(std::string_view);

double TextoParaDoubleDef(std::string_view texto, double padrao) {
    // Without grouping, "1.234" is 1.234 and "1.234,5" yields `padrao`, as does a number too large
    // for a double.
    std::optional<std::string> c = Canonico(texto, false);
    if (!c) return padrao;
    return DoubleDeCanonico(*c).value_or(padrao);
}

std::optional<long long> TextoParaInteiro(std::string_view s) {
    // `s` is pointed at this copy, which therefore has to outlive the parsing.
    const std::string aparado = Trim(s);
    s = aparado;
    bool neg = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        neg = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // A prefix counts only with something after it. A bare "0x" or "$" is tried as decimal and
    // fails there. The sign comes before the prefix, so "-$10" is -16.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (s.size() > 1 && s[0] == '$') {
        base = 16;
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    unsigned long long v = 0;
    // Parsing as unsigned refuses a second sign, so "--5" is not a number.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    // The limit is on the magnitude, with one more allowed for negatives: 2147483647 and
    // -2147483648 pass. Hexadecimal does not wrap to negative, so "$FFFFFFFF" gives an empty
    // result.
    if (v > 0x7fffffffULL + (neg ? 1 : 0)) return std::nullopt;
    return neg ? -static_cast<long long>(v) : static_cast<long long>(v);
}

long long TextoParaInteiroOuErro(std::string_view texto) {
    if (auto v = TextoParaInteiro(texto)) return *v;
    throw EConvertError("'" + std::string(texto) + "' não é um número inteiro válido");
}

}  // namespace pdv
