// The command bytes of the six printer dialects, row by row against the
// printer manuals' tables.
#include <gtest/gtest.h>

#include <functional>

#include "printing/esc_daruma.h"
#include "printing/pos_printer.h"
#include "tests/printing/device_teste.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using M = TVIVaPosPrinterModelo;
using P = TVIVaPosPaginaCodigo;

// Bytes written as hexadecimal pairs: H("1D 6B 49").
std::string H(const std::string& hex) {
    std::string r;
    // Empty pieces are skipped, so joined strings may leave two blanks between pairs. A missing
    // blank is not harmless: stoi would read "021D" as one number and the cast would keep only its
    // low byte.
    for (const std::string& par : DividirTexto(Trim(hex), " "))
        if (!par.empty()) r += static_cast<char>(std::stoi(par, nullptr, 16));
    return r;
}

std::string Hex(const std::string& bytes) {
    std::string r;
    // Going through unsigned char keeps bytes from 80 up positive. With a signed char, the shift
    // could give a negative index into the digit table.
    for (const unsigned char c : bytes) {
        static const char* const d = "0123456789ABCDEF";
        if (!r.empty()) r += ' ';
        r += d[c >> 4];
        r += d[c & 15];
    }
    return r;
}

// A printer of one model on a file port whose sends are captured before
// they reach it.
struct TBancadaDialeto {
    // Member order matters: pasta is built before the printer whose port points into it, and
    // destroyed after it.
    test::TempDir pasta;
    TVIVaPosPrinter imp{nullptr, std::make_shared<test::TSpoolerFalso>()};
    std::vector<std::string> enviados;

    // The hook captures this, so a bench has to stay where it was built. In a copy, the printer's
    // hook would still append to the first object's enviados.
    explicit TBancadaDialeto(M modelo) {
        imp.SetModelo(modelo);
        imp.SetPorta((pasta.path() / "captura.prn").string());
        imp.OnEnviarStringDevice = [this](const std::string& s, bool& tratado) {
            enviados.push_back(s);
            // Marks the send as dealt with, so the bytes stay in enviados and the test needs no
            // file to read back.
            tratado = true;
        };
    }
    // What printing the tagged text sends after the initialisation.
    std::string Imprimir(const std::string& texto) {
        // The first call opens the port and initialises the printer, so a row's settings must be
        // made before it. Later calls on the same bench skip this and keep the state that earlier
        // text left behind.
        if (!imp.Ativo()) {
            imp.Ativar();
            imp.Inicializar();
        }
        // Drops what activation and initialisation sent, along with the output of earlier calls,
        // so the result holds the bytes of this text alone.
        enviados.clear();
        imp.Imprimir(texto);
        std::string r;
        // Sends are joined before comparison, so the rows fix the order of the bytes but not how
        // the printer splits them into sends.
        for (const auto& e : enviados) r += e;
        return r;
    }
};

using TAjuste = std::function<void(TVIVaPosPrinter&)>;
using TAcao = std::function<std::string(TBancadaDialeto&)>;

// Returns an action to run later, on a bench that does not exist yet. The text is captured by
// value because the strings the table passes in are temporaries.
TAcao Tags(const std::string& texto) {
    return [texto](TBancadaDialeto& b) { return b.Imprimir(texto); };
}
TAcao Inicializa() {
    // Asks the dialect object for its command directly, without opening the port or calling
    // Imprimir. The bytes come back as a return value and do not pass through the hook.
    return [](TBancadaDialeto& b) { return b.imp.PosPrinterClass().ComandoInicializa(); };
}
TAcao ModoPaginaRegiao() {
    return [](TBancadaDialeto& b) { return b.imp.PosPrinterClass().ComandoConfiguraModoPagina(); };
}

// One row of the table. ajuste changes the printer before acao runs, esperado holds raw bytes and
// not their hexadecimal text, and oque only labels a failure.
struct TCaso {
    M modelo;
    const char* oque;
    TAcao acao;
    TAjuste ajuste;
    std::string esperado;
};

