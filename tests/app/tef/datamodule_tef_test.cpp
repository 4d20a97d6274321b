// The TEF data module on the program's schema with the demo data (terminal
// 1, an ESC/POS printer writing to a file): the set-up from the terminal's
// row against the simulated card library and the simulated file-exchange
// manager, the simulated fiscal printer, the messages, menus and fields, a
// card payment and an administrative operation through the sale screen's
// controller, with their vouchers on the printer.
#include "app/core/tef/datamodule_tef.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/core/fiscal/nota_eletronica.h"
#include "app/core/tef/tef_aguardar.h"
#include "app/core/venda/controle_venda.h"
#include "platform/arquivos.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tef/tefd_resp_txt.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/mensagens_roteiro.h"
#include "tests/app/apoio/venda_roteiro.h"
#include "tests/support/escpos_sim.h"
#include "tests/tef/tefd_biblioteca_apoio.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;
using E = TEstadoEcfSimulado;
using Ecf = TVIVaTEFDOperacaoECF;
using Msg = TVIVaTEFDOperacaoMensagem;

// The path is joined at compile time from the build's PDV_SIM_DIR macro; Gerenciador() hands the
// script to python3.
constexpr const char* kGerenciador = PDV_SIM_DIR "/tef/gerenciador_simulado.py";
// The holder and number go to the manager on its command line, and the card sale test later
// searches the logs and backups for these exact texts. They have to stay distinctive enough not to
// turn up there by chance.
constexpr const char* kDono = "FULANO DE TAL CARTAO";
constexpr const char* kCartao = "4111111111111111";

// The message window as the module drives it, recorded.
struct TAguardarRoteiro : ITEFAguardar {
    // One entry per call, in call order, with the prefixes "Show ", "Fechar", "Mensagem " and
    // "Cancelar ". The tests compare whole lists, so a change of wording here breaks them.
    std::vector<std::string> Vistos;
    // Aberta is whether the window is on screen, Permite whether Esc is accepted, and Esc that it
    // was pressed.
    bool Aberta = false, Permite = false, Esc = false;
    void ShowAguardar(const std::string& m) override {
        Vistos.push_back("Show " + m);
        // Only a window that was closed starts afresh. A new text in an open window keeps the
        // permission and the Esc already given, so a wait that changes its message cannot lose
        // them.
        if (!Aberta) Esc = Permite = false;
        Aberta = true;
    }
    void FecharAguardar() override {
        // Closing a closed window leaves no record, so each "Fechar" in Vistos stands for a window
        // that was really open.
        if (Aberta) Vistos.push_back("Fechar");
        Aberta = false;
    }
    void SetMensagem(const std::string& m) override { Vistos.push_back("Mensagem " + m); }
    void SetPermiteCancelar(bool p) override {
        Vistos.push_back(std::string("Cancelar ") + (p ? "sim" : "nao"));
        Permite = p;
    }
    bool Exibindo() const override { return Aberta; }
    bool Cancelado() const override { return Esc; }
    // The operator's Esc: closes the window while it may.
    void TeclaEsc() {
        if (!Permite) return;
        // Esc outlives the window: Cancelado() still answers true after the closing, until the
        // next ShowAguardar. Nothing goes into Vistos, which holds just what the module did.
        Esc = true;
        Aberta = false;
    }
};

// The menu and field dialogs answering from a script.
struct TDialogosTEFRoteiro : ITEFDialogos {
    // Each dialog shown takes one entry from the front. A test must queue as many answers as it
    // expects dialogs, since front() on an empty deque is undefined behaviour.
    std::deque<std::pair<TResultadoDialogoTEF, int>> Menus;
    std::deque<std::pair<TResultadoDialogoTEF, std::string>> Campos;
    std::vector<std::string> Vistos;
    TResultadoDialogoTEF ExibeMenu(const std::string& t, const std::vector<std::string>& o,
                                   int& indice) override {
        Vistos.push_back("Menu " + t + " " + JuntarTexto(o, "|"));
        auto [r, i] = Menus.front();
        Menus.pop_front();
        // The index is written whatever the result, also on ReTentar and Cancelar, so a test can
        // tell whether the module ignores it in those cases.
        indice = i;
        return r;
    }
    TResultadoDialogoTEF ObterCampo(const std::string& t, const TRegrasObterCampo& g,
                                    std::string& resp) override {
        // A recorded field reads, for example, "Campo Valor 0-0 tcDouble [0,00]": title, minimum
        // and maximum size, kind, and the text first offered. TextoInicial needs the incoming
        // resp, so this must come before resp is overwritten below.
        Vistos.push_back("Campo " + t + " " + std::to_string(g.TamanhoMinimo) + "-" +
                         std::to_string(g.TamanhoMaximo) + " " + std::string(NomeElemento(g.Operacao)) +
                         " [" + g.TextoInicial(resp) + "]");
        auto [r, texto] = Campos.front();
        Campos.pop_front();
        // The text is handed back even with a cancelling result; dropping it is then up to the
        // module.
        resp = texto;
        return r;
    }
};

