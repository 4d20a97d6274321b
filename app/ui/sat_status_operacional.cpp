/*
 * Shows the SAT's status as text in a dialog that can only be closed. The query runs in showEvent
 * rather than in the constructor, so each show asks the controller again and replaces the memo's
 * text.
 */
#include "app/ui/sat_status_operacional.h"

#include <QFontDatabase>
#include <QVBoxLayout>

#include "app/core/fiscal/nota_eletronica.h"

namespace pdv {

TfrmSatStatusOperacional::TfrmSatStatusOperacional(QWidget* owner, TVIVaSAT& sat, ITEFAguardar& aguardar)
    : TfrmBasicoBranco(owner), controle_(sat, aguardar) {
    setObjectName("frmSatStatusOperacional");
    setWindowTitle("Status Operacional");
    auto* layout = new QVBoxLayout(pnlConteudo);
    layout->setContentsMargins(0, 0, 0, 0);
    mmoLog = new QPlainTextEdit(pnlConteudo);
    mmoLog->setObjectName("mmoLog");
    mmoLog->setReadOnly(true);
    // The labels are padded with dots to line up in a fixed-width font.
    mmoLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(mmoLog);
    btnOK->setVisible(false);
    btnCancelar->setText("Fechar");
    // With OK hidden, Enter falls to the close button.
    btnCancelar->setDefault(true);
    resize(560, 640);
}

void TfrmSatStatusOperacional::showEvent(QShowEvent* e) {
    TfrmBasicoBranco::showEvent(e);
    // Emptied first, so an earlier status is not left standing while the controller works. The
    // text is then taken from the controller even if FormShow failed.
    mmoLog->clear();
    Protegido([this] { controle_.FormShow(); });
    mmoLog->setPlainText(QString::fromStdString(controle_.Texto()));
}

void TfrmSatStatusOperacional::ShowStatusOperacional(QWidget* owner) {
    if (!dtmNotaEletronica) throw std::runtime_error("O módulo fiscal não foi criado!");
    TfrmSatStatusOperacional f(owner, dtmNotaEletronica->VIVaSAT1());
    f.exec();
}

}  // namespace pdv
