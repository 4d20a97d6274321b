/*
 * Lays out a stack of report bands and draws the result on a paged device or as HTML. Preparar
 * copies a band for each record, runs its hook on the copy and lets Medir turn the controls into
 * positioned pieces, while a running y adds up the height. The drawing methods then read only
 * those pieces, so Preparar has to run before them, and again after a change to the bands. Pieces
 * point into the copies, which therefore live as long as the pieces do. Measuring and drawing take
 * their fonts from FonteRelatorio, so lines break where the metrics said.
 */
#include "printing/relatorio/relatorio_bandas.h"

#include <qrencode.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <cmath>
#include <stdexcept>

#include "fiscal_core/entidades_xml.h"
#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/texto.h"
#include "printing/relatorio/codigo128c.h"

namespace pdv {

namespace {

// Report pixels per millimetre, about 3.78; multiplying turns millimetres into pixels and dividing
// does the reverse.
constexpr double kPixelsPorMm = 96.0 / 25.4;
constexpr double kAlturaLinhaPontilhada = 5;
constexpr double kAlturaBarras = 40;
constexpr double kMargemBarras = kPixelsPorMm;  // 1 mm on each side
constexpr int kZonaSilenciosa = 10;             // modules of white on each side

// The size is passed explicitly, so the conversion does not depend on a terminating zero.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Words wrapped to the width; a word wider than the width is cut.
std::vector<std::string> Quebrar(const std::string& texto, const QFontMetricsF& m, double largura) {
    std::vector<std::string> r;
    for (const std::string& paragrafo : DividirLinhas(texto)) {
        std::string linha;
        for (const std::string& palavra : DividirTexto(paragrafo, " ")) {
            const std::string tentativa = linha.empty() ? palavra : linha + " " + palavra;
            // An empty line takes the word whatever its width; the loop below then cuts it.
            // Without that case an oversized word would first push an empty line.
            if (m.horizontalAdvance(Q(tentativa)) <= largura || linha.empty()) {
                linha = tentativa;
            } else {
                r.push_back(linha);
                linha = palavra;
            }
            // A single word wider than the line is cut where it overflows.
            while (m.horizontalAdvance(Q(linha)) > largura && TamanhoTexto(linha) > 1) {
                // Shrinks n until the first n characters fit, but never below 1, so each pass
                // removes at least one character and the loop ends even when a single character is
                // wider than the column. If 45 of 50 characters fit, those 45 become a line and
                // the text from position 46 on stays in `linha`, where following words may still
                // join it.
                long long n = static_cast<long long>(TamanhoTexto(linha));
                while (n > 1 && m.horizontalAdvance(Q(EsquerdaTexto(linha, n))) > largura) --n;
                r.push_back(EsquerdaTexto(linha, n));
                linha = CopiarTexto(linha, n + 1, 1LL << 40);
            }
        }
        // The last line of a paragraph is pushed even when empty, so blank paragraphs keep their
        // height.
        r.push_back(linha);
    }
    return r;
}

Qt::Alignment Alinhamento(TAlinhamentoRelatorio a) {
    switch (a) {
        case TAlinhamentoRelatorio::Centro:
            return Qt::AlignHCenter;
        case TAlinhamentoRelatorio::Direita:
            return Qt::AlignRight;
        default:
            return Qt::AlignLeft;
    }
}

// The QR symbol of the UTF-8 text (no byte-order mark), one pixel per module
// with a quiet zone of one module.
QImage ImagemQRCode(const std::string& texto) {
    // Version 0 lets the library choose the smallest symbol that holds the data at level M. It
    // returns null when the data does not fit, which is raised as an error here.
    QRcode* qr = QRcode_encodeData(static_cast<int>(texto.size()),
                                   reinterpret_cast<const unsigned char*>(texto.data()), 0, QR_ECLEVEL_M);
    if (!qr) throw std::runtime_error("Não foi possível gerar o QR Code: " + texto);
    // One white module on each side: the smallest symbol, 21 modules wide, gives an image of 23 by
    // 23 pixels. The +1 in setPixel below skips that border.
    const int lado = qr->width + 2;
    QImage img(lado, lado, QImage::Format_RGB32);
    img.fill(Qt::white);
    // The lowest bit of each library byte tells dark from light; the other bits describe the role
    // of the module and must be masked off.
    for (int y = 0; y < qr->width; ++y)
        for (int x = 0; x < qr->width; ++x)
            if (qr->data[y * qr->width + x] & 1) img.setPixel(x + 1, y + 1, qRgb(0, 0, 0));
    // The symbol belongs to the caller of the library and is released here, once its modules are
    // copied.
    QRcode_free(qr);
    return img;
}

std::string ComoPNG(const QImage& imagem) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagem.save(&buffer, "PNG");
    // Built from pointer and size because PNG data contains zero bytes.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

QFont FonteRelatorio(double alturaPixels, bool negrito) {
    QFont f(QStringLiteral("Liberation Sans"));
    // Rounded to whole pixels and held at 1 or more, since Qt rejects a pixel size of zero or
    // less.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(alturaPixels))));
    f.setBold(negrito);
    f.setHintingPreference(QFont::PreferNoHinting);
    // No glyphs are borrowed from other fonts, which would bring in other widths and line heights.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

// --- controls -------------------------------------------------------------

TControleRelatorio TControleRelatorio::Rotulo(std::string nome, std::string texto, TAlinhamentoRelatorio a,
                                              double fonte, bool negrito) {
    TControleRelatorio c;
    c.Tipo = TTipo::Rotulo;
    c.Nome = std::move(nome);
    c.Texto = std::move(texto);
    c.Alinhamento = a;
    c.AlturaFonte = fonte;
    c.Negrito = negrito;
    return c;
}

TControleRelatorio TControleRelatorio::Memo(std::string nome, std::string texto, TAlinhamentoRelatorio a,
                                            double fonte, bool negrito) {
    TControleRelatorio c = Rotulo(std::move(nome), std::move(texto), a, fonte, negrito);
    c.Tipo = TTipo::Memo;
    return c;
}

TControleRelatorio TControleRelatorio::Linha() {
    TControleRelatorio c;
    c.Tipo = TTipo::LinhaPontilhada;
    return c;
}

TControleRelatorio TControleRelatorio::Espaco(double altura) {
    TControleRelatorio c;
    c.Tipo = TTipo::Espaco;
    c.AlturaCaixa = altura;
    return c;
}

TControleRelatorio TControleRelatorio::Barras(std::string nome) {
    // The control starts without digits. The caller sets Texto afterwards; as long as it is empty,
    // Medir gives the bars no space and no piece.
    TControleRelatorio c;
    c.Tipo = TTipo::CodigoBarras;
    c.Nome = std::move(nome);
    c.AlturaCaixa = kAlturaBarras;
    return c;
}

TControleRelatorio TControleRelatorio::QRCode(std::string nome, double lado) {
    TControleRelatorio c;
    c.Tipo = TTipo::QRCode;
    c.Nome = std::move(nome);
    c.LarguraCaixa = c.AlturaCaixa = lado;
    return c;
}

TControleRelatorio TControleRelatorio::Painel(std::string nome, std::vector<TControleRelatorio> filhos,
                                              bool empilhar) {
    TControleRelatorio c;
    c.Tipo = TTipo::Painel;
    c.Nome = std::move(nome);
    c.Filhos = std::move(filhos);
    c.Empilhar = empilhar;
    return c;
}

// Depth-first search that tests the control itself before its children, so with duplicate names
// the first in print order wins. The pointer leads into the tree and is lost when a Filhos vector
// on its path is changed.
TControleRelatorio* TControleRelatorio::Achar(const std::string& nome) {
    if (Nome == nome) return this;
    for (TControleRelatorio& f : Filhos)
        if (TControleRelatorio* r = f.Achar(nome)) return r;
    return nullptr;
}

// For hooks, which fill in controls by name: a name that does not match raises instead of leaving
// the control silently unfilled.
TControleRelatorio& TBandaRelatorio::Controle(const std::string& nome) {
    for (TControleRelatorio& c : Controles)
        if (TControleRelatorio* r = c.Achar(nome)) return *r;
    throw std::logic_error("controle inexistente na banda " + Nome + ": " + nome);
}

// --- layout ---------------------------------------------------------------

int TRelatorioBandas::ColunasDoMemo(double largura, double alturaFonte, bool negrito) {
    // Counts up to the first n whose asterisks reach the width. With asterisks 5 pixels wide and a
    // width of 206, 41 give 205 and 42 give 210, so n is 42 and the result 40. A width of zero or
    // less returns -2, so callers must cope with a negative count.
    const QFontMetricsF m(FonteRelatorio(alturaFonte, negrito));
    int n = 0;
    while (m.horizontalAdvance(QString(n, QLatin1Char('*'))) < largura) ++n;
    return n - 2;
}

int TRelatorioBandas::LarguraMilimetros() const {
    // 302 pixels are 79.9 mm and become 80; Preparar and DefinirPagina both start from this
    // rounded value, so layout and page agree.
    return static_cast<int>(std::lround(LarguraPixels / kPixelsPorMm));
}

double TRelatorioBandas::AlturaMilimetros() const {
    // Depends on FAltura and is therefore only meaningful after Preparar. A content of 378 pixels,
    // about 100 mm, with margins of 2 and 4 gives a page of 106 mm.
    return FAltura / kPixelsPorMm + MargemTopo + MargemFundo;
}

// Returns the height the control takes and, for controls that draw something, appends a piece at
// the given position. The caller adds the result to its y, so returning 0 makes a control vanish
// without a gap.
double TRelatorioBandas::Medir(TControleRelatorio& c, double x, double y, double largura,
                               const std::string& banda) {
    using T = TControleRelatorio::TTipo;
    if (!c.Visivel) return 0;
    // The piece keeps the address of the control, so `c` must belong to a band copy in FCopias and
    // must not move afterwards.
    TPecaRelatorio p{&c, x, y, largura, 0, {}, banda};
    switch (c.Tipo) {
        case T::Rotulo:
        case T::Memo: {
            const QFontMetricsF m(FonteRelatorio(c.AlturaFonte, c.Negrito));
            // Memos wrap to the column, labels break only at their own line breaks and may run
            // past the width.
            p.Linhas = c.Tipo == T::Memo ? Quebrar(c.Texto, m, largura) : DividirLinhas(c.Texto);
            // A label takes at least one line, which keeps its row height when the text is empty;
            // a memo without lines takes no height.
            if (p.Linhas.empty() && c.Tipo == T::Rotulo) p.Linhas.push_back("");
            p.A = m.lineSpacing() * static_cast<double>(p.Linhas.size());
            break;
        }
        case T::Painel: {
            double altura = 0;
            for (TControleRelatorio& f : c.Filhos) {
                // Children's positions are fractions of this panel: Esquerda 0.5 and Largura 0.5
                // in a panel 280 pixels wide start at 140 and span 140. Nested panels apply their
                // fractions to that result.
                const double fx = x + f.Esquerda * largura;
                const double fl = f.Largura * largura;
                // Stacked children each start below the previous one and their heights add up.
                // Otherwise they all start at y and the tallest one sets the height: a one-line
                // label beside a two-line memo gives two lines.
                if (c.Empilhar)
                    altura += Medir(f, fx, y + altura, fl, banda);
                else
                    altura = std::max(altura, Medir(f, fx, y, fl, banda));
            }
            // A panel leaves no piece of its own, only those of its children. AlturaCaixa holds
            // space open even when no child takes any.
            return std::max(altura, c.AlturaCaixa);
        }
        case T::LinhaPontilhada:
            p.A = kAlturaLinhaPontilhada;
            break;
        case T::Espaco:
            return c.AlturaCaixa;
        case T::CodigoBarras:
            if (c.Texto.empty()) return 0;
            p.A = c.AlturaCaixa;
            break;
        case T::QRCode:
            p.A = c.AlturaCaixa;
            break;
        case T::Imagem: {
            if (c.Imagem.isNull()) return 0;
            double l = c.LarguraCaixa, a = c.AlturaCaixa;
            // AutoSize takes the image's own pixel size as the box, but Esticar overrules it and
            // keeps the configured box. Only the width is limited to the column; Pintar fits the
            // picture into the resulting box.
            if (c.AutoSize && !c.Esticar) {
                l = c.Imagem.width();
                a = c.Imagem.height();
            }
            l = std::min(l, largura);
            p.A = a;
            p.X = c.Centralizar ? x + (largura - l) / 2 : x;
            p.L = l;
            break;
        }
    }
    FPecas.push_back(std::move(p));
    return FPecas.back().A;
}

void TRelatorioBandas::PrepararBanda(const TBandaRelatorio& modelo, int registro, double largura, double& y) {
    // The hook gets a fresh copy for each record, so what it changes for one record does not carry
    // over to the next. Held by unique_ptr, the copy keeps its address when FCopias grows, which
    // the pieces rely on.
    auto banda = std::make_unique<TBandaRelatorio>(modelo);
    bool imprimir = true;
    if (banda->AntesDeImprimir) banda->AntesDeImprimir(*banda, registro, imprimir);
    // A skipped band adds no height, no name to FImpressas and no copy.
    if (!imprimir) return;
    for (TControleRelatorio& c : banda->Controles) y += Medir(c, 0, y, largura, banda->Nome);
    FImpressas.push_back(banda->Nome);
    FCopias.push_back(std::move(banda));
}

void TRelatorioBandas::Preparar() {
    // The pieces point into FCopias, so all lists are emptied together; this also lets the layout
    // run again from the start.
    FPecas.clear();
    FImpressas.clear();
    FCopias.clear();
    // Content width inside the margins: 80 mm of paper with 2 mm on each side leaves 76 mm, about
    // 287 pixels.
    const double largura =
        LarguraMilimetros() * kPixelsPorMm - (MargemEsquerda + MargemDireita) * kPixelsPorMm;
    double y = 0;
    for (const TBandaRelatorio& modelo : Bandas) {
        const int registros = modelo.Registros ? modelo.Registros() : 1;
        for (int r = 0; r < registros; ++r) {
            // For a band with Detalhes only the children are laid out; its own controls and its
            // own hook are not used. The children alternate by record: all bands of record 0, then
            // all of record 1. A count of zero prints nothing.
            if (modelo.Detalhes.empty())
                PrepararBanda(modelo, r, largura, y);
            else
                for (const TBandaRelatorio& filha : modelo.Detalhes) PrepararBanda(filha, r, largura, y);
        }
    }
    FAltura = y;
}

// --- painting -------------------------------------------------------------

void TRelatorioBandas::DefinirPagina(QPagedPaintDevice& dispositivo) const {
    // Exact matching keeps Qt from snapping the measured size to a similar standard paper. The
    // margins are zero because Pintar moves the origin by the report's own margins.
    dispositivo.setPageLayout(QPageLayout(QPageSize(QSizeF(LarguraMilimetros(), AlturaMilimetros()),
                                                    QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                          QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                          QPageLayout::Millimeter));
}

void TRelatorioBandas::Pintar(QPagedPaintDevice& dispositivo) const {
    using T = TControleRelatorio::TTipo;
    QPainter p(&dispositivo);
    if (!p.isActive()) throw std::runtime_error("Não foi possível iniciar a impressão do relatório");
    // Drawing stays in report pixels and the painter scales it: at 300 dots per inch the factor is
    // 3.125. The translation follows the scaling, so the margins are given in report pixels too.
    const double escala = dispositivo.logicalDpiX() / 96.0;
    p.scale(escala, escala);
    p.translate(MargemEsquerda * kPixelsPorMm, MargemTopo * kPixelsPorMm);
    // Smoothing would blur the module edges of the QR code.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const TPecaRelatorio& peca : FPecas) {
        const TControleRelatorio& c = *peca.Controle;
        switch (c.Tipo) {
            case T::Rotulo:
            case T::Memo: {
                const QFont fonte = FonteRelatorio(c.AlturaFonte, c.Negrito);
                p.setFont(fonte);
                p.setPen(Qt::black);
                const double altura = QFontMetricsF(fonte).lineSpacing();
                double y = peca.Y;
                for (const std::string& linha : peca.Linhas) {
                    p.drawText(QRectF(peca.X, y, peca.L, altura),
                               static_cast<int>(Alinhamento(c.Alinhamento) | Qt::AlignTop | Qt::TextDontClip),
                               Q(linha));
                    y += altura;
                }
                break;
            }
            case T::LinhaPontilhada: {
                QPen caneta(Qt::black, 1, Qt::DotLine);
                p.setPen(caneta);
                p.drawLine(QPointF(peca.X, peca.Y + peca.A / 2),
                           QPointF(peca.X + peca.L, peca.Y + peca.A / 2));
                break;
            }
            case T::CodigoBarras: {
                const std::vector<int> larguras = Codigo128CLarguras(c.Texto);
                int modulos = 0;
                for (int l : larguras) modulos += l;
                // The bars and their quiet zones share the width left after 1 mm on each side. 22
                // digits make 156 modules, with the quiet zones 176; in a column of 287 pixels
                // that leaves about 280, or 1.59 per module.
                const double util = peca.L - 2 * kMargemBarras;
                const double modulo = util / (modulos + 2 * kZonaSilenciosa);
                // Half of the rest is the quiet zone of 10 modules, so the bars sit centred.
                double x = peca.X + kMargemBarras + (util - modulo * modulos) / 2;
                for (size_t i = 0; i < larguras.size(); ++i) {
                    const double l = larguras[i] * modulo;
                    // Even positions are bars and odd ones spaces; both advance x.
                    if (i % 2 == 0) p.fillRect(QRectF(x, peca.Y, l, peca.A), Qt::black);
                    x += l;
                }
                break;
            }
            case T::QRCode: {
                const QImage qr = ImagemQRCode(c.Texto);
                if (qr.isNull()) break;
                // Whole device pixels per module, no smoothing.
                const double caixa = std::min(peca.A, peca.L) * escala;
                // Rounding down keeps all modules equally wide. At 300 dots per inch a box of 140
                // pixels is 437 dots; an image of 59 modules gets 7 dots each, 413 in all, or 132
                // report pixels, centred in the box. The minimum of 1 keeps an image larger than
                // its box from becoming empty.
                const int porModulo = std::max(1, static_cast<int>(caixa / qr.width()));
                const QImage grande = qr.scaled(qr.width() * porModulo, qr.height() * porModulo,
                                                Qt::IgnoreAspectRatio, Qt::FastTransformation);
                const double lado = grande.width() / escala;
                p.drawImage(QRectF(peca.X + (peca.L - lado) / 2, peca.Y + (peca.A - lado) / 2, lado, lado),
                            grande);
                break;
            }
            case T::Imagem: {
                const QRectF caixa(peca.X, peca.Y, peca.L, peca.A);
                if (c.Esticar) {
                    p.drawImage(caixa, c.Imagem);
                } else {
                    // Shrinks to fit without distortion but never enlarges: 600 by 200 in a box of
                    // 287 by 100 becomes about 287 by 96, while an image that already fits keeps
                    // its own size.
                    QSizeF tamanho = QSizeF(c.Imagem.size()).scaled(caixa.size(), Qt::KeepAspectRatio);
                    if (c.Imagem.width() <= caixa.width() && c.Imagem.height() <= caixa.height())
                        tamanho = c.Imagem.size();
                    p.drawImage(QRectF(caixa.x() + (caixa.width() - tamanho.width()) / 2, caixa.y(),
                                       tamanho.width(), tamanho.height()),
                                c.Imagem);
                }
                break;
            }
            // Panels and blank spaces return from Medir before a piece is stored, so they do not
            // reach this switch.
            default:
                break;
        }
    }
}

void TRelatorioBandas::GravarPDF(const std::string& arquivo) const {
    QPdfWriter pdf(Q(arquivo));
    pdf.setResolution(300);
    pdf.setTitle(Q(Titulo));
    pdf.setCreator(QStringLiteral("PDV"));
    // The page must be set before Pintar opens the painter, because the first page starts with it.
    // Pintar raises when the file cannot be opened for painting.
    DefinirPagina(pdf);
    Pintar(pdf);
}

void TRelatorioBandas::GravarHTML(const std::string& arquivo) const {
    using T = TControleRelatorio::TTipo;
    // Positions are rounded to whole CSS pixels one by one, from the unrounded sums, so rounding
    // errors do not build up down the page.
    const auto px = [](double v) { return std::to_string(static_cast<long long>(std::lround(v))) + "px"; };
    std::string h = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + EscaparXML(Titulo) +
                    "</title></head>\n<body style=\"margin:0\"><div style=\"position:relative;width:" +
                    px(LarguraPixels) + ";height:" + px(AlturaMilimetros() * kPixelsPorMm) +
                    ";font-family:'Liberation Sans',Arial,sans-serif\">\n";
    const double x0 = MargemEsquerda * kPixelsPorMm, y0 = MargemTopo * kPixelsPorMm;
    const auto caixa = [&](const TPecaRelatorio& p, double y, double a) {
        return "position:absolute;left:" + px(x0 + p.X) + ";top:" + px(y0 + y) + ";width:" + px(p.L) +
               ";height:" + px(a);
    };
    const auto imagem = [&](const TPecaRelatorio& p, const QImage& img) {
        h += "<img style=\"" + caixa(p, p.Y, p.A) +
             ";image-rendering:pixelated\" alt=\"\" src=\"data:image/png;base64," +
             Base64Encode(ComoPNG(img)) + "\">\n";
    };
    for (const TPecaRelatorio& p : FPecas) {
        const TControleRelatorio& c = *p.Controle;
        switch (c.Tipo) {
            case T::Rotulo:
            case T::Memo: {
                const double altura = QFontMetricsF(FonteRelatorio(c.AlturaFonte, c.Negrito)).lineSpacing();
                const char* alinhar = c.Alinhamento == TAlinhamentoRelatorio::Centro    ? "center"
                                      : c.Alinhamento == TAlinhamentoRelatorio::Direita ? "right"
                                                                                        : "left";
                double y = p.Y;
                for (const std::string& linha : p.Linhas) {
                    // Each measured line is a block of its own with white-space:pre, so the
                    // browser neither wraps it again nor collapses spaces used as padding.
                    h += "<div style=\"" + caixa(p, y, altura) + ";white-space:pre;text-align:" + alinhar +
                         ";font-size:" + px(c.AlturaFonte) + (c.Negrito ? ";font-weight:bold" : "") + "\">" +
                         EscaparXML(linha) + "</div>\n";
                    y += altura;
                }
                break;
            }
            case T::LinhaPontilhada:
                h += "<div style=\"" + caixa(p, p.Y + p.A / 2, 0) + ";border-top:1px dotted #000\"></div>\n";
                break;
            case T::CodigoBarras: {
                const std::vector<int> larguras = Codigo128CLarguras(c.Texto);
                // The quiet zones are part of the image here. One row of one pixel per module is
                // enough, since the browser stretches it to the box.
                int modulos = 2 * kZonaSilenciosa;
                for (int l : larguras) modulos += l;
                QImage img(modulos, 1, QImage::Format_RGB32);
                img.fill(Qt::white);
                int x = kZonaSilenciosa;
                for (size_t i = 0; i < larguras.size(); ++i) {
                    for (int k = 0; k < larguras[i]; ++k, ++x)
                        if (i % 2 == 0) img.setPixel(x, 0, qRgb(0, 0, 0));
                }
                imagem(p, img);
                break;
            }
            case T::QRCode:
                imagem(p, ImagemQRCode(c.Texto));
                break;
            case T::Imagem:
                imagem(p, c.Imagem);
                break;
            default:
                break;
        }
    }
    h += "</div></body></html>\n";
    // Written in one go at the end: an error raised while building, such as by an invalid barcode
    // text, comes before the file is touched.
    GravarArquivo(arquivo, h);
}

}  // namespace pdv