// Builds the module's surroundings for terminal 1 and leaves the module itself to Tef(), so that a
// test can first change the terminal's row through Configuracao(). The document printer writes to
// the file bobina, which Impresso() decodes, and an outside manager is observed through the file
// diario.
class DatamoduleTef : public ::testing::Test {
  protected:
    void SetUp() override {
        db.LoadSchema(true);
        cfg = std::make_unique<ConfigTeste>(db, "", "", 1);
        dtm = std::make_unique<TdtmConnection>(*cfg->ini);
        bobina = (cfg->dir.path() / "bobina.prn").string();
        // The port is stored before ConfigurarPosPrinter() below sets the printer up, so that its
        // bytes land in the file.
        Configuracao("IMP_PORTA = 'FILE:" + bobina + "'");
        nota = std::make_unique<TdtmNotaEletronica>(dtm->ADConexaoBD, *cfg->ini);
        nota->DefinirMensagens(&msgs);
        nota->ConfigurarPosPrinter();
        // This and the next registration are made through free functions and hold plain pointers
        // to members of the fixture, so TearDown() has to take them back before the members are
        // destroyed.
        DefinirMensagens(&msgs);
        DefinirTEFAguardar(&janela);
        // The component's pauses take real time, so that the outside manager
        // answers; the date stays the test's.
        relogio.AoDormir([](int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
        // The clock counts as installed for as long as this object lives; resetting it lets a test
        // install another one.
        instalado = std::make_unique<TRelogioInstalado>(relogio);
    }
    void TearDown() override {
        // The module goes first, while the clock, the wait window and the messages it was given
        // are still there.
        tef.reset();
        instalado.reset();
        DefinirTEFAguardar(nullptr);
        DefinirMensagens(nullptr);
        // The module starts the installed manager, so the test holds no process object for it and
        // the pid file is the only handle. The name stays empty unless InstalarGerenciador() ran,
        // and a manager that never started leaves no file.
        if (!pidGerenciador.empty() && ArquivoExiste(pidGerenciador))
            ::kill(std::stoi(LerArquivoTexto(pidGerenciador)), SIGTERM);
    }

    // The text is pasted into the SQL as it stands, so the caller writes the quotes, as in
    // "TEF_TIPO = 'gpTefDial'", and may list several assignments separated by commas.
    void Configuracao(const std::string& atribuicoes) {
        db.Exec("update TB_CONFIGURACAO set " + atribuicoes + " where NUMERO_CAIXA = 1");
    }
    // Each call builds a new module and then destroys the previous one, so a reference from an
    // earlier call is no longer valid.
    TdtmTef& Tef() {
        tef = std::make_unique<TdtmTef>(dtm->ADConexaoBD, *cfg->ini);
        tef->DefinirMensagens(&msgs);
        tef->DefinirDialogos(&dialogos);
        // Vouchers go through the document printer and so end up in bobina. The card sale test
        // swaps this function for one that throws.
        tef->ImprimirGerencial = [this](const std::vector<std::string>& l) { nota->ImprimirGerencial(l); };
        return *tef;
    }
    // Dereferences tef, so Tef() must have been called before this, Gerenciador() or
    // InstalarGerenciador().
    TVIVaTEFDClass& Dial() { return *tef->VIVaTEFD1.TEFDial(); }
    // The simulated manager's command line for the Dial client's files.
    std::vector<std::string> Gerenciador() {
        const TVIVaTEFDClass& c = Dial();
        // The request and response folders are made here, so that they exist before the manager
        // runs.
        for (const std::string& n : {c.ArqReq(), c.ArqResp()})
            fs::create_directories(fs::path(n).parent_path());
        // The value of diario is copied into the list, so a test sets it before calling. The extra
        // line is a drawer tag placed in the voucher text, to show that it gets printed rather
        // than obeyed.
        return {"python3",   kGerenciador, "--req",         c.ArqReq(),       "--resp",
                c.ArqResp(), "--sts",      c.ArqSTS(),      "--tmp",          c.ArqTmp(),
                "--diario",  diario,       "--linha-extra", "</abre_gaveta>", "--dono-cartao",
                kDono,       "--cartao",   kCartao,         "--tempo-maximo", "60"};
    }
    // The manager as a store installs it: its program at the client's
    // configured path, starting one manager at most.
    void InstalarGerenciador() {
        pidGerenciador = cfg->dir.str() + "/gerenciador.pid";
        // With -n, flock gives up at once if another process holds gp.lock, so a second start ends
        // instead of running a second manager on the same files. The exec replaces the shell, and
        // the Python setting keeps bytecode files out of the simulator's folder.
        std::string script =
            "#!/bin/sh\nPYTHONDONTWRITEBYTECODE=1 exec flock -n '" + cfg->dir.str() + "/gp.lock'";
        // Single quotes carry the blanks of the holder's name and the "<" and ">" of the extra
        // line through the shell unchanged. No argument may contain a single quote itself.
        for (const auto& a : Gerenciador()) script += " '" + a + "'";
        script += " --pid '" + pidGerenciador + "'\n";
        const std::string programa = Dial().GPExeName();
        fs::create_directories(fs::path(programa).parent_path());
        // The script takes the place of the program the client is configured to launch; it needs
        // the execute permission given next.
        GravarArquivo(programa, script);
        ::chmod(programa.c_str(), 0755);
    }
    // Waits (in real time, generously) for a file an outside program writes.
    static void EsperarArquivo(const std::string& nome) {
        // At most 600 pauses of 50 ms, about 30 seconds. The pause bypasses the test clock because
        // the other process runs in real time.
        for (int i = 0; i < 600 && !ArquivoExiste(nome); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(ArquivoExiste(nome)) << nome;
    }
    // Reads the file again on each call because the manager goes on writing to it. A file that
    // does not exist yet gives an empty list.
    Lista Diario() const {
        Lista r;
        std::ifstream f(diario);
        for (std::string l; std::getline(f, l);) r.push_back(l);
        return r;
    }
    // The whole line has to match, as in "CONFIRMADO 101", unlike Pedido(), which compares just
    // the beginning.
    bool NoDiario(const std::string& linha) const {
        const Lista d = Diario();
        return std::find(d.begin(), d.end(), linha) != d.end();
    }
    // Whether the manager saw a request with that header.
    bool Pedido(const std::string& header) const {
        for (const auto& l : Diario())
            if (IniciaCom(l, "REQ " + header + " ")) return true;
        return false;
    }
    // The lines the printer printed and its decoded commands.
    TDecodificacao Impresso() const {
        // Before the first print the file may not exist; that counts as nothing printed, not as an
        // error.
        const std::string bytes = fs::exists(bobina) ? ReadFile(bobina) : std::string();
        return DecodificarEscPos(bytes, "ppEscPosEpson", "pc1252");
    }

    // The order of the members matters: they are destroyed in reverse, so the database outlives
    // the configuration, the connection and the printer module built on it.
    TestDatabase db;
    std::unique_ptr<ConfigTeste> cfg;
    std::unique_ptr<TdtmConnection> dtm;
    std::unique_ptr<TdtmNotaEletronica> nota;
    TMensagensRoteiro msgs;
    TAguardarRoteiro janela;
    TDialogosTEFRoteiro dialogos;
    // The fixed date shows up in file names: the log of this day is TEF_20190215.LOG.
    TRelogioTeste relogio{EncodeDateTime(2019, 2, 15, 9, 30, 0)};
    std::unique_ptr<TRelogioInstalado> instalado;
    std::unique_ptr<TdtmTef> tef;
    std::string bobina;
    std::string diario = "";
    std::string pidGerenciador;
};

// ---- set-up ------------------------------------------------------------------

TEST_F(DatamoduleTef, WithoutTefNothingStartsAndTheFixedSettingsHold) {
    // An explicit none, an empty text, a database null and an unknown name all have to end as
    // gpNenhum; an unknown name does not raise an error.
    for (const char* tipo : {"'gpNenhum'", "''", "null", "'gpDesconhecido'"}) {
        SCOPED_TRACE(tipo);
        Configuracao(std::string("TEF_TIPO = ") + tipo);
        TdtmTef& t = Tef();
        t.ConfigurarTEF();
        EXPECT_EQ(t.ModeloTEF(), TVIVaTEFDTipo::gpNenhum);
        for (const TVIVaTEFDClass* c : t.VIVaTEFD1.Clientes()) EXPECT_FALSE(c->Inicializado()) << c->Name();
        // The backup path is set further down, but its folder must not appear while no TEF is in
        // use. The LOG folder, in contrast, is created.
        EXPECT_FALSE(fs::exists(PathApp() + "TEF"));
        EXPECT_EQ(t.VIVaTEFD1.ArqLOG(), PathApp() + "LOG/TEF_20190215.LOG");
        EXPECT_TRUE(fs::is_directory(PathApp() + "LOG"));
        EXPECT_EQ(t.VIVaTEFD1.PathBackup(), PathApp() + "TEF");
        EXPECT_EQ(t.VIVaTEFD1.TrocoMaximo(), Currency(999999));
        EXPECT_FALSE(t.VIVaTEFD1.AutoEfetuarPagamento());
        EXPECT_FALSE(t.VIVaTEFD1.AutoFinalizarCupom());
        EXPECT_TRUE(t.VIVaTEFD1.AutoAtivarGP);
        EXPECT_TRUE(t.VIVaTEFD1.MultiplosCartoes());
        EXPECT_EQ(t.VIVaTEFD1.NumVias(), 2);
        EXPECT_EQ(t.VIVaTEFD1.EsperaSTS(), 7);
        EXPECT_EQ(t.VIVaTEFD1.EsperaSleep(), 250);
        EXPECT_EQ(t.VIVaTEFD1.EsperaMinimaMensagemFinal, 5);
        EXPECT_EQ(t.VIVaTEFD1.Identificacao().NomeAplicacao(), "");
    }
    // The managers' Windows paths, mapped under the program's folder.
    EXPECT_EQ(tef->VIVaTEFD1.TEFDial()->ArqReq(), PathApp() + "C/TEF_DIAL/req/intpos.001");
    EXPECT_EQ(tef->VIVaTEFD1.TEFHiper()->ArqTmp(), PathApp() + "C/HiperTEF/req/IntPos.tmp");
    EXPECT_EQ(tef->VIVaTEFD1.TEFAuttar()->GPExeName(),
              PathApp() + "C/Program Files (x86)/Auttar/IntegradorTEF-IP.exe");
}

// The simulated card library writes each call it receives to a journal beside the script file
// named in the environment. The test reads that journal to see what the module really passed on,
// and in which order.
TEST_F(DatamoduleTef, CardLibraryIsConfiguredStartedAndGivenItsPinPadMessage) {
    const std::string roteiro = cfg->dir.str() + "/clisitef.txt";
    GravarArquivo(roteiro, "");
    ::setenv("PDV_SIM_CLISITEF", roteiro.c_str(), 1);
    // The blanks around the values are deliberate: the address must arrive trimmed, while the pin
    // pad message must keep its blanks.
    Configuracao(
        "TEF_TIPO = 'gpCliSiTef', SITEF_IP = ' 10.1.2.3 ', SITEF_LOJA = '00000001', SITEF_TERMINAL = "
        "'PDV00001', "
        "SITEF_PORTAPINPAD = 3, SITEF_PARAMETROS = '  A=1\r\nB=2  ', SITEF_MSGPINPAD = '  LOJA AÇÃO '");
    TdtmTef& t = Tef();
    // PathDLL and NomeDLL are reached through the concrete client class. They have to be set
    // before ConfigurarTEF(), which starts the client and so needs the library.
    auto* cli = dynamic_cast<TVIVaTEFDCliSiTef*>(t.VIVaTEFD1.TEFCliSiTef());
    const fs::path biblioteca(PDV_CLISITEF_SIMULADA);
    cli->PathDLL = biblioteca.parent_path().string();
    cli->NomeDLL = biblioteca.filename().string();
    t.ConfigurarTEF();

    EXPECT_EQ(t.ModeloTEF(), TVIVaTEFDTipo::gpCliSiTef);
    EXPECT_TRUE(cli->Inicializado());
    Lista d;
    std::ifstream f(roteiro + ".diario");
    for (std::string l; std::getline(f, l);) d.push_back(l);
    // Exactly two calls, configuration and then message; a repeated start or a message sent twice
    // would show up as extra lines.
    ASSERT_EQ(d.size(), 2u) << JuntarTexto(d, "\n");
    EXPECT_TRUE(IniciaCom(d[0], "Configura 10.1.2.3 00000001 PDV00001 0 [")) << d[0];
    // The two lines of SITEF_PARAMETROS and the port from its own column travel together in one
    // parameter text, so the port 3 is found as "PortaPinPad=3".
    for (const char* p : {"A=1", "B=2", "PortaPinPad=3"}) EXPECT_NE(d[0].find(p), std::string::npos) << p;
    // After the start, untrimmed, in the library's 8-bit code.
    EXPECT_EQ(d[1], "MensagemPinPad " + Utf8ParaWin1252("  LOJA AÇÃO "));
    ::unsetenv("PDV_SIM_CLISITEF");
}

// The manager installed at the Dial client's path is started by the set-up;
// an approved card then prints its vouchers once the document is issued,
// also after a failing printer, with the manager's text never acting as a
// printer tag and no card data in the program's logs.
TEST_F(DatamoduleTef, FileExchangeManagerStartsAndACardSalePrintsItsVouchers) {
    Configuracao("TEF_TIPO = 'gpTefDial'");
    TdtmTef& t = Tef();
    // Set before InstalarGerenciador(), which writes the journal's name into the start script.
    diario = cfg->dir.str() + "/dial.diario";
    InstalarGerenciador();
    // The manager's start gets twice the real time the component counts.
    relogio.AoDormir([](int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(2 * ms)); });
    t.ConfigurarTEF();
    EXPECT_EQ(t.ModeloTEF(), TVIVaTEFDTipo::gpTefDial);
    // An assertion, because the rest of the test needs a running manager and TearDown() needs the
    // file to stop it.
    ASSERT_TRUE(ArquivoExiste(pidGerenciador));
    ASSERT_FALSE(msgs.Vistas.empty());
    EXPECT_EQ(msgs.Vistas[0].Titulo + "|" + msgs.Vistas[0].Texto,
              "TEF|O Gerenciador Padrão não está ativo e será ativado automaticamente!");
    EXPECT_TRUE(Pedido("ATV")) << JuntarTexto(Diario(), "\n");

    // Without this the final message would be held for its minimum time, which here is real time.
    t.VIVaTEFD1.EsperaMinimaMensagemFinal = 0;
    t.SetEstadoSimuladoEcf(E::tpsPagamento);
    ASSERT_TRUE(t.CRT(Currency(10), "01", "1", 0)) << ::testing::PrintToString(msgs.Vistas.back().Texto);
    // Approval alone does not confirm: the answer stays pending, with its backup file on disk,
    // until ImprimirTEF() below.
    ASSERT_EQ(t.VIVaTEFD1.RespostasPendentes().Count(), 1);
    // Until it is confirmed the backup keeps the card number masked.
    const std::string backup = PathApp() + "TEF/VIVa_TEF_DIAL_001.tef";
    ASSERT_TRUE(ArquivoExiste(backup));
    // The first six and last four digits stay and the six between become stars, so the 16 digits
    // of 4111111111111111 are stored as 411111******1111.
    EXPECT_NE(ReadFile(backup).find("740-000 = 411111******1111\r\n"), std::string::npos) << ReadFile(backup);
    EXPECT_EQ(fs::status(backup).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // The document is issued (the printer free); the management printer fails.
    t.SetEstadoSimuladoEcf(E::tpsLivre);
    t.ImprimirGerencial = [](const std::vector<std::string>&) { throw std::runtime_error("Sem papel"); };
    // A window is put up on purpose, to show that ImprimirTEF() closes it even when it leaves by
    // an exception.
    janela.ShowAguardar("APROVADA");
    // The printer's error reaches the caller, but the transaction is confirmed all the same: the
    // manager records the confirmation and the pending list is empty. A lack of paper must not
    // undo a sale already issued, so the vouchers are kept in ViasTEF() for another try.
    EXPECT_THROW(t.ImprimirTEF(), std::runtime_error);
    EXPECT_FALSE(janela.Aberta);
    EXPECT_TRUE(NoDiario("CONFIRMADO 101")) << JuntarTexto(Diario(), "\n");
    EXPECT_TRUE(t.VIVaTEFD1.RespostasPendentes().Empty());
    // Two copies of three lines, each followed by five dots.
    const Lista via = {"COMPROVANTE CRT", "NSU 101", "</abre_gaveta>", ".", ".", ".", ".", "."};
    Lista duas = via;
    duas.insert(duas.end(), via.begin(), via.end());
    EXPECT_EQ(t.ViasTEF(), duas);
    EXPECT_EQ(t.EstadoSimuladoEcf(), E::tpsLivre);

    // The next print prints them, the manager's "<" as text.
    t.ImprimirGerencial = [this](const std::vector<std::string>& l) { nota->ImprimirGerencial(l); };
    // Nothing is pending any more, so this call has just the kept vouchers to print. The list is
    // emptied once the printing succeeds.
    t.ImprimirTEF();
    EXPECT_TRUE(t.ViasTEF().empty());
    const TDecodificacao d = Impresso();
    ASSERT_EQ(d.status, 0) << d.erro;
    const Lista linhas = LinhasImpressas(d.transcricao);
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "COMPROVANTE CRT"), 2) << d.transcricao;
    EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "</abre_gaveta>"), 2) << d.transcricao;
    // The tag appears twice as text above and no drawer command is found, which proves that it was
    // escaped on its way to the printer.
    EXPECT_TRUE(LinhasDoComando(d.transcricao, "GAVETA").empty()) << d.transcricao;

    // The program's logs and the TEF backups hold no card data, and only
    // their owner reads them.
    int arquivos = 0;
    for (const char* pasta : {"LOG", "TEF"})
        for (const auto& e : fs::recursive_directory_iterator(PathApp() + pasta)) {
            if (!e.is_regular_file()) continue;
            ++arquivos;
            const std::string texto = ReadFile(e.path());
            EXPECT_EQ(texto.find(kDono), std::string::npos) << e.path();
            EXPECT_EQ(texto.find(kCartao), std::string::npos) << e.path();
            // The module answers the component's input lock, keyboard and focus requests.
            EXPECT_EQ(texto.find("não tratado pela aplicação"), std::string::npos) << e.path();
            EXPECT_EQ(e.status().permissions(), fs::perms::owner_read | fs::perms::owner_write) << e.path();
        }
    // Guards the loop above: with no files found, its checks would pass without having looked at
    // anything.
    EXPECT_GT(arquivos, 0);
}

