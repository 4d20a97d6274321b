/*
 * Builds the main window out of the action, menu and toolbar tables of the controller. The
 * constructor makes the QActions first and indexes them by name, then lays out menus and toolbar
 * from that index, sets the handlers that open the other windows, and runs FormCreate, after which
 * the fiscal menus are shown or hidden. The first show event queues the controller's FormShow and
 * then AposExibir. Closing the window closes its MDI children first.
 */
#include "app/ui/principal.h"

#include <QCloseEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include "app/ui/caixa_resumo_manutencao.h"
#include "app/ui/empresa_cadastro.h"
#include "app/ui/empresa_configuracao.h"
#include "app/ui/ibpt.h"
#include "app/ui/nfe_eventos.h"
#include "app/ui/nfe_inutilizar.h"
#include "app/ui/nfe_manutencao.h"
#include "app/ui/produto_cadastro.h"
#include "app/ui/registro_cadastro.h"
#include "app/ui/sat_extrair_logs.h"
#include "app/ui/sat_manutencao_cfe.h"
#include "app/ui/sat_status_operacional.h"
#include "app/ui/venda_cadastro.h"

namespace pdv {

TfrmPrincipal::TfrmPrincipal(TTipoAplicativo tipo, TConfigIni& config, IMensagens& mensagens)
    : QMainWindow(nullptr), TfrmBasico(static_cast<QWidget&>(*this)), controle_(config, mensagens) {
    setObjectName("frmPrincipal");
    setWindowTitle("Brivo_PDV");
    mdiPrincipal = new QMdiArea(this);
    setCentralWidget(mdiPrincipal);
    statusBar();

    // The index must be complete before MontarMenus and MontarBarra run: both look names up with
    // at(), which throws std::out_of_range for an action that is not there.
    for (const auto& a : controle_.Acoes()) acoes_[a->Nome] = CriarAcao(*a, this, mensagens);
    // The hidden actions belong to the window so that their shortcuts fire
    // without any menu showing them.
    for (TAcao* a : {&controle_.HabilitaBotoes, &controle_.DesabilitaBotoes}) {
        QAction* q = CriarAcao(*a, this, mensagens);
        addAction(q);
        acoes_[a->Nome] = q;
    }
    // The controller asks for the password through this callback, so it needs no dialog code of
    // its own. It is in place before FormCreate runs.
    controle_.PedirSenhaSupervisor = [this] { return PedirSenha(); };

    MontarMenus();
    MontarBarra();
    ConectarAcoes();

    // FormCreate.
    controle_.FormCreate(tipo);
    // Read only after FormCreate has received the application type. Hiding the menuAction takes
    // the title off the bar, while the QMenu stays in menus_ and Menu still finds it.
    menus_.at("mnuNFe")->menuAction()->setVisible(controle_.MenuNFeVisivel());
    menus_.at("mnuSAT")->menuAction()->setVisible(controle_.MenuSATVisivel());
}

TfrmPrincipal::~TfrmPrincipal() = default;

QAction* TfrmPrincipal::Acao(const std::string& nome) const {
    auto it = acoes_.find(nome);
    return it == acoes_.end() ? nullptr : it->second;
}

// Entries of the menu table without a title become plain actions on the bar and never enter
// menus_, so their names give null here too.
QMenu* TfrmPrincipal::Menu(const std::string& nome) const {
    auto it = menus_.find(nome);
    return it == menus_.end() ? nullptr : it->second;
}

void TfrmPrincipal::MontarMenus() {
    // The table gives the order on the bar. An entry with a title becomes a menu with its items;
    // one without a title uses just its first item.
    for (const auto& m : TControlePrincipal::Menus()) {
        if (!m.Titulo) {
            // An action on the bar itself. The bar shows an action's icon in
            // place of its caption, so it gets a caption-only twin that
            // follows the action and triggers it.
            QAction* a = acoes_.at(m.Itens.front());
            auto* item = new QAction(a->text(), this);
            item->setObjectName(a->objectName());
            // Only the enabled and visible states are carried over. The caption was copied when
            // the twin was made and is not read again.
            auto seguir = [a, item] {
                item->setEnabled(a->isEnabled());
                item->setVisible(a->isVisible());
            };
            // Called once by hand because changed is emitted only for later changes; without it
            // the twin would start enabled and visible whatever the action's state.
            seguir();
            connect(a, &QAction::changed, item, seguir);
            // The twin passes the click on to the real action, so the handler stays in one place,
            // and trigger does nothing when that action is disabled.
            connect(item, &QAction::triggered, a, &QAction::trigger);
            menuBar()->addAction(item);
            continue;
        }
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(m.Titulo));
        menu->setObjectName(m.Nome);
        menus_[m.Nome] = menu;
        for (const char* item : m.Itens) {
            // The items are char pointers, so one side is made a std::string to compare the text
            // and not the addresses.
            if (std::string(item) == "-")
                menu->addSeparator();
            else
                menu->addAction(acoes_.at(item));
        }
    }
}

