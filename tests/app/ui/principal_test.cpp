/*
 * Tries the application's main window: its menus and toolbar, the supervisor's shortcuts, the
 * warning on showing, failing actions and the child list windows. The fixture writes a config.ini
 * to a temporary directory, builds the window over it and answers messages and the password
 * request by script. An action has two sides of the same name: the controller's, where tests
 * replace the handler or the enabled state, and the QAction, which they trigger and inspect.
 * Config must come before Criar, and changes that affect the showing must come before Mostrar.
 */
#include "app/ui/principal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "app/core/aplicacao/senha_supervisor.h"
#include "app/ui/form_basico_manutencao.h"
#include "platform/arquivos.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/mensagens_roteiro.h"

namespace pdv {
namespace {

using test::TMensagensRoteiro;

// A list window over the units of the test's database.
TDataSetProvider* provedorUnidades = nullptr;
// AbrirManutencaoMDI creates the window itself and is given no provider, so the constructor takes
// it from the global pointer. That pointer must be set before the first window is made.
struct TfrmTesteLista : TfrmBasicoManutencao {
    explicit TfrmTesteLista(QWidget* parent) : TfrmBasicoManutencao(parent) {
        cdsRegistros.SetProvider(*provedorUnidades);
    }
};
// Behaves like its base but is a type of its own, so the search for an open window by class can be
// tested with two classes.
struct TfrmOutraLista : TfrmTesteLista {
    using TfrmTesteLista::TfrmTesteLista;
};

struct Principal : ::testing::Test {
    test::TempDir dir;
    std::unique_ptr<TConfigIni> ini;
    TMensagensRoteiro msgs;
    // What the password request returns; no value stands for a request with no password given. It
    // is read at each request, so a test may change it after the window exists.
    std::optional<std::string> senha;

    // Replaces the file and the object that reads it. The window is built over *ini, so a second
    // call belongs before Criar. The temporary stream closes at the end of its statement, which
    // puts the text on disk before TConfigIni opens it.
    void Config(const std::string& caixa) {
        DefinirPathApp(dir.str());
        std::ofstream(dir.path() / "config.ini") << "[CAIXA]\nnumero_caixa=1\n" << caixa;
        ini = std::make_unique<TConfigIni>((dir.path() / "config.ini").string());
        DefinirMensagens(&msgs);
    }
    // The file holds the hash of the password, while the tests supply the plain text.
    void SetUp() override { Config("SenhaSupervisor=" + GerarHashSenha("supervisor")); }
    // The global pointer refers to a member of the fixture and must not outlive it.
    void TearDown() override { DefinirMensagens(nullptr); }