// ---- the simulated fiscal printer ------------------------------------------------

struct TTefViaFalha : TdtmTef {
    using TdtmTef::TdtmTef;
    // Fails at the step that collects a voucher, to reach the error path of
    // VIVaTEFD1ComandaECFImprimeVia.
    void ColetarVia(const std::vector<std::string>&) override { throw std::runtime_error("memória"); }
};

// Calls the component's event handlers directly, without a manager. The simulated printer has no
// device behind it: its answers come from a state kept by the module, and the tables below fix how
// that state changes and how it is reported.
TEST_F(DatamoduleTef, SimulatedPrinterCommandsStatesAndVouchers) {
    EXPECT_EQ(Tef().EstadoSimuladoEcf(), E::tpsLivre);
    // A document in situation 'A' makes a module built afterwards start in the sale state instead
    // of free, which is why Tef() is called again.
    db.Exec("insert into TB_NFE (SERIE, NUMERO, SITUACAO) values (1, 3, 'A')");
    TdtmTef& t = Tef();
    EXPECT_EQ(t.EstadoSimuladoEcf(), E::tpsVenda);

    // Each row is state before, command, state after. Closing a report leads to tpsRelatorio
    // unless the printer is free, closing the document frees it, and the remaining commands here
    // leave the state alone.
    struct Caso {
        E antes;
        Ecf op;
        E depois;
    } casos[] = {
        {E::tpsPagamento, Ecf::opeFechaGerencial, E::tpsRelatorio},
        {E::tpsVenda, Ecf::opeFechaVinculado, E::tpsRelatorio},
        {E::tpsRelatorio, Ecf::opeFechaGerencial, E::tpsRelatorio},
        // Once the document is issued a close leaves the printer free.
        {E::tpsLivre, Ecf::opeFechaGerencial, E::tpsLivre},
        {E::tpsLivre, Ecf::opeFechaVinculado, E::tpsLivre},
        {E::tpsRelatorio, Ecf::opeFechaCupom, E::tpsLivre},
        {E::tpsPagamento, Ecf::opeFechaCupom, E::tpsLivre},
        {E::tpsVenda, Ecf::opeAbreGerencial, E::tpsVenda},
        {E::tpsVenda, Ecf::opePulaLinhas, E::tpsVenda},
        {E::tpsVenda, Ecf::opeSubTotalizaCupom, E::tpsVenda},
        {E::tpsPagamento, Ecf::opeCancelaCupom, E::tpsPagamento},
        {E::tpsPagamento, Ecf::opeImprimePagamentos, E::tpsPagamento},
    };
    TVIVaTEFDRespTXT resp;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(NomeElemento(c.antes)) + " " + std::string(NomeElemento(c.op)));
        t.SetEstadoSimuladoEcf(c.antes);
        // Starting at -1 shows that the handler itself writes the 1 for success.
        int r = -1;
        t.VIVaTEFD1ComandaECF(c.op, resp, r);
        EXPECT_EQ(r, 1);
        EXPECT_EQ(t.EstadoSimuladoEcf(), c.depois);
    }
    int r = -1;
    t.SetEstadoSimuladoEcf(E::tpsVenda);
    // Subtotalling is what moves a sale into the payment state.
    t.VIVaTEFD1ComandaECFSubtotaliza(Currency(), r);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(t.EstadoSimuladoEcf(), E::tpsPagamento);
    r = -1;
    t.VIVaTEFD1ComandaECFAbreVinculado("1", "01", Currency(10), r);
    EXPECT_EQ(r, 1);

    // The subtotal is given back as text with a decimal point, except in the payment state, where
    // it is 0. The total to pay is 0 in all six states, and the states without a letter of their
    // own are reported as "O".
    t.ValorSubTotalVenda = Currency::FromString("12.5");
    struct Info {
        E estado;
        const char *estadoEcf, *subTotal;
    } infos[] = {{E::tpsLivre, "L", "12.5"},    {E::tpsVenda, "V", "12.5"},
                 {E::tpsPagamento, "P", "0"},   {E::tpsRelatorio, "R", "12.5"},
                 {E::tpsSubTotal, "O", "12.5"}, {E::tpsTotalPagar, "O", "12.5"}};
    for (const Info& i : infos) {
        t.SetEstadoSimuladoEcf(i.estado);
        std::string s, e, total;
        t.VIVaTEFD1InfoECF(TVIVaTEFDInfoECF::ineSubTotal, s);
        t.VIVaTEFD1InfoECF(TVIVaTEFDInfoECF::ineEstadoECF, e);
        t.VIVaTEFD1InfoECF(TVIVaTEFDInfoECF::ineTotalAPagar, total);
        EXPECT_EQ(e + "|" + s + "|" + total, std::string(i.estadoEcf) + "|" + i.subTotal + "|0");
    }

    Lista dez;
    for (int i = 1; i <= 10; ++i) dez.push_back("LINHA " + std::to_string(i));
    for (int via = 1; via <= 2; ++via) {
        r = -1;
        t.VIVaTEFD1ComandaECFImprimeVia(TVIVaTEFDTipoRelatorio::trVinculado, via, dez, r);
        EXPECT_EQ(r, 1);
    }
    // Ten lines and five dots for each of two copies make 30 entries. Index 10 is thus the first
    // dot, and index 15 opens the second copy.
    ASSERT_EQ(t.ViasTEF().size(), 30u);
    EXPECT_EQ(t.ViasTEF()[10], ".");
    EXPECT_EQ(t.ViasTEF()[15], "LINHA 1");

    // Built apart from Tef(), because the override needs the derived class.
    TTefViaFalha falha(dtm->ADConexaoBD, *cfg->ini);
    r = -1;
    EXPECT_NO_THROW(falha.VIVaTEFD1ComandaECFImprimeVia(TVIVaTEFDTipoRelatorio::trGerencial, 1, dez, r));
    // The handler turns the exception into a result of 0, so the component learns of the failure
    // without an exception passing through it, and no half voucher is kept.
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(falha.ViasTEF().empty());
}

