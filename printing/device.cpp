/*
 * Drives one output device that may be a serial line, a TCP socket, a print queue, a parallel
 * port, a plain file or a set of hooks. The port text is classified first, and the resulting type
 * then picks the branch taken by activation and sending, while reads and status calls go to the
 * serial or socket channel or to the hooks. Line settings are kept in fields and pushed to the
 * serial channel when it is open, so they can be set before or after activation. The port can only
 * change while the device is inactive. Channel errors are mostly rethrown as the device's own
 * communication exception.
 */
#include "printing/device.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/arquivos.h"
#include "platform/componente.h"
#include "platform/data_hora.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

const char* Logico(bool v) { return v ? "True" : "False"; }

// "COM" or "LPT" followed by digits only: its number, else 0.
int NumeroDaPorta(const std::string& maiusculo, const char* prefixo) {
    // The prefix is taken to be three characters long, and the limit of six leaves room for at
    // most three digits. "COM12" gives 12, while "COM" alone, "COM1234" and "COM1A" give 0.
    if (!IniciaCom(maiusculo, prefixo) || maiusculo.size() == 3 || maiusculo.size() > 6) return 0;
    int n = 0;
    for (std::size_t i = 3; i < maiusculo.size(); ++i) {
        if (maiusculo[i] < '0' || maiusculo[i] > '9') return 0;
        // Builds the number digit by digit: for "COM12", n goes 0, 1, 12.
        n = n * 10 + (maiusculo[i] - '0');
    }
    return n;
}

// The Linux device a Windows-style port name stands for: COMn (also written
// \\.\COMn) is /dev/ttyS(n-1), LPTn is /dev/lp(n-1), \\.\name is /dev/name;
// anything else is taken as a path.
std::string CaminhoDoDispositivo(const std::string& porta) {
    std::string nome = IniciaCom(porta, "\\\\.\\") ? porta.substr(4) : porta;
    const std::string u = MaiusculasPt(nome);
    // Windows counts ports from 1 and Linux from 0, so COM1 becomes /dev/ttyS0. A result of 0
    // covers both "not such a port" and "COM0", and both fall through to the later rules.
    if (const int n = NumeroDaPorta(u, "COM"); n > 0) return "/dev/ttyS" + std::to_string(n - 1);
    if (const int n = NumeroDaPorta(u, "LPT"); n > 0) return "/dev/lp" + std::to_string(n - 1);
    if (nome.size() != porta.size()) return "/dev/" + nome;
    return nome;
}

// Tells by path prefix whether a node under /dev belongs to the parallel family.
// DeduzirTipoPortaTexto treats the remaining /dev paths as serial.
bool EhParaleloLinux(const std::string& caminho) {
    return IniciaCom(caminho, "/dev/lp") || IniciaCom(caminho, "/dev/usb/lp") ||
           IniciaCom(caminho, "/dev/parport");
}

// Finds the key as a plain substring and returns the word after it, with or without "=" and spaces
// between. In "BAUD=9600 DATA = 8" the key "DATA" leaves "= 8", then "8". The first occurrence
// wins, so a new key must not also appear inside an earlier key or value. A missing key gives an
// empty string.
std::string LerValorChave(const std::string& texto, const std::string& chave) {
    const auto p = texto.find(chave);
    if (p == std::string::npos) return {};
    std::string v = Trim(texto.substr(p + chave.size(), 200));
    if (!v.empty() && v[0] == '=') v = Trim(v.substr(1));
    // When there is no space left, find returns npos and substr keeps the whole rest, which is
    // what the last pair in the text needs.
    return Trim(v.substr(0, v.find(' ')));
}

// Parses a whole decimal number with an optional sign and returns padrao for anything else, so a
// bad or missing parameter keeps the value the caller passed in.
int InteiroOu(const std::string& texto, int padrao) {
    if (texto.empty()) return padrao;
    std::size_t i = 0;
    if (texto[0] == '-' || texto[0] == '+') i = 1;
    // A lone sign is refused. With at most nine digits the largest value is 999999999, which fits
    // a 32-bit int, so std::stoi cannot throw for range.
    if (i == texto.size() || texto.size() - i > 9) return padrao;
    for (std::size_t k = i; k < texto.size(); ++k)
        if (texto[k] < '0' || texto[k] > '9') return padrao;
    return std::stoi(texto);
}

// Writes every byte; a FIFO whose reader went away fails with EPIPE instead
// of killing the process with SIGPIPE. Returns 0 or the errno.
int EscreverTudo(int fd, const char* dados, std::size_t n) {
    sigset_t pipe, anterior;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // A SIGPIPE caused by write is directed at the writing thread, so blocking it in this thread
    // is enough. The previous mask is kept to be restored at the end.
    pthread_sigmask(SIG_BLOCK, &pipe, &anterior);
    int erro = 0;
    while (n > 0) {
        const ssize_t r = ::write(fd, dados, n);
        if (r < 0) {
            // A signal arriving before any byte was written is no failure; the same bytes are
            // tried again.
            if (errno == EINTR) continue;
            erro = errno;
            break;
        }
        // write may accept fewer bytes than asked, so the pointer and the remaining count move by
        // what was really taken.
        dados += r;
        n -= static_cast<std::size_t>(r);
    }
    if (erro == EPIPE) {
        const timespec zero{0, 0};
        // The blocked SIGPIPE is still pending here. It is consumed with a zero timeout before the
        // old mask returns, otherwise unblocking it would deliver it and could end the process.
        while (sigtimedwait(&pipe, nullptr, &zero) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &anterior, nullptr);
    return erro;
}

}  // namespace

