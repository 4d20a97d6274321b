// Owning pointers for OpenSSL objects and the one-time set-up of its
// providers.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstdint>
#include <memory>
#include <string>

namespace pdv::ossl {

template <auto Free>
struct Liberar {
    template <class T>
    void operator()(T* p) const {
        if (p) Free(p);
    }
};

using X509Ptr = std::unique_ptr<X509, Liberar<X509_free>>;
using EVP_PKEYPtr = std::unique_ptr<EVP_PKEY, Liberar<EVP_PKEY_free>>;
using EVP_PKEY_CTXPtr = std::unique_ptr<EVP_PKEY_CTX, Liberar<EVP_PKEY_CTX_free>>;
using EVP_MDPtr = std::unique_ptr<EVP_MD, Liberar<EVP_MD_free>>;
using EVP_MD_CTXPtr = std::unique_ptr<EVP_MD_CTX, Liberar<EVP_MD_CTX_free>>;
using BIOPtr = std::unique_ptr<BIO, Liberar<BIO_free_all>>;
using PKCS12Ptr = std::unique_ptr<PKCS12, Liberar<PKCS12_free>>;

// Takes a new reference to `x` (null stays null).
X509Ptr Referenciar(X509* x);
EVP_PKEYPtr Referenciar(EVP_PKEY* k);

// Loads OpenSSL's "default" and "legacy" providers once per process. PFX
// files exported by Windows use RC2-40/3DES, and MD4 lives in the legacy
// provider only.
void GarantirProvedores();

// A read-only memory BIO over `bytes` (which must outlive it).
BIOPtr BIOLeitura(const std::string& bytes);
// Everything written to a memory BIO.
std::string ConteudoBIO(BIO* bio);

// The thread's most recent OpenSSL error code (0 when none).
std::uint32_t UltimoErro();

}  // namespace pdv::ossl
