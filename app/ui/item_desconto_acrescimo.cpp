/*
 * Asks for a discount or surcharge as an amount or a percentage and hands it back in Resultado.
 * ShowDesconto and ShowAcrescimo differ just in the texts they pass to Mostrar, which runs the
 * dialog modally. While the operator types, eventFilter screens the keys of edtValor; on OK,
 * accept checks the whole text and fills Resultado before it closes the dialog.
 */
#include "app/ui/item_desconto_acrescimo.h"

#include <QGridLayout>
#include <QKeyEvent>

namespace pdv {

TfrmItemDescontoAcrescrimo::TfrmItemDescontoAcrescrimo(QWidget* owner, const TTextosDescontoAcrescimo& textos,
                                                       IMensagens& mensagens)
    : TfrmBasicoBranco(owner), mensagens_(mensagens) {
    setWindowTitle(QString::fromUtf8(textos.Caption));
    auto* layout = new QGridLayout(pnlConteudo);
    lblDescricao = new QLabel(QString::fromUtf8(textos.Descricao), pnlConteudo);
    rbValor = new QRadioButton("Valor", pnlConteudo);
    rbPercentual = new QRadioButton("Percentual", pnlConteudo);
    // Radio buttons under one parent exclude each other, so with one checked from the start the
    // code can ask rbPercentual alone: unchecked means an amount.
    rbValor->setChecked(true);
    edtValor = new QLineEdit(pnlConteudo);
    edtValor->setObjectName("edtValor");
    edtValor->setAlignment(Qt::AlignRight);
    // The filter sees the field's key presses before the field does, so a refused character never
    // appears in it.
    edtValor->installEventFilter(this);
    layout->addWidget(lblDescricao, 0, 0, 1, 2);
    layout->addWidget(rbValor, 1, 0);
    layout->addWidget(rbPercentual, 1, 1);
    layout->addWidget(edtValor, 2, 0, 1, 2);
    Resultado.Clear();
}

void TfrmItemDescontoAcrescrimo::showEvent(QShowEvent* e) {
    TfrmBasicoBranco::showEvent(e);
    // The value has the focus when the dialog shows.
    edtValor->setFocus(Qt::OtherFocusReason);
}

bool TfrmItemDescontoAcrescrimo::eventFilter(QObject* o, QEvent* e) {
    if (o == edtValor && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const QString t = k->text();
        // Keys without text (arrows, Home, End, Delete) move and edit as usual.
        if (t.isEmpty() || k->key() == Qt::Key_Delete) return false;
        // Enter and Esc go on to the dialog (OK, Cancelar).
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape)
            return false;
        // The first code point is taken, not the first UTF-16 unit, so a character stored as a
        // surrogate pair is tested whole. The field's text is still the one before this key.
        // Returning true swallows the key, hence the negation. Backspace carries text as well and
        // therefore goes through this test.
        const char32_t c = t.toUcs4().value(0);
        return !AceitaTeclaDescontoAcrescimo(edtValor->text().toStdString(), c);
    }
    return TfrmBasicoBranco::eventFilter(o, e);
}

// The filter sees only key presses; text pasted from the context menu is checked here for the
// first time. A refusal shows the reason and returns without the base accept, so the dialog stays
// open for a correction and Resultado keeps its cleared state.
void TfrmItemDescontoAcrescrimo::accept() {
    const std::string texto = edtValor->text().toStdString();
    const std::string recusa = VerificarDescontoAcrescimo(rbPercentual->isChecked(), texto);
    if (!recusa.empty()) {
        mensagens_.MsgAvisar(windowTitle().toStdString(), recusa);
        edtValor->setFocus();
        return;
    }
    Resultado = RespostaDescontoAcrescimo(rbPercentual->isChecked(), texto);
    TfrmBasicoBranco::accept();
}

TDescontoAcrescimo TfrmItemDescontoAcrescrimo::Mostrar(QWidget* owner,
                                                       const TTextosDescontoAcrescimo& textos) {
    TfrmItemDescontoAcrescrimo d(owner, textos);
    if (d.exec() != QDialog::Accepted) d.Resultado.Clear();
    return d.Resultado;
}

TDescontoAcrescimo TfrmItemDescontoAcrescrimo::ShowDesconto(QWidget* owner) {
    return Mostrar(owner, kTextosDesconto);
}

TDescontoAcrescimo TfrmItemDescontoAcrescrimo::ShowAcrescimo(QWidget* owner) {
    return Mostrar(owner, kTextosAcrescimo);
}

}  // namespace pdv
