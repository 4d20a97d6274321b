// The exception of the fiscal-document layer and the digest choice of the
// signing facade, kept low so that every fiscal unit can name them.
#pragma once

#include <string>

#include "platform/errors.h"

namespace pdv {

class DOREvEZaRererevoz : public EVIVaException {
  public:
    explicit DOREvEZaRererevoz(const std::string& msg, int codigoTransporte = 0)
        : EVIVaException(msg), codigoTransporte_(codigoTransporte) {}
    // The literal conversion of the old code is the identity here.
    static DOREvEZaRererevoz Create(const std::string& msg) { return DOREvEZaRererevoz(msg); }
    static DOREvEZaRererevoz CreateDef(const std::string& msg) { return DOREvEZaRererevoz(msg); }

    // The outcome code of the HTTP layer (WinHTTP numbering, platform/envio_http.h)
    // of a send that failed in the transport; 0 for any other failure. It
    // stays with the error as it is wrapped on the way up, so that callers
    // decide on it and not on the text, which holds the URL.
    int CodigoTransporte() const { return codigoTransporte_; }

  private:
    int codigoTransporte_ = 0;
};

// A certificate whose private key cannot be exported.
class DOREvEZaRererevozNoPrivateKey : public DOREvEZaRererevoz {
  public:
    using DOREvEZaRererevoz::DOREvEZaRererevoz;
};

enum class TSSLDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };

}  // namespace pdv
