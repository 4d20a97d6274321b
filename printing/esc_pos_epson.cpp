/*
 * Provides the Epson command set, which other dialects reuse by inheritance or through the free
 * function ComandoCodBarrasEpson. The constructor fills the fixed table, and the Comando methods
 * build what depends on the owner's settings and return it unsent. ComandoFonte also needs the
 * owner's current font status, because one byte replaces several styles at once. LerStatus and
 * LerInfo query the printer through the owner and translate the answers into statuses and text
 * lines.
 */
#include "printing/esc_pos_epson.h"

#include <algorithm>

#include "platform/texto.h"
#include "printing/pos_printer.h"

namespace pdv {

namespace {

using F = TVIVaPosTipoFonte;
using S = TVIVaPosTipoStatus;

}  // namespace

// Looks the tag up in a table of symbologies, prepares the code, and prefixes it with width,
// height, text position and length. `subconjunto` decides whether Code 128 data gets its subset
// marker; callers that pass false send the code as given. A tag not in the table returns the code
// alone.
std::string ComandoCodBarrasEpson(TVIVaPosPrinter& owner, const std::string& ATag, const std::string& ACodigo,
                                  bool subconjunto) {
    struct TSimbologia {
        const char* tag;
        int m;
        const char* prefixo;  // Code 128 subset
    };
    static const TSimbologia simbologias[] = {
        {"<upca>", 0x41, ""},       {"<upce>", 0x42, ""},       {"<ean13>", 0x43, ""},
        {"<ean8>", 0x44, ""},       {"<code39>", 0x45, ""},     {"<inter>", 0x46, ""},
        {"<codabar>", 0x47, ""},    {"<code93>", 0x48, ""},     {"<code128>", 0x49, "{B"},
        {"<code128b>", 0x49, "{B"}, {"<code128a>", 0x49, "{A"}, {"<code128c>", 0x49, "{C"},
        {"<msi>", 0x52, ""},
    };
    const TSimbologia* s = nullptr;
    // By reference, since `s` must still point into the static table after the loop.
    for (const auto& e : simbologias)
        if (IgualSemCaixa(ATag, e.tag)) s = &e;
    if (s == nullptr) return ACodigo;

    std::string codigo = ACodigo;
    if (subconjunto && std::string_view(s->prefixo) == "{C") {
        // Subset C packs two digits into one byte, so other characters are dropped and an odd
        // count gets a leading zero. "12345" becomes "012345" and then the bytes 1, 23 and 45;
        // with "{C" the length is 5. A pair "00" gives a NUL, which is harmless because the
        // command counts its data.
        std::string digitos = ExtrairDigitos(ACodigo);
        if (digitos.size() % 2 != 0) digitos.insert(0, "0");
        codigo = "{C";
        for (std::size_t i = 0; i < digitos.size(); i += 2)
            codigo += static_cast<char>((digitos[i] - '0') * 10 + (digitos[i + 1] - '0'));
    } else if (subconjunto && *s->prefixo != '\0' && !IniciaCom(ACodigo, "{")) {
        // The length byte counts the prefix too: keep it within 255, or the
        // printer would take the rest of the code as commands.
        codigo = s->prefixo + ACodigo.substr(0, 253);
    }
    const TVIVaECFConfigBarras& cfg = owner.ConfigBarras;
    // Zero means unset and takes the default. Otherwise width 9 becomes 4, and height 300 becomes
    // 255, the largest value its byte can hold.
    const int largura = cfg.LarguraLinha == 0 ? 2 : std::clamp(cfg.LarguraLinha, 1, 4);
    const int altura = cfg.Altura == 0 ? 50 : std::clamp(cfg.Altura, 1, 255);
    const int texto = cfg.MostrarCodigo ? 2 : 0;
    // The bar settings go before GS k, which prints the code with the values in force at that
    // moment.
    return Bytes({0x1D, 0x77, largura, 0x1D, 0x68, altura, 0x1D, 0x48, texto, 0x1D, 0x6B, s->m,
                  static_cast<int>(codigo.size())}) +
           codigo;
}

TVIVaEscPosEpson::TVIVaEscPosEpson(TVIVaPosPrinter& AOwner) : TVIVaPosPrinterClass(AOwner) {
    ModeloStr = "EscPosEpson";
    TVIVaPosComandos& c = Cmd;
    c.Zera = Bytes({0x1B, 0x40});
    c.EspacoEntreLinhas = Bytes({0x1B, 0x33});
    c.EspacoEntreLinhasPadrao = Bytes({0x1B, 0x32});
    c.LigaNegrito = Bytes({0x1B, 0x45, 0x01});
    c.DesligaNegrito = Bytes({0x1B, 0x45, 0x00});
    c.LigaExpandido = Bytes({0x1D, 0x21, 0x10});
    // Expanded and double height share GS !, so either "off" sequence clears both. ComandoFonte
    // avoids this by building its own ESC ! byte and does not read these entries.
    c.DesligaExpandido = Bytes({0x1D, 0x21, 0x00});
    c.LigaAlturaDupla = Bytes({0x1D, 0x21, 0x01});
    c.DesligaAlturaDupla = Bytes({0x1D, 0x21, 0x00});
    c.LigaSublinhado = Bytes({0x1B, 0x2D, 0x01});
    c.DesligaSublinhado = Bytes({0x1B, 0x2D, 0x00});
    c.LigaItalico = Bytes({0x1B, 0x34});
    c.DesligaItalico = Bytes({0x1B, 0x35});
    c.LigaCondensado = Bytes({0x0F});
    c.DesligaCondensado = Bytes({0x12});
    c.LigaInvertido = Bytes({0x1D, 0x42, 0x01});
    c.DesligaInvertido = Bytes({0x1D, 0x42, 0x00});
    c.FonteNormal = Bytes({0x1B, 0x21, 0x00});
    c.FonteA = Bytes({0x1B, 0x4D, 0x00});
    c.FonteB = Bytes({0x1B, 0x4D, 0x01});
    c.AlinhadoEsquerda = Bytes({0x1B, 0x61, 0x00});
    c.AlinhadoDireita = Bytes({0x1B, 0x61, 0x02});
    c.AlinhadoCentro = Bytes({0x1B, 0x61, 0x01});
    c.Beep = Bytes({0x1B, 0x28, 0x41, 0x05, 0x00, 0x61, 0x64, 0x01, 0x32, 0x32});
    c.CorteTotal = Bytes({0x1D, 0x56, 0x00});
    c.CorteParcial = Bytes({0x1D, 0x56, 0x01});
    c.PuloDeLinha = Bytes({0x0A});
    c.LigaModoPagina = Bytes({0x1B, 0x4C});
    c.DesligaModoPagina = Bytes({0x1B, 0x53});
    c.ImprimePagina = Bytes({0x1B, 0x0C});
    TagsNaoSuportadas = {"<msi>"};
}

std::string TVIVaEscPosEpson::ComandoCodBarras(const std::string& ATag, const std::string& ACodigo) {
    return ComandoCodBarrasEpson(FpOwner, ATag, ACodigo);
}

std::string TVIVaEscPosEpson::ComandoQrCode(const std::string& ACodigo) {
    const TVIVaConfigQRCode& q = FpOwner.ConfigQRCode;
    // Model, module size and error level are set before the data is stored, and the last block
    // prints it. The stored length includes the three bytes 31 50 30: 300 bytes of code send 303,
    // as 2F 01.
    return Bytes({0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, '0' + q.Tipo(), 0x00}) +
           Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, q.LarguraModulo()}) +
           Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x45, '0' + q.ErrorLevel()}) +
           Bytes({0x1D, 0x28, 0x6B}) + BytesLE16(static_cast<int>(ACodigo.size()) + 3) +
           Bytes({0x31, 0x50, 0x30}) + ACodigo + Bytes({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});
}

