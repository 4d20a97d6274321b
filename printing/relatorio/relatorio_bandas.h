// A small banded report over QPainter: bands in print order, each a stack of
// controls with a before-print hook that may skip it or change its controls
// (sub-detail bands once per record); a layout pass that measures every band
// in report pixels (96 per inch), then painting on one continuous page of the
// measured height, as a PDF, on a printer, or as an HTML page of our own.
#pragma once

#include <QFont>
#include <QImage>
#include <QPagedPaintDevice>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pdv {

enum class TTipoBanda { Titulo, Cabecalho, SubDetalheCabecalho, Detalhe, SubDetalhe, Nota, Sumario };
enum class TAlinhamentoRelatorio { Esquerda, Centro, Direita };

struct TControleRelatorio {
    enum class TTipo { Rotulo, Memo, Painel, LinhaPontilhada, Imagem, CodigoBarras, QRCode, Espaco };
    TTipo Tipo = TTipo::Rotulo;
    std::string Nome;
    std::string Texto;  // text, barcode digits or QR content (UTF-8)
    TAlinhamentoRelatorio Alinhamento = TAlinhamentoRelatorio::Esquerda;
    double AlturaFonte = 11;  // pixels at 96 per inch
    bool Negrito = false;
    bool Visivel = true;
    // Within a panel: position and width as fractions of the panel's width.
    double Esquerda = 0;
    double Largura = 1;
    // The box of an image, a QR code or a blank space, and a panel's least
    // height; pixels at 96 per inch.
    double LarguraCaixa = 0;
    double AlturaCaixa = 0;
    // Images: centred in the band, stretched to the box, the box sized to
    // the image.
    bool Centralizar = true;
    bool Esticar = false;
    bool AutoSize = true;
    QImage Imagem;
    // Panels: children side by side on the same lines (overlaid), or one
    // below the other.
    bool Empilhar = false;
    std::vector<TControleRelatorio> Filhos;

    static TControleRelatorio Rotulo(std::string nome, std::string texto, TAlinhamentoRelatorio a,
                                     double fonte = 11, bool negrito = false);
    static TControleRelatorio Memo(std::string nome, std::string texto, TAlinhamentoRelatorio a,
                                   double fonte = 11, bool negrito = false);
    static TControleRelatorio Linha();
    static TControleRelatorio Espaco(double altura);
    static TControleRelatorio Barras(std::string nome);
    static TControleRelatorio QRCode(std::string nome, double lado);
    static TControleRelatorio Painel(std::string nome, std::vector<TControleRelatorio> filhos,
                                     bool empilhar = false);

    // The control of that name here or below; null when absent.
    TControleRelatorio* Achar(const std::string& nome);
};

struct TBandaRelatorio {
    std::string Nome;
    TTipoBanda Tipo = TTipoBanda::Detalhe;
    std::vector<TControleRelatorio> Controles;  // one below the other
    // Records of a sub-detail band; one when null.
    std::function<int()> Registros;
    // A sub-detail: these bands, in order, once per record (the band itself
    // has no controls then).
    std::vector<TBandaRelatorio> Detalhes;
    // Runs on a copy of the band before each record prints; clearing
    // `imprimir` skips it.
    std::function<void(TBandaRelatorio& banda, int registro, bool& imprimir)> AntesDeImprimir;

    TControleRelatorio& Controle(const std::string& nome);
};

// One drawn piece of the laid-out report, in report pixels.
struct TPecaRelatorio {
    const TControleRelatorio* Controle = nullptr;
    double X = 0, Y = 0, L = 0, A = 0;
    std::vector<std::string> Linhas;  // the text lines as measured
    std::string Banda;
};

class TRelatorioBandas {
  public:
    std::vector<TBandaRelatorio> Bandas;
    std::string Titulo;
    // Page width in report pixels and margins in millimetres.
    int LarguraPixels = 302;
    double MargemEsquerda = 2, MargemDireita = 2, MargemTopo = 2, MargemFundo = 4;

    // Runs the hooks and measures every band: the pieces and the content
    // height. The bands that printed, in order, are kept in BandasImpressas.
    void Preparar();
    const std::vector<TPecaRelatorio>& Pecas() const { return FPecas; }
    const std::vector<std::string>& BandasImpressas() const { return FImpressas; }
    // The page: LarguraPixels at 96 per inch in whole millimetres, and the
    // measured height with the margins.
    int LarguraMilimetros() const;
    double AlturaMilimetros() const;

    // Paints the prepared report on a device whose page size is already the
    // report's (DefinirPagina).
    void Pintar(QPagedPaintDevice& dispositivo) const;
    void DefinirPagina(QPagedPaintDevice& dispositivo) const;
    void GravarPDF(const std::string& arquivo) const;
    // A page of absolutely placed blocks; texts escaped, images as data URIs.
    void GravarHTML(const std::string& arquivo) const;

    // Whole "*" characters that fill a width in a font, minus 2.
    static int ColunasDoMemo(double largura, double alturaFonte, bool negrito = false);

  private:
    double Medir(TControleRelatorio& c, double x, double y, double largura, const std::string& banda);
    void PrepararBanda(const TBandaRelatorio& modelo, int registro, double largura, double& y);

    std::vector<TPecaRelatorio> FPecas;
    std::vector<std::string> FImpressas;
    // The controls of the bands as their hooks left them, kept for the pieces.
    std::vector<std::unique_ptr<TBandaRelatorio>> FCopias;
    double FAltura = 0;
};

// Liberation Sans at a pixel height, without hinting so that its metrics
// scale with the device.
QFont FonteRelatorio(double alturaPixels, bool negrito);

}  // namespace pdv
