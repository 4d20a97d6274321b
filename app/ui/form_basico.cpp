#include "app/ui/form_basico.h"

#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>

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
    // The first control in tab order that takes the focus.
    QWidget* w = janela_.nextInFocusChain();
    while (w && w != &janela_) {
        if (w->isVisibleTo(&janela_) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            janela_.isAncestorOf(w)) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
        w = w->nextInFocusChain();
    }
}

void TfrmBasico::PassoFechamento() {
    parametros_.reset();
    for (TDataSet* ds : datasets_)
        if (ds->Active()) ds->Close();
}

void Protegido(const std::function<void()>& f) { ExecutarProtegido(f); }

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
        p->setEnabled(acao.Enabled());
        p->setVisible(acao.Visible());
    };
    sincronizar();
    acao.OnChange = sincronizar;
    QObject::connect(a, &QAction::triggered, a, [&acao, &mensagens] {
        ExecutarProtegido([&acao] { acao.Execute(); }, mensagens);
    });
    return a;
}

}  // namespace pdv
