/*
 * Text conversion, hashing and file access on which the commands and the state folder rest.
 * Settings travel as key=value lines: LerValores parses what LerArquivo returns, and GravarValores
 * escapes them and hands them to GravarArquivo, which replaces the file in one step. Failures to
 * open, write, rename or lock throw with the system's reason, and Executar turns that into an
 * answer. A PastaEstado holds an exclusive lock from construction to destruction, so a read,
 * change and write sequence on the folder needs one alive throughout.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "nucleo.h"

namespace satsim {

std::string Base64(std::string_view dados) {
    // Four characters per started group of three bytes, plus one for the terminator
    // EVP_EncodeBlock writes. Four bytes need 9, and the resize then cuts it to 8.
    std::string r(4 * ((dados.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()),
                        reinterpret_cast<const unsigned char*>(dados.data()), static_cast<int>(dados.size()));
    r.resize(static_cast<size_t>(n));
    return r;
}

// Returns the 32 raw bytes, which may include zeros; use Sha256Hex where text is needed.
std::string Sha256(std::string_view dados) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(dados.data(), dados.size(), md, &n, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(md), n);
}

std::string Sha256Hex(std::string_view dados) {
    static const char* hex = "0123456789abcdef";
    std::string r;
    for (const char c : Sha256(dados)) {
        // Made unsigned before the shift, as a negative char would give an index outside the
        // table. The byte 0xAF becomes af.
        const auto b = static_cast<unsigned char>(c);
        r += hex[b >> 4];
        r += hex[b & 15];
    }
    return r;
}

std::string Aparar(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return std::string(s);
}

// Empty text is not a number here, which lets callers go on to std::stoi; the length is theirs to
// limit.
bool SoDigitos(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string Digitos(std::string_view s) {
    std::string r;
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

std::string Utf8ParaLatin1(std::string_view s) {
    std::string r;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            r += static_cast<char>(b);
            ++i;
        } else if ((b & 0xE0) == 0xC0 && i + 1 < s.size()) {
            // Joins five bits of the first byte and six of the second: C3 A3 gives E3, the letter
            // ã. Code points above FF have no single byte and become a question mark.
            const unsigned cp = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
            r += cp <= 0xFF ? static_cast<char>(cp) : '?';
            i += 2;
        } else {
            // Longer sequences and stray bytes become one question mark together with their
            // continuation bytes, so the three bytes of the euro sign give a single one.
            r += '?';
            ++i;
            while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        }
    }
    return r;
}

// Empty fields are kept, so positions stay true: a||b gives three parts, and empty text gives one
// empty part.
std::vector<std::string> Dividir(const std::string& s, char sep) {
    std::vector<std::string> r;
    std::string atual;
    for (char c : s) {
        if (c == sep) {
            r.push_back(atual);
            atual.clear();
        } else {
            atual += c;
        }
    }
    r.push_back(atual);
    return r;
}

// Pads but doesn't cut: 42 in six digits is 000042, while 1234567 keeps its seven.
std::string Zeros(long long n, int digitos) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", digitos, n);
    return buf;
}

// Writes the same 14-digit form that Agora accepts for the fixed clock.
std::string Carimbo(const std::tm& t) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

std::string LerArquivo(const std::string& caminho, bool* existe) {
    std::ifstream in(caminho, std::ios::binary);
    // Lets a caller tell a missing file from an empty one, since both return empty text.
    if (existe) *existe = static_cast<bool>(in);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

[[noreturn]] void Falhar(const std::string& acao, const std::string& caminho) {
    throw std::runtime_error("SAT simulado: não foi possível " + acao + " " + caminho + ": " +
                             std::strerror(errno));
}

// Repeats until all bytes are out, because write may accept only part of them. On failure it
// closes the descriptor itself, so callers must not close it again.
void EscreverTudo(int fd, std::string_view dados, const std::string& caminho) {
    while (!dados.empty()) {
        const ssize_t n = ::write(fd, dados.data(), dados.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            Falhar("gravar", caminho);
        }
        dados.remove_prefix(static_cast<size_t>(n));
    }
}

// Keeps a value on one line. The backslash is escaped as well, or a literal backslash followed by
// n would come back as a line break.
std::string Escapar(const std::string& v) {
    std::string r;
    for (char c : v) {
        if (c == '\\')
            r += "\\\\";
        else if (c == '\n')
            r += "\\n";
        else if (c == '\r')
            r += "\\r";
        else
            r += c;
    }
    return r;
}

std::string Desescapar(const std::string& v) {
    std::string r;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            const char c = v[++i];
            // An unknown escape gives the character itself, and a lone backslash at the end of the
            // value is kept.
            r += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            r += v[i];
        }
    }
    return r;
}

}  // namespace

void GravarArquivo(const std::string& caminho, std::string_view dados) {
    // The temporary file sits beside the target, so the rename stays within one file system and
    // readers find either the old content or the new. The process id keeps two processes from
    // sharing it.
    const std::string tmp = caminho + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) Falhar("criar", tmp);
    EscreverTudo(fd, dados, tmp);
    ::fsync(fd);
    ::close(fd);
    if (::rename(tmp.c_str(), caminho.c_str()) != 0) Falhar("renomear", tmp);
}

void AcrescentarArquivo(const std::string& caminho, std::string_view dados) {
    // Adds in place, without a temporary file, so existing content isn't rewritten.
    const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) Falhar("abrir", caminho);
    EscreverTudo(fd, dados, caminho);
    ::close(fd);
}

Valores LerValores(const std::string& caminho) {
    Valores v;
    std::istringstream in(LerArquivo(caminho));
    std::string linha;
    while (std::getline(in, linha)) {
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        // Splits at the first equals sign, so a value may contain more of them. The key is
        // trimmed, the value is not, and a repeated key keeps its last value.
        const auto p = linha.find('=');
        if (p == std::string::npos || linha[0] == '#') continue;
        v[Aparar(linha.substr(0, p))] = Desescapar(linha.substr(p + 1));
    }
    return v;
}

// Writes only keys and values: comment lines in an existing file are lost when it is rewritten.
void GravarValores(const std::string& caminho, const Valores& valores) {
    std::string s;
    for (const auto& [k, v] : valores) s += k + "=" + Escapar(v) + "\n";
    GravarArquivo(caminho, s);
}

std::string PastaPadrao() {
    const char* env = std::getenv("PDV_SAT_SIMULADO_DIR");
    if (env && *env) return env;
    Dl_info info{};
    // Asks the loader which binary holds this very function, so the default folder lies beside the
    // library and not in the host program's working directory.
    if (dladdr(reinterpret_cast<void*>(&PastaPadrao), &info) && info.dli_fname) {
        std::string arquivo = info.dli_fname;
        const auto p = arquivo.rfind('/');
        return (p == std::string::npos ? std::string(".") : arquivo.substr(0, p)) + "/estado";
    }
    return "estado";
}

PastaEstado::PastaEstado(const std::string& caminho) : caminho_(caminho) {
    while (caminho_.size() > 1 && caminho_.back() == '/') caminho_.pop_back();
    // Creates the missing parents too.
    for (size_t p = 1; p <= caminho_.size(); ++p) {
        // Creates each prefix in turn: /a/b makes /a and then /a/b. Starting at 1 skips the root,
        // and a folder that exists is not an error.
        if (p == caminho_.size() || caminho_[p] == '/') {
            const std::string parte = caminho_.substr(0, p);
            if (::mkdir(parte.c_str(), 0700) != 0 && errno != EEXIST) Falhar("criar a pasta", parte);
        }
    }
    ::mkdir(Arquivo("sessoes").c_str(), 0700);
    // The lock has its own file because estado.txt is replaced by rename, which would leave a lock
    // on the old file behind.
    trava_ = ::open(Arquivo(".trava").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (trava_ < 0) Falhar("abrir", Arquivo(".trava"));
    // Waits until the other holder lets go, and a signal only restarts the wait. On a real failure
    // the descriptor is closed by hand, since the destructor doesn't run when a constructor
    // throws.
    while (::flock(trava_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(trava_);
            Falhar("travar", Arquivo(".trava"));
        }
    }
}

PastaEstado::~PastaEstado() {
    if (trava_ >= 0) {
        ::flock(trava_, LOCK_UN);
        ::close(trava_);
    }
}

}  // namespace satsim
