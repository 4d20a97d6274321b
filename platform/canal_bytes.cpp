/*
 * Moves bytes from a descriptor into FBuffer and lets the read forms cut their results from its
 * front. A public read clears the last error, fixes one deadline and calls Receber until the
 * buffer holds enough. Failures pass through Falha, which records them and then, if ElevarErros is
 * on, throws; otherwise the read returns an empty result and the caller looks at UltimoErro.
 */
#include "platform/canal_bytes.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/relogio.h"

namespace pdv {

long long TCanalBytes::AgoraMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TCanalBytes::~TCanalBytes() {
    if (FFd >= 0) ::close(FFd);
}

void TCanalBytes::Fechar() {
    if (FFd < 0) return;
    ::close(FFd);
    // The channel is already closed and its buffer empty when the callback runs; FNome is kept for
    // messages.
    FFd = -1;
    FBuffer.clear();
    Status(TCanalStatusMotivo::Fechar, FNome);
}

void TCanalBytes::Falha(int codigo, const std::string& mensagem) {
    // Recorded before the throw, so UltimoErro is also right inside a catch block.
    FUltimoErro = codigo;
    FUltimoErroDescricao = mensagem;
    if (ElevarErros) throw ECanalErro(mensagem, codigo);
}

void TCanalBytes::FalhaSistema(int codigo, const std::string& acao) {
    Falha(codigo, acao + ": " + std::strerror(codigo));
}

void TCanalBytes::LimparErro() {
    FUltimoErro = 0;
    FUltimoErroDescricao.clear();
}

void TCanalBytes::Status(TCanalStatusMotivo motivo, const std::string& valor) {
    if (OnStatus) OnStatus(*this, motivo, valor);
}

bool TCanalBytes::Aguardar(short eventos, int timeoutMs) {
    pollfd p{FFd, eventos, 0};
    for (;;) {
        const int r = ::poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) {
            FalhaSistema(errno, "Erro ao aguardar a porta " + FNome);
            return false;
        }
    }
}

void TCanalBytes::LimitarBanda(std::size_t n) {
    if (MaxBandwidth <= 0 || n == 0) return;
    // Milliseconds, rounded down: 500 bytes at 9600 bytes per second give 500 * 1000 / 9600 = 52.
    Dormir(static_cast<int64_t>(n) * 1000 / MaxBandwidth);
}

bool TCanalBytes::Receber(long long limite) {
    if (FFd < 0) {
        Falha(EBADF, "Porta " + FNome + " não está aberta");
        return false;
    }
    const long long resta = limite - AgoraMs();
    if (resta < 0 || !Aguardar(POLLIN, static_cast<int>(resta))) {
        // Aguardar also returns false after recording a poll failure. Only an error still at 0
        // means that the time ran out.
        if (FUltimoErro == 0) Falha(ETIMEDOUT, "Tempo de espera esgotado na porta " + FNome);
        return false;
    }
    char bloco[4096];
    const ssize_t n = ::read(FFd, bloco, sizeof bloco);
    if (n > 0) {
        FBuffer.append(bloco, static_cast<std::size_t>(n));
        LimitarBanda(static_cast<std::size_t>(n));
        return true;
    }
    // Nothing was appended, but this is no failure: the loops of LerBytes and LerAte test the
    // buffer and the deadline again.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (n == 0)
        Falha(ECONNRESET, "Conexão encerrada na porta " + FNome);
    else
        FalhaSistema(errno, "Erro ao ler da porta " + FNome);
    return false;
}

std::string TCanalBytes::LerBytes(int n, int timeoutMs) {
    LimparErro();
    const long long limite = AgoraMs() + timeoutMs;
    // Bytes short of `n` stay in FBuffer when the wait fails: with 6 of 10 received, the next read
    // starts with those 6.
    while (FBuffer.size() < static_cast<std::size_t>(n))
        if (!Receber(limite)) return {};
    std::string r = FBuffer.substr(0, static_cast<std::size_t>(n));
    FBuffer.erase(0, static_cast<std::size_t>(n));
    Status(TCanalStatusMotivo::Ler, r);
    return r;
}

std::string TCanalBytes::LerAte(const std::string& terminador, int timeoutMs) {
    LimparErro();
    // An empty terminator would match at position 0 without any data.
    if (terminador.empty()) return LerPacote(timeoutMs);
    const long long limite = AgoraMs() + timeoutMs;
    std::size_t p;
    while ((p = FBuffer.find(terminador)) == std::string::npos)
        if (!Receber(limite)) return {};
    std::string r = FBuffer.substr(0, p);
    // With "AB\r\nCD" buffered and "\r\n" as terminator, p is 2, "AB" is returned, 4 bytes go and
    // "CD" stays.
    FBuffer.erase(0, p + terminador.size());
    Status(TCanalStatusMotivo::Ler, r);
    return r;
}

std::string TCanalBytes::LerPacote(int timeoutMs) {
    LimparErro();
    if (FBuffer.empty() && !Receber(AgoraMs() + timeoutMs)) return {};
    // Take what is already waiting behind the first bytes as well.
    while (PendentesNoDescritor() > 0)
        if (!Receber(AgoraMs())) break;
    std::string r;
    r.swap(FBuffer);
    Status(TCanalStatusMotivo::Ler, r);
    return r;
}

std::uint8_t TCanalBytes::LerByte(int timeoutMs) {
    const std::string r = LerBytes(1, timeoutMs);
    // With ElevarErros off, 0 can be a received byte or a failure; UltimoErro tells them apart.
    return r.empty() ? 0 : static_cast<std::uint8_t>(r[0]);
}

int TCanalBytes::PendentesNoDescritor() {
    int n = 0;
    if (FFd >= 0 && ::ioctl(FFd, FIONREAD, &n) != 0) {
        FalhaSistema(errno, "Erro ao consultar a porta " + FNome);
        n = 0;
    }
    return n;
}

int TCanalBytes::BytesEsperando() { return PendentesNoDescritor() + static_cast<int>(FBuffer.size()); }

void TCanalBytes::DescartarEntrada() {
    FBuffer.clear();
    if (FFd < 0) return;
    char lixo[4096];
    // Ends when read returns 0 or -1, so the descriptor must be set up to return at once when
    // nothing waits.
    while (::read(FFd, lixo, sizeof lixo) > 0) {
    }
}

}  // namespace pdv
