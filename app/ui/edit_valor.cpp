/*
 * A right-aligned line edit for amounts that filters typing and rewrites the text with separators
 * when editing ends.
 */
#include "app/ui/edit_valor.h"

#include <QRegularExpressionValidator>

#include "platform/formatar_numero.h"

namespace pdv {

TEditValor::TEditValor(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight);
    setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]{0,15}(,[0-9]{0,4})?"), this));
    connect(this, &QLineEdit::editingFinished, this, [this] {
        // Empty text stays empty; otherwise the amount is read and rewritten, so 1234,5 becomes
        // 1.234,50.
        if (!text().isEmpty()) SetValor(Valor());
    });
}

Currency TEditValor::Valor() const {
    return TentarLerNumeroBR<Currency>(text().toStdString()).value_or(Currency());
}

void TEditValor::SetValor(const Currency& valor) {
    setText(QString::fromStdString(NumeroComSeparadores(valor, ",0.00")));
}

}  // namespace pdv