// Rows with several tags also check state carried from one tag to the next. Epson sends font
// styles as one combined byte, so "<c><s><n>" gives 01, then 81 with underline added, then 89 with
// bold. Closing a tag removes its own bit and resends the rest: after "<e><a>" the byte is 30,
// "</e>" leaves 10 and "</a>" leaves 00. Bematech instead has a separate on and off command for
// each of these styles.
TEST(EscPosDialetosTest, CommandBytesByDialect) {
    const TAjuste padrao = [](TVIVaPosPrinter&) {};
    // Width 2, height 50 (32 in hexadecimal) and no printed text. These go out again before each
    // Epson-style barcode, which is why the row with eight symbologies repeats them. The final
    // blank is needed, as rows append more pairs before calling H.
    const std::string bar =
        "1D 77 02 1D 68 32 1D 48 00 ";  // Epson width, height and text position by default
    // Ten bytes make the length fields easy to follow. Epson counts three command bytes with the
    // data, giving 13 or 0D 00; Daruma counts two, giving 12 or 0C 00.
    const std::string dez = "0123456789";
    // Long enough to need both length bytes: on Daruma 300 + 2 is 302, sent low byte first as 2E
    // 01.
    const std::string trezentos(300, 'q');
    // Code 128 shows how the dialects part. For "ABC", Epson sends length 05, the prefix "{B" plus
    // three characters, while Bematech and Diebold send 03 and no prefix. In subset C, Epson pads
    // 12345 to 012345 and packs the pairs 01, 23 and 45 as the bytes 01 17 2D, so with "{C" the
    // length is again 05. With 255 nines the first pair is 09, the other 127 are 99 (63), and the
    // length is 130 (82).
    const TCaso
        casos
            [] =
                {
                    // Barcodes
                    {M::ppEscPosEpson, "EAN-13 de 12 digitos", Tags("<ean13>789123456789</ean13>"), padrao,
                     H(bar + "1D 6B 43 0C") + "789123456789"},
                    {M::ppEscPosEpson, "Code 128", Tags("<code128>ABC</code128>"), padrao,
                     H(bar + "1D 6B 49 05 7B 42 41 42 43")},
                    {M::ppEscPosEpson, "Code 128 que ja abre com {", Tags("<code128>{AABC</code128>"), padrao,
                     H(bar + "1D 6B 49 05") + "{AABC"},
                    {M::ppEscPosEpson, "Code 128 A", Tags("<code128a>AB</code128a>"), padrao,
                     H(bar + "1D 6B 49 04") + "{AAB"},
                    {M::ppEscPosEpson, "Code 128 C de 12345", Tags("<code128c>12345</code128c>"), padrao,
                     H(bar + "1D 6B 49 05 7B 43 01 17 2D")},
                    {M::ppEscPosEpson, "Code 128 de 255: o prefixo cabe no byte de tamanho",
                     Tags("<code128>" + std::string(255, 'x') + "</code128>"), padrao,
                     H(bar + "1D 6B 49 FF") + "{B" + std::string(253, 'x')},
                    {M::ppEscPosEpson, "Code 128 C de 255 digitos",
                     Tags("<code128c>" + std::string(255, '9') + "</code128c>"), padrao,
                     H(bar + "1D 6B 49 82 7B 43 09") + std::string(127, '\x63')},
                    {M::ppEscPosEpson, "UPC-A, UPC-E, EAN-8, Code 39, ITF, Codabar, Code 93, MSI",
                     Tags("<upca>1</upca><upce>2</upce><ean8>3</ean8><code39>A</code39><inter>5</"
                          "inter><codabar>A1B</codabar>"
                          "<code93>x</code93><msi>7</msi>"),
                     padrao,
                     H(bar + "1D 6B 41 0B") + "00000000001" + H(bar + "1D 6B 42 01") + "2" +
                         H(bar + "1D 6B 44 07") + "0000003" + H(bar + "1D 6B 45 01") + "A" +
                         H(bar + "1D 6B 46 02") + "05" + H(bar + "1D 6B 47 03") + "A1B" +
                         H(bar + "1D 6B 48 01") + "x" + H(bar + "1D 6B 52 01") + "7"},
                    {M::ppEscPosEpson, "STD e Code 11 como texto", Tags("<std>12</std><code11>34</code11>"),
                     padrao, "1234"},
                    {M::ppEscPosEpson, "largura 9 e altura 300, com texto", Tags("<ean8>1234567</ean8>"),
                     [](TVIVaPosPrinter& p) {
                         // Values too large for the command are limited and not cut to a byte:
                         // width 9 goes out as 4 and height 300 as 255 (FF). Plain truncation
                         // would have turned 300 into 2C. Showing the code changes the last
                         // setting from 00 to 02.
                         p.ConfigBarras.LarguraLinha = 9;
                         p.ConfigBarras.Altura = 300;
                         p.ConfigBarras.MostrarCodigo = true;
                     },
                     H("1D 77 04 1D 68 FF 1D 48 02 1D 6B 44 07") + "1234567"},
                    {M::ppEscPosEpson, "largura e altura negativas", Tags("<ean8>1234567</ean8>"),
                     [](TVIVaPosPrinter& p) {
                         // Negative values are raised to 1. Cast straight to a byte, -1 would have
                         // become FF, the tallest bar of all.
                         p.ConfigBarras.LarguraLinha = -3;
                         p.ConfigBarras.Altura = -1;
                     },
                     H("1D 77 01 1D 68 01 1D 48 00 1D 6B 44 07") + "1234567"},
                    {M::ppEscBematech, "Code 128 B", Tags("<code128b>ABC</code128b>"), padrao,
                     H(bar + "1D 6B 49 03 41 42 43")},
                    {M::ppEscBematech, "Code 128 C vai em digitos ASCII", Tags("<code128c>12345</code128c>"),
                     padrao, H(bar + "1D 6B 49 05") + "12345"},
                    {M::ppEscVox, "Code 128 A", Tags("<code128a>AB</code128a>"), padrao,
                     H(bar + "1D 6B 49 02") + "AB"},
                    {M::ppEscDiebold, "Code 128", Tags("<code128>ABC</code128>"), padrao,
                     H(bar + "1D 6B 49 03") + "ABC"},
                    {M::ppEscDiebold, "EAN-13", Tags("<ean13>789123456789</ean13>"), padrao,
                     H(bar + "1D 6B 43 0C") + "789123456789"},
                    {M::ppEscDaruma, "EAN-13", Tags("<ean13>789123456789</ean13>"), padrao,
                     H("1B 62 01 02 32 00") + "789123456789" + H("00")},
                    {M::ppEscDaruma, "simbologias",
                     Tags("<std>1</std><code128c>12</code128c><codabar>A</codabar><msi>3</msi>"
                          "<code11>4</code11><upca>5</upca>"),
                     padrao,
                     H("1B 62 03 02 32 00 31 00 1B 62 05 02 32 00 31 32 00 1B 62 09 02 32 00 41 00 1B 62 0A "
                       "02 32 00 33 00"
                       " 1B 62 0B 02 32 00 34 00 1B 62 08 02 32 00") +
                         "00000000005" + H("00")},
                    {M::ppEscDaruma, "largura 9 e altura 300, com texto", Tags("<inter>12</inter>"),
                     [](TVIVaPosPrinter& p) {
                         // Daruma puts type, width, height and text flag in one command, with
                         // limits of its own: width 9 becomes 5 and height 300 becomes 200 (C8).
                         // There is no length field; a 00 after the data ends the code.
                         p.ConfigBarras.LarguraLinha = 9;
                         p.ConfigBarras.Altura = 300;
                         p.ConfigBarras.MostrarCodigo = true;
                     },
                     H("1B 62 04 05 C8 01") + "12" + H("00")},
                    {M::ppEscDaruma, "largura 1 e altura 10", Tags("<inter>12</inter>"),
                     [](TVIVaPosPrinter& p) {
                         // The lower limits: width 1 is raised to 2 and height 10 to 50 (32), the
                         // same bytes the default settings give.
                         p.ConfigBarras.LarguraLinha = 1;
                         p.ConfigBarras.Altura = 10;
                     },
                     H("1B 62 04 02 32 00") + "12" + H("00")},
                    {M::ppEscDaruma, "NUL no codigo sai do codigo", Tags("<code128>A\x01</code128>"), padrao,
                     H("1B 62 05 02 32 00 41 01 00")},
                    {M::ppEscDaruma, "UPC-E como texto", Tags("<upce>123</upce>"), padrao, "123"},
                    {M::ppEscEpsonP2, "codigo de barras como texto", Tags("<ean13>789123456789</ean13>"),
                     padrao, "789123456789"},
                    {M::ppTexto, "codigo de barras como texto", Tags("<code128>ABC</code128>"), padrao,
                     "ABC"},

                    // QR codes
                    {M::ppEscPosEpson, "QR padrao de 10 bytes", Tags("<qrcode>" + dez + "</qrcode>"), padrao,
                     H("1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 30 1D 28 6B "
                       "0D 00 31 50 30") +
                         dez + H("1D 28 6B 03 00 31 51 30")},
                    {M::ppEscPosEpson, "QR modelo 1, modulo 16, nivel 3",
                     Tags("<qrcode_tipo>1</qrcode_tipo><qrcode_largura>16</qrcode_largura><qrcode_error>3</"
                          "qrcode_error>"
                          "<qrcode>a</qrcode>"),
                     padrao,
                     H("1D 28 6B 04 00 31 41 31 00 1D 28 6B 03 00 31 43 10 1D 28 6B 03 00 31 45 33 1D 28 6B "
                       "04 00 31 50 30 61"
                       " 1D 28 6B 03 00 31 51 30")},
                    {M::ppEscDiebold, "QR alinhado a esquerda", Tags("<qrcode>a</qrcode>"), padrao,
                     H("1B 28 6B 03 00 31 42 30 1B 28 6B 03 00 31 43 04 1B 28 6B 03 00 31 45 30 1B 28 6B 04 "
                       "00 31 50 30 61"
                       " 1B 28 6B 03 00 31 51 30")},
                    {M::ppEscDiebold, "QR centrado", Tags("</ce><qrcode>a</qrcode>"), padrao,
                     H("1B 61 01 1B 28 6B 03 00 31 42 31 1B 28 6B 03 00 31 43 04 1B 28 6B 03 00 31 45 30 1B "
                       "28 6B 04 00 31 50"
                       " 30 61 1B 28 6B 03 00 31 51 30")},
                    {M::ppEscBematech, "QR", Tags("<qrcode_error>2</qrcode_error><qrcode>abc</qrcode>"),
                     padrao, H("1D 6B 51 02 08 00 01 03 00") + "abc"},
                    {M::ppEscVox, "QR niveis L, M, Q, H",
                     Tags("<qrcode>a</qrcode><qrcode_error>1</qrcode_error><qrcode>a</"
                          "qrcode><qrcode_error>2</qrcode_error>"
                          "<qrcode>a</qrcode><qrcode_error>3</qrcode_error><qrcode_tipo>1</"
                          "qrcode_tipo><qrcode>a</qrcode>"),
                     padrao,
                     H("1D 6F 00 04 00 02 1D 6B 0B 4C 41 2C 61 00 1D 6F 00 04 00 02 1D 6B 0B 4D 41 2C 61 00"
                       " 1D 6F 00 04 00 02 1D 6B 0B 51 41 2C 61 00 1D 6F 00 04 00 01 1D 6B 0B 48 41 2C 61 "
                       "00")},
                    {M::ppEscVox, "QR com NUL: o NUL sai dos dados", Tags("<qrcode>a\x01</qrcode>"), padrao,
                     H("1D 6F 00 04 00 02 1D 6B 0B 4C 41 2C 61 01 00")},
                    {M::ppEscDaruma, "QR de 10 bytes, nivel 0", Tags("<qrcode>" + dez + "</qrcode>"), padrao,
                     H("1B 81 0C 00 04 00") + dez},
                    {M::ppEscDaruma, "QR de 10 bytes, nivel 2, modulo 9",
                     Tags("<qrcode>" + dez + "</qrcode>"),
                     [](TVIVaPosPrinter& p) {
                         // Daruma limits the module to 7, so 9 goes out as 07, while the Epson row
                         // above sends 16 unchanged as 10. Level 2 is sent as the letter Q (51),
                         // but level 0 as a plain 00. In the next row, the 300-byte code goes out
                         // with level M although none was set, and the short code after it is back
                         // to level 00, with module 4 in place of the configured 3.
                         p.ConfigQRCode.SetErrorLevel(2);
                         p.ConfigQRCode.SetLarguraModulo(9);
                     },
                     H("1B 81 0C 00 07 51") + dez},
                    {M::ppEscDaruma, "QR de 300 bytes: nivel M, modulo 3 nesta e 4 na proxima",
                     Tags("<qrcode>" + trezentos + "</qrcode><qrcode>a</qrcode>"),
                     [](TVIVaPosPrinter& p) { p.ConfigQRCode.SetLarguraModulo(3); },
                     H("1B 81 2E 01 03 4D") + trezentos + H("1B 81 03 00 04 00 61")},
                    {M::ppEscEpsonP2, "QR", Tags("<qrcode>abc</qrcode>"), padrao, ""},

                    // Drawers
                    {M::ppEscPosEpson, "gavetas 1 e 2", Tags("</abre_gaveta><abre_gaveta>2</abre_gaveta>"),
                     padrao, H("1B 70 00 32 C8 1B 70 01 32 C8")},
                    {M::ppEscDiebold, "gaveta 2, tempos 10 e 20", Tags("<abre_gaveta>2</abre_gaveta>"),
                     [](TVIVaPosPrinter& p) {
                         // Epson and Diebold send both times, 50 and 200 (32 C8) by default and 0A
                         // 14 here. Bematech and Elgin have room for one and take the larger: C8
                         // by default, and FA when TempoON is raised to 250.
                         p.ConfigGaveta.TempoON = 10;
                         p.ConfigGaveta.TempoOFF = 20;
                     },
                     H("1B 70 01 0A 14")},
                    {M::ppEscBematech, "gavetas 1 e 2", Tags("</abre_gaveta><abre_gaveta>2</abre_gaveta>"),
                     padrao, H("1B 76 C8 1B 80 C8")},
                    {M::ppEscVox, "gaveta 1, TempoON maior", Tags("</abre_gaveta>"),
                     [](TVIVaPosPrinter& p) { p.ConfigGaveta.TempoON = 250; }, H("1B 76 FA")},
                    {M::ppEscDaruma, "gaveta 2", Tags("<abre_gaveta>2</abre_gaveta>"), padrao, H("1B 70")},
                    {M::ppEscEpsonP2, "gaveta", Tags("</abre_gaveta>"), padrao, ""},

                    // Fonts
                    {M::ppEscPosEpson, "negrito sozinho", Tags("<n>"), padrao, H("1B 21 08")},
                    {M::ppEscPosEpson, "negrito com condensado e sublinhado", Tags("<c><s><n>"), padrao,
                     H("1B 21 01 1B 21 81 1B 21 89")},
                    {M::ppEscPosEpson, "expandido, altura dupla e de volta", Tags("<e><a></e></a>"), padrao,
                     H("1B 21 20 1B 21 30 1B 21 10 1B 21 00")},
                    {M::ppEscPosEpson, "invertido e italico seguem o byte", Tags("<in><i><n></i></in>"),
                     padrao, H("1D 42 01 1B 34 1B 21 08 1D 42 01 1B 34 1B 35 1D 42 00")},
                    {M::ppEscPosEpson, "fonte B, A e normal", Tags("</fb></fa><n></fn>"), padrao,
                     H("1B 4D 01 1B 4D 00 1B 21 08 1B 21 00")},
                    {M::ppEscDiebold, "expandido liga e desliga pelo byte", Tags("<e></e>"), padrao,
                     H("1B 21 20 1B 21 00")},
                    {M::ppEscBematech, "negrito, expandido, condensado, altura dupla",
                     Tags("<n></n><e></e><c></c><a></a></fn>"), padrao,
                     H("1B 45 1B 46 1B 57 01 1B 57 00 1B 0F 1B 48 1B 64 01 1B 64 00 1B 21 00 1B 48 1B 35")},
                    {M::ppEscDaruma, "italico, altura dupla, fonte A e normal",
                     Tags("<i></i><a></a></fa></fn>"), padrao,
                     H("1B 34 01 1B 34 00 1B 77 01 1B 77 00 14 1B 21 00 12")},
                    {M::ppEscEpsonP2, "negrito, expandido e normal condensado",
                     Tags("<n></n><e></e></fn><a>"), padrao, H("1B 47 1B 48 1B 57 31 1B 57 30 0F")},

                    // Cuts, alignment, beep, page mode
                    {M::ppEscPosEpson, "cortes", Tags("</corte_total></corte_parcial>"),
                     [](TVIVaPosPrinter& p) { p.LinhasEntreCupons = 1; }, H("20 0A 1D 56 00 20 0A 1D 56 01")},
                    {M::ppEscBematech, "cortes", Tags("</corte_total></corte_parcial>"),
                     [](TVIVaPosPrinter& p) { p.LinhasEntreCupons = 0; }, H("1B 77 1B 6D")},
                    {M::ppEscDaruma, "cortes", Tags("</corte_total></corte_parcial>"),
                     [](TVIVaPosPrinter& p) { p.LinhasEntreCupons = 0; }, H("1B 6D 1B 6D")},
                    {M::ppEscEpsonP2, "cortes e bipe", Tags("</corte_total></beep>"),
                     [](TVIVaPosPrinter& p) { p.LinhasEntreCupons = 1; }, H("20 0A")},
                    {M::ppEscDaruma, "alinhamentos e bipe", Tags("</ae></ce></ad></beep>"),
                     padrao, H("1B 6A 00 1B 6A 01 1B 6A 02 07")},
                    {M::ppEscBematech, "bipe", Tags("</beep>"), padrao, H("1B 28 41 04 00 01 02 01 00")},
                    {M::ppEscPosEpson, "bipe e modo pagina", Tags("</beep><mp>x</mp></mp_imprimir>"),
                     padrao, H("1B 28 41 05 00 61 64 01 32 32 1B 4C 78 1B 0C 1B 53 1B 0C")},
                    {M::ppEscPosEpson, "regiao do modo pagina, topo para baixo", ModoPaginaRegiao(),
                     [](TVIVaPosPrinter& p) {
                         // The fields are given as width, height, left, top, direction and
                         // spacing, but the command wants left and top first: 0A 00 14 00, then
                         // 500 as F4 01 and 300 as 2C 01, low byte first. A spacing of 0 selects
                         // the default line spacing, 1B 32, instead of sending a zero.
                         p.ConfigModoPagina = {500, 300, 10, 20, TVIVaPosDirecao::dirTopoParaBaixo, 0};
                     },
                     H("1B 54 03 1B 32 1B 57 0A 00 14 00 F4 01 2C 01")},
                    {M::ppEscDiebold, "regiao, direita para esquerda e espaco 40", ModoPaginaRegiao(),
                     [](TVIVaPosPrinter& p) {
                         // Covers the edges of the two-byte fields: 256 as 00 01 and 65535 as FF
                         // FF. A nonzero spacing switches to 1B 33 with the value, 40 being 28.
                         // The direction byte is not the number used in the tag: in the next row
                         // <mp_direcao> 3 is sent as 01. A value outside the enumeration falls
                         // back to 00.
                         p.ConfigModoPagina = {256, 1, 0, 65535, TVIVaPosDirecao::dirDireitaParaEsquerda, 40};
                     },
                     H("1B 54 02 1B 33 28 1B 57 00 00 FF FF 00 01 01 00")},
                    {M::ppEscPosEpson, "regiao, de baixo para o topo, pelas tags",
                     Tags("<mp_direcao>3</mp_direcao><mp_largura>2</mp_largura></mp_configurar>"),
                     padrao, H("1B 54 01 1B 32 1B 57 00 00 00 00 02 00 00 00")},
                    {M::ppEscPosEpson, "regiao, direcao fora da lista", ModoPaginaRegiao(),
                     [](TVIVaPosPrinter& p) { p.ConfigModoPagina.Direcao = static_cast<TVIVaPosDirecao>(9); },
                     H("1B 54 00 1B 32 1B 57 00 00 00 00 00 00 00 00")},
                    {M::ppEscBematech, "regiao", ModoPaginaRegiao(), padrao, ""},

                    // Logos
                    {M::ppEscPosEpson, "logo com as chaves padrao", Tags("</logo>"),
                     padrao, H("1D 28 4C 06 00 30 45 20 20 01 01")},
                    {M::ppEscPosEpson, "logo de chave ASCII 5, fator X 2",
                     Tags("<logo_kc1>53</logo_kc1><logo_kc2>0</logo_kc2><logo_fatorx>2</logo_fatorx></logo>"),
                     padrao, H("1C 70 05 01")},
                    {M::ppEscPosEpson, "logo de chave 7, fatores 2 e 3", Tags("</logo>"),
                     [](TVIVaPosPrinter& p) {
                         // Order is first key, second key, X factor, Y factor and the flag that
                         // suppresses the logo. The last byte sent combines the factors: 01 for a
                         // wider logo, 02 for a taller one, 03 for both, and a factor of 3 counts
                         // the same as 2. Keys that are ASCII digits are read as a number, so '1'
                         // and '2' select logo 12 (0C), and '5' with 0 selects logo 5. Diebold
                         // stops at 9, so 42 becomes 09.
                         p.ConfigLogo = {7, 0, 2, 3, false};
                     },
                     H("1C 70 07 03")},
                    {M::ppEscPosEpson, "logo ignorado", Tags("<logo_imprimir>0</logo_imprimir></logo>"),
                     padrao, ""},
                    {M::ppEscBematech, "logo com as chaves padrao", Tags("</logo>"), padrao,
                     H("1C 70 01 00")},
                    {M::ppEscVox, "logo 12, fator Y 2", Tags("</logo>"),
                     [](TVIVaPosPrinter& p) { p.ConfigLogo = {'1', '2', 1, 2, false}; }, H("1C 70 0C 02")},
                    {M::ppEscBematech, "logo de chave ASCII 3", Tags("</logo>"),
                     [](TVIVaPosPrinter& p) { p.ConfigLogo = {'3', 0, 1, 1, false}; }, H("1C 70 03 00")},
                    {M::ppEscDiebold, "logo com as chaves padrao", Tags("</logo>"), padrao, H("1D 30 39 00")},
                    {M::ppEscDiebold, "logo 05", Tags("</logo>"),
                     [](TVIVaPosPrinter& p) { p.ConfigLogo = {'0', '5', 1, 1, false}; }, H("1D 30 39 05")},
                    {M::ppEscDiebold, "logo 42 passa a 9", Tags("</logo>"),
                     [](TVIVaPosPrinter& p) { p.ConfigLogo = {'4', '2', 1, 1, false}; }, H("1D 30 39 09")},
                    {M::ppEscDaruma, "logo", Tags("</logo>"), padrao, H("16 08 16 09")},
                    {M::ppEscEpsonP2, "logo", Tags("</logo>"), padrao, ""},

                    // Initialisation
                    {M::ppEscBematech, "inicializacao com pc850", Inicializa(), padrao,
                     H("1D F9 20 00 1B 32 1B 74 02")},
                    {M::ppEscVox, "inicializacao com espaco 30 e pc437", Inicializa(),
                     [](TVIVaPosPrinter& p) {
                         // A spacing of 30 is sent as 1B 33 1E, where the default row has 1B 32.
                         // The code page byte is the dialect's own number: pc437 is 03 here but 00
                         // on Epson.
                         p.EspacoEntreLinhas = 30;
                         p.PaginaDeCodigo = P::pc437;
                     },
                     H("1D F9 20 00 1B 33 1E 1B 74 03")},
                    {M::ppEscPosEpson, "inicializacao com pc1252", Inicializa(),
                     [](TVIVaPosPrinter& p) { p.PaginaDeCodigo = P::pc1252; }, H("1B 32 1B 74 10")},
                    {M::ppEscDaruma, "inicializacao sem configuracao", Inicializa(), padrao,
                     H("1B C6") + std::string(30, 'X') + "1" + std::string(9, 'X') + H("1B 32")},
                    {M::ppEscEpsonP2, "inicializacao e zera", Tags("</zera>"),
                     [](TVIVaPosPrinter& p) { p.EspacoEntreLinhas = 5; }, H("1B 40 0F 1B 30 05")},
                    {M::ppTexto, "texto e inicializacao", Tags("</zera><n>A\nB</n></corte_total>"),
                     [](TVIVaPosPrinter& p) { p.LinhasEntreCupons = 1; }, "A\r\nB \r\n"},
                };
    for (const TCaso& c : casos) {
        // A new bench for each row, because tags such as <qrcode_error> and the adjustments change
        // the printer's settings and would otherwise leak into the next row.
        TBancadaDialeto b(c.modelo);
        // Has to come before the action: the first Imprimir activates and initialises the printer
        // with whatever is set by then.
        c.ajuste(b.imp);
        const std::string r = c.acao(b);
        // Both sides are turned into hexadecimal so that a failure shows control bytes and NULs
        // readably. EXPECT lets the rest of the table run.
        EXPECT_EQ(Hex(r), Hex(c.esperado)) << NomeElemento(c.modelo) << ": " << c.oque;
    }
}

