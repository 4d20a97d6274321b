// TCFeCancR: fills a TCFeCanc from cancellation XML text, replacing what it
// held. It cuts the text with TLeitor and verifies nothing.
#pragma once

#include "fiscal_core/pcn_leitor.h"
#include "sat/pcn_cfe_canc.h"

namespace pdv::pcnCFeCancR {

class TCFeCancR {
  public:
    // The model is not owned.
    explicit TCFeCancR(pcnCFeCanc::TCFeCanc& cfeCanc) : CFeCanc(cfeCanc) {}

    // Arquivo holds the text to read, as UTF-8.
    TLeitor Leitor;
    pcnCFeCanc::TCFeCanc& CFeCanc;

    // A malformed date raises, leaving the model partly filled.
    bool LerXml();
};

}  // namespace pdv::pcnCFeCancR
