// "Aguardar venda POS" (TfrmMFEAguardarPOS): the operator confirms that the
// terminal approved the payment, or cancels to choose another terminal.
// Clicking a value puts its text on the clipboard.
#pragma once

#include <QLabel>
#include <string>

#include "app/ui/form_basico_branco.h"
#include "platform/fixed.h"

namespace pdv {

class TfrmMFEAguardarPOS : public TfrmBasicoBranco {
  public:
    TfrmMFEAguardarPOS(QWidget* owner, const std::string& ADescricaoPOS, const std::string& ANumeroSeriePOS,
                       const Currency& AValor);

    // True when the operator confirmed the payment.
    static bool AguardarPOS(QWidget* owner, const std::string& ADescricaoPOS,
                            const std::string& ANumeroSeriePOS, const Currency& AValor);

    QLabel* lblMensagem;
    QLabel* lblTerminal;
    QLabel* lblNumeroSerie;
    QLabel* lblValor;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};

}  // namespace pdv
