// TDFeHttpOpenSSL: the facade's transport for httpOpenSSL, straight over the
// libcurl post; the client certificate goes as PFX bytes with the facade's
// password.
#pragma once

#include <memory>

#include "fiscal_core/dfe_http_config.h"
#include "fiscal_core/dfe_ssl_class.h"
#include "platform/envio_http.h"

namespace pdv {

class TDFeHttpOpenSSL : public TDFeSSLHttpClass {
  public:
    explicit TDFeHttpOpenSSL(TDFeSSL* ADFeSSL);

    const char* NomeClasse() const override { return "TDFeHttpOpenSSL"; }
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia(TDFeSSL* ADFeSSL) const override;

    int HTTPResultCode() const override { return FResultCode; }
    // The errno of the failing socket call.
    int InternalErrorCode() const override { return FErroSocket; }
    void ConfigurarHTTP(const std::string& AURL, const std::string& ASoapAction,
                        const std::string& AMimeType) override;
    std::string Enviar(const std::string& ConteudoXML, const std::string& AURL,
                       const std::string& ASoapAction, const std::string& AMimeType) override;
    void Abortar() override { FHTTP.Abortar(); }

    // Raises "<library version>, não suporta <type>" for a TLS version that
    // is not spoken: all but LT_all and LT_TLSv1_2.
    static void VerificarSuporteSSL(TSSLType tipo);

  private:
    TFonteConfigHttp FConfig;
    TEnvioHttp FHTTP;
    TPedidoHttp FPedido;
    int FResultCode = 0;
    int FErroSocket = 0;
};

}  // namespace pdv
