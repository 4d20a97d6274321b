// The printer dialect base: which bytes mean what on one family of printers.
// The base itself is the plain-text dialect (no commands, CR LF line ends);
// the ESC/POS dialects derive from it and fill its table in their
// constructors. Created by its printer, which it reads and drives.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "printing/pos_printer_tipos.h"

namespace pdv {

class TVIVaPosPrinter;

// Command bytes from their values, as the printer manuals list them.
std::string Bytes(std::initializer_list<int> valores);
// A number as two bytes, the low byte first.
std::string BytesLE16(int valor);
// Bit `n` (0 the least significant) of a status byte.
inline bool BitLigado(unsigned char b, int n) { return ((b >> n) & 1) != 0; }

class TVIVaPosPrinterClass {
  public:
    explicit TVIVaPosPrinterClass(TVIVaPosPrinter& AOwner);
    virtual ~TVIVaPosPrinterClass();
    TVIVaPosPrinterClass(const TVIVaPosPrinterClass&) = delete;
    TVIVaPosPrinterClass& operator=(const TVIVaPosPrinterClass&) = delete;

    TVIVaPosComandos Cmd;
    TVIVaPosRazaoColunaFonte RazaoColunaFonte;
    // Tags this printer cannot print; they are still translated, the list
    // only informs the receipts.
    std::vector<std::string> TagsNaoSuportadas;
    std::string ModeloStr = "Texto";

    // A dialect's own block translation; the content unchanged means "none".
    virtual std::string TraduzirTagBloco(const std::string& ATag, const std::string& ConteudoBloco);
    // `ACodigo` is already prepared by the printer for the symbology.
    virtual std::string ComandoCodBarras(const std::string& ATag, const std::string& ACodigo);
    virtual std::string ComandoQrCode(const std::string& ACodigo);
    virtual std::string ComandoEspacoEntreLinhas(std::uint8_t Espacos);
    virtual std::string ComandoPaginaCodigo(TVIVaPosPaginaCodigo APagCodigo);
    virtual std::string ComandoLogo();
    virtual std::string ComandoGaveta(int NumGaveta = 1);
    virtual std::string ComandoInicializa();
    virtual std::string ComandoPuloLinhas(int NLinhas);
    virtual std::string ComandoFonte(TVIVaPosTipoFonte TipoFonte, bool Ligar);
    virtual std::string ComandoConfiguraModoPagina();
    // Runs right after the printer's port opened.
    virtual void Configurar();
    // Adds what the printer reports; a failed exchange adds stErroLeitura.
    virtual void LerStatus(TVIVaPosPrinterStatus& AStatus);
    // "Nome=valor" lines joined by CR LF.
    virtual std::string LerInfo();

  protected:
    TVIVaPosPrinter& FpOwner;
};

}  // namespace pdv
