// The base of the CF-e receipt printers (the "extrato"): the two-way link
// with the SAT component, the choice of the documents, the settings every
// receipt shares, the QR-code content, the quantity text and the output file
// name. The concrete receipts (POS printer, report) live in printing/, derive
// from it and print in their overrides after calling the base.
#pragma once

#include <string>

#include "platform/componente.h"
#include "platform/data_hora.h"
#include "platform/enumerado.h"
#include "platform/fixed.h"
#include "sat/pcn_cfe.h"
#include "sat/pcn_cfe_canc.h"

namespace pdv {

class TVIVaSAT;

PDV_ENUMERADO(TVIVaSATExtratoFiltro, fiNenhum, fiPDF, fiHTML);
PDV_ENUMERADO(TVIVaSATExtratoLayOut, lCompleto, lResumido, lCancelamento);

// The logo of the report receipt as the bytes of its file; only the report
// form turns it into an image.
struct TVIVaSATExtratoLogo {
    enum class TFormato { Nenhum, BMP, JPEG };
    std::string Dados;
    TFormato Formato = TFormato::Nenhum;

    bool Vazio() const { return Dados.empty(); }
    // The bytes of a BMP or JPEG file, the format told by their signature;
    // anything else raises EVIVaSATErro.
    static TVIVaSATExtratoLogo DeBytes(std::string bytes);
    static TVIVaSATExtratoLogo DoArquivo(const std::string& caminho);
};

class TVIVaSATExtratoClass : public TVIVaComponent {
  public:
    explicit TVIVaSATExtratoClass(TVIVaComponent* AOwner = nullptr) : TVIVaComponent(AOwner) {}

    // The linked SAT component, or null.
    TVIVaComponent* VIVaSAT() const { return FVIVaSATComponente; }
    // Links a TVIVaSAT (anything else raises "VIVaSATExtrato.SAT deve ser do
    // tipo TVIVaSAT") and makes it link back; null unlinks both sides.
    void DefinirVIVaSAT(TVIVaComponent* AValue);

    const std::string& About() const { return FAbout; }
    void SetAbout(const std::string&) {}

    // Settings shared by every receipt.
    std::string Mask_qCom = ",0.0000";
    std::string Mask_vUnCom = ",0.000";
    bool ImprimeQRCode = true;
    bool ImprimeMsgOlhoNoImposto = true;
    bool ImprimeCPFNaoInformado = true;
    bool MostrarPreview = false;
    bool MostrarSetup = false;
    int NumCopias = 1;
    std::string SoftwareHouse = "Zidizaz EVEd";
    // The application clears it at run time.
    std::string Site;
    TVIVaSATExtratoFiltro Filtro = TVIVaSATExtratoFiltro::fiNenhum;
    std::string MsgAppQRCode =
        "Consulte o QR Code pelo aplicativo  \"De olho na nota\", disponível na AppStore (Apple) e PlayStore "
        "(Android)";
    bool ImprimeEmUmaLinha = true;
    bool ImprimeDescAcrescItem = true;
    bool UsaCodigoEanImpressao = false;
    // A queue of the print system; published by the report class.
    std::string PrinterName;

    // Setting it copies the picture into the owned one.
    const TVIVaSATExtratoLogo& PictureLogo() const { return FPictureLogo; }
    void SetPictureLogo(const TVIVaSATExtratoLogo& AValue) { FPictureLogo = AValue; }

    // The output file of Filtro as stored, and as the exports use it: an
    // empty folder is PathApp, an empty file name the linked SAT
    // component's CF-e key + ".pdf". A key that is not 44 digits never
    // becomes a file name: EVIVaSATErro naming it.
    void SetNomeArquivo(const std::string& AValue) { FNomeArquivo = AValue; }
    std::string NomeArquivo() const;

    // A null document is the linked SAT component's ("Componente VIVaSAT não
    // atribuído" without one). Each selects the documents and the layout.
    virtual void ImprimirExtrato(pcnCFe::TCFe* ACFe = nullptr);
    virtual void ImprimirExtratoResumido(pcnCFe::TCFe* ACFe = nullptr);
    virtual void ImprimirExtratoCancelamento(pcnCFe::TCFe* ACFe = nullptr,
                                             pcnCFeCanc::TCFeCanc* ACFeCanc = nullptr);

    // ID|yyyymmddhhnnss|value with "." and two decimals|CNPJ/CPF|signature.
    std::string CalcularConteudoQRCode(const std::string& ID, TDateTime dEmi_hEmi, const Currency& Valor,
                                       const std::string& CNPJCPF, const std::string& assinaturaQRCODE) const;
    // A whole quantity as plain digits unless forced, else with Mask_qCom.
    std::string FormatQuantidade(const Currency& dValor, bool dForcarDecimais) const;

  protected:
    void TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) override;

    TVIVaSAT& ExigirVIVaSAT() const;
    void SelecionarCFe(pcnCFe::TCFe* ACFe);
    void SelecionarCFeCanc(pcnCFeCanc::TCFeCanc* ACFeCanc);

    // The documents and the form of the last print operation (not owned).
    pcnCFe::TCFe* FpCFe = nullptr;
    pcnCFeCanc::TCFeCanc* FpCFeCanc = nullptr;
    TVIVaSATExtratoLayOut FpLayOut = TVIVaSATExtratoLayOut::lCompleto;
    std::string FAbout = "VIVaSATExtratoClass";

  private:
    TVIVaSAT* FVIVaSAT = nullptr;
    TVIVaComponent* FVIVaSATComponente = nullptr;
    TVIVaSATExtratoLogo FPictureLogo;
    std::string FNomeArquivo;
};

}  // namespace pdv
