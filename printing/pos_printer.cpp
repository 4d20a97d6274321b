/*
 * Turns tagged receipt text into printer bytes and sends them to the device. Imprimir joins the
 * buffered lines with its own text, encodes them, unifies the line breaks, has the tags translated
 * and passes the result to EnviarStringDevice, which opens the port if needed and puts the init
 * sequence in front when it is due. Tags are translated through the current dialect object and
 * also change shared state: the active fonts, which set the column count, and the barcode, QR
 * code, logo and page mode settings. FInicializada links the paths, since a reset or a fresh
 * opening clears it and the next send reads it.
 */
#include "printing/pos_printer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/data_hora.h"
#include "platform/formatar_numero.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "printing/pagina_codigo.h"
#include "printing/pos_printer_dialetos.h"

namespace pdv {

namespace {

using F = TVIVaPosTipoFonte;

// One row of the tag table. The name includes its angle brackets, because the translators compare
// against that exact spelling; `bloco` marks a tag that encloses content and `ajuda` is the text
// for the printed list.
struct TTagRegistrada {
    const char* nome;
    bool bloco;
    const char* ajuda;
};

// The tag language, in the order RetornarTags lists it. "<qrcode>" stands
// twice: lookups find the first, the second only adds a line to the list.
constexpr TTagRegistrada kTags[] = {
    {"<e>", false, "Liga Expandido"},
    {"</e>", false, "Desliga Expandido"},
    {"<a>", false, "Liga Altura Dupla"},
    {"</a>", false, "Desliga Altura Dupla"},
    {"<n>", false, "Liga Negrito"},
    {"</n>", false, "Desliga Negrito"},
    {"<s>", false, "Liga Sublinhado"},
    {"</s>", false, "Desliga Sublinhado"},
    {"<c>", false, "Liga Condensado"},
    {"</c>", false, "Desliga Condensado"},
    {"<i>", false, "Liga Italico"},
    {"</i>", false, "Desliga Italico"},
    {"</fn>", false, "Fonte Normal"},
    {"</fa>", false, "Liga Fonte Tipo A (normal)"},
    {"</fb>", false, "Liga Fonte Tipo B (condensada)"},
    {"<in>", false, "Liga Fonte Invertida (Fundo Preto)"},
    {"</in>", false, "Desliga Fonte Invertida"},
    {"</ae>", false, "Liga Alinhamento a Esquerda"},
    {"</ce>", false, "Liga Alinhamento ao Centro"},
    {"</ad>", false, "Liga Alinhamento a Direita"},
    {"</linha_simples>", false, "Imprime Linha Simples"},
    {"</linha_dupla>", false, "Imprime Linha Dupla"},
    {"</pular_linhas>", false, "Pula N Linhas de acordo com propriedade do componente"},
    {"</logo>", false, "Imprime Logotipo já gravado na Impressora (use utilitário do fabricante)"},
    {"</corte_parcial>", false, "Efetua Corte Parcial no Papel (não disponivel em alguns modelos)"},
    {"</corte_total>", false, "Efetua Corte Total no papel"},
    {"</abre_gaveta>", false, "Aciona a abertura da Gaveta de Dinheiro"},
    {"</beep>", false, "Emite um Beep na Impressora (não disponivel em alguns modelos)"},
    {"</zera>", false,
     "Reseta as configurações de Fonte Alinhamento.<LF>Ajusta Página de Código e Espaço entre Linhas"},
    {"</lf>", false, "Pula para a própxima linha"},
    {"</cr>", false, "Retorna para o Inicio da Linha"},
    {"</reset>", false, "Reseta as configurações de Fonte Alinhamento"},
    {"<ad>", true, "Texto Alinhado a Direita"},
    {"<ae>", true, "Texto Alinhado a Esquerda"},
    {"<ce>", true, "Texto Centralizado"},
    {"<ean8>", true, "Cod.Barras EAN8 - 7 numeros e 1 dig.verificador"},
    {"<ean13>", true, "Cod.Barras EAN13 - 12 numeros e 1 dig.verificador"},
    {"<std>", true, "Cod.Barras \"Standard 2 of 5\" - apenas números, tamanho livre"},
    {"<inter>", true, "Cod.Barras \"Interleaved 2 of 5\" - apenas números, tamanho PAR"},
    {"<code11>", true, "Cod.Barras Code11 - apenas números, tamanho livre"},
    {"<code39>", true, "Cod.Barras Code39 - Aceita: 0..9,A..Z, ,$,%,*,+,-,.,/, tamanho livre"},
    {"<code93>", true, "Cod.Barras Code93 - Aceita: 0..9,A..Z,-,., ,$,/,+,%, tamanho livre"},
    {"<code128>", true, "Cod.Barras Code128 - Todos os caracteres ASCII, tamanho livre"},
    {"<upca>", true, "Cod.Barras UPCA - 11 numeros e 1 dig.verificador"},
    {"<upce>", true, "Cod.Barras UPCE - 11 numeros e 1 dig.verificador"},
    {"<codabar>", true, "Cod.Barras CodaBar - Aceita: 0..9,A..D,a..d,$,+,-,.,/,:, tamanho livre"},
    {"<msi>", true, "Cod.Barra MSI - Apenas números, 1 dígito verificador"},
    {"<code128a>", true, "Cod.Barras Code128 - Subtipo A"},
    {"<code128b>", true, "Cod.Barras Code128 - Subtipo B (padrão) = <code128>"},
    {"<code128c>", true, "Cod.Barras Code128 - Subtipo C (informar valores em BCD)"},
    {"<qrcode>", true, "Cod.Barras QrCode"},
    {"<abre_gaveta>", true, "Abertura de Gaveta Específica (1 ou 2)"},
    {"<barra_mostrar>", true, "Configura se deve exibir conteudo abaixo do Cod.Barras: 0-NAO; 1-SIM"},
    {"<barra_largura>", true, "Configura a Largura das Barras do Cod.Barras: 0 a 5. (0=default)"},
    {"<barra_altura>", true, "Configura a Altura do Cod.Barras: 0 a 255. (0=default)"},
    {"<qrcode>", true, "Imprime QRCode de acordo com \"ConfigQRCode\""},
    {"<qrcode_tipo>", true, "Configura o Tipo de QRCode: 1,2"},
    {"<qrcode_largura>", true, "Configura a Largura do QRCode: 1 a 16"},
    {"<qrcode_error>", true, "Configura o Error Level do QRCode: 0 a 3"},
    {"<mp>", false, "Liga Modo de Impressão em Página (em memória)"},
    {"</mp>", false, "Desliga Modo de Impressão Página (em memória)"},
    {"</mp_imprimir>", false, "Comanda a Impressão da Página na memória"},
    {"<mp_direcao>", true,
     "Direção Texto no Modo Página: 0-Esquerda/Direta, 1-Topo/Baixo, 2-Direita/Esquerda, 3-Baixo/Topo"},
    {"<mp_esquerda>", true, "Posição Inicial Horizontal Modo Página (Esquerda)"},
    {"<mp_topo>", true, "Posição Inicial Vertical Modo Página (Topo)"},
    {"<mp_largura>", true, "Largura da Região no Modo Página"},
    {"<mp_altura>", true, "Altura da Região no Modo Página"},
    {"<mp_espaco>", true, "Espaço entre Linhas na Região no Modo Página"},
    {"</mp_configurar>", false, "Envia a configuração de Coordenadas da Região e direção do Modo Página"},
    {"<logo_imprimir>", true, "Configura a Impressão ou não do Logo Tipo: 0-NÃO, 1-SIM (default = 1)"},
    {"<logo_kc1>", true, "Configura a posição KC1 do Logo a ser impresso. Ex: 0=48"},
    {"<logo_kc2>", true, "Configura a posição KC2 do Logo a ser impresso. Ex: 1=49"},
    {"<logo_fatorx>", true, "Configura o aumento Horizonal do Logo, de 1 a 4"},
    {"<logo_fatory>", true, "Configura o aumento Vertical do Logo, de 1 a 4"},
    {"<ignorar_tags>", true, "Ignora todas as Tags contidas no Bloco"},
};

// The block tags whose content goes through PrepararCodBarras to the dialect's barcode command. A
// block tag that no branch handles and that is missing here prints its content as plain text.
constexpr const char* kTagsCodBarras[] = {
    "<ean8>", "<ean13>", "<std>",     "<inter>", "<code11>",   "<code39>",   "<code93>",   "<code128>",
    "<upca>", "<upce>",  "<codabar>", "<msi>",   "<code128a>", "<code128b>", "<code128c>", "<qrcode>"};

bool EhTagCodBarras(const std::string& tag) {
    for (const char* t : kTagsCodBarras)
        if (IgualSemCaixa(tag, t)) return true;
    return false;
}

// Gives `padrao` when the text is no number. Most setting tags pass their current value as
// `padrao`, so unreadable content leaves the setting as it was.
int Inteiro(const std::string& texto, int padrao) {
    const auto v = TextoParaInteiro(texto);
    return v ? static_cast<int>(*v) : padrao;
}

// A number (0 is false) or the words True and False, any case.
bool Logico(const std::string& texto, bool padrao) {
    // The number is tried first, so "2" counts as true; a text that is neither a number nor one of
    // the two words gives `padrao`.
    if (const auto v = TextoParaInteiro(texto)) return *v != 0;
    const std::string t = Trim(texto);
    if (IgualSemCaixa(t, "true")) return true;
    if (IgualSemCaixa(t, "false")) return false;
    return padrao;
}

// The test receives an unsigned char, so a byte above 127 compares as 128 to 255; as a negative
// char it would pass a test such as `c <= 127`.
std::string SoCaracteres(const std::string& texto, bool (*aceita)(unsigned char)) {
    std::string r;
    for (const char c : texto)
        if (aceita(static_cast<unsigned char>(c))) r += c;
    return r;
}

// Left-padded with "0" to `n` digits, or its first `n`.
std::string DigitosFixos(const std::string& texto, std::size_t n) {
    // Separators are dropped before counting. With n = 7, "123-45" becomes "0012345"; with n = 12,
    // a full 13-digit EAN loses its last digit, the check digit.
    std::string d = ExtrairDigitos(texto);
    if (d.size() >= n) return d.substr(0, n);
    return std::string(n - d.size(), '0') + d;
}

const std::string k80Tracos(80, '-');

}  // namespace

// ---- buffer ----

void TVIVaPosBuffer::Add(const std::string& linha) {
    // The line is stored before the notification, so the handler sees the new count. That handler
    // may print and empty the buffer before Add returns.
    FLinhas.push_back(linha);
    Mudou();
}

// Replaces the whole content with a single notification, whatever the number of lines.
void TVIVaPosBuffer::Assign(std::vector<std::string> linhas) {
    FLinhas = std::move(linhas);
    Mudou();
}

void TVIVaPosBuffer::Clear() {
    // An empty buffer gives no notification. Imprimir clears the buffer from inside the change
    // handler, and the nested call it causes finds zero lines and stops there.
    if (FLinhas.empty()) return;
    FLinhas.clear();
    Mudou();
}

void TVIVaPosBuffer::Mudou() {
    if (OnChange) OnChange();
}

// ---- barcode content ----

std::string PrepararCodBarras(const std::string& ATag, const std::string& ACodigo) {
    // Lowercased so the tag matches in any case. The fixed-length symbologies keep 11, 12 or 7
    // digits, without the check digit; a tag with no rule here passes its content on unfiltered.
    const std::string tag = MinusculasPt(ATag);
    std::string r;
    if (tag == "<upca>")
        r = DigitosFixos(ACodigo, 11);
    else if (tag == "<ean13>")
        r = DigitosFixos(ACodigo, 12);
    else if (tag == "<ean8>")
        r = DigitosFixos(ACodigo, 7);
    else if (tag == "<upce>" || tag == "<code128c>" || tag == "<std>" || tag == "<code11>" || tag == "<msi>")
        r = ExtrairDigitos(ACodigo);
    else if (tag == "<inter>") {
        r = ExtrairDigitos(ACodigo);
        // Interleaved 2 of 5 encodes digits in pairs, so an odd count gets a leading zero: "123"
        // becomes "0123".
        if (r.size() % 2 != 0) r.insert(0, "0");
    } else if (tag == "<code39>")
        r = SoCaracteres(ACodigo, [](unsigned char c) {
            // Lowercase letters are dropped, not converted: "ab1C" gives "1C".
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                   std::string_view(" $%*+-./").find(c) != std::string_view::npos;
        });
    else if (tag == "<code93>")
        r = SoCaracteres(ACodigo, [](unsigned char c) { return c <= 127; });
    else if (tag == "<codabar>")
        r = SoCaracteres(ACodigo, [](unsigned char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'D') || (c >= 'a' && c <= 'd') ||
                   std::string_view("$+-./:").find(c) != std::string_view::npos;
        });
    else
        r = ACodigo;
    // The cut comes after the filtering, so characters that were dropped do not count towards the
    // 255.
    return r.substr(0, 255);
}

