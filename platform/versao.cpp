/*
 * Parses version texts and doubles into whole hundredths and formats them back, so that
 * CompararVersoes can subtract plain integers.
 */
#include "platform/versao.h"

#include <cmath>

namespace pdv {

int VersaoParaCentesimos(std::string_view t) {
    while (!t.empty() && (t.front() == ' ')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ')) t.remove_suffix(1);
    if (t.empty()) return -1;
    long inteiro = 0;
    std::size_t i = 0;
    bool algum = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        inteiro = inteiro * 10 + (t[i] - '0');
        // The cap keeps the result within int: at most 1000000 * 100 + 99.
        if (inteiro > 1000000) return -1;
        ++i;
        algum = true;
    }
    int frac = 0;
    if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
        ++i;
        int casas = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            if (casas < 2)
                frac = frac * 10 + (t[i] - '0');
            else if (t[i] != '0')
                return -1;  // finer than hundredths
            ++casas;
            ++i;
            algum = true;
        }
        // One decimal counts as tenths: "3.1" has frac 1, made 10, which gives 310 just as "3.10"
        // does.
        if (casas == 1) frac *= 10;
    }
    if (!algum || i != t.size()) return -1;
    return static_cast<int>(inteiro * 100 + frac);
}

int VersaoParaCentesimos(double versao) { return static_cast<int>(std::llround(versao * 100.0)); }

std::string CentesimosParaVersao(int c, int casas) {
    std::string s = std::to_string(c / 100);
    if (casas <= 0) return s;
    // Adding 100 keeps the leading zero: 308 gives "108", then "08".
    std::string f = std::to_string(100 + c % 100).substr(1);
    while (static_cast<int>(f.size()) < casas) f += '0';
    return s + "." + f.substr(0, static_cast<std::size_t>(casas));
}

// A text that is no version counts as -1, below "0"; two such texts compare equal.
int CompararVersoes(std::string_view a, std::string_view b) {
    return VersaoParaCentesimos(a) - VersaoParaCentesimos(b);
}

}  // namespace pdv
