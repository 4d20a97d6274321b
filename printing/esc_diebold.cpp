/*
 * Adjusts the Epson dialect for Diebold printers. The base constructor fills the command table
 * first and this one then replaces single entries; fonts, page mode, drawer and status stay with
 * the base class.
 */
#include "printing/esc_diebold.h"

#include <algorithm>

#include "platform/formatar_numero.h"
#include "printing/pos_printer.h"

namespace pdv {

TVIVaEscDiebold::TVIVaEscDiebold(TVIVaPosPrinter& AOwner) : TVIVaEscPosEpson(AOwner) {
    ModeloStr = "EscDiebold";
    Cmd.DesligaExpandido = Bytes({0x1B, 0x21, 0x00});
    // Replaces the base list instead of adding to it, so <msi> has to be repeated.
    TagsNaoSuportadas = {"<msi>", "<code128c>"};
}

std::string TVIVaEscDiebold::ComandoCodBarras(const std::string& ATag, const std::string& ACodigo) {
    return ComandoCodBarrasEpson(FpOwner, ATag, ACodigo, false);
}

std::string TVIVaEscDiebold::ComandoQrCode(const std::string& ACodigo) {
    const TVIVaConfigQRCode& q = FpOwner.ConfigQRCode;
    // Centred and right-aligned text both count as aligned here.
    const bool alinhado = FpOwner.Alinhamento() != TVIVaPosTipoAlinhamento::alEsquerda;
    // Settings come first, then the data, then the print command. The data length includes the
    // three bytes 31 50 30: 10 bytes of code send 13.
    return Bytes({0x1B, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x42, alinhado ? '1' : '0'}) +
           Bytes({0x1B, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, q.LarguraModulo()}) +
           Bytes({0x1B, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, '0' + q.ErrorLevel()}) +
           Bytes({0x1B, 0x28, 0x6B}) + BytesLE16(static_cast<int>(ACodigo.size()) + 3) +
           Bytes({0x31, 0x50, 0x30}) + ACodigo + Bytes({0x1B, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});
}

std::string TVIVaEscDiebold::ComandoLogo() {
    const TVIVaConfigLogo& l = FpOwner.ConfigLogo;
    const std::string chave{static_cast<char>(l.KeyCode1), static_cast<char>(l.KeyCode2)};
    // The two keys are read as decimal text and limited to one digit: '0' and '7' give 7, '1' and
    // '2' give 9, and text that is no number gives 0.
    const long long n = TextoParaInteiro(chave).value_or(0);
    return Bytes({0x1D, 0x30, 0x39, static_cast<int>(std::clamp(n, 0LL, 9LL))});
}

std::string TVIVaEscDiebold::LerInfo() { return "Fabricante=Diebold\r\n"; }

}  // namespace pdv
