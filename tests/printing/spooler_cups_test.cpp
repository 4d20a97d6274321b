/*
 * Sends raw bytes through the device to a CUPS queue and compares them with what the queue
 * received, then checks the errors for a missing and for a rejecting queue. The port is set first,
 * Ativar opens it, and EnviaString sends.
 */
#include <gtest/gtest.h>

#include <string>

#include "printing/device.h"
#include "printing/spooler.h"
#include "tests/printing/cups_teste.h"

namespace pdv {
namespace {

using SpoolerCupsTest = test::FilaCupsTest;
using test::AdminCups;

TEST_F(SpoolerCupsTest, RawJobsReachTheQueueByteForByte) {
    // The explicit length of 15 matters: the text holds NUL bytes, and building it from the bare
    // literal would stop at the first one, after 7 bytes.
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
    AdminCups("lpadmin -d " + fila);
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
    // The queue starts rejecting after Ativar has succeeded, so the refusal surfaces in
    // EnviaString.
    AdminCups("cupsreject " + fila);
    try {
        dev.EnviaString("nunca impresso");
        ADD_FAILURE() << "o trabalho recusado foi dado como impresso";
    } catch (const EVIVaDeviceErro& e) {
        const std::string m = e.what();
        EXPECT_EQ(m.rfind("Erro ao imprimir na impressora [" + fila + "]: ", 0), 0u) << m;
        // The prefix is the queue name plus 35 characters, so at least two characters of CUPS text
        // must follow it.
        EXPECT_GT(m.size(), fila.size() + 36) << "sem a mensagem do CUPS: " << m;
    }
}

}  // namespace
}  // namespace pdv