// ---- printer ----

TVIVaPosPrinter::TVIVaPosPrinter(TVIVaComponent* AOwner, std::shared_ptr<TSpooler> spooler)
    : TVIVaComponent(AOwner), FDevice(new TVIVaDevice(this, std::move(spooler))) {
    FDevice->SetName("VIVaDevice");
    // The dialect keeps to this printer object, which therefore has to exist first; later model
    // changes go through SetModelo.
    FPosPrinterClass = CriarDialeto(FModelo, *this);
    RegistrarTags();
    // These handlers capture `this`, so the object must stay at its address for as long as they
    // are installed.
    FTagProcessor.OnTraduzirTag = [this](const std::string& tag, std::string& r) { TraduzirTag(tag, r); };
    FTagProcessor.OnTraduzirTagBloco = [this](const std::string& tag, const std::string& c, std::string& r) {
        TraduzirTagBloco(tag, c, r);
    };
    // The automatic flush of a full buffer hangs on this handler; assigning another one to
    // OnChange turns it off.
    Buffer.OnChange = [this] { BufferMudou(); };
}

// The device goes with the owned components of the base.
TVIVaPosPrinter::~TVIVaPosPrinter() = default;

// Feeds kTags to the tag processor. A new tag needs its row there and also a branch in TraduzirTag
// or TraduzirTagBlocoPadrao, because the row carries no command.
void TVIVaPosPrinter::RegistrarTags() {
    for (const TTagRegistrada& t : kTags) {
        TVIVaTag& tag = FTagProcessor.Tags.New();
        tag.SetNome(t.nome);
        tag.Ajuda = t.ajuda;
        tag.EhBloco = t.bloco;
    }
}