void TfrmPrincipal::MontarBarra() {
    tbrPrincipal = addToolBar("Principal");
    tbrPrincipal->setObjectName("tbrPrincipal");
    tbrPrincipal->setIconSize(QSize(24, 24));
    tbrPrincipal->setMovable(false);
    // The icon is set on the QAction itself, which the menus share with the toolbar, so it can
    // show in both. An action not listed here keeps whatever icon it already has.
    const std::map<std::string, QStyle::StandardPixmap> icones = {
        {"actConfiguracaoCaixa", QStyle::SP_ComputerIcon},
        {"actEmpresa", QStyle::SP_DirHomeIcon},
        {"actPessoa", QStyle::SP_FileDialogContentsView},
        {"actMercadoria", QStyle::SP_FileDialogDetailedView},
        {"actVendaCadastro", QStyle::SP_DialogApplyButton},
    };
    for (const auto& item : TControlePrincipal::BarraFerramentas()) {
        if (std::string(item.Acao) == "-") {
            tbrPrincipal->addSeparator();
            continue;
        }
        QAction* a = acoes_.at(item.Acao);
        if (auto it = icones.find(item.Acao); it != icones.end())
            a->setIcon(style()->standardIcon(it->second));
        tbrPrincipal->addAction(a);
        // The button exists only after addAction, hence the order. The style is set per button, so
        // captions can appear beside some icons and not others on the same toolbar.
        if (auto* b = dynamic_cast<QToolButton*>(tbrPrincipal->widgetForAction(a)))
            b->setToolButtonStyle(item.ComTexto ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }
}

// The handlers go on the controller's TAcao objects and not on the QActions. Three kinds of opener
// are used: AbrirManutencaoMDI reuses the open list window of the class or makes one,
// AbrirCadastroModal returns only when the form is closed, and the rest call a static function of
// the target class or the fiscal module.
void TfrmPrincipal::ConectarAcoes() {
    // The forms of the registers, lists, dialogs and the sale screen set
    // their action's OnExecute here as they are built, for example
    //   controle_.Acao("actTurno").OnExecute = [this] { AbrirManutencaoMDI<TfrmTurnoManutencao>(); };
    controle_.Acao("actConsultarCaixaMovimento").OnExecute = [this] {
        AbrirManutencaoMDI<TfrmCaixaResumoManutencao>();
    };
    controle_.Acao("actNFeConsultaStatus").OnExecute = [] { NotaEletronicaAtual().ConsultarStatus(); };
    controle_.Acao("actNFeConsultaEmitidas").OnExecute = [this] { AbrirManutencaoMDI<TfrmNFeManutencao>(); };
    controle_.Acao("actNFeInutilizar").OnExecute = [] { TfrmNfeInutilizar::Inutilizar(); };
    controle_.Acao("actVendaCadastro").OnExecute = [this] { TfrmVendaCadastro::ShowVenda(this); };
    controle_.Acao("actEmpresa").OnExecute = [this] { AbrirCadastroModal<TfrmEmpresaCadastro>(); };
    controle_.Acao("actConfiguracaoCaixa").OnExecute = [this] {
        AbrirCadastroModal<TfrmEmpresaConfiguracao>();
    };
    controle_.Acao("actMercadoria").OnExecute = [this] { AbrirManutencaoMDI<TfrmProdutoManutencao>(); };
    controle_.Acao("actPessoa").OnExecute = [this] { AbrirManutencaoMDI<TfrmPessoaManutencao>(); };
    controle_.Acao("actCaixa").OnExecute = [this] { AbrirManutencaoMDI<TfrmCaixaManutencao>(); };
    controle_.Acao("actOperador").OnExecute = [this] { AbrirManutencaoMDI<TfrmOperadorManutencao>(); };
    controle_.Acao("actTurno").OnExecute = [this] { AbrirManutencaoMDI<TfrmTurnoManutencao>(); };
    controle_.Acao("actUF").OnExecute = [this] { AbrirManutencaoMDI<TfrmUFManutencao>(); };
    controle_.Acao("actCidade").OnExecute = [this] { AbrirManutencaoMDI<TfrmCidadeManutencao>(); };
    controle_.Acao("actFormasPagamento").OnExecute = [this] {
        AbrirManutencaoMDI<TfrmFormaPagamentoManutencao>();
    };
    controle_.Acao("actIBPT").OnExecute = [this] { AbrirManutencaoMDI<TfrmIBPTManutencao>(); };
    controle_.Acao("actCFOP").OnExecute = [this] { AbrirManutencaoMDI<TfrmCfopManutencao>(); };
    controle_.Acao("ctUnidade").OnExecute = [this] { AbrirManutencaoMDI<TfrmUnidadeManutencao>(); };
    controle_.Acao("actSATConsultarStatusOperacional").OnExecute = [this] {
        TfrmSatStatusOperacional::ShowStatusOperacional(this);
    };
    controle_.Acao("actSATExtrairLogs").OnExecute = [this] { TfrmSATExtrairLogs::ShowExtrairLogs(this); };
    controle_.Acao("actSATManutencao").OnExecute = [this] { TfrmSatManutencaoCFe::ShowManutencaoCFe(this); };
    controle_.Acao("actPOSManutencao").OnExecute = [this] { AbrirManutencaoMDI<TfrmPOSManutencao>(); };
    controle_.Acao("actAdquirenteManutencao").OnExecute = [this] {
        AbrirManutencaoMDI<TfrmAdquirenteManutencao>();
    };
}

std::optional<std::string> TfrmPrincipal::PedirSenha() {
    QInputDialog d(this);
    d.setWindowTitle("Supervisor");
    d.setLabelText("Senha do supervisor:");
    d.setTextEchoMode(QLineEdit::Password);
    d.setOkButtonText("OK");
    d.setCancelButtonText("Cancelar");
    // A cancelled dialog gives nullopt, whereas OK on an empty field gives an empty string, so the
    // caller can tell giving up from a blank password.
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.textValue().toStdString();
}

void TfrmPrincipal::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Qt sends a show event each time the window is shown again, for instance after being
    // minimised; the start-up steps below must run only the first time.
    if (exibido_) return;
    exibido_ = true;
    // FormShow: maximised, then the warning over the window already shown.
    setWindowState(windowState() | Qt::WindowMaximized);
    PassoExibicao();
    // A zero timer runs the lambda when control is back in the event loop, after this show event
    // has ended. With this as the context object, the call is dropped if the window is destroyed
    // before then. AposExibir is called outside Protegido, once it has returned.
    QTimer::singleShot(0, this, [this] {
        Protegido([this] { controle_.FormShow(); });
        if (AposExibir) AposExibir();
    });
}

void TfrmPrincipal::closeEvent(QCloseEvent* e) {
    // The children are closed while the main window is still up, so their own close handling runs
    // before PassoFechamento and the base class.
    mdiPrincipal->closeAllSubWindows();
    PassoFechamento();
    QMainWindow::closeEvent(e);
}

}  // namespace pdv
