/*
 * Resolves where the program keeps its files and reads and writes them through POSIX calls.
 * Relative and Windows-style paths hang from one application folder, which is settled once and
 * then kept with the drive roots under a single mutex. Text passes from raw bytes through
 * detection of its encoding to UTF-8, while whole-file writes go to a temporary file that is then
 * renamed over the target. Most failures surface as std::runtime_error carrying the path and the
 * system's reason.
 */
#include "platform/arquivos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/codificacao.h"
#include "platform/errors.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace fs = std::filesystem;

namespace pdv {

namespace {

// Guards both g_pathApp and g_raizes. It is not recursive, so code holding it must not call
// PathApp.
std::mutex g_mu;
std::optional<std::string> g_pathApp;
// Keys are upper-case drive letters and values end in "/". A letter that is absent uses the
// default folder under PathApp.
std::map<char, std::string> g_raizes;

// The folder need not exist: ".." is resolved on the text alone, without following links. With
// /opt as the current folder, "dados/../x" gives "/opt/x/".
std::string Absoluta(const std::string& pasta) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(pasta), ec);
    if (ec) p = fs::path(pasta);
    return IncluirBarra(p.lexically_normal().string());
}

// An empty option or variable counts as not given, and the next source is tried.
std::string PathAppPadrao(const char* opcao) {
    if (opcao && *opcao) return Absoluta(opcao);
    const char* env = std::getenv("PDV_APP_DIR");
    if (env && *env) return Absoluta(env);
    return PastaExecutavel();
}

// The error number comes in as an argument because a close or unlink made before the call may
// change errno.
[[noreturn]] void ErroArquivo(const char* acao, const std::string& caminho, int err) {
    throw std::runtime_error(std::string("Não foi possível ") + acao + " o arquivo \"" + caminho +
                             "\": " + std::strerror(err));
}

// UTF-16 after its byte-order mark; a lone surrogate becomes U+FFFD.
std::string Utf16ParaUtf8(std::string_view b, bool bigEndian) {
    std::string out;
    auto unidade = [&](size_t i) -> uint32_t {
        const auto x = static_cast<unsigned char>(b[i]), y = static_cast<unsigned char>(b[i + 1]);
        return bigEndian ? (x << 8 | y) : (y << 8 | x);
    };
    // Steps by whole two-byte units, so an odd last byte is dropped.
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        uint32_t u = unidade(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
            const uint32_t v = unidade(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra step of 2 skips the second unit, which would otherwise come
                // out as U+FFFD.
                AnexarUtf8(out, static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00)));
                i += 2;
                continue;
            }
        }
        AnexarUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? U'\uFFFD' : static_cast<char32_t>(u));
    }
    return out;
}

// Position and length of the encoding value of a leading XML declaration.
std::optional<std::pair<size_t, size_t>> EncodingDeclarado(std::string_view t) {
    // The declaration must start at the first byte, so any byte-order mark has to be gone by now.
    // For <?xml version="1.0" encoding="UTF-8"?> the result is position 30, length 5, without the
    // quotes.
    if (t.substr(0, 5) != "<?xml") return std::nullopt;
    const size_t fim = t.find("?>");
    if (fim == std::string_view::npos) return std::nullopt;
    const std::string_view decl = t.substr(0, fim);
    size_t p = decl.find("encoding");
    if (p == std::string::npos) return std::nullopt;
    p = decl.find_first_of("\"'", p);
    if (p == std::string::npos) return std::nullopt;
    const size_t q = decl.find(decl[p], p + 1);
    if (q == std::string::npos) return std::nullopt;
    return std::make_pair(p + 1, q - p - 1);
}

std::string DeclararUtf8(std::string texto) {
    if (auto e = EncodingDeclarado(texto)) texto.replace(e->first, e->second, "UTF-8");
    return texto;
}

}  // namespace

std::string PastaExecutavel() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return IncluirBarra(fs::current_path().string());
    return IncluirBarra(exe.parent_path().string());
}

// When the option is repeated the last one wins, and a final "--app-dir" with no folder after it
// is ignored.
void InicializarPathApp(int argc, const char* const* argv) {
    const char* opcao = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--app-dir" && i + 1 < argc) {
            opcao = argv[++i];
        } else if (a.substr(0, 10) == "--app-dir=") {
            opcao = argv[i] + 10;
        }
    }
    std::string p = PathAppPadrao(opcao);
    std::lock_guard l(g_mu);
    g_pathApp = p;
}

std::string PathApp() {
    std::lock_guard l(g_mu);
    // Settled on first use if start-up did not do it; later changes to the environment variable
    // have no effect.
    if (!g_pathApp) g_pathApp = PathAppPadrao(nullptr);
    return *g_pathApp;
}

