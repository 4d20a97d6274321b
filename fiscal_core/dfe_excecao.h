// The exception of the fiscal-document layer and the digest choice of the
// signing facade, kept low so that every fiscal unit can name them.
#pragma once

#include <string>

#include "platform/errors.h"

namespace pdv {

class DOREvEZaRererevoz : public EVIVaException {
  public:
    explicit DOREvEZaRererevoz(const std::string& msg) : EVIVaException(msg) {}
    // The literal conversion of the old code is the identity here.
    static DOREvEZaRererevoz Create(const std::string& msg) { return DOREvEZaRererevoz(msg); }
    static DOREvEZaRererevoz CreateDef(const std::string& msg) { return DOREvEZaRererevoz(msg); }
};

// A certificate whose private key cannot be exported.
class DOREvEZaRererevozNoPrivateKey : public DOREvEZaRererevoz {
  public:
    using DOREvEZaRererevoz::DOREvEZaRererevoz;
};

enum class TSSLDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };

}  // namespace pdv
