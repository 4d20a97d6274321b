/*
 * Shows the controller's values in the fields and copies the fields back when the controller needs
 * them. Confirmar decides whether OK may close the dialog, and the controller can move the focus
 * through Focar. The opening itself is left to Abrir, called once the dialog has ended as
 * accepted.
 */
#include "app/ui/caixa_abertura.h"

#include <QFormLayout>

#include "app/ui/edit_data.h"
#include "platform/data_hora.h"

namespace pdv {

TfrmCaixaAbertura::TfrmCaixaAbertura(QWidget* owner, IMensagens& mensagens, TConfigIni& config)
    : TfrmBasicoBranco(owner), controle_(mensagens, config) {
    setWindowTitle("Abertura de Caixa");
    btnOK->setText("Abrir");
    auto* form = new QFormLayout(pnlConteudo);
    cbxCaixa = new QComboBox(pnlConteudo);
    cbxOperador = new QComboBox(pnlConteudo);
    cbxTurno = new QComboBox(pnlConteudo);
    edtDataAbertura = new QDateEdit(pnlConteudo);
    edtDataAbertura->setDisplayFormat("dd/MM/yyyy");
    edtDataAbertura->setCalendarPopup(true);
    edtFundoCaixa = new TEditValor(pnlConteudo);
    form->addRow("Caixa", cbxCaixa);
    form->addRow("Operador", cbxOperador);
    form->addRow("Turno", cbxTurno);
    form->addRow("Data abertura", edtDataAbertura);
    form->addRow("Fundo de caixa", edtFundoCaixa);

    PreencherCombo(*cbxCaixa, controle_.Caixas(), controle_.IdCaixa);
    cbxCaixa->setEnabled(controle_.CaixaEditavel());
    PreencherCombo(*cbxOperador, controle_.Operadores(), controle_.IdOperador);
    PreencherCombo(*cbxTurno, controle_.Turnos(), controle_.IdTurno);
    edtDataAbertura->setDate(ParaQDate(controle_.DataAbertura));
    edtFundoCaixa->SetValor(controle_.FundoCaixa);
    setTabOrder(cbxCaixa, cbxOperador);
    setTabOrder(cbxOperador, cbxTurno);
    setTabOrder(cbxTurno, edtDataAbertura);
    setTabOrder(edtDataAbertura, edtFundoCaixa);
    setTabOrder(edtFundoCaixa, btnOK);
    setTabOrder(btnOK, btnCancelar);

    controle_.Focar = [this](TControleCaixaAbertura::TCampo campo) {
        using C = TControleCaixaAbertura::TCampo;
        // The casts give the branches one common type, which the conditional operator needs. A
        // field other than the three combos leads to the date.
        QWidget* w = campo == C::Caixa      ? static_cast<QWidget*>(cbxCaixa)
                     : campo == C::Operador ? static_cast<QWidget*>(cbxOperador)
                     : campo == C::Turno    ? static_cast<QWidget*>(cbxTurno)
                                            : static_cast<QWidget*>(edtDataAbertura);
        w->setFocus(Qt::OtherFocusReason);
    };
}

// The fields are not bound to the controller: edits reach it only here, so this must run before
// Confirmar and Fechar.
void TfrmCaixaAbertura::LerCampos() {
    controle_.IdCaixa = IdEscolhido(*cbxCaixa);
    controle_.IdOperador = IdEscolhido(*cbxOperador);
    controle_.IdTurno = IdEscolhido(*cbxTurno);
    controle_.DataAbertura = DeQDate(edtDataAbertura->date());
    controle_.FundoCaixa = edtFundoCaixa->Valor();
}

void TfrmCaixaAbertura::accept() {
    LerCampos();
    if (controle_.Confirmar()) TfrmBasicoBranco::accept();
}

// QDialog ends through done on accept and on reject alike, so Fechar gets the last entries after a
// cancel too. After OK the fields are simply read a second time.
void TfrmCaixaAbertura::done(int r) {
    LerCampos();
    controle_.Fechar();
    TfrmBasicoBranco::done(r);
}

void TfrmCaixaAbertura::keyPressEvent(QKeyEvent* e) {
    // A key already used to change field must not go on, as QDialog could press the default button
    // on Enter.
    if (!EnterMudaDeCampo(*this, e)) TfrmBasicoBranco::keyPressEvent(e);
}

bool TfrmCaixaAbertura::IniciarCaixaAbertura(QWidget* owner) {
    TfrmCaixaAbertura f(owner);
    if (f.exec() != QDialog::Accepted) return false;
    // Abrir is static and takes nothing from f; it relies on Confirmar and Fechar having run
    // before exec returned.
    return TControleCaixaAbertura::Abrir();
}

}  // namespace pdv
