// TNFeDownloadNFe: the download of complete NF-e by key from the national
// environment; each document found (140) is saved by its key.
#pragma once

#include <memory>
#include <string>

#include "nfe_services/nfe_web_service.h"
#include "nfe_services/pcn_download_nfe.h"

namespace pdv {

class TNFeDownloadNFe : public TNFeWebService {
  public:
    // ADownload: the component's download request, which must outlive this.
    TNFeDownloadNFe(TVIVaNFe& AOwner, TDownloadNFe& ADownload);

    void Clear() override;

    const TRetDownloadNFe& retDownloadNFe() const { return *FretDownloadNFe; }

  protected:
    std::string NomeClasse() const override { return "TNFeDownloadNFe"; }

    void DefinirURL() override { DefinirURLNacional(); }
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MontarMsgLog() override;
    std::string MontarMsgErro(const std::exception& E) override;

  private:
    std::string PastaDownload(const TRetNFeCollectionItem& item);

    TDownloadNFe& FDownload;
    std::unique_ptr<TRetDownloadNFe> FretDownloadNFe;
};

}  // namespace pdv