TEST(EscPosDialetosTest, CodePageCommands) {
    // The order is tied to the rows of tabela, which the loop reads by the same index. A model
    // added here without a row would make it read past the end of the table.
    const M modelos[] = {M::ppEscPosEpson, M::ppEscDiebold, M::ppEscBematech, M::ppEscVox,
                         M::ppEscDaruma,   M::ppEscEpsonP2, M::ppTexto};
    // Also tied to the table, whose rows are seven cells wide: a new page needs a wider row and a
    // cell for each model. The same page can have different numbers, as pc860 does with 03 on
    // Epson and 04 on Bematech.
    const P paginas[] = {P::pc437, P::pc850, P::pc852, P::pc860, P::pcUTF8, P::pc1252, P::pcNone};
    // One row per model, one cell per code page in the order above ("" = no command).
    const char* const tabela[][7] = {
        {"1B 74 00", "1B 74 02", "1B 74 12", "1B 74 03", "", "1B 74 10", ""},
        {"1B 74 00", "1B 74 02", "1B 74 12", "1B 74 03", "", "1B 74 10", ""},
        {"1B 74 03", "1B 74 02", "", "1B 74 04", "1B 74 08", "", ""},
        {"1B 74 03", "1B 74 02", "", "1B 74 04", "1B 74 08", "", ""},
        {"", "", "", "", "", "", ""},
        {"", "", "", "", "", "", ""},
        {"", "", "", "", "", "", ""},
    };
    for (std::size_t m = 0; m < std::size(modelos); ++m) {
        // One bench serves a whole row, since the page is passed as an argument and the printer's
        // own PaginaDeCodigo is left alone.
        TBancadaDialeto b(modelos[m]);
        for (std::size_t p = 0; p < std::size(paginas); ++p)
            EXPECT_EQ(Hex(b.imp.PosPrinterClass().ComandoPaginaCodigo(paginas[p])), tabela[m][p])
                << NomeElemento(modelos[m]) << " " << NomeElemento(paginas[p]);
    }
}

