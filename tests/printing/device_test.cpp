/*
 * Checks how TVIVaDevice derives the kind of port from its text and then sends, reads and reports
 * errors over spooler, serial, TCP, file, parallel and hook ports. A typical test sets the port,
 * activates the device, sends bytes and looks at the far end: a recorded spooler job, a
 * pseudo-terminal, a loopback listener, a file or a lambda. Error texts are mostly compared word
 * for word, so rewording a message in the device breaks these tests. Where pauses or log times
 * count, a test clock stands in for the real one.
 */
#include "printing/device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/arquivos.h"
#include "platform/relogio.h"
#include "tests/printing/device_teste.h"
#include "tests/support/dispositivos_teste.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using test::TSpoolerFalso;
using T = TVIVaDeviceType;

// Reads without translating line ends. A file that cannot be opened also gives empty text, so an
// expectation of "" does not prove that the file exists.
std::string LerArquivo(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

using test::MensagemDe;

// Waits for bytes that travel asynchronously (pty, loopback) to show up.
template <class F>
bool Aguardar(F&& pronto) {
    // Tests the condition before the first sleep, so data already there costs no delay; 200 rounds
    // of 5 ms give up after about one second.
    for (int i = 0; i < 200; ++i) {
        if (pronto()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Every test gets a new device, spooler and folder. The spooler is declared before the device
// because the device's initializer uses it, and since both hold the same object a test can change
// the printer list or the reply at any time.
class DeviceTest : public ::testing::Test {
  protected:
    std::shared_ptr<TSpoolerFalso> spooler = std::make_shared<TSpoolerFalso>();
    TVIVaDevice dev{nullptr, spooler};
    test::TempDir pasta;
};

// ---- classification and settings ----

TEST_F(DeviceTest, ClassifiesPortTextsInRuleOrder) {
    // "Cozinha.txt" is deliberately a known printer too: it shows that the file extension wins
    // over the list. Of the two network names in the table, just the one listed here is taken as a
    // printer; the other becomes a file path.
    spooler->lista = {"Caixa01", "\\\\srv\\fila", "Cozinha.txt"};
    struct Caso {
        const char* porta;
        T tipo;
        // The text Porta() gives back: short LPT and COM names return in upper case, while the
        // other texts keep their spelling.
        const char* guardada;
    };
    const Caso casos[] = {
        {"*", T::dtRawPrinter, "*"},
        {"TCP:192.168.0.5:9100", T::dtTCP, "TCP:192.168.0.5:9100"},
        {"tcp:impressora", T::dtTCP, "tcp:impressora"},
        {"RAW:Caixa01", T::dtRawPrinter, "RAW:Caixa01"},
        {"c:\\temp\\cupom.txt", T::dtFile, "c:\\temp\\cupom.txt"},
        {"Cozinha.txt", T::dtFile, "Cozinha.txt"},  // ".TXT" comes before the printer list
        {"FILE:cupom.prn", T::dtFile, "FILE:cupom.prn"},
        {"lpt1", T::dtParallel, "LPT1"},
        {"com3", T::dtSerial, "COM3"},
        {"\\\\.\\COM12", T::dtSerial, "\\\\.\\COM12"},
        {"/dev/ttyUSB0", T::dtSerial, "/dev/ttyUSB0"},
        {"/dev/usb/lp0", T::dtParallel, "/dev/usb/lp0"},
        {"/dev/lp1", T::dtParallel, "/dev/lp1"},
        {"USB", T::dtHook, "USB"},
        {"dll", T::dtHook, "dll"},
        {"Caixa01", T::dtRawPrinter, "Caixa01"},
        {"\\\\srv\\fila", T::dtRawPrinter, "\\\\srv\\fila"},
        {"\\\\outro\\fila", T::dtFile, "\\\\outro\\fila"},
        {"/tmp/x.prn", T::dtFile, "/tmp/x.prn"},
        {"Desconhecida", T::dtRawPrinter, "Desconhecida"},
        // "COM" counts only with its number: these are queue names.
        {"IMPRESSORA_COMPRAS", T::dtRawPrinter, "IMPRESSORA_COMPRAS"},
        {"Compras", T::dtRawPrinter, "Compras"},
        {"COM", T::dtRawPrinter, "COM"},
        {"COM1A", T::dtRawPrinter, "COM1A"},
    };
    // One device goes through all the rows without being activated, so each new text also has to
    // replace the kind left by the row before.
    for (const auto& c : casos) {
        dev.SetPorta(c.porta);
        EXPECT_EQ(dev.DeviceType(), c.tipo) << c.porta;
        EXPECT_EQ(dev.Porta(), c.guardada) << c.porta;
    }
}

TEST_F(DeviceTest, ResolvesSpoolerPrinters) {
    // No default printer is set at first, so "*" has to fall back to the first entry, Balcao.
    spooler->lista = {"Balcao", "\\\\srv\\Fila", "Caixa01"};
    struct Caso {
        const char* porta;
        const char* impressora;  // empty: activation fails with `erro`
        const char* erro;
    };
    const Caso casos[] = {
        {"RAW:Caixa01", "Caixa01", ""},
        {"Caixa01", "Caixa01", ""},
        {"RAW:fila", "\\\\srv\\Fila", ""},  // share part of a network printer, any case
        {"*", "Balcao", ""},                // no default: the first printer
        {"RAW:*", "Balcao", ""},
        {"Desconhecida", "", "Impressora não encontrada [Desconhecida]"},
    };
    for (const auto& c : casos) {
        dev.SetPorta(c.porta);
        // An empty printer name marks the row whose activation must fail and leave the device
        // inactive; the others are judged by the printer named in the last recorded job.
        if (*c.impressora == '\0') {
            EXPECT_EQ(MensagemDe<EVIVaDeviceErro>([&] { dev.Ativar(); }), c.erro);
            EXPECT_FALSE(dev.Ativo());
            continue;
        }
        dev.Ativar();
        dev.EnviaString("x");
        dev.Desativar();
        ASSERT_FALSE(spooler->jobs.empty());
        EXPECT_EQ(spooler->jobs.back().impressora, c.impressora) << c.porta;
    }
    // Once there is a default it takes precedence over the first entry, so "*" now means Caixa01
    // and no longer Balcao.
    spooler->padrao = "Caixa01";
    dev.SetPorta("*");
    // No Ativar() comes before this send, and a job is still expected.
    dev.EnviaString("y");
    EXPECT_EQ(spooler->jobs.back().impressora, "Caixa01");
    EXPECT_EQ(spooler->jobs.back().documento, "TVIVaDevice");
    // The job title is stored without its outer spaces; until one is set, the class name serves as
    // the title.
    dev.SetNomeDocumento("  Cupom 12  ");
    // The explicit length of 5 keeps the two NUL bytes, which a plain C string would cut off, so
    // the job data proves that binary commands arrive whole.
    dev.EnviaString(std::string("\x1b@\x00z\x00", 5));
    EXPECT_EQ(spooler->jobs.back().documento, "Cupom 12");
    EXPECT_EQ(spooler->jobs.back().dados, std::string("\x1b@\x00z\x00", 5));

    // With an empty list activation must fail even though padrao still names Caixa01.
    spooler->lista.clear();
    EXPECT_EQ(MensagemDe<EVIVaDeviceErro>([&] { dev.Ativar(); }),
              "Erro Nenhuma impressora Padrão foi detectada");
}

// Activation succeeds here because the printer is in the list; the failure comes with the job
// itself. A general failure passes on the spooler's own text, while a printer that has vanished
// gives the device's "not found" message and drops the spooler's text.
TEST_F(DeviceTest, SpoolerFailuresAreNotReportedAsPrinted) {
    spooler->lista = {"Caixa01"};
    dev.SetPorta("RAW:Caixa01");
    dev.Ativar();
    spooler->resposta = {TSpoolerResultado::Falha, "Printer not accepting jobs"};
    EXPECT_EQ(MensagemDe<EVIVaDeviceErro>([&] { dev.EnviaString("a"); }),
              "Erro ao imprimir na impressora [Caixa01]: Printer not accepting jobs");
    spooler->resposta = {TSpoolerResultado::ImpressoraInexistente, "gone"};
    EXPECT_EQ(MensagemDe<EVIVaDeviceErro>([&] { dev.EnviaString("a"); }),
              "Impressora não encontrada [Caixa01]");
}

// ParamsString() writes just the settings that differ from their defaults, so an empty result
// means everything is at its default.
TEST_F(DeviceTest, ParamsStringReadsAndWritesSerialSettings) {
    struct Caso {
        const char* entrada;
        const char* lido;
    };
    // The rows cover loose spelling (lower case, spaces around "=" or no "=" at all), invalid
    // values that fall back to the default, and the tie between handshake and flow flag: HARDFLOW
    // alone yields HANDSHAKE=RTS/CTS, and softflow yields XON/XOFF.
    const Caso casos[] = {
        {"BAUD=115200 DATA=7 PARITY=E STOP=2 HANDSHAKE=RTS/CTS",
         "BAUD=115200 DATA=7 PARITY=E STOP=2 HANDSHAKE=RTS/CTS HARDFLOW"},
        {"", ""},
        {"baud = 19200 stop 1,5 softflow", "BAUD=19200 STOP=1,5 HANDSHAKE=XON/XOFF SOFTFLOW"},
        {"BAUD=abc PARITY=X DATA= STOP=3 HANDSHAKE=NADA", ""},
        {"PARITY=Mark HANDSHAKE=DTR/DSR MAXBANDWIDTH=960", "PARITY=M HANDSHAKE=DTR/DSR MAXBANDWIDTH=960"},
        {"HARDFLOW", "HANDSHAKE=RTS/CTS HARDFLOW"},
    };
    for (const auto& c : casos) {
        dev.SetParamsString("BAUD=2400 DATA=5 PARITY=O");  // what the next text must undo
        // A new text leaves the bandwidth alone, so without this reset the 960 of one row would
        // show up in the next.
        dev.SetMaxBandwidth(0);
        dev.SetParamsString(c.entrada);
        EXPECT_EQ(dev.ParamsString(), c.lido) << c.entrada;
    }
    dev.SetParamsString("BAUD=115200 DATA=7 PARITY=E STOP=2 HANDSHAKE=RTS/CTS");
    EXPECT_EQ(dev.Baud(), 115200);
    EXPECT_EQ(dev.Data(), 7);
    EXPECT_EQ(dev.Parity(), TVIVaSerialParity::pEven);
    EXPECT_EQ(dev.Stop(), TVIVaSerialStop::s2);
    EXPECT_EQ(dev.HandShake(), TVIVaHandShake::hsRTS_CTS);
    EXPECT_TRUE(dev.HardFlow());
    EXPECT_FALSE(dev.SoftFlow());

    // Pacing settings survive a new text; everything else returns to its default.
    dev.SetMaxBandwidth(100);
    // The three pacing values are set directly and then an empty text is applied; they must be all
    // that ParamsString() still lists.
    dev.SendBytesCount = 5;
    dev.SendBytesInterval = 7;
    dev.SetParamsString("");
    EXPECT_EQ(dev.ParamsString(), "MAXBANDWIDTH=100 SENDBYTESCOUNT=5 SENDBYTESINTERVAL=7");
    EXPECT_EQ(dev.Baud(), 9600);
    EXPECT_EQ(dev.HandShake(), TVIVaHandShake::hsNenhum);
    dev.SetMaxBandwidth(0);
    // Pacing is cleared by hand because no parameter text does it. DeviceToString(false) then
    // shows the full list with the defaults, unlike ParamsString().
    dev.SendBytesCount = dev.SendBytesInterval = 0;
    EXPECT_EQ(
        dev.DeviceToString(false),
        "BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE= MAXBANDWIDTH=0 SENDBYTESCOUNT=0 SENDBYTESINTERVAL=0");
}

TEST_F(DeviceTest, SettersCheckTheirRanges) {
    const std::string baud =
        "Valor deve estar na faixa de 50 a 4000000.\nNormalmente os equipamentos Seriais utilizam: 9600";
    const std::string data =
        "Valor deve estar na faixa de 5 a 8.\nNormalmente os equipamentos Seriais utilizam: 7 ou 8";
    // Values just outside each limit must raise, and the limits themselves must be accepted: 49
    // fails and 50 passes, 4000000 passes and 4000001 fails.
    for (int v : {49, 4000001, 0}) EXPECT_EQ(MensagemDe<EVIVaDeviceErro>([&] { dev.SetBaud(v); }), baud) << v;
    for (int v : {50, 4000000}) {
        dev.SetBaud(v);
        EXPECT_EQ(dev.Baud(), v);
    }
    for (int v : {4, 9}) EXPECT_EQ(MensagemDe<EVIVaDeviceErro>([&] { dev.SetData(v); }), data) << v;
    for (int v : {5, 8}) {
        dev.SetData(v);
        EXPECT_EQ(dev.Data(), v);
    }

    const std::string tipo = "Tipo de dispositivo informado não condiz com o valor da Porta";
    struct Caso {
        const char* porta;
        T forcado;
        bool aceito;
    };
    // Which kinds may be forced depends on the port text, and the rule is not symmetrical: LPT1
    // may be treated as a file, COM1 may not, yet each may take the other's kind.
    const Caso casos[] = {
        {"COM1", T::dtTCP, false},       {"COM1", T::dtFile, false},   {"COM1", T::dtParallel, true},
        {"LPT1", T::dtFile, true},       {"LPT1", T::dtSerial, true},  {"LPT1", T::dtHook, false},
        {"USB", T::dtRawPrinter, false}, {"TCP:h", T::dtSerial, true}, {"cupom.txt", T::dtSerial, false},
        {"RAW:x", T::dtTCP, false},
    };
    for (const auto& c : casos) {
        // Passing through an empty port lets a repeated text such as LPT1 start from its own
        // classification instead of the kind forced by the previous row.
        dev.SetPorta("");
        dev.SetPorta(c.porta);
        if (c.aceito) {
            dev.SetDeviceType(c.forcado);
            EXPECT_EQ(dev.DeviceType(), c.forcado) << c.porta;
        } else {
            EXPECT_EQ(MensagemDe<EVIVaDeviceErro>([&] { dev.SetDeviceType(c.forcado); }), tipo) << c.porta;
        }
    }

    // Time-outs: a TCP port keeps 0, the other kinds at least 1 s.
    dev.SetPorta("TCP:h:1");
    dev.SetTimeOut(0);
    EXPECT_EQ(dev.TimeOut(), 0);
    // Whole seconds are cut off, not rounded: 2500 ms reads as 2 s, while the millisecond getter
    // keeps the full 2500.
    dev.SetTimeOutMilissegundos(2500);
    EXPECT_EQ(dev.TimeOut(), 2);
    EXPECT_EQ(dev.TimeOutMilissegundos(), 2500);
    dev.SetPorta("FILE:x");
    dev.SetTimeOut(0);
    EXPECT_EQ(dev.TimeOut(), 1);
    // On this port a small value comes back as it was given: 40 reads as 40 from TimeOut(),
    // whereas 2500 above read as 2.
    dev.SetTimeOutMilissegundos(40);
    EXPECT_EQ(dev.TimeOut(), 40);

    // A hook port activates even with no hook assigned, which makes it a simple way to get an
    // active device. The refused change must leave the old port text in place.
    dev.SetPorta("USB");
    dev.Ativar();
    EXPECT_EQ(MensagemDe<EVIVaDeviceErro>([&] { dev.SetPorta("COM2"); }),
              "Não é possível mudar a Porta com o Dispositivo Ativo");
    EXPECT_EQ(dev.Porta(), "USB");
}

// A new device has no port, so activation must fail before any kind of port is opened.
TEST_F(DeviceTest, EmptyPortIsRefused) {
    EXPECT_EQ(MensagemDe<EVIVaDeviceErro>([&] { dev.Ativar(); }), "Porta não definida");
    EXPECT_FALSE(dev.Ativo());
}

// ---- serial, on a pseudo-terminal ----

class DeviceSerialTest : public DeviceTest {
  protected:
    // The classification is asserted first: if the pseudo-terminal's path were not taken as
    // serial, the tests below would exercise another kind of port.
    void SetUp() override {
        dev.SetPorta(pty.SlavePath());
        ASSERT_EQ(dev.DeviceType(), T::dtSerial);
        dev.Ativar();
    }
    test::TPseudoTerminal pty;
};

TEST_F(DeviceSerialTest, WritesExactBytesInChunks) {
    // The length of 24 includes the literal's closing NUL as the last byte. The line feeds, 0x11
    // and 0x13 are there because a terminal left in its usual mode would translate or swallow
    // them.
    const std::string bytes("\x1b@Linha 1\nLinha 2\r\n\x00\xff\x11\x13", 24);
    dev.EnviaString(bytes);
    EXPECT_EQ(pty.Ler(bytes.size()), bytes);

    // With the test clock installed the pauses are added up instead of slept: 24 bytes in chunks
    // of 5 make 5+5+5+5+4, so five pauses of 30 give 150.
    TRelogioTeste relogio;
    TRelogioInstalado instalado(relogio);
    dev.SendBytesCount = 5;
    dev.SendBytesInterval = 30;
    dev.EnviaString(bytes);
    EXPECT_EQ(pty.Ler(bytes.size()), bytes);
    EXPECT_EQ(relogio.TotalDormido(), 5 * 30);  // 24 bytes in five chunks, a pause after each
    dev.EnviaByte(0x1b);
    EXPECT_EQ(pty.Ler(1), "\x1b");
}

TEST_F(DeviceSerialTest, ReadsInThreeFormsAndTimesOut) {
    // Each read continues where the one before stopped: 4 bytes by count, then up to the carriage
    // return, which is consumed but not returned, then whatever is left. Reordering the reads
    // changes the results.
    pty.Escrever("ABCDEF12\r34");
    EXPECT_EQ(dev.LeString(1000, 4), "ABCD");
    EXPECT_EQ(dev.LeString(1000, 0, "\r"), "EF12");
    EXPECT_EQ(dev.LeString(1000), "34");
    pty.Escrever("Z");
    EXPECT_EQ(dev.LeByte(1000), 'Z');

    const std::string esgotado = "Tempo de espera esgotado na porta " + pty.SlavePath();
    EXPECT_EQ(MensagemDe<EVIVaDeviceComunicacao>([&] { dev.LeString(50, 5); }), esgotado);
    EXPECT_EQ(MensagemDe<EVIVaDeviceComunicacao>([&] { dev.LeString(50, 0, "\r"); }), esgotado);
    EXPECT_EQ(MensagemDe<EVIVaDeviceComunicacao>([&] { dev.LeByte(50); }), esgotado);
    // A time-out is an error of one read and not of the connection, so the device stays active and
    // can be used further on.
    EXPECT_TRUE(dev.Ativo());

    pty.Escrever("abc");
    // Limpar() can discard just what has already arrived; without this wait the bytes could turn
    // up after it and be counted by the next check.
    EXPECT_TRUE(Aguardar([&] { return dev.BytesParaLer() == 3; }));
    dev.Limpar();
    EXPECT_EQ(dev.BytesParaLer(), 0);
}

TEST_F(DeviceSerialTest, AppliesLineSettingsToThePort) {
    std::vector<std::string> configuracoes;
    // Collects the text the channel reports when it is configured, which shows that changing a
    // setting on an open port is applied at once.
    dev.SetOnStatus([&](const TCanalBytes&, TCanalStatusMotivo motivo, const std::string& valor) {
        if (motivo == TCanalStatusMotivo::Configurar) configuracoes.push_back(valor);
    });
    dev.SetParamsString("BAUD=115200 DATA=7 PARITY=E STOP=2 HANDSHAKE=RTS/CTS");
    ASSERT_FALSE(configuracoes.empty());
    EXPECT_EQ(configuracoes.back(), "115200,7,E,2");
    // A pseudo-terminal keeps the rate, stop bits and flow control it is given
    // but always reports 8 data bits without parity (those bits are checked
    // on the termios the channel builds, in the platform tests).
    termios t{};
    // Reads the settings from the terminal itself and not from the device's fields, so the check
    // covers what the driver really accepted.
    ASSERT_EQ(tcgetattr(pty.Slave(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B115200);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    // CLOCAL ignores the modem control lines. OPOST off stops line feeds from being expanded, and
    // ICANON off lets bytes be read without waiting for the end of a line.
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_FALSE(t.c_lflag & ICANON);

    dev.SetParity(TVIVaSerialParity::pMark);
    dev.SetHandShake(TVIVaHandShake::hsXON_XOFF);
    ASSERT_EQ(tcgetattr(pty.Slave(), &t), 0);
    // Mark parity needs both bits: PARODD without CMSPAR means odd parity, and CMSPAR without
    // PARODD means space parity.
    EXPECT_TRUE((t.c_cflag & (CMSPAR | PARODD)) == (CMSPAR | PARODD));
    EXPECT_TRUE(t.c_iflag & IXON);
    // Changing to XON/XOFF has to switch the earlier hardware flow control off, not just add the
    // new flag.
    EXPECT_FALSE(t.c_cflag & CRTSCTS);

    // A rate termios has no constant for goes through the kernel's free rate.
    constexpr tcflag_t kBother = 0010000;
    // Within the CBAUD bits this value says that the rate is held in the kernel's separate speed
    // fields and not in a B constant.
    dev.SetBaud(250000);
    ASSERT_EQ(tcgetattr(pty.Slave(), &t), 0);
    EXPECT_EQ(t.c_cflag & CBAUD, kBother);
}

TEST_F(DeviceSerialTest, UnreadPortFailsAfterTenEmptyWrites) {
    dev.SetTimeOutMilissegundos(50);
    const auto inicio = std::chrono::steady_clock::now();
    // One MiB is far more than a pseudo-terminal buffers, and nobody reads the other end, so the
    // writes stall. The send must then raise within 5 s of real time instead of blocking forever.
    EXPECT_EQ(MensagemDe<EVIVaDeviceErro>([&] { dev.EnviaString(std::string(1 << 20, 'x')); }),
              "Erro ao enviar dados para a porta: " + pty.SlavePath());
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5));
}

TEST_F(DeviceTest, SerialPortStates) {
    dev.SetPorta("/dev/ttyNaoExiste7");
    EXPECT_EQ(MensagemDe<EVIVaDeviceComunicacao>([&] { dev.Ativar(); }),
              "Porta /dev/ttyNaoExiste7 não encontrada");
    EXPECT_FALSE(dev.Ativo());
    EXPECT_FALSE(dev.Serial.Aberto());

    // A device that is no terminal: the channel's own message, port closed again.
    dev.SetPorta("/dev/null");
    EXPECT_EQ(MensagemDe<EVIVaDeviceComunicacao>([&] { dev.Ativar(); }),
              "Erro ao ler a configuração da porta /dev/null: Inappropriate ioctl for device");
    EXPECT_FALSE(dev.Serial.Aberto());
    EXPECT_FALSE(dev.Ativo());

    // Installed before the EmLinha() calls so that pauses taken through this clock cost no real
    // time.
    TRelogioTeste relogio;
    TRelogioInstalado instalado(relogio);
    dev.SetPorta("COM1");
    EXPECT_FALSE(dev.EmLinha(1));
    // These kinds count as on line even without activation; a serial port does so just while it is
    // active, as the pseudo-terminal below shows before and after Desativar().
    for (const char* porta : {"TCP:127.0.0.1:1", "FILE:x.prn", "RAW:x", "USB"}) {
        dev.SetPorta(porta);
        EXPECT_TRUE(dev.EmLinha(1)) << porta;
    }
    test::TPseudoTerminal pty;
    dev.SetPorta(pty.SlavePath());
    dev.Ativar();
    EXPECT_TRUE(dev.EmLinha(1));
    dev.Desativar();
    EXPECT_FALSE(dev.EmLinha(1));
}

TEST_F(DeviceTest, FindsSerialPortsThatExist) {
    // The old entry must be gone after the search: if the list were merely added to, "velha" would
    // fail both checks. An empty result passes, so the test also works on a machine without serial
    // ports.
    std::vector<std::string> portas{"velha"};
    dev.AcharPortasSeriais(portas, 4);
    for (const auto& p : portas) {
        EXPECT_TRUE(std::filesystem::exists(p)) << p;
        EXPECT_TRUE(p.rfind("/dev/tty", 0) == 0) << p;
    }
}

// ---- TCP, against a loopback listener ----

TEST_F(DeviceTest, TcpPortSendsAndReads) {
    test::TOuvinteTCP ouvinte;
    dev.SetPorta("TCP:127.0.0.1:" + std::to_string(ouvinte.Porta()));
    dev.Ativar();
    // Activation can finish before this accept because the system completes connections for a
    // listening socket by itself.
    ouvinte.Aceitar();
    const std::string bytes("\x1b@abcdefghij\x00\n", 14);
    // The 14 bytes do not divide evenly by 4, and the NUL lies inside them. TCP keeps no message
    // borders, so the listener reads both sends as one run of 17 bytes.
    dev.SendBytesCount = 4;
    dev.EnviaString(bytes);
    dev.EnviaString("fim");
    EXPECT_EQ(ouvinte.Ler(bytes.size() + 3), bytes + "fim");

    // The same three read forms as on the serial port, to show that the channel behind the device
    // makes no difference to the caller.
    ouvinte.Escrever("ABCDE12\rxyz");
    EXPECT_EQ(dev.LeString(1000, 3), "ABC");
    EXPECT_EQ(dev.LeString(1000, 0, "\r"), "DE12");
    EXPECT_EQ(dev.LeString(1000), "xyz");
    ouvinte.Escrever("Q");
    EXPECT_EQ(dev.LeByte(1000), 'Q');
    EXPECT_NE(
        MensagemDe<EVIVaDeviceComunicacao>([&] { dev.LeString(50, 1); }).find("Tempo de espera esgotado"),
        std::string::npos);
    ouvinte.Escrever("mn");
    EXPECT_TRUE(Aguardar([&] { return dev.BytesParaLer() == 2; }));
    dev.Limpar();
    EXPECT_EQ(dev.BytesParaLer(), 0);

    // A peer that went away raises; it must not end the process with SIGPIPE.
    ouvinte.FecharConexao();
    // The first writes after the peer closes can still succeed, since the reset has to travel back
    // first. Hence the repeated sends with short pauses, which end at the first exception.
    EXPECT_THROW(
        {
            for (int i = 0; i < 100; ++i) {
                dev.EnviaString(std::string(4096, 'p'));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        },
        EVIVaDeviceComunicacao);
    dev.Desativar();
    EXPECT_FALSE(dev.Socket.Aberto());
}

TEST_F(DeviceTest, TcpConnectionRefused) {
    dev.ArqLOG = (pasta.path() / "tcp.log").string();
    // The port number belongs to no listener, so the connection is refused; the device must end up
    // inactive with its socket closed.
    dev.SetPorta("TCP:127.0.0.1:" + std::to_string(test::PortaTCPFechada()));
    EXPECT_THROW(dev.Ativar(), EVIVaDeviceComunicacao);
    EXPECT_FALSE(dev.Ativo());
    EXPECT_FALSE(dev.Socket.Aberto());

    dev.SetPorta("TCP:127.0.0.1");
    // Whether something listens on the default port depends on the machine, so either outcome is
    // accepted. What counts is the log line, which shows that 9100 is used when the text names no
    // port.
    try {
        dev.Ativar();
        dev.Desativar();
    } catch (const EVIVaDeviceComunicacao&) {
    }
    EXPECT_NE(LerArquivo(dev.ArqLOG).find("  Socket.Connect(127.0.0.1, 9100)"), std::string::npos);
}

// ---- file, parallel and hook ports ----

TEST_F(DeviceTest, FilePortIsEmptiedAtActivationAndAppended) {
    // A relative name after FILE: is looked up in the program's folder, so the temporary folder
    // takes that role here.
    DefinirPathApp(pasta.str());
    dev.SetPorta("FILE:cupom.prn");
    const auto arquivo = pasta.path() / "cupom.prn";
    // The unnamed stream closes at once, so the old content is on disk before activation has to
    // empty the file.
    std::ofstream(arquivo) << "antigo";
    dev.Ativar();
    EXPECT_EQ(LerArquivo(arquivo), "");
    dev.EnviaString("ab");
    dev.EnviaString(std::string("\x00\n", 2));
    EXPECT_EQ(LerArquivo(arquivo), std::string("ab\x00\n", 4));
    // A file port has nothing to answer: a read gives empty text at once and raises no time-out.
    EXPECT_EQ(dev.LeString(10, 1), "");
    dev.Desativar();
    dev.Ativar();
    EXPECT_EQ(LerArquivo(arquivo), "");

    // The folder "sub" is never created, so the file cannot be made and activation must fail with
    // the file error.
    const auto absoluto = pasta.path() / "sub" / "falta.txt";
    dev.Desativar();
    dev.SetPorta(absoluto.string());
    EXPECT_THROW(dev.Ativar(), EVIVaDeviceArquivo);
    EXPECT_FALSE(dev.Ativo());
}

TEST_F(DeviceTest, ParallelPortIsRewrittenPerWrite) {
    const auto arquivo = pasta.path() / "lpt.prn";
    dev.SetPorta(arquivo.string());
    // The ".prn" path would be classified as a file, which appends. Forcing the parallel kind
    // makes each write start the file again, so just "dois" remains.
    dev.SetDeviceType(T::dtParallel);
    dev.Ativar();
    dev.EnviaString("primeiro");
    dev.EnviaString("dois");
    EXPECT_EQ(LerArquivo(arquivo), "dois");
    dev.Desativar();

    // A FIFO without a reader fails at once instead of hanging.
    const auto fifo = pasta.path() / "fifo";
    // Opening a FIFO for writing normally blocks until a reader appears; a non-blocking open fails
    // instead, and that failure must surface as the message for an inaccessible port.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    dev.SetPorta(fifo.string());
    dev.SetDeviceType(T::dtParallel);
    EXPECT_EQ(MensagemDe<EVIVaDeviceArquivo>([&] { dev.Ativar(); }),
              "Porta " + fifo.string() + " não acessível");

    dev.ArqLOG = (pasta.path() / "lpt.log").string();
    dev.SetPorta("LPT1");
    // The failure is expected just where the machine has no such device. The log check below holds
    // in both cases and shows that LPT1 is translated to a Linux device path.
    if (!std::filesystem::exists("/dev/lp0")) {
        EXPECT_EQ(MensagemDe<EVIVaDeviceArquivo>([&] { dev.Ativar(); }), "Porta LPT1 não acessível");
    }
    EXPECT_NE(LerArquivo(dev.ArqLOG).find("  NomeArq: /dev/lp0\r\n"), std::string::npos);
}

TEST_F(DeviceTest, HookPortCallsTheApplication) {
    std::vector<std::string> eventos;
    // One answer is split over three calls, so the device has to keep asking the hook until the
    // terminator turns up.
    std::vector<std::string> respostas{"1", "2", "3\r"};
    dev.HookAtivar = [&](const std::string& porta, const std::string& params) {
        eventos.push_back("ativar " + porta + " " + params);
    };
    dev.HookDesativar = [&](const std::string& porta) { eventos.push_back("desativar " + porta); };
    dev.HookEnviaString = [&](const std::string& cmd) { eventos.push_back("envia " + cmd); };
    dev.HookLeString = [&](int n, int timeout, std::string& retorno) {
        eventos.push_back("le " + std::to_string(n) + " " + std::to_string(timeout));
        // When the answers run out the hook returns empty text, which the last LeByte() below
        // turns into 0.
        retorno = respostas.empty() ? "" : respostas.front();
        if (!respostas.empty()) respostas.erase(respostas.begin());
    };
    dev.SetPorta("USB");
    dev.SetParamsString("BAUD=4800");
    dev.Ativar();
    // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
    // the \x1b escape.
    dev.EnviaString(
        "\x1b"
        "E");
    // The hook is asked for 4 bytes each time and the pieces are joined to "123" without the
    // terminator. With a count of 0, as in the next read, it is asked for 1 byte, though a longer
    // answer is accepted whole.
    EXPECT_EQ(dev.LeString(100, 4, "\r"), "123");
    respostas = {"456\r"};
    EXPECT_EQ(dev.LeString(100, 0, "\r"), "456");
    respostas = {"ok"};
    // Just the first character of "ok" is used and the rest is dropped: the next LeByte() asks the
    // hook again and does not return 'k'.
    EXPECT_EQ(dev.LeByte(), 'o');
    EXPECT_EQ(dev.LeByte(), 0);
    dev.Desativar();
    // The order and the arguments are both checked. Activation passes the full parameter list with
    // its defaults, and the reads without an explicit time-out show up with the value 3.
    EXPECT_EQ(eventos,
              (std::vector<std::string>{
                  "ativar USB BAUD=4800 DATA=8 PARITY=N STOP=1 HANDSHAKE= MAXBANDWIDTH=0 SENDBYTESCOUNT=0 "
                  "SENDBYTESINTERVAL=0",
                  "envia \x1b"
                  "E",
                  "le 4 100", "le 4 100", "le 4 100", "le 1 100", "le 1 3", "le 1 3", "desativar USB"}));
}

// ---- log ----

TEST_F(DeviceTest, LogMatchesGoldenFile) {
    // A fixed start time makes the time stamps of the log repeatable, which a comparison byte for
    // byte needs.
    TRelogioTeste relogio(EncodeDateTime(2026, 3, 7, 9, 5, 4, 21));
    TRelogioInstalado instalado(relogio);
    dev.ArqLOG = (pasta.path() / "device.log").string();
    dev.HookLeString = [](int, int, std::string& r) { r = "\x04\x07\x0b\x11\xff"; };
    dev.HookEnviaString = [](const std::string&) {};
    dev.SetPorta("DLL");
    dev.SetParamsString("BAUD=19200 HANDSHAKE=XON/XOFF");
    dev.Ativar();
    // Moves the clock so that later entries carry a different time from the activation.
    relogio.Avancar(1234);
    std::string todos;
    // Sends all 32 control codes, then printable text, DEL and two bytes above 0x7f, so the golden
    // file fixes how each class of byte is written to the log.
    for (int b = 0; b < 32; ++b) todos += static_cast<char>(b);
    dev.EnviaString(todos + " A~\x7f\x80\xff");
    dev.LeString(0, 5);
    dev.LeByte(0);
    dev.EmLinha(0);
    dev.BytesParaLer();
    dev.Limpar();
    dev.ImprimePos(2, 3, "x");
    dev.ImprimePos(1, 0, "y");
    try {
        // The value is below the range and raises; catching it lets the session go on to its
        // normal end.
        dev.SetBaud(10);
    } catch (const EVIVaDeviceErro&) {
    }
    dev.Desativar();
    {
        // A second device is created and destroyed on the same log file. The whole file is
        // compared afterwards, so it must not wipe out what the first one wrote.
        TVIVaDevice outro{nullptr, spooler};
        outro.ArqLOG = dev.ArqLOG;
    }

    // The golden file keeps the log's CR LF line ends byte for byte (.gitattributes).
    EXPECT_EQ(LerArquivo(dev.ArqLOG),
              LerArquivo(std::filesystem::path(PDV_PRINTING_TEST_DATA) / "device_hook.log"));
}

}  // namespace
}  // namespace pdv
