// The scale component: activation around a weighing, the model change rules,
// monitoring and the log.
#include "printing/balanca.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <vector>

#include "platform/relogio.h"
#include "tests/printing/balanca_simulada.h"
#include "tests/support/dispositivos_teste.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using M = TVIVaBALModelo;

// A timer that never fires by itself. It records what the component sets, and the test calls
// onTimer by hand to play a tick at a chosen moment.
class TTimerTeste : public IVIVaTimer {
  public:
    bool Enabled() const override { return enabled; }
    void SetEnabled(bool valor) override { enabled = valor; }
    int Interval() const override { return interval; }
    void SetInterval(int ms) override { interval = ms; }
    void SetOnTimer(std::function<void()> f) override { onTimer = std::move(f); }
    bool enabled = true;
    int interval = 0;
    std::function<void()> onTimer;
};

// A scale on the hook port: each read takes the next frame of `quadros`;
// once they are used up, a read waits its whole time-out for nothing.
struct TBalancaGancho {
    // The hooks capture this object's address, so it must stay where it was built and exist for as
    // long as the device may call them. The constructor also sets the port to "USB", so a test
    // using it must not set another port afterwards.
    explicit TBalancaGancho(TVIVaBAL& bal, std::vector<std::string> q) : quadros(std::move(q)) {
        bal.SetPorta("USB");
        bal.Device().HookAtivar = [this](const std::string&, const std::string&) { ++ativacoes; };
        bal.Device().HookDesativar = [this](const std::string&) { ++desativacoes; };
        bal.Device().HookEnviaString = [this](const std::string& b) { enviado += b; };
        // When the frames run out, the answer is left untouched and the sleep goes 1 ms past the
        // time-out, so the caller's deadline has certainly passed. Under a test clock this costs
        // no real time.
        bal.Device().HookLeString = [this](int, int timeOut, std::string& r) {
            if (proximo < quadros.size())
                r = quadros[proximo++];
            else
                Dormir(timeOut + 1);
        };
    }
    std::vector<std::string> quadros;
    std::size_t proximo = 0;
    std::string enviado;
    int ativacoes = 0;
    int desativacoes = 0;
};

// Waits up to 200 x 5 ms, about a second, until the device sees input. The ASSERT only leaves this
// helper: the calling test is marked as failed but runs on.
void EsperarBytes(TVIVaBAL& bal) {
    for (int i = 0; i < 200 && bal.Device().BytesParaLer() == 0; ++i) Dormir(5);
    ASSERT_GT(bal.Device().BytesParaLer(), 0);
}

// Asks the terminal itself for its speed, which shows what was really applied to the line and not
// just what the device object holds.
speed_t VelocidadeDaLinha(const test::TPseudoTerminal& pty) {
    termios t{};
    ::tcgetattr(pty.Slave(), &t);
    return ::cfgetospeed(&t);
}

TEST(Balanca, CreatedInactiveWithItsDevice) {
    TVIVaBAL bal;
    EXPECT_FALSE(bal.Ativo());
    EXPECT_EQ(bal.Modelo(), M::balNenhum);
    EXPECT_EQ(bal.ModeloStr(), "Generica");
    EXPECT_EQ(bal.Porta(), "COM1");
    EXPECT_EQ(bal.Device().Name(), "VIVaDevice");
    EXPECT_EQ(bal.Device().Owner(), &bal);
    EXPECT_EQ(bal.Device().TimeOut(), 1);
    EXPECT_EQ(bal.Intervalo(), 200);
    EXPECT_FALSE(bal.MonitorarBalanca());
    EXPECT_FALSE(bal.Timer().Enabled());
}

