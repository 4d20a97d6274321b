// TDFeHttpWinHttp: the facade's transport for httpWinHttp and httpWinINet,
// over the request object of that name; the client certificate comes from
// the certificate provider's store handle.
#pragma once

#include <memory>

#include "fiscal_core/dfe_http_config.h"
#include "fiscal_core/dfe_ssl_class.h"
#include "platform/viva_win_req_resp_class.h"

namespace pdv {

class TDFeHttpWinHttp : public TDFeSSLHttpClass {
  public:
    // A WinINet request object when the facade's SSLHttpLib is httpWinINet,
    // else a WinHTTP one.
    explicit TDFeHttpWinHttp(TDFeSSL* ADFeSSL);

    const char* NomeClasse() const override { return "TDFeHttpWinHttp"; }
    // Copies the facade's settings at once, for the send thread.
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia(TDFeSSL* ADFeSSL) const override;

    int HTTPResultCode() const override { return FWinHTTPReqResp->HTTPResultCode(); }
    int InternalErrorCode() const override { return FWinHTTPReqResp->InternalErrorCode(); }
    void ConfigurarHTTP(const std::string& AURL, const std::string& ASoapAction,
                        const std::string& AMimeType) override;
    // The answer of a 200, 201 or 202; anything else raises the transport's
    // error text.
    std::string Enviar(const std::string& ConteudoXML, const std::string& AURL,
                       const std::string& ASoapAction, const std::string& AMimeType) override;
    void Abortar() override { FWinHTTPReqResp->Abort(); }

    TVIVaWinReqResp& WinHTTPReqResp() { return *FWinHTTPReqResp; }

  private:
    TFonteConfigHttp FConfig;
    std::unique_ptr<TVIVaWinReqResp> FWinHTTPReqResp;
};

}  // namespace pdv
