// The settings of the NF-e component: the core's tree with an NF-e general
// group (model, layout version, NFC-e security code, QR-code version) and an
// NF-e file group (folders of documents, voidings, events and downloads),
// saved in the INI section "NFe".
#pragma once

#include <memory>
#include <string>

#include "fiscal_core/dfe_configuracoes.h"
#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_conversao_nfe.h"
#include "platform/data_hora.h"

namespace pdv {

class TGeralConfNFe : public TGeralConf {
  public:
    explicit TGeralConfNFe(TConfiguracoes& AConfiguracoes);

    void Assign(const TGeralConf& DeGeralConf) override;
    // The CSC goes out protected ("ENC1:"); a clear value read from an older
    // file is taken as it is. A protected value that does not open raises
    // and leaves the CSC as it was.
    void GravarIni(TCustomIniFile& AIni) const override;
    void LerIni(TCustomIniFile& AIni) override;

    TpcnModeloDF ModeloDF() const { return FModeloDF; }
    void DefinirModeloDF(TpcnModeloDF AValue);
    // 55 or 65, always that of ModeloDF.
    int ModeloDFCodigo() const { return FModeloDFCodigo; }
    TpcnVersaoDF VersaoDF() const { return FVersaoDF; }
    void DefinirVersaoDF(TpcnVersaoDF AValue) { FVersaoDF = AValue; }
    // A situation query that finds a loaded document cancelled may rewrite
    // its protocol and XML.
    bool AtualizarXMLCancelado = false;
    // Six digits once set: the text read as an integer ("000000" when it is
    // none), a longer number keeping its first six digits.
    const std::string& IdCSC() const { return FIdCSC; }
    void DefinirIdCSC(const std::string& AValue);
    // The NFC-e security code, trimmed. A secret: never logged nor shown.
    const std::string& CSC() const { return FCSC; }
    void DefinirCSC(const std::string& AValue);
    TpcnVersaoQrCode VersaoQRCode = TpcnVersaoQrCode::veqr000;
    // The invoice fields of fat are written even when empty (layout 4.00).
    bool CamposFatObrigatorios = true;

  private:
    TpcnModeloDF FModeloDF = TpcnModeloDF::moNFe;
    int FModeloDFCodigo = 55;
    TpcnVersaoDF FVersaoDF = TpcnVersaoDF::ve310;
    std::string FIdCSC;
    std::string FCSC;
};

// Where downloaded documents go.
class TDownloadConfNFe {
  public:
    void Assign(const TDownloadConfNFe& Source);

    // Set to PathSalvar, for good, by the first folder request that finds it empty.
    std::string PathDownload;
    // A further folder named after the issuer (its ASCII letters and digits).
    bool SepararPorNome = false;
};

class TArquivosConfNFe : public TArquivosConf {
  public:
    explicit TArquivosConfNFe(TConfiguracoes& AConfiguracoes);

    void Assign(const TArquivosConf& DeArquivosConf) override;
    void GravarIni(TCustomIniFile& AIni) const override;
    void LerIni(TCustomIniFile& AIni) override;

    // The folders below are made when missing; Data 0 is now, an empty CNPJ
    // the certificate's.
    // A document's: Modelo 0 is the configured model, 55 "NFe", 65 "NFCe".
    std::string GetPathNFe(TDateTime Data = {}, const std::string& CNPJ = "", int Modelo = 0);
    // A number-range voiding's.
    std::string GetPathInu(const std::string& CNPJ = "");
    // An event's, with the event type's folder when AdicionarLiteral is on.
    std::string GetPathEvento(TpcnTpEvento tipoEvento, const std::string& CNPJ = "", TDateTime Data = {});
    // A downloaded document's.
    std::string GetPathDownload(const std::string& xNome = "", const std::string& CNPJ = "",
                                TDateTime Data = {});

    // The sub-folder date is the document's emission date (else now).
    bool EmissaoPathNFe = false;
    // The distribution service saves the events it receives.
    bool SalvarEvento = false;
    // Only processed documents are saved (none at signing).
    bool SalvarApenasNFeProcessadas = false;
    // Municipality names come from the municipality files.
    bool NormatizarMunicipios = false;
    // Base folders; empty: PathSalvar.
    std::string PathNFe;
    std::string PathInu;
    std::string PathEvento;
    // Folder of the municipality files.
    std::string PathArquivoMunicipios;
    TDownloadConfNFe DownloadNFe;
};

class TConfiguracoesNFe : public TConfiguracoes {
  public:
    // AOwner: the NF-e component, or none.
    explicit TConfiguracoesNFe(TVIVaComponent* AOwner);

    TGeralConfNFe& Geral() const { return static_cast<TGeralConfNFe&>(TConfiguracoes::Geral()); }
    TArquivosConfNFe& Arquivos() const { return static_cast<TArquivosConfNFe&>(TConfiguracoes::Arquivos()); }

  protected:
    std::unique_ptr<TGeralConf> CriarGeral() override;
    std::unique_ptr<TArquivosConf> CriarArquivos() override;
};

}  // namespace pdv