TEST(Balanca, WeighingOpensAndClosesTheLineAndReportsTheAnswer) {
    test::TPassoBalanca p;
    p.espera = "\x05";
    p.quadros = {
        "\x02"
        "001250\x03"};
    // Two rounds, one for each weighing below. The two ENQ bytes checked at the end confirm that
    // each weighing asked once.
    p.vezes = 2;
    test::TBalancaSimulada balanca({p});
    TVIVaBAL bal;
    bal.SetModelo(M::balFilizola);
    bal.SetPorta(balanca.Porta());
    std::vector<std::pair<double, std::string>> eventos;
    bal.OnLePeso = [&](double peso, const std::string& resposta) {
        // The event is raised before the weighing closes the line, so a handler still finds the
        // port open.
        EXPECT_TRUE(bal.Device().Serial.Aberto());
        eventos.emplace_back(peso, resposta);
    };
    EXPECT_DOUBLE_EQ(bal.LePeso(2000), 1.25);
    EXPECT_FALSE(bal.Ativo());
    EXPECT_FALSE(bal.Device().Ativo());
    EXPECT_FALSE(bal.Device().Serial.Aberto());
    ASSERT_EQ(eventos.size(), 1u);
    EXPECT_DOUBLE_EQ(eventos[0].first, 1.25);
    EXPECT_EQ(eventos[0].second,
              "\x02"
              "001250\x03");
    EXPECT_EQ(bal.UltimaResposta(),
              "\x02"
              "001250\x03");

    // An active component stays active and open.
    bal.Ativar();
    EXPECT_DOUBLE_EQ(bal.LePeso(2000), 1.25);
    // The first weighing opened the line itself and so closed it again. This one found it open and
    // leaves that to Desativar.
    EXPECT_TRUE(bal.Ativo());
    EXPECT_TRUE(bal.Device().Serial.Aberto());
    bal.Desativar();
    EXPECT_FALSE(bal.Device().Serial.Aberto());
    EXPECT_EQ(balanca.Encerrar(), "\x05\x05");
}

// An exception from the device must reach the caller, but only after activation, monitoring and
// the timer are back as they were before the weighing. It is checked twice, starting inactive and
// then starting active.
TEST(Balanca, WeighingRestoresTheStatesWhenTheDeviceRaises) {
    auto timer = std::make_unique<TTimerTeste>();
    TTimerTeste* t = timer.get();
    TVIVaBAL bal(nullptr, std::move(timer));
    TBalancaGancho gancho(bal, {});
    // Replaces the send hook that gancho has just installed, so it must come after it. The hooks
    // that count activations stay in place.
    bal.Device().HookEnviaString = [](const std::string&) { throw EVIVaDeviceErro("Falha ao enviar"); };
    bal.SetMonitorarBalanca(true);
    // Monitoring is only noted while the component is inactive; the timer waits for the
    // activation.
    EXPECT_FALSE(t->enabled);
    try {
        bal.LePeso(1000);
        ADD_FAILURE() << "no exception";
    } catch (const EVIVaDeviceErro& e) {
        EXPECT_STREQ(e.what(), "Falha ao enviar");
    }
    EXPECT_FALSE(bal.Ativo());
    EXPECT_EQ(gancho.ativacoes, 1);
    // The weighing had activated the device itself, so it also closed it on the way out of the
    // exception.
    EXPECT_EQ(gancho.desativacoes, 1);
    EXPECT_TRUE(bal.MonitorarBalanca());
    EXPECT_FALSE(t->enabled);

    // Active and monitoring before: both again after.
    bal.Ativar();
    EXPECT_TRUE(t->enabled);
    EXPECT_THROW(bal.LePeso(1000), EVIVaDeviceErro);
    EXPECT_TRUE(bal.Ativo());
    EXPECT_TRUE(bal.MonitorarBalanca());
    EXPECT_TRUE(t->enabled);
    // Still 1 from the first part: a component that was active before the weighing is not closed
    // by the failure.
    EXPECT_EQ(gancho.desativacoes, 1);
}

