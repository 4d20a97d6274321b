// The SAT status dialog (TfrmSatStatusOperacional, "Status Operacional"):
// the device's operating status and network configuration in a read-only
// memo, filled when it shows; only its close button is visible.
#pragma once

#include <QPlainTextEdit>

#include "app/core/fiscal/controle_sat_status_operacional.h"
#include "app/ui/form_basico_branco.h"

namespace pdv {

class TfrmSatStatusOperacional : public TfrmBasicoBranco {
  public:
    TfrmSatStatusOperacional(QWidget* owner, TVIVaSAT& sat, ITEFAguardar& aguardar = TEFAguardar());

    TControleSatStatusOperacional& Controle() { return controle_; }
    QPlainTextEdit* mmoLog;

    static void ShowStatusOperacional(QWidget* owner);

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    TControleSatStatusOperacional controle_;
};

}  // namespace pdv
