/*
 * Builds Daruma command bytes and adapts the owner to the connected model. Configurar asks LerInfo
 * for the identification lines, takes the column count and model number from them, and sends the
 * matching configuration. The flag Configurado links it to ComandoInicializa, which puts a default
 * configuration in front of the initialisation while the flag is false. The remaining Comando
 * methods return bytes without sending them, while LerStatus and LerInfo exchange data through the
 * owner's TxRx.
 */
#include "printing/esc_daruma.h"

#include <algorithm>

#include "platform/formatar_numero.h"
#include "platform/texto.h"
#include "printing/pos_printer.h"

namespace pdv {

namespace {

using S = TVIVaPosTipoStatus;

// The value of "nome=" in the identification lines; none when absent.
std::optional<std::string> ValorInfo(const std::string& info, const std::string& nome) {
    // The "=" is part of the prefix compared, so a longer name that merely starts alike does not
    // match. The first matching line wins: "Colunas=48" gives "48".
    for (const std::string& linha : DividirTexto(info, "\r\n"))
        if (IniciaCom(linha, nome + "=")) return linha.substr(nome.size() + 1);
    return std::nullopt;
}

// The 1-based character of an answer; empty past its end.
std::string Caractere(const std::string& r, std::size_t pos1) {
    // `pos1` must be at least 1: with 0 the subtraction wraps around and substr throws. For "ABC",
    // 3 gives "C" and 4 gives an empty string.
    return pos1 <= r.size() ? r.substr(pos1 - 1, 1) : "";
}

}  // namespace

TVIVaEscDaruma::TVIVaEscDaruma(TVIVaPosPrinter& AOwner) : TVIVaPosPrinterClass(AOwner) {
    ModeloStr = "EscDaruma";
    RazaoColunaFonte.Condensada = 0.8421;
    TVIVaPosComandos& c = Cmd;
    c.Zera = Bytes({0x1B, 0x40});
    c.EspacoEntreLinhas = Bytes({0x1B, 0x33});
    c.EspacoEntreLinhasPadrao = Bytes({0x1B, 0x32});
    c.LigaNegrito = Bytes({0x1B, 0x45});
    c.DesligaNegrito = Bytes({0x1B, 0x46});
    c.LigaExpandido = Bytes({0x1B, 0x57, 0x01});
    c.DesligaExpandido = Bytes({0x1B, 0x57, 0x00});
    c.LigaAlturaDupla = Bytes({0x1B, 0x77, 0x01});
    c.DesligaAlturaDupla = Bytes({0x1B, 0x77, 0x00});
    c.LigaSublinhado = Bytes({0x1B, 0x2D, 0x01});
    c.DesligaSublinhado = Bytes({0x1B, 0x2D, 0x00});
    c.LigaItalico = Bytes({0x1B, 0x34, 0x01});
    c.DesligaItalico = Bytes({0x1B, 0x34, 0x00});
    c.LigaCondensado = Bytes({0x1B, 0x0F});
    c.DesligaCondensado = Bytes({0x12});
    c.FonteNormal = Bytes({0x1B, 0x21, 0x00, 0x12});
    c.FonteA = Bytes({0x14});
    c.FonteB = Bytes({0x1B, 0x0F});
    c.AlinhadoEsquerda = Bytes({0x1B, 0x6A, 0x00});
    c.AlinhadoDireita = Bytes({0x1B, 0x6A, 0x02});
    c.AlinhadoCentro = Bytes({0x1B, 0x6A, 0x01});
    c.Beep = Bytes({0x07});
    c.CorteTotal = Bytes({0x1B, 0x6D});
    // Same bytes as the full cut, so both cut tags act alike on this dialect.
    c.CorteParcial = Bytes({0x1B, 0x6D});
    c.PuloDeLinha = Bytes({0x0A});
    TagsNaoSuportadas = {"<code128c>", "<mp>"};
}

std::string TVIVaEscDaruma::ComandoConfiguracao(char valor) {
    // The length is fixed: two command bytes and forty characters, with the value as the 31st of
    // the forty. Changing either run of X would shift it.
    return Bytes({0x1B, 0xC6}) + std::string(30, 'X') + valor + std::string(9, 'X');
}

void TVIVaEscDaruma::Configurar() {
    // Cleared first, so that an early return or an exception below leaves ComandoInicializa
    // sending its default configuration.
    Configurado = false;
    TVIVaDevice& d = FpOwner.Device();
    // The identification needs an answer from the printer, so file, parallel and spooler ports
    // stop here with the flag still false.
    if (!d.IsSerialPort() && !d.IsTCPPort() && !d.IsDLLPort()) return;
    const std::string info = LerInfo();
    // A column text that is no number keeps the owner's present count.
    if (const auto colunas = ValorInfo(info, "Colunas"))
        FpOwner.ColunasFonteNormal =
            static_cast<int>(TextoParaInteiro(*colunas).value_or(FpOwner.ColunasFonteNormal));
    const auto modelo = ValorInfo(info, "Modelo");
    // A missing or unreadable model counts as 0 and so falls in the lower group. 20000 still
    // belongs there; 20001 takes ratio 0.75 and value '0'.
    const long long numero = modelo ? TextoParaInteiro(*modelo).value_or(0) : 0;
    char valor;
    if (numero <= 20000) {
        RazaoColunaFonte.Condensada = 0.8421;
        valor = '1';
    } else {
        RazaoColunaFonte.Condensada = 0.75;
        valor = '0';
    }
    d.EnviaString(ComandoConfiguracao(valor));
    // Set after the send, so a failed send does not count as configured.
    Configurado = true;
}

std::string TVIVaEscDaruma::ComandoInicializa() {
    std::string r = TVIVaPosPrinterClass::ComandoInicializa();
    // Once Configurar has succeeded the prefix must stay out: its '1' would replace the '0' sent
    // to a higher model.
    if (!Configurado) r.insert(0, ComandoConfiguracao('1'));
    return r;
}

std::string TVIVaEscDaruma::ComandoCodBarras(const std::string& ATag, const std::string& ACodigo) {
    struct TSimbologia {
        const char* tag;
        int t;
    };
    static const TSimbologia simbologias[] = {
        {"<ean13>", 0x01},   {"<ean8>", 0x02},     {"<std>", 0x03},      {"<inter>", 0x04},
        {"<code128>", 0x05}, {"<code128a>", 0x05}, {"<code128b>", 0x05}, {"<code128c>", 0x05},
        {"<code39>", 0x06},  {"<code93>", 0x07},   {"<upca>", 0x08},     {"<codabar>", 0x09},
        {"<msi>", 0x0A},     {"<code11>", 0x0B},
    };
    const TSimbologia* s = nullptr;
    // Iterates by reference because `s` keeps the element's address after the loop; a copy would
    // leave it dangling.
    for (const auto& e : simbologias)
        if (IgualSemCaixa(ATag, e.tag)) s = &e;
    // A tag outside the table, such as <upce>, comes back as the bare code with no command around
    // it.
    if (s == nullptr) return ACodigo;
    const TVIVaECFConfigBarras& cfg = FpOwner.ConfigBarras;
    // Zero means unset and takes the default; other values are forced into range. Width 1 becomes
    // 2 and 9 becomes 5; height 30 becomes 50 and 250 becomes 200.
    const int largura = cfg.LarguraLinha == 0 ? 2 : std::clamp(cfg.LarguraLinha, 2, 5);
    const int altura = cfg.Altura == 0 ? 50 : std::clamp(cfg.Altura, 50, 200);
    // The code ends at its 00: a NUL inside it would end the command early
    // and print the rest as text.
    std::string codigo = ACodigo;
    codigo.erase(std::remove(codigo.begin(), codigo.end(), '\0'), codigo.end());
    return Bytes({0x1B, 0x62, s->t, largura, altura, cfg.MostrarCodigo ? 1 : 0}) + codigo + Bytes({0x00});
}

std::string TVIVaEscDaruma::ComandoQrCode(const std::string& ACodigo) {
    TVIVaConfigQRCode& q = FpOwner.ConfigQRCode;
    const int tamanho = static_cast<int>(ACodigo.size());
    // Computed before the setting may change below. With width 0 and a 300-byte code, this code
    // goes out with module 5 and the stored width becomes 4 for the next one.
    const int modulo = q.LarguraModulo() == 0 ? 5 : std::clamp(q.LarguraModulo(), 3, 7);
    int nivel = q.ErrorLevel();
    if (tamanho > 256) {
        // Large codes want at least level M and, from the next code on, module 4.
        if (nivel == 0) nivel = 1;
        if (q.LarguraModulo() < 4) q.SetLarguraModulo(4);
    }
    // The clamp keeps the index inside the four entries whatever level is configured.
    static const int niveis[] = {0x00, 'M', 'Q', 'H'};
    // The length also counts the module and level bytes, hence the + 2: 300 bytes of code send
    // 302, as 2E 01.
    return Bytes({0x1B, 0x81}) + BytesLE16(tamanho + 2) + Bytes({modulo, niveis[std::clamp(nivel, 0, 3)]}) +
           ACodigo;
}

std::string TVIVaEscDaruma::ComandoLogo() { return Bytes({0x16, 0x08, 0x16, 0x09}); }

// One fixed pulse: neither the drawer number nor the configured times take part.
std::string TVIVaEscDaruma::ComandoGaveta(int) { return Bytes({0x1B, 0x70}); }

void TVIVaEscDaruma::LerStatus(TVIVaPosPrinterStatus& AStatus) {
    try {
        std::string r = FpOwner.TxRx(Bytes({0x05}), 1, 500);
        if (r.empty()) {
            AStatus.Incluir(S::stErroLeitura);
            return;
        }
        auto b = static_cast<unsigned char>(r[0]);
        // Bit 4 is set while the printer is on line, so an answer of 0x10 adds no status.
        if (BitLigado(b, 0)) AStatus.Incluir(S::stImprimindo);
        if (BitLigado(b, 3)) AStatus.Incluir(S::stErro);
        if (!BitLigado(b, 4)) AStatus.Incluir(S::stOffLine);
        if (BitLigado(b, 5)) AStatus.Incluir(S::stSemPapel);
        if (BitLigado(b, 7)) AStatus.Incluir(S::stTampaAberta);
        // A second question covers near-end paper and the drawer. If it goes unanswered, what the
        // first one found stays in AStatus beside the read error. Here bit 4 clear means an open
        // cover.
        r = FpOwner.TxRx(Bytes({0x1D, 0x05}), 1, 500);
        if (r.empty()) {
            AStatus.Incluir(S::stErroLeitura);
            return;
        }
        b = static_cast<unsigned char>(r[0]);
        if (BitLigado(b, 0)) AStatus.Incluir(S::stPoucoPapel);
        if (BitLigado(b, 1)) AStatus.Incluir(S::stSemPapel);
        if (BitLigado(b, 3)) AStatus.Incluir(S::stOffLine);
        if (!BitLigado(b, 4)) AStatus.Incluir(S::stTampaAberta);
        if (BitLigado(b, 6)) AStatus.Incluir(S::stErro);
        if (BitLigado(b, 7)) AStatus.Incluir(S::stGavetaAberta);
    } catch (const std::exception&) {
        AStatus.Incluir(S::stErroLeitura);
    }
}

std::string TVIVaEscDaruma::LerInfo() {
    const auto texto = [this](int n) {
        const std::string r = FpOwner.TxRx(Bytes({0x1B, n}), 0x0D, 500, true);
        // Drops the answer's first byte. The empty case is tested first because substr(1) on an
        // empty string throws.
        return r.empty() ? r : r.substr(1);
    };
    std::string info = "Fabricante=Daruma\r\n";
    info += "Firmware=" + texto(0xC7) + "\r\n";
    info += "Modelo=" + texto(0xC3) + "\r\n";
    const std::string r = FpOwner.TxRx(Bytes({0x1B, 0xE5}), 0x0D, 500, true);
    // Positions count from the first byte of the raw answer, which `texto` would have dropped. "2"
    // means 34 columns and "1" means 52; another character or a short answer gives 48. Configurar
    // looks up the "Colunas" and "Modelo" lines by name, so those names must match on both sides.
    const std::string colunas = Caractere(r, 12) == "2" ? "34" : Caractere(r, 12) == "1" ? "52" : "48";
    info += "Guilhotina=" + Caractere(r, 9) + "\r\n";
    info += "Colunas=" + colunas + "\r\n";
    info += "CodPage=" + Caractere(r, 40) + "\r\n";
    return info;
}

}  // namespace pdv
