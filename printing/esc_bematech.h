// The Bematech dialect: ESC/POS with its own font, cut, QR, drawer and
// status commands, and a mode prefix in front of the initialisation.
#pragma once

#include <string>

#include "printing/pos_printer_class.h"

namespace pdv {

class TVIVaEscBematech : public TVIVaPosPrinterClass {
  public:
    explicit TVIVaEscBematech(TVIVaPosPrinter& AOwner);

    std::string ComandoCodBarras(const std::string& ATag, const std::string& ACodigo) override;
    std::string ComandoQrCode(const std::string& ACodigo) override;
    std::string ComandoPaginaCodigo(TVIVaPosPaginaCodigo APagCodigo) override;
    std::string ComandoLogo() override;
    std::string ComandoGaveta(int NumGaveta = 1) override;
    std::string ComandoInicializa() override;
    void LerStatus(TVIVaPosPrinterStatus& AStatus) override;
    std::string LerInfo() override;
};

}  // namespace pdv
