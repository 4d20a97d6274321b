// The Diebold dialect: the Epson one with its own barcode, QR code and logo
// commands, and no identification exchange.
#pragma once

#include <string>

#include "printing/esc_pos_epson.h"

namespace pdv {

class TVIVaEscDiebold : public TVIVaEscPosEpson {
  public:
    explicit TVIVaEscDiebold(TVIVaPosPrinter& AOwner);

    std::string ComandoCodBarras(const std::string& ATag, const std::string& ACodigo) override;
    std::string ComandoQrCode(const std::string& ACodigo) override;
    std::string ComandoLogo() override;
    std::string LerInfo() override;
};

}  // namespace pdv
