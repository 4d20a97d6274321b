// The EpsonP2 dialect: a condensed-by-default printer with a command table
// only; no barcodes, QR codes, logos, drawer, cuts or status.
#pragma once

#include "printing/pos_printer_class.h"

namespace pdv {

class TVIVaEscEpsonP2 : public TVIVaPosPrinterClass {
  public:
    explicit TVIVaEscEpsonP2(TVIVaPosPrinter& AOwner);
};

}  // namespace pdv
