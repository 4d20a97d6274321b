// TDFeWinCrypt: the certificate provider over the certificate store. It
// loads the company's certificate from PFX bytes, a PFX file or a store by
// serial number, fills its data, digests and signs with its key, lists and
// selects the store's certificates.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "fiscal_core/dfe_ssl_class.h"
#include "platform/cert_store.h"

namespace pdv {

// The certificate selection dialog: the store's certificates, the title and
// the text; the index chosen, or none for a cancel. The application installs
// it at start-up; without one every selection is a cancel.
using TDialogoSelecaoCertificado = std::function<std::optional<int>(
    const TListaCertificados& certificados, const std::string& titulo, const std::string& texto)>;
void DefinirDialogoSelecaoCertificado(TDialogoSelecaoCertificado dialogo);
TDialogoSelecaoCertificado DialogoSelecaoCertificado();

// The data of a store entry as the selection lists show it (all but the
// key's type, which needs the password).
void PreencherDadosCertificado(TDadosCertificado& dados, const PCertContext& cert);

// Serial numbers of the smart-card certificates whose PIN this process has
// set, each followed by ",".
std::string SeriesComPINDefinido();

class TDFeWinCrypt : public TDFeSSLCryptClass {
  public:
    explicit TDFeWinCrypt(TDFeSSL* ADFeSSL);
    ~TDFeWinCrypt() override;

    const char* NomeClasse() const override { return "TDFeWinCrypt"; }
    PCertContext ObterCertContextWinApi() override;
    std::string ObterCertPFXData() override;
    std::string CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina) override;
    bool ValidarHash(std::istream& AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado) override;
    void CarregarCertificado() override;
    void DescarregarCertificado() override;
    std::string SelecionarCertificado() override;
    void LerCertificadosStore() override;
    bool CarregarCertificadoPublico(const std::string& DadosX509Base64) override;

  protected:
    void AbrirStore();
    void CarregarDadosPFX();
    void LerDadosCertificado(TDadosCertificado& dados, const PCertContext& cert, bool ler_tipo);
    // The OpenSSL digest of the table, after the unsupported check.
    const EVP_MD* MapearDigest(TSSLDgst Digest) const;

    PCertContext FpCertContext;
    std::shared_ptr<TCertStore> FpStore;
    std::string FpPFXData;
};

}  // namespace pdv
