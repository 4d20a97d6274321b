// The supply and withdrawal dialog (TfrmSuprimentoSangria, "Suprimento e
// Sangria de Caixa"): a heading, the amount, the note and "Registrar".
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <string>

#include "app/ui/edit_valor.h"
#include "app/ui/form_basico_branco.h"

namespace pdv {

class TfrmSuprimentoSangria : public TfrmBasicoBranco {
  public:
    // `tipo` "+" for a supply, anything else for a withdrawal.
    TfrmSuprimentoSangria(QWidget* owner, const std::string& tipo);

    // Shows the dialog; after "Registrar" books the amount (when above 0)
    // against the current cash opening and prints its receipt; true when
    // the operator pressed "Registrar".
    static bool IniciarSuprimentoSangria(QWidget* owner, const std::string& tipo);

    // The note's lines joined by line breaks.
    std::string Anotacao() const;

    QLabel* pnlTitulo;
    TEditValor* edtValor;
    QPlainTextEdit* mmoAnotacao;

  protected:
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace pdv
