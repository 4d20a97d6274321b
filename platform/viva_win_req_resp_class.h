// The base of the HTTP request objects that stand in for the WinHTTP and
// WinINet clients: the settings of one POST, its outcome codes in the
// WinHTTP numbering, and the error texts of those codes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/cert_store.h"
#include "platform/envio_http.h"
#include "platform/errors.h"
#include "platform/tipo_ssl.h"

namespace pdv {

class EVIVaWinReqResp : public EVIVaException {
  public:
    using EVIVaException::EVIVaException;
};

class TVIVaWinReqResp {
  public:
    TVIVaWinReqResp() = default;
    virtual ~TVIVaWinReqResp();
    TVIVaWinReqResp(const TVIVaWinReqResp&) = delete;
    TVIVaWinReqResp& operator=(const TVIVaWinReqResp&) = delete;

    virtual const char* NomeClasse() const { return "TVIVaWinReqResp"; }

    // TLS client certificate, used only for https; its key must open
    // without a password.
    PCertContext CertContext;
    // The data is UTF-8 already, so this converts nothing.
    bool EncodeDataToUTF8 = false;
    std::string SOAPAction;
    std::string MimeType = "application/soap+xml";
    std::string Charsets = "utf-8";
    std::string Data;
    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    TSSLType SSLType = TSSLType::LT_all;
    int TimeOut = 0;  // ms; 0 keeps the library's own limits
    std::string Url;
    // Called with the header lines just before the post; may change them.
    std::function<void(std::vector<std::string>& cabecalhos)> AntesDePostar;

    int InternalErrorCode() const { return FpInternalErrorCode; }
    int HTTPResultCode() const { return FpHTTPResultCode; }

    // "Erro: <code>", with " - " and the code's text when there is one.
    virtual std::string MontarMensagemErro(int codigo) const;
    // InternalErrorCode becomes the last error of the library.
    virtual void AtualizarCodigosErro(const TRespostaHttp* requisicao);
    // Posts Data to Url; the answer's body goes into Resp.
    virtual void Execute(std::string& Resp);
    // From any thread: ends a running Execute (or the next one).
    virtual void Abort() {}

    // Data becomes DataMsg (its bytes as they are), then Execute.
    void Execute(const std::string& DataMsg, std::string& Resp);

  protected:
    static bool EhHttps(const std::string& url);
    // Content-Type (with "; charset=" + Charsets unless MimeType has a
    // charset), Accept-Charset and, when set, SOAPAction. curl writes
    // Host itself, with the port only when it is not the default.
    std::vector<std::string> MontarCabecalhos() const;
    // The post's request from the settings: URL, body, headers (after
    // AntesDePostar), the certificate for https, proxy and time-out.
    TPedidoHttp MontarPedido(const std::string& agente) const;
    // Posts and records the library's outcome, then AtualizarCodigosErro.
    TRespostaHttp Postar(const TPedidoHttp& pedido);
    void VerificarAbortado() const;
    [[noreturn]] void Falhar(const std::string& msg) const;
    void ZerarCodigos();

    TEnvioHttp FEnvio;
    int FpInternalErrorCode = 0;
    int FpHTTPResultCode = 0;
    // What GetLastError would give after the last library call, and the
    // library's text for it.
    int FUltimoErro = 0;
    std::string FTextoUltimoErro;
};

}  // namespace pdv
