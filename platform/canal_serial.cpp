/*
 * Opens a serial device, puts it in raw mode and writes to it under one deadline per call; reading
 * comes from the base class. Conectar opens the descriptor and applies default settings through
 * Configurar, which has MontarTermios build the flags before the kernel receives them. Failures go
 * through the base's Falha, which throws or merely records, so the steps here handle both
 * outcomes.
 */
#include "platform/canal_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace pdv {

namespace {

// Pairs a rate in bits per second with its termios constant, whose value need not equal the rate.
struct Velocidade {
    int baud;
    speed_t constante;
};

constexpr Velocidade kVelocidades[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

}  // namespace

void TCanalSerial::Conectar(const std::string& porta) {
    Fechar();
    LimparErro();
    FNome = porta;
    // O_NONBLOCK stays on after the open, so a write may take part of the data or fail with
    // EAGAIN; Enviar handles both.
    const int fd = ::open(porta.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        FalhaSistema(errno, "Erro ao abrir a porta " + porta);
        return;
    }
    // Must be set before Configurar, which works on FFd, and lets Fechar release the descriptor if
    // that fails.
    FFd = fd;
    try {
        Configurar(9600, 8, 'N', 0, false, false);
    } catch (...) {
        Fechar();
        throw;
    }
    // With ElevarErros off a failed Configurar only records its error. The port is closed as in
    // the catch above, and Fechar leaves the error for the caller to read.
    if (UltimoErro() != 0) {
        Fechar();
        return;
    }
    Status(TCanalStatusMotivo::Abrir, porta);
}

// Edits `t` in place and may return false with it half changed, so the caller must then drop it.
// For 7, 'E' and stop 2 it adds CS7, PARENB and CSTOPB, plus INPCK on the input side.
bool MontarTermios(termios& t, int bits, char paridade, int stop, bool softflow, bool hardflow) {
    // Raw bytes: no output processing (an LF must stay an LF in printer
    // commands), no echo, no signals, no input translation.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // The size, parity, stop and flow bits are cleared first, because the code below only adds
    // flags and old ones would mix with the new.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    // CLOCAL ignores the modem control lines, and CREAD turns the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    switch (bits) {
        case 5:
            t.c_cflag |= CS5;
            break;
        case 6:
            t.c_cflag |= CS6;
            break;
        case 7:
            t.c_cflag |= CS7;
            break;
        case 8:
            t.c_cflag |= CS8;
            break;
        default:
            return false;
    }
    switch (paridade) {
        case 'N':
            break;
        case 'O':
            t.c_cflag |= PARENB | PARODD;
            break;
        case 'E':
            t.c_cflag |= PARENB;
            break;
        case 'M':
            // CMSPAR makes the parity bit constant: 1 (mark) with PARODD, 0 (space) without it.
            t.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case 'S':
            t.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            return false;
    }
    if (paridade != 'N') t.c_iflag |= INPCK;
    // termios has no one and a half stop bits; the UART uses it for 5 data
    // bits when CSTOPB is set.
    if (stop != 0) t.c_cflag |= CSTOPB;
    if (softflow) t.c_iflag |= IXON | IXOFF;
    if (hardflow) t.c_cflag |= CRTSCTS;
    // With both at 0 a read does not wait for bytes; the waiting is done by poll in Aguardar.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return true;
}

