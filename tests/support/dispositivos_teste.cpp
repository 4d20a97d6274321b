/*
 * Gives device tests a peer to talk to: the master end of a pseudo-terminal, or a TCP listener on
 * loopback. Each class opens its descriptors in the constructor, offers the code under test a path
 * or a port, and moves bytes through the shared LerDe and EscreverEm. The listener needs Aceitar
 * before it can read or write. Failed writes throw, whereas reads end quietly with whatever
 * arrived.
 */
#include "tests/support/dispositivos_teste.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pdv::test {

namespace {

[[noreturn]] void Falhar(const std::string& oque) {
    throw std::runtime_error(oque + ": " + std::strerror(errno));
}

// The timeout restarts with each poll, so it bounds the silence between chunks and not the whole
// read. Timeout, end of stream and read errors all just end the loop, leaving a possibly short
// result.
std::string LerDe(int fd, std::size_t n, int timeoutMs, bool ateFechar) {
    std::string r;
    while (ateFechar || r.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) break;
        char buf[65536];
        // Asking for no more than is missing leaves later bytes queued for the next call: with n =
        // 5 and 3 held, at most 2 are read.
        const std::size_t quer = ateFechar ? sizeof buf : std::min(sizeof buf, n - r.size());
        const ssize_t k = ::read(fd, buf, quer);
        if (k <= 0) break;
        r.append(buf, static_cast<std::size_t>(k));
    }
    return r;
}

void EscreverEm(int fd, const std::string& bytes) {
    std::size_t feito = 0;
    while (feito < bytes.size()) {
        const ssize_t k = ::write(fd, bytes.data() + feito, bytes.size() - feito);
        if (k < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            Falhar("write");
        }
        feito += static_cast<std::size_t>(k);
    }
}

}  // namespace

TPseudoTerminal::TPseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) Falhar("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) Falhar("grantpt");
    slave_ = ::ptsname(master_);
    slaveAberto_ = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveAberto_ < 0) Falhar("open " + slave_);
    // The test's side stays raw too, so it sees exactly the bytes sent.
    termios t{};
    ::tcgetattr(slaveAberto_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slaveAberto_, TCSANOW, &t);
}

TPseudoTerminal::~TPseudoTerminal() {
    if (slaveAberto_ >= 0) ::close(slaveAberto_);
    if (master_ >= 0) ::close(master_);
}

void TPseudoTerminal::Escrever(const std::string& bytes) { EscreverEm(master_, bytes); }

std::string TPseudoTerminal::Ler(std::size_t n, int timeoutMs) { return LerDe(master_, n, timeoutMs, false); }

TOuvinteTCP::TOuvinteTCP() {
    ouvinte_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (ouvinte_ < 0) Falhar("socket");
    // The port stays 0, which lets the kernel choose a free one; getsockname then reads it back in
    // network byte order.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(ouvinte_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) Falhar("bind");
    if (::listen(ouvinte_, 8) != 0) Falhar("listen");
    socklen_t tam = sizeof a;
    ::getsockname(ouvinte_, reinterpret_cast<sockaddr*>(&a), &tam);
    porta_ = ntohs(a.sin_port);
}

TOuvinteTCP::~TOuvinteTCP() {
    FecharConexao();
    if (ouvinte_ >= 0) ::close(ouvinte_);
}

void TOuvinteTCP::Aceitar(int timeoutMs) {
    pollfd p{ouvinte_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        throw std::runtime_error("nenhuma conexão na porta " + std::to_string(porta_));
    // The earlier connection is dropped only once a new one is pending, so a timeout leaves it
    // open.
    FecharConexao();
    conexao_ = ::accept4(ouvinte_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conexao_ < 0) Falhar("accept");
}

void TOuvinteTCP::Escrever(const std::string& bytes) { EscreverEm(conexao_, bytes); }

std::string TOuvinteTCP::Ler(std::size_t n, int timeoutMs) { return LerDe(conexao_, n, timeoutMs, false); }

std::string TOuvinteTCP::LerAteFechar(int timeoutMs) { return LerDe(conexao_, 0, timeoutMs, true); }

void TOuvinteTCP::FecharConexao() {
    if (conexao_ >= 0) ::close(conexao_);
    // The reset to -1 makes a repeated call harmless, as when the destructor follows an explicit
    // close.
    conexao_ = -1;
}

// Binding without listening obtains a port number the kernel had free; closing the socket leaves
// nothing there to accept connections.
int PortaTCPFechada() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t tam = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &tam);
    ::close(s);
    return ntohs(a.sin_port);
}

}  // namespace pdv::test
