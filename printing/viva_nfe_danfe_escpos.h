// The NFC-e consumer receipt (DANFE of model 65) on the POS printer: the sale
// receipt, its summary form, the cancellation or event receipt and a plain
// report of tagged lines, composed in the printer's tag language and handed
// to the printer in one piece.
#pragma once

#include <string>
#include <vector>

#include "nfe_services/viva_nfe_danfe_class.h"

namespace pdv {

class TVIVaPosPrinter;
class TInfEvento;
class TRetInfEvento;

class TVIVaNFeDANFeESCPOS : public TVIVaNFeDANFEClass {
  public:
    explicit TVIVaNFeDANFeESCPOS(TVIVaComponent* AOwner = nullptr);
    ~TVIVaNFeDANFeESCPOS() override;

    std::string className() const override { return "TVIVaNFeDANFeESCPOS"; }

    // The printer; cleared when it is destroyed.
    TVIVaPosPrinter* PosPrinter() const { return FPosPrinter; }
    void DefinirPosPrinter(TVIVaPosPrinter* AValue);

    // NFE, or the first document of the linked component's list when null.
    void ImprimirDANFE(const TNFe* NFE = nullptr) override;
    // Without the item lines; ImprimirItens is restored afterwards.
    void ImprimirDANFEResumido(const TNFe* NFE = nullptr) override;
    // The first event of the linked component's event batch.
    void ImprimirDANFECancelado(const TNFe* NFE = nullptr) override;
    void ImprimirEVENTO(const TNFe* NFE = nullptr) override;
    // The lines as they stand: their tags are honoured, so callers protect
    // the data they paste in (ProtegerTexto).
    void ImprimirRelatorio(const std::vector<std::string>& ATexto, int AVias = 1, bool ACortaPapel = true,
                           bool ALogo = true);

    // The printed height in dots of the QR code of a text; "QRCode muito
    // grande" past 599 characters.
    static int AlturaSimboloQR(const std::string& AQRCode);

  protected:
    void TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) override;

  private:
    const TNFe& SelecionarNFe(const TNFe* NFE) const;
    TVIVaNFe& ExigirVIVaNFe() const;
    void AtivarPosPrinter();
    void MontarComprovante(const TNFe* NFE, bool Resumido);
    void Enviar(bool PulaLinha, int Copias);

    void SecaoEmitente();
    void SecaoTitulo();
    void SecaoItens();
    void SecaoTotais();
    void SecaoPagamentos();
    void SecaoConsultaChave();
    void SecaoConsumidorQRCode(const std::string& QRCode);
    void SecaoObsContribuinte();
    void SecaoObsFisco();
    void SecaoTributos();
    void SecaoRodape();
    void SecaoEvento(const TInfEvento& Evento, const TRetInfEvento& Retorno);
    void SecaoJustificativa(const TInfEvento& Evento);

    std::string TextoAvisos(char Preenchimento) const;
    std::string TextoConsumidor(bool Lateral) const;
    std::string TextoIdentificacao(bool Lateral) const;
    std::string TextoQRCode(const std::string& QRCode, bool Cancelamento) const;
    std::string TextoRegiaoPagina(int Esquerda, int Topo, int Largura, int Altura) const;
    int AlturaTextoLinhas(int Linhas) const;
    std::string ConteudoQRCode() const;
    bool SuportaModoPagina() const;

    TVIVaPosPrinter* FPosPrinter = nullptr;
    // The same link as a component: the removal notice comes from a printer
    // already half destroyed.
    TVIVaComponent* FPosPrinterComponente = nullptr;
    // The document and event being printed; not owned.
    const TNFe* FpNFe = nullptr;
    const TInfEvento* FpEvento = nullptr;
    // The receipt as it is composed, handed to the printer whole.
    std::vector<std::string> FLinhas;
};

}  // namespace pdv
