// The exception of the SAT component, its device models and the SAT receipts.
#pragma once

#include <string>

#include "platform/errors.h"

namespace pdv {

class EVIVaSATErro : public EVIVaException {
  public:
    explicit EVIVaSATErro(const std::string& msg) : EVIVaException(msg) {}
    // The message built from a printf format and its arguments ("%d", "%f",
    // "%s" with a C string).
    [[gnu::format(printf, 1, 2)]] static EVIVaSATErro CreateFmt(const char* formato, ...);
};

}  // namespace pdv
