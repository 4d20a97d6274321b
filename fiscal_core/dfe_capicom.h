// TDFeCapicom: the Windows provider with a second handle on the same
// certificate through the CAPICOM library (its certificate object and an
// in-memory store "VIVaStore" holding it), for the MSXML signer that works
// with CAPICOM, and CAPICOM's own selection dialog.
#pragma once

#include <string>

#include "fiscal_core/capicom.h"
#include "fiscal_core/dfe_win_crypt.h"

namespace pdv {

class TDFeCapicom : public TDFeWinCrypt {
  public:
    explicit TDFeCapicom(TDFeSSL* ADFeSSL);
    ~TDFeCapicom() override;

    const char* NomeClasse() const override { return "TDFeCapicom"; }
    void CarregarCertificado() override;
    void DescarregarCertificado() override;
    std::string SelecionarCertificado() override;

    // The holder's CNPJ from the other name 2.16.76.1.3.3 of the CAPICOM
    // certificate's extensions, as their formatted text gives it.
    std::string CNPJDasExtensoesCapicom();

    const capicom::PCertificado& Certificado() const { return FCertificado; }
    const capicom::PStore& Store() const { return FCertStoreMem; }

  private:
    capicom::PCertificado FCertificado;
    capicom::PStore FCertStoreMem;
};

}  // namespace pdv
