/*
 * Shows a modal list of options and reports which row was chosen and how the dialog ended.
 * Executar keeps the dialog on the stack, runs it, then reads Resultado and the current row before
 * it is destroyed. The buttons and item activation all pass through Terminar, which records the
 * outcome before closing. The title and button helpers are shared with the field entry dialog.
 */
#include "app/ui/tef_menu.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pdv {

QLabel* CriarTituloTEF(QWidget* dono, const std::string& titulo) {
    auto* l = new QLabel(QString::fromStdString(titulo), dono);
    l->setObjectName("pnlTitulo");
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    // font() returns a copy, so the bold version has to be set back on the label.
    QFont fonte = l->font();
    fonte.setBold(true);
    l->setFont(fonte);
    return l;
}

// Hands the three buttons back through the reference parameters. They belong to dono; the returned
// row has no parent until the caller adds it to its own layout.
QHBoxLayout* CriarBotoesTEF(QWidget* dono, QPushButton*& ok, QPushButton*& reTentar, QPushButton*& cancelar) {
    auto* botoes = new QHBoxLayout;
    ok = new QPushButton("Ok", dono);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    reTentar = new QPushButton("Re-Tentar", dono);
    reTentar->setObjectName("btnReTentar");
    cancelar = new QPushButton("Cancelar", dono);
    cancelar->setObjectName("btnCancelar");
    // The stretch comes first, which pushes the buttons to the right edge.
    botoes->addStretch(1);
    for (QPushButton* b : {ok, reTentar, cancelar}) botoes->addWidget(b);
    return botoes;
}

TfrmTEFExibeMenu::TfrmTEFExibeMenu(QWidget* owner, const std::string& titulo,
                                   const std::vector<std::string>& opcoes)
    : QDialog(owner), TfrmBasico(static_cast<QWidget&>(*this)) {
    setObjectName("frmTEFExibeMenu");
    setWindowTitle("Menu");
    setModal(true);
    resize(480, 360);
    auto* layout = new QVBoxLayout(this);
    pnlTitulo = CriarTituloTEF(this, titulo);
    layout->addWidget(pnlTitulo);
    lstOpcoes = new QListWidget(this);
    lstOpcoes->setObjectName("lstOpcoes");
    for (const std::string& o : opcoes) lstOpcoes->addItem(QString::fromStdString(o));
    // Starts on row 0, so confirming at once gives index 0; an empty list has no row to select.
    if (lstOpcoes->count() > 0) lstOpcoes->setCurrentRow(0);
    layout->addWidget(lstOpcoes, 1);
    layout->addLayout(CriarBotoesTEF(this, btnOk, btnReTentar, btnCancelar));
    connect(btnOk, &QPushButton::clicked, this, [this] { Terminar(TResultadoDialogoTEF::Ok); });
    connect(btnReTentar, &QPushButton::clicked, this, [this] { Terminar(TResultadoDialogoTEF::ReTentar); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { Terminar(TResultadoDialogoTEF::Cancelar); });
    // Activating an item, such as by double-click, counts as Ok on that row.
    connect(lstOpcoes, &QListWidget::itemActivated, this, [this] { Terminar(TResultadoDialogoTEF::Ok); });
}

void TfrmTEFExibeMenu::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    lstOpcoes->setFocus(Qt::OtherFocusReason);
}

// QDialog knows just accepted and rejected, so Re-Tentar and Cancelar both reject and are told
// apart by Resultado.
void TfrmTEFExibeMenu::Terminar(TResultadoDialogoTEF r) {
    Resultado = r;
    if (r == TResultadoDialogoTEF::Ok)
        accept();
    else
        reject();
}

// indice is written on Ok alone; otherwise the caller's value stays. Closing with Esc or the
// window button bypasses Terminar and leaves Resultado at its initial Cancelar.
TResultadoDialogoTEF TfrmTEFExibeMenu::Executar(QWidget* owner, const std::string& titulo,
                                                const std::vector<std::string>& opcoes, int& indice) {
    TfrmTEFExibeMenu f(owner, titulo, opcoes);
    f.exec();
    f.PassoFechamento();
    if (f.Resultado == TResultadoDialogoTEF::Ok) indice = f.lstOpcoes->currentRow();
    return f.Resultado;
}

}  // namespace pdv
