/*
 * Sends the XML through a WinINet request object that can be swapped while a send is running.
 * Enviar takes the current object once, fills it from the settings and its arguments, and runs it;
 * Abortar puts a new object in its place and aborts the old one. The mutex covers the pointer and
 * not the request, so a long send does not hold up Abortar.
 */
#include "fiscal_core/dfe_http_indy.h"

#include "fiscal_core/dfe_ssl.h"
#include "platform/texto.h"

namespace pdv {

TDFeHttpIndy::TDFeHttpIndy(TDFeSSL* ADFeSSL)
    : TDFeSSLHttpClass(ADFeSSL),
      FConfig(ADFeSSL, TOrigemCertificadoHttp::Contexto),
      FIndyReqResp(std::make_shared<TVIVaWinINetReqResp>()) {}

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpIndy::NovaInstancia(TDFeSSL* ADFeSSL) const {
    auto t = std::make_unique<TDFeHttpIndy>(ADFeSSL);
    // Copies the settings before the instance is handed out, so its later Ler calls do not reach
    // the facade.
    t->FConfig.Fixar();
    return t;
}

std::shared_ptr<TVIVaWinINetReqResp> TDFeHttpIndy::Atual() const {
    std::lock_guard<std::mutex> l(FMutex);
    return FIndyReqResp;
}

int TDFeHttpIndy::HTTPResultCode() const { return Atual()->HTTPResultCode(); }

void TDFeHttpIndy::ConfigurarHTTP(const std::string& AURL, const std::string& ASoapAction,
                                  const std::string& AMimeType) {
    Configurar(Atual(), AURL, ASoapAction, AMimeType);
}

void TDFeHttpIndy::Configurar(const std::shared_ptr<TVIVaWinINetReqResp>& r, const std::string& AURL,
                              const std::string& ASoapAction, const std::string& AMimeType) {
    const TConfigHttpDFe c = FConfig.Ler();
    // The proxy is "host:port", or the host alone without a port.
    r->ProxyHost = c.ProxyHost;
    // Without a host the port, user and password are blanked too: host "" with port "8080" gives
    // an empty port.
    r->ProxyPort = c.ProxyHost.empty() ? "" : c.ProxyPort;
    r->ProxyUser = c.ProxyHost.empty() ? "" : c.ProxyUser;
    r->ProxyPass = c.ProxyHost.empty() ? "" : c.ProxyPass;
    r->TimeOut = c.TimeOut;
    FMimeType = AMimeType;
    r->CertContext = c.UseCertificateHTTP ? c.CertContext : nullptr;
    // The content type goes as it is, with no charset appended.
    r->AntesDePostar = [linha = "Content-Type: " + FMimeType](std::vector<std::string>& cabecalhos) {
        // Rewrites a content type line that is already there, in any letter case; a list without
        // one stays without one.
        for (auto& h : cabecalhos)
            if (IniciaCom(MaiusculasAscii(h), "CONTENT-TYPE:")) h = linha;
    };
    r->SOAPAction = ASoapAction;
    r->Url = AURL;
}

std::string TDFeHttpIndy::Enviar(const std::string& ConteudoXML, const std::string& AURL,
                                 const std::string& ASoapAction, const std::string& AMimeType) {
    std::string resposta;
    // One object for the whole send: an Abortar meanwhile aborts this one.
    const std::shared_ptr<TVIVaWinINetReqResp> r = Atual();
    Configurar(r, AURL, ASoapAction, AMimeType);
    try {
        r->Execute(ConteudoXML, resposta);
    } catch (const std::exception& e) {
        // Asks r and not HTTPResultCode(), which after an Abortar would read the new object. The
        // text shows 0 as the internal error; the request's own code travels in CodigoTransporte.
        throw DOREvEZaRererevoz(MensagemErroTransporte(0, r->HTTPResultCode(), AURL, e.what()),
                                r->InternalErrorCode());
    }
    return resposta;
}

void TDFeHttpIndy::Abortar() {
    std::shared_ptr<TVIVaWinINetReqResp> antigo;
    {
        std::lock_guard<std::mutex> l(FMutex);
        antigo = std::move(FIndyReqResp);
        FIndyReqResp = std::make_shared<TVIVaWinINetReqResp>();
    }
    // Done outside the lock, so that Atual() is not blocked meanwhile; a running send holds its
    // own reference to the object.
    antigo->Abort();
}

}  // namespace pdv
