/*
 * Rewrites the trimmed text as digits followed by a decimal exponent and lets from_chars convert
 * that string once, so no floating-point division rounds the value again.
 */
#include "printing/numero_dispositivo.h"

#include <charconv>
#include <cmath>
#include <string>

namespace pdv {

std::optional<double> LerNumeroDispositivo(std::string_view t, int divisor) {
    int casasDivisor = 0;
    // 1000 gives 3 places; 250 fails once it is down to 25, as it is no power of ten.
    for (int d = divisor; d > 1; d /= 10) {
        if (d % 10 != 0) return std::nullopt;
        ++casasDivisor;
    }
    if (divisor < 1) return std::nullopt;
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    std::string digitos;
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
        if (t.front() == '-') digitos += '-';
        t.remove_prefix(1);
    }
    bool separador = false, algum = false;
    int casas = casasDivisor;
    for (char c : t) {
        if (c >= '0' && c <= '9') {
            digitos += c;
            algum = true;
            if (separador) ++casas;
        } else if (c == ',' && !separador) {
            separador = true;
        } else {
            return std::nullopt;
        }
    }
    if (!algum) return std::nullopt;
    // For "12,5" over 1000 the digits are "125" and the places 3 + 1, so "125e-4" is converted to
    // 0.0125.
    digitos += "e-" + std::to_string(casas);
    double v = 0;
    const auto [fim, ec] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), v);
    if (ec != std::errc() || fim != digitos.data() + digitos.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace pdv