void TVIVaPosPrinter::SetModelo(TVIVaPosPrinterModelo valor) {
    if (valor == FModelo) return;
    // The port is closed while the old dialect is still in place, so the closing log names the old
    // model. The next opening then configures the printer through the new dialect.
    if (Ativo()) Desativar();
    GravarLog("SetModelo(" + std::string(NomeElemento(valor)) + ")");
    FPosPrinterClass = CriarDialeto(valor, *this);
    // Assigned last: if CriarDialeto throws, the old dialect and the old model both remain.
    FModelo = valor;
}

int TVIVaPosPrinter::ColunasFonteCondensada() const {
    // The ratio is the width of a condensed character against a normal one. With 48 normal columns
    // and a ratio of 0.75 the line holds 64; a fraction of a column is dropped.
    return static_cast<int>(std::trunc(ColunasFonteNormal / FPosPrinterClass->RazaoColunaFonte.Condensada));
}

int TVIVaPosPrinter::ColunasFonteExpandida() const {
    return static_cast<int>(std::trunc(ColunasFonteNormal / FPosPrinterClass->RazaoColunaFonte.Expandida));
}

int TVIVaPosPrinter::Colunas() const {
    // Condensed wins when both fonts are on. The result follows the tags translated so far, so the
    // same rule line or aligned block can differ in width within one receipt.
    if (FFonteStatus.Contem(F::ftCondensado)) return ColunasFonteCondensada();
    if (FFonteStatus.Contem(F::ftExpandido)) return ColunasFonteExpandida();
    return ColunasFonteNormal;
}