std::string TVIVaEscPosEpson::ComandoPaginaCodigo(TVIVaPosPaginaCodigo APagCodigo) {
    using P = TVIVaPosPaginaCodigo;
    // The numbers belong to this dialect: pc860 is 3 here but 4 for Bematech. A page not listed,
    // such as pcUTF8, yields no command.
    switch (APagCodigo) {
        case P::pc437:
            return Bytes({0x1B, 0x74, 0x00});
        case P::pc850:
            return Bytes({0x1B, 0x74, 0x02});
        case P::pc852:
            return Bytes({0x1B, 0x74, 0x12});
        case P::pc860:
            return Bytes({0x1B, 0x74, 0x03});
        case P::pc1252:
            return Bytes({0x1B, 0x74, 0x10});
        default:
            return {};
    }
}

std::string TVIVaEscPosEpson::ComandoLogo() {
    const TVIVaConfigLogo& l = FpOwner.ConfigLogo;
    // With a second key the logo is addressed by its two-character key, and the scale factors go
    // out as they are. Otherwise it is addressed by number, given as a digit character or
    // directly: '3' and 3 both select logo 3.
    if (l.KeyCode2 != 0)
        return Bytes({0x1D, 0x28, 0x4C, 0x06, 0x00, 0x30, 0x45, l.KeyCode1, l.KeyCode2, l.FatorX, l.FatorY});
    const int n = l.KeyCode1 >= '0' && l.KeyCode1 <= '9' ? l.KeyCode1 - '0' : l.KeyCode1;
    // This form knows only doubling, one bit for each direction: factors 2 and 1 give 1, factors 3
    // and 2 give 3.
    return Bytes({0x1C, 0x70, n, (l.FatorX > 1 ? 1 : 0) + (l.FatorY > 1 ? 2 : 0)});
}

