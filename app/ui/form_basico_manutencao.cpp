/*
 * Lists a register's rows and runs its actions from a menu, a toolbar and a double click. The
 * controller owns the actions and calls back into the window through two hooks, one to open the
 * edit form and one to close the window. The data is loaded at the first show, and closing the
 * window closes the dataset.
 */
#include "app/ui/form_basico_manutencao.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QVBoxLayout>

#include "app/ui/modelo_dataset.h"

namespace pdv {

TfrmBasicoManutencao::TfrmBasicoManutencao(QWidget* parent, IMensagens& mensagens,
                                           const TCriarControle& criarControle)
    : QWidget(parent), TfrmBasico(static_cast<QWidget&>(*this)) {
    // Qt deletes the window once its close is accepted, so nobody may use a pointer to it after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    RegistrarDataSet(cdsRegistros);
    // The controller must exist before the actions below, which bind to references of its members.
    // Without a factory the standard controller is used.
    controle_ = criarControle ? criarControle(cdsRegistros, mensagens)
                              : std::make_unique<TControleManutencao>(cdsRegistros, mensagens);
    TControleManutencao& c = *controle_;

    actCadastroNovo = CriarAcao(c.actCadastroNovo, this, mensagens);
    actCadastroAlterar = CriarAcao(c.actCadastroAlterar, this, mensagens);
    actCadastroExcluir = CriarAcao(c.actCadastroExcluir, this, mensagens);
    actTelaAtualizar = CriarAcao(c.actTelaAtualizar, this, mensagens);
    actTelaFechar = CriarAcao(c.actTelaFechar, this, mensagens);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mnuRegistros = new QMenuBar(this);
    QMenu* registros = mnuRegistros->addMenu("Registros");
    registros->addAction(actCadastroNovo);
    registros->addAction(actCadastroAlterar);
    registros->addAction(actCadastroExcluir);
    mnuRegistros->addAction(actTelaAtualizar);
    layout->setMenuBar(mnuRegistros);

    tbrRegistros = new QToolBar(this);
    tbrRegistros->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbrRegistros->addAction(actCadastroNovo);
    tbrRegistros->addAction(actCadastroAlterar);
    tbrRegistros->addAction(actCadastroExcluir);
    tbrRegistros->addSeparator();
    tbrRegistros->addAction(actTelaAtualizar);
    tbrRegistros->addSeparator();
    tbrRegistros->addAction(actTelaFechar);
    layout->addWidget(tbrRegistros);

    grdRegistros = new QTableView(this);
    ConfigurarGrade(*grdRegistros, cdsRegistros);
    layout->addWidget(grdRegistros);
    // Triggering the action gives the double click the same guarded handler as the menu and the
    // toolbar.
    connect(grdRegistros, &QTableView::doubleClicked, this, [this] { actCadastroAlterar->trigger(); });

    c.FormCadastro = [this]() -> TResultadoModal {
        // Looked up when the action runs, since a concrete list sets FormCadastro only after this
        // constructor. With no form set the answer is mrNone. The form has the list as owner but
        // is deleted here, as soon as exec() returns.
        if (!FormCadastro) return TResultadoModal::mrNone;
        std::unique_ptr<TfrmBasicoCadastro> f = FormCadastro(*this);
        return f->exec() == QDialog::Accepted ? TResultadoModal::mrOk : TResultadoModal::mrCancel;
    };
    c.FecharJanela = [this] {
        // In an MDI area the frame is the subwindow; closing only this widget would not go through
        // it.
        if (auto* sub = dynamic_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    };
}

TfrmBasicoManutencao::~TfrmBasicoManutencao() {
    // The views observe cdsRegistros, which dies before the QWidget base
    // deletes its children.
    delete grdRegistros;
}

void TfrmBasicoManutencao::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Show events also come when a window is hidden and shown again. The flag is set before the
    // steps, so a show event raised by showMaximized does not run them twice.
    if (mostrado_) return;
    mostrado_ = true;
    PassoExibicao();
    if (auto* sub = dynamic_cast<QMdiSubWindow*>(parentWidget())) sub->showMaximized();
    Protegido([this] { controle_->Mostrar(); });
}

void TfrmBasicoManutencao::closeEvent(QCloseEvent* e) {
    PassoFechamento();
    QWidget::closeEvent(e);
}

}  // namespace pdv