// ---- log ----

void TVIVaPosPrinter::GravarLog(const std::string& AString, bool Traduz, bool AdicionaTempo) {
    // Leaves before the text is made readable, which saves that work when there is neither a
    // handler nor a log file.
    if (!OnGravarLog && ArqLOG.empty()) return;
    GravarLinhaLog(OnGravarLog, ArqLOG, Traduz ? TraduzirBytesLegiveis(AString) : AString,
                   AdicionaTempo ? TCarimboLog::Traco : TCarimboLog::Nenhum);
}

std::string TVIVaPosPrinter::CabecalhoLog(const std::string& acao) {
    std::string porta;
    if (FDevice->IsTXTFilePort())
        porta = "  - Arquivo: " + Porta();
    else if (FDevice->IsDLLPort())
        porta = "  - DLL....: " + Porta();
    else if (FDevice->IsSerialPort())
        porta = "  - Serial.: " + Porta() + " - " + FDevice->DeviceToString(false);
    else
        porta = "  - Porta..: " + Porta();
    return "\r\n" + k80Tracos + "\r\n" + acao + " - " + FormatDateTime("dd/mm/yy hh:nn:ss:zzz", Agora()) +
           "\r\n" + "  - Modelo.: " + FPosPrinterClass->ModeloStr + "\r\n" +
           "  - TimeOut: " + std::to_string(FDevice->TimeOut()) + "\r\n" + porta + "\r\n" + k80Tracos;
}

// ---- opening and closing ----

void TVIVaPosPrinter::Ativar() {
    // Opening twice is harmless: a port already open is neither configured again nor marked for a
    // new init sequence.
    if (FDevice->Ativo()) return;
    // Logged before the port opens, so a failed opening also shows up with its model and port.
    GravarLog(CabecalhoLog("ATIVAR"), false, false);
    FDevice->Ativar();
    try {
        FPosPrinterClass->Configurar();
    } catch (...) {
        // A printer that could not be configured is not left half open.
        FDevice->Desativar();
        throw;
    }
    // Makes the next EnviarStringDevice put the dialect's init sequence in front of its data.
    FInicializada = false;
}

void TVIVaPosPrinter::Desativar() {
    if (!FDevice->Ativo()) return;
    GravarLog(CabecalhoLog("DESATIVAR"), false, false);
    FDevice->Desativar();
    FInicializada = false;
}

// ---- tags ----

void TVIVaPosPrinter::RetornarTags(std::vector<std::string>& AStringList, bool IncluiAjuda) {
    FTagProcessor.RetornarTags(AStringList, IncluiAjuda);
}

// Gives the dialect's command for one font change and records it in FFonteStatus, which Colunas
// reads for the tags that follow.
std::string TVIVaPosPrinter::AlterarFonte(TVIVaPosTipoFonte fonte, bool ligar) {
    // The dialect sees the status as it was before the tag.
    std::string r = FPosPrinterClass->ComandoFonte(fonte, ligar);
    if (ligar)
        FFonteStatus.Incluir(fonte);
    else
        FFonteStatus.Excluir(fonte);
    return r;
}

// Drops bold, condensed, expanded and the other styles, while ftNormal and ftFonteB stay if they
// were set. Without this, Colunas would go on using the old width after a reset.
void TVIVaPosPrinter::LimparFontes() { FFonteStatus = FFonteStatus.Intersecao({F::ftNormal, F::ftFonteB}); }

