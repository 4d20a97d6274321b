/*
 * Asks for an amount and a note for a cash supply or withdrawal and books them once the operator
 * confirms. The dialog itself only collects the input; IniciarSuprimentoSangria runs it and does
 * the booking after it has closed, with `tipo` choosing both the heading and the kind of entry.
 */
#include "app/ui/suprimento_sangria.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include "app/core/caixa/controle_suprimento_sangria.h"
#include "platform/texto.h"

namespace pdv {

TfrmSuprimentoSangria::TfrmSuprimentoSangria(QWidget* owner, const std::string& tipo)
    : TfrmBasicoBranco(owner) {
    setWindowTitle("Suprimento e Sangria de Caixa");
    btnOK->setText("Registrar");
    auto* layout = new QVBoxLayout(pnlConteudo);
    pnlTitulo = new QLabel(QString::fromStdString(TituloSuprimentoSangria(tipo)), pnlConteudo);
    QFont fonte = pnlTitulo->font();
    fonte.setPointSize(fonte.pointSize() * 2);
    fonte.setBold(true);
    pnlTitulo->setFont(fonte);
    pnlTitulo->setAlignment(Qt::AlignCenter);
    layout->addWidget(pnlTitulo);
    auto* form = new QFormLayout;
    edtValor = new TEditValor(pnlConteudo);
    mmoAnotacao = new QPlainTextEdit(pnlConteudo);
    // Tab leaves the note for "Registrar" instead of typing a tab character, which the tab order
    // below needs.
    mmoAnotacao->setTabChangesFocus(true);
    form->addRow("Valor", edtValor);
    form->addRow("Anotação", mmoAnotacao);
    layout->addLayout(form);
    setTabOrder(edtValor, mmoAnotacao);
    setTabOrder(mmoAnotacao, btnOK);
    setTabOrder(btnOK, btnCancelar);
}

std::string TfrmSuprimentoSangria::Anotacao() const {
    // The editor separates lines with "\n"; splitting and joining turns "a\nb" into "a\r\nb".
    return JuntarTexto(DividirLinhas(mmoAnotacao->toPlainText().toStdString()), "\r\n");
}

void TfrmSuprimentoSangria::keyPressEvent(QKeyEvent* e) {
    // The base form gets the key only when it was not used to move between fields.
    if (!EnterMudaDeCampo(*this, e)) TfrmBasicoBranco::keyPressEvent(e);
}

bool TfrmSuprimentoSangria::IniciarSuprimentoSangria(QWidget* owner, const std::string& tipo) {
    TfrmSuprimentoSangria f(owner, tipo);
    // Giving up returns here, before anything is booked.
    if (f.exec() != QDialog::Accepted) return false;
    RegistrarSuprimentoSangria(tipo, f.edtValor->Valor(), f.Anotacao());
    return true;
}

}  // namespace pdv
