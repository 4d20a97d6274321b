/*
 * Sends the XML through a WinHTTP or WinINet request object behind one common interface. The
 * constructor picks the object, ConfigurarHTTP copies the settings and the call's arguments into
 * it, and Enviar runs it and accepts or refuses the status. The same object serves each send of
 * the transport, and the code getters and Abortar go to it as well.
 */
#include "fiscal_core/dfe_http_win_http.h"

#include "fiscal_core/dfe_ssl.h"
#include "platform/viva_win_http_req_resp.h"
#include "platform/viva_win_inet_req_resp.h"

namespace pdv {

TDFeHttpWinHttp::TDFeHttpWinHttp(TDFeSSL* ADFeSSL)
    : TDFeSSLHttpClass(ADFeSSL), FConfig(ADFeSSL, TOrigemCertificadoHttp::Contexto) {
    // Read once, here: a later change of SSLHttpLib has no effect on this instance.
    if (ADFeSSL->SSLHttpLib() == TSSLHttpLib::httpWinINet)
        FWinHTTPReqResp = std::make_unique<TVIVaWinINetReqResp>();
    else
        FWinHTTPReqResp = std::make_unique<TVIVaWinHTTPReqResp>();
}

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpWinHttp::NovaInstancia(TDFeSSL* ADFeSSL) const {
    auto t = std::make_unique<TDFeHttpWinHttp>(ADFeSSL);
    t->FConfig.Fixar();
    return t;
}

void TDFeHttpWinHttp::ConfigurarHTTP(const std::string& AURL, const std::string& ASoapAction,
                                     const std::string& AMimeType) {
    const TConfigHttpDFe c = FConfig.Ler();
    TVIVaWinReqResp& r = *FWinHTTPReqResp;
    r.CertContext = c.UseCertificateHTTP ? c.CertContext : nullptr;
    r.SSLType = c.SSLType;
    r.ProxyHost = c.ProxyHost;
    r.ProxyPort = c.ProxyPort;
    r.ProxyUser = c.ProxyUser;
    r.ProxyPass = c.ProxyPass;
    r.TimeOut = c.TimeOut;
    r.Url = AURL;
    r.SOAPAction = ASoapAction;
    r.MimeType = AMimeType;
}

std::string TDFeHttpWinHttp::Enviar(const std::string& ConteudoXML, const std::string& AURL,
                                    const std::string& ASoapAction, const std::string& AMimeType) {
    std::string resposta;
    ConfigurarHTTP(AURL, ASoapAction, AMimeType);
    try {
        FWinHTTPReqResp->Execute(ConteudoXML, resposta);
        // Thrown inside the try so that a refused status takes the same path as a failed Execute:
        // a 404 reaches the handler below with an empty cause.
        if (!StatusAceito(HTTPResultCode())) throw EVIVaWinReqResp("");
    } catch (const std::exception& e) {
        throw DOREvEZaRererevoz(MensagemErroTransporte(InternalErrorCode(), HTTPResultCode(), AURL, e.what()),
                                InternalErrorCode());
    }
    return resposta;
}

}  // namespace pdv
