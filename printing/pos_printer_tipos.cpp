/*
 * Turns a status set into text, in enumeration order, and keeps the QR settings within range.
 */
#include "printing/pos_printer_tipos.h"

#include <algorithm>

namespace pdv {

std::string NomesStatus(TVIVaPosPrinterStatus status) {
    std::string r;
    for (std::size_t i = 0; i < QuantidadeElementos<TVIVaPosTipoStatus>(); ++i) {
        const auto e = static_cast<TVIVaPosTipoStatus>(i);
        if (status.Contem(e)) r += std::string(NomeElemento(e)) + ", ";
    }
    return r;
}

// Out-of-range values move to the nearest limit: 0 becomes 1, 20 becomes 16.
void TVIVaConfigQRCode::SetLarguraModulo(int valor) { FLarguraModulo = std::clamp(valor, 1, 16); }

void TVIVaConfigQRCode::SetErrorLevel(int valor) { FErrorLevel = std::clamp(valor, 0, 3); }

}  // namespace pdv
