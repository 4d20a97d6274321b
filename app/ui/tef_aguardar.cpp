#include "app/ui/tef_aguardar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "app/ui/mensagens_qt.h"

namespace pdv {

namespace {

TfrmTEFAguardar* frmTEFAguardar = nullptr;
bool canceladoPeloOperador = false;

}  // namespace

TfrmTEFAguardar::TfrmTEFAguardar(QWidget* parent)
    // A title and no close button.
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      TfrmBasico(static_cast<QWidget&>(*this)) {
    setObjectName("frmTEFAguardar");
    setWindowTitle("Mensagem TEF");
    setModal(false);
    setMinimumSize(480, 120);
    auto* layout = new QVBoxLayout(this);
    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName("lblMensagem");
    QFont fonte = lblMensagem->font();
    fonte.setPixelSize(18);
    fonte.setBold(true);
    lblMensagem->setFont(fonte);
    lblMensagem->setAlignment(Qt::AlignCenter);
    lblMensagem->setWordWrap(true);
    layout->addWidget(lblMensagem, 1);
    lblCancelar = new QLabel(this);
    lblCancelar->setObjectName("lblCancelar");
    lblCancelar->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblCancelar);
}

TfrmTEFAguardar* TfrmTEFAguardar::Instancia() { return frmTEFAguardar; }

bool TfrmTEFAguardar::Cancelado() { return canceladoPeloOperador; }

void TfrmTEFAguardar::ShowAguardar(const std::string& AMensagem) {
    TfrmTEFAguardar* janela = frmTEFAguardar;
    if (!janela) {
        QWidget* principal = TMensagensQt::JanelaPrincipal();
        if (principal && principal->isMinimized()) principal->showNormal();
        janela = new TfrmTEFAguardar(principal);
        frmTEFAguardar = janela;
        canceladoPeloOperador = false;
        janela->SetPermiteCancelar(false);
        janela->SetMensagem(AMensagem);
        janela->show();
    } else {
        janela->SetMensagem(AMensagem);
    }
    janela->raise();
    janela->activateWindow();
    QCoreApplication::processEvents();
}

void TfrmTEFAguardar::FecharAguardar() {
    // Nothing of the system's input is blocked here: no grab outlives the
    // TEF operation.
    QCoreApplication::processEvents();
    if (TfrmTEFAguardar* janela = frmTEFAguardar) janela->Fechar(false);
}

void TfrmTEFAguardar::Fechar(bool adiado) {
    if (frmTEFAguardar == this) frmTEFAguardar = nullptr;
    FFechando = true;
    PassoFechamento();
    hide();
    if (adiado)
        deleteLater();
    else
        delete this;
}

void TfrmTEFAguardar::SetMensagem(const std::string& AMensagem) {
    lblMensagem->setText(QString::fromStdString(AMensagem));
    FRegras.SetMensagem(AMensagem);
    lblCancelar->setText(QString::fromUtf8(FRegras.TextoCancelar()));
    repaint();
    QCoreApplication::processEvents();
}

void TfrmTEFAguardar::SetPermiteCancelar(bool APermite) {
    FRegras.SetPermiteCancelar(APermite);
    lblCancelar->setText(QString::fromUtf8(FRegras.TextoCancelar()));
}

void TfrmTEFAguardar::closeEvent(QCloseEvent* e) {
    if (!FFechando) e->ignore();
}

void TfrmTEFAguardar::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        if (FRegras.TeclaEsc()) {
            canceladoPeloOperador = true;
            // Deleted once its own key event is over.
            Fechar(true);
        }
        return;
    }
    QDialog::keyPressEvent(e);
}

void TfrmTEFAguardar::reject() {}

}  // namespace pdv