TEST(Balanca, WeighingOnAMissingSerialPortRaisesAndStaysInactive) {
    TVIVaBAL bal;
    bal.SetModelo(M::balFilizola);
    bal.SetPorta("/dev/pts/nao-existe");
    // The failure comes from opening the port, before any request, and must not leave the
    // component or its device half active.
    EXPECT_THROW(bal.LePeso(1000), EVIVaDeviceComunicacao);
    EXPECT_FALSE(bal.Ativo());
    EXPECT_FALSE(bal.Device().Ativo());
    EXPECT_FALSE(bal.Device().Serial.Aberto());
}

TEST(Balanca, ModelChangeRules) {
    test::TPseudoTerminal pty;
    TVIVaBAL bal;
    bal.SetPorta(pty.SlavePath());
    bal.SetArqLOG("/tmp/nao-usado.log");
    // A speed unlike the 9600 that a model sets, so the reset further down can be seen both in
    // Baud() and on the line.
    bal.Device().SetBaud(115200);
    bal.Ativar();
    EXPECT_EQ(VelocidadeDaLinha(pty), B115200);
    try {
        bal.SetModelo(M::balToledo);
        ADD_FAILURE() << "model changed while active";
    } catch (const EVIVaBALErro& e) {
        EXPECT_STREQ(e.what(), "Não é possível mudar o Modelo com VIVaBAL Ativo");
    }
    // The refused change leaves both the model and its name as they were.
    EXPECT_EQ(bal.Modelo(), M::balNenhum);
    EXPECT_EQ(bal.ModeloStr(), "Generica");
    bal.SetModelo(M::balNenhum);  // the same value: nothing to refuse
    bal.Desativar();

    // Every model resets the line to 9600 baud; the port stays.
    bal.SetModelo(M::balToledo);
    EXPECT_EQ(bal.ModeloStr(), "Toledo");
    // The 115200 set above is gone, while the port and the log path survive the change of model.
    EXPECT_EQ(bal.Device().Baud(), 9600);
    EXPECT_EQ(bal.Porta(), pty.SlavePath());
    EXPECT_EQ(bal.ArqLOG(), "/tmp/nao-usado.log");
    bal.Ativar();
    EXPECT_EQ(VelocidadeDaLinha(pty), B9600);
    bal.Desativar();

    // So the speed is set after the model.
    bal.SetModelo(M::balUranoPOP);
    bal.Device().SetBaud(19200);
    bal.Ativar();
    EXPECT_EQ(VelocidadeDaLinha(pty), B19200);
    EXPECT_EQ(bal.ModeloStr(), "Urano");
    bal.Desativar();
}

TEST(Balanca, PositionsCarryOverUnlessNeverSet) {
    TVIVaBAL nova;
    nova.SetModelo(M::balLibratek);
    // 7 and 9 come from the Libratek model, which fills in the positions because none were set.
    // From then on they count as set values, which is why the change to Filizola keeps them.
    EXPECT_EQ(nova.PosIni(), 7);
    EXPECT_EQ(nova.PosFim(), 9);
    nova.SetModelo(M::balFilizola);  // set values carry over
    EXPECT_EQ(nova.PosIni(), 7);
    EXPECT_EQ(nova.PosFim(), 9);

    TVIVaBAL definida;
    definida.SetPosIni(2);
    definida.SetPosFim(5);
    definida.SetModelo(M::balLibratek);
    // Here the positions were set first, so Libratek's own 7 and 9 do not replace them.
    EXPECT_EQ(definida.PosIni(), 2);
    EXPECT_EQ(definida.PosFim(), 5);
}

