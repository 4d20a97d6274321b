// The plain OK/Cancelar dialog (TfrmBasicoBranco), centred on the screen;
// concrete dialogs put their controls in `pnlConteudo`.
#pragma once

#include <QDialog>
#include <QPushButton>

#include "app/ui/form_basico.h"

namespace pdv {

class TfrmBasicoBranco : public QDialog, public TfrmBasico {
  public:
    explicit TfrmBasicoBranco(QWidget* owner = nullptr);

    QWidget* pnlConteudo;
    QPushButton* btnOK;
    QPushButton* btnCancelar;

  protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
};

}  // namespace pdv
