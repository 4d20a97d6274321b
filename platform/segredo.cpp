/*
 * Encrypts short texts into a marked, printable form and opens them again with a key kept in a
 * file. Both directions get the key through Chave, which resolves the current path, looks in a
 * per-path cache and only then reads or creates the file. One mutex guards both the configured
 * path and the cache. Failures in the cipher or in reading and storing the key file are raised as
 * ESegredoErro.
 */
#include "platform/segredo.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/relogio.h"

namespace pdv {

namespace {

// Sizes in bytes. A 5-byte secret becomes 12 + 5 + 16 = 33 bytes, which is 44 Base64 characters
// after the marker.
constexpr size_t kTamChave = 32, kTamNonce = 12, kTamTag = 16;

std::mutex g_mu;
std::string g_arquivo;
std::map<std::string, std::string> g_chaves;  // key file -> key

using Ctx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

[[noreturn]] void ErroChave(const std::string& caminho, const std::string& motivo) {
    throw ESegredoErro("Arquivo de chave de segredos \"" + caminho + "\": " + motivo);
}

std::string LerChave(const std::string& caminho) {
    std::string k;
    try {
        k = LerArquivoBinario(caminho);
    } catch (const std::exception& e) {
        ErroChave(caminho, e.what());
    }
    // A truncated or foreign file is refused here, before its content can reach the cipher, which
    // reads exactly 32 bytes of key.
    if (k.size() != kTamChave) ErroChave(caminho, "tamanho inválido");
    return k;
}

// Made in a private temporary file and linked into place, so two processes
// starting at once end up with the same key.
std::string CriarOuLerChave(const std::string& caminho) {
    if (::access(caminho.c_str(), F_OK) == 0) return LerChave(caminho);
    // The temporary name extends the final path, so both are in the same directory, as a hard link
    // needs a single file system.
    const std::string temp = caminho + ".tmp" + ParaHex(BytesAleatorios(6));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) ErroChave(caminho, std::strerror(errno));
    const std::string k = BytesAleatorios(kTamChave);
    // A short write counts as failure, and the data is flushed before the final name exists.
    const bool ok = ::write(fd, k.data(), k.size()) == static_cast<ssize_t>(k.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(temp.c_str());
        ErroChave(caminho, "falha ao gravar");
    }
    // link fails with EEXIST when the name is already taken, whereas rename would replace a key
    // another process may already be using.
    const int r = ::link(temp.c_str(), caminho.c_str());
    // Saved at once, since unlink may overwrite errno.
    const int err = errno;
    ::unlink(temp.c_str());
    if (r != 0 && err != EEXIST) ErroChave(caminho, std::strerror(err));
    // On EEXIST another process won the race; its key is read and the one made here is dropped.
    return r == 0 ? k : LerChave(caminho);
}

std::string Chave() {
    const std::string caminho = ArquivoChaveSegredo();
    // Taken only after the path is known, because ArquivoChaveSegredo locks the same non-recursive
    // mutex. It stays held during creation, so threads of this process do not create the key
    // twice.
    std::lock_guard l(g_mu);
    auto it = g_chaves.find(caminho);
    if (it != g_chaves.end()) return it->second;
    std::string k = CriarOuLerChave(caminho);
    // Cached until the process ends: a key file replaced on disk is not noticed before a restart.
    g_chaves[caminho] = k;
    return k;
}

const unsigned char* U(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* U(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

}  // namespace

void DefinirArquivoChaveSegredo(const std::string& caminho) {
    std::lock_guard l(g_mu);
    // Keys already cached stay under their own paths; values protected with the previous file's
    // key do not open with a different one.
    g_arquivo = caminho;
}

std::string ArquivoChaveSegredo() {
    {
        std::lock_guard l(g_mu);
        if (!g_arquivo.empty()) return g_arquivo;
    }
    return PathApp() + "chave_segredos.bin";
}

bool SegredoProtegido(std::string_view valor) {
    return valor.substr(0, kMarcaSegredo.size()) == kMarcaSegredo;
}

std::string ProtegerSegredo(std::string_view claro) {
    if (claro.empty()) return std::string();
    const std::string chave = Chave();
    // A fresh nonce for each call, as GCM must not reuse one under the same key. The same text
    // thus gives a different result each time, so protected values cannot be compared for
    // equality.
    std::string out = BytesAleatorios(kTamNonce);
    out.resize(kTamNonce + claro.size() + kTamTag);
    Ctx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int n = 0, fim = 0;
    // The order matters: cipher first, then the nonce length, then key and nonce. The tag can be
    // fetched only after the final step.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kTamNonce, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, U(chave), U(out)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), U(out) + kTamNonce, &n, U(claro), static_cast<int>(claro.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), U(out) + kTamNonce + n, &fim) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTamTag, U(out) + kTamNonce + claro.size()) != 1)
        throw ESegredoErro("Falha ao proteger o segredo");
    return std::string(kMarcaSegredo) + Base64Encode(out);
}

std::string DesprotegerSegredo(std::string_view valor) {
    if (!SegredoProtegido(valor)) return std::string(valor);
    std::string dados;
    try {
        dados = Base64Decode(valor.substr(kMarcaSegredo.size()));
    } catch (const std::exception&) {
        throw ESegredoErro("Segredo protegido inválido");
    }
    // Also keeps the subtraction below from wrapping around; exactly 28 bytes means an empty text.
    if (dados.size() < kTamNonce + kTamTag) throw ESegredoErro("Segredo protegido inválido");
    const std::string chave = Chave();
    const size_t tam = dados.size() - kTamNonce - kTamTag;
    std::string claro(tam, '\0');
    std::string tag = dados.substr(kTamNonce + tam);
    Ctx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int n = 0, fim = 0;
    // DecryptUpdate writes text before anything is verified; the tag is checked only in
    // DecryptFinal_ex, so it must be set before that call.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kTamNonce, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, U(chave), U(dados)) == 1 &&
        EVP_DecryptUpdate(ctx.get(), U(claro), &n, U(dados) + kTamNonce, static_cast<int>(tam)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTamTag, U(tag)) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), U(claro) + n, &fim) == 1;
    if (!ok) {
        // The buffer may hold unverified text by now, so it is wiped before the error leaves.
        OPENSSL_cleanse(claro.data(), claro.size());
        throw ESegredoErro("Segredo protegido adulterado ou de outra instalação");
    }
    return claro;
}

}  // namespace pdv
