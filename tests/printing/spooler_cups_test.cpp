#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "printing/device.h"
#include "printing/spooler.h"
#include "tests/support/dispositivos_teste.h"

namespace pdv {
namespace {

// The private scheduler that scripts/test starts; without it these tests fail.
std::string ServidorCups() {
    const char* s = std::getenv("PDV_TEST_CUPS_SERVER");
    return s != nullptr ? s : "";
}

// Runs a CUPS administration command against the private scheduler.
void Admin(const std::string& comando) {
    const std::string linha = comando + " -h '" + ServidorCups() + "' 2>&1";
    FILE* p = ::popen(linha.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string saida;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) saida += buf;
    ASSERT_EQ(::pclose(p), 0) << linha << "\n" << saida;
}

class SpoolerCupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ServidorCups().empty())
            << "PDV_TEST_CUPS_SERVER is not set: run the tests through scripts/test, which starts a private CUPS "
               "scheduler";
        ::setenv("CUPS_SERVER", ServidorCups().c_str(), 1);
        ::unsetenv("LPDEST");
        ::unsetenv("PRINTER");
        static std::atomic<int> seq{0};
        fila = "pdv_" + std::to_string(::getpid()) + "_" + std::to_string(seq++);
        Admin("lpadmin -p " + fila + " -E -v socket://127.0.0.1:" + std::to_string(ouvinte.Porta()));
    }
    void TearDown() override {
        if (!fila.empty() && !ServidorCups().empty()) Admin("lpadmin -x " + fila);
    }
    // What the queue's backend delivered to the listener for one job.
    std::string Recebido() {
        ouvinte.Aceitar(20000);
        std::string r = ouvinte.LerAteFechar(20000);
        ouvinte.FecharConexao();
        return r;
    }

    test::TOuvinteTCP ouvinte;
    std::string fila;
};

TEST_F(SpoolerCupsTest, RawJobsReachTheQueueByteForByte) {
    const std::string bytes("\x1b@Cupom\x00\n\x1dV\x00\xff\r\n", 15);
    TVIVaDevice dev;
    for (const std::string& porta : {"RAW:" + fila, fila}) {
        dev.SetPorta(porta);
        EXPECT_EQ(dev.DeviceType(), TVIVaDeviceType::dtRawPrinter) << porta;
        dev.Ativar();
        dev.EnviaString(bytes);
        EXPECT_EQ(Recebido(), bytes) << porta;
        dev.Desativar();
    }
    Admin("lpadmin -d " + fila);
    EXPECT_EQ(SpoolerCups()->ImpressoraPadrao(), fila);
    dev.SetPorta("*");
    dev.Ativar();
    dev.EnviaString(bytes);
    EXPECT_EQ(Recebido(), bytes);
}

TEST_F(SpoolerCupsTest, MissingAndRejectingQueuesRaise) {
    TVIVaDevice dev;
    dev.SetPorta("RAW:fila_que_nao_existe");
    try {
        dev.Ativar();
        ADD_FAILURE() << "a fila inexistente foi aceita";
    } catch (const EVIVaDeviceErro& e) {
        EXPECT_STREQ(e.what(), "Impressora não encontrada [fila_que_nao_existe]");
    }
    EXPECT_FALSE(dev.Ativo());

    dev.SetPorta("RAW:" + fila);
    dev.Ativar();
    Admin("cupsreject " + fila);
    try {
        dev.EnviaString("nunca impresso");
        ADD_FAILURE() << "o trabalho recusado foi dado como impresso";
    } catch (const EVIVaDeviceErro& e) {
        const std::string m = e.what();
        EXPECT_EQ(m.rfind("Erro ao imprimir na impressora [" + fila + "]: ", 0), 0u) << m;
        EXPECT_GT(m.size(), fila.size() + 36) << "sem a mensagem do CUPS: " << m;
    }
}

}  // namespace
}  // namespace pdv