// Tag names are compared exactly, in lowercase. A tag without a branch leaves `r` as it was
// received.
void TVIVaPosPrinter::TraduzirTag(const std::string& ATag, std::string& r) {
    TVIVaPosPrinterClass& D = *FPosPrinterClass;
    const TVIVaPosComandos& C = D.Cmd;
    struct TFonte {
        const char* liga;
        const char* desliga;
        TVIVaPosTipoFonte fonte;
    };
    // Each pair drives one font on and off. Font A has no entry of its own: "</fa>" is the off
    // side of "</fb>".
    static const TFonte fontes[] = {{"<e>", "</e>", F::ftExpandido},   {"<a>", "</a>", F::ftAlturaDupla},
                                    {"<n>", "</n>", F::ftNegrito},     {"<s>", "</s>", F::ftSublinhado},
                                    {"<c>", "</c>", F::ftCondensado},  {"<i>", "</i>", F::ftItalico},
                                    {"<in>", "</in>", F::ftInvertido}, {"</fb>", "</fa>", F::ftFonteB}};
    bool fonte = false;
    for (const TFonte& f : fontes) {
        if (ATag == f.liga || ATag == f.desliga) {
            r = AlterarFonte(f.fonte, ATag == f.liga);
            fonte = true;
            break;
        }
    }
    // The font loop has already set `r`; the empty branch just keeps the rest of the chain from
    // running.
    if (fonte) {
    } else if (ATag == "</fn>") {
        r = C.FonteNormal;
        LimparFontes();
    } else if (ATag == "</zera>") {
        r = C.Zera + D.ComandoInicializa();
        // The init sequence is part of this tag's own output, so marking it as done keeps
        // EnviarStringDevice from adding a second one.
        FInicializada = true;
        LimparFontes();
    } else if (ATag == "</reset>") {
        r = C.Zera;
        // Here the reset goes out without an init sequence, and the flag records that, unlike
        // "</zera>".
        FInicializada = false;
        LimparFontes();
    } else if (ATag == "</linha_simples>") {
        // The lower bound of zero keeps a negative column count from turning into a huge unsigned
        // length.
        r = std::string(static_cast<std::size_t>(std::max(Colunas(), 0)), '-');
    } else if (ATag == "</linha_dupla>") {
        r = std::string(static_cast<std::size_t>(std::max(Colunas(), 0)), '=');
    } else if (ATag == "</pular_linhas>") {
        r = D.ComandoPuloLinhas(LinhasEntreCupons);
    } else if (ATag == "</corte_parcial>" || ATag == "</corte_total>") {
        // The paper is fed even when CortaPapel is off; just the cut command is left out.
        r = D.ComandoPuloLinhas(LinhasEntreCupons);
        if (CortaPapel) r += ATag == "</corte_parcial>" ? C.CorteParcial : C.CorteTotal;
    } else if (ATag == "</abre_gaveta>") {
        r = D.ComandoGaveta(1);
    } else if (ATag == "</beep>") {
        r = C.Beep;
    } else if (ATag == "</logo>") {
        if (!ConfigLogo.IgnorarLogo) r = D.ComandoLogo();
    } else if (ATag == "</lf>") {
        r = D.ComandoPuloLinhas(1);
    } else if (ATag == "</cr>") {
        r = "\r";
    } else if (ATag == "</ae>") {
        r = C.AlinhadoEsquerda;
        FAlinhamento = TVIVaPosTipoAlinhamento::alEsquerda;
    } else if (ATag == "</ad>") {
        r = C.AlinhadoDireita;
        FAlinhamento = TVIVaPosTipoAlinhamento::alDireita;
    } else if (ATag == "</ce>") {
        r = C.AlinhadoCentro;
        FAlinhamento = TVIVaPosTipoAlinhamento::alCentro;
    } else if (ATag == "<mp>") {
        r = C.LigaModoPagina;
        FModoPagina = true;
    } else if (ATag == "</mp>") {
        // The page is printed first, while the printer is still in page mode and holds it in
        // memory.
        r = C.ImprimePagina + C.DesligaModoPagina;
        FModoPagina = false;
    } else if (ATag == "</mp_imprimir>") {
        r = C.ImprimePagina;
    } else if (ATag == "</mp_configurar>") {
        r = D.ComandoConfiguraModoPagina();
    }
    GravarLog("TraduzirTag(" + ATag + ") -> " + r, true);
}

void TVIVaPosPrinter::TraduzirTagBloco(const std::string& ATag, const std::string& ConteudoBloco,
                                       std::string& r) {
    // The dialect is asked first. Returning the content unchanged is its way of saying it does not
    // handle the tag, and the shared translation then takes over.
    std::string doDialeto = FPosPrinterClass->TraduzirTagBloco(ATag, ConteudoBloco);
    r = doDialeto != ConteudoBloco ? std::move(doDialeto) : TraduzirTagBlocoPadrao(ATag, ConteudoBloco);
    GravarLog("TraduzirTagBloco(" + ATag + ", " + ConteudoBloco + ") -> " + r, true);
}

std::string TVIVaPosPrinter::AjustarColunas(const std::string& texto,
                                            TVIVaPosTipoAlinhamento alinhamento) const {
    using A = TVIVaPosTipoAlinhamento;
    // The width comes from the fonts on at this moment, so a font tag before the block changes it,
    // and longer text is cut to fit.
    const int n = std::max(Colunas(), 0);
    // UTF-8 text takes a column per character; the single-byte code pages one
    // per byte, command bytes of inner tags included.
    if (PaginaDeCodigo == TVIVaPosPaginaCodigo::pcUTF8) {
        if (alinhamento == A::alEsquerda) return CompletarADireita(texto, n);
        if (alinhamento == A::alDireita) return CompletarAEsquerda(texto, n);
        return CentralizarTexto(texto, n);
    }
    const std::size_t colunas = static_cast<std::size_t>(n);
    if (texto.size() >= colunas) return texto.substr(0, colunas);
    // Centring gives the odd blank to the right: "TOTAL" in 48 columns leaves 43, split into 21
    // before and 22 after.
    const std::size_t falta = colunas - texto.size();
    if (alinhamento == A::alEsquerda) return texto + std::string(falta, ' ');
    if (alinhamento == A::alDireita) return std::string(falta, ' ') + texto;
    return std::string(falta / 2, ' ') + texto + std::string(falta - falta / 2, ' ');
}