TEST(EscPosDialetosTest, ModelNamesTablesAndUnsupportedTags) {
    struct Caso {
        M modelo;
        const char* nome;
        std::vector<std::string> naoSuportadas;
        double condensada;
    };
    // Kept in the order TagsNaoSuportadas returns, as vectors compare element by element. Sorting
    // or regrouping this list would break the test.
    const std::vector<std::string> p2 = {"<ean8>",         "<ean13>",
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
    // Being listed as unsupported does not mean that a tag prints nothing: the table above has
    // Epson sending a barcode for <msi> and Bematech one for <code128c>. Nor does the list name
    // each tag that falls back to text, such as <upce> on Daruma.
    const Caso casos[] = {
        {M::ppTexto, "Texto", {}, 0.75},
        {M::ppEscPosEpson, "EscPosEpson", {"<msi>"}, 0.75},
        {M::ppEscDiebold, "EscDiebold", {"<msi>", "<code128c>"}, 0.75},
        {M::ppEscBematech, "EscBematech", {"<msi>", "<code128c>", "<mp>"}, 0.75},
        {M::ppEscVox, "EscElgin", {"<msi>", "<code128c>", "<mp>"}, 0.75},
        {M::ppEscDaruma, "EscDaruma", {"<code128c>", "<mp>"}, 0.8421},
        {M::ppEscEpsonP2, "EscEpsonP2", p2, 0.75},
    };
    for (const Caso& c : casos) {
        TBancadaDialeto b(c.modelo);
        EXPECT_EQ(b.imp.PosPrinterClass().ModeloStr, c.nome);
        EXPECT_EQ(b.imp.TagsNaoSuportadas(), c.naoSuportadas) << c.nome;
        // Exact comparison of doubles is fine here because both sides are expected to hold the
        // same constant, with no arithmetic in between.
        EXPECT_EQ(b.imp.PosPrinterClass().RazaoColunaFonte.Condensada, c.condensada) << c.nome;
        EXPECT_EQ(b.imp.PosPrinterClass().RazaoColunaFonte.Expandida, 2.0) << c.nome;
    }
    TBancadaDialeto daruma(M::ppEscDaruma);
    // The quotient is about 57.0004, barely over the whole number. A ratio of 0.8422 would already
    // give less than 57, so the last digit of the constant matters.
    EXPECT_EQ(daruma.imp.ColunasFonteCondensada(), 57);  // 48 / 0.8421
    // Diebold changes one entry of the Epson table; Elgin keeps Bematech's.
    TBancadaDialeto epson(M::ppEscPosEpson), diebold(M::ppEscDiebold);
    // This is the table entry, not necessarily what a tag sends: in the font rows, Epson answers
    // "</e>" with the combined style byte, 1B 21 10, and not with its own 1D 21 00.
    EXPECT_EQ(Hex(diebold.imp.PosPrinterClass().Cmd.DesligaExpandido), "1B 21 00");
    EXPECT_EQ(Hex(epson.imp.PosPrinterClass().Cmd.DesligaExpandido), "1D 21 00");
    // An entry that matches what Epson sends for a partial cut, so replacing the one above left
    // this part of the table in place.
    EXPECT_EQ(Hex(diebold.imp.PosPrinterClass().Cmd.CorteParcial), "1D 56 01");
}

TEST(EscPosDialetosTest, WithoutAnswersTheTableOnlyDialectsReportNothing) {
    for (const M modelo : {M::ppEscEpsonP2, M::ppTexto}) {
        TVIVaPosPrinter imp{nullptr, std::make_shared<test::TSpoolerFalso>()};
        imp.SetModelo(modelo);
        int leituras = 0;
        // Answers a read with "x" and counts it. A dialect that did ask would thus be caught
        // twice, by a result that is not empty and by the counter.
        imp.Device().HookLeString = [&](int, int, std::string& r) {
            ++leituras;
            r = "x";
        };
        imp.SetPorta("USB");
        EXPECT_TRUE(imp.LerStatusImpressora(3).Vazio());
        EXPECT_EQ(imp.LerInfoImpressora(), "");
        // Shows that the empty results above come from not asking at all, and not from an answer
        // that was read and then dropped.
        EXPECT_EQ(leituras, 0);
    }
}

}  // namespace
}  // namespace pdv
