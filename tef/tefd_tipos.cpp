/*
 * Passes the text of each TEF error unchanged to EVIVaException.
 */
#include "tef/tefd_tipos.h"

namespace pdv {

EVIVaTEFDErro::EVIVaTEFDErro(const std::string& msg) : EVIVaException(msg) {}

}  // namespace pdv
