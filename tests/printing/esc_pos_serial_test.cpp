// The dialects' status and identification exchanges over a pseudo-terminal,
// against the simulated serial printer of sim/escpos.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "printing/esc_daruma.h"
#include "printing/pos_printer.h"
#include "tests/printing/device_teste.h"
#include "tests/support/escpos_sim.h"

namespace pdv {
namespace {

using M = TVIVaPosPrinterModelo;
using S = TVIVaPosTipoStatus;
using Status = TVIVaPosPrinterStatus;

// A printer of the model on the simulated printer's terminal.
struct TBancadaSerial {
    // Declared before the printer, so the terminal exists when the constructor asks for its path
    // and is still there while the printer is destroyed.
    test::TImpressoraSimulada sim;
    TVIVaPosPrinter imp{nullptr, std::make_shared<test::TSpoolerFalso>()};

    // The printer is left closed: each test chooses how it opens, because Ativar and a plain
    // status reading take different paths. The answers are a script with one exchange per line,
    // the command's bytes in hex, an equals sign, then the bytes to send back. A command without a
    // line gets silence.
    TBancadaSerial(M modelo, const std::string& respostas) : sim(respostas) {
        imp.SetModelo(modelo);
        imp.SetPorta(sim.Caminho());
    }
};

TEST(EscPosSerialTest, StatusBitsByDialect) {
    // The seven states a printer can report about itself. stErroLeitura and stNaoSerial are left
    // out because they describe the reading, not the printer.
    const Status todos{S::stErro,       S::stPoucoPapel, S::stSemPapel,   S::stGavetaAberta,
                       S::stImprimindo, S::stOffLine,    S::stTampaAberta};
    struct Caso {
        M modelo;
        const char* respostas;
        Status esperado;
    };
    // In the Epson rows the first answer carries the drawer in bit 2 and off-line in bit 3. 1E has
    // both bits set, so the drawer is closed and the printer off-line; 08 has only bit 3, so the
    // drawer is open as well. In the third answer bits 2 and 3 together mean low paper, bits 5 and
    // 6 together no paper. 24 sets one bit of each pair and reports neither, while 0C completes
    // the first pair and 60 the second.
    const Caso casos[] = {
        {M::ppEscPosEpson, "10 04 01 = 16\n10 04 02 = 12\n10 04 04 = 12", {}},
        {M::ppEscPosEpson, "10 04 01 = 6A\n10 04 02 = 6C\n10 04 04 = 6C", todos},
        // Paper states need both bits of their pair; the drawer is read from a clear bit.
        {M::ppEscPosEpson, "10 04 01 = 12\n10 04 02 = 12\n10 04 04 = 24", {S::stGavetaAberta}},
        {M::ppEscPosEpson, "10 04 01 = 1E\n10 04 02 = 12\n10 04 04 = 0C", {S::stOffLine, S::stPoucoPapel}},
        // A silent exchange ends the reading; what was found stays.
        {M::ppEscPosEpson, "10 04 01 = 08", {S::stGavetaAberta, S::stOffLine, S::stErroLeitura}},
        {M::ppEscDiebold, "10 04 01 = 16\n10 04 02 = 24\n10 04 04 = 60", {S::stTampaAberta, S::stSemPapel}},
        {M::ppEscBematech, "1D F8 31 = 00 90 00 00 00", {}},
        {M::ppEscBematech, "1D F8 31 = 1C 66 00 00 00", todos},
        {M::ppEscBematech,
         "1D F8 31 = 04 20 00 00 00",
         {S::stImprimindo, S::stSemPapel, S::stGavetaAberta, S::stTampaAberta}},
        {M::ppEscBematech, "1D F8 31 = 00", {S::stErroLeitura}},  // short of its five bytes
        {M::ppEscVox, "05 = 09", {}},
        {M::ppEscVox,
         "05 = 16",
         {S::stOffLine, S::stSemPapel, S::stGavetaAberta, S::stTampaAberta, S::stPoucoPapel}},
        {M::ppEscDaruma, "05 = 10\n1D 05 = 10", {}},
        {M::ppEscDaruma, "05 = A9\n1D 05 = CB", todos},
        {M::ppEscDaruma, "05 = 01\n1D 05 =", {S::stImprimindo, S::stOffLine, S::stErroLeitura}},
        {M::ppEscEpsonP2, "", {}},
    };
    for (const Caso& c : casos) {
        TBancadaSerial b(c.modelo, c.respostas);
        // The printer is still closed here, so the reading has to open the port by itself. Both
        // sets are compared by their names, which makes a failure readable.
        EXPECT_EQ(NomesStatus(b.imp.LerStatusImpressora()), NomesStatus(c.esperado))
            << NomeElemento(c.modelo) << ": " << c.respostas;
    }
}

TEST(EscPosSerialTest, SilentPrinterReadsAsAReadErrorWithinTheTimeOuts) {
    for (const M modelo :
         {M::ppEscPosEpson, M::ppEscDiebold, M::ppEscBematech, M::ppEscVox, M::ppEscDaruma}) {
        TBancadaSerial b(modelo, "");
        // Nothing guards this call, so it must succeed for the silent Daruma too, although Ativar
        // throws for that same printer in SilentDarumaFailsToOpen.
        b.imp.SetAtivo(true);
        const auto inicio = std::chrono::steady_clock::now();
        Status st;
        // Silence comes back as a state and not as an exception. The variable lives outside the
        // macro because the next check needs it.
        EXPECT_NO_THROW(st = b.imp.LerStatusImpressora(2));
        EXPECT_EQ(NomesStatus(st), NomesStatus({S::stErroLeitura})) << NomeElemento(modelo);
        // Two attempts of one 500 ms exchange each.
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(2500))
            << NomeElemento(modelo);
        // The caller opened the port, so a failed reading must not close it.
        EXPECT_TRUE(b.imp.Ativo());
    }
}

TEST(EscPosSerialTest, IdentificationByDialect) {
    // Positions that the expected Daruma text depends on: index 8 gives Guilhotina, index 11 the
    // columns ('2' stands for 34) and index 39 CodPage. The filler zeros keep the other positions
    // neutral.
    std::string e5(45, '0');
    e5[8] = '1';
    e5[11] = '2';
    e5[39] = '8';
    struct Caso {
        M modelo;
        std::string respostas;
        std::string esperado;
    };
    // The framing bytes, 5F and 00 for Epson, 3A and 0D for Daruma, must not reach the result, but
    // the blanks that pad the Vox model name do. Guilhotina has opposite senses: the Epson answer
    // 02 gives 1, while 04 in the third Bematech byte gives 0 and 00 in the same Vox byte gives 1.
    // Diebold reports its maker without any scripted answer.
    const Caso casos[] = {
        {M::ppEscPosEpson,
         "1D 49 42 = 5F \"EPSON\" 00\n1D 49 41 = 5F \"1.05 ESC/POS\" 00\n1D 49 43 = 5F \"TM-T20\" 00\n"
         "1D 49 44 = 5F \"X4Y7\" 00\n1D 49 32 = 02",
         "Fabricante=EPSON\r\nFirmware=1.05 ESC/POS\r\nModelo=TM-T20\r\nSerial=X4Y7\r\nGuilhotina=1\r\n"},
        {M::ppEscBematech,
         "1D F9 27 00 = \"MP-4200 TH\"\n1D F9 27 01 = \"0123456789AB\"\n1D F9 27 03 = \"015\"\n"
         "1D F8 31 = 00 00 04 00 00",
         "Modelo=MP-4200 TH\r\nSerial=0123456789AB\r\nFirmware=015\r\nGuilhotina=0\r\n"},
        {M::ppEscVox,
         "1D F9 27 00 = \"I9 ELGIN  \"\n1D F9 27 01 = \"S1\"\n1D F9 27 03 = \"1.0\"\n1D F8 31 = 00 00 00 00 "
         "00",
         "Modelo=I9 ELGIN  \r\nSerial=S1\r\nFirmware=1.0\r\nGuilhotina=1\r\n"},
        {M::ppEscDaruma, "1B C7 = 3A \"01.50.00\" 0D\n1B C3 = 3A \"2100\" 0D\n1B E5 = \"" + e5 + "\" 0D",
         "Fabricante=Daruma\r\nFirmware=01.50.00\r\nModelo=2100\r\nGuilhotina=1\r\nColunas=34\r\nCodPage="
         "8\r\n"},
        {M::ppEscDiebold, "", "Fabricante=Diebold\r\n"},
        {M::ppEscEpsonP2, "", ""},
    };
    for (const Caso& c : casos) {
        TBancadaSerial b(c.modelo, c.respostas);
        b.imp.SetAtivo(true);
        EXPECT_EQ(b.imp.LerInfoImpressora(), c.esperado) << NomeElemento(c.modelo);
    }
}

TEST(EscPosSerialTest, DarumaOpeningConfiguresItsColumnsOnce) {
    struct Caso {
        char coluna;  // 12th character of the ESC 0xE5 answer
        const char* modelo;
        int colunas;
        double condensada;
        char valor;
    };
    // The last row has an unknown column code and model, and ends with 48 columns and the 0.8421
    // ratio. The digit '0' is expected in the configuration command only together with the 0.75
    // ratio.
    const Caso casos[] = {
        {'2', "2100", 34, 0.8421, '1'},
        {'1', "20000", 52, 0.8421, '1'},
        {'0', "20001", 48, 0.75, '0'},
        {'9', "x", 48, 0.8421, '1'},
    };
    for (const Caso& c : casos) {
        std::string e5(40, '0');
        e5[11] = c.coluna;
        TBancadaSerial b(M::ppEscDaruma, std::string("1B C7 = 3A \"1\" 0D\n1B C3 = 3A \"") + c.modelo +
                                             "\" 0D\n1B E5 = \"" + e5 + "\" 0D");
        b.imp.Ativar();
        EXPECT_EQ(b.imp.ColunasFonteNormal, c.colunas) << c.modelo;
        EXPECT_EQ(b.imp.PosPrinterClass().RazaoColunaFonte.Condensada, c.condensada) << c.modelo;
        // The cast to a reference throws if the selected dialect is not the Daruma one, so a wrong
        // dialect cannot pass unnoticed.
        EXPECT_TRUE(dynamic_cast<TVIVaEscDaruma&>(b.imp.PosPrinterClass()).Configurado);
        b.imp.Imprimir("x");  // the initialisation no longer carries the configuration
        const std::string comando = TVIVaEscDaruma::ComandoConfiguracao(c.valor);
        // Stops the test if the command has another size; an empty one would be found in whatever
        // was received and prove nothing.
        ASSERT_EQ(comando.size(), 42u);
        // The simulator records what arrives as it arrives.
        std::string recebido;
        // Waits at most 200 times 10 ms, about two seconds, and leaves as soon as the printed x
        // has arrived behind ESC 2. That x is the last byte sent, so everything before it is then
        // in the record.
        for (int i = 0; i < 200 && !TerminaCom(recebido, "\x1b\x32x"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            recebido = b.sim.Recebido();
        }
        EXPECT_NE(recebido.find(comando), std::string::npos) << c.modelo;
        // Counts the configuration's opening bytes over both the opening and the printing. Two
        // would mean that Imprimir had sent the configuration again.
        std::size_t vezes = 0;
        for (auto p = recebido.find("\x1b\xc6"); p != std::string::npos; p = recebido.find("\x1b\xc6", p + 1))
            ++vezes;
        EXPECT_EQ(vezes, 1u) << c.modelo;
        EXPECT_TRUE(TerminaCom(recebido, "\x1b\x32x")) << c.modelo;
    }
}

TEST(EscPosSerialTest, SilentDarumaFailsToOpen) {
    TBancadaSerial b(M::ppEscDaruma, "");
    // A failed exchange must leave the port closed and the configuration unmarked, or the printer
    // would look ready with columns it never reported.
    EXPECT_THROW(b.imp.Ativar(), EVIVaDeviceComunicacao);
    EXPECT_FALSE(b.imp.Ativo());
    EXPECT_FALSE(dynamic_cast<TVIVaEscDaruma&>(b.imp.PosPrinterClass()).Configurado);
}

}  // namespace
}  // namespace pdv