// ---- messages, menus and fields -----------------------------------------------------

TEST_F(DatamoduleTef, MessagesGoToTheBoxesOrTheWindow) {
    TdtmTef& t = Tef();
    int processados = 0;
    t.ProcessarMensagens = [&] { ++processados; };
    TModalResult r = mrNone;
    t.VIVaTEFD1ExibeMsg(Msg::opmExibirMsgOperador, "INSIRA O CARTAO", r);
    t.VIVaTEFD1ExibeMsg(Msg::opmExibirMsgCliente, "DIGITE A SENHA", r);
    // The second message replaces the first in the same window: two "Show" entries with no
    // "Fechar" between them.
    EXPECT_EQ(janela.Vistos, (Lista{"Show INSIRA O CARTAO", "Show DIGITE A SENHA"}));
    // Blanks close the window instead of showing an empty one.
    t.VIVaTEFD1ExibeMsg(Msg::opmExibirMsgOperador, "   ", r);
    EXPECT_FALSE(janela.Aberta);
    t.VIVaTEFD1ExibeMsg(Msg::opmExibirMsgCliente, "X", r);
    t.VIVaTEFD1ExibeMsg(Msg::opmRemoverMsgCliente, "", r);
    EXPECT_FALSE(janela.Aberta);
    t.VIVaTEFD1ExibeMsg(Msg::opmDestaqueVia, "Destaque a 1ª Via", r);
    // The last event is a closing, so the notice about tearing off a copy leaves no window on
    // screen.
    EXPECT_EQ(janela.Vistos.back(), "Fechar");

    t.VIVaTEFD1ExibeMsg(Msg::opmOK, "TRANSACAO APROVADA", r);
    // One answer for two questions: the first is confirmed and gives mrYes, while the second finds
    // no scripted answer and ends as mrNo, in line with the default "Nao" checked below.
    msgs.Respostas = {TRespostaTripla::Sim};
    t.VIVaTEFD1ExibeMsg(Msg::opmYesNo, "Confirma?", r);
    EXPECT_EQ(r, mrYes);
    t.VIVaTEFD1ExibeMsg(Msg::opmYesNo, "De novo?", r);
    EXPECT_EQ(r, mrNo);
    // Only the approval and the two questions become boxes; the operator and customer messages
    // stayed in the window.
    ASSERT_EQ(msgs.Vistas.size(), 3u);
    EXPECT_EQ(msgs.Vistas[0].Tipo + "|" + msgs.Vistas[0].Titulo + "|" + msgs.Vistas[0].Texto,
              "Informar|TEF|TRANSACAO APROVADA");
    EXPECT_EQ(msgs.Vistas[1].Tipo + "|" + msgs.Vistas[1].Titulo + "|" + msgs.Vistas[1].Padrao,
              "Confirmar|TEF|Nao");
    // Nine calls of the message handler above, and one round of message processing for each, also
    // when the message was blank or a removal.
    EXPECT_EQ(processados, 9);
}

