/*
 * Describes a printer by its command table and its list of unsupported tags; behaviour beyond
 * these is left to the common base class. It does not derive from the Epson class of the other
 * dialects, so nothing set there applies here.
 */
#include "printing/esc_epson_p2.h"

namespace pdv {

TVIVaEscEpsonP2::TVIVaEscEpsonP2(TVIVaPosPrinter& AOwner) : TVIVaPosPrinterClass(AOwner) {
    ModeloStr = "EscEpsonP2";
    TVIVaPosComandos& c = Cmd;
    // Its normal state is condensed: the reset and the normal font end in SI.
    c.Zera = Bytes({0x1B, 0x40, 0x0F});
    c.EspacoEntreLinhas = Bytes({0x1B, 0x30});
    c.EspacoEntreLinhasPadrao = Bytes({0x1B, 0x32});
    c.LigaNegrito = Bytes({0x1B, 0x47});
    c.DesligaNegrito = Bytes({0x1B, 0x48});
    // The expanded switch takes the characters '1' and '0', unlike underline below, which takes
    // the bytes 1 and 0.
    c.LigaExpandido = Bytes({0x1B, 0x57, 0x31});
    c.DesligaExpandido = Bytes({0x1B, 0x57, 0x30});
    c.LigaSublinhado = Bytes({0x1B, 0x2D, 0x01});
    c.DesligaSublinhado = Bytes({0x1B, 0x2D, 0x00});
    c.LigaItalico = Bytes({0x1B, 0x34});
    c.DesligaItalico = Bytes({0x1B, 0x35});
    c.LigaCondensado = Bytes({0x0F});
    c.DesligaCondensado = Bytes({0x12});
    c.FonteNormal = Bytes({0x0F});
    // FonteA is the condensed-off command, so it leaves the normal state; FonteNormal and FonteB
    // both return to condensed.
    c.FonteA = Bytes({0x12});
    c.FonteB = Bytes({0x0F});
    c.PuloDeLinha = Bytes({0x0A});
    // These tags match commands the table leaves unset, such as alignment, inversion and cuts.
    // Adding one of those commands means removing its tag here.
    TagsNaoSuportadas = {"<ean8>",         "<ean13>",
                         "<std>",          "<inter>",
                         "<code11>",       "<code39>",
                         "<code93>",       "<code128>",
                         "<upca>",         "<upce>",
                         "<codabar>",      "<msi>",
                         "<code128a>",     "<code128b>",
                         "<code128c>",     "<qrcode>",
                         "<ad>",           "<ae>",
                         "<ce>",           "<in>",
                         "</in>",          "</corte_parcial>",
                         "</corte_total>", "<logo_imprimir>",
                         "</abre_gaveta>", "<abre_gaveta>",
                         "</beep>",        "<mp>"};
}

}  // namespace pdv
