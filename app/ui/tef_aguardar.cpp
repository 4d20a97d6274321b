#include "app/ui/tef_aguardar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>
#include <vector>

#include "app/ui/mensagens_qt.h"

namespace pdv {

namespace {

TfrmTEFAguardar* frmTEFAguardar = nullptr;
bool canceladoPeloOperador = false;

// The application-wide filter of the blocked input: the windows shown when
// input was blocked take no keys, clicks or shortcuts; the message window
// and the windows opened later (questions, menus, fields) take them as
// usual. While the keyboard is being cleared every keystroke is dropped.
class TBloqueioEntrada : public QObject {
  public:
    // Made once the application exists; null without it.
    static TBloqueioEntrada* Instancia() {
        if (!qApp) return nullptr;
        static auto* b = [] {
            auto* f = new TBloqueioEntrada(qApp);
            qApp->installEventFilter(f);
            f->foco_ = QApplication::focusWidget();
            // The focus to give back is the last one outside this window
            // before input was blocked: the TEF operation's own steps (a
            // window disabled, the message window shown) move it meanwhile.
            QObject::connect(qApp, &QApplication::focusChanged, f, [f](QWidget*, QWidget* novo) {
                if (novo && f->bloqueadas_.empty() && !dynamic_cast<TfrmTEFAguardar*>(novo->window()))
                    f->foco_ = novo;
            });
            return f;
        }();
        return b;
    }

    void Bloquear(bool bloqueia) {
        bloqueadas_.clear();
        if (!bloqueia) return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !dynamic_cast<TfrmTEFAguardar*>(w)) bloqueadas_.emplace_back(w);
    }
    void LimparTeclado() {
        descartando_ = true;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        descartando_ = false;
    }
    // A window still disabled gets its focus back once enabled again.
    void RestaurarFoco() {
        QWidget* alvo = foco_ ? foco_.data() : QApplication::activeWindow();
        pendente_ = nullptr;
        if (!alvo) return;
        if (!alvo->isEnabled()) {
            pendente_ = alvo;
            return;
        }
        alvo->window()->raise();
        alvo->activateWindow();
        alvo->setFocus(Qt::OtherFocusReason);
    }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
            case QEvent::EnabledChange:
                if (pendente_ && o == pendente_->window() && pendente_->isEnabled()) RestaurarFoco();
                return false;
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
                if (descartando_) return true;
                [[fallthrough]];
            case QEvent::Shortcut:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
                break;
            default:
                return false;
        }
        if (bloqueadas_.empty() || !Bloqueado(o)) return false;
        // An accepted override keeps the shortcut map from firing the key's
        // action; the key itself is then dropped here.
        if (e->type() == QEvent::ShortcutOverride) e->accept();
        return true;
    }

  private:
    using QObject::QObject;

    bool Bloqueado(QObject* o) const {
        // A click reaches the window first, which moves the focus before
        // the widget is told.
        if (auto* janela = qobject_cast<QWindow*>(o)) {
            for (const QPointer<QWidget>& b : bloqueadas_)
                if (b && b->windowHandle() == janela) return true;
            return false;
        }
        QWidget* w = qobject_cast<QWidget*>(o);
        // The actions and shortcuts of a window count as the window.
        if (!w && (qobject_cast<QAction*>(o) || qobject_cast<QShortcut*>(o)))
            w = qobject_cast<QWidget*>(o->parent());
        if (!w) return false;
        QWidget* janela = w->window();
        for (const QPointer<QWidget>& b : bloqueadas_)
            if (b == janela) return true;
        return false;
    }

    std::vector<QPointer<QWidget>> bloqueadas_;
    QPointer<QWidget> foco_, pendente_;
    bool descartando_ = false;
};

}  // namespace

TTEFAguardarQt::TTEFAguardarQt() { TBloqueioEntrada::Instancia(); }

void TTEFAguardarQt::BloquearEntrada(bool bloqueia) {
    if (auto* b = TBloqueioEntrada::Instancia()) b->Bloquear(bloqueia);
}

void TTEFAguardarQt::LimparTeclado() {
    if (auto* b = TBloqueioEntrada::Instancia()) b->LimparTeclado();
}

void TTEFAguardarQt::RestaurarFoco() {
    if (auto* b = TBloqueioEntrada::Instancia()) b->RestaurarFoco();
}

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
