/*
 * Builds Bematech command bytes and interprets the printer's answers. The constructor fills the
 * inherited table Cmd with fixed sequences; the Comando methods assemble those that depend on the
 * owner's settings and return them as strings, leaving the sending to the caller. LerStatus and
 * LerInfo talk to the printer themselves through the owner's TxRx. Settings are read from FpOwner
 * at each call, so a change there shows in the next command.
 */
#include "printing/esc_bematech.h"

#include <algorithm>

#include "platform/formatar_numero.h"
#include "printing/esc_pos_epson.h"
#include "printing/pos_printer.h"

namespace pdv {

namespace {

using S = TVIVaPosTipoStatus;

}  // namespace

TVIVaEscBematech::TVIVaEscBematech(TVIVaPosPrinter& AOwner) : TVIVaPosPrinterClass(AOwner) {
    ModeloStr = "EscBematech";
    TVIVaPosComandos& c = Cmd;
    c.Zera = Bytes({0x1B, 0x40});
    c.EspacoEntreLinhas = Bytes({0x1B, 0x33});
    c.EspacoEntreLinhasPadrao = Bytes({0x1B, 0x32});
    c.LigaNegrito = Bytes({0x1B, 0x45});
    c.DesligaNegrito = Bytes({0x1B, 0x46});
    c.LigaExpandido = Bytes({0x1B, 0x57, 0x01});
    c.DesligaExpandido = Bytes({0x1B, 0x57, 0x00});
    c.LigaAlturaDupla = Bytes({0x1B, 0x64, 0x01});
    c.DesligaAlturaDupla = Bytes({0x1B, 0x64, 0x00});
    c.LigaSublinhado = Bytes({0x1B, 0x2D, 0x01});
    c.DesligaSublinhado = Bytes({0x1B, 0x2D, 0x00});
    c.LigaItalico = Bytes({0x1B, 0x34});
    c.DesligaItalico = Bytes({0x1B, 0x35});
    c.LigaCondensado = Bytes({0x1B, 0x0F});
    c.DesligaCondensado = Bytes({0x1B, 0x48});
    // Chains ESC ! 0 with the condensed-off and italic-off sequences. FonteA and FonteB are the
    // condensed off and on commands themselves, so choosing a font also changes the condensed
    // state.
    c.FonteNormal = Bytes({0x1B, 0x21, 0x00, 0x1B, 0x48, 0x1B, 0x35});
    c.FonteA = Bytes({0x1B, 0x48});
    c.FonteB = Bytes({0x1B, 0x0F});
    c.AlinhadoEsquerda = Bytes({0x1B, 0x61, 0x00});
    c.AlinhadoDireita = Bytes({0x1B, 0x61, 0x02});
    c.AlinhadoCentro = Bytes({0x1B, 0x61, 0x01});
    c.Beep = Bytes({0x1B, 0x28, 0x41, 0x04, 0x00, 0x01, 0x02, 0x01, 0x00});
    c.CorteTotal = Bytes({0x1B, 0x77});
    c.CorteParcial = Bytes({0x1B, 0x6D});
    c.PuloDeLinha = Bytes({0x0A});
    TagsNaoSuportadas = {"<msi>", "<code128c>", "<mp>"};
}

std::string TVIVaEscBematech::ComandoCodBarras(const std::string& ATag, const std::string& ACodigo) {
    // The false keeps the Code 128 subset prefix out: "12345" under <code128> goes with length 5,
    // not 7.
    return ComandoCodBarrasEpson(FpOwner, ATag, ACodigo, false);
}

std::string TVIVaEscBematech::ComandoQrCode(const std::string& ACodigo) {
    const TVIVaConfigQRCode& q = FpOwner.ConfigQRCode;
    // The module width is sent doubled, so 4 goes as 8. The two length bytes count the code alone,
    // low byte first: 300 bytes give 2C 01.
    return Bytes({0x1D, 0x6B, 0x51, q.ErrorLevel(), (2 * q.LarguraModulo()) & 0xFF, 0x00, 0x01}) +
           BytesLE16(static_cast<int>(ACodigo.size())) + ACodigo;
}

std::string TVIVaEscBematech::ComandoPaginaCodigo(TVIVaPosPaginaCodigo APagCodigo) {
    using P = TVIVaPosPaginaCodigo;
    switch (APagCodigo) {
        case P::pc437:
            return Bytes({0x1B, 0x74, 0x03});
        case P::pc850:
            return Bytes({0x1B, 0x74, 0x02});
        case P::pc860:
            return Bytes({0x1B, 0x74, 0x04});
        case P::pcUTF8:
            return Bytes({0x1B, 0x74, 0x08});
        default:
            // A page without a number here yields no bytes, so the printer's current page is left
            // alone.
            return {};
    }
}

std::string TVIVaEscBematech::ComandoLogo() {
    const TVIVaConfigLogo& l = FpOwner.ConfigLogo;
    int n;
    // Two key codes are read together as decimal text: '1' and '2' give logo 12, and text that is
    // no number gives 1. A single code may be a digit character or the number itself, so '5' and 5
    // both give 5.
    if (l.KeyCode2 != 0) {
        const std::string chave{static_cast<char>(l.KeyCode1), static_cast<char>(l.KeyCode2)};
        n = static_cast<int>(TextoParaInteiro(chave).value_or(1));
    } else {
        n = l.KeyCode1 >= '0' && l.KeyCode1 <= '9' ? l.KeyCode1 - '0' : l.KeyCode1;
    }
    return Bytes({0x1C, 0x70, n & 0xFF, (l.FatorX > 1 ? 1 : 0) + (l.FatorY > 1 ? 2 : 0)});
}

std::string TVIVaEscBematech::ComandoGaveta(int NumGaveta) {
    const TVIVaConfigGaveta& g = FpOwner.ConfigGaveta;
    // The command has room for one time, so the longer setting wins: 50 and 200 send 200.
    const int t = std::max(g.TempoON, g.TempoOFF);
    return Bytes({0x1B, NumGaveta < 2 ? 0x76 : 0x80, t});
}

std::string TVIVaEscBematech::ComandoInicializa() {
    return Bytes({0x1D, 0xF9, 0x20, 0x00}) + TVIVaPosPrinterClass::ComandoInicializa();
}

void TVIVaEscBematech::LerStatus(TVIVaPosPrinterStatus& AStatus) {
    try {
        const std::string r = FpOwner.TxRx(Bytes({0x1D, 0xF8, 0x31}), 5, 500);
        if (r.empty()) {
            AStatus.Incluir(S::stErroLeitura);
            return;
        }
        const auto b1 = static_cast<unsigned char>(r[0]);
        const auto b2 = r.size() > 1 ? static_cast<unsigned char>(r[1]) : 0;
        // Bits count from 0. In the second byte bits 4 and 7 are set in the normal state and
        // report an open drawer or cover when clear, so 0x90 there adds no status.
        if (BitLigado(b1, 2)) AStatus.Incluir(S::stImprimindo);
        if (BitLigado(b1, 3)) AStatus.Incluir(S::stOffLine);
        if (BitLigado(b1, 4)) AStatus.Incluir(S::stImprimindo);
        if (BitLigado(b2, 1)) AStatus.Incluir(S::stPoucoPapel);
        if (BitLigado(b2, 2)) AStatus.Incluir(S::stSemPapel);
        if (!BitLigado(b2, 4)) AStatus.Incluir(S::stGavetaAberta);
        if (BitLigado(b2, 5)) AStatus.Incluir(S::stSemPapel);
        if (BitLigado(b2, 6)) AStatus.Incluir(S::stErro);
        if (!BitLigado(b2, 7)) AStatus.Incluir(S::stTampaAberta);
    } catch (const std::exception&) {
        AStatus.Incluir(S::stErroLeitura);
    }
}

// Returns "name=value" lines ended by CR LF. Unlike LerStatus it catches nothing, so an error
// raised by TxRx reaches the caller.
std::string TVIVaEscBematech::LerInfo() {
    std::string info = "Modelo=" + FpOwner.TxRx(Bytes({0x1D, 0xF9, 0x27, 0x00}), 10, 500) + "\r\n";
    info += "Serial=" + FpOwner.TxRx(Bytes({0x1D, 0xF9, 0x27, 0x01}), 0, 500) + "\r\n";
    info += "Firmware=" + FpOwner.TxRx(Bytes({0x1D, 0xF9, 0x27, 0x03}), 3, 500) + "\r\n";
    const std::string r = FpOwner.TxRx(Bytes({0x1D, 0xF8, 0x31}), 5, 500);
    // The bit means that the cutter is absent, hence the swapped "0" and "1" below: a third byte
    // of 0x04 gives Guilhotina=0.
    const bool semGuilhotina = r.size() > 2 && BitLigado(static_cast<unsigned char>(r[2]), 2);
    info += std::string("Guilhotina=") + (semGuilhotina ? "0" : "1") + "\r\n";
    return info;
}

}  // namespace pdv
