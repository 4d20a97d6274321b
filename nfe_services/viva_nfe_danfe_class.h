// The base of every NF-e/NFC-e receipt (DANFE) printer: the options the
// application sets, the decimals of quantities and unit prices, the two-way
// link with the NF-e component, the PDF folder and the text functions the
// concrete printers lay items and references out with. It prints nothing:
// each print operation raises here until a printer overrides it.
#pragma once

#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "platform/componente.h"
#include "platform/fixed.h"

namespace pdv {

class TVIVaNFe;
struct TNFe;

// How quantities and unit prices are written: a fixed number of decimals
// (tdetInteger) or the masks (tdetMascara, float-mask syntax).
class TCasasDecimais {
  public:
    TDetFormato Formato = TDetFormato::tdetInteger;
    // 0 to 4; any other value stores 2.
    int _qCom() const { return F_qCom; }
    void Set_qCom(int AValue) { F_qCom = AValue >= 0 && AValue <= 4 ? AValue : 2; }
    // 0 to 10; any other value stores 2.
    int _vUnCom() const { return F_vUnCom; }
    void Set_vUnCom(int AValue) { F_vUnCom = AValue >= 0 && AValue <= 10 ? AValue : 2; }
    std::string _Mask_qCom = ",0.00";
    std::string _Mask_vUnCom = ",0.00";

  private:
    int F_qCom = 2;
    int F_vUnCom = 2;
};

class TVIVaNFeDANFEClass : public TVIVaComponent {
  public:
    explicit TVIVaNFeDANFEClass(TVIVaComponent* AOwner = nullptr);
    ~TVIVaNFeDANFEClass() override;

    // The class name the messages and the component's print loop show.
    virtual std::string className() const { return "TVIVaNFeDANFEClass"; }

    // The linked component; linking either side links both, and a partner
    // left behind on either side is unlinked. Anything but an NF-e
    // component raises.
    TVIVaNFe* VIVaNFe() const { return FVIVaNFe; }
    void DefinirVIVaNFe(TVIVaComponent* AValue);

    // The PDF folder, always ending in "/": the stored value trimmed, else
    // PathApp + "pdf"; with UsarSeparadorPathPDF, followed by the document
    // sub-folders of the linked component's first document (made when
    // missing). Set trimmed, with a final "/" added (blank stays empty).
    std::string PathPDF() const;
    void DefinirPathPDF(const std::string& AValue);
    // The last PDF file a concrete printer wrote.
    const std::string& ArquivoPDF() const { return FPArquivoPDF; }

    // Each prints NFE, or every document of the linked component when none.
    virtual void ImprimirDANFE(const TNFe* NFE = nullptr);
    virtual void ImprimirDANFECancelado(const TNFe* NFE = nullptr);
    virtual void ImprimirDANFEResumido(const TNFe* NFE = nullptr);
    virtual void ImprimirDANFEPDF(const TNFe* NFE = nullptr);
    virtual void ImprimirDANFEResumidoPDF(const TNFe* NFE = nullptr);
    virtual void ImprimirEVENTO(const TNFe* NFE = nullptr);
    virtual void ImprimirEVENTOPDF(const TNFe* NFE = nullptr);
    virtual void ImprimirINUTILIZACAO(const TNFe* NFE = nullptr);
    virtual void ImprimirINUTILIZACAOPDF(const TNFe* NFE = nullptr);

    // Texts use "," for decimals and "." for thousands, never the locale;
    // the two-line forms break with "\n".
    // A quantity without a positive fraction, unless forced, as its plain
    // digits ("3", "-1,5"); else by CasasDecimais.
    std::string FormatQuantidade(const Currency& dValor, bool dForcarDecimais) const;
    std::string FormatValorUnitario(const TDecimal10& dValor) const;
    // The EAN when UsaCodigoEanImpressao and it is not empty nor "SEM GTIN".
    std::string ManterCodigo(const std::string& scEAN, const std::string& scProd) const;
    std::string ManterNomeImpresso(const std::string& sXNome, const std::string& sXFant) const;
    std::string ManterUnidades(const std::string& sUCom, const std::string& sUTrib) const;
    std::string ManterQuantidades(const Currency& dQCom, const Currency& dQTrib) const;
    std::string ManterValoresUnitarios(const TDecimal10& dVCom, const TDecimal10& dVTrib) const;
    // The document's references on one text ("NFe Ref.:(...), (...)"),
    // ended by sQuebraLinha; empty without references or when not asked.
    std::string ManterDocreferenciados(const TNFe& aNFE, bool bImprimirDadosDocReferenciados,
                                       const std::string& sQuebraLinha) const;

    std::string Logo;
    std::string Sistema;
    std::string Usuario;
    // PDF files go to the documents' dated and per-CNPJ sub-folders.
    bool UsarSeparadorPathPDF = false;
    std::string Impressora;
    std::string NomeDocumento;
    bool MostrarPreview = true;
    bool MostrarStatus = true;
    // Copied into a new document's ide.tpImp.
    TpcnTipoImpressao TipoDANFE = TpcnTipoImpressao::tiSemGeracao;
    int NumCopias = 1;
    bool AgruparNumCopias = false;
    std::string Fax;
    std::string Site;
    std::string Email;
    bool ImprimeNomeFantasia = false;
    bool ImprimirDescPorc = false;
    bool ImprimirTotalLiquido = true;
    // Printed when the document carries no protocol.
    std::string ProtocoloNFe;
    int LarguraBobina = 302;
    double MargemInferior = 0.8;
    double MargemSuperior = 0.8;
    double MargemEsquerda = 0.6;
    double MargemDireita = 0.51;
    TCasasDecimais CasasDecimais;
    bool ExibirResumoCanhoto = false;
    std::string ExibirResumoCanhoto_Texto;
    bool FormularioContinuo = false;
    bool ExpandirLogoMarca = false;
    int TamanhoFonte_DemaisCampos = 8;
    int ProdutosPorPagina = 0;
    bool ImprimirDetalhamentoEspecifico = true;
    bool NFeCancelada = false;
    bool ImprimirItens = true;
    Currency vTroco;
    bool ViaConsumidor = true;
    int TamanhoLogoHeight = 0;
    int TamanhoLogoWidth = 0;
    int RecuoEndereco = 0;
    int RecuoEmpresa = 0;
    bool LogoemCima = false;
    int TamanhoFonteEndereco = 0;
    int RecuoLogo = 0;
    bool ImprimirTributos = true;
    bool TributosSeparadamente = false;
    Currency vTribFed;
    Currency vTribEst;
    Currency vTribMun;
    std::string FonteTributos;
    std::string ChaveTributos;
    TPosRecibo PosCanhoto = TPosRecibo::prCabecalho;
    bool ImprimeEmUmaLinha = true;
    bool ImprimeDescAcrescItem = true;
    bool UsaCodigoEanImpressao = false;
    bool QRCodeLateral = false;
    bool ImprimeLogoLateral = false;

  protected:
    // Clears the link when the linked component goes.
    void TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) override;

    std::string FPArquivoPDF;

  private:
    [[noreturn]] void NaoImplementado(const char* Rotulo) const;

    TVIVaNFe* FVIVaNFe = nullptr;
    // The same link as a component, taken while it was alive: a removal
    // notice arrives from a component already half destroyed.
    TVIVaComponent* FVIVaNFeComponente = nullptr;
    std::string FPathPDF;
};

}  // namespace pdv
