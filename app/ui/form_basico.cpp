/*
 * Gives every form its show and close steps and supplies free helpers for keys, combos, actions
 * and editor-with-button pairs. The form classes call PassoExibicao from their show events and
 * PassoFechamento on the way out; the latter works on the datasets registered until then. The
 * helpers keep no state of their own, but CriarAcao leaves a callback inside the controller's
 * action that goes on updating the QAction for as long as it exists.
 */
#include "app/ui/form_basico.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

namespace pdv {

TfrmBasico::TfrmBasico(QWidget& janela) : janela_(janela), parametros_(std::make_unique<TParams>()) {}

TfrmBasico::~TfrmBasico() = default;

void TfrmBasico::PassoExibicao() {
    for (QTabWidget* t : janela_.findChildren<QTabWidget*>())
        if (t->count() > 0) t->setCurrentIndex(0);
    for (QStackedWidget* s : janela_.findChildren<QStackedWidget*>()) {
        if (dynamic_cast<QTabWidget*>(s->parentWidget())) continue;  // the tab widget's own pages
        if (s->count() > 0) s->setCurrentIndex(0);
    }
    // The first field in tab order that takes the focus: the tabs of a page
    // control are no field, and the dialog's push buttons (made before the
    // concrete form's editors) count only when there is nothing else.
    QWidget* botao = nullptr;
    // The focus chain is a ring, so the walk ends when it comes back to the window. isVisibleTo
    // asks whether the widget would show along with the window, which also holds for a window not
    // yet on screen.
    for (QWidget* w = janela_.nextInFocusChain(); w && w != &janela_; w = w->nextInFocusChain()) {
        if (!w->isVisibleTo(&janela_) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) ||
            !janela_.isAncestorOf(w) || dynamic_cast<QTabBar*>(w) || dynamic_cast<QTabWidget*>(w))
            continue;
        if (dynamic_cast<QPushButton*>(w)) {
            if (!botao) botao = w;
            continue;
        }
        w->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (botao) botao->setFocus(Qt::OtherFocusReason);
}

// FParametros() returns null from here on. A second run changes nothing, since the reset finds no
// object and closed datasets are skipped. The registered pointers are not owned, so each dataset
// must still exist when this runs.
void TfrmBasico::PassoFechamento() {
    parametros_.reset();
    for (TDataSet* ds : datasets_)
        if (ds->Active()) ds->Close();
}

void Protegido(const std::function<void()>& f) { ExecutarProtegido(f); }

bool EnterMudaDeCampo(QWidget& janela, QKeyEvent* e) {
    // The keypad's own Enter carries KeypadModifier, which is masked out so that it counts as a
    // plain Enter; Shift+Enter or Ctrl+Enter is left to the caller.
    if ((e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) ||
        (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QWidget* foco = janela.focusWidget();
    if (auto* b = dynamic_cast<QAbstractButton*>(foco)) {
        b->click();
    } else if (!dynamic_cast<QTextEdit*>(foco) && !dynamic_cast<QPlainTextEdit*>(foco)) {
        // The next field in the window's own tab order.
        QWidget* w = foco ? foco->nextInFocusChain() : janela.nextInFocusChain();
        // From the last field the ring leads through the window itself, which is not its own
        // ancestor and so is skipped, and on to the first field.
        for (; w && w != foco; w = w->nextInFocusChain())
            if (janela.isAncestorOf(w) && w->isVisibleTo(&janela) && w->isEnabled() &&
                (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
    }
    e->accept();
    return true;
}

void PreencherCombo(QComboBox& combo, const std::vector<TOpcao>& opcoes, int id) {
    combo.clear();
    for (const TOpcao& o : opcoes) combo.addItem(QString::fromStdString(o.Nome), o.Id);
    // Adding the first item makes it current, so the index is set in every case: findData gives -1
    // for an unknown id, which clears the choice.
    combo.setCurrentIndex(combo.findData(id));
}

// An option whose id is 0 cannot be told from no choice.
int IdEscolhido(const QComboBox& combo) { return combo.currentIndex() < 0 ? 0 : combo.currentData().toInt(); }

QAction* CriarAcao(TAcao& acao, QObject* dono, IMensagens& mensagens) {
    auto* a = new QAction(QString::fromStdString(acao.Caption), dono);
    a->setObjectName(QString::fromStdString(acao.Nome));
    if (!acao.Atalho.empty()) {
        a->setShortcut(QKeySequence(QString::fromStdString(acao.Atalho)));
        a->setShortcutContext(Qt::WindowShortcut);
    }
    // Either may go first: the form's controller usually dies before the
    // QActions, which its QObject base deletes.
    QPointer<QAction> p(a);
    auto sincronizar = [p, &acao] {
        if (!p) return;
        p->setText(QString::fromStdString(acao.Caption));
        p->setEnabled(acao.Enabled());
        p->setVisible(acao.Visible());
    };
    sincronizar();
    // OnChange is assigned, not chained: a second QAction made for the same action would stop the
    // first from following it. The shortcut is not part of the update and stays as set above.
    acao.OnChange = sincronizar;
    // The slot keeps references, so `acao` and `mensagens` must be alive whenever the QAction
    // fires.
    QObject::connect(a, &QAction::triggered, a,
                     [&acao, &mensagens] { ExecutarProtegido([&acao] { acao.Execute(); }, mensagens); });
    return a;
}

QWidget* ComBotao(QWidget* pai, QWidget* editor, QPushButton*& botao, const QString& legenda,
                  const char* nome) {
    auto* w = new QWidget(pai);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    editor->setParent(w);
    l->addWidget(editor);
    botao = new QPushButton(legenda, w);
    botao->setObjectName(nome);
    // Inside a dialog a push button is auto-default, and Enter in the editor could press it.
    botao->setAutoDefault(false);
    l->addWidget(botao);
    return w;
}

}  // namespace pdv
