/*
 * Builds exception messages from printf arguments, measuring the text before writing it.
 */
#include "sat/viva_sat_erro.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace pdv {

EVIVaSATErro EVIVaSATErro::CreateFmt(const char* formato, ...) {
    va_list args;
    va_start(args, formato);
    va_list copia;
    va_copy(copia, args);
    // Measuring uses up its va_list, hence the copy. A negative result leaves the message empty.
    const int n = std::vsnprintf(nullptr, 0, formato, copia);
    va_end(copia);
    std::string msg;
    if (n > 0) {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), formato, args);
        msg.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(args);
    return EVIVaSATErro(msg);
}

}  // namespace pdv