    std::unique_ptr<TfrmPrincipal> Criar(TTipoAplicativo tipo = TTipoAplicativo::tpaNFce) {
        auto f = std::make_unique<TfrmPrincipal>(tipo, *ini, msgs);
        // Stands in for the password dialog, which would otherwise wait for an operator.
        f->Controle().PedirSenhaSupervisor = [this] { return senha; };
        return f;
    }
    // Key shortcuts reach only an active window, so this waits for activation and then processes
    // the events that showing has queued.
    static void Mostrar(TfrmPrincipal& f) {
        f.show();
        QApplication::setActiveWindow(&f);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        QCoreApplication::processEvents();
    }
    // Object names in order, with "-" for a separator, so one comparison covers both the order and
    // the grouping.
    static std::vector<std::string> Nomes(const QList<QAction*>& acoes) {
        std::vector<std::string> r;
        for (QAction* a : acoes) r.push_back(a->isSeparator() ? "-" : a->objectName().toStdString());
        return r;
    }
    // Goes through the controller's table but asks the QAction, so it also proves that the state
    // has reached the interface. The result is in table order.
    static std::vector<std::string> Habilitadas(const TfrmPrincipal& f) {
        std::vector<std::string> r;
        for (const auto& d : TControlePrincipal::TabelaAcoes())
            if (f.Acao(d.Nome)->isEnabled()) r.push_back(d.Nome);
        return r;
    }
};

// The 12 actions that stay enabled while the registers are locked. They are compared with
// Habilitadas as a whole, so they must keep the order of the action table.
const std::vector<std::string> kLiberadas = {"actCaixa",
                                             "actOperador",
                                             "actTurno",
                                             "actIBPT",
                                             "actNFeConsultaStatus",
                                             "actNFeConsultaEmitidas",
                                             "actNFeInutilizar",
                                             "actSATConsultarStatusOperacional",
                                             "actSATExtrairLogs",
                                             "actSATManutencao",
                                             "actVendaCadastro",
                                             "actConsultarCaixaMovimento"};

TEST_F(Principal, MenusEBarraNaOrdem) {
    auto f = Criar();
    EXPECT_EQ(f->windowTitle(), "Brivo_PDV");
    std::vector<std::string> barra;
    for (QAction* a : f->menuBar()->actions()) barra.push_back(a->text().toStdString());
    EXPECT_EQ(barra,
              (std::vector<std::string>{"Cadastros", "Tabelas", "NF-e", "SAT", "Vendas", "Caixa Diário"}));
    EXPECT_EQ(Nomes(f->Menu("mnuCadastros")->actions()),
              (std::vector<std::string>{"actEmpresa", "actMercadoria", "actPessoa", "actCaixa", "actOperador",
                                        "actTurno", "-", "actConfiguracaoCaixa"}));
    EXPECT_EQ(Nomes(f->Menu("mnuTabelas")->actions()),
              (std::vector<std::string>{"actUF", "actCidade", "-", "actFormasPagamento", "-", "actIBPT",
                                        "actCFOP", "-", "ctUnidade"}));
    EXPECT_EQ(Nomes(f->Menu("mnuNFe")->actions()),
              (std::vector<std::string>{"actNFeConsultaStatus", "actNFeConsultaEmitidas", "-",
                                        "actNFeInutilizar"}));
    EXPECT_EQ(
        Nomes(f->Menu("mnuSAT")->actions()),
        (std::vector<std::string>{"actSATConsultarStatusOperacional", "actSATExtrairLogs", "-",
                                  "actSATManutencao", "-", "actPOSManutencao", "actAdquirenteManutencao"}));
    EXPECT_EQ(Nomes(f->Menu("mnuCaixaDiario")->actions()),
              (std::vector<std::string>{"actConsultarCaixaMovimento"}));
    // The sale on the bar itself: its caption, and it runs and follows the action.
    QAction* vendas = f->menuBar()->actions()[4];
    // The fifth entry of the bar is an action and not a menu, so it has to work by itself.
    EXPECT_EQ(vendas->objectName(), "actVendaCadastro");
    EXPECT_TRUE(vendas->icon().isNull());
    int vendasAbertas = 0;
    // Replaced after the window was built: the entry must call the handler in force when it is
    // triggered, not one kept from construction.
    f->Controle().Acao("actVendaCadastro").OnExecute = [&] { ++vendasAbertas; };
    vendas->trigger();
    EXPECT_EQ(vendasAbertas, 1);
    // Disabled on the controller's side only; the entry on the bar has to follow.
    f->Controle().Acao("actVendaCadastro").SetEnabled(false);
    EXPECT_FALSE(vendas->isEnabled());
    EXPECT_EQ(f->Acao("ctUnidade")->text(), "Unidades");

    EXPECT_EQ(Nomes(f->tbrPrincipal->actions()),
              (std::vector<std::string>{"actConfiguracaoCaixa", "actEmpresa", "actPessoa", "actMercadoria",
                                        "-", "actVendaCadastro"}));
    EXPECT_EQ(f->tbrPrincipal->iconSize(), QSize(24, 24));
    // The style belongs to the button the toolbar made for the action, not to the action, so it is
    // read from that widget.
    auto estilo = [&](const char* nome) {
        return dynamic_cast<QToolButton*>(f->tbrPrincipal->widgetForAction(f->Acao(nome)))->toolButtonStyle();
    };
    EXPECT_EQ(estilo("actConfiguracaoCaixa"), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(estilo("actEmpresa"), Qt::ToolButtonIconOnly);
    EXPECT_EQ(estilo("actVendaCadastro"), Qt::ToolButtonTextBesideIcon);
    // The hidden actions are in no menu but belong to the window.
    EXPECT_TRUE(f->actions().contains(f->Acao("HabilitaBotoes")));
    // In Qt a shortcut works only if its action is attached to a widget, and these two have no
    // menu to do that for them.
    EXPECT_TRUE(f->actions().contains(f->Acao("DesabilitaBotoes")));
}

// Both menus are built for either type of application; the type decides only which of the two is
// visible.
TEST_F(Principal, MenuDoTipoDeAplicativo) {
    auto sat = Criar(TTipoAplicativo::tpaSAT);
    EXPECT_TRUE(sat->Menu("mnuSAT")->menuAction()->isVisible());
    EXPECT_FALSE(sat->Menu("mnuNFe")->menuAction()->isVisible());
    auto nfce = Criar(TTipoAplicativo::tpaNFce);
    EXPECT_FALSE(nfce->Menu("mnuSAT")->menuAction()->isVisible());
    EXPECT_TRUE(nfce->Menu("mnuNFe")->menuAction()->isVisible());
}

TEST_F(Principal, EveryVisibleActionHasAHandler) {
    auto f = Criar();
    // Names are collected rather than checked one by one, so a failure lists every action without
    // a handler at once.
    std::vector<std::string> semAcao;
    for (const auto& d : TControlePrincipal::TabelaAcoes())
        if (!f->Controle().Acao(d.Nome).OnExecute) semAcao.push_back(d.Nome);
    EXPECT_EQ(semAcao, std::vector<std::string>{});
}

TEST_F(Principal, AtalhosLiberamEBloqueiamOsCadastros) {
    auto f = Criar();
    Mostrar(*f);
    EXPECT_EQ(Habilitadas(*f), kLiberadas);
    EXPECT_TRUE(f->isMaximized());
    EXPECT_TRUE(msgs.Vistas.empty());  // no offline warning without pending notes

    // A wrong password changes no action and gives one message.
    senha = "errada";
    QTest::keyClick(f.get(), Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Habilitadas(*f), kLiberadas);
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Texto, "Senha do supervisor inválida!");

    senha = "supervisor";
    QTest::keyClick(f.get(), Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    // The 12 from before plus 11 that the supervisor unlocks.
    EXPECT_EQ(Habilitadas(*f).size(), 23u);

    // Locking returns to exactly the initial set, and the message count stays at the one from the
    // wrong password.
    QTest::keyClick(f.get(), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Habilitadas(*f), kLiberadas);
    EXPECT_EQ(msgs.Vistas.size(), 1u);
}

TEST_F(Principal, SemSenhaConfiguradaNadaMuda) {
    // Replaces the file from SetUp with one that has no SenhaSupervisor entry.
    Config("");
    auto f = Criar();
    Mostrar(*f);
    // A password is at hand, so the refusal comes from the missing configuration and not from an
    // empty answer.
    senha = "qualquer";
    QTest::keyClick(f.get(), Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Habilitadas(*f), kLiberadas);
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Texto,
              "Senha do supervisor não configurada, os cadastros continuam bloqueados.");
}

TEST_F(Principal, AvisoDeNotasPendentesAoExibir) {
    auto f = Criar();
    // Set before Mostrar, since the pending notes are looked up when the window is shown.
    f->Controle().IsExisteNFCePendenteEnvio = [] { return true; };
    bool depois = false;
    f->AposExibir = [&] { depois = true; };
    Mostrar(*f);
    // The step after showing may come some turns of the event loop later, so the test waits for it
    // before counting messages.
    QTRY_VERIFY(depois);
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Notas Pendentes");
    EXPECT_EQ(msgs.Vistas[0].Texto, "Existe notas off-line pendentes de envio, verifique!");
}

TEST_F(Principal, AcaoQueFalhaMostraOErroEAJanelaContinua) {
    auto f = Criar();
    Mostrar(*f);
    int chamadas = 0;
    // The exception must be caught between the handler and Qt's event loop and become an error
    // message with the text of what().
    f->Controle().Acao("actTurno").OnExecute = [] { throw std::runtime_error("Turno indisponível"); };
    f->Controle().Acao("actCaixa").OnExecute = [&] { ++chamadas; };
    f->Acao("actTurno")->trigger();
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Tipo, "Erro");
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Erro");
    EXPECT_EQ(msgs.Vistas[0].Texto, "Turno indisponível");
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->isEnabled());
    // Another action still runs after the failure.
    f->Acao("actCaixa")->trigger();
    EXPECT_EQ(chamadas, 1);
    // A disabled action does not run.
    f->Acao("actEmpresa")->trigger();
    // The count is unchanged because trigger() does nothing on a disabled QAction.
    EXPECT_EQ(msgs.Vistas.size(), 1u);
}