const char* NomeDeviceType(TVIVaDeviceType v) {
    // Indexed by the enum value, so the order here must follow the order of TVIVaDeviceType; a new
    // enum value needs its name added in the same place.
    static const char* const nomes[] = {"dtFile", "dtSerial",     "dtParallel",
                                        "dtTCP",  "dtRawPrinter", "dtHook"};
    return nomes[static_cast<int>(v)];
}
const char* NomeSerialParity(TVIVaSerialParity v) {
    static const char* const nomes[] = {"pNone", "pOdd", "pEven", "pMark", "pSpace"};
    return nomes[static_cast<int>(v)];
}
const char* NomeSerialStop(TVIVaSerialStop v) {
    static const char* const nomes[] = {"s1", "s1eMeio", "s2"};
    return nomes[static_cast<int>(v)];
}
const char* NomeHandShake(TVIVaHandShake v) {
    static const char* const nomes[] = {"hsNenhum", "hsXON_XOFF", "hsRTS_CTS", "hsDTR_DSR"};
    return nomes[static_cast<int>(v)];
}

TVIVaDevice::TVIVaDevice(TVIVaComponent* AOwner, std::shared_ptr<TSpooler> spooler)
    : TVIVaComponent(AOwner), FSpooler(spooler ? std::move(spooler) : SpoolerCups()) {
    Serial.ElevarErros = true;
    Socket.ElevarErros = true;
    SetDefaultValues();
}

TVIVaDevice::~TVIVaDevice() { GravaLog("Destroy"); }

// Resets the line settings to 9600 baud, 8 data bits, no parity, one stop bit and no handshake,
// and the print position to its initial state. Chunking, bandwidth and timeout values are left
// alone.
void TVIVaDevice::SetDefaultValues() {
    GravaLog("SetDefaultValues");
    FHardFlow = false;
    FSoftFlow = false;
    FHandShake = TVIVaHandShake::hsNenhum;
    FParity = 'N';
    FData = 8;
    FBaud = 9600;
    // This is the index of s1 in TVIVaSerialStop, not a count of stop bits; 1 stands for 1.5 and 2
    // for 2.
    FStop = 0;
    PosImp = TPosImp{};
}

// ---- settings ----

void TVIVaDevice::SetPorta(const std::string& valor) {
    // Setting the same text again returns before the active check, so it is accepted even on an
    // active device.
    if (valor == FPorta) return;
    GravaLog("SetPorta(" + valor + ")");
    if (FAtivo) DoException<EVIVaDeviceErro>("Não é possível mudar a Porta com o Dispositivo Ativo");
    const std::string u = MaiusculasPt(valor);
    // Only COM and LPT names are stored in upper case. Linux paths are case sensitive and queue
    // names are compared exactly, so other values keep the case they came with.
    FPorta = IniciaCom(u, "LPT") || EhPortaCOM(u) ? u : valor;
    // A new port replaces the device type with the deduced one, so an explicit SetDeviceType has
    // to come after SetPorta.
    FDeviceType = DeduzirTipoPorta(FPorta);
}

// Lets the caller override the deduced type within limits. TCP, raw printer and hook must match
// what the port text implies. File and serial are refused when the port already resolves to one of
// those two, so "COM1" cannot be turned into a file, while "LPT1" can be set to serial.
void TVIVaDevice::SetDeviceType(TVIVaDeviceType valor) {
    if (valor == FDeviceType) return;
    GravaLog(std::string("SetDeviceType(") + NomeDeviceType(valor) + ")");
    const TVIVaDeviceType deduzido = DeduzirTipoPorta(FPorta);
    using T = TVIVaDeviceType;
    const bool especifico = valor == T::dtTCP || valor == T::dtRawPrinter || valor == T::dtHook;
    const bool generico = valor == T::dtFile || valor == T::dtSerial;
    if ((especifico && valor != deduzido) || (generico && (deduzido == T::dtFile || deduzido == T::dtSerial)))
        DoException<EVIVaDeviceErro>("Tipo de dispositivo informado não condiz com o valor da Porta");
    FDeviceType = valor;
}

void TVIVaDevice::SetAtivo(bool valor) {
    if (valor)
        Ativar();
    else
        Desativar();
}

void TVIVaDevice::SetBaud(int valor) {
    if (valor == FBaud) return;
    GravaLog("SetBaud(" + std::to_string(valor) + ")");
    if (valor < 50 || valor > 4000000)
        DoException<EVIVaDeviceErro>(
            "Valor deve estar na faixa de 50 a 4000000.\nNormalmente os equipamentos Seriais utilizam: 9600");
    // The field is stored before ConfiguraSerial because that method takes no arguments and reads
    // the fields. The same holds for the other line setters.
    FBaud = valor;
    ConfiguraSerial();
}

void TVIVaDevice::SetData(int valor) {
    if (valor == FData) return;
    GravaLog("SetData(" + std::to_string(valor) + ")");
    if (valor < 5 || valor > 8)
        DoException<EVIVaDeviceErro>(
            "Valor deve estar na faixa de 5 a 8.\nNormalmente os equipamentos Seriais utilizam: 7 ou 8");
    FData = valor;
    ConfiguraSerial();
}

// Maps the stored letter back to the enum; a letter outside O, E, M and S counts as no parity.
TVIVaSerialParity TVIVaDevice::Parity() const {
    switch (FParity) {
        case 'O':
            return TVIVaSerialParity::pOdd;
        case 'E':
            return TVIVaSerialParity::pEven;
        case 'M':
            return TVIVaSerialParity::pMark;
        case 'S':
            return TVIVaSerialParity::pSpace;
        default:
            return TVIVaSerialParity::pNone;
    }
}

void TVIVaDevice::SetParity(TVIVaSerialParity valor) {
    if (valor == Parity()) return;
    GravaLog(std::string("SetParity(") + NomeSerialParity(valor) + ")");
    // The literal is a table in enum order: pNone is 0 and gives 'N', pOdd gives 'O', pEven 'E',
    // pMark 'M' and pSpace 'S'. It has to stay in step with the enum and with Parity().
    FParity = "NOEMS"[static_cast<int>(valor)];
    ConfiguraSerial();
}

TVIVaSerialStop TVIVaDevice::Stop() const { return static_cast<TVIVaSerialStop>(FStop); }

void TVIVaDevice::SetStop(TVIVaSerialStop valor) {
    if (valor == Stop()) return;
    GravaLog(std::string("SetStop(") + NomeSerialStop(valor) + ")");
    FStop = static_cast<int>(valor);
    ConfiguraSerial();
}