std::string TVIVaEscPosEpson::ComandoGaveta(int NumGaveta) {
    const TVIVaConfigGaveta& g = FpOwner.ConfigGaveta;
    // Drawer numbers 0 and 1 both select the first output; higher ones select the second.
    return Bytes({0x1B, 0x70, NumGaveta > 1 ? 1 : 0, g.TempoON, g.TempoOFF});
}

std::string TVIVaEscPosEpson::ComandoFonte(TVIVaPosTipoFonte TipoFonte, bool Ligar) {
    // Styles outside the ESC ! byte are switched by the base class.
    if (TipoFonte != F::ftCondensado && TipoFonte != F::ftExpandido && TipoFonte != F::ftNegrito &&
        TipoFonte != F::ftSublinhado && TipoFonte != F::ftAlturaDupla)
        return TVIVaPosPrinterClass::ComandoFonte(TipoFonte, Ligar);
    // One ESC ! byte for all five: the status as it will be once this font changes.
    TVIVaPosFonte fontes = FpOwner.FonteStatus();
    if (Ligar)
        fontes.Incluir(TipoFonte);
    else
        fontes.Excluir(TipoFonte);
    int n = 0;
    if (fontes.Contem(F::ftCondensado)) n += 0x01;
    if (fontes.Contem(F::ftNegrito)) n += 0x08;
    if (fontes.Contem(F::ftAlturaDupla)) n += 0x10;
    if (fontes.Contem(F::ftExpandido)) n += 0x20;
    if (fontes.Contem(F::ftSublinhado)) n += 0x80;
    std::string r = Bytes({0x1B, 0x21, n});
    // Inversion and italic have no bit in that byte, so their "on" commands are repeated after it
    // while they are active.
    if (fontes.Contem(F::ftInvertido)) r += Cmd.LigaInvertido;
    if (fontes.Contem(F::ftItalico)) r += Cmd.LigaItalico;
    return r;
}

