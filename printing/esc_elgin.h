// The Elgin dialect (model ppEscVox): the Bematech one with its own QR code
// command and a one-byte status.
#pragma once

#include <string>

#include "printing/esc_bematech.h"

namespace pdv {

class TVIVaEscElgin : public TVIVaEscBematech {
  public:
    explicit TVIVaEscElgin(TVIVaPosPrinter& AOwner);

    std::string ComandoQrCode(const std::string& ACodigo) override;
    void LerStatus(TVIVaPosPrinterStatus& AStatus) override;
};

}  // namespace pdv
