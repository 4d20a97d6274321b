// The cash-opening dialog (TfrmCaixaAbertura, "Abertura de Caixa"): register,
// operator, shift, opening date and opening float; "Abrir" opens a new cash
// opening or resumes the open one with the same data.
#pragma once

#include <QComboBox>
#include <QDateEdit>

#include "app/core/caixa/controle_caixa_abertura.h"
#include "app/ui/edit_valor.h"
#include "app/ui/form_basico_branco.h"

namespace pdv {

class TfrmCaixaAbertura : public TfrmBasicoBranco {
  public:
    explicit TfrmCaixaAbertura(QWidget* owner = nullptr, IMensagens& mensagens = Mensagens(),
                               TConfigIni& config = ConfigIni());

    // Shows the dialog and opens or resumes the current cash opening; true
    // when the operator confirmed and the opening succeeded.
    static bool IniciarCaixaAbertura(QWidget* owner);

    TControleCaixaAbertura& Controle() { return controle_; }

    QComboBox *cbxCaixa, *cbxOperador, *cbxTurno;
    QDateEdit* edtDataAbertura;
    TEditValor* edtFundoCaixa;

    void accept() override;

  protected:
    void done(int r) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void LerCampos();
    TControleCaixaAbertura controle_;
};

}  // namespace pdv
