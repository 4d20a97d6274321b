// Test helpers for the certificate suites: the per-run certificates, what
// the openssl tool says of them, store folders in a temporary folder, the
// per-run SoftHSM2 token and a simulated smart-card key.
#pragma once

#include <openssl/pem.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cert_store.h"
#include "platform/data_hora.h"
#include "tests/support/test_support.h"

namespace pdv::test {

// The message of what `f` raises as an E; another exception is marked as
// such, and raising nothing gives a mark too.
template <class E = std::exception>
std::string MensagemErro(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("(outra exceção) ") + e.what();
    }
    return "(nenhum erro)";
}

inline std::filesystem::path Cert(const std::string& nome) { return TestCertsDir() / nome; }
inline std::string Senha() { return TestCertPassword(); }
inline std::string Pfx(const std::string& prefixo = "company") { return ReadFile(Cert(prefixo + ".p12")); }

// One certificate as `openssl x509` prints it.
struct TCertOpenSSL {
    std::string serial;       // magnitude, upper-case hex
    std::string fingerprint;  // SHA-1, without colons
    std::time_t not_after = 0;
    std::string subject, issuer;
};

inline TCertOpenSSL LerComOpenSSL(const std::filesystem::path& crt) {
    const std::string out = RunCommand("openssl x509 -in '" + crt.string() +
                                       "' -noout -serial -fingerprint -sha1 -enddate -dateopt iso_8601"
                                       " -subject -issuer -nameopt sep_comma_plus_space,utf8");
    TCertOpenSSL r;
    size_t ini = 0;
    while (ini < out.size()) {
        size_t fim = out.find('\n', ini);
        if (fim == std::string::npos) fim = out.size();
        const std::string linha = out.substr(ini, fim - ini);
        ini = fim + 1;
        const size_t igual = linha.find('=');
        if (igual == std::string::npos) continue;
        const std::string chave = linha.substr(0, igual), valor = linha.substr(igual + 1);
        if (chave == "serial")
            r.serial = valor;
        else if (chave == "subject")
            r.subject = valor;
        else if (chave == "issuer")
            r.issuer = valor;
        else if (chave == "sha1 Fingerprint") {
            for (char c : valor)
                if (c != ':') r.fingerprint += c;
        } else if (chave == "notAfter") {
            std::tm tm{};
            strptime(valor.c_str(), "%Y-%m-%d %H:%M:%S", &tm);
            r.not_after = timegm(&tm);
        }
    }
    return r;
}

// The local wall-clock time of an instant, as the fiscal layer's date-time.
inline TDateTime DataHoraLocal(std::time_t t) {
    std::tm l{};
    localtime_r(&t, &l);
    return EncodeDateTime(l.tm_year + 1900, l.tm_mon + 1, l.tm_mday, l.tm_hour, l.tm_min, l.tm_sec);
}

