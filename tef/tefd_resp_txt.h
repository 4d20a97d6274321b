// The response in the exchange-file form: every field identifier mapped to
// a property. Also the form of every backup and pending copy.
#pragma once

#include "tef/tefd_resp.h"

namespace pdv {

class TVIVaTEFDRespTXT : public TVIVaTEFDResp {
  public:
    // Approved when the trimmed status reads as the integer 0 ("0", "00") or
    // is "P1" in any case; an empty status is not approved.
    bool ObterTransacaoAprovada() override;
    void ConteudoToProperty() override;
};

}  // namespace pdv
