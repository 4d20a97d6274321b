#include "platform/openssl_ptr.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/provider.h>

#include <mutex>

namespace pdv::ossl {

X509Ptr Referenciar(X509* x) {
    if (x) X509_up_ref(x);
    return X509Ptr(x);
}

EVP_PKEYPtr Referenciar(EVP_PKEY* k) {
    if (k) EVP_PKEY_up_ref(k);
    return EVP_PKEYPtr(k);
}

void GarantirProvedores() {
    static std::once_flag uma_vez;
    // Loading one provider explicitly stops the default one from loading by
    // itself, so both are loaded. They stay loaded until exit.
    [[maybe_unused]] static OSSL_PROVIDER* padrao = nullptr;
    [[maybe_unused]] static OSSL_PROVIDER* legado = nullptr;
    std::call_once(uma_vez, [] {
        // No clean-up at exit: the legacy module's memory would be lost
        // when it is unloaded, and the process ends anyway.
        OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
        padrao = OSSL_PROVIDER_load(nullptr, "default");
        legado = OSSL_PROVIDER_load(nullptr, "legacy");
    });
}

namespace {
// Before anything else in the process uses OpenSSL, so the set-up above
// takes effect wherever this unit is linked.
[[maybe_unused]] const bool kProvedoresCarregados = (GarantirProvedores(), true);
}  // namespace

BIOPtr BIOLeitura(const std::string& bytes) {
    return BIOPtr(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

std::string ConteudoBIO(BIO* bio) {
    char* dados = nullptr;
    long n = BIO_get_mem_data(bio, &dados);
    return n > 0 ? std::string(dados, static_cast<size_t>(n)) : std::string();
}

std::uint32_t UltimoErro() { return static_cast<std::uint32_t>(ERR_peek_last_error()); }

}  // namespace pdv::ossl