std::string TVIVaPosPrinter::TraduzirTagBlocoPadrao(const std::string& ATag, const std::string& C) {
    using A = TVIVaPosTipoAlinhamento;
    TVIVaPosPrinterClass& D = *FPosPrinterClass;
    // Tags up to "<qrcode>" return bytes to print. Most of those below just store a setting, which
    // affects the tags translated after it and remains in force for later receipts.
    if (ATag == "<ae>") return AjustarColunas(C, A::alEsquerda);
    if (ATag == "<ad>") return AjustarColunas(C, A::alDireita);
    if (ATag == "<ce>") return AjustarColunas(C, A::alCentro);
    if (ATag == "<abre_gaveta>") return D.ComandoGaveta(Inteiro(C, 1));
    if (ATag == "<qrcode>") return D.ComandoQrCode(C);

    auto& qr = ConfigQRCode;
    auto& mp = ConfigModoPagina;
    auto& logo = ConfigLogo;
    // Keeps the low eight bits, so 300 is stored as 44.
    const auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
    // From here on unreadable content keeps the current setting, except for "<mp_direcao>", which
    // falls back to direction 0.
    if (ATag == "<qrcode_tipo>")
        qr.SetTipo(Inteiro(C, qr.Tipo()));
    else if (ATag == "<qrcode_largura>")
        qr.SetLarguraModulo(Inteiro(C, qr.LarguraModulo()));
    else if (ATag == "<qrcode_error>")
        qr.SetErrorLevel(Inteiro(C, qr.ErrorLevel()));
    else if (ATag == "<mp_direcao>")
        mp.Direcao = static_cast<TVIVaPosDirecao>(Inteiro(C, 0));
    else if (ATag == "<mp_esquerda>")
        mp.Esquerda = Inteiro(C, mp.Esquerda);
    else if (ATag == "<mp_topo>")
        mp.Topo = Inteiro(C, mp.Topo);
    else if (ATag == "<mp_largura>")
        mp.Largura = Inteiro(C, mp.Largura);
    else if (ATag == "<mp_altura>")
        mp.Altura = Inteiro(C, mp.Altura);
    else if (ATag == "<mp_espaco>")
        mp.EspacoEntreLinhas = byte(Inteiro(C, mp.EspacoEntreLinhas));
    else if (ATag == "<barra_mostrar>")
        ConfigBarras.MostrarCodigo = Logico(C, ConfigBarras.MostrarCodigo);
    else if (ATag == "<barra_largura>")
        ConfigBarras.LarguraLinha = Inteiro(C, ConfigBarras.LarguraLinha);
    else if (ATag == "<barra_altura>")
        ConfigBarras.Altura = Inteiro(C, ConfigBarras.Altura);
    else if (ATag == "<logo_imprimir>")
        logo.IgnorarLogo = !Logico(C, !logo.IgnorarLogo);
    else if (ATag == "<logo_kc1>")
        logo.KeyCode1 = byte(Inteiro(C, logo.KeyCode1));
    else if (ATag == "<logo_kc2>")
        logo.KeyCode2 = byte(Inteiro(C, logo.KeyCode2));
    else if (ATag == "<logo_fatorx>")
        logo.FatorX = byte(Inteiro(C, logo.FatorX));
    else if (ATag == "<logo_fatory>")
        logo.FatorY = byte(Inteiro(C, logo.FatorY));
    else if (EhTagCodBarras(ATag))
        return D.ComandoCodBarras(ATag, PrepararCodBarras(ATag, C));
    else
        return C;
    // Reached by the setting tags: the tag and its content vanish from the printed text.
    return {};
}

// ---- printing ----

void TVIVaPosPrinter::BufferMudou() {
    // The flush starts when the limit is exceeded: with LinhasBuffer at 10, the eleventh line
    // prints all eleven. Zero or less turns it off. An error while printing reaches whoever added
    // the line.
    if (LinhasBuffer > 0 && Buffer.Count() > LinhasBuffer) {
        GravarLog("Esvaziando Buffer: " + std::to_string(Buffer.Count()) + " linhas");
        Imprimir();
    }
}

