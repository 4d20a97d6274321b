/*
 * Tests the serial channel and the TCP client. Line settings are checked as pure termios flags,
 * with no device, while reading and error handling run against a pseudo-terminal. The TCP part
 * talks to a local listener.
 */
#include "platform/canal_serial.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "platform/cliente_tcp.h"
#include "tests/support/dispositivos_teste.h"

namespace pdv {
namespace {

TEST(CanalSerial, BuildsLineSettingsAsTermiosFlags) {
    struct Caso {
        int bits;
        char paridade;
        int stop;
        bool soft, hard;
        tcflag_t cflagLigados, cflagDesligados, iflagLigados;
    };
    const Caso casos[] = {
        {8, 'N', 0, false, false, CS8 | CLOCAL | CREAD, PARENB | CSTOPB | CRTSCTS | CMSPAR, 0},
        {7, 'E', 2, false, true, CS7 | PARENB | CSTOPB | CRTSCTS, PARODD | CMSPAR, INPCK},
        {7, 'O', 0, true, false, CS7 | PARENB | PARODD, CSTOPB | CRTSCTS, INPCK | IXON | IXOFF},
        {8, 'M', 0, false, false, CS8 | PARENB | PARODD | CMSPAR, 0, INPCK},
        {6, 'S', 1, false, false, CS6 | PARENB | CMSPAR | CSTOPB, PARODD, INPCK},
        {5, 'N', 1, false, false, CS5 | CSTOPB, PARENB, 0},
    };
    // The structure starts with modes that have to go, such as echo and newline translation, so
    // the checks prove that they are cleared and not merely absent.
    for (const auto& c : casos) {
        termios t{};
        t.c_oflag = OPOST | ONLCR;
        t.c_lflag = ICANON | ECHO | ISIG;
        t.c_iflag = ICRNL | IXANY;
        t.c_cflag = CS8 | PARENB | PARODD | CSTOPB | CRTSCTS;
        ASSERT_TRUE(MontarTermios(t, c.bits, c.paridade, c.stop, c.soft, c.hard)) << c.bits << c.paridade;
        // The character size is a field of several bits, so it is compared whole: on Linux CS8
        // contains the bits of CS7, and the flag test below alone would accept it.
        EXPECT_EQ(t.c_cflag & CSIZE, c.cflagLigados & CSIZE) << c.bits << c.paridade;
        EXPECT_EQ(t.c_cflag & c.cflagLigados, c.cflagLigados) << c.bits << c.paridade;
        EXPECT_EQ(t.c_cflag & c.cflagDesligados, 0u) << c.bits << c.paridade;
        EXPECT_EQ(t.c_iflag & c.iflagLigados, c.iflagLigados) << c.bits << c.paridade;
        EXPECT_EQ(t.c_iflag & (ICRNL | IXANY), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);  // an LF stays an LF
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    }
    termios t{};
    EXPECT_FALSE(MontarTermios(t, 9, 'N', 0, false, false));
    EXPECT_FALSE(MontarTermios(t, 8, 'X', 0, false, false));
}

TEST(CanalSerial, FailuresRaiseOrOnlyRecordTheError) {
    TCanalSerial s;
    EXPECT_TRUE(s.ElevarErros);
    try {
        s.Conectar("/dev/ttyNaoExiste3");
        FAIL();
    } catch (const ECanalErro& e) {
        EXPECT_EQ(e.Codigo(), ENOENT);
    }
    // With raising turned off, the same kind of failure is only stored in UltimoErro. /dev/null
    // can be opened but is no terminal, so the channel must end closed.
    s.ElevarErros = false;
    s.Conectar("/dev/null");
    EXPECT_EQ(s.UltimoErro(), ENOTTY);
    EXPECT_FALSE(s.Aberto());

    test::TPseudoTerminal pty;
    s.Conectar(pty.SlavePath());
    ASSERT_TRUE(s.Aberto());
    // Nothing has been written yet, so the read gives up after its timeout and returns an empty
    // string. The next successful read drops the terminator and resets the error to 0.
    EXPECT_EQ(s.LerBytes(2, 20), "");
    EXPECT_EQ(s.UltimoErro(), ETIMEDOUT);
    pty.Escrever("ok\n");
    EXPECT_EQ(s.LerAte("\n", 1000), "ok");
    EXPECT_EQ(s.UltimoErro(), 0);
    // The modem-line ioctls do not exist on a pseudo-terminal.
    s.SetRTS(true);
    EXPECT_NE(s.UltimoErro(), 0);
}

TEST(ClienteTcp, ConnectTimesOutAndSendsEverything) {
    TClienteTCP c;
    c.ConnectionTimeout = 200;
    EXPECT_THROW(c.Conectar("127.0.0.1", std::to_string(test::PortaTCPFechada())), ECanalErro);
    EXPECT_FALSE(c.Aberto());

    test::TOuvinteTCP ouvinte;
    c.Conectar("localhost", std::to_string(ouvinte.Porta()));
    ouvinte.Aceitar();
    const std::string grande(3 << 20, 'g');  // larger than the socket buffers: many short sends
    std::string recebido;
    // The reader must run alongside the send: 3,145,728 bytes do not fit in the socket buffers, so
    // a blocking send would wait forever for somebody to drain them. The join comes before
    // recebido is examined, which avoids a data race.
    std::thread leitor([&] { recebido = ouvinte.Ler(grande.size(), 5000); });
    c.Enviar(grande);
    leitor.join();
    EXPECT_EQ(recebido.size(), grande.size());
    EXPECT_EQ(c.Nome(), "localhost:" + std::to_string(ouvinte.Porta()));
}

}  // namespace
}  // namespace pdv