// The single place where the handshake and the two flow flags change together after the defaults,
// so that at most one flag is true. DTR/DSR leaves both false and is handled through the modem
// lines in ConfiguraSerial and EmLinha.
void TVIVaDevice::SetHandShake(TVIVaHandShake valor) {
    GravaLog(std::string("SetHandShake(") + NomeHandShake(valor) + ")");
    FHardFlow = valor == TVIVaHandShake::hsRTS_CTS;
    FSoftFlow = valor == TVIVaHandShake::hsXON_XOFF;
    FHandShake = valor;
    ConfiguraSerial();
}

// Switching on replaces whatever handshake was set. Switching off only acts when RTS/CTS is the
// current one, so a false here never cancels XON/XOFF or DTR/DSR. SetParamsString and Assign
// depend on this.
void TVIVaDevice::SetHardFlow(bool valor) {
    GravaLog(std::string("SetHardFlow(") + Logico(valor) + ")");
    if (valor)
        SetHandShake(TVIVaHandShake::hsRTS_CTS);
    else if (FHandShake == TVIVaHandShake::hsRTS_CTS)
        SetHandShake(TVIVaHandShake::hsNenhum);
}

void TVIVaDevice::SetSoftFlow(bool valor) {
    GravaLog(std::string("SetSoftFlow(") + Logico(valor) + ")");
    if (valor)
        SetHandShake(TVIVaHandShake::hsXON_XOFF);
    else if (FHandShake == TVIVaHandShake::hsXON_XOFF)
        SetHandShake(TVIVaHandShake::hsNenhum);
}

// The limit is held by the channels, not by the device. The port type decides which one is read or
// written, so after a change between TCP and another kind of port a different value is seen.
int TVIVaDevice::MaxBandwidth() const { return IsTCPPort() ? Socket.MaxBandwidth : Serial.MaxBandwidth; }

void TVIVaDevice::SetMaxBandwidth(int valor) {
    GravaLog("SetMaxBandwidth(" + std::to_string(valor) + ")");
    if (IsTCPPort())
        Socket.MaxBandwidth = valor;
    else
        Serial.MaxBandwidth = valor;
}

void TVIVaDevice::SetTimeOut(int valor) {
    if (valor == FTimeOut) return;
    GravaLog("SetTimeOut(" + std::to_string(valor) + ")");
    if (IsTCPPort()) {
        FTimeOut = valor;
        Socket.ConnectionTimeout = valor * 1000;
        return;
    }
    // Ports other than TCP get a minimum of 1, so zero or a negative value cannot reach the serial
    // deadlock timeout; 3 becomes 3000 there.
    FTimeOut = valor < 1 ? 1 : valor;
    if (IsSerialPort()) Serial.DeadlockTimeout = FTimeOut * 1000;
}

int TVIVaDevice::TimeOutMilissegundos() const {
    if (IsTCPPort()) return Socket.ConnectionTimeout;
    if (IsSerialPort()) return Serial.DeadlockTimeout;
    return FTimeOut;
}

void TVIVaDevice::SetTimeOutMilissegundos(int valor) {
    GravaLog("SetTimeOutMilissegundos(" + std::to_string(valor) + ")");
    if (IsTCPPort()) {
        Socket.ConnectionTimeout = valor;
        // The channel keeps the exact milliseconds and the field gets whole seconds, cut off
        // rather than rounded: 1500 gives 1. For TCP 500 gives 0, while the serial branch raises
        // it to 1.
        FTimeOut = valor / 1000 < 0 ? 0 : valor / 1000;
    } else if (IsSerialPort()) {
        Serial.DeadlockTimeout = valor;
        FTimeOut = valor / 1000 < 1 ? 1 : valor / 1000;
    } else {
        FTimeOut = valor;
    }
}

std::string TVIVaDevice::NomeDocumento() const {
    return FNomeDocumento.empty() ? "TVIVaDevice" : FNomeDocumento;
}

void TVIVaDevice::SetNomeDocumento(const std::string& valor) {
    GravaLog("SetNomeDocumento(" + valor + ")");
    FNomeDocumento = Trim(valor);
}

// Builds the KEY=value text that SetParamsString reads back. With the flag set, only values that
// differ from the defaults are written: 19200 baud with even parity and all else default gives
// "BAUD=19200 PARITY=E". Without it the main keys are all written, which is the form HookAtivar
// receives.
std::string TVIVaDevice::DeviceToString(bool apenasDiferentesDoPadrao) {
    const bool todos = !apenasDiferentesDoPadrao;
    static const char* const handshakes[] = {"", "XON/XOFF", "RTS/CTS", "DTR/DSR"};
    static const char* const stops[] = {"1", "1,5", "2"};
    std::string r;
    if (todos || FBaud != 9600) r += " BAUD=" + std::to_string(FBaud);
    if (todos || FData != 8) r += " DATA=" + std::to_string(FData);
    if (todos || FParity != 'N') r += std::string(" PARITY=") + FParity;
    // The stop text uses a comma, "1,5", and SetParamsString compares against exactly that
    // spelling, so both must change together.
    if (todos || FStop != 0) r += std::string(" STOP=") + stops[FStop];
    if (todos || FHandShake != TVIVaHandShake::hsNenhum)
        r += std::string(" HANDSHAKE=") + handshakes[static_cast<int>(FHandShake)];
    if (FHardFlow) r += " HARDFLOW";
    if (FSoftFlow) r += " SOFTFLOW";
    if (todos || MaxBandwidth() > 0) r += " MAXBANDWIDTH=" + std::to_string(MaxBandwidth());
    if (todos || SendBytesCount > 0) r += " SENDBYTESCOUNT=" + std::to_string(SendBytesCount);
    if (todos || SendBytesInterval > 0) r += " SENDBYTESINTERVAL=" + std::to_string(SendBytesInterval);
    r = Trim(r);
    GravaLog("DeviceToString: " + r);
    return r;
}

std::string TVIVaDevice::ParamsString() { return DeviceToString(true); }