TEST_F(DatamoduleTef, MenuAndFieldOutcomes) {
    TdtmTef& t = Tef();
    const Lista opcoes = {"1:Credito", "2:Debito", "3:Voucher"};
    // The script answers index 2 in each case. Only Ok may store it; otherwise item keeps its 7, a
    // value outside the three options, and ReTentar is told apart from Cancelar by voltar alone.
    struct CasoMenu {
        TResultadoDialogoTEF r;
        int item;
        bool voltar;
    } menus[] = {{TResultadoDialogoTEF::Ok, 2, false},
                 {TResultadoDialogoTEF::ReTentar, 7, true},
                 {TResultadoDialogoTEF::Cancelar, 7, false}};
    for (const CasoMenu& c : menus) {
        dialogos.Menus = {{c.r, 2}};
        int item = 7;
        bool voltar = false;
        // An open wait window would stand in front of the menu, so the module has to close it.
        janela.ShowAguardar("AGUARDE");
        t.VIVaTEFD1CliSiTefExibeMenu("Forma", opcoes, item, voltar);
        EXPECT_FALSE(janela.Aberta);
        EXPECT_EQ(item, c.item);
        EXPECT_EQ(voltar, c.voltar);
    }
    EXPECT_EQ(dialogos.Vistos[0], "Menu Forma 1:Credito|2:Debito|3:Voucher");

    // Here too the script always supplies "1234". Only Ok delivers it; going back and cancelling
    // leave the earlier "ant" untouched and differ in voltar.
    struct CasoCampo {
        TResultadoDialogoTEF r;
        bool digitado, voltar;
        const char* resposta;
    } campos[] = {{TResultadoDialogoTEF::Ok, true, false, "1234"},
                  {TResultadoDialogoTEF::ReTentar, false, true, "ant"},
                  {TResultadoDialogoTEF::Cancelar, false, false, "ant"}};
    for (const CasoCampo& c : campos) {
        dialogos.Campos = {{c.r, "1234"}};
        std::string resposta = "ant";
        // Starts as true so that a false in the result must have been written by the module.
        bool digitado = true, voltar = false;
        t.VIVaTEFD1CliSiTefObtemCampo("Senha", 4, 8, 500, TVIVaTEFDCliSiTefOperacaoCampo::tcString, resposta,
                                      digitado, voltar);
        EXPECT_EQ(digitado, c.digitado);
        EXPECT_EQ(voltar, c.voltar);
        EXPECT_EQ(resposta, c.resposta);
    }
    std::string valor;
    bool digitado = false, voltar = false;
    dialogos.Campos = {{TResultadoDialogoTEF::Ok, "10,50"}};
    t.VIVaTEFD1CliSiTefObtemCampo("Valor", 0, 0, 0, TVIVaTEFDCliSiTefOperacaoCampo::tcDouble, valor, digitado,
                                  voltar);
    // A numeric field that arrives empty is offered as "0,00", and the typed text comes back with
    // its decimal comma.
    EXPECT_EQ(dialogos.Vistos.back(), "Campo Valor 0-0 tcDouble [0,00]");
    EXPECT_EQ(valor, "10,50");

    // Without dialogs every request is abandoned.
    t.DefinirDialogos(nullptr);
    // An abandoned request leaves the item as it was and voltar false; for the field below
    // digitado must turn from true to false.
    int item = 1;
    t.VIVaTEFD1CliSiTefExibeMenu("Forma", opcoes, item, voltar);
    EXPECT_EQ(item, 1);
    digitado = true;
    t.VIVaTEFD1CliSiTefObtemCampo("Senha", 0, 0, 0, TVIVaTEFDCliSiTefOperacaoCampo::tcString, valor, digitado,
                                  voltar);
    EXPECT_FALSE(digitado);
}

