// The certificate store that stands in for the Windows stores: a folder of
// PKCS#12 files per location and store name, the certificates of PKCS#11
// tokens, in-process memory stores, and the certificate handle with its
// private key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/openssl_ptr.h"

namespace pdv {

// Where a store lives. Memory is an in-process store (what an import gives);
// local machine and current user are folders. Smart card and Active
// Directory open the current user's folder, as every value but the local
// machine does.
enum class TSSLStoreLocation { slMemory, slLocalMachine, slCurrentUser, slActiveDirectory, slSmartCard };

// Error codes of key access, with the values the Windows key providers use,
// so that the fiscal layer's texts of those codes apply.
inline constexpr std::uint32_t CERT_ERRO_CHAVE_NAO_ABERTA = 0x80090016;  // wrong password, no key file
inline constexpr std::uint32_t CERT_ERRO_CHAVE_CORROMPIDA = 0x8009001A;  // key file unreadable
inline constexpr std::uint32_t CERT_ERRO_SEM_CHAVE = 0x8009000D;         // certificate without key
inline constexpr std::uint32_t CERT_ERRO_ASSINATURA = 0x80090006;        // the key failed to sign

// A failure of the store or of its keys, with one of the codes above or an
// errno value for folder access.
class ECertStore : public EVIVaException {
  public:
    ECertStore(std::uint32_t codigo, const std::string& msg) : EVIVaException(msg), codigo_(codigo) {}
    std::uint32_t codigo() const { return codigo_; }

  private:
    std::uint32_t codigo_;
};

// An acquired private key.
class TChavePrivada {
  public:
    virtual ~TChavePrivada() = default;
    // Whether the key lives on a device (smart card, token).
    virtual bool EmHardware() const = 0;
    // Whether the key may leave its holder (a PKCS#12 key always can).
    virtual bool Exportavel() const = 0;
    // Hands a PIN to the key's device (an empty PIN clears it); 0 or the
    // device's status code.
    virtual std::uint32_t DefinirPIN(const std::string& pin) = 0;
    // PKCS#1 v1.5 signature of `digest`, made with the digest `md`, most
    // significant byte first. Throws ECertStore.
    virtual std::string Assinar(const EVP_MD* md, const std::string& digest) const = 0;
    // The key for TLS and export (a token's key signs on the token); null
    // when it cannot be used here.
    virtual EVP_PKEY* PKey() const = 0;
};
using PChavePrivada = std::shared_ptr<TChavePrivada>;

// A key held in memory (decrypted from a PKCS#12).
PChavePrivada NovaChaveSoftware(ossl::EVP_PKEYPtr chave);

// Where a certificate's private key comes from.
class TFonteChave {
  public:
    virtual ~TFonteChave() = default;
    // The key, opened with `senha` where the holder needs one. Throws ECertStore.
    virtual PChavePrivada Adquirir(const std::string& senha) const = 0;
    // Whether the key lives on a device, known without opening it.
    virtual bool EmHardware() const { return false; }
};

// A key already decrypted: acquired without a password.
std::shared_ptr<const TFonteChave> FonteChaveDecifrada(ossl::EVP_PKEYPtr chave);

// The handle of one certificate: the X.509 certificate, the rest of its chain
// and, when it has one, the source of its private key.
class TCertContext {
  public:
    TCertContext(ossl::X509Ptr certificado, std::vector<ossl::X509Ptr> cadeia,
                 std::shared_ptr<const TFonteChave> chave);
    X509* Certificado() const { return cert_.get(); }
    // The other certificates that came with it (issuers), in stored order.
    const std::vector<ossl::X509Ptr>& Cadeia() const { return cadeia_; }
    bool TemChave() const { return chave_ != nullptr; }
    // Whether its key lives on a device (an A3 certificate).
    bool ChaveEmHardware() const { return chave_ && chave_->EmHardware(); }
    // The private key, opened with `senha`. Throws ECertStore with
    // CERT_ERRO_SEM_CHAVE when there is none.
    PChavePrivada AdquirirChave(const std::string& senha) const;

  private:
    ossl::X509Ptr cert_;
    std::vector<ossl::X509Ptr> cadeia_;
    std::shared_ptr<const TFonteChave> chave_;
};
using PCertContext = std::shared_ptr<const TCertContext>;

// What a PKCS#12 holds, read with its password.
struct TConteudoPKCS12 {
    ossl::EVP_PKEYPtr chave;            // null when it holds none
    ossl::X509Ptr certificado;          // the certificate of that key
    std::vector<ossl::X509Ptr> outros;  // every other certificate
};
enum class TLeituraPKCS12 { Ok, NaoEPKCS12, SenhaErrada, Falha };
// Checks the password against the MAC before decrypting anything.
TLeituraPKCS12 LerPKCS12(const std::string& bytes, const std::string& senha, TConteudoPKCS12& conteudo);

// The serial number as Windows writes it: the DER integer's bytes, sign byte
// included, two upper-case hexadecimal digits each ("00AB..." when the top
// bit is set). The store names its files so.
std::string NumeroSerieDER(const X509* cert);

// A PKCS#11 module a store read tokens from; `erro` says why it did not
// load, empty when it did.
struct TModuloToken {
    std::string caminho;
    std::string erro;
};

// A store: the certificates in store order.
class TCertStore {
  public:
    // A new, empty in-process store.
    TCertStore() = default;

    // The folder store `nome` (compared ignoring case) of a location. A
    // missing folder is an empty store; one that cannot be read throws
    // ECertStore.
    static std::shared_ptr<TCertStore> AbrirSistema(TSSLStoreLocation local, const std::string& nome);

    // The root folder of a location's stores (local machine, or current user
    // for every other value). Defaults under the program's folder:
    // "CERTIFICADOS/LocalMachine/" and "CERTIFICADOS/CurrentUser/"; an empty
    // folder restores the default.
    static std::filesystem::path Pasta(TSSLStoreLocation local);
    static void DefinirPasta(TSSLStoreLocation local, const std::filesystem::path& pasta);

    // Puts a PKCS#12 into a folder store as "<SERIAL>.pfx" (mode 0600) with
    // its certificate and chain as "<SERIAL>.crt", for the certificate
    // `cert` of it; returns the serial. The PKCS#12 must have been checked.
    static std::string Gravar(TSSLStoreLocation local, const std::string& nome, const std::string& pfx,
                              const TCertContext& cert);
    // Removes the entry of a serial; false when there is none.
    static bool Remover(TSSLStoreLocation local, const std::string& nome, const std::string& serial);

    // Certificates whose keys live on a device appear in the current user's
    // "My" store after its files: those of the tokens of the PKCS#11
    // modules that the store's module list names (token_pkcs11.h), then
    // those of a reader hook (tests).
    using TLeitorCartao = std::function<std::vector<PCertContext>()>;
    static void DefinirLeitorCartao(TLeitorCartao leitor);

    const std::vector<PCertContext>& Certificados() const { return certs_; }
    void Adicionar(PCertContext cert) { certs_.push_back(std::move(cert)); }
    // The PKCS#11 modules whose tokens were read, in list order.
    const std::vector<TModuloToken>& ModulosToken() const { return modulos_; }

  private:
    std::vector<PCertContext> certs_;
    std::vector<TModuloToken> modulos_;
};

}  // namespace pdv
