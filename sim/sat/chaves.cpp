/*
 * Gives the simulated SAT device a lasting RSA key and certificate, and signs data with that key.
 * The constructor loads both PEM files from the state folder, first creating the pair if either is
 * missing, so later runs keep the same identity. It then holds the key, the certificate as Base64
 * and its two dates ready for use. The key lives in chave_ until the destructor frees it, and
 * Assinar only reads it.
 */
#include <openssl/asn1.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <memory>

#include "nucleo.h"

namespace satsim {

namespace {

// These deleters let unique_ptr release the OpenSSL objects on every way out, including the throws
// of Erro.
struct LiberarChave {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct LiberarCert {
    void operator()(X509* p) const { X509_free(p); }
};
struct LiberarBio {
    void operator()(BIO* p) const { BIO_free(p); }
};
using Chave = std::unique_ptr<EVP_PKEY, LiberarChave>;
using Cert = std::unique_ptr<X509, LiberarCert>;
using Bio = std::unique_ptr<BIO, LiberarBio>;

[[noreturn]] void Erro(const char* oque) { throw std::runtime_error(std::string("SAT simulado: ") + oque); }

// The memory still belongs to the BIO, so it is copied into the string before the BIO is freed.
std::string ParaPem(BIO* bio) {
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    return std::string(dados, static_cast<size_t>(n));
}

// A fresh key and a self-signed certificate of ten years for the device.
void Gerar(const PastaEstado& pasta) {
    Chave chave(EVP_RSA_gen(2048));
    if (!chave) Erro("falha ao gerar a chave RSA");
    Cert cert(X509_new());
    // X.509 versions count from zero: 2 means version 3.
    X509_set_version(cert.get(), 2);
    unsigned char serie[4];
    if (RAND_bytes(serie, sizeof serie) != 1) Erro("falha ao sortear o número de série do certificado");
    // Joins four random bytes, highest first. The mask clears the top bit, so FF 00 00 01 gives
    // 0x7F000001 and the number stays below 2^31.
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()),
                            (static_cast<uint64_t>(serie[0] & 0x7F) << 24) |
                                (static_cast<uint64_t>(serie[1]) << 16) |
                                (static_cast<uint64_t>(serie[2]) << 8) | serie[3]);
    // Valid from one day (86400 seconds) ago, so a clock running slightly behind still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -86400L);
    X509_time_adj_ex(X509_getm_notAfter(cert.get()), 3650, 0, nullptr);
    X509_set_pubkey(cert.get(), chave.get());
    X509_NAME* nome = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(nome, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("BR"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("SAT SIMULADO"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("EQUIPAMENTO SAT SIMULADO"), -1, -1, 0);
    // Issuer equals subject, which makes it self-signed. This and all other fields must be set
    // before X509_sign, because the signature covers them.
    X509_set_issuer_name(cert.get(), nome);
    if (!X509_sign(cert.get(), chave.get(), EVP_sha256())) Erro("falha ao assinar o certificado");

    Bio bioChave(BIO_new(BIO_s_mem()));
    // Written without a cipher, so the constructor can read it back with no passphrase.
    PEM_write_bio_PrivateKey(bioChave.get(), chave.get(), nullptr, nullptr, 0, nullptr, nullptr);
    Bio bioCert(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bioCert.get(), cert.get());
    GravarArquivo(pasta.Arquivo("chave.pem"), ParaPem(bioChave.get()));
    GravarArquivo(pasta.Arquivo("certificado.pem"), ParaPem(bioCert.get()));
}

std::string DataHora(const ASN1_TIME* t) {
    std::tm tm{};
    // A time that cannot be converted gives an empty text instead of an error.
    return ASN1_TIME_to_tm(t, &tm) ? Carimbo(tm) : std::string();
}

}  // namespace

Chaves::Chaves(const PastaEstado& pasta) {
    bool temChave = false, temCert = false;
    std::string pemChave = LerArquivo(pasta.Arquivo("chave.pem"), &temChave);
    std::string pemCert = LerArquivo(pasta.Arquivo("certificado.pem"), &temCert);
    // One missing file replaces both, because the certificate carries the public half of chave.pem
    // and must match it.
    if (!temChave || !temCert) {
        Gerar(pasta);
        pemChave = LerArquivo(pasta.Arquivo("chave.pem"));
        pemCert = LerArquivo(pasta.Arquivo("certificado.pem"));
    }
    Bio bioChave(BIO_new_mem_buf(pemChave.data(), static_cast<int>(pemChave.size())));
    EVP_PKEY* chave = PEM_read_bio_PrivateKey(bioChave.get(), nullptr, nullptr, nullptr);
    if (!chave) Erro("chave.pem ilegível");
    // Ownership passes to the member, which is untyped here and is cast back to EVP_PKEY for
    // signing and freeing.
    chave_ = chave;
    Bio bioCert(BIO_new_mem_buf(pemCert.data(), static_cast<int>(pemCert.size())));
    Cert cert(PEM_read_bio_X509(bioCert.get(), nullptr, nullptr, nullptr));
    if (!cert) Erro("certificado.pem ilegível");
    unsigned char* der = nullptr;
    // With der null, i2d_X509 allocates the buffer itself, hence the OPENSSL_free once the Base64
    // text is made.
    const int n = i2d_X509(cert.get(), &der);
    certificadoBase64_ = Base64(std::string_view(reinterpret_cast<char*>(der), static_cast<size_t>(n)));
    OPENSSL_free(der);
    emissao_ = DataHora(X509_get0_notBefore(cert.get()));
    vencimento_ = DataHora(X509_get0_notAfter(cert.get()));
}

Chaves::~Chaves() { EVP_PKEY_free(static_cast<EVP_PKEY*>(chave_)); }

// Signs with SHA-256 and returns the raw signature bytes, not text. The first EVP_DigestSign has
// no output buffer and only reports the size needed, 256 for a 2048-bit RSA key; the second one
// signs.
std::string Chaves::Assinar(std::string_view dados) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    auto* chave = static_cast<EVP_PKEY*>(chave_);
    size_t n = 0;
    if (EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, chave) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(dados.data()),
                       dados.size()) != 1)
        Erro("falha ao assinar");
    std::string r(n, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(r.data()), &n,
                       reinterpret_cast<const unsigned char*>(dados.data()), dados.size()) != 1)
        Erro("falha ao assinar");
    // The second call sets n to the bytes really written, which may be fewer than the size first
    // reported.
    r.resize(n);
    return r;
}

}  // namespace satsim
