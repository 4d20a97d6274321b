// Every scale protocol once over a pseudo-terminal, against the simulated
// scale of sim/scale/: what the model sends, what it reads, what it returns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/relogio.h"
#include "platform/texto.h"
#include "printing/balanca.h"
#include "tests/printing/balanca_simulada.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using M = TVIVaBALModelo;
using test::TBalancaSimulada;
using test::TPassoBalanca;

const std::string ENQ = "\x05";

// The scale answers each `pedido` with `quadros`.
std::vector<TPassoBalanca> Responde(const std::string& pedido, std::vector<std::string> quadros,
                                    int intervaloMs = 0) {
    TPassoBalanca p;
    p.espera = pedido;
    p.quadros = std::move(quadros);
    p.intervaloMs = intervaloMs;
    return {p};
}

// The scale sends `quadro` by itself every 100 ms.
std::vector<TPassoBalanca> Transmite(const std::string& quadro) {
    TPassoBalanca p;
    p.semPedido = true;
    p.quadros = {quadro};
    p.intervaloMs = 100;
    p.vezes = 100;
    return {p};
}

// The generic model reading "X01250Y"-like answers (weight at 2, 5 long).
void Generica(TVIVaBAL& bal) {
    bal.SetModelo(M::balGenerica);
    bal.SetPosIni(2);
    bal.SetPosFim(5);
}

double Pesar(TVIVaBAL& bal, TBalancaSimulada& balanca, int timeoutMs, std::string& recebido) {
    bal.SetPorta(balanca.Porta());
    const double peso = bal.LePeso(timeoutMs);
    recebido = balanca.Encerrar();
    return peso;
}

TEST(BalancaProtocolos, EveryModelOverASerialLine) {
    struct Caso {
        M modelo;
        std::vector<TPassoBalanca> roteiro;
        double esperado;
        std::string recebido;
        int timeoutMs = 3000;
    };
    const std::string lucas =
        "\x02"
        "0.500 kg L 0.500 kg T 1.250 kg B \r";
    const std::string t2180 = "\x02`001234\r";
    const Caso casos[] = {
        {M::balFilizola,
         Responde(ENQ, {"\x02"
                        "001250\x03"}),
         1.25, ENQ},
        {M::balToledo, Responde(ENQ, {"\x02 01250\x03"}), 1.25, ENQ},
        {M::balToledo2090, Responde(ENQ, {"P1\r\n\x02xxx000125000000\r\n"}), 1.25, ENQ},
        {M::balToledo2180, Responde(ENQ, {t2180, t2180, t2180, t2180, t2180}, 30), 123.4, ENQ},
        {M::balToledo2180,
         Responde(ENQ, {"\x02`001000\r", "\x02`001200\r", "\x02`001234\r", t2180, t2180}, 30), 123.4, ENQ},
        {M::balToledo2180, Responde(ENQ, {t2180, t2180, t2180, t2180, "\x02`001235\r"}, 30), -1, ENQ},
        {M::balUrano, Responde(ENQ, {"PESO L:  1,250 kg"}), 1.25, ENQ},
        {M::balLucasTec, Responde(ENQ, {lucas, lucas, lucas, lucas}, 30), 1.25, ENQ},
        {M::balLucasTec,
         Responde(ENQ,
                  {lucas, lucas, lucas,
                   "\x02"
                   "0.500 kg L 0.500 kg T 1.200 kg B \r"},
                  30),
         -1, ENQ},
        {M::balMagna, Responde("P", {"  01.250kg\n"}), 1.25, "P"},
        {M::balDigitron,
         Responde(ENQ, {"\x02"
                        "00125\x03"}),
         1.25, ENQ},
        {M::balMagellan,
         Responde("W", {"\x02"
                        "1.25\x03"}),
         1.25, "W"},
        {M::balUranoPOP, Responde(ENQ, {"PESO L: 1,250 kg"}), 1.25, ENQ},
        {M::balLider, Transmite("\x01 1.250E\x02"), 1.25, ""},
        {M::balRinnert, Responde(ENQ, {"+01,250\x03"}), 1.25, ENQ},
        {M::balMuller, Responde(ENQ, {"+01,250\x03"}), 1.25, ENQ},
        {M::balSaturno,
         Responde(ENQ, {std::string("\xb0\xb1,\xb2\xb5\xb0"
                                    "E",
                                    7)}),
         1.25, ENQ},
        {M::balAFTS,
         Responde(ENQ, {"\x02"
                        "052,10 \x03"}),
         1.25, ENQ},
        {M::balLibratek, Transmite("ST,GS,+0001.250kg\r\n"), 1.25, ""},
        {M::balLibratek, Transmite("OL,GS,-0001.250kg\r\n"), -2, "", 1000},
        // Unstable frames keep the loop reading until the deadline.
        {M::balLibratek, Transmite("US,GS,+0001.250kg\r\n"), -1, "", 1000},
        {M::balMicheletti,
         Responde(ENQ, {"\x02I0"
                        "01,250 \x03"}),
         1.25, ENQ},
        {M::balAlfa, Responde(ENQ, {"\x02xyz000125\x03"}), 1.25, ENQ},
        {M::balGenerica, Responde(ENQ, {"X01250Y"}), 1.25, ENQ},
        // Without positions the generic model reads 0, which ends its loop at once.
        {M::balNenhum, Responde(ENQ, {"X01250Y"}), 0, ENQ},
        // No answer: the read times out, which is a failed read.
        {M::balToledo, {}, -9, ENQ, 500},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(NomeElemento(c.modelo));
        TBalancaSimulada balanca(c.roteiro);
        TVIVaBAL bal;
        bal.SetModelo(c.modelo);
        if (c.modelo == M::balGenerica) Generica(bal);  // balNenhum keeps 0 and 0
        std::string recebido;
        const int64_t inicio = TickMs();
        EXPECT_DOUBLE_EQ(Pesar(bal, balanca, c.timeoutMs, recebido), c.esperado);
        EXPECT_EQ(TraduzirBytesLegiveis(recebido), TraduzirBytesLegiveis(c.recebido));
        if (c.modelo == M::balLibratek && c.esperado == -1) {
            EXPECT_GE(TickMs() - inicio, c.timeoutMs);
        }
        EXPECT_FALSE(bal.Ativo());
    }
}

