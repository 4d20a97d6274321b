// The amount field of the cash dialogs: digits with "," for the decimals,
// shown ",0.00" ("1.234,50") once the field is left; empty reads as 0.
#pragma once

#include <QLineEdit>

#include "platform/fixed.h"

namespace pdv {

class TEditValor : public QLineEdit {
  public:
    explicit TEditValor(QWidget* parent = nullptr);
    // 0 when empty or not a number.
    Currency Valor() const;
    void SetValor(const Currency& valor);
};

}  // namespace pdv
