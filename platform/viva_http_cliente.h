// The HTTP client component: a GET of an address over the program's libcurl
// layer (same TLS checks, proxy and time-outs as the posts), the answer text,
// and the encoding of query values. Components that read a web address
// derive from it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/componente.h"
#include "platform/envio_http.h"
#include "platform/errors.h"

namespace pdv {

// A GET that failed: no connection, or an answer outside 200..299.
// The message names the host and path only, never the query, which may
// carry an access token.
class EVIVaHTTPError : public EVIVaException {
  public:
    EVIVaHTTPError(const std::string& msg, int status, int erro)
        : EVIVaException(msg), Status(status), Erro(erro) {}
    int Status;  // HTTP status, 0 when no answer came
    int Erro;    // the transport's code, 0 when the answer came
};

class TVIVaHTTPClient : public TVIVaComponent {
  public:
    explicit TVIVaHTTPClient(TVIVaComponent* AOwner = nullptr) : TVIVaComponent(AOwner) {}

    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    int TimeOut = 0;  // ms; 0 keeps the layer's defaults
    // One line per request, with the address up to its path.
    std::function<void(const std::string&)> OnLog;

    // Fetches `url`; the body is in RespHTTP afterwards. Raises EVIVaHTTPError.
    void HTTPGet(const std::string& url);
    const std::string& RespHTTP() const { return FRespHTTP; }
    int HTTPResultCode() const { return FResultCode; }

    // A query value percent-encoded as it stands (bytes kept).
    static std::string EncodeURLElement(std::string_view valor);
    // The address without its query and fragment.
    static std::string UrlSemConsulta(std::string_view url);

  protected:
    // The one network call; a test double may answer in its place.
    virtual TRespostaHttp Executar(const TPedidoHttp& pedido);

  private:
    std::string FRespHTTP;
    int FResultCode = 0;
};

}  // namespace pdv
