/*
 * Turns the text of one field into numbers, money, dates and times, and back. Readings cut the
 * stored text down to what can be parsed and pass it to LerInteiro, directly or through Campo;
 * text that does not parse gives a zero or empty value. Writings replace the stored text and leave
 * it empty for a zero or empty value.
 */
#include "tef/informacao.h"

#include <cstdint>
#include <optional>

#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// Optional sign and decimal digits, nothing else; none on overflow.
std::optional<int64_t> LerInteiro(std::string_view s) {
    if (s.empty()) return std::nullopt;
    bool negativo = false;
    if (s.front() == '-' || s.front() == '+') {
        negativo = s.front() == '-';
        s.remove_prefix(1);
    }
    // A lone sign ends here as empty. With at most 18 digits the value stays below 10^18, so the
    // loop cannot overflow int64_t; leading zeros count towards the 18.
    if (s.empty() || s.size() > 18) return std::nullopt;
    int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return negativo ? -v : v;
}

// The number of `n` digits from 0-based `pos`; 0 when they are missing.
int Campo(const std::string& digitos, size_t pos, size_t n) {
    // A field cut short is read from the digits left: "123" with pos 2 and n 2 gives 3.
    if (pos >= digitos.size()) return 0;
    auto v = LerInteiro(std::string_view(digitos).substr(pos, n));
    return v ? static_cast<int>(*v) : 0;
}

}  // namespace

int TVIVaInformacao::AsInteger() const {
    auto v = LerInteiro(Trim(FDado));
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return 0;
    return static_cast<int>(*v);
}

void TVIVaInformacao::SetAsInteger(int valor) { FDado = valor == 0 ? std::string() : std::to_string(valor); }

Currency TVIVaInformacao::AsValor() const {
    std::string s;
    for (char c : Trim(FDado))
        if (c != ',' && c != '.') s += c;
    auto v = LerInteiro(s);
    // Tested before multiplying, as the product could overflow. "1.234,56" becomes 123456 and then
    // raw 12345600.
    if (!v || *v > INT64_MAX / 100 || *v < INT64_MIN / 100) return Currency();
    return Currency::FromRaw(*v * 100);  // hundredths to the four-place raw value
}

void TVIVaInformacao::SetAsValor(const Currency& valor) {
    if (valor == Currency()) {
        FDado.clear();
        return;
    }
    const int64_t centavos = ArredondarMeioAfastado(valor, 2).Raw() / 100;
    std::string digitos = std::to_string(centavos < 0 ? -centavos : centavos);
    // The sign joins after the padding, so 5 hundredths below zero give "-005".
    if (digitos.size() < 3) digitos.insert(0, 3 - digitos.size(), '0');
    FDado = (centavos < 0 ? "-" : "") + digitos;
}

TDateTime TVIVaInformacao::AsDate() const {
    const std::string d = ExtrairDigitos(FDado);
    if (d.size() < 8) return TDateTime();
    // "25122024" is passed on as year 2024, month 12, day 25.
    return TryEncodeDateTime(Campo(d, 4, 4), Campo(d, 2, 2), Campo(d, 0, 2)).value_or(TDateTime());
}

void TVIVaInformacao::SetAsDate(TDateTime valor) {
    FDado = valor.Vazio() ? std::string() : FormatDateTime("ddmmyyyy", valor);
}

TDateTime TVIVaInformacao::AsTime() const {
    const std::string d = ExtrairDigitos(FDado);
    // 1899-12-30 is day zero of TDateTime, which leaves just the time of day. Missing digits count
    // as 0: "1430" reads as 14:30:00.
    auto t = TryEncodeDateTime(1899, 12, 30, Campo(d, 0, 2), Campo(d, 2, 2), Campo(d, 4, 2));
    return t.value_or(TDateTime());
}

void TVIVaInformacao::SetAsTime(TDateTime valor) {
    FDado = valor.Vazio() ? std::string() : FormatDateTime("hhnnss", valor);
}

TDateTime TVIVaInformacao::AsTimeStamp() const {
    const std::string d = ExtrairDigitos(FDado);
    const int ano = DecodeDateTime(Agora()).Ano;
    auto t = TryEncodeDateTime(ano, Campo(d, 2, 2), Campo(d, 0, 2), Campo(d, 4, 2), Campo(d, 6, 2),
                               Campo(d, 8, 2));
    return t.value_or(TDateTime());
}

void TVIVaInformacao::SetAsTimeStamp(TDateTime valor) {
    FDado = valor.Vazio() ? std::string() : FormatDateTime("ddmmhhnnss", valor);
}

}  // namespace pdv