void TVIVaPosPrinter::Imprimir(const std::string& AString, bool PulaLinha, bool DecodificarTags,
                               bool CodificarPagina, int Copias) {
    // The buffer is emptied even when the checks below fail.
    const std::vector<std::string> pendentes = Buffer.Linhas();
    // The lines were copied beforehand, so clearing loses nothing for this print, and it keeps a
    // later call from printing them again.
    Buffer.Clear();

    // With ControlePorta off, the caller has to call Ativar first. With it on, the port is opened
    // here and EnviarStringDevice closes it after sending.
    if (!ControlePorta && !FDevice->Ativo()) throw EPosPrinterException("Não está Ativo");
    if (!FDevice->Ativo()) Ativar();
    if (VerificarImpressora) {
        // One attempt is made. These four conditions stop the print; a failed reading, or a port
        // that gives no status, does not.
        const TVIVaPosPrinterStatus st = LerStatusImpressora(1);
        using S = TVIVaPosTipoStatus;
        if (st.Contem(S::stTampaAberta)) throw EPosPrinterException("Impressora com Tampa Aberta");
        if (st.Contem(S::stSemPapel)) throw EPosPrinterException("Impressora Sem Papel");
        if (st.Contem(S::stOffLine)) throw EPosPrinterException("Impressora Desligada");
        if (st.Contem(S::stErro)) throw EPosPrinterException("Impressora em Erro");
    }

    const std::string& pulo = FPosPrinterClass->Cmd.PuloDeLinha;
    std::string texto;
    // Each buffered line gets its own line break, while AString follows without one; PulaLinha
    // decides about that at the end.
    for (const std::string& linha : pendentes) texto += linha + pulo;
    texto += AString;

    GravarLog("Imprimir, Copias:" + std::to_string(Copias) + ", DecodificarTags:" +
              (DecodificarTags ? "SIM" : "NAO") + ", TraduzirTags:" + (TraduzirTags() ? "SIM" : "NAO"));
    // Logged before the encoding, so the log shows the text as the program holds it, with its tags
    // still in place.
    GravarLog(texto, true);

    // The tags pass through this step too; their names are plain ASCII, which the code pages leave
    // unchanged.
    if (CodificarPagina) texto = CodificarPaginaCodigo(texto, PaginaDeCodigo);
    if (!Trim(texto).empty()) {
        // The pair goes first: replacing a lone "\r" before it would turn one "\r\n" into two line
        // breaks. Once "\n" is the sole form left, it becomes the dialect's own line break.
        texto = SubstituirTexto(texto, "\r\n", "\n");
        texto = SubstituirTexto(texto, "\r", "\n");
        texto = SubstituirTexto(texto, "\n", pulo);
    }
    // Tags last: the command bytes they make escape both conversions.
    if (DecodificarTags) texto = FTagProcessor.DecodificarTagsFormatacao(texto);
    if (PulaLinha) texto += pulo;

    // The tags were translated once, so the copies share the same text. Each copy is a send of its
    // own, with its own opening and closing under ControlePorta; a count of zero or less sends
    // nothing.
    for (int i = 0; i < Copias; ++i) EnviarStringDevice(texto);
}

void TVIVaPosPrinter::ImprimirLinha(const std::string& AString) { Imprimir(AString, true, true, true, 1); }

void TVIVaPosPrinter::ImprimirCmd(const std::string& AString) {
    // Buffered text goes out first, so the command acts after the lines queued before it. The
    // command itself is sent raw, without encoding or tag translation.
    if (Buffer.Count() > 0) Imprimir();
    if (!AString.empty()) EnviarStringDevice(AString);
}

void TVIVaPosPrinter::ImprimirTags() {
    std::vector<std::string> linhas;
    RetornarTags(linhas, true);
    // The wrapper prints the listed tags as text instead of executing them. The cut is added after
    // the closing tag, so it does run.
    linhas.insert(linhas.begin(), "</zera><c><ignorar_tags>");
    linhas.push_back("</ignorar_tags>");
    linhas.push_back("</corte_total>");
    // Takes the place of whatever lines were waiting in the buffer.
    Buffer.Assign(std::move(linhas));
    Imprimir();
}

void TVIVaPosPrinter::EnviarStringDevice(std::string S) {
    if (S.empty()) return;
    // Runs on success and on failure alike, so under ControlePorta an error does not leave the
    // port open.
    const auto fecharPorta = [this] {
        if (!ControlePorta || !FDevice->Ativo()) return;
        GravarLog("Desativando a porta: " + Porta());
        FDevice->Desativar();
        // After this close a serial printer still counts as initialized, while on other ports the
        // next send starts with the init sequence again.
        if (!FDevice->IsSerialPort()) FInicializada = false;
    };
    try {
        if (!FDevice->Ativo()) {
            GravarLog("Ativando a porta: " + Porta());
            FDevice->Ativar();
        }
        if (!FInicializada) {
            const std::string I = FPosPrinterClass->ComandoInicializa();
            // Data that already holds the init sequence goes out as it is, which is how
            // Inicializar avoids sending it twice.
            if (!I.empty() && S.find(I) != std::string::npos) {
                FInicializada = true;
            } else if (S != FPosPrinterClass->Cmd.Zera) {
                GravarLog("EnviarStringDevice - Inicializando: " + I, true);
                S = I + S;
                FInicializada = true;
            }
        }
        bool tratado = false;
        // The handler can take over the sending by setting `tratado`; the device is then not
        // written to, although the port has already been opened.
        if (OnEnviarStringDevice) OnEnviarStringDevice(S, tratado);
        if (tratado) {
            GravarLog("OnEnviarStringDevice( " + S + ")", true);
        } else {
            GravarLog("EnviarStringDevice( " + S + ")", true);
            FDevice->EnviaString(S);
        }
    } catch (...) {
        fecharPorta();
        throw;
    }
    fecharPorta();
}

// ---- commands ----

void TVIVaPosPrinter::Zerar() {
    // ImprimirCmd flushes the buffered lines before the reset, so they still print with the old
    // fonts. The init sequence must follow the reset, because the reset discards what it sets.
    GravarLog("Zerar");
    ImprimirCmd(FPosPrinterClass->Cmd.Zera);
    FInicializada = false;
    LimparFontes();
    Inicializar();
}

void TVIVaPosPrinter::Inicializar() {
    GravarLog("Inicializar");
    // With an empty init sequence nothing is sent, yet the printer counts as initialized
    // afterwards.
    ImprimirCmd(FPosPrinterClass->ComandoInicializa());
    FInicializada = true;
}

void TVIVaPosPrinter::Reset() {
    GravarLog("Reset");
    ImprimirCmd(FPosPrinterClass->Cmd.Zera);
    // Unlike Zerar this stops after the reset; the init sequence waits for the next data sent.
    FInicializada = false;
    LimparFontes();
}

