// Code 128 in subset C: pairs of digits as the bar and space widths of each
// symbol, with the start code, the check symbol and the stop code.
#pragma once

#include <string>
#include <vector>

namespace pdv {

// The modules of the symbol, alternating bar and space widths starting with
// a bar, for an even number of digits; anything else raises
// std::invalid_argument.
std::vector<int> Codigo128CLarguras(const std::string& digitos);

}  // namespace pdv
