#include "platform/token_pkcs11.h"

#include <libp11.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/arquivos.h"
#include "platform/biblioteca.h"
#include "platform/texto.h"

namespace pdv {

namespace {

constexpr unsigned long kCKR_GENERAL_ERROR = 0x05;
constexpr unsigned long kCKR_PIN_INCORRECT = 0xA0;
constexpr unsigned long kCKR_PIN_LOCKED = 0xA4;
constexpr unsigned long kCKR_TOKEN_NOT_PRESENT = 0xE0;
constexpr unsigned long kCKR_USER_ALREADY_LOGGED_IN = 0x100;

// libp11 reports a failed PKCS#11 call with its return value as the reason
// of the error it queues.
unsigned long UltimoCKR() {
    const unsigned long e = ERR_peek_last_error();
    unsigned long r = kCKR_GENERAL_ERROR;
    if (e != 0 && ERR_GET_LIB(e) == ERR_get_CKR_code()) r = ERR_GET_REASON(e);
    ERR_clear_error();
    return r;
}

// A token is known by its label and serial, which stay when the slots are
// enumerated again.
std::string IdToken(const PKCS11_TOKEN* t) { return std::string(t->label) + "\n" + t->serialnr; }

// One module, loaded once per process. Certificates and keys keep only the
// token's id and find its slot again for each use, because the slots are
// enumerated again (to see tokens inserted since) at each reading, unless a
// token of the module is logged in or a key handle taken from the old slots
// is still held (releasing the slots frees what those handles point to).
class TModuloPKCS11 {
  public:
    TModuloPKCS11(std::string caminho, PKCS11_CTX* ctx) : caminho_(std::move(caminho)), ctx_(ctx) {}
    TModuloPKCS11(const TModuloPKCS11&) = delete;
    TModuloPKCS11& operator=(const TModuloPKCS11&) = delete;

    const std::string& Caminho() const { return caminho_; }

    // The certificates of the module's tokens, keys bound to `self`.
    void LerCertificados(const std::shared_ptr<TModuloPKCS11>& self, std::vector<PCertContext>& destino);

    std::uint32_t Login(const std::string& token, const std::string& pin) {
        std::lock_guard<std::mutex> l(mutex_);
        PKCS11_SLOT* s = Slot(token);
        if (!s) return kCKR_TOKEN_NOT_PRESENT;
        ERR_clear_error();
        const std::uint32_t st = PKCS11_login(s, 0, pin.c_str()) == 0 ? 0 : StatusPINPKCS11(UltimoCKR());
        if (st == 0) logados_.insert(token);
        return st;
    }

    void Logout(const std::string& token) {
        std::lock_guard<std::mutex> l(mutex_);
        if (PKCS11_SLOT* s = Slot(token)) PKCS11_logout(s);
        ERR_clear_error();
        logados_.erase(token);
    }

    // The private key of `cert` on the token (its handle: the key stays
    // there); null while the token is not logged in or holds no such key.
    // A key returned is held until SoltarChave.
    ossl::EVP_PKEYPtr ChavePrivada(const std::string& token, X509* cert) {
        std::lock_guard<std::mutex> l(mutex_);
        PKCS11_SLOT* s = Slot(token);
        PKCS11_KEY* chaves = nullptr;
        unsigned n = 0;
        ossl::EVP_PKEYPtr achada;
        if (s && PKCS11_enumerate_keys(s->token, &chaves, &n) == 0) {
            for (unsigned i = 0; i < n && !achada; ++i) {
                ossl::EVP_PKEYPtr k(PKCS11_get_private_key(&chaves[i]));
                if (k && X509_check_private_key(cert, k.get()) == 1) achada = std::move(k);
            }
        }
        ERR_clear_error();
        if (achada) ++chaves_retidas_;
        return achada;
    }
    // Called once the key from ChavePrivada was freed.
    void SoltarChave() {
        std::lock_guard<std::mutex> l(mutex_);
        --chaves_retidas_;
    }