// Applies a parameter string over fresh defaults, so a line setting missing from the text goes
// back to its default. MAXBANDWIDTH, SENDBYTESCOUNT and SENDBYTESINTERVAL are not part of those
// defaults and keep their current values when absent. Keys may come in any order and case.
void TVIVaDevice::SetParamsString(const std::string& valor) {
    GravaLog("SetParamsString(" + valor + ")");
    SetDefaultValues();
    const std::string s = Trim(MaiusculasPt(valor));

    SetBaud(InteiroOu(LerValorChave(s, "BAUD"), FBaud));
    // Only the first letter counts. The empty check matters because strchr also finds the
    // terminating zero, so the zero character read from an empty string would pass as a valid
    // parity.
    if (const std::string p = LerValorChave(s, "PARITY"); !p.empty() && std::strchr("NOEMS", p[0]) != nullptr)
        FParity = p[0];
    SetData(InteiroOu(LerValorChave(s, "DATA"), FData));
    const std::string stop = LerValorChave(s, "STOP");
    if (stop == "1")
        SetStop(TVIVaSerialStop::s1);
    else if (stop == "1,5")
        SetStop(TVIVaSerialStop::s1eMeio);
    else if (stop == "2")
        SetStop(TVIVaSerialStop::s2);
    // The flags come first and HANDSHAKE last, so a recognized HANDSHAKE value wins. If both flags
    // are present, SOFTFLOW replaces HARDFLOW because it is applied later.
    SetHardFlow(s.find("HARDFLOW") != std::string::npos);
    SetSoftFlow(s.find("SOFTFLOW") != std::string::npos);
    const std::string hs = LerValorChave(s, "HANDSHAKE");
    if (hs == "XON/XOFF")
        SetHandShake(TVIVaHandShake::hsXON_XOFF);
    else if (hs == "DTR/DSR")
        SetHandShake(TVIVaHandShake::hsDTR_DSR);
    else if (hs == "RTS/CTS")
        SetHandShake(TVIVaHandShake::hsRTS_CTS);
    SetMaxBandwidth(InteiroOu(LerValorChave(s, "MAXBANDWIDTH"), MaxBandwidth()));
    SendBytesCount = InteiroOu(LerValorChave(s, "SENDBYTESCOUNT"), SendBytesCount);
    SendBytesInterval = InteiroOu(LerValorChave(s, "SENDBYTESINTERVAL"), SendBytesInterval);
}

// Copies the settings through the setters, so an open serial port is reconfigured along the way.
// The port, its type and the active state stay those of this device.
void TVIVaDevice::Assign(TVIVaDevice& outro) {
    SetBaud(outro.Baud());
    SetData(outro.Data());
    SetParity(outro.Parity());
    SetStop(outro.Stop());
    SetMaxBandwidth(outro.MaxBandwidth());
    SendBytesCount = outro.SendBytesCount;
    SendBytesInterval = outro.SendBytesInterval;
    SetHandShake(outro.HandShake());
    // These two calls cannot undo the handshake just copied: a false flag only clears its own
    // mode, and a true one selects the mode already set.
    SetSoftFlow(outro.SoftFlow());
    SetHardFlow(outro.HardFlow());
    ProcessMessages = outro.ProcessMessages;
    SetOnStatus(outro.OnStatus());
    HookEnviaString = outro.HookEnviaString;
    HookLeString = outro.HookLeString;
}

// ---- classification ----

TVIVaDeviceType TVIVaDevice::DeduzirTipoPorta(const std::string& porta) {
    GravaLog("DeduzirTipoPorta(" + porta + ")");
    // The queue list is fetched inside the callback, so the spooler is asked only when no earlier
    // text rule has settled the type.
    const TVIVaDeviceType tipo = DeduzirTipoPortaTexto(porta, [this](const std::string& nome) {
        const auto lista = FSpooler->Impressoras();
        return std::find(lista.begin(), lista.end(), nome) != lista.end();
    });
    GravaLog(std::string("  ") + NomeDeviceType(tipo));
    return tipo;
}

