// The file-exchange managers' clients against the simulated manager (a
// separate program that reads and writes the exchange files itself): a card
// sale per naming scheme, the Auttar marks and program name, a manager
// started by the client, a refused card and a stale response.
#include "tef/tefd_txt.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/arquivos.h"
#include "tests/tef/tefd_biblioteca_apoio.h"

namespace pdv {
namespace {

using test::Lista;
namespace fs = std::filesystem;

// The simulated manager for one client's four files, ended with the test.
class TGerenciadorSimulado : public test::TProcessoTeste {
  public:
    // The comma runs Pastas first and passes only the result of Argumentos to the base class. The
    // folders therefore exist before the process starts, which a call in the constructor's body
    // would be too late to ensure.
    TGerenciadorSimulado(const TVIVaTEFDClass& c, const std::string& diario, const std::string& cenario)
        : TProcessoTeste((Pastas(c), Argumentos(c, diario, cenario))) {}
    static bool Pastas(const TVIVaTEFDClass& c) {
        for (const std::string& n : {c.ArqReq(), c.ArqResp(), c.ArqSTS(), c.ArqTmp()})
            fs::create_directories(fs::path(n).parent_path());
        return true;
    }
    // The file names come from the client itself, so one simulator follows any naming scheme. It
    // is static and public because the launcher test needs the same arguments without an object
    // that would start the process.
    static std::vector<std::string> Argumentos(const TVIVaTEFDClass& c, const std::string& diario,
                                               const std::string& cenario) {
        return {"python3",        PDV_SIM_TEF "/gerenciador_simulado.py",
                "--req",          c.ArqReq(),
                "--resp",         c.ArqResp(),
                "--sts",          c.ArqSTS(),
                "--tmp",          c.ArqTmp(),
                "--diario",       diario,
                "--cenario",      cenario,
                "--tempo-maximo", "60"};
    }
};

class TEFTXT : public test::TEFBiblioteca {
  protected:
    TEFTXT() : TEFBiblioteca(nullptr) {
        tef.SetEsperaSleep(10);
        tef.EsperaMinimaMensagemFinal = 0;
    }

