/*
 * Keeps one modeless message box on screen while the main thread works, and locks the other
 * windows meanwhile. The first MensagemStatus call creates the box, disables the windows in use
 * and records them in it; later calls only change its two texts. Fechar enables the recorded
 * windows again and destroys the box. The file-level pointer tells a first call from a later one,
 * so it is set and cleared together with the box.
 */
#include "app/ui/nfe_mensagem_status.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>

#include "app/ui/mensagens_qt.h"

namespace pdv {

namespace {

TfrmNfeMensagemStatus* frmNfeMensagemStatus = nullptr;

}  // namespace

TfrmNfeMensagemStatus::TfrmNfeMensagemStatus(QWidget* parent)
    // A tool window with a title and no close button.
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      TfrmBasico(static_cast<QWidget&>(*this)) {
    setObjectName("frmNfeMensagemStatus");
    setWindowTitle("Aguarde...");
    setModal(false);
    setFixedSize(668, 75);
    auto* layout = new QHBoxLayout(this);
    imgIcone = new QLabel(this);
    imgIcone->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    imgIcone->setFixedWidth(56);
    layout->addWidget(imgIcone);
    lblMensagem = new QLabel(this);
    lblMensagem->setObjectName("lblMensagem");
    QFont fonte("Sans Serif");
    fonte.setStyleHint(QFont::SansSerif);
    fonte.setPixelSize(16);
    lblMensagem->setFont(fonte);
    lblMensagem->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblMensagem->setWordWrap(true);
    layout->addWidget(lblMensagem, 1);
}

TfrmNfeMensagemStatus* TfrmNfeMensagemStatus::Instancia() { return frmNfeMensagemStatus; }

void TfrmNfeMensagemStatus::MensagemStatus(const std::string& AAmbiente, const std::string& AMensagem) {
    TfrmNfeMensagemStatus* box = frmNfeMensagemStatus;
    if (!box) {
        // No parent: disabling the main window would disable its child
        // windows too, and the box must stay enabled.
        QWidget* owner = TMensagensQt::JanelaPrincipal();
        box = new TfrmNfeMensagemStatus(nullptr);
        frmNfeMensagemStatus = box;
        // Only the windows enabled now are disabled, so that Fechar gives
        // back exactly the state it found.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == box || !w->isVisible() || !w->isEnabled()) continue;
            w->setEnabled(false);
            box->WindowsList.append(w);
        }
        box->setWindowTitle(QString::fromStdString(AAmbiente));
        box->lblMensagem->setText(QString::fromStdString(AMensagem));
        const QRect dono = owner ? owner->frameGeometry() : box->screen()->availableGeometry();
        // The box is centred on the owner's centre before it is shown. With a size of 668 x 75 its
        // own centre is (333, 37), so an owner centred at (960, 540) puts its corner at (627,
        // 503).
        box->move(dono.center() - box->rect().center());
        box->show();
    } else {
        box->setWindowTitle(QString::fromStdString(AAmbiente));
        box->lblMensagem->setText(QString::fromStdString(AMensagem));
    }
    // repaint draws at once instead of queueing a paint event, since the caller may keep the main
    // thread busy straight after this and leave the event loop idle.
    box->repaint();
    box->raise();
    box->activateWindow();
    QCoreApplication::processEvents();
}

void TfrmNfeMensagemStatus::Fechar() {
    TfrmNfeMensagemStatus* box = frmNfeMensagemStatus;
    if (!box) return;
    // Cleared first, so that Instancia already answers null while the windows are being enabled.
    frmNfeMensagemStatus = nullptr;
    // A window destroyed while the box was up has left a null QPointer here and is skipped.
    for (const QPointer<QWidget>& w : box->WindowsList)
        if (w) w->setEnabled(true);
    box->fechando_ = true;
    box->PassoFechamento();
    box->hide();
    delete box;
}

void TfrmNfeMensagemStatus::closeEvent(QCloseEvent* e) {
    // Alt+F4 and the window manager cannot close it: only Fechar does.
    if (!fechando_) e->ignore();
}

// QDialog would turn Escape into reject, so the key is swallowed here.
void TfrmNfeMensagemStatus::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Empty on purpose: the inherited reject would hide the box and leave the other windows disabled.
void TfrmNfeMensagemStatus::reject() {}

}  // namespace pdv
