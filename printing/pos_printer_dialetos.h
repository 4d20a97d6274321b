// The one factory of printer dialects: the printer's `Modelo` setter asks it
// for the dialect of a model. A model it does not know (also a value outside
// the enumeration, as a stored name that names no model gives) gets the
// plain-text dialect.
#pragma once

#include <functional>
#include <memory>

#include "printing/pos_printer_class.h"
#include "printing/pos_printer_tipos.h"

namespace pdv {

using TFabricaDialeto = std::function<std::unique_ptr<TVIVaPosPrinterClass>(TVIVaPosPrinter&)>;

std::unique_ptr<TVIVaPosPrinterClass> CriarDialeto(TVIVaPosPrinterModelo modelo, TVIVaPosPrinter& owner);

// Puts `fabrica` in place of the model's dialect (an empty one restores the
// built-in); returns the one it replaced. Used by tests to plug in a dialect.
TFabricaDialeto RegistrarDialeto(TVIVaPosPrinterModelo modelo, TFabricaDialeto fabrica);

}  // namespace pdv
