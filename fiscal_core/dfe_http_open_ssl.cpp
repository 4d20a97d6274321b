/*
 * Posts the XML through the libcurl sender with a request built anew for each send. Enviar has
 * ConfigurarHTTP fill in settings, certificate and headers, then executes, keeps the status and
 * socket error for the getters, and returns the body or throws. ConfigurarHTTP resets the whole
 * request, so URL and body have to be set after it.
 */
#include "fiscal_core/dfe_http_open_ssl.h"

#include <openssl/crypto.h>

#include "fiscal_core/dfe_ssl.h"

namespace pdv {

TDFeHttpOpenSSL::TDFeHttpOpenSSL(TDFeSSL* ADFeSSL)
    : TDFeSSLHttpClass(ADFeSSL), FConfig(ADFeSSL, TOrigemCertificadoHttp::PFX) {}

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpOpenSSL::NovaInstancia(TDFeSSL* ADFeSSL) const {
    auto t = std::make_unique<TDFeHttpOpenSSL>(ADFeSSL);
    t->FConfig.Fixar();
    return t;
}

void TDFeHttpOpenSSL::VerificarSuporteSSL(TSSLType tipo) {
    if (tipo == TSSLType::LT_all || tipo == TSSLType::LT_TLSv1_2) return;
    throw DOREvEZaRererevoz(std::string(OpenSSL_version(OPENSSL_VERSION)) + ", não suporta " +
                            std::string(NomeElemento(tipo)));
}

void TDFeHttpOpenSSL::ConfigurarHTTP(const std::string& AURL, const std::string& ASoapAction,
                                     const std::string& AMimeType) {
    const TConfigHttpDFe c = FConfig.Ler();
    FPedido = TPedidoHttp{};
    if (c.UseCertificateHTTP) {
        FPedido.DadosPFX = c.DadosPFX;
        FPedido.SenhaPFX = c.Senha;
    }
    // Must come before the mapping below, which knows two cases: LT_TLSv1_2 gives exactly TLS 1.2,
    // and what is left, LT_all, gives 1.2 or later.
    VerificarSuporteSSL(c.SSLType);
    FPedido.TLS = c.SSLType == TSSLType::LT_TLSv1_2 ? TVersoesTLS::SoTLS12 : TVersoesTLS::TLS12OuMais;
    FPedido.TimeOut = c.TimeOut > 0 ? c.TimeOut : 0;
    FPedido.ProxyHost = c.ProxyHost;
    FPedido.ProxyPort = c.ProxyPort;
    FPedido.ProxyUser = c.ProxyUser;
    FPedido.ProxyPass = c.ProxyPass;
    FPedido.AgenteUsuario = "Synapse OpenSSL VIVa/1.0";
    // Host without the port, in place of curl's own.
    FPedido.Cabecalhos = {"Host: " + HostDaUrl(AURL), "Content-Type: " + AMimeType};
    if (!ASoapAction.empty()) FPedido.Cabecalhos.push_back("SOAPAction: \"" + ASoapAction + "\"");
}

std::string TDFeHttpOpenSSL::Enviar(const std::string& ConteudoXML, const std::string& AURL,
                                    const std::string& ASoapAction, const std::string& AMimeType) {
    // Zeroed first, so that a throw from ConfigurarHTTP does not leave the codes of the previous
    // send behind.
    FResultCode = 0;
    FErroSocket = 0;
    ConfigurarHTTP(AURL, ASoapAction, AMimeType);
    FPedido.Url = AURL;
    FPedido.Corpo = ConteudoXML;
    TRespostaHttp r = FHTTP.Executar(FPedido);
    FHTTP.Rearmar();
    // The request holds the PFX bytes, their password and the body, which are not to stay in the
    // member between sends.
    FPedido = TPedidoHttp{};
    FResultCode = r.Status;
    FErroSocket = r.ErroSO;
    if (r.Erro == 0 && StatusAceito(r.Status)) return r.Corpo;
    // The text carries the errno, the exception the transport code. A status of 500 with r.Erro 0
    // gives "Erro HTTP: 500", an empty cause and CodigoTransporte 0.
    throw DOREvEZaRererevoz(
        MensagemErroTransporte(InternalErrorCode(), HTTPResultCode(), AURL, r.Erro ? r.TextoErro : ""),
        r.Erro);
}

}  // namespace pdv
