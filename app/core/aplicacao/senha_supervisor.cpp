/*
 * Turns a supervisor password into one storable text line and checks a typed password against such
 * a line. Both checks parse through Ler, which answers any malformed or out-of-range line with an
 * empty optional, so a damaged line counts as no match. Making and checking share Derivar, so the
 * same password, salt and iteration count give the same 32 bytes. A failure inside the crypto
 * library is thrown as runtime_error, from a check too.
 */
#include "app/core/aplicacao/senha_supervisor.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/codificacao.h"
#include "platform/texto.h"

namespace pdv {

namespace {

constexpr std::string_view kPrefixo = "PBKDF2-SHA256";
constexpr size_t kTamanhoSal = 16;
constexpr size_t kTamanhoHash = 32;
// Bounds a hand-edited line so that a check cannot hang the program.
constexpr long long kIteracoesMaximas = 100000000;

std::string Derivar(std::string_view senha, const std::string& sal, int iteracoes) {
    std::string chave(kTamanhoHash, '\0');
    if (PKCS5_PBKDF2_HMAC(senha.data(), static_cast<int>(senha.size()),
                          reinterpret_cast<const unsigned char*>(sal.data()), static_cast<int>(sal.size()),
                          iteracoes, EVP_sha256(), static_cast<int>(chave.size()),
                          reinterpret_cast<unsigned char*>(chave.data())) != 1)
        throw std::runtime_error("Falha ao calcular o hash da senha.");
    return chave;
}

struct THashSenha {
    int Iteracoes;
    std::string Sal, Hash;
};

std::optional<THashSenha> Ler(std::string_view linha) {
    const std::vector<std::string> partes = DividirTexto(Trim(linha), "$");
    // At most nine digits reach stoll, so the conversion cannot overflow; the range test then
    // narrows 999999999 down to a refusal.
    if (partes.size() != 4 || partes[0] != kPrefixo || !ContemSoDigitos(partes[1]) || partes[1].size() > 9)
        return std::nullopt;
    const long long it = std::stoll(partes[1]);
    if (it < kIteracoesMinimasSenha || it > kIteracoesMaximas) return std::nullopt;
    try {
        THashSenha h{static_cast<int>(it), Base64Decode(partes[2]), Base64Decode(partes[3])};
        // The salt may be longer than 16 bytes, but the hash must be exactly 32, because
        // VerificarHashSenha compares that many bytes without looking at the length again.
        if (h.Sal.size() < kTamanhoSal || h.Hash.size() != kTamanhoHash) return std::nullopt;
        return h;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::string GerarHashSenha(std::string_view senha, int iteracoes) {
    if (iteracoes < kIteracoesMinimasSenha || iteracoes > kIteracoesMaximas)
        throw std::invalid_argument("Número de iterações fora da faixa aceita.");
    std::string sal(kTamanhoSal, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(sal.data()), static_cast<int>(sal.size())) != 1)
        throw std::runtime_error("Falha ao gerar o sal da senha.");
    return std::string(kPrefixo) + "$" + std::to_string(iteracoes) + "$" + Base64Encode(sal) + "$" +
           Base64Encode(Derivar(senha, sal, iteracoes));
}

bool HashSenhaValido(std::string_view linha) { return Ler(linha).has_value(); }

bool VerificarHashSenha(std::string_view senha, std::string_view linha) {
    const auto h = Ler(linha);
    if (!h) return false;
    // Salt and count come from the line, so a line made with 300000 iterations still verifies when
    // the default is 200000.
    const std::string calculado = Derivar(senha, h->Sal, h->Iteracoes);
    return CRYPTO_memcmp(calculado.data(), h->Hash.data(), kTamanhoHash) == 0;
}

}  // namespace pdv
