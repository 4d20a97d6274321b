/*
 * Opens a TCP connection and sends byte strings over a non-blocking socket, so that each wait is a
 * poll with its own limit. Conectar tries the resolved addresses in turn and leaves the first that
 * connects in FFd, which Enviar then uses. Both clear the last error first, report failures
 * through Falha or FalhaSistema, and signal Status only after success.
 */
#include "platform/cliente_tcp.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace pdv {

namespace {

// Connects one address within the time-out; 0 or the errno of the failure.
int ConectarEndereco(int fd, const addrinfo& a, int timeoutMs) {
    if (::connect(fd, a.ai_addr, a.ai_addrlen) == 0) return 0;
    if (errno != EINPROGRESS) return errno;
    pollfd p{fd, POLLOUT, 0};
    int r;
    // A signal that interrupts the poll starts the wait again with the full time-out. A limit of 0
    // or less becomes -1, which waits without end.
    do r = ::poll(&p, 1, timeoutMs > 0 ? timeoutMs : -1);
    while (r < 0 && errno == EINTR);
    if (r < 0) return errno;
    if (r == 0) return ETIMEDOUT;
    // POLLOUT also comes when the connection failed, so SO_ERROR decides; 0 there means connected.
    int erro = 0;
    socklen_t tam = sizeof erro;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &erro, &tam) != 0) return errno;
    return erro;
}

}  // namespace

void TClienteTCP::Conectar(const std::string& host, const std::string& porta) {
    Fechar();
    LimparErro();
    FNome = host + ":" + porta;
    addrinfo dicas{};
    dicas.ai_family = AF_UNSPEC;
    dicas.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    if (const int r = ::getaddrinfo(host.c_str(), porta.c_str(), &dicas, &lista); r != 0) {
        // The codes of getaddrinfo are not errno values; only EAI_SYSTEM leaves the cause in
        // errno.
        Falha(r == EAI_SYSTEM ? errno : EHOSTUNREACH,
              "Erro ao conectar em " + FNome + ": " + ::gai_strerror(r));
        return;
    }
    // Each address gets the whole time-out, and the error of the last one tried is reported.
    int erro = ECONNREFUSED;
    for (addrinfo* a = lista; a != nullptr; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            erro = errno;
            continue;
        }
        erro = ConectarEndereco(fd, *a, ConnectionTimeout);
        if (erro == 0) {
            FFd = fd;
            break;
        }
        ::close(fd);
    }
    ::freeaddrinfo(lista);
    if (FFd < 0) {
        FalhaSistema(erro, "Erro ao conectar em " + FNome);
        return;
    }
    const int um = 1;
    ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
    Status(TCanalStatusMotivo::Abrir, FNome);
}

void TClienteTCP::Enviar(const std::string& dados) {
    LimparErro();
    if (FFd < 0) {
        Falha(ENOTCONN, "Porta " + FNome + " não está aberta");
        return;
    }
    std::size_t enviados = 0;
    while (enviados < dados.size()) {
        if (!Aguardar(POLLOUT, ConnectionTimeout > 0 ? ConnectionTimeout : -1)) {
            // With UltimoErro still 0 the wait merely ran out; otherwise the code already set is
            // kept.
            if (UltimoErro() == 0) Falha(ETIMEDOUT, "Tempo de espera esgotado na porta " + FNome);
            return;
        }
        // A short send is no error: the rest goes in the next round.
        const ssize_t n = ::send(FFd, dados.data() + enviados, dados.size() - enviados, MSG_NOSIGNAL);
        // EAGAIN and EINTR mean nothing was sent, so the loop waits again with enviados unchanged.
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            FalhaSistema(errno, "Erro ao enviar dados para " + FNome);
            return;
        }
        enviados += static_cast<std::size_t>(n);
        LimitarBanda(static_cast<std::size_t>(n));
    }
    Status(TCanalStatusMotivo::Escrever, dados);
}

void TClienteTCP::Limpar() {
    LimparErro();
    DescartarEntrada();
    Status(TCanalStatusMotivo::Limpar, FNome);
}

}  // namespace pdv