  private:
    void Enumerar() {
        if (slots_) {
            if (!logados_.empty() || chaves_retidas_ > 0) return;
            PKCS11_release_all_slots(ctx_, slots_, n_);
            slots_ = nullptr;
            n_ = 0;
        }
        if (PKCS11_enumerate_slots(ctx_, &slots_, &n_) != 0) {
            slots_ = nullptr;
            n_ = 0;
        }
        ERR_clear_error();
    }

    PKCS11_SLOT* Slot(const std::string& token) {
        for (unsigned i = 0; i < n_; ++i)
            if (slots_[i].token && IdToken(slots_[i].token) == token) return &slots_[i];
        return nullptr;
    }

    std::string caminho_;
    std::mutex mutex_;
    PKCS11_CTX* ctx_;
    PKCS11_SLOT* slots_ = nullptr;
    unsigned n_ = 0;
    std::set<std::string> logados_;
    int chaves_retidas_ = 0;
};

// The key of a token certificate. Acquiring it touches nothing; the PIN is
// presented through DefinirPIN, and the key is looked up on the token at
// its first use after that.
class TChaveToken : public TChavePrivada {
  public:
    TChaveToken(std::shared_ptr<TModuloPKCS11> modulo, std::string token, X509* cert)
        : modulo_(std::move(modulo)), token_(std::move(token)), cert_(ossl::Referenciar(cert)) {}
    ~TChaveToken() override { Soltar(); }

    bool EmHardware() const override { return true; }
    bool Exportavel() const override { return false; }

    std::uint32_t DefinirPIN(const std::string& pin) override {
        std::lock_guard<std::mutex> l(mutex_);
        Soltar();
        if (pin.empty()) {
            modulo_->Logout(token_);
            return 0;
        }
        return modulo_->Login(token_, pin);
    }

    std::string Assinar(const EVP_MD* md, const std::string& digest) const override {
        PChavePrivada chave = Chave();
        if (!chave)
            throw ECertStore(CERT_ERRO_CHAVE_NAO_ABERTA,
                             "A chave do certificado não está acessível no token (" + NomeToken() + ")");
        return chave->Assinar(md, digest);
    }

    EVP_PKEY* PKey() const override {
        PChavePrivada chave = Chave();
        return chave ? chave->PKey() : nullptr;
    }

  private:
    std::string NomeToken() const {
        return "token " + token_.substr(0, token_.find('\n')) + ", módulo PKCS#11 \"" + modulo_->Caminho() +
               "\"";
    }

    PChavePrivada Chave() const {
        std::lock_guard<std::mutex> l(mutex_);
        if (!chave_) {
            ossl::EVP_PKEYPtr k = modulo_->ChavePrivada(token_, cert_.get());
            if (k) chave_ = NovaChaveSoftware(std::move(k));
        }
        return chave_;
    }

    // Frees the key handle (a TLS connection may still hold its own
    // reference) and tells the module.
    void Soltar() const {
        if (!chave_) return;
        chave_.reset();
        modulo_->SoltarChave();
    }

    std::shared_ptr<TModuloPKCS11> modulo_;
    std::string token_;
    ossl::X509Ptr cert_;
    mutable std::mutex mutex_;
    mutable PChavePrivada chave_;
};

class TFonteToken : public TFonteChave {
  public:
    TFonteToken(std::shared_ptr<TModuloPKCS11> modulo, std::string token, X509* cert)
        : chave_(std::make_shared<TChaveToken>(std::move(modulo), std::move(token), cert)) {}
    // The PIN is not the password of an acquisition: it goes to the token
    // through DefinirPIN only, so that nothing retries a wrong one.
    PChavePrivada Adquirir(const std::string&) const override { return chave_; }
    bool EmHardware() const override { return true; }

