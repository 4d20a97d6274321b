// The item discount and surcharge dialog (TfrmItemDescontoAcrescrimo): a
// value or a percentage for the next item of the sale.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "app/core/venda/controle_item_desconto_acrescimo.h"
#include "app/ui/form_basico_branco.h"

namespace pdv {

class TfrmItemDescontoAcrescrimo : public TfrmBasicoBranco {
  public:
    TfrmItemDescontoAcrescrimo(QWidget* owner, const TTextosDescontoAcrescimo& textos,
                               IMensagens& mensagens = Mensagens());

    // The answer; cleared (a value of 0) unless the dialog ended with OK.
    static TDescontoAcrescimo ShowDesconto(QWidget* owner);
    static TDescontoAcrescimo ShowAcrescimo(QWidget* owner);

    QLabel* lblDescricao;
    QRadioButton* rbValor;
    QRadioButton* rbPercentual;
    QLineEdit* edtValor;
    TDescontoAcrescimo Resultado;

  protected:
    void showEvent(QShowEvent* e) override;
    void accept() override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    static TDescontoAcrescimo Mostrar(QWidget* owner, const TTextosDescontoAcrescimo& textos);
    IMensagens& mensagens_;
};

}  // namespace pdv
