/*
 * Times 201 RSA-2048 signatures with OpenSSL, takes their median and prints other timings as
 * multiples of it.
 */
#include "tests/support/piso_rsa.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pdv::test {

double MsAssinaturaRSA2048() {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(EVP_RSA_gen(2048), EVP_PKEY_free);
    if (!chave) throw std::runtime_error("RSA-2048 key not made");
    const unsigned char dados[] = "the document's digest";
    std::vector<unsigned char> assinatura(256);
    std::vector<double> ms;
    for (int i = 0; i < 201; ++i) {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        // EVP_DigestSign reads the buffer's size here and writes the signature's length back, so
        // it is set anew each round. 2048 bits need 256 bytes.
        std::size_t tamanho = assinatura.size();
        // The context is allocated before the clock starts; its setup and the hashing of `dados`
        // are timed.
        const auto t0 = std::chrono::steady_clock::now();
        if (EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, chave.get()) != 1 ||
            EVP_DigestSign(ctx.get(), assinatura.data(), &tamanho, dados, sizeof dados) != 1)
            throw std::runtime_error("RSA-2048 signature failed");
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    // Index 100 of 201 sorted times leaves 100 on either side, so a few slow rounds hardly move
    // the result.
    return ms[ms.size() / 2];
}

// 3 ms against a floor of 1.5 ms gives "3.000 ms = 2.0 x RSA-2048".
std::string ComPiso(double ms, double piso) {
    char r[64];
    std::snprintf(r, sizeof r, "%.3f ms = %.1f x RSA-2048", ms, ms / piso);
    return r;
}

void ImprimirPiso(double piso) {
    std::printf("floor: one RSA-2048 signature %.3f ms (median, this run)\n", piso);
}

}  // namespace pdv::test
