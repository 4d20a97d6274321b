#include "app/ui/tef_menu.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pdv {

TfrmTEFExibeMenu::TfrmTEFExibeMenu(QWidget* owner, const std::string& titulo,
                                   const std::vector<std::string>& opcoes)
    : QDialog(owner), TfrmBasico(static_cast<QWidget&>(*this)) {
    setObjectName("frmTEFExibeMenu");
    setWindowTitle("Menu");
    setModal(true);
    resize(480, 360);
    auto* layout = new QVBoxLayout(this);
    pnlTitulo = new QLabel(QString::fromStdString(titulo), this);
    pnlTitulo->setObjectName("pnlTitulo");
    pnlTitulo->setAlignment(Qt::AlignCenter);
    pnlTitulo->setWordWrap(true);
    QFont fonte = pnlTitulo->font();
    fonte.setBold(true);
    pnlTitulo->setFont(fonte);
    layout->addWidget(pnlTitulo);
    lstOpcoes = new QListWidget(this);
    lstOpcoes->setObjectName("lstOpcoes");
    for (const std::string& o : opcoes) lstOpcoes->addItem(QString::fromStdString(o));
    if (lstOpcoes->count() > 0) lstOpcoes->setCurrentRow(0);
    layout->addWidget(lstOpcoes, 1);
    auto* botoes = new QHBoxLayout;
    btnOk = new QPushButton("Ok", this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    btnReTentar = new QPushButton("Re-Tentar", this);
    btnReTentar->setObjectName("btnReTentar");
    btnCancelar = new QPushButton("Cancelar", this);
    btnCancelar->setObjectName("btnCancelar");
    botoes->addStretch(1);
    for (QPushButton* b : {btnOk, btnReTentar, btnCancelar}) botoes->addWidget(b);
    layout->addLayout(botoes);
    connect(btnOk, &QPushButton::clicked, this, [this] { Terminar(TResultadoDialogoTEF::Ok); });
    connect(btnReTentar, &QPushButton::clicked, this, [this] { Terminar(TResultadoDialogoTEF::ReTentar); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { Terminar(TResultadoDialogoTEF::Cancelar); });
    connect(lstOpcoes, &QListWidget::itemActivated, this, [this] { Terminar(TResultadoDialogoTEF::Ok); });
}

void TfrmTEFExibeMenu::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    lstOpcoes->setFocus(Qt::OtherFocusReason);
}

void TfrmTEFExibeMenu::Terminar(TResultadoDialogoTEF r) {
    Resultado = r;
    if (r == TResultadoDialogoTEF::Ok)
        accept();
    else
        reject();
}

TResultadoDialogoTEF TfrmTEFExibeMenu::Executar(QWidget* owner, const std::string& titulo,
                                                const std::vector<std::string>& opcoes, int& indice) {
    TfrmTEFExibeMenu f(owner, titulo, opcoes);
    f.exec();
    f.PassoFechamento();
    if (f.Resultado == TResultadoDialogoTEF::Ok) indice = f.lstOpcoes->currentRow();
    return f.Resultado;
}

}  // namespace pdv