// A manager that never answers: after a while the window offers Esc, and
// Esc ends the wait.
TEST_F(DatamoduleTef, EscInterruptsTheWaitForTheManager) {
    // The fixture's clock sleeps in real time, so it is removed before a purely virtual one takes
    // its place.
    instalado.reset();
    TRelogioTeste virtual_{EncodeDateTime(2019, 2, 15, 9, 30, 0)};
    TRelogioInstalado v(virtual_);
    TdtmTef& t = Tef();
    bool interromper = false;
    // The first call merely starts the count of the wait, so a quick answer never makes a window
    // flash up.
    t.VIVaTEFD1AguardaResp("intpos.001", 0, interromper);
    EXPECT_TRUE(janela.Vistos.empty());
    // Three virtual seconds are enough for the window to appear and for Esc to be allowed.
    virtual_.Avancar(3000);
    t.VIVaTEFD1AguardaResp("intpos.001", 3, interromper);
    EXPECT_EQ(janela.Vistos, (Lista{"Show Aguardando resposta do gerenciador padrão...", "Cancelar sim"}));
    EXPECT_FALSE(interromper);
    janela.TeclaEsc();
    // The key alone interrupts nothing: the window is already closed, and it is the next call that
    // finds Cancelado() true and sets interromper.
    t.VIVaTEFD1AguardaResp("intpos.001", 4, interromper);
    EXPECT_TRUE(interromper);
    // A time of -1 tells the module that the wait is over, which ends this count before the next
    // wait begins.
    t.VIVaTEFD1AguardaResp("intpos.001", -1, interromper);
    // A window already shown keeps its text and is only given the hint.
    janela.Vistos.clear();
    janela.ShowAguardar("INSIRA O CARTAO");
    interromper = false;
    t.VIVaTEFD1AguardaResp("23", 0, interromper);
    virtual_.Avancar(5000);
    t.VIVaTEFD1AguardaResp("23", 0, interromper);
    t.VIVaTEFD1AguardaResp("intpos.001", -1, interromper);
    // The text stays "INSIRA O CARTAO", and Esc is allowed after the delay and withdrawn at the
    // end. The window remains open, since this wait did not open it.
    EXPECT_EQ(janela.Vistos, (Lista{"Show INSIRA O CARTAO", "Cancelar sim", "Cancelar nao"}));
    EXPECT_TRUE(janela.Aberta);
    EXPECT_FALSE(interromper);
}

