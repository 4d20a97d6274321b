// "Digitação de dados POS" (TfrmMFEDigitacaoPOS): the card data of a POS
// payment typed by hand when the validator has none. No cancel: every close
// is refused until OK has checked the five data.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/core/tef/mfe_pos_dialogos.h"
#include "app/ui/edit_valor.h"
#include "app/ui/form_basico_branco.h"

namespace pdv {

class TfrmMFEDigitacaoPOS : public TfrmBasicoBranco {
  public:
    TfrmMFEDigitacaoPOS(QWidget* owner, TConexao& conexao, const Currency& AValor);

    static TPOSDigitado ShowDigitacaoPOS(QWidget* owner, TConexao& conexao, const Currency& AValor);

    QLabel* lblMensagem;
    QComboBox* cbxBandeira;
    QComboBox* cbxCredenciadora;
    TEditValor* edtValor;
    QLineEdit* edtNSU;
    QLineEdit* edtCodigoAutorizacao;
    const TDigitacaoPOS& Digitacao() const { return digitacao_; }

  protected:
    void accept() override;
    void done(int r) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    QLineEdit* CampoDigitos(const char* nome);

    TDigitacaoPOS digitacao_;
};

}  // namespace pdv
