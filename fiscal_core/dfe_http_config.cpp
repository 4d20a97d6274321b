/*
 * Gathers the facade's settings for one send into a single value, with the client certificate
 * either as a store context or as PFX bytes plus password, as the transport asked. Until Fixar has
 * run, Ler reads the facade at each call; afterwards it answers from the stored copy or rethrows
 * the stored error and leaves the facade alone. The PFX bytes and passwords in such a value are
 * overwritten when it is destroyed.
 */
#include "fiscal_core/dfe_http_config.h"

#include <openssl/crypto.h>

#include "fiscal_core/dfe_ssl.h"

namespace pdv {

namespace {

// clear() alone would leave the bytes in the buffer, and OPENSSL_cleanse is a fill that is not
// optimised away.
void Apagar(std::string& s) {
    OPENSSL_cleanse(s.data(), s.size());
    s.clear();
}

// A key source that opens the original certificate's key with the password
// it was given, so that the handle works as a Windows context does.
class TFonteComSenha : public TFonteChave {
  public:
    TFonteComSenha(PCertContext original, std::string senha)
        : original_(std::move(original)), senha_(std::move(senha)) {}
    ~TFonteComSenha() override { Apagar(senha_); }
    PChavePrivada Adquirir(const std::string&) const override { return original_->AdquirirChave(senha_); }

  private:
    PCertContext original_;
    std::string senha_;
};

PCertContext ContextoComSenha(const PCertContext& c, const std::string& senha) {
    if (!c) return nullptr;
    std::vector<ossl::X509Ptr> cadeia;
    for (const auto& x : c->Cadeia()) cadeia.push_back(ossl::Referenciar(x.get()));
    std::shared_ptr<const TFonteChave> fonte;
    // Without a key the source stays null, and the new context carries just the certificate and
    // its chain.
    if (c->TemChave()) fonte = std::make_shared<TFonteComSenha>(c, senha);
    return std::make_shared<TCertContext>(ossl::Referenciar(c->Certificado()), std::move(cadeia),
                                          std::move(fonte));
}

}  // namespace

TConfigHttpDFe::~TConfigHttpDFe() {
    Apagar(DadosPFX);
    Apagar(Senha);
    Apagar(ProxyPass);
}

void TFonteConfigHttp::Fixar() {
    try {
        fixa_ = Ler();
    } catch (...) {
        erro_ = std::current_exception();
    }
}

TConfigHttpDFe TFonteConfigHttp::Ler() const {
    // Tested before the copy and before ssl_: after a failed Fixar there is no copy, and falling
    // through would read the facade from the send thread.
    if (erro_) std::rethrow_exception(erro_);
    if (fixa_) return *fixa_;
    TConfigHttpDFe c;
    c.UseCertificateHTTP = ssl_->UseCertificateHTTP();
    if (c.UseCertificateHTTP) {
        const TSenhaEmUso senha(ssl_->Senha());
        if (origem_ == TOrigemCertificadoHttp::Contexto) {
            c.CertContext = ContextoComSenha(ssl_->CertContextWinApi(), *senha);
        } else {
            c.DadosPFX = ssl_->SSLCryptClass().ObterCertPFXData();
            c.Senha = *senha;
        }
    }
    c.SSLType = ssl_->SSLType();
    c.ProxyHost = ssl_->ProxyHost();
    c.ProxyPort = ssl_->ProxyPort();
    c.ProxyUser = ssl_->ProxyUser();
    c.ProxyPass = ssl_->ProxyPass();
    c.TimeOut = ssl_->TimeOut();
    return c;
}

std::string MensagemErroTransporte(int interno, int http, const std::string& url, const std::string& causa) {
    return "Erro Interno: " + std::to_string(interno) + "\r\nErro HTTP: " + std::to_string(http) +
           "\r\nURL: " + url + "\r\n" + causa;
}

bool StatusAceito(int status) { return status == 200 || status == 201 || status == 202; }

}  // namespace pdv