// Toledo 2090 sends its ENQ without purging, so an answer already waiting is
// read; the other models purge first and that answer is lost.
TEST(Balanca, Toledo2090DoesNotPurgeBeforeItsRequest) {
    const std::string resposta = "P1\r\n\x02xxx000125000000\r\n";
    for (const M modelo : {M::balToledo2090, M::balToledo}) {
        SCOPED_TRACE(NomeElemento(modelo));
        test::TPseudoTerminal pty;
        TVIVaBAL bal;
        bal.SetModelo(modelo);
        bal.SetPorta(pty.SlavePath());
        bal.Ativar();
        pty.Escrever(resposta);
        // The answer must have arrived before the weighing starts. Otherwise it could come in
        // after the purge, and balToledo would read it as well.
        EsperarBytes(bal);
        // The second line of the answer has 16 characters and gives 1.25. With balToledo the purge
        // drops it, nothing else comes within 300 ms and the weighing reports a failed read, -9.
        EXPECT_DOUBLE_EQ(bal.LePeso(300), modelo == M::balToledo2090 ? 1.25 : -9);
        EXPECT_EQ(pty.Ler(1, 500), "\x05");
        bal.Desativar();
    }
}

TEST(Balanca, MonitoringReadsWhatTheScaleSendsByItself) {
    test::TPseudoTerminal pty;
    auto timer = std::make_unique<TTimerTeste>();
    // Ownership moves into the component on the next line; this pointer stays usable while bal
    // lives.
    TTimerTeste* t = timer.get();
    TVIVaBAL bal(nullptr, std::move(timer));
    EXPECT_FALSE(t->enabled);
    ASSERT_TRUE(t->onTimer);
    bal.SetModelo(M::balLider);
    bal.SetPorta(pty.SlavePath());
    std::vector<double> pesos;
    bal.OnLePeso = [&](double peso, const std::string&) {
        pesos.push_back(peso);
        // The timer is off while the handler runs, so a slow handler is not interrupted by the
        // next tick. It is on again once the reading is done.
        EXPECT_FALSE(t->enabled);
    };
    bal.SetMonitorarBalanca(true);
    EXPECT_FALSE(t->enabled);  // not while inactive
    bal.Ativar();
    EXPECT_TRUE(t->enabled);
    EXPECT_EQ(t->interval, 200);
    // An interval of 0 stops the ticks without ending the monitoring: a positive value starts them
    // again with no new call to SetMonitorarBalanca.
    bal.SetIntervalo(0);
    EXPECT_FALSE(t->enabled);
    bal.SetIntervalo(150);
    EXPECT_TRUE(t->enabled);
    EXPECT_EQ(bal.Intervalo(), 150);

    // A tick with no bytes waiting raises no event, so an idle line does not produce a stream of
    // failed readings.
    t->onTimer();  // nothing waiting: nothing read
    EXPECT_TRUE(pesos.empty());
    pty.Escrever("\x01 1.250E\x02");
    EsperarBytes(bal);
    t->onTimer();
    ASSERT_EQ(pesos.size(), 1u);
    EXPECT_DOUBLE_EQ(pesos[0], 1.25);
    EXPECT_TRUE(t->enabled);
    EXPECT_EQ(pty.Ler(1, 100), "");  // no request

    bal.Desativar();
    EXPECT_FALSE(t->enabled);
}

