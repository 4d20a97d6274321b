/*
 * Gives the plain-text behaviour that dialects inherit: text and barcode content pass through, and
 * commands without an entry in `Cmd` come back empty. Font, spacing and line-feed commands are
 * looked up in `Cmd`, so a derived dialect changes them by filling the table, without overriding.
 * Settings are read from the owner at each call, so a later change shows in the next command.
 */
#include "printing/pos_printer_class.h"

#include "printing/pos_printer.h"

namespace pdv {

std::string Bytes(std::initializer_list<int> valores) {
    std::string r;
    r.reserve(valores.size());
    // Keeps the low byte of each value; zero bytes stay in the string, so its length must come
    // from `size()`.
    for (const int v : valores) r += static_cast<char>(v);
    return r;
}

// 300 gives the bytes 44 and 1 (1 * 256 + 44); bits above the sixteenth are dropped.
std::string BytesLE16(int valor) { return Bytes({valor & 0xFF, (valor >> 8) & 0xFF}); }

TVIVaPosPrinterClass::TVIVaPosPrinterClass(TVIVaPosPrinter& AOwner) : FpOwner(AOwner) {}

TVIVaPosPrinterClass::~TVIVaPosPrinterClass() = default;

std::string TVIVaPosPrinterClass::TraduzirTagBloco(const std::string&, const std::string& ConteudoBloco) {
    return ConteudoBloco;
}

std::string TVIVaPosPrinterClass::ComandoCodBarras(const std::string&, const std::string& ACodigo) {
    return ACodigo;
}

std::string TVIVaPosPrinterClass::ComandoQrCode(const std::string&) { return {}; }

std::string TVIVaPosPrinterClass::ComandoEspacoEntreLinhas(std::uint8_t Espacos) {
    if (Espacos == 0) return Cmd.EspacoEntreLinhasPadrao;
    // Without a prefix the spacing byte alone would reach the printer as text.
    if (Cmd.EspacoEntreLinhas.empty()) return {};
    return Cmd.EspacoEntreLinhas + static_cast<char>(Espacos);
}

std::string TVIVaPosPrinterClass::ComandoPaginaCodigo(TVIVaPosPaginaCodigo) { return {}; }

std::string TVIVaPosPrinterClass::ComandoLogo() { return {}; }

std::string TVIVaPosPrinterClass::ComandoGaveta(int) { return {}; }

std::string TVIVaPosPrinterClass::ComandoInicializa() {
    // Both calls are virtual, so a dialect that overrides only one of them still gets a full
    // initialisation.
    return ComandoEspacoEntreLinhas(FpOwner.EspacoEntreLinhas) + ComandoPaginaCodigo(FpOwner.PaginaDeCodigo);
}

std::string TVIVaPosPrinterClass::ComandoPuloLinhas(int NLinhas) {
    std::string r;
    // A space precedes each line end, so no fed line is empty: 2 gives " \r\n \r\n" with the
    // default table. Zero or a negative count gives nothing.
    for (int i = 0; i < NLinhas; ++i) r += " " + Cmd.PuloDeLinha;
    return r;
}

std::string TVIVaPosPrinterClass::ComandoFonte(TVIVaPosTipoFonte TipoFonte, bool Ligar) {
    using F = TVIVaPosTipoFonte;
    switch (TipoFonte) {
        case F::ftCondensado:
            return Ligar ? Cmd.LigaCondensado : Cmd.DesligaCondensado;
        case F::ftExpandido:
            return Ligar ? Cmd.LigaExpandido : Cmd.DesligaExpandido;
        case F::ftNegrito:
            return Ligar ? Cmd.LigaNegrito : Cmd.DesligaNegrito;
        case F::ftSublinhado:
            return Ligar ? Cmd.LigaSublinhado : Cmd.DesligaSublinhado;
        case F::ftInvertido:
            return Ligar ? Cmd.LigaInvertido : Cmd.DesligaInvertido;
        case F::ftItalico:
            return Ligar ? Cmd.LigaItalico : Cmd.DesligaItalico;
        case F::ftFonteB:
            // Font B has no off command of its own; leaving it means selecting font A.
            return Ligar ? Cmd.FonteB : Cmd.FonteA;
        case F::ftAlturaDupla:
            return Ligar ? Cmd.LigaAlturaDupla : Cmd.DesligaAlturaDupla;
        // Normal has nothing to switch, so both values of `Ligar` give an empty string;
        // `Cmd.FonteNormal` is not sent from here.
        case F::ftNormal:
            break;
    }
    return {};
}

std::string TVIVaPosPrinterClass::ComandoConfiguraModoPagina() { return {}; }

void TVIVaPosPrinterClass::Configurar() {}

void TVIVaPosPrinterClass::LerStatus(TVIVaPosPrinterStatus&) {}

std::string TVIVaPosPrinterClass::LerInfo() { return {}; }

}  // namespace pdv
