// TDFeHttpIndy: the facade's transport for httpIndy, over the WinINet
// request object, with the bare content type and no status check.
#pragma once

#include <memory>
#include <mutex>

#include "fiscal_core/dfe_http_config.h"
#include "fiscal_core/dfe_ssl_class.h"
#include "platform/viva_win_inet_req_resp.h"

namespace pdv {

class TDFeHttpIndy : public TDFeSSLHttpClass {
  public:
    explicit TDFeHttpIndy(TDFeSSL* ADFeSSL);

    const char* NomeClasse() const override { return "TDFeHttpIndy"; }
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia(TDFeSSL* ADFeSSL) const override;

    // The status of the last answer.
    int HTTPResultCode() const override;
    void ConfigurarHTTP(const std::string& AURL, const std::string& ASoapAction,
                        const std::string& AMimeType) override;
    // The answer's bytes, whatever its status.
    std::string Enviar(const std::string& ConteudoXML, const std::string& AURL,
                       const std::string& ASoapAction, const std::string& AMimeType) override;
    // Stops the running send and gives the transport a fresh request
    // object; the old one goes when its send has returned.
    void Abortar() override;

  private:
    std::shared_ptr<TVIVaWinINetReqResp> Atual() const;
    void Configurar(const std::shared_ptr<TVIVaWinINetReqResp>& r, const std::string& AURL,
                    const std::string& ASoapAction, const std::string& AMimeType);

    TFonteConfigHttp FConfig;
    mutable std::mutex FMutex;  // guards FIndyReqResp
    std::shared_ptr<TVIVaWinINetReqResp> FIndyReqResp;
    std::string FMimeType;
};

}  // namespace pdv
