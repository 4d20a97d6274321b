// The e-mail dialog on Qt (TfrmNFeEnviarEmail, "Enviar NF-e por e-mail"):
// the recipient's address and whether the receipt goes as PDF.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <string>

#include "app/core/fiscal/controle_nfe_enviar_email.h"
#include "app/ui/form_basico_branco.h"

namespace pdv {

class TfrmNFeEnviarEmail : public TfrmBasicoBranco {
  public:
    TfrmNFeEnviarEmail(QWidget* owner, TdtmNotaEletronica& nota, int ASerie, int ANumero,
                       const std::string& AEmailDest, IMensagens& mensagens = Mensagens());
    // True exactly when the dialog ended with OK.
    static bool EnviarPorEmail(int ASerie, int ANumero, const std::string& AEmailDest);

    TControleNFeEnviarEmail Controle;
    QLineEdit* edtEmail;
    QCheckBox* ckbEnviarPDF;

  protected:
    void accept() override;

  private:
    IMensagens& mensagens_;
};

}  // namespace pdv
