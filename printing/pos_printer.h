// The POS printer: takes receipt text with formatting tags ("<n>", "<ce>...</ce>",
// "</corte_total>"), converts it to the printer's code page, translates the
// tags into the command bytes of the dialect chosen by `Modelo` and writes the
// result to its device channel. Also reads status and identification, cuts,
// feeds and opens the cash drawer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/componente.h"
#include "printing/device.h"
#include "printing/pos_printer_class.h"
#include "printing/pos_printer_tipos.h"
#include "printing/spooler.h"
#include "printing/tag_processor.h"

namespace pdv {

// Lines waiting to be printed. An entry may hold several lines joined by
// CR LF; `Count` counts entries. Every change calls `OnChange`.
class TVIVaPosBuffer {
  public:
    void Add(const std::string& linha);
    // Replaces the whole content, with one change notice.
    void Assign(std::vector<std::string> linhas);
    void Clear();
    int Count() const { return static_cast<int>(FLinhas.size()); }
    const std::string& operator[](int i) const { return FLinhas.at(static_cast<std::size_t>(i)); }
    const std::vector<std::string>& Linhas() const { return FLinhas; }

    std::function<void()> OnChange;

  private:
    void Mudou();
    std::vector<std::string> FLinhas;
};

class TVIVaPosPrinter : public TVIVaComponent {
  public:
    // `spooler`: the printer queues of the device; the system's when null.
    explicit TVIVaPosPrinter(TVIVaComponent* AOwner = nullptr, std::shared_ptr<TSpooler> spooler = nullptr);
    ~TVIVaPosPrinter() override;

    // Settings without rules of their own.
    TVIVaPosPaginaCodigo PaginaDeCodigo = TVIVaPosPaginaCodigo::pc850;
    int ColunasFonteNormal = 48;
    std::uint8_t EspacoEntreLinhas = 0;  // sent at initialisation; 0 = the printer's default
    TVIVaECFConfigBarras ConfigBarras;
    TVIVaConfigQRCode ConfigQRCode;
    TVIVaConfigLogo ConfigLogo;
    TVIVaConfigGaveta ConfigGaveta;
    TVIVaConfigModoPagina ConfigModoPagina;
    int LinhasEntreCupons = 21;  // fed before a cut and by "</pular_linhas>"
    bool CortaPapel = true;      // whether the cut tags also cut
    int LinhasBuffer = 0;        // above 0: the buffer prints itself past this many entries
    bool ControlePorta = false;  // open the port for each send, close it after
    bool VerificarImpressora = false;
    std::string ArqLOG;
    TVIVaGravarLog OnGravarLog;
    // May take over every send (set Tratado): the bytes then are not written.
    TVIVaGravarLog OnEnviarStringDevice;

    TVIVaPosPrinterModelo Modelo() const { return FModelo; }
    void SetModelo(TVIVaPosPrinterModelo valor);
    const std::string& Porta() const { return FDevice->Porta(); }
    void SetPorta(const std::string& valor) { FDevice->SetPorta(valor); }
    TVIVaDevice& Device() { return *FDevice; }
    bool TraduzirTags() const { return FTagProcessor.TraduzirTags; }
    void SetTraduzirTags(bool valor) { FTagProcessor.TraduzirTags = valor; }
    bool IgnorarTags() const { return FTagProcessor.IgnorarTags; }
    void SetIgnorarTags(bool valor) { FTagProcessor.IgnorarTags = valor; }

    // The device's state; writing it opens or closes the device alone,
    // without the log header and the dialect's Configurar.
    bool Ativo() const { return FDevice->Ativo(); }
    void SetAtivo(bool valor) { FDevice->SetAtivo(valor); }
    TVIVaPosBuffer Buffer;
    // Characters per line in the font now in use.
    int Colunas() const;
    int ColunasFonteCondensada() const;
    int ColunasFonteExpandida() const;
    TVIVaPosFonte FonteStatus() const { return FFonteStatus; }
    TVIVaPosTipoAlinhamento Alinhamento() const { return FAlinhamento; }
    // The initialisation has been sent since the port was opened.
    bool Inicializada() const { return FInicializada; }
    bool ModoPagina() const { return FModoPagina; }
    const std::vector<std::string>& TagsNaoSuportadas() const { return FPosPrinterClass->TagsNaoSuportadas; }
    TVIVaPosPrinterClass& PosPrinterClass() { return *FPosPrinterClass; }

    void Ativar();
    void Desativar();
    // Prints the buffer and then `AString` (UTF-8 text with tags).
    void Imprimir(const std::string& AString = "", bool PulaLinha = false, bool DecodificarTags = true,
                  bool CodificarPagina = true, int Copias = 1);
    void ImprimirLinha(const std::string& AString);
    // Prints pending buffer lines, then sends the bytes unchanged.
    void ImprimirCmd(const std::string& AString);
    void GravarLog(const std::string& AString, bool Traduz = false, bool AdicionaTempo = true);
    // Writes `ACmd` and reads the answer: up to the byte `BytesToRead` with
    // `WaitForTerminator`, else exactly `BytesToRead` bytes (0: whatever arrives).
    std::string TxRx(const std::string& ACmd, std::uint8_t BytesToRead = 1, int ATimeOut = 500,
                     bool WaitForTerminator = false);
    void RetornarTags(std::vector<std::string>& AStringList, bool IncluiAjuda = true);
    void ImprimirTags();
    void Zerar();
    void Inicializar();
    void Reset();
    void PularLinhas(int NumLinhas = 0);
    void CortarPapel(bool Parcial = false);
    void AbrirGaveta(int NumGaveta = 1);
    TVIVaPosPrinterStatus LerStatusImpressora(int Tentativas = 1);
    std::string LerInfoImpressora();

  private:
    void RegistrarTags();
    void TraduzirTag(const std::string& ATag, std::string& TagTraduzida);
    void TraduzirTagBloco(const std::string& ATag, const std::string& ConteudoBloco,
                          std::string& BlocoTraduzido);
    std::string TraduzirTagBlocoPadrao(const std::string& ATag, const std::string& ConteudoBloco);
    std::string AjustarColunas(const std::string& texto, TVIVaPosTipoAlinhamento alinhamento) const;
    std::string AlterarFonte(TVIVaPosTipoFonte fonte, bool ligar);
    void LimparFontes();
    std::string CabecalhoLog(const std::string& acao);
    void EnviarStringDevice(std::string AString);
    void BufferMudou();

    TVIVaDevice* FDevice;  // owned as a sub-component
    TVIVaTagProcessor FTagProcessor;
    std::unique_ptr<TVIVaPosPrinterClass> FPosPrinterClass;
    TVIVaPosPrinterModelo FModelo = TVIVaPosPrinterModelo::ppTexto;
    TVIVaPosFonte FFonteStatus{TVIVaPosTipoFonte::ftNormal};
    TVIVaPosTipoAlinhamento FAlinhamento = TVIVaPosTipoAlinhamento::alEsquerda;
    bool FInicializada = false;
    bool FModoPagina = false;
};

// The code a barcode tag prints, prepared for its symbology: digits only,
// fixed lengths padded with "0" or cut, character sets filtered, at most 255.
// No check digit is computed.
std::string PrepararCodBarras(const std::string& ATag, const std::string& ACodigo);

}  // namespace pdv