void TVIVaPosPrinter::PularLinhas(int NumLinhas) {
    GravarLog("PularLinhas(" + std::to_string(NumLinhas) + ")");
    // Zero stands for the configured gap between receipts, not for no feed.
    if (NumLinhas == 0) NumLinhas = LinhasEntreCupons;
    ImprimirCmd(FPosPrinterClass->ComandoPuloLinhas(NumLinhas));
}

void TVIVaPosPrinter::CortarPapel(bool Parcial) {
    GravarLog(std::string("CortarPapel(") + (Parcial ? "Parcial" : "Total") + ")");
    const TVIVaPosComandos& C = FPosPrinterClass->Cmd;
    // Unlike the cut tags, this neither feeds the paper first nor looks at CortaPapel.
    ImprimirCmd(Parcial ? C.CorteParcial : C.CorteTotal);
    Dormir(500);
}

void TVIVaPosPrinter::AbrirGaveta(int NumGaveta) {
    GravarLog("AbrirGaveta");
    ImprimirCmd(FPosPrinterClass->ComandoGaveta(NumGaveta));
    Dormir(500);
}

// ---- exchanges ----

std::string TVIVaPosPrinter::TxRx(const std::string& ACmd, std::uint8_t BytesToRead, int ATimeOut,
                                  bool WaitForTerminator) {
    FDevice->Limpar();
    GravarLog("TX -> " + ACmd, true);
    // The time limit is changed for this exchange alone and put back on both ways out, so an error
    // does not leave the device with it.
    const int anterior = FDevice->TimeOutMilissegundos();
    FDevice->SetTimeOutMilissegundos(ATimeOut);
    std::string r;
    try {
        // Goes straight to the device, with no init sequence and no opening of the port, so the
        // port has to be open already, as the two reading methods below arrange.
        FDevice->EnviaString(ACmd);
        Dormir(10);
        // BytesToRead has two meanings: a count of bytes, or with WaitForTerminator the value of
        // the byte that ends the reply. A value of 10 reads ten bytes in the first case and up to
        // a line feed in the second.
        if (WaitForTerminator)
            r = FDevice->LeString(ATimeOut, 0, std::string(1, static_cast<char>(BytesToRead)));
        else
            r = FDevice->LeString(ATimeOut, BytesToRead);
    } catch (...) {
        FDevice->SetTimeOutMilissegundos(anterior);
        throw;
    }
    FDevice->SetTimeOutMilissegundos(anterior);
    GravarLog("RX <- " + r, true);
    return r;
}

TVIVaPosPrinterStatus TVIVaPosPrinter::LerStatusImpressora(int Tentativas) {
    // Zero or a negative count still gives one attempt.
    if (Tentativas < 2) Tentativas = 1;
    GravarLog("LerStatusImpressora( " + std::to_string(Tentativas) + " )");
    using S = TVIVaPosTipoStatus;
    TVIVaPosPrinterStatus r;
    if (FDevice->IsSerialPort() || FDevice->IsTCPPort() || FDevice->IsDLLPort()) {
        // The port is put back as it was found, so Imprimir keeps its open port after the check
        // and a caller with a closed one gets it closed again.
        const bool estavaAtivo = FDevice->Ativo();
        FDevice->Ativar();
        try {
            for (int i = 0; i < Tentativas; ++i) {
                // Cleared for each attempt, so flags from a failed reading do not mix with the
                // next. If every attempt fails, the last result stands, with stErroLeitura in it.
                r = {};
                FPosPrinterClass->LerStatus(r);
                if (!r.Contem(S::stErroLeitura)) break;
            }
        } catch (...) {
            FDevice->SetAtivo(estavaAtivo);
            throw;
        }
        // For drawers wired the other way round: the flag is flipped after the dialect has read
        // it, so the dialects need not know about the wiring.
        if (ConfigGaveta.SinalInvertido) {
            if (r.Contem(S::stGavetaAberta))
                r.Excluir(S::stGavetaAberta);
            else
                r.Incluir(S::stGavetaAberta);
        }
        FDevice->SetAtivo(estavaAtivo);
    } else {
        // Other kinds of port, such as a text file, are not asked; the caller gets this single
        // flag instead of an error.
        r = {S::stNaoSerial};
    }
    GravarLog("   " + NomesStatus(r));
    return r;
}

std::string TVIVaPosPrinter::LerInfoImpressora() {
    GravarLog("LerInfoImpressora");
    const bool estavaAtivo = FDevice->Ativo();
    FDevice->Ativar();
    std::string r;
    try {
        // Raised inside the try block, so the port opened just above returns to its earlier state.
        // LerStatusImpressora answers the same case with a flag instead.
        if (!FDevice->IsSerialPort() && !FDevice->IsTCPPort() && !FDevice->IsDLLPort())
            throw EPosPrinterException("Leitura de Informações só disponivel em Portas Seriais ou TCP");
        r = FPosPrinterClass->LerInfo();
    } catch (...) {
        FDevice->SetAtivo(estavaAtivo);
        throw;
    }
    FDevice->SetAtivo(estavaAtivo);
    if (!r.empty()) GravarLog("   " + r);
    return r;
}

}  // namespace pdv