std::string TVIVaEscPosEpson::ComandoConfiguraModoPagina() {
    const TVIVaConfigModoPagina& mp = FpOwner.ConfigModoPagina;
    int d = 0;
    switch (mp.Direcao) {
        case TVIVaPosDirecao::dirTopoParaBaixo:
            d = 3;
            break;
        case TVIVaPosDirecao::dirDireitaParaEsquerda:
            d = 2;
            break;
        case TVIVaPosDirecao::dirBaixoParaTopo:
            d = 1;
            break;
        default:
            d = 0;
            break;
    }
    // Direction and line spacing come first, then the print area as four 16-bit numbers, low byte
    // first: left, top, width, height. A width of 576 goes as 40 02.
    return Bytes({0x1B, 0x54, d}) + ComandoEspacoEntreLinhas(mp.EspacoEntreLinhas) + Bytes({0x1B, 0x57}) +
           BytesLE16(mp.Esquerda) + BytesLE16(mp.Topo) + BytesLE16(mp.Largura) + BytesLE16(mp.Altura);
}

void TVIVaEscPosEpson::LerStatus(TVIVaPosPrinterStatus& AStatus) {
    try {
        // Opening the port inside the try turns a failure to open into stErroLeitura instead of an
        // exception for the caller.
        FpOwner.Device().Ativar();
        std::string r = FpOwner.TxRx(Bytes({0x10, 0x04, 0x01}), 1, 500);
        if (!r.empty()) {
            const auto b = static_cast<unsigned char>(r[0]);
            // Bit 2 is set while the drawer is closed, so 0x16 adds no status and 0x12 reports it
            // open.
            if (!BitLigado(b, 2)) AStatus.Incluir(S::stGavetaAberta);
            if (BitLigado(b, 3)) AStatus.Incluir(S::stOffLine);
            if (BitLigado(b, 5)) AStatus.Incluir(S::stErro);
            if (BitLigado(b, 6)) AStatus.Incluir(S::stImprimindo);
        }
        // The questions are independent: an empty answer skips its own block and the next one is
        // still sent.
        r = FpOwner.TxRx(Bytes({0x10, 0x04, 0x02}), 1, 500);
        if (!r.empty()) {
            const auto b = static_cast<unsigned char>(r[0]);
            if (BitLigado(b, 2)) AStatus.Incluir(S::stTampaAberta);
            if (BitLigado(b, 3)) AStatus.Incluir(S::stImprimindo);
            if (BitLigado(b, 5)) AStatus.Incluir(S::stSemPapel);
            if (BitLigado(b, 6)) AStatus.Incluir(S::stErro);
        }
        r = FpOwner.TxRx(Bytes({0x10, 0x04, 0x04}), 1, 500);
        if (!r.empty()) {
            const auto b = static_cast<unsigned char>(r[0]);
            // Each paper sensor answers with a pair of bits, and both must be set: 0x0C reports
            // paper running low, 0x60 reports no paper, and 0x04 alone adds nothing.
            if (BitLigado(b, 2) && BitLigado(b, 3)) AStatus.Incluir(S::stPoucoPapel);
            if (BitLigado(b, 5) && BitLigado(b, 6)) AStatus.Incluir(S::stSemPapel);
        }
    } catch (const std::exception&) {
        AStatus.Incluir(S::stErroLeitura);
    }
}

std::string TVIVaEscPosEpson::LerInfo() {
    const auto texto = [this](int n) {
        const std::string r = FpOwner.TxRx(Bytes({0x1D, 0x49, n}), 0, 500, true);
        // Removes the byte that leads each text answer; an empty answer is returned as it is,
        // because substr(1) would throw on it.
        return r.empty() ? r : r.substr(1);
    };
    std::string info = "Fabricante=" + texto(0x42) + "\r\n";
    info += "Firmware=" + texto(0x41) + "\r\n";
    info += "Modelo=" + texto(0x43) + "\r\n";
    info += "Serial=" + texto(0x44) + "\r\n";
    // This answer is a single byte of flags, not text, so it is read without the last argument and
    // keeps its first byte. Bit 1 stands for the cutter: 0x02 gives Guilhotina=1. Without an
    // answer the line is left out.
    const std::string g = FpOwner.TxRx(Bytes({0x1D, 0x49, 0x32}), 1, 500);
    if (!g.empty())
        info += std::string("Guilhotina=") + (BitLigado(static_cast<unsigned char>(g[0]), 1) ? "1" : "0") +
                "\r\n";
    return info;
}

}  // namespace pdv
