/*
 * Edits one row of a dataset that belongs to the calling list. The editors write through Vinculos,
 * the dataset notifies the form, and the controller then says whether OK is enabled. Closing by
 * button, Esc or the window frame asks the controller first, and the close step runs only once the
 * form is really going to end.
 */
#include "app/ui/form_basico_cadastro.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pdv {

TfrmBasicoCadastro::TfrmBasicoCadastro(TDataSet& registro, QWidget* owner, IMensagens& mensagens)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      TfrmBasico(static_cast<QWidget&>(*this)),
      controle_(registro, mensagens) {
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    pgcCadastro = new QTabWidget(this);
    tabCadastro = new QWidget(pgcCadastro);
    pgcCadastro->addTab(tabCadastro, "Cadastro");
    layout->addWidget(pgcCadastro);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnRegistroSalvar = new QPushButton("OK", this);
    btnRegistroCancelar = new QPushButton("Cancelar", this);
    // Enter moves between fields; it must never press a button by default.
    for (QPushButton* b : {btnRegistroSalvar, btnRegistroCancelar}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        botoes->addWidget(b);
    }
    layout->addLayout(botoes);
    connect(btnRegistroSalvar, &QPushButton::clicked, this, [this] { Protegido([this] { accept(); }); });
    connect(btnRegistroCancelar, &QPushButton::clicked, this, [this] { Protegido([this] { reject(); }); });

    Vinculos = new TVinculoCampos(registro, this);
    // Other events, such as a plain move of the cursor, leave the button as it is.
    observador_ = registro.AddObserver([this](const TNotificacao& n) {
        if (n.Evento == TEventoDados::EstadoAlterado || n.Evento == TEventoDados::CampoAlterado ||
            n.Evento == TEventoDados::Reiniciado)
            AtualizarOk();
    });
    AtualizarOk();
}

// The dataset outlives this form, so an observer left behind would call into a destroyed object.
TfrmBasicoCadastro::~TfrmBasicoCadastro() {
    controle_.Registro().RemoveObserver(observador_);
    delete Vinculos;
}

void TfrmBasicoCadastro::AtualizarOk() { btnRegistroSalvar->setEnabled(controle_.OkHabilitado()); }

void TfrmBasicoCadastro::showEvent(QShowEvent* e) {
    // The title is overwritten just below; reading it only at the first show keeps Legenda from
    // being fed its own output when the form is shown again.
    if (!legendaLida_) {
        legendaBase_ = windowTitle();
        legendaLida_ = true;
    }
    setWindowTitle(QString::fromStdString(controle_.Legenda(legendaBase_.toStdString())));

    if (parentWidget()) {
        const QRect r = parentWidget()->window()->frameGeometry();
        move(r.center() - rect().center());
    }
    PassoExibicao();
    AtualizarOk();
    QDialog::showEvent(e);
}

void TfrmBasicoCadastro::accept() {
    // Any other result leaves the form open with its parameters and datasets untouched, so the
    // user can go on editing.
    if (controle_.Ok() == TResultadoModal::mrOk) {
        PassoFechamento();
        QDialog::accept();
    }
}

void TfrmBasicoCadastro::reject() {
    controle_.Cancelar();
    PassoFechamento();
    QDialog::reject();
}

void TfrmBasicoCadastro::closeEvent(QCloseEvent* e) {
    // The event is refused first, so the window goes away only through the branches below. They
    // call QDialog's accept and reject directly, because this class's overrides would put the row
    // through Ok() or Cancelar() a second time. mrNone keeps the form open.
    e->ignore();
    Protegido([this] {
        switch (controle_.AoFechar()) {
            case TResultadoModal::mrOk:
                PassoFechamento();
                QDialog::accept();
                break;
            case TResultadoModal::mrCancel:
                PassoFechamento();
                QDialog::reject();
                break;
            case TResultadoModal::mrNone:
                break;
        }
    });
}

void TfrmBasicoCadastro::keyPressEvent(QKeyEvent* e) {
    // Keys that are not a plain Enter go on to QDialog, which turns Esc into reject().
    if (!EnterMudaDeCampo(*this, e)) QDialog::keyPressEvent(e);
}

}  // namespace pdv