inline ossl::X509Ptr LerX509(const std::filesystem::path& crt) {
    const std::string pem = ReadFile(crt);
    ossl::BIOPtr bio = ossl::BIOLeitura(pem);
    return ossl::X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

inline ossl::EVP_PKEYPtr LerChave(const std::filesystem::path& key) {
    const std::string pem = ReadFile(key);
    ossl::BIOPtr bio = ossl::BIOLeitura(pem);
    return ossl::EVP_PKEYPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// Both store locations in a temporary folder for the life of the object.
class StoresTemporarios {
  public:
    StoresTemporarios() {
        TCertStore::DefinirPasta(TSSLStoreLocation::slCurrentUser, dir_.path() / "CurrentUser");
        TCertStore::DefinirPasta(TSSLStoreLocation::slLocalMachine, dir_.path() / "LocalMachine");
    }
    ~StoresTemporarios() {
        TCertStore::DefinirLeitorCartao(nullptr);
        TCertStore::DefinirPasta(TSSLStoreLocation::slCurrentUser, {});
        TCertStore::DefinirPasta(TSSLStoreLocation::slLocalMachine, {});
    }
    const std::filesystem::path& path() const { return dir_.path(); }

  private:
    TempDir dir_;
};

// The per-run SoftHSM2 token (the script's "token/" folder): the company key
// and certificate and the CA certificate, behind Debian's module.
inline const std::string kModuloSoftHSM = "/usr/lib/softhsm/libsofthsm2.so";
inline std::string PinToken() { return ReadFile(Cert("token/pin")); }

// The configuration of this process's copy of that token. SoftHSM2 rewrites a
// token's files when a PIN is presented, and a test process reading them
// meanwhile would miss the token: each process works on its own copy.
inline std::filesystem::path ConfToken() {
    static TempDir copia;
    const std::filesystem::path conf = copia.path() / "softhsm2.conf";
    if (!std::filesystem::exists(conf)) {
        std::filesystem::copy(Cert("token/tokens"), copia.path() / "tokens",
                              std::filesystem::copy_options::recursive);
        std::string texto = ReadFile(Cert("token/softhsm2.conf"));
        const std::string original = Cert("token/tokens").string();
        texto.replace(texto.find(original), original.size(), (copia.path() / "tokens").string());
        std::ofstream(conf) << texto;
    }
    return conf;
}
// The environment that points SoftHSM2 at that copy, for a command line.
inline std::string AmbienteToken() { return "SOFTHSM2_CONF='" + ConfToken().string() + "' "; }

// Names `modulos` as the PKCS#11 modules of the store of the program's folder
// `app`, and points SoftHSM2 at this process's copy of the token (before its
// module is first loaded).
inline void NomearModulosPKCS11(const std::filesystem::path& app, const std::vector<std::string>& modulos) {
    setenv("SOFTHSM2_CONF", ConfToken().c_str(), 1);
    std::filesystem::create_directories(app / "CERTIFICADOS");
    std::ofstream f(app / "CERTIFICADOS" / "modulos-pkcs11.txt");
    for (const auto& m : modulos) f << m << "\n";
}

// A smart card: its PIN, what it was told and what it answers.
struct TCartaoSimulado {
    std::string pin = "4321";
    bool bloqueado = false;
    int pins_apresentados = 0;
    int pins_limpos = 0;
};

// The key of a certificate that lives on a simulated card: it signs with the
// card's key, takes a PIN and never leaves the card.
class TChaveCartaoSimulada : public TChavePrivada {
  public:
    TChaveCartaoSimulada(std::shared_ptr<TCartaoSimulado> cartao, PChavePrivada chave)
        : cartao_(std::move(cartao)), chave_(std::move(chave)) {}
    bool EmHardware() const override { return true; }
    bool Exportavel() const override { return false; }
    EVP_PKEY* PKey() const override { return nullptr; }
    std::uint32_t DefinirPIN(const std::string& pin) override {
        if (pin.empty()) {
            ++cartao_->pins_limpos;
            return 0;
        }
        ++cartao_->pins_apresentados;
        if (cartao_->bloqueado) return 0x8010006C;
        return pin == cartao_->pin ? 0 : 0x8010006B;
    }
    std::string Assinar(const EVP_MD* md, const std::string& digest) const override {
        return chave_->Assinar(md, digest);
    }

  private:
    std::shared_ptr<TCartaoSimulado> cartao_;
    PChavePrivada chave_;
};

class TFonteCartaoSimulado : public TFonteChave {
  public:
    TFonteCartaoSimulado(std::shared_ptr<TCartaoSimulado> cartao, ossl::EVP_PKEYPtr k)
        : chave_(std::make_shared<TChaveCartaoSimulada>(std::move(cartao), NovaChaveSoftware(std::move(k)))) {
    }
    PChavePrivada Adquirir(const std::string&) const override { return chave_; }

  private:
    PChavePrivada chave_;
};

// The company certificate as if its key were on `cartao`.
inline PCertContext ContextoCartao(std::shared_ptr<TCartaoSimulado> cartao,
                                   const std::string& prefixo = "company") {
    return std::make_shared<TCertContext>(
        LerX509(Cert(prefixo + ".crt")), std::vector<ossl::X509Ptr>{},
        std::make_shared<TFonteCartaoSimulado>(std::move(cartao), LerChave(Cert(prefixo + ".key"))));
}

}  // namespace pdv::test
