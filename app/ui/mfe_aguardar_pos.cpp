/*
 * Shows the terminal, its serial number and the amount while the operator completes a sale on the
 * POS, then reports whether it was confirmed. The constructor builds the three values as clickable
 * labels, eventFilter copies the clicked one to the clipboard, and AguardarPOS wraps the modal
 * run.
 */
#include "app/ui/mfe_aguardar_pos.h"

#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/core/tef/mfe_pos_dialogos.h"

namespace pdv {

TfrmMFEAguardarPOS::TfrmMFEAguardarPOS(QWidget* owner, const std::string& ADescricaoPOS,
                                       const std::string& ANumeroSeriePOS, const Currency& AValor)
    : TfrmBasicoBranco(owner) {
    setWindowTitle("Aguardar venda POS");
    btnOK->setText("Confirmar");
    auto* layout = new QVBoxLayout(pnlConteudo);
    // QLabel's text uses a bare line feed for a break, so the carriage returns are taken out.
    lblMensagem = new QLabel(QString::fromUtf8(kMsgAguardarPOS).replace("\r\n", "\n"), pnlConteudo);
    lblMensagem->setWordWrap(true);
    layout->addWidget(lblMensagem);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Builds one value label. A QLabel has no click signal, so the dialog installs itself as event
    // filter, and the hand cursor hints that the text can be clicked.
    const auto valor = [&](const std::string& texto, const char* nome) {
        auto* l = new QLabel(QString::fromStdString(texto), pnlConteudo);
        l->setObjectName(nome);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        return l;
    };
    lblTerminal = valor(ADescricaoPOS, "lblTerminal");
    lblNumeroSerie = valor(ANumeroSeriePOS, "lblNumeroSerie");
    lblValor = valor(TextoValorPOS(AValor), "lblValor");
    form->addRow("Terminal:", lblTerminal);
    form->addRow(QString::fromUtf8("Núm. Série :"), lblNumeroSerie);
    form->addRow("Valor:", lblValor);
    resize(460, 220);
}

bool TfrmMFEAguardarPOS::eventFilter(QObject* o, QEvent* e) {
    // The cast to QMouseEvent relies on the type test before it in the same condition; keep that
    // order.
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        for (QLabel* l : {lblTerminal, lblNumeroSerie, lblValor})
            if (o == l) {
                QGuiApplication::clipboard()->setText(l->text());
                // The press ends here once the text is copied. Other buttons and other objects
                // fall through to the base filter.
                return true;
            }
    }
    return TfrmBasicoBranco::eventFilter(o, e);
}

bool TfrmMFEAguardarPOS::AguardarPOS(QWidget* owner, const std::string& ADescricaoPOS,
                                     const std::string& ANumeroSeriePOS, const Currency& AValor) {
    TfrmMFEAguardarPOS f(owner, ADescricaoPOS, ANumeroSeriePOS, AValor);
    // Cancelling or closing the dialog gives false, the same as an unconfirmed payment.
    return f.exec() == QDialog::Accepted;
}

}  // namespace pdv
