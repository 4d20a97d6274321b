// The POS printer's enumerations, sets, settings objects, command table and
// exception. Element names of the model and the code page are stored in the
// terminal's configuration, so their order and spelling are data.
#pragma once

#include <cstdint>
#include <string>

#include "platform/enumerado.h"
#include "platform/errors.h"

namespace pdv {

PDV_ENUMERADO(TVIVaPosPrinterModelo, ppTexto, ppEscPosEpson, ppEscBematech, ppEscDaruma, ppEscVox,
              ppEscDiebold, ppEscEpsonP2);
PDV_ENUMERADO(TVIVaPosPaginaCodigo, pcNone, pc437, pc850, pc852, pc860, pcUTF8, pc1252);
PDV_ENUMERADO(TVIVaPosTipoFonte, ftNormal, ftCondensado, ftExpandido, ftNegrito, ftSublinhado, ftInvertido,
              ftItalico, ftFonteB, ftAlturaDupla);
PDV_ENUMERADO(TVIVaPosTipoAlinhamento, alEsquerda, alCentro, alDireita);
PDV_ENUMERADO(TVIVaPosDirecao, dirEsquerdaParaDireita, dirTopoParaBaixo, dirDireitaParaEsquerda,
              dirBaixoParaTopo);
PDV_ENUMERADO(TVIVaPosTipoStatus, stErro, stNaoSerial, stPoucoPapel, stSemPapel, stGavetaAberta, stImprimindo,
              stOffLine, stTampaAberta, stErroLeitura);

using TVIVaPosFonte = TConjunto<TVIVaPosTipoFonte>;
using TVIVaPosPrinterStatus = TConjunto<TVIVaPosTipoStatus>;

// The element names present, each followed by ", " (as the status log shows them).
std::string NomesStatus(TVIVaPosPrinterStatus status);

class EPosPrinterException : public EVIVaException {
  public:
    using EVIVaException::EVIVaException;
};

// Barcodes; 0 in a size means the dialect's default.
struct TVIVaECFConfigBarras {
    bool MostrarCodigo = false;  // human-readable text under the bars
    int LarguraLinha = 0;
    int Altura = 0;
    int Margem = 0;
};

class TVIVaConfigQRCode {
  public:
    int Tipo() const { return FTipo; }
    // Above 1 is model 2, anything else model 1.
    void SetTipo(int valor) { FTipo = valor > 1 ? 2 : 1; }
    int LarguraModulo() const { return FLarguraModulo; }
    void SetLarguraModulo(int valor);  // 1..16
    int ErrorLevel() const { return FErrorLevel; }
    void SetErrorLevel(int valor);  // 0..3

  private:
    int FTipo = 2;
    int FLarguraModulo = 4;
    int FErrorLevel = 0;
};

// The logo stored in the printer, by its key.
struct TVIVaConfigLogo {
    std::uint8_t KeyCode1 = 32;
    std::uint8_t KeyCode2 = 32;
    std::uint8_t FatorX = 1;
    std::uint8_t FatorY = 1;
    bool IgnorarLogo = false;
};

struct TVIVaConfigGaveta {
    bool SinalInvertido = false;  // the drawer sensor reads inverted
    std::uint8_t TempoON = 50;
    std::uint8_t TempoOFF = 200;
};

// Page-mode region, in printer dots. `Direcao` may hold a value outside the
// enumeration (it comes from tagged text); dialects treat it as the first.
struct TVIVaConfigModoPagina {
    int Largura = 0;
    int Altura = 0;
    int Esquerda = 0;
    int Topo = 0;
    TVIVaPosDirecao Direcao = TVIVaPosDirecao::dirEsquerdaParaDireita;
    std::uint8_t EspacoEntreLinhas = 0;
};

// A dialect's fixed command bytes; an empty entry is a command the printer
// lacks, whose tag then produces nothing.
struct TVIVaPosComandos {
    std::string Zera;
    std::string EspacoEntreLinhas;  // followed by one byte
    std::string EspacoEntreLinhasPadrao;
    std::string LigaNegrito;
    std::string DesligaNegrito;
    std::string LigaExpandido;
    std::string DesligaExpandido;
    std::string LigaAlturaDupla;
    std::string DesligaAlturaDupla;
    std::string LigaSublinhado;
    std::string DesligaSublinhado;
    std::string LigaItalico;
    std::string DesligaItalico;
    std::string LigaCondensado;
    std::string DesligaCondensado;
    std::string LigaInvertido;
    std::string DesligaInvertido;
    std::string FonteNormal;
    std::string FonteA;
    std::string FonteB;
    std::string AlinhadoEsquerda;
    std::string AlinhadoDireita;
    std::string AlinhadoCentro;
    std::string Beep;
    std::string CorteTotal;
    std::string CorteParcial;
    std::string PuloDeLinha = "\r\n";
    std::string LigaModoPagina;
    std::string DesligaModoPagina;
    std::string ImprimePagina;
};

// Width of a condensed and an expanded character relative to a normal one.
struct TVIVaPosRazaoColunaFonte {
    double Condensada = 0.75;
    double Expandida = 2.0;
};

}  // namespace pdv
