// The responses of the two library clients (the interactive card library
// and the payment-terminal driver): the data items the library handed over,
// kept as "NNN-SSS = value" lines with their control bytes escaped, and
// their mapping onto the common response properties.
#pragma once

#include <string>

#include "platform/data_hora.h"
#include "tef/tefd_resp.h"

namespace pdv {

// Every byte below 32 or above 127 written as "\x" and two upper-case
// hexadecimal digits.
std::string EscaparBytesTEF(const std::string& dados);
// The escapes of EscaparBytesTEF turned back into bytes.
std::string DesescaparBytesTEF(const std::string& dados);
// 14 digits of year, month, day, hour, minute and second; 0 when invalid.
TDateTime LerCarimboTEF(const std::string& dados);

class TVIVaTEFDRespCliSiTef : public TVIVaTEFDResp {
  public:
    TVIVaTEFDRespCliSiTef() { TipoGP = TVIVaTEFDTipo::gpCliSiTef; }

    // Kinds 141, 142, 600 to 607 and 611 to 624 may repeat: each value goes
    // to the first occurrence (from 1) still empty. Every other kind is
    // stored under occurrence 0, replacing the earlier value.
    void GravaInformacao(int Identificacao, const std::string& Informacao);
    void ConteudoToProperty() override;
    // Whether ConteudoToProperty reads the kind (also as a bill payment's or
    // an instalment's field).
    static bool TipoLido(int Identificacao);
};

class TVIVaTEFDRespCliDTEF : public TVIVaTEFDResp {
  public:
    TVIVaTEFDRespCliDTEF() { TipoGP = TVIVaTEFDTipo::gpCliDTEF; }

    // Stored under occurrence 0, escaped.
    void GravaInformacao(int Identificacao, const std::string& Informacao);
    void ConteudoToProperty() override;

  protected:
    // Whether the mapping reads the line (classes of other programs leave
    // some out).
    virtual bool LeLinha(int /*Identificacao*/, int /*Sequencia*/) const { return true; }
};

}  // namespace pdv
