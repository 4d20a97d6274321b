// What every HTTP transport of the facade shares: the facade's settings it
// copies before a send, and the error text of a failed send.
#pragma once

#include <exception>
#include <optional>
#include <string>

#include "platform/cert_store.h"
#include "platform/tipo_ssl.h"

namespace pdv {

class TDFeSSL;

// The facade's settings for one send.
struct TConfigHttpDFe {
    TConfigHttpDFe() = default;
    TConfigHttpDFe(const TConfigHttpDFe&) = default;
    TConfigHttpDFe& operator=(const TConfigHttpDFe&) = default;
    ~TConfigHttpDFe();

    bool UseCertificateHTTP = true;
    // The store certificate, its key opened with the facade's password.
    PCertContext CertContext;
    // The certificate as PFX bytes with their password.
    std::string DadosPFX;
    std::string Senha;
    TSSLType SSLType = TSSLType::LT_all;
    std::string ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    int TimeOut = 0;
};

// Where a transport takes the client certificate from.
enum class TOrigemCertificadoHttp { Contexto, PFX };

// A transport's source of settings: the facade at each send, or a copy
// taken once for a send on the facade's send thread, which must not touch
// the facade (its caller may have destroyed it after a time-out).
class TFonteConfigHttp {
  public:
    TFonteConfigHttp(TDFeSSL* ssl, TOrigemCertificadoHttp origem) : ssl_(ssl), origem_(origem) {}
    // Copies the settings now; what fails here is raised at the send.
    void Fixar();
    TConfigHttpDFe Ler() const;

  private:
    TDFeSSL* ssl_;
    TOrigemCertificadoHttp origem_;
    std::optional<TConfigHttpDFe> fixa_;
    std::exception_ptr erro_;
};

// "Erro Interno: %d" CR LF "Erro HTTP: %d" CR LF "URL: %s" CR LF + cause.
std::string MensagemErroTransporte(int interno, int http, const std::string& url, const std::string& causa);

// The statuses a transport takes as an answer: 200, 201 and 202.
bool StatusAceito(int status);

}  // namespace pdv
