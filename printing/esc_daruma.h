// The Daruma dialect: ESC b barcodes and ESC 0x81 QR codes ended or counted
// its own way, and a column configuration the printer gets once per opening,
// after which the owner's column counts follow the connected model.
#pragma once

#include <string>

#include "printing/pos_printer_class.h"

namespace pdv {

class TVIVaEscDaruma : public TVIVaPosPrinterClass {
  public:
    explicit TVIVaEscDaruma(TVIVaPosPrinter& AOwner);

    // The printer has had the configuration command since its port opened.
    bool Configurado = false;

    void Configurar() override;
    std::string ComandoInicializa() override;
    std::string ComandoCodBarras(const std::string& ATag, const std::string& ACodigo) override;
    std::string ComandoQrCode(const std::string& ACodigo) override;
    std::string ComandoLogo() override;
    std::string ComandoGaveta(int NumGaveta = 1) override;
    void LerStatus(TVIVaPosPrinterStatus& AStatus) override;
    std::string LerInfo() override;

    // ESC 0xC6, thirty "X", the value, nine "X".
    static std::string ComandoConfiguracao(char valor);
};

}  // namespace pdv