TEST_F(Principal, ListaUmaVezPorClasse) {
    // The database, the connection and the provider are declared before the window, so they are
    // destroyed after it and outlive the lists that read through them.
    test::TestDatabase db;
    db.LoadSchema();
    test::TConexaoTeste con(db);
    TDataSetProvider dsp(con, "dspUnidade", "select * from TB_UNIDADE order by ID_UNIDADE");
    provedorUnidades = &dsp;

    auto f = Criar();
    Mostrar(*f);
    f->Controle().Acao("actCaixa").OnExecute = [&] { f->AbrirManutencaoMDI<TfrmTesteLista>(); };
    f->Acao("actCaixa")->trigger();
    // The second trigger must find the list already open, so the count stays at one.
    f->Acao("actCaixa")->trigger();
    ASSERT_EQ(f->mdiPrincipal->subWindowList().size(), 1);
    auto* lista = dynamic_cast<TfrmTesteLista*>(f->mdiPrincipal->subWindowList()[0]->widget());
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(lista->cdsRegistros.RecordCount(), 2);  // opened by the show step
    EXPECT_TRUE(msgs.Vistas.empty());

    // Closed, it is destroyed, and the action makes a new one.
    QPointer<QWidget> antiga(lista);
    lista->actTelaFechar->trigger();
    QTRY_VERIFY(antiga.isNull());
    EXPECT_EQ(f->mdiPrincipal->subWindowList().size(), 0);
    f->Acao("actCaixa")->trigger();
    EXPECT_EQ(f->mdiPrincipal->subWindowList().size(), 1);

    // With two of a class open, the last one in child order comes forward;
    // a window of another class does not count.
    auto* segunda = new TfrmTesteLista(nullptr);
    // The order of these calls sets the child order that the search depends on.
    f->mdiPrincipal->addSubWindow(segunda)->show();
    auto* outra = new TfrmOutraLista(nullptr);
    f->mdiPrincipal->addSubWindow(outra)->show();
    // Three windows are open, two of them TfrmTesteLista; the search must return the only
    // TfrmOutraLista and create nothing.
    EXPECT_EQ(f->AbrirManutencaoMDI<TfrmOutraLista>(), outra);
    f->mdiPrincipal->closeAllSubWindows();
    // Closed windows are only marked for deletion. Sending the deferred deletes now keeps the next
    // search from meeting one of them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* a = f->AbrirManutencaoMDI<TfrmTesteLista>();
    auto* b = new TfrmTesteLista(nullptr);
    f->mdiPrincipal->addSubWindow(b)->show();
    EXPECT_NE(a, b);
    // Both a and b are of the class asked for; b was added last, so it is returned and made
    // active.
    EXPECT_EQ(f->AbrirManutencaoMDI<TfrmTesteLista>(), b);
    EXPECT_EQ(f->mdiPrincipal->activeSubWindow()->widget(), b);
    f->mdiPrincipal->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The provider is local to this test, so the global pointer is cleared once the windows using
    // it are gone.
    provedorUnidades = nullptr;
}

}  // namespace
}  // namespace pdv
