// TRedeR: fills a TRede from a "config" document put into Leitor().Arquivo.
#pragma once

#include "fiscal_core/pcn_leitor.h"
#include "sat/pcn_rede.h"

namespace pdv {

class TRedeR {
  public:
    // The model is not owned.
    explicit TRedeR(TRede& ARede) : FRede(ARede) {}

    TLeitor& Leitor() { return FLeitor; }
    TRede& Rede() { return FRede; }

    // Clears the model and reads the first "config" group; absent elements
    // and unknown codes give the cleared values. Always true.
    bool LerXml();

  private:
    TLeitor FLeitor;
    TRede& FRede;
};

}  // namespace pdv