void TCanalSerial::Configurar(int baud, int bits, char paridade, int stop, bool softflow, bool hardflow) {
    LimparErro();
    termios t{};
    // Starts from the port's current settings, so fields that MontarTermios does not touch keep
    // their values.
    if (::tcgetattr(FFd, &t) != 0) {
        FalhaSistema(errno, "Erro ao ler a configuração da porta " + FNome);
        return;
    }
    if (!MontarTermios(t, bits, paridade, stop, softflow, hardflow)) {
        Falha(EINVAL, "Configuração inválida da porta " + FNome + ": " + std::to_string(bits) + paridade);
        return;
    }
    // 0 marks a rate missing from the table, such as 250000, which then takes the DefinirBaudLivre
    // path below.
    speed_t constante = 0;
    for (const auto& v : kVelocidades)
        if (v.baud == baud) constante = v.constante;
    // A rate without a constant is set through termios2 after the rest; until
    // then the port keeps a valid constant (glibc refuses the free-rate flag).
    ::cfsetispeed(&t, constante != 0 ? constante : B38400);
    ::cfsetospeed(&t, constante != 0 ? constante : B38400);
    if (::tcsetattr(FFd, TCSANOW, &t) != 0) {
        FalhaSistema(errno, "Erro ao configurar a porta " + FNome);
        return;
    }
    if (constante == 0) {
        if (baud < 50 || baud > 4000000) {
            Falha(EINVAL, "Velocidade inválida: " + std::to_string(baud));
            return;
        }
        // Has to follow tcsetattr, which would otherwise put the placeholder rate back over the
        // free one.
        if (const int e = DefinirBaudLivre(FFd, baud); e != 0) {
            FalhaSistema(e, "Erro ao configurar a velocidade da porta " + FNome);
            return;
        }
    }
    Status(TCanalStatusMotivo::Configurar,
           std::to_string(baud) + "," + std::to_string(bits) + "," + paridade + "," + std::to_string(stop));
}

void TCanalSerial::Linha(int bit, bool ligado, const char* nome) {
    LimparErro();
    // TIOCMBIS sets and TIOCMBIC clears just the bits in the mask, so changing RTS leaves DTR
    // alone.
    if (::ioctl(FFd, ligado ? TIOCMBIS : TIOCMBIC, &bit) != 0)
        FalhaSistema(errno, std::string("Erro ao mudar a linha ") + nome + " da porta " + FNome);
}

bool TCanalSerial::LerLinha(int bit, const char* nome) {
    LimparErro();
    int linhas = 0;
    if (::ioctl(FFd, TIOCMGET, &linhas) != 0) {
        FalhaSistema(errno, std::string("Erro ao ler a linha ") + nome + " da porta " + FNome);
        // Also the answer on failure when ElevarErros is off; UltimoErro tells it from a line that
        // is down.
        return false;
    }
    return (linhas & bit) != 0;
}

void TCanalSerial::SetRTS(bool ligado) { Linha(TIOCM_RTS, ligado, "RTS"); }
void TCanalSerial::SetDTR(bool ligado) { Linha(TIOCM_DTR, ligado, "DTR"); }
bool TCanalSerial::CTS() { return LerLinha(TIOCM_CTS, "CTS"); }
bool TCanalSerial::DSR() { return LerLinha(TIOCM_DSR, "DSR"); }

int TCanalSerial::Enviar(const std::string& dados) {
    LimparErro();
    if (FFd < 0) {
        Falha(EBADF, "Porta " + FNome + " não está aberta");
        return 0;
    }
    const long long limite = AgoraMs() + DeadlockTimeout;
    std::size_t enviados = 0;
    while (enviados < dados.size()) {
        const long long resta = limite - AgoraMs();
        // Running out of time records no error; the caller sees it in the count, for example 100
        // returned for 300 bytes given.
        if (resta < 0 || !Aguardar(POLLOUT, static_cast<int>(resta))) break;
        const ssize_t n = ::write(FFd, dados.data() + enviados, dados.size() - enviados);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            FalhaSistema(errno, "Erro ao enviar dados para a porta " + FNome);
            break;
        }
        // A write may take fewer bytes than offered; the next round continues after them.
        enviados += static_cast<std::size_t>(n);
        LimitarBanda(static_cast<std::size_t>(n));
    }
    // Reports only the part the port accepted, which may be empty.
    Status(TCanalStatusMotivo::Escrever, dados.substr(0, enviados));
    return static_cast<int>(enviados);
}

void TCanalSerial::Limpar() {
    LimparErro();
    if (FFd < 0) return;
    if (::tcflush(FFd, TCIOFLUSH) != 0) FalhaSistema(errno, "Erro ao limpar a porta " + FNome);
    // tcflush empties the kernel queues but cannot reach bytes already moved to FBuffer; this
    // clears those too.
    DescartarEntrada();
    Status(TCanalStatusMotivo::Limpar, FNome);
}

}  // namespace pdv
