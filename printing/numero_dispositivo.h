// Numbers as scales and weighed-item labels send them: decimal digit
// strings turned into the double nearest their decimal value, with the
// Brazilian "," as the only decimal separator (never the process locale).
#pragma once

#include <optional>
#include <string_view>

namespace pdv {

// `texto` divided by `divisor` (1, 10, 100, 1000 ...): blanks around it, an
// optional sign, digits with at most one ","; empty for anything else. The
// value is rounded once, from its digits, so "1250" over 1000 is exactly
// the double of "1,25".
std::optional<double> LerNumeroDispositivo(std::string_view texto, int divisor = 1);

}  // namespace pdv
