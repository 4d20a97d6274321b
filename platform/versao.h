// Layout versions compared in whole hundredths: 3.1 and 3.10 are 310,
// 4.00 is 400, 0.08 is 8. Never compare versions as floating point.
#pragma once

#include <string>
#include <string_view>

namespace pdv {

// From a version as the layouts write it ("3.10", "4", "0,08"); -1 when the
// text is not a version number.
int VersaoParaCentesimos(std::string_view texto);
// From a double that holds a version (3.1 gives 310), rounded to hundredths.
int VersaoParaCentesimos(double versao);
// "3.10" from 310, with `casas` decimals (2 by default).
std::string CentesimosParaVersao(int centesimos, int casas = 2);
// Negative, zero or positive as a is below, equal to or above b.
int CompararVersoes(std::string_view a, std::string_view b);

}  // namespace pdv