  private:
    PChavePrivada chave_;
};

void TModuloPKCS11::LerCertificados(const std::shared_ptr<TModuloPKCS11>& self,
                                    std::vector<PCertContext>& destino) {
    std::lock_guard<std::mutex> l(mutex_);
    Enumerar();
    for (unsigned i = 0; i < n_; ++i) {
        PKCS11_TOKEN* t = slots_[i].token;
        PKCS11_CERT* certs = nullptr;
        unsigned n = 0;
        if (!t || !t->initialized || PKCS11_enumerate_certs(t, &certs, &n) != 0) continue;
        std::vector<X509*> autoridades, titulares;
        for (unsigned j = 0; j < n; ++j)
            if (certs[j].x509)
                (X509_check_ca(certs[j].x509) ? autoridades : titulares).push_back(certs[j].x509);
        for (X509* x : titulares) {
            std::vector<ossl::X509Ptr> cadeia;
            for (X509* a : autoridades) cadeia.push_back(ossl::Referenciar(a));
            destino.push_back(std::make_shared<TCertContext>(
                ossl::Referenciar(x), std::move(cadeia), std::make_shared<TFonteToken>(self, IdToken(t), x)));
        }
    }
    ERR_clear_error();
}

// The modules loaded so far, by path; kept for the life of the process.
struct TRegistro {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<TModuloPKCS11>> modulos;
};

TRegistro& Registro() {
    static TRegistro& r = *new TRegistro;
    return r;
}

// The loaded module, or null with the reason in `erro`. A module that did
// not load is tried again at the next reading (its driver may have been
// installed since).
std::shared_ptr<TModuloPKCS11> Modulo(const std::string& caminho, std::string& erro) {
    TRegistro& r = Registro();
    std::lock_guard<std::mutex> l(r.mutex);
    auto it = r.modulos.find(caminho);
    if (it != r.modulos.end()) return it->second;
    try {
        TBiblioteca teste(caminho);
    } catch (const EBibliotecaErro& e) {
        erro = std::string("Módulo PKCS#11 não carregado. ") + e.what();
        return nullptr;
    }
    PKCS11_CTX* ctx = PKCS11_CTX_new();
    if (!ctx || PKCS11_CTX_load(ctx, caminho.c_str()) != 0) {
        if (ctx) PKCS11_CTX_free(ctx);
        ERR_clear_error();
        erro = "O módulo PKCS#11 \"" + caminho + "\" não pôde ser iniciado";
        return nullptr;
    }
    ERR_clear_error();
    auto m = std::make_shared<TModuloPKCS11>(caminho, ctx);
    r.modulos.emplace(caminho, m);
    return m;
}

}  // namespace

std::string ArquivoModulosPKCS11() { return PathApp() + "CERTIFICADOS/modulos-pkcs11.txt"; }

TCertificadosTokens LerCertificadosTokens() {
    TCertificadosTokens r;
    const std::string lista = ArquivoModulosPKCS11();
    if (!ArquivoExiste(lista)) return r;
    std::string texto;
    try {
        texto = LerArquivoTexto(lista);
    } catch (const std::runtime_error& e) {
        r.modulos.push_back({lista, e.what()});
        return r;
    }
    for (const std::string& linha : DividirLinhas(texto)) {
        const std::string caminho = Trim(linha);
        if (caminho.empty() || caminho[0] == '#') continue;
        TModuloToken lido{caminho, {}};
        if (auto m = Modulo(caminho, lido.erro)) m->LerCertificados(m, r.certificados);
        r.modulos.push_back(std::move(lido));
    }
    return r;
}

std::uint32_t StatusPINPKCS11(unsigned long ckr) {
    switch (ckr) {
        case 0:
        case kCKR_USER_ALREADY_LOGGED_IN:
            return 0;
        case kCKR_PIN_INCORRECT:
            return 0x8010006B;
        case kCKR_PIN_LOCKED:
            return 0x8010006C;
        default:
            return static_cast<std::uint32_t>(ckr);
    }
}

}  // namespace pdv
