// TDFeOpenSSL: the certificate provider that works on an A1 certificate
// given as PFX bytes or a PFX file only, through OpenSSL.
#pragma once

#include <string>

#include "fiscal_core/dfe_ssl_class.h"
#include "platform/cert_store.h"
#include "platform/openssl_ptr.h"

namespace pdv {

class TDFeOpenSSL : public TDFeSSLCryptClass {
  public:
    explicit TDFeOpenSSL(TDFeSSL* ADFeSSL);
    ~TDFeOpenSSL() override;

    const char* NomeClasse() const override { return "TDFeOpenSSL"; }
    // The same PFX imported into a memory store, for the store-based transports.
    PCertContext ObterCertContextWinApi() override;
    std::string CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina) override;
    bool ValidarHash(std::istream& AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado) override;
    void CarregarCertificado() override;
    void DescarregarCertificado() override;
    bool CarregarCertificadoPublico(const std::string& DadosX509Base64) override;

    X509* Certificado() const { return FCert.get(); }

  protected:
    bool LerPKCS12(const std::string& dados_pfx);
    void LerDadosCertificado();
    void LiberarChavePrivada() { FPrivKey.reset(); }
    void LiberarCertificado() { FCert.reset(); }

    std::shared_ptr<TCertStore> FStoreWinApi;
    PCertContext FCertContextWinApi;
    ossl::EVP_PKEYPtr FPrivKey;
    ossl::X509Ptr FCert;
};

}  // namespace pdv
