// TDistribuicaoDFe: the national distribution of the documents in which the
// company has an interest, after its last NSU, at one NSU or by key. Each
// document received is named by its kind and, when saving is on, saved in
// its folder (events only with SalvarEvento).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nfe_services/nfe_web_service.h"
#include "nfe_services/pcn_dist_dfe_int.h"

namespace pdv {

class TDistribuicaoDFe : public TNFeWebService {
  public:
    explicit TDistribuicaoDFe(TVIVaNFe& AOwner);

    void Clear() override;

    int cUFAutor = 0;
    std::string CNPJCPF;
    std::string ultNSU;
    std::string NSU;
    std::string chNFe;
    // The name of the last document saved or listed.
    const std::string& NomeArq() const { return FNomeArq; }
    // The names of the current answer's documents.
    const std::vector<std::string>& ListaArqs() const { return FListaArqs; }
    const TRetDistDFeInt& retDistDFeInt() const { return *FretDistDFeInt; }

  protected:
    std::string NomeClasse() const override { return "TDistribuicaoDFe"; }

    void DefinirURL() override { DefinirURLNacional(); }
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string MontarMsgLog() override;
    std::string MontarMsgErro(const std::exception& E) override;

  private:
    // The file name of a document by its kind; empty for none (an unknown
    // kind, or a key from the answer that is not 44 digits).
    static std::string NomeDoDocumento(const TdocZipCollectionItem& item);
    std::string PastaDocumento(const TdocZipCollectionItem& item);

    std::string FNomeArq;
    std::vector<std::string> FListaArqs;
    std::unique_ptr<TRetDistDFeInt> FretDistDFeInt;
};

}  // namespace pdv