// ---- through the sale screen's controller ----------------------------------------------

TEST_F(DatamoduleTef, SaleScreenRunsTheAdministrativeMenuAndOpensASale) {
    Configuracao("TEF_TIPO = 'gpTefDial'");
    // The other services of the sale screen are scripted; the TEF module passed in servicos is the
    // real one, so its effects can be checked directly.
    TModulosRoteiro m;
    TStatusRoteiro status;
    TdtmTef& t = Tef();
    diario = cfg->dir.str() + "/adm.diario";
    std::vector<std::string> args = Gerenciador();
    const std::string pid = cfg->dir.str() + "/adm.pid";
    args.insert(args.end(), {"--pid", pid});
    TProcessoTeste gerenciador(args);
    // The manager runs here as the test's own process, not through the start script. Its pid file
    // is the sign that it is up, and the controller must not start before that.
    EsperarArquivo(pid);
    TServicosVenda servicos{m.Fiscal, t, m.Caixa, m.Pagamento, m.Dialogos};
    {
        // The block ends this controller before a second one is built on the same services.
        TControleVenda v(servicos, msgs, status, *cfg->ini);
        v.FormCreate();
        v.Iniciar();
        EXPECT_TRUE(v.actTEFAdministracao.Enabled());
        EXPECT_TRUE(v.actTEFAdministracao.Visible());
        t.VIVaTEFD1.EsperaMinimaMensagemFinal = 0;
        v.actTEFAdministracao.Execute();
        EXPECT_TRUE(Pedido("ADM")) << JuntarTexto(Diario(), "\n");
        const Lista linhas = LinhasImpressas(Impresso().transcricao);
        // NumVias is 2, so the administrative voucher comes out twice, and the empty list checked
        // next shows that nothing was left for a later print.
        EXPECT_EQ(std::count(linhas.begin(), linhas.end(), "COMPROVANTE ADM"), 2) << Impresso().transcricao;
        EXPECT_TRUE(t.ViasTEF().empty());
        EXPECT_EQ(t.EstadoSimuladoEcf(), E::tpsLivre);

        v.AbrirVenda();
        EXPECT_EQ(t.EstadoSimuladoEcf(), E::tpsVenda);
    }
    // A new controller over the changed row has to both hide and disable the action.
    Configuracao("TEF_TIPO = 'gpNenhum'");
    TControleVenda v(servicos, msgs, status, *cfg->ini);
    v.FormCreate();
    EXPECT_FALSE(v.actTEFAdministracao.Visible());
    EXPECT_FALSE(v.actTEFAdministracao.Enabled());
}

}  // namespace
}  // namespace pdv
