/*
 * Shows the recipient's address and a PDF option and passes both to Controle on OK; the dialog is
 * accepted only if Confirmar() returns true. EnviarPorEmail() runs it modally over the active
 * window, and NotaEletronicaAtual() throws before the form is built when there is no fiscal
 * module.
 */
#include "app/ui/nfe_enviar_email.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>

#include "app/ui/nfe_eventos.h"

namespace pdv {

TfrmNFeEnviarEmail::TfrmNFeEnviarEmail(QWidget* owner, TdtmNotaEletronica& nota, int ASerie, int ANumero,
                                       const std::string& AEmailDest, IMensagens& mensagens)
    : TfrmBasicoBranco(owner), Controle(nota, ASerie, ANumero, AEmailDest), mensagens_(mensagens) {
    setWindowTitle("Enviar NF-e por e-mail");
    auto* grade = new QGridLayout(pnlConteudo);
    edtEmail = new QLineEdit(QString::fromStdString(Controle.EmailDest), pnlConteudo);
    edtEmail->setObjectName("edtEmail");
    ckbEnviarPDF = new QCheckBox("Envidar PDF anexo?", pnlConteudo);
    grade->addWidget(new QLabel("e-mail destinatário", pnlConteudo), 0, 0);
    grade->addWidget(edtEmail, 1, 0);
    grade->addWidget(ckbEnviarPDF, 2, 0);
    // The controller reaches the field through this callback, without knowing the widget.
    Controle.FocarEmail = [this] { edtEmail->setFocus(Qt::OtherFocusReason); };
    resize(420, 160);
}

void TfrmNFeEnviarEmail::accept() {
    ExecutarProtegido(
        [this] {
            Controle.EmailDest = edtEmail->text().toStdString();
            Controle.EnviarPDF = ckbEnviarPDF->isChecked();
            // On false or on an exception the base accept() is not reached, so the dialog stays
            // open with what was typed.
            if (Controle.Confirmar()) TfrmBasicoBranco::accept();
        },
        mensagens_);
}

bool TfrmNFeEnviarEmail::EnviarPorEmail(int ASerie, int ANumero, const std::string& AEmailDest) {
    TfrmNFeEnviarEmail f(QApplication::activeWindow(), NotaEletronicaAtual(), ASerie, ANumero, AEmailDest);
    return f.exec() == QDialog::Accepted;
}

}  // namespace pdv
