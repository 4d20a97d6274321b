/*
 * Adapts the Bematech dialect to Elgin printers. The command table, barcodes, logo, drawer,
 * initialisation and identification come from the base class; the QR code is built here and the
 * status is read from a single byte.
 */
#include "printing/esc_elgin.h"

#include <algorithm>

#include "printing/pos_printer.h"

namespace pdv {

namespace {

using S = TVIVaPosTipoStatus;

}  // namespace

// The base constructor has already stored its own model name, so this assignment must come after
// it.
TVIVaEscElgin::TVIVaEscElgin(TVIVaPosPrinter& AOwner) : TVIVaEscBematech(AOwner) { ModeloStr = "EscElgin"; }

std::string TVIVaEscElgin::ComandoQrCode(const std::string& ACodigo) {
    const TVIVaConfigQRCode& q = FpOwner.ConfigQRCode;
    // Level 0 and values outside 1 to 3 become 'L'.
    const char nivel = q.ErrorLevel() == 1   ? 'M'
                       : q.ErrorLevel() == 2 ? 'Q'
                       : q.ErrorLevel() == 3 ? 'H'
                                             : 'L';
    // The data ends at a NUL: one inside it would end the command early and
    // print the rest as text.
    std::string dados = ACodigo;
    dados.erase(std::remove(dados.begin(), dados.end(), '\0'), dados.end());
    // The first command sets the module width and type, so it must precede the second, which
    // carries the level and data.
    return Bytes({0x1D, 0x6F, 0x00, q.LarguraModulo(), 0x00, q.Tipo()}) +
           Bytes({0x1D, 0x6B, 0x0B, nivel, 0x41, 0x2C}) + dados + Bytes({0x00});
}

void TVIVaEscElgin::LerStatus(TVIVaPosPrinterStatus& AStatus) {
    try {
        const std::string r = FpOwner.TxRx(Bytes({0x05}), 1, 500);
        if (r.empty()) {
            AStatus.Incluir(S::stErroLeitura);
            return;
        }
        const auto b = static_cast<unsigned char>(r[0]);
        // Bits 0 and 3 are set in the normal state and the others are clear, so 0x09 adds no
        // status. Clearing bit 3 alone, as in 0x01, reports an open cover.
        if (!BitLigado(b, 0)) AStatus.Incluir(S::stOffLine);
        if (BitLigado(b, 1)) AStatus.Incluir(S::stSemPapel);
        if (BitLigado(b, 2)) AStatus.Incluir(S::stGavetaAberta);
        if (!BitLigado(b, 3)) AStatus.Incluir(S::stTampaAberta);
        if (BitLigado(b, 4)) AStatus.Incluir(S::stPoucoPapel);
    } catch (const std::exception&) {
        AStatus.Incluir(S::stErroLeitura);
    }
}

}  // namespace pdv
