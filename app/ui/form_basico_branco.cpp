/*
 * Builds the modal OK/Cancelar dialog and ties the shared form steps to its life. Both buttons end
 * in done(), through accept() or reject(), so the close step runs once for either result, before
 * exec() returns to the caller.
 */
#include "app/ui/form_basico_branco.h"

#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

namespace pdv {

TfrmBasicoBranco::TfrmBasicoBranco(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      TfrmBasico(static_cast<QWidget&>(*this)) {
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    pnlConteudo = new QWidget(this);
    layout->addWidget(pnlConteudo, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    btnOK = new QPushButton("OK", this);
    btnCancelar = new QPushButton("Cancelar", this);
    botoes->addWidget(btnOK);
    botoes->addWidget(btnCancelar);
    layout->addLayout(botoes);
    btnOK->setDefault(true);
    // Esc is Cancelar: QDialog rejects on it.
    connect(btnOK, &QPushButton::clicked, this, [this] { Protegido([this] { accept(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { Protegido([this] { reject(); }); });
}

void TfrmBasicoBranco::showEvent(QShowEvent* e) {
    // On a 1920x1080 area at the origin a 400x300 dialog goes to (959,539) - (199,149) =
    // (760,390).
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    PassoExibicao();
    QDialog::showEvent(e);
}

void TfrmBasicoBranco::done(int r) {
    PassoFechamento();
    QDialog::done(r);
}

}  // namespace pdv