void DefinirPathApp(const std::string& pasta) {
    // The folder is created before the value is stored, so a failure raises and leaves the former
    // path in force.
    std::string p = GarantirPasta(Absoluta(pasta));
    std::lock_guard l(g_mu);
    g_pathApp = p;
}

std::string IncluirBarra(std::string_view pasta) {
    std::string r(pasta);
    if (r.empty() || r.back() != '/') r += '/';
    return r;
}

std::string JuntarCaminho(std::string_view a, std::string_view b) {
    // An empty first part returns the second untouched, with any leading "/" kept; otherwise those
    // slashes go, so "a/" and "/b" give "a/b".
    if (a.empty()) return std::string(b);
    while (!b.empty() && b.front() == '/') b.remove_prefix(1);
    return IncluirBarra(a) + std::string(b);
}

std::string GarantirPasta(const std::string& pasta) {
    std::error_code ec;
    fs::create_directories(pasta, ec);
    // An error is ignored when the folder is there all the same.
    if (ec && !fs::is_directory(pasta))
        throw std::runtime_error("Não foi possível criar a pasta \"" + pasta + "\": " + ec.message());
    return IncluirBarra(pasta);
}

std::string PastaApp(std::string_view sub) { return GarantirPasta(JuntarCaminho(PathApp(), sub)); }

bool NomeArquivoSeguro(std::string_view nome) {
    // The explicit length 3 keeps the NUL in the set of refused characters; a plain literal would
    // end before it. Two dots are refused anywhere, so "a..b" fails too.
    return !nome.empty() && nome.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           nome.find("..") == std::string_view::npos;
}

void ChecarNomeArquivo(std::string_view nome) {
    if (!NomeArquivoSeguro(nome)) {
        std::string mostrado;
        // A NUL is shown as "?", since it would cut the message short where it is read as a C
        // string.
        for (char c : nome) mostrado += c == '\0' ? '?' : c;
        throw std::runtime_error("Nome de arquivo inválido: \"" + mostrado + "\"");
    }
}

bool DigitosDeTamanho(std::string_view texto, size_t n) {
    if (texto.size() != n) return false;
    for (char c : texto)
        if (c < '0' || c > '9') return false;
    return true;
}

void ChecarDigitos(std::string_view texto, size_t n, std::string_view oque) {
    if (!DigitosDeTamanho(texto, n))
        throw std::runtime_error(std::string(oque) + " inválido: \"" + std::string(texto.substr(0, 60)) +
                                 "\" (esperados " + std::to_string(n) + " dígitos)");
}

namespace {

bool DeclaraUtf8(std::string_view t) {
    // Only the first 512 bytes are searched, so a declaration that closes later than that does not
    // count.
    const auto e = EncodingDeclarado(t.substr(0, 512));
    return e && IgualSemCaixa(t.substr(e->first, e->second), "utf-8");
}

}  // namespace

void ConferirUtf8Declarado(std::string_view texto) {
    if (!DeclaraUtf8(texto)) return;
    const std::size_t p = PosicaoUtf8Invalida(texto);
    if (p != std::string_view::npos)
        throw EConvertError("Texto declarado como UTF-8 com byte inválido na posição " +
                            std::to_string(p + 1) + " (0x" + ParaHex(texto.substr(p, 1), true) + ")");
}

// The order of the tests matters. Marks come first because they settle the encoding, and a UTF-8
// declaration is believed even if some bytes are invalid; ConferirUtf8Declarado is the check that
// refuses those. Windows-1252 comes last, as the fallback for undeclared text that is not valid
// UTF-8.
std::string TextoParaUtf8(std::string_view b) {
    if (b.substr(0, 3) == "\xEF\xBB\xBF") return std::string(b.substr(3));
    if (b.substr(0, 2) == "\xFF\xFE") return DeclararUtf8(Utf16ParaUtf8(b.substr(2), false));
    if (b.substr(0, 2) == "\xFE\xFF") return DeclararUtf8(Utf16ParaUtf8(b.substr(2), true));
    if (DeclaraUtf8(b)) return std::string(b);
    if (Utf8Valido(b)) return std::string(b);
    return DeclararUtf8(Win1252ParaUtf8(b));
}