bool EhPortaCOM(const std::string& porta) {
    const std::string u = MaiusculasPt(IniciaCom(porta, "\\\\.\\") ? porta.substr(4) : porta);
    if (!IniciaCom(u, "COM") || u.size() == 3) return false;
    return std::all_of(u.begin() + 3, u.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TVIVaDeviceType DeduzirTipoPortaTexto(const std::string& porta,
                                      const std::function<bool(const std::string&)>& ehFilaDeImpressao) {
    const std::string u = MaiusculasPt(porta);
    using T = TVIVaDeviceType;
    if (porta == "*") return T::dtRawPrinter;
    if (IniciaCom(u, "TCP:")) return T::dtTCP;
    if (IniciaCom(u, "RAW:")) return T::dtRawPrinter;
    if (TerminaCom(u, ".TXT")) return T::dtFile;
    if (IniciaCom(u, "FILE:")) return T::dtFile;
    if (IniciaCom(u, "LPT")) return T::dtParallel;
    // Only "COM" with its number: a queue named "COMPRAS" is no serial port.
    if (EhPortaCOM(porta)) return T::dtSerial;
    // Has to come before the backslash test below, which would otherwise classify \\.\name as a
    // file.
    if (IniciaCom(porta, "\\\\.\\")) return T::dtSerial;
    if (IniciaCom(porta, "/dev/")) return EhParaleloLinux(porta) ? T::dtParallel : T::dtSerial;
    if (!u.empty() && std::string("USB|DLL").find(u.substr(0, 3)) != std::string::npos) return T::dtHook;
    if (ehFilaDeImpressao && ehFilaDeImpressao(porta)) return T::dtRawPrinter;
    if (porta.find('\\') != std::string::npos || porta.find('/') != std::string::npos) return T::dtFile;
    return T::dtRawPrinter;
}

// ---- activation ----

void TVIVaDevice::ConfiguraSerial() {
    // With the port closed the new values just wait in the fields; AtivarSerial calls this method
    // once the connection is open.
    if (!Serial.Aberto()) return;
    GravaLog("ConfiguraSerial");
    try {
        Serial.Configurar(FBaud, FData, FParity, FStop, FSoftFlow, FHardFlow);
    } catch (const ECanalErro& e) {
        throw EVIVaDeviceComunicacao(e.what());
    }
    // A pseudo-terminal has no modem lines: it refuses these ioctls, and the
    // port works without them.
    try {
        if (FHandShake == TVIVaHandShake::hsRTS_CTS) {
            GravaLog("  Serial.RTS");
            Serial.SetRTS(true);
        } else if (FHandShake == TVIVaHandShake::hsDTR_DSR) {
            GravaLog("  Serial.DTR");
            Serial.SetDTR(true);
        }
    } catch (const ECanalErro& e) {
        // Only logged, not rethrown, so a port that refuses the RTS or DTR request still becomes
        // active.
        GravaLog(std::string("  ") + e.what());
    }
}

void TVIVaDevice::TryCloseSocket() {
    if (IsSerialPort()) {
        GravaLog("TryCloseSocket - Serial");
        // Error raising is switched off just for the close and restored afterwards, because the
        // rest of the class relies on the channel throwing ECanalErro.
        Serial.ElevarErros = false;
        GravaLog("  Serial.InstanceActive");
        if (Serial.Aberto()) {
            GravaLog("  Serial.CloseSocket");
            Serial.Fechar();
        }
        Serial.ElevarErros = true;
    } else if (IsTCPPort()) {
        GravaLog("TryCloseSocket - TCP");
        Socket.ElevarErros = false;
        Socket.Fechar();
        Socket.ElevarErros = true;
    }
}

// Opens the device according to its type. FAtivo becomes true only at the end, so an exception
// from a branch leaves the device inactive and Ativar can be called again.
void TVIVaDevice::Ativar() {
    if (FAtivo) return;
    GravaLog("Ativar - Porta:" + FPorta);
    if (FPorta.empty()) DoException<EVIVaDeviceErro>("Porta não definida");
    switch (FDeviceType) {
        case TVIVaDeviceType::dtSerial:
            AtivarSerial();
            break;
        case TVIVaDeviceType::dtTCP:
            AtivarTCP();
            break;
        case TVIVaDeviceType::dtRawPrinter:
            // The index is not used here; the call is made for its check, which throws when the
            // queue does not exist. EnviaStringRaw looks the queue up again for each job.
            GetPrinterRawIndex(FSpooler->Impressoras());
            break;
        case TVIVaDeviceType::dtHook:
            if (HookAtivar) HookAtivar(FPorta, DeviceToString(false));
            break;
        case TVIVaDeviceType::dtFile:
        case TVIVaDeviceType::dtParallel:
            AtivarArquivo();
            break;
    }
    FAtivo = true;
}

void TVIVaDevice::AtivarSerial() {
    try {
        // Closes a connection left open by an earlier attempt before connecting again.
        TryCloseSocket();
        GravaLog("  Serial.Connect(" + FPorta + ")");
        Serial.DeadlockTimeout = FTimeOut * 1000;
        Serial.Conectar(CaminhoDoDispositivo(FPorta));
        // The line must be configured after the connection exists, as ConfiguraSerial does nothing
        // on a closed port. The buffers are cleared last, once the right settings are in force.
        ConfiguraSerial();
        Serial.Limpar();
        return;
    } catch (const ECanalErro& e) {
        Serial.Fechar();
        // ENOENT means the device node does not exist, so the message names the port as the user
        // wrote it instead of the translated /dev path.
        if (e.Codigo() == ENOENT) DoException<EVIVaDeviceComunicacao>("Porta " + FPorta + " não encontrada");
        DoException<EVIVaDeviceComunicacao>(e.what());
    } catch (const EVIVaDeviceComunicacao& e) {
        Serial.Fechar();
        DoException<EVIVaDeviceComunicacao>(e.what());
    } catch (const std::exception& e) {
        Serial.Fechar();
        DoException<EVIVaDeviceErro>(std::string("Exception: ") + e.what());
    }
}

void TVIVaDevice::AtivarTCP() {
    // Skips the four characters of "TCP:", which are sure to be there because SetDeviceType
    // accepts dtTCP only for such a port. "TCP:caixa:9101" gives host "caixa" and port "9101";
    // "TCP:caixa" gives an npos separator, the whole rest as host and port 9100.
    const std::string resto = FPorta.substr(4, 255);
    const auto doisPontos = resto.find(':');
    const std::string host = resto.substr(0, doisPontos);
    std::string porta = doisPontos == std::string::npos ? "" : resto.substr(doisPontos + 1, 5);
    if (porta.empty()) porta = "9100";
    TryCloseSocket();
    GravaLog("  Socket.Connect(" + host + ", " + porta + ")");
    Socket.ConnectionTimeout = FTimeOut * 1000;
    try {
        Socket.Conectar(host, porta);
        Socket.Limpar();
    } catch (const ECanalErro& e) {
        Socket.ElevarErros = false;
        Socket.Fechar();
        Socket.ElevarErros = true;
        // The socket is closed quietly first, so the error the caller sees is the one from
        // connecting and not one from the close.
        throw EVIVaDeviceComunicacao(e.what());
    }
}

// Prepares a file or parallel port and proves it can be opened. A text file left from an earlier
// activation is removed first, because later writes append to it and would otherwise continue the
// old content.
void TVIVaDevice::AtivarArquivo() {
    const std::string nome = GetPrinterFileName();
    GravaLog("  NomeArq: " + nome);
    if (IsTXTFilePort()) {
        std::error_code ec;
        if (std::filesystem::exists(nome, ec)) {
            GravaLog("  DeleteFile(" + nome + ")");
            std::filesystem::remove(nome, ec);
        }
    }
    // Writing an empty string opens and closes the target without sending data, so a bad path or
    // an inaccessible port already fails during activation.
    GravarArquivo(nome, "");
}

void TVIVaDevice::Desativar() {
    if (!FAtivo) return;
    GravaLog("Desativar");
    if (IsDLLPort()) {
        if (HookDesativar) HookDesativar(FPorta);
    } else {
        TryCloseSocket();
    }
    FAtivo = false;
}

// Returns a position in the list it was given, so it is only valid for that same list. An exact
// name match is tried over the whole list first, then the share name without regard to case. "*"
// selects the default queue, or the first entry when the default is not in the list. An unknown
// name throws, so -1 is not returned.
int TVIVaDevice::GetPrinterRawIndex(const std::vector<std::string>& impressoras) {
    GravaLog("GetPrinterRawIndex");
    std::string nome = FPorta;
    if (IniciaCom(MaiusculasPt(nome), "RAW:")) nome = nome.substr(4);
    int indice = -1;
    if (nome != "*") {
        for (std::size_t i = 0; i < impressoras.size() && indice < 0; ++i)
            if (impressoras[i] == nome) indice = static_cast<int>(i);
        // A network printer "\\server\share" also answers to its share name.
        for (std::size_t i = 0; i < impressoras.size() && indice < 0; ++i) {
            const std::string& p = impressoras[i];
            if (!IniciaCom(p, "\\\\")) continue;
            // The search starts after the two leading backslashes and so finds the one between
            // server and share. In \\server\share it is at position 8, and the share name starts
            // at 9.
            const auto barra = p.find('\\', 2);
            if (barra != std::string::npos && IgualSemCaixa(p.substr(barra + 1), nome))
                indice = static_cast<int>(i);
        }
        if (indice < 0) DoException<EVIVaDeviceErro>("Impressora não encontrada [" + nome + "]");
    } else {
        if (impressoras.empty()) DoException<EVIVaDeviceErro>("Erro Nenhuma impressora Padrão foi detectada");
        const std::string padrao = FSpooler->ImpressoraPadrao();
        indice = 0;
        for (std::size_t i = 0; i < impressoras.size(); ++i)
            if (impressoras[i] == padrao) indice = static_cast<int>(i);
    }
    GravaLog("  " + std::to_string(indice));
    return indice;
}

std::string TVIVaDevice::GetPrinterFileName() {
    std::string nome = FPorta;
    // After "FILE:" is removed, the rest still goes through the port translation, so "LPT1" and
    // "FILE:LPT1" both lead to /dev/lp0.
    if (IniciaCom(MaiusculasPt(nome), "FILE:")) nome = nome.substr(5);
    // A relative name lies in the program's folder, never the current one.
    nome = MapearCaminhoWindows(CaminhoDoDispositivo(nome));
    GravaLog("GetPrinterFileName: " + nome);
    return nome;
}

// ---- writing ----

void TVIVaDevice::Pausa() {
    if (SendBytesInterval <= 0) return;
    GravaLog("  Sleep(" + std::to_string(SendBytesInterval) + ")");
    Dormir(SendBytesInterval);
}

void TVIVaDevice::EnviaString(const std::string& cmd) {
    GravaLog("EnviaString(" + cmd + ")", true);
    switch (FDeviceType) {
        case TVIVaDeviceType::dtSerial:
            EnviaStringSerial(cmd);
            break;
        case TVIVaDeviceType::dtTCP:
            EnviaStringTCP(cmd);
            break;
        case TVIVaDeviceType::dtRawPrinter:
            EnviaStringRaw(cmd);
            break;
        case TVIVaDeviceType::dtHook:
            EnviaStringHook(cmd);
            break;
        case TVIVaDeviceType::dtFile:
        case TVIVaDeviceType::dtParallel:
            EnviaStringArquivo(cmd);
            break;
    }
}

// Sends the byte through EnviaString as a string of length one, so a zero byte is kept and not
// taken as an end of text.
void TVIVaDevice::EnviaByte(unsigned char b) {
    GravaLog("EnviaByte(" + std::to_string(b) + ")");
    EnviaString(std::string(1, static_cast<char>(b)));
}

// Sends in chunks of SendBytesCount, or everything at once when that is not positive. With a count
// of 10, a command of 25 bytes goes out as 10, 10 and 5 if each chunk is fully accepted.
void TVIVaDevice::EnviaStringSerial(const std::string& cmd) {
    GravaLog("EnviaStringSerial(" + cmd + ")", true);
    std::size_t pos = 0;
    int falhas = 0;
    while (pos < cmd.size()) {
        const std::size_t tamanho =
            SendBytesCount > 0 ? static_cast<std::size_t>(SendBytesCount) : cmd.size();
        GravaLog("  BytesToSend:" + std::to_string(tamanho));
        int enviados;
        try {
            enviados = Serial.Enviar(cmd.substr(pos, tamanho));
        } catch (const ECanalErro& e) {
            throw EVIVaDeviceComunicacao(e.what());
        }
        // Only the bytes the channel reports as sent are skipped, so after a partial send the next
        // chunk starts at the first unsent byte.
        pos += static_cast<std::size_t>(enviados);
        if (enviados == 0) {
            ++falhas;
            GravaLog("  FailCount:" + std::to_string(falhas));
        } else {
            // Progress resets the counter, so only ten attempts in a row without a single byte
            // sent count as a failure.
            falhas = 0;
        }
        Pausa();
        if (falhas >= 10) DoException<EVIVaDeviceErro>("Erro ao enviar dados para a porta: " + FPorta);
    }
}

void TVIVaDevice::EnviaStringTCP(const std::string& cmd) {
    GravaLog("EnviaStringTCP(" + cmd + ")", true);
    const std::size_t tamanho = SendBytesCount > 0 ? static_cast<std::size_t>(SendBytesCount) : cmd.size();
    // Unlike the serial version, this advances by the full chunk size after each send. An empty
    // command never enters the loop, so the chunk size of zero it would give causes no endless
    // loop.
    for (std::size_t pos = 0; pos < cmd.size(); pos += tamanho) {
        const std::string parte = cmd.substr(pos, tamanho);
        GravaLog("  BytesToSend:" + std::to_string(parte.size()));
        try {
            Socket.Enviar(parte);
        } catch (const ECanalErro& e) {
            throw EVIVaDeviceComunicacao(e.what());
        }
        Pausa();
    }
}

void TVIVaDevice::EnviaStringRaw(const std::string& cmd) {
    GravaLog("EnviaStringRaw(" + cmd + ")", true);
    const auto impressoras = FSpooler->Impressoras();
    // The same list serves both the lookup and the indexing. Fetching it again between the two
    // could make the index point to another queue.
    const std::string nome = impressoras[static_cast<std::size_t>(GetPrinterRawIndex(impressoras))];
    // The whole command becomes one spooler job under NomeDocumento(); SendBytesCount and the
    // pause play no part here.
    const TSpoolerResultado r = FSpooler->ImprimirRaw(nome, NomeDocumento(), cmd);
    if (r.Status == TSpoolerResultado::ImpressoraInexistente)
        DoException<EVIVaDeviceErro>("Impressora não encontrada [" + nome + "]");
    // Every step of the job is checked: a receipt that never reached the
    // queue must not count as printed.
    if (r.Status == TSpoolerResultado::Falha)
        DoException<EVIVaDeviceErro>("Erro ao imprimir na impressora [" + nome + "]: " + r.Mensagem);
}

void TVIVaDevice::EnviaStringHook(const std::string& cmd) {
    if (!HookEnviaString) return;
    GravaLog("EnviaStringHook(" + cmd + ")", true);
    HookEnviaString(cmd);
}

void TVIVaDevice::EnviaStringArquivo(const std::string& cmd) {
    GravaLog("EnviaStringArquivo(" + cmd + ")", true);
    GravarArquivo(GetPrinterFileName(), cmd);
}

// Opens, writes and closes on each call, so no descriptor is held between sends. The data goes out
// in chunks of SendBytesCount with a pause after each, and the first error stops the loop.
void TVIVaDevice::GravarArquivo(const std::string& nome, const std::string& cmd) {
    std::error_code ec;
    // A parallel port under /dev is a device: never create a plain file there.
    int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | (IniciaCom(nome, "/dev/") ? 0 : O_CREAT);
    // A text file that already exists is appended to, so successive sends add up to one document;
    // AtivarArquivo starts it empty.
    flags |= IsTXTFilePort() && std::filesystem::exists(nome, ec) ? O_APPEND : O_TRUNC;
    // For a parallel port the system error is replaced by a message naming the port; other targets
    // report the text of errno.
    const auto falha = [&](int erro) {
        if (IsParallelPort()) DoException<EVIVaDeviceArquivo>("Porta " + FPorta + " não acessível");
        DoException<EVIVaDeviceArquivo>(std::strerror(erro));
    };
    // Opened without blocking so that a FIFO without a reader fails at once;
    // the writes themselves block.
    const int fd = ::open(nome.c_str(), flags, 0666);
    if (fd < 0) falha(errno);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const std::size_t tamanho = SendBytesCount > 0 ? static_cast<std::size_t>(SendBytesCount) : cmd.size();
    int erro = 0;
    for (std::size_t pos = 0; pos < cmd.size() && erro == 0; pos += tamanho) {
        erro = EscreverTudo(fd, cmd.data() + pos, std::min(tamanho, cmd.size() - pos));
        if (erro == 0) Pausa();
    }
    // Some write errors only show up when the file is closed, so the result of close counts too.
    // An earlier write error is kept, since it is the first cause.
    if (::close(fd) != 0 && erro == 0) erro = errno;
    if (erro != 0) falha(erro);
}

// ---- reading ----

std::string TVIVaDevice::LeString(int timeOutMs, int numBytes, const std::string& terminador) {
    GravaLog(
        "LeString(" + std::to_string(timeOutMs) + ", " + std::to_string(numBytes) + ", " + terminador + ")",
        true);
    if (timeOutMs == 0) timeOutMs = FTimeOut;
    std::string r;
    TCanalBytes* canal = IsSerialPort() ? static_cast<TCanalBytes*>(&Serial)
                         : IsTCPPort()  ? static_cast<TCanalBytes*>(&Socket)
                                        : nullptr;
    if (canal != nullptr) {
        try {
            if (numBytes >= 1)
                r = canal->LerBytes(numBytes, timeOutMs);
            else if (!terminador.empty())
                r = canal->LerAte(terminador, timeOutMs);
            else
                r = canal->LerPacote(timeOutMs);
        } catch (const ECanalErro& e) {
            throw EVIVaDeviceComunicacao(e.what());
        }
    } else if (IsDLLPort() && HookLeString) {
        r = LeStringHook(timeOutMs, numBytes, terminador);
    }
    GravaLog("  " + r, true);
    return r;
}

// Calls the hook until enough bytes have come, an answer ends with the terminator, or the time is
// over. The caller must have checked that HookLeString is set. The hook is called at least once,
// even when the time allowed is already spent.
std::string TVIVaDevice::LeStringHook(int timeOutMs, int numBytes, const std::string& terminador) {
    const TDateTime limite = IncMilliSecond(Agora(), timeOutMs);
    // With no count given, one byte is enough to end the loop, so the first non-empty answer is
    // returned.
    std::size_t pedidos = numBytes < 1 ? 1 : static_cast<std::size_t>(numBytes);
    std::string r;
    do {
        std::string resposta;
        HookLeString(static_cast<int>(pedidos), timeOutMs, resposta);
        if (!terminador.empty() && TerminaCom(resposta, terminador)) {
            resposta.erase(resposta.size() - terminador.size());
            // No size is below zero, so this ends the loop whatever has been collected. The
            // terminator itself has been cut off and is not part of the result.
            pedidos = 0;
        }
        r += resposta;
    } while (r.size() < pedidos && Agora() <= limite);
    return r;
}

// Reads one byte from the channel or the hook. An empty hook answer, or a type that cannot be
// read, gives 0, which the caller cannot tell from a real zero byte.
unsigned char TVIVaDevice::LeByte(int timeOutMs) {
    GravaLog("LeByte(" + std::to_string(timeOutMs) + ")");
    if (timeOutMs == 0) timeOutMs = FTimeOut;
    unsigned char b = 0;
    try {
        if (IsSerialPort())
            b = Serial.LerByte(timeOutMs);
        else if (IsTCPPort())
            b = Socket.LerByte(timeOutMs);
    } catch (const ECanalErro& e) {
        throw EVIVaDeviceComunicacao(e.what());
    }
    if (IsDLLPort() && HookLeString) {
        std::string resposta;
        HookLeString(1, timeOutMs, resposta);
        if (!resposta.empty()) b = static_cast<unsigned char>(resposta[0]);
    }
    GravaLog("  " + std::to_string(b));
    return b;
}

void TVIVaDevice::Limpar() {
    GravaLog("Limpar");
    try {
        if (IsSerialPort())
            Serial.Limpar();
        else if (IsTCPPort())
            Socket.Limpar();
    } catch (const ECanalErro& e) {
        throw EVIVaDeviceComunicacao(e.what());
    }
}

// Types without a channel, hooks included, report 0.
int TVIVaDevice::BytesParaLer() {
    int n = 0;
    try {
        if (IsSerialPort())
            n = Serial.BytesEsperando();
        else if (IsTCPPort())
            n = Socket.BytesEsperando();
    } catch (const ECanalErro& e) {
        throw EVIVaDeviceComunicacao(e.what());
    }
    GravaLog("BytesParaLer: " + std::to_string(n));
    return n;
}

// Only serial ports are really checked: other types report true at once. A closed serial port
// gives false. With RTS/CTS the CTS line is polled, with DTR/DSR the DSR line, until it is on or
// the time is over; without either handshake an open port counts as ready.
bool TVIVaDevice::EmLinha(int timeOutSegundos) {
    GravaLog("EmLinha(" + std::to_string(timeOutSegundos) + ")");
    bool r = true;
    if (IsSerialPort()) {
        if (timeOutSegundos < 1) timeOutSegundos = 1;
        r = false;
        if (Serial.Aberto()) {
            const TDateTime limite = IncSecond(Agora(), timeOutSegundos);
            try {
                for (;;) {
                    if (FHandShake == TVIVaHandShake::hsRTS_CTS)
                        r = Serial.CTS();
                    else if (FHandShake == TVIVaHandShake::hsDTR_DSR)
                        r = Serial.DSR();
                    else
                        r = true;
                    if (r || Agora() > limite) break;
                    // Lets the application handle its events while waiting, if this is enabled and
                    // a handler is set. The short sleep after it keeps the loop from occupying the
                    // processor.
                    if (ProcessMessages && ProcessarMensagens) ProcessarMensagens();
                    Dormir(10);
                }
            } catch (const ECanalErro& e) {
                throw EVIVaDeviceComunicacao(e.what());
            }
        }
    }
    GravaLog(std::string("  ") + Logico(r));
    return r;
}

// Tries numbers 0 to numMaxPortas - 1 in each of the three families, so a limit of 4 makes 12
// attempts. The list passed in is emptied first.
void TVIVaDevice::AcharPortasSeriais(std::vector<std::string>& portas, int numMaxPortas) {
    GravaLog("AcharPortasSeriais(" + std::to_string(numMaxPortas) + ")");
    portas.clear();
    for (const char* familia : {"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM"}) {
        const bool uart = std::strcmp(familia, "/dev/ttyS") == 0;
        for (int k = 0; k < numMaxPortas; ++k) {
            const std::string nome = familia + std::to_string(k);
            // O_NONBLOCK keeps open from waiting for a carrier signal, and O_NOCTTY keeps the port
            // from becoming the controlling terminal of the process.
            const int fd = ::open(nome.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                // A ttyS node without a UART behind it fails with EIO.
                if (errno != ENOENT && !(uart && errno == EIO)) portas.push_back(nome);
                continue;
            }
            serial_struct info{};
            // A ttyS node may open without hardware behind it; the driver then reports
            // PORT_UNKNOWN. If the query itself fails, the port is kept in the list.
            const bool semUart = uart && ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN;
            ::close(fd);
            if (!semUart) portas.push_back(nome);
        }
    }
}

// Moves to a line and column with control characters and then prints, tracking the place in
// PosImp, where X is the line and Y the column. After "ABC" at 0,0 the position is 0,3; a text for
// 2,1 is then preceded by two '\n', a '\r' and one space.
void TVIVaDevice::ImprimePos(int linha, int coluna, const std::string& texto) {
    if (texto.empty() || linha < 0 || coluna < 0) return;
    std::string prefixo;
    // Paper cannot move back, so a line above the current one starts a new page. Eject sets X to
    // 0, and the line feeds below count from the top of that page.
    if (linha < PosImp.X) Eject();
    if (PosImp.X < linha) {
        prefixo.append(static_cast<std::size_t>(linha - PosImp.X), '\n');
        PosImp.X = linha;
    }
    if (coluna < PosImp.Y) {
        // '\n' only moves the line in this scheme, so Y survives it and a carriage return is
        // needed to reach a column further left.
        prefixo += '\r';
        PosImp.Y = 0;
    }
    if (PosImp.Y < coluna) {
        prefixo.append(static_cast<std::size_t>(coluna - PosImp.Y), ' ');
        PosImp.Y = coluna;
    }
    EnviaString(prefixo + texto);
    // The column advances by the number of bytes in the text, without interpreting line breaks or
    // commands inside it.
    PosImp.Y += static_cast<int>(texto.size());
}

// Sends a form feed and puts the line back to 0. The column is kept, and ImprimePos returns the
// carriage when it needs to.
void TVIVaDevice::Eject() {
    EnviaString("\x0C");
    PosImp.X = 0;
}

// Logging is off while ArqLOG is empty. Callers set traduz when the text carries device data,
// which may hold control bytes that do not belong raw in a log line.
void TVIVaDevice::GravaLog(const std::string& texto, bool traduz) {
    if (ArqLOG.empty()) return;
    GravarLinhaLog(ArqLOG, traduz ? TraduzirBytesLegiveis(texto) : texto, TCarimboLog::Dispositivo);
}

}  // namespace pdv
