// The Epson ESC/POS dialect: GS k barcodes with subset prefixes, GS ( k QR
// codes, fonts composed into one ESC ! byte, page mode, DLE EOT status.
#pragma once

#include <string>

#include "printing/pos_printer_class.h"

namespace pdv {

class TVIVaEscPosEpson : public TVIVaPosPrinterClass {
  public:
    explicit TVIVaEscPosEpson(TVIVaPosPrinter& AOwner);

    std::string ComandoCodBarras(const std::string& ATag, const std::string& ACodigo) override;
    std::string ComandoQrCode(const std::string& ACodigo) override;
    std::string ComandoPaginaCodigo(TVIVaPosPaginaCodigo APagCodigo) override;
    std::string ComandoLogo() override;
    std::string ComandoGaveta(int NumGaveta = 1) override;
    std::string ComandoFonte(TVIVaPosTipoFonte TipoFonte, bool Ligar) override;
    std::string ComandoConfiguraModoPagina() override;
    void LerStatus(TVIVaPosPrinterStatus& AStatus) override;
    std::string LerInfo() override;
};

// The GS k barcode of the Epson form; a tag it has no symbology for gives
// the code as text. Without `subconjunto` Code 128 of any subset goes out as
// it was handed over, with no "{A"/"{B"/"{C" prefix (the form of the
// Bematech family and Diebold).
std::string ComandoCodBarrasEpson(TVIVaPosPrinter& owner, const std::string& ATag, const std::string& ACodigo,
                                  bool subconjunto = true);

}  // namespace pdv
