/*
 * Asks for one text value in a modal dialog and checks it twice: key by key while typing, and as a
 * whole on Ok. The event filter puts each typed character to Regras before the line edit sees it,
 * and Ok() closes the dialog once Regras has no objection. Executar runs the dialog and copies the
 * text out. TTEFDialogosQt forwards the core's menu and field requests to the two dialogs, with
 * the active window as owner.
 */
#include "app/ui/tef_obtercampo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "app/ui/tef_menu.h"

namespace pdv {

// The rules are copied into the dialog, but mensagens is kept by reference and must outlive it.
TfrmObterCampo::TfrmObterCampo(QWidget* owner, const std::string& titulo, const TRegrasObterCampo& regras,
                               const std::string& resposta, IMensagens& mensagens)
    : QDialog(owner), TfrmBasico(static_cast<QWidget&>(*this)), Regras(regras), FMensagens(mensagens) {
    setObjectName("frmObterCampo");
    setWindowTitle("Obter Campo");
    setModal(true);
    resize(420, 150);
    auto* layout = new QVBoxLayout(this);
    pnlTitulo = CriarTituloTEF(this, titulo);
    layout->addWidget(pnlTitulo);
    edtResposta = new QLineEdit(QString::fromStdString(Regras.TextoInicial(resposta)), this);
    edtResposta->setObjectName("edtResposta");
    edtResposta->installEventFilter(this);
    layout->addWidget(edtResposta);
    layout->addLayout(CriarBotoesTEF(this, btnOk, btnReTentar, btnCancelar));
    connect(btnOk, &QPushButton::clicked, this, [this] { Ok(); });
    connect(btnReTentar, &QPushButton::clicked, this, [this] {
        Resultado = TResultadoDialogoTEF::ReTentar;
        reject();
    });
    connect(btnCancelar, &QPushButton::clicked, this, [this] {
        Resultado = TResultadoDialogoTEF::Cancelar;
        reject();
    });
}

void TfrmObterCampo::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    edtResposta->setFocus(Qt::OtherFocusReason);
}

// Returning true swallows the key; returning false lets the line edit handle it.
bool TfrmObterCampo::eventFilter(QObject* o, QEvent* e) {
    if (o == edtResposta && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Enter is consumed here, so it does not travel on to the dialog and press the default Ok
        // button a second time.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            Ok();
            return true;
        }
        const QString t = k->text();
        // Keys without text (arrows, Home, End, Delete) and Esc go on as usual.
        if (t.isEmpty() || k->key() == Qt::Key_Delete || k->key() == Qt::Key_Escape) return false;
        // Backspace is passed as '\b' whatever text the event carries; other keys are judged by
        // the first code point of their text.
        const char32_t c = k->key() == Qt::Key_Backspace ? U'\b' : t.toUcs4().value(0);
        // The result is negated: an accepted key returns false and reaches the edit. The rules get
        // the text as it was before this key.
        return !Regras.AceitaTecla(c, edtResposta->text().toStdString());
    }
    return QDialog::eventFilter(o, e);
}

// An empty string from ValidarOk means accepted. Anything else is the message to show, and the
// dialog stays open with the focus back in the entry.
void TfrmObterCampo::Ok() {
    const std::string recusa = Regras.ValidarOk(edtResposta->text().toStdString());
    if (!recusa.empty()) {
        FMensagens.MsgAvisar(windowTitle().toStdString(), recusa);
        edtResposta->setFocus();
        return;
    }
    Resultado = TResultadoDialogoTEF::Ok;
    accept();
}

// resposta works both ways: it seeds the entry and takes the typed text on Ok. On the other
// outcomes it is left as it was.
TResultadoDialogoTEF TfrmObterCampo::Executar(QWidget* owner, const std::string& titulo,
                                              const TRegrasObterCampo& regras, std::string& resposta) {
    TfrmObterCampo f(owner, titulo, regras, resposta);
    f.exec();
    f.PassoFechamento();
    if (f.Resultado == TResultadoDialogoTEF::Ok) resposta = f.edtResposta->text().toStdString();
    return f.Resultado;
}

// activeWindow() is null when no window of the program is active; the dialog then has no parent.
TResultadoDialogoTEF TTEFDialogosQt::ExibeMenu(const std::string& titulo,
                                               const std::vector<std::string>& opcoes, int& indice) {
    return TfrmTEFExibeMenu::Executar(QApplication::activeWindow(), titulo, opcoes, indice);
}

TResultadoDialogoTEF TTEFDialogosQt::ObterCampo(const std::string& titulo, const TRegrasObterCampo& regras,
                                                std::string& resposta) {
    return TfrmObterCampo::Executar(QApplication::activeWindow(), titulo, regras, resposta);
}

}  // namespace pdv
