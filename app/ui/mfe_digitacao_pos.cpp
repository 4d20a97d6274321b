/*
 * Collects the card data of a POS payment by hand. The constructor fills the two lists through the
 * connection and seeds the amount; accept() copies the widgets into digitacao_ and has Confirmar()
 * check them. digitacao_ also answers PodeFechar(), which done() and closeEvent() ask before
 * letting the dialog go, and ShowDigitacaoPOS() reads the result from it once exec() returns.
 */
#include "app/ui/mfe_digitacao_pos.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QVBoxLayout>

namespace pdv {

TfrmMFEDigitacaoPOS::TfrmMFEDigitacaoPOS(QWidget* owner, TConexao& conexao, const Currency& AValor)
    : TfrmBasicoBranco(owner), digitacao_(AValor) {
    setWindowTitle(QString::fromUtf8("Digitação de dados POS"));
    // With no close button and no Cancel, Esc and a close sent by the system can still arrive,
    // hence the checks in done() and closeEvent().
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    btnCancelar->hide();
    auto* layout = new QVBoxLayout(pnlConteudo);
    lblMensagem = new QLabel(QString::fromUtf8(kMsgDigitacaoPOS).replace("\r\n", "\n"), pnlConteudo);
    lblMensagem->setWordWrap(true);
    layout->addWidget(lblMensagem);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    const auto lista = [&](const std::vector<std::string>& itens, const char* nome) {
        auto* c = new QComboBox(pnlConteudo);
        c->setObjectName(nome);
        for (const std::string& i : itens) c->addItem(QString::fromStdString(i));
        // Adding the first item to an empty combo box makes it current, so the index goes back to
        // -1: a list left untouched gives accept() an empty text, not the first entry.
        c->setCurrentIndex(-1);
        return c;
    };
    cbxBandeira = lista(ListarBandeiras(conexao), "cbxBandeira");
    cbxCredenciadora = lista(ListarCredenciadoras(conexao), "cbxCredenciadora");
    edtValor = new TEditValor(pnlConteudo);
    edtValor->setObjectName("edtValor");
    edtValor->SetValor(AValor);
    edtNSU = CampoDigitos("edtNSU");
    edtCodigoAutorizacao = CampoDigitos("edtCodigoAutorizacao");
    form->addRow("Bandeira :", cbxBandeira);
    form->addRow("Credenciadora :", cbxCredenciadora);
    form->addRow("Valor :", edtValor);
    form->addRow("NSU", edtNSU);
    form->addRow(QString::fromUtf8("Código de Autorização :"), edtCodigoAutorizacao);
    setTabOrder(cbxBandeira, cbxCredenciadora);
    setTabOrder(cbxCredenciadora, edtValor);
    setTabOrder(edtValor, edtNSU);
    setTabOrder(edtNSU, edtCodigoAutorizacao);
    setTabOrder(edtCodigoAutorizacao, btnOK);
    resize(480, 300);
}

QLineEdit* TfrmMFEDigitacaoPOS::CampoDigitos(const char* nome) {
    auto* e = new QLineEdit(pnlConteudo);
    e->setObjectName(nome);
    // The limit cuts a paste before the filter runs, so separators in the pasted text use up some
    // of the 20 characters.
    e->setMaxLength(20);
    // Typed and pasted text alike keeps only its digits.
    connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
        const QString f = QString::fromStdString(TDigitacaoPOS::FiltrarDigitos(t.toStdString()));
        // setText() does not emit textEdited, so the correction does not call this slot again;
        // "12a" simply becomes "12". Equal texts are left alone, which keeps the cursor in place.
        if (f != t) e->setText(f);
    });
    return e;
}

void TfrmMFEDigitacaoPOS::accept() {
    digitacao_.Bandeira = cbxBandeira->currentText().toStdString();
    digitacao_.Credenciadora = cbxCredenciadora->currentText().toStdString();
    digitacao_.Valor = edtValor->Valor();
    digitacao_.NSU = edtNSU->text().toStdString();
    digitacao_.CodigoAutorizacao = edtCodigoAutorizacao->text().toStdString();
    try {
        digitacao_.Confirmar();
    } catch (const EDigitacaoPOS& e) {
        using C = TCampoDigitacaoPOS;
        // The casts give the branches one common type, as the widgets are of different classes.
        QWidget* w = e.Campo == C::Bandeira        ? static_cast<QWidget*>(cbxBandeira)
                     : e.Campo == C::Credenciadora ? static_cast<QWidget*>(cbxCredenciadora)
                     : e.Campo == C::Valor         ? static_cast<QWidget*>(edtValor)
                     : e.Campo == C::NSU           ? static_cast<QWidget*>(edtNSU)
                                                   : static_cast<QWidget*>(edtCodigoAutorizacao);
        w->setFocus(Qt::OtherFocusReason);
        // The focus is set first and the exception then goes on to the caller, so the base
        // accept() is not reached.
        throw;
    }
    // Confirmar() has to come before this: a QDialog's accept() ends in the virtual done(), which
    // asks PodeFechar().
    TfrmBasicoBranco::accept();
}

void TfrmMFEDigitacaoPOS::done(int r) {
    // Esc, the window's close and any other way out wait for a good OK.
    if (!digitacao_.PodeFechar()) return;
    TfrmBasicoBranco::done(r);
}

void TfrmMFEDigitacaoPOS::closeEvent(QCloseEvent* e) {
    if (!digitacao_.PodeFechar()) {
        e->ignore();
        return;
    }
    TfrmBasicoBranco::closeEvent(e);
}

void TfrmMFEDigitacaoPOS::keyPressEvent(QKeyEvent* e) {
    // A key that EnterMudaDeCampo() takes stops here; otherwise a QDialog would treat Enter as a
    // press of its default button.
    if (!EnterMudaDeCampo(*this, e)) TfrmBasicoBranco::keyPressEvent(e);
}

TPOSDigitado TfrmMFEDigitacaoPOS::ShowDigitacaoPOS(QWidget* owner, TConexao& conexao,
                                                   const Currency& AValor) {
    TfrmMFEDigitacaoPOS f(owner, conexao, AValor);
    f.exec();
    return f.Digitacao().Resultado();
}

}  // namespace pdv