std::string LerArquivoBinario(const std::string& caminho) {
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ErroArquivo("ler", caminho, errno);
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before any data came; it is simply tried again.
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            ErroArquivo("ler", caminho, err);
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

std::string LerArquivoTexto(const std::string& caminho) { return TextoParaUtf8(LerArquivoBinario(caminho)); }

// Links are followed, and a folder or device gives false.
bool ArquivoExiste(const std::string& caminho) {
    struct stat st {};
    return ::stat(caminho.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ProcurarSemCaixa(const std::string& base, const std::string& relativo) {
    namespace fs = std::filesystem;
    fs::path atual(base);
    std::error_code ec;
    for (const std::string& parte : DividirTexto(relativo, "/")) {
        if (parte.empty()) continue;
        if (fs::exists(atual / parte, ec)) {
            atual /= parte;
            continue;
        }
        bool achou = false;
        // A folder that cannot be listed sets ec, which skips the loop and leads to the empty
        // result. If several names differ only by case, the first one listed is taken.
        for (fs::directory_iterator it(atual, ec), fim; !ec && it != fim; it.increment(ec))
            if (IgualSemCaixa(it->path().filename().string(), parte)) {
                atual = it->path();
                achou = true;
                break;
            }
        if (!achou) return {};
    }
    return atual.string();
}

namespace {

// Closes the descriptor itself before raising, so a caller must not close it again after a
// failure.
void EscreverTudo(int fd, std::string_view dados, const std::string& caminho) {
    while (!dados.empty()) {
        const ssize_t n = ::write(fd, dados.data(), dados.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            ErroArquivo("gravar", caminho, err);
        }
        // write may accept only part of the data: if 4096 of 10000 bytes go out, the loop
        // continues with the other 5904.
        dados.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

void GravarArquivo(const std::string& caminho, std::string_view dados) {
    // The temporary file sits beside the target because a rename cannot cross file systems. The
    // random suffix and O_EXCL keep two writers from sharing one.
    const std::string temp = caminho + ".tmp" + ParaHex(BytesAleatorios(6));
    mode_t modo = 0666;
    struct stat st {};
    const bool existia = ::stat(caminho.c_str(), &st) == 0;
    if (existia) modo = st.st_mode & 07777;
    // A replacement stays private to the owner until its content is written, then fchmod gives it
    // the old file's mode, which the umask does not alter. A new file gets 0666 less the umask.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existia ? 0600 : modo);
    if (fd < 0) ErroArquivo("gravar", caminho, errno);
    EscreverTudo(fd, dados, caminho);
    if (existia) ::fchmod(fd, modo);
    // The data is flushed before the rename; otherwise a crash could leave the final name on a
    // file whose content never reached the disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        ErroArquivo("gravar", caminho, err);
    }
    if (::rename(temp.c_str(), caminho.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        ErroArquivo("gravar", caminho, err);
    }
}

void AcrescentarArquivo(const std::string& caminho, std::string_view dados) {
    const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) ErroArquivo("gravar", caminho, errno);
    // Logs are what this writes, and they may hold receipts: a file left
    // readable by others (an older run, a wider umask) is closed to them.
    struct stat st {};
    // Drops the group and other bits and keeps the owner's: 0644 becomes 0600.
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 0700);
    EscreverTudo(fd, dados, caminho);
    ::close(fd);
}

void DefinirRaizUnidade(char letra, const std::string& pasta) {
    const char l = static_cast<char>(std::toupper(static_cast<unsigned char>(letra)));
    std::lock_guard lk(g_mu);
    if (pasta.empty())
        g_raizes.erase(l);
    else
        g_raizes[l] = IncluirBarra(pasta);
}

// With no root set for C, "C:\Pag\resp" becomes PathApp + "C/Pag/resp", and "REQ\a.txt" becomes
// PathApp + "REQ/a.txt". The slash after the drive is optional, so "C:resp" also starts at the
// drive's root. Nothing is created or looked up on disk.
std::string MapearCaminhoWindows(std::string_view c) {
    if (c.empty() || c.front() == '/') return std::string(c);
    std::string resto;
    char unidade = 0;
    if (c.size() >= 2 && std::isalpha(static_cast<unsigned char>(c[0])) && c[1] == ':') {
        unidade = static_cast<char>(std::toupper(static_cast<unsigned char>(c[0])));
        c.remove_prefix(2);
    } else if (c.front() == '\\') {
        unidade = 'C';
    }
    while (unidade && !c.empty() && (c.front() == '\\' || c.front() == '/')) c.remove_prefix(1);
    for (char ch : c) resto += ch == '\\' ? '/' : ch;
    if (!unidade) return PathApp() + resto;
    std::string raiz;
    {
        // The lock ends with this block because PathApp, called just below, takes the same mutex
        // and would deadlock.
        std::lock_guard lk(g_mu);
        auto it = g_raizes.find(unidade);
        if (it != g_raizes.end()) raiz = it->second;
    }
    if (raiz.empty()) raiz = PathApp() + std::string(1, unidade) + "/";
    return raiz + resto;
}

}  // namespace pdv