TEST(Balanca, LogLines) {
    // With the clock fixed, only sleeps move the time. The request is logged at 07:042 and the
    // answer at 07:242, after the 200 ms pause between the two.
    TRelogioTeste relogio(EncodeDateTime(2026, 3, 9, 14, 5, 7, 42));
    TRelogioInstalado instalado(relogio);
    test::TempDir pasta;
    const std::string arq = (pasta.path() / "balanca.log").string();
    const std::string traco(80, '-');
    std::string esperado;

    {
        TVIVaBAL bal;
        bal.SetModelo(M::balFilizola);
        bal.SetArqLOG(arq);
        TBalancaGancho gancho(bal, {"\x02"
                                    "001250\x03"});
        // Taken after the model, log path and port are set, since the activation line shows the
        // device's parameters as they are when the weighing opens it.
        const std::string params = bal.Device().DeviceToString(false);
        EXPECT_DOUBLE_EQ(bal.LePeso(1000), 1.25);
        esperado += "\r\n" + traco + "\r\nATIVAR - 09/03/26 14:05:07:042 - Modelo: Filizola - Porta: USB" +
                    "         Device: " + params + "\r\n" + traco + "\r\n\r\n" +
                    " - 14:05:07:042 TX -> [ENQ]\r\n" + " - 14:05:07:242 RX <- [STX]001250[ETX]\r\n" +
                    "              UltimoPesoLido: 1,25 - Resposta: [STX]001250[ETX]\r\n";
        EXPECT_EQ(gancho.enviado, "\x05");
    }
    const std::string bloco = "\r\n" + traco + "\r\n";
    // Drops the activation block, whose text depends on the device. The last dashed rule ends it,
    // and the 2 extra characters are the CR and LF of the blank line after it.
    auto SemAtivacao = [&](const std::string& log) {
        return log.substr(log.rfind(bloco) + bloco.size() + 2);
    };
    EXPECT_EQ(test::ReadFile(arq), esperado);

    struct Caso {
        M modelo;
        std::vector<std::string> quadros;
        std::string linhas;  // after the activation block, times from 14:05:07:242
    };
    // The times tell the protocols apart. Models that send a request log the answer 200 ms later,
    // at 07:442; Lider and Libratek only listen and log it at 07:242. LucasTec reads four frames
    // after one pause, and the weight comes from the last ones, 1,2 and not 0,5. The Toledo 2090
    // answer has no second line, so it is logged with -9, and its "ó" shows as two UTF-8 bytes,
    // 195 and 179.
    const Caso casos[] = {
        {M::balToledo,
         {"\x02 01250\x03"},
         " - 14:05:07:242 TX -> [ENQ]\r\n - 14:05:07:442 RX <- [STX] 01250[ETX]\r\n"
         "              UltimoPesoLido: 1,25 - Resposta: [STX] 01250[ETX] - Protocolo: Protocolo B\r\n"},
        {M::balLider,
         {"\x01 1.250E\x02"},
         " - 14:05:07:242 RX <- [SOH] 1.250E[STX]\r\n"
         "              UltimoPesoLido: 1,25 , Resposta: [SOH] 1.250E[STX]\r\n"},
        {M::balLibratek,
         {"ST,GS,+0001.250kg\r\n"},
         "- 14:05:07:242 RX <- ST,GS,+0001.250kg[CR][LF]\r\n"
         "              UltimoPesoLido: 1,25 , Resposta: +0001,250\r\n"},
        {M::balLucasTec,
         {"x 0.5 kg B \r", "x 1.2 kg B \r", "x 1.2 kg B \r", "x 1.2 kg B \r"},
         " - 14:05:07:242 TX -> [ENQ]\r\n - 14:05:07:442 RX <- x 0.5 kg B \r\n - 14:05:07:442 RX <- x 1.2 kg "
         "B \r\n"
         " - 14:05:07:442 RX <- x 1.2 kg B \r\n - 14:05:07:442 RX <- x 1.2 kg B \r\n"
         "              UltimoPesoLido: 1,2 , Resposta: x 1.2 kg B \r\n"},
        {M::balToledo2090,
         {"uma linha só"},
         " - 14:05:07:242 TX -> [ENQ]\r\n - 14:05:07:442 RX <- uma linha s[195][179]\r\n"
         "              UltimoPesoLido: -9 - Resposta: uma linha s[195][179]\r\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(NomeElemento(c.modelo));
        // Each case starts at the same millisecond, because the sleeps of the weighing before it
        // moved the clock.
        relogio.Definir(EncodeDateTime(2026, 3, 9, 14, 5, 7, 242));
        std::filesystem::remove(arq);
        TVIVaBAL bal;
        bal.SetModelo(c.modelo);
        bal.SetArqLOG(arq);
        TBalancaGancho gancho(bal, c.quadros);
        // The result is not checked here: the weight appears in the logged line compared below.
        bal.LePeso(1000);
        EXPECT_EQ(SemAtivacao(test::ReadFile(arq)), c.linhas);
    }
}

}  // namespace
}  // namespace pdv
