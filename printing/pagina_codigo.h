// Receipt text, UTF-8 inside the program, in the bytes of the printer's code
// page: reduced to Windows-1252 first (the old system's ANSI code page), then
// re-encoded. Runs at the device edge only.
#pragma once

#include <string>
#include <string_view>

#include "printing/pos_printer_tipos.h"

namespace pdv {

// A character the code page cannot hold becomes "?". `pcNone` gives plain
// ASCII: accents removed, and every character but BS, LF, CR and 32 to 126
// one blank.
std::string CodificarPaginaCodigo(std::string_view textoUtf8, TVIVaPosPaginaCodigo pagina);

}  // namespace pdv