    // Reads the whole journal afresh at each call. A file that doesn't exist yet gives an empty
    // list.
    Lista Diario(const std::string& nome) const {
        Lista r;
        std::ifstream f(nome);
        for (std::string l; std::getline(f, l);) r.push_back(l);
        return r;
    }
    std::string Raiz() const { return dir.str() + "/C/"; }
    // The journal's requests by header (with the NSU and 099-000 when they
    // are there) and outcomes.
    Lista Pedidos(const std::string& nome) const {
        Lista r;
        for (const auto& l : Diario(nome)) {
            // Outcome lines such as "CONFIRMADO 101" aren't requests and are kept whole.
            if (!IniciaCom(l, "REQ ")) {
                r.push_back(l);
                continue;
            }
            // A request line is split at blanks: the header is field 1, the NSU field 3 and the
            // 099 mark field 4. A bare "nsu=" or "099=" means no value and is left out, so a CNF
            // with "nsu=101" and an empty mark becomes "CNF nsu=101".
            const Lista partes = DividirTexto(l, " ");
            std::string p = partes[1];
            if (partes[3] != "nsu=") p += " " + partes[3];
            if (partes[4] != "099=") p += " " + partes[4];
            r.push_back(p);
        }
        return r;
    }
};

TEST_F(TEFTXT, CardSalePerNamingSchemeThroughTheSimulatedManager) {
    // The schemes differ in folders, file names and letter case, which matters on a case-sensitive
    // file system: intpos.001 and IntPos.001 are two files.
    struct Caso {
        TVIVaTEFDTipo tipo;
        const char* nome;
        const char* req;
        const char* sts;
    } casos[] = {
        {TVIVaTEFDTipo::gpTefDial, "TEF_DIAL", "TEF_DIAL/req/intpos.001", "TEF_DIAL/resp/intpos.sts"},
        {TVIVaTEFDTipo::gpHiperTef, "HiperTEF", "HiperTEF/req/IntPos.001", "HiperTEF/resp/IntPos.sts"},
        {TVIVaTEFDTipo::gpGoodCard, "GoodCard", "good/getreq.dat", "good/getstat.dat"},
        {TVIVaTEFDTipo::gpFoxWin, "FwTEF", "FwTEF/req/intpos.001", "FwTEF/rsp/intpos.sts"},
        {TVIVaTEFDTipo::gpConvCard, "ConvCard", "ger_convenio/tx/crtsol.001", "ger_convenio/rx/crtsol.ok"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TVIVaTEFDClass& cli = *tef.Cliente(c.tipo);
        EXPECT_EQ(cli.Name(), c.nome);
        EXPECT_EQ(cli.ArqReq(), Raiz() + c.req);
        EXPECT_EQ(cli.ArqSTS(), Raiz() + c.sts);
        const std::string diario = dir.str() + "/" + c.nome + ".diario";
        // Must be running before Inicializar, which already sends an ATV and waits for its answer.
        // Its destructor ends it with each pass, so the next scheme gets its own simulator and
        // journal.
        TGerenciadorSimulado ger(cli, diario, "aprovar");

        tef.Inicializar(c.tipo);
        estado = 'V';
        subTotal = Currency(10);
        ASSERT_TRUE(tef.CRT(Currency(10), "01", "123"));
        const std::string backup = tef.PathBackup() + "/VIVa_" + c.nome + "_001.tef";
        struct stat st {};
        ASSERT_EQ(::stat(backup.c_str(), &st), 0);
        // The mask drops the file type bits and keeps the permissions: 0600 lets only the owner
        // read and write the backup of an approved card.
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        eventos.clear();
        tef.ImprimirTransacoesPendentes();
        EXPECT_EQ(Eventos("Via 1"), (Lista{"Via 1 COMPROVANTE CRT|NSU 101"}));
        // One ATV belongs to the start, and one goes ahead of each of the CRT and the CNF. The
        // confirmation is sent while the pending receipts are printed, and after it the backup and
        // the exchange files must be gone.
        EXPECT_EQ(Pedidos(diario), (Lista{"ATV", "ATV", "CRT", "ATV", "CNF nsu=101", "CONFIRMADO 101"}));
        EXPECT_FALSE(ArquivoExiste(backup));
        for (const std::string& n : {cli.ArqResp(), cli.ArqSTS(), cli.ArqTmp()})
            EXPECT_FALSE(ArquivoExiste(n)) << n;
        tef.DesInicializar(c.tipo);
    }
}

TEST_F(TEFTXT, AuttarMarksFurtherCardsAndUndoesQuietly) {
    TVIVaTEFDClass& cli = *tef.TEFAuttar();
    const std::string diario = dir.str() + "/auttar.diario";
    TGerenciadorSimulado ger(cli, diario, "aprovar");
    tef.SetMultiplosCartoes(true);
    tef.Inicializar(TVIVaTEFDTipo::gpTefAuttar);
    estado = 'V';
    // The sale is worth 30 so that the first card of 10 leaves 20 for the second.
    subTotal = Currency(30);
    ASSERT_TRUE(tef.CRT(Currency(10), "01", "123"));
    ASSERT_TRUE(tef.CRT(Currency(20), "01", "123"));
    eventos.clear();
    // The journal below shows where the mark starts: the first CRT goes without 099=1, while its
    // confirmation and everything sent for the second card, apart from the ATVs, carry it.
    tef.ImprimirTransacoesPendentes();
    // The second card confirms the first before it starts.
    EXPECT_EQ(Pedidos(diario), (Lista{"ATV", "ATV", "CRT", "ATV", "CNF nsu=101 099=1", "CONFIRMADO 101",
                                      "ATV", "CRT 099=1", "ATV", "CNF nsu=102 099=1", "CONFIRMADO 102"}));

    // An approved card left from an interrupted sale: undone at recovery.
    estado = 'V';
    subTotal = Currency(10);
    ASSERT_TRUE(tef.CRT(Currency(10), "01", "124"));
    // Emptying the list in memory imitates a restart: recovery can no longer find the card there.
    // The simulator numbers on from 101 and 102, so the card to be undone is 103.
    tef.RespostasPendentes().Clear();
    eventos.clear();
    cli.CancelarTransacoesPendentesClass();
    EXPECT_EQ(Diario(diario).back(), "DESFEITO 103");
    // The single message is a general one, without the NSU of the card.
    EXPECT_EQ(Eventos("Msg opmOK"), (Lista{"Msg opmOK Transação TEF não Efetuada Reter o Cupom Fiscal!"}));
}

TEST_F(TEFTXT, AuttarProgramNameFromTheEnvironment) {
    // Three cases of the lookup: with both variables empty a built-in folder is used, with only
    // the second set that one counts, and with both set the x86 one wins. Blanks around a value
    // are trimmed, as in "D:\Programas ".
    struct Caso {
        const char* x86;
        const char* normal;
        std::string programa;
    } casos[] = {
        {"", "", "C:\\Program Files (x86)\\Auttar\\IntegradorTEF-IP.exe"},
        {"", "D:\\Programas ", "D:\\Programas\\Auttar\\IntegradorTEF-IP.exe"},
        {" E:\\PF86", "D:\\Programas", "E:\\PF86\\Auttar\\IntegradorTEF-IP.exe"},
    };
    for (const Caso& c : casos) {
        ::setenv("ProgramFiles(x86)", c.x86, 1);
        ::setenv("ProgramFiles", c.normal, 1);
        EXPECT_EQ(TVIVaTEFDAuttar::ProgramaPadrao(), c.programa);
        // A new object per case, so that its Auttar client is set up under the environment just
        // written. The name it holds is the Windows path mapped to a local one.
        TVIVaTEFD outro;
        EXPECT_EQ(outro.TEFAuttar()->GPExeName(), MapearCaminhoWindows(c.programa));
    }
    ::unsetenv("ProgramFiles(x86)");
    ::unsetenv("ProgramFiles");
    // Blanks around a configured path are cut off.
    tef.TEFDial()->SetArqReq("  /tmp/x/intpos.001  ");
    EXPECT_EQ(tef.TEFDial()->ArqReq(), "/tmp/x/intpos.001");
}

TEST_F(TEFTXT, ManagerNotRunningIsStartedByTheClient) {
    TVIVaTEFDClass& cli = *tef.TEFDial();
    const std::string diario = dir.str() + "/dial.diario";
    const std::string pid = dir.str() + "/gp.pid";
    // No TGerenciadorSimulado is built in this test, so nothing else creates the exchange folders.
    for (const std::string& n : {cli.ArqReq(), cli.ArqResp()})
        fs::create_directories(fs::path(n).parent_path());
    // The configured program: the simulated manager behind a launcher.
    std::string script = "#!/bin/sh\nPYTHONDONTWRITEBYTECODE=1 exec";
    // Each argument goes between single quotes, so the shell passes on a path with blanks or
    // special characters as one word.
    for (const auto& a : TGerenciadorSimulado::Argumentos(cli, diario, "aprovar")) script += " '" + a + "'";
    // The client starts this process, so the test doesn't hold its id and needs the pid file to
    // end it afterwards.
    script += " --pid '" + pid + "'\n";
    const std::string programa = dir.str() + "/gerenciador.sh";
    GravarArquivo(programa, script);
    ::chmod(programa.c_str(), 0755);
    cli.SetGPExeName(programa);
    // Nobody answers the first ATV, so this wait has to run out before the client starts the
    // manager.
    cli.EsperaSTS = 2;

    tef.Inicializar(TVIVaTEFDTipo::gpTefDial);
    EXPECT_EQ(Eventos("Msg opmOK"),
              (Lista{"Msg opmOK O Gerenciador Padrão não está ativo e será ativado automaticamente!"}));
    // Without this check an empty journal would pass the loop below. The number of ATVs is left
    // open, but no other request may appear.
    ASSERT_FALSE(Diario(diario).empty());
    for (const auto& p : Pedidos(diario)) EXPECT_EQ(p, "ATV");
    const int processo = std::stoi(LerArquivoTexto(pid));
    ::kill(processo, SIGTERM);
}

TEST_F(TEFTXT, RefusedCardAndStaleResponse) {
    TVIVaTEFDClass& cli = *tef.TEFDial();
    {
        // The inner block ends the refusing simulator before the next one starts on the same
        // exchange files. Two at once would compete for the same requests.
        TGerenciadorSimulado ger(cli, dir.str() + "/recusa.diario", "recusar");
        tef.Inicializar(TVIVaTEFDTipo::gpTefDial);
        estado = 'V';
        eventos.clear();
        EXPECT_FALSE(tef.CRT(Currency(10), "01", "123"));
        EXPECT_EQ(Eventos("Msg opmOK"), (Lista{"Msg opmOK CARTAO RECUSADO"}));
        EXPECT_TRUE(tef.RespostasPendentes().Empty());
        tef.DesInicializar(TVIVaTEFDTipo::gpTefDial);
    }
    const std::string diario = dir.str() + "/antiga.diario";
    TGerenciadorSimulado ger(cli, diario, "antiga");
    tef.Inicializar(TVIVaTEFDTipo::gpTefDial);
    estado = 'V';
    ASSERT_TRUE(tef.CRT(Currency(10), "01", "123"));
    // The sale must end with the answer to its own request. The count of "ANTIGA" lines below
    // proves that the simulator really recorded a stale one, so the check isn't met by default.
    EXPECT_EQ(tef.RespostasPendentes()[0].NSU, "101");
    Lista antigas;
    for (const auto& l : Diario(diario))
        if (IniciaCom(l, "ANTIGA ")) antigas.push_back(l);
    EXPECT_EQ(antigas.size(), 1u);
}

// A process that approved a card and died before confirming it: the next
// start undoes it when the sale is still open, and confirms it (with the
// NSU list) when the sale was closed.
TEST_F(TEFTXT, RecoveryAfterTheProcessWasKilled) {
    for (const bool fechada : {false, true}) {
        SCOPED_TRACE(fechada);
        TVIVaTEFDClass& cli = *tef.TEFDial();
        const std::string diario = dir.str() + (fechada ? "/fechada.diario" : "/aberta.diario");
        TGerenciadorSimulado ger(cli, diario, "aprovar");
        // The child receives a copy of the fixture and makes the sale, while the parent's tef is
        // still uninitialised and later plays the restarted program. The simulator is a process of
        // its own and outlives the child.
        const pid_t filho = ::fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            tef.Inicializar(TVIVaTEFDTipo::gpTefDial);
            estado = 'V';
            subTotal = Currency(10);
            tef.CRT(Currency(10), "01", "123");
            ::kill(::getpid(), SIGKILL);
        }
        int st = 0;
        ::waitpid(filho, &st, 0);
        // Confirms that the child reached its own SIGKILL. That signal runs no destructors, so the
        // backup stays on disk and the child's copy of ger doesn't stop the simulator that the
        // parent still needs.
        ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL);
        ASSERT_EQ(Backups().size(), 1u);

        tef.SetConfirmarAntesDosComprovantes(true);
        estado = fechada ? 'L' : 'V';
        eventos.clear();
        tef.Inicializar(TVIVaTEFDTipo::gpTefDial);
        const Lista pedidos = Pedidos(diario);
        const std::string esperado = fechada ? "CONFIRMADO 101" : "DESFEITO 101";
        // The journal also holds the child's requests, so the outcome is searched for instead of
        // comparing the whole list.
        EXPECT_NE(std::find(pedidos.begin(), pedidos.end(), esperado), pedidos.end())
            << JuntarTexto(pedidos, "\n");
        const Lista msgs = Eventos("Msg opmOK");
        ASSERT_FALSE(msgs.empty());
        EXPECT_NE(msgs.back().find(fechada ? "NSU: 101" : "Última Transação TEF foi cancelada"),
                  std::string::npos)
            << msgs.back();
        EXPECT_TRUE(Backups().empty());
        // Brings the parent back to the uninitialised state from which the next pass forks.
        tef.DesInicializar(TVIVaTEFDTipo::gpTefDial);
    }
}

}  // namespace
}  // namespace pdv