// While the scale answers "unstable", the generic loop goes on: request,
// 200 ms pause, read, until the deadline (here in the test clock's time).
TEST(BalancaProtocolos, GenericLoopRepeatsWhileUnstable) {
    TRelogioTeste relogio;
    TRelogioInstalado instalado(relogio);
    TPassoBalanca p;
    p.espera = ENQ;
    p.quadros = {"XI----Y"};
    p.vezes = 1000;
    TBalancaSimulada balanca({p});
    TVIVaBAL bal;
    Generica(bal);
    std::string recebido;
    EXPECT_DOUBLE_EQ(Pesar(bal, balanca, 5000, recebido), -1);
    EXPECT_EQ(recebido, std::string(25, '\x05'));
    EXPECT_EQ(relogio.TotalDormido(), 25 * 200);
}

// A weighing of 500 ms still reads once, for a whole second: an answer
// that comes 700 ms after the request is taken.
TEST(BalancaProtocolos, ShortWeighingStillReadsForOneSecond) {
    test::TempDir pasta;
    TPassoBalanca p;
    p.espera = ENQ;
    p.quadros = {"XI----Y"};
    p.atrasoMs = 700;
    p.vezes = 10;
    TBalancaSimulada balanca({p});
    TVIVaBAL bal;
    Generica(bal);
    bal.Device().ArqLOG = (pasta.path() / "device.log").string();
    std::string recebido;
    EXPECT_DOUBLE_EQ(Pesar(bal, balanca, 500, recebido), -1);
    EXPECT_EQ(recebido, ENQ);
    const std::string log = test::ReadFile(pasta.path() / "device.log");
    EXPECT_EQ(DividirTexto(log, "LeString(").size(), 2u) << log;
    EXPECT_NE(log.find("LeString(1000, 0, )"), std::string::npos) << log;
    EXPECT_NE(log.find("  XI----Y"), std::string::npos) << log;
}

}  // namespace
}  // namespace pdv
