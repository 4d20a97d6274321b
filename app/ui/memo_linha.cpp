/*
 * Keeps a plain-text editor to one line of at most maximo_ UTF-16 units. Typed characters and
 * pasted text meet in Inserir, which strips line breaks and cuts to the room left, while SetTexto
 * replaces the whole content under the same two rules.
 */
#include "app/ui/memo_linha.h"

#include <QKeyEvent>
#include <QMimeData>

namespace pdv {

namespace {

QString SemQuebras(QString s) {
    s.remove('\r');
    s.remove('\n');
    s.remove(QChar::ParagraphSeparator);
    s.remove(QChar::LineSeparator);
    return s;
}

}  // namespace

TMemoLinha::TMemoLinha(int maximo, QWidget* parent) : QPlainTextEdit(parent), maximo_(maximo) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void TMemoLinha::SetTexto(const std::string& texto) {
    setPlainText(SemQuebras(QString::fromStdString(texto)).left(maximo_));
}

void TMemoLinha::Inserir(QString texto) {
    texto = SemQuebras(texto);
    // Selected text is about to be replaced, so it counts as free room: with a limit of 10, 8
    // characters present and 3 selected, 10 - (8 - 3) leaves 5.
    const int livre = maximo_ - (toPlainText().size() - textCursor().selectedText().size());
    if (livre <= 0) return;
    insertPlainText(texto.left(livre));
}

void TMemoLinha::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // An ignored key event passes on to the parent widget.
        e->ignore();
        return;
    }
    const QString t = e->text();
    if (!t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        Inserir(t);
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void TMemoLinha::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText()) Inserir(source->text());
}

}  // namespace pdv
