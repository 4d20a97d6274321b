// The SAT log dialog (TfrmSATExtrairLogs, "Extrair Logs do S@T"): a
// read-only memo with the device's log, "Extrair Logs" and "Salvar...".
#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/core/fiscal/controle_sat_extrair_logs.h"
#include "app/ui/form_basico.h"

namespace pdv {

class TfrmSATExtrairLogs : public QDialog, public TfrmBasico {
  public:
    TfrmSATExtrairLogs(QWidget* owner, TVIVaSAT& sat, ITEFAguardar& aguardar = TEFAguardar());

    TControleSATExtrairLogs& Controle() { return controle_; }
    QPlainTextEdit* mmoLog;
    QPushButton* btnExtrairLogs;
    QPushButton* btnSalvar;

    // Shows it modally over `owner` for the fiscal module's SAT, and frees it.
    static void ShowExtrairLogs(QWidget* owner);

  private:
    void btnExtrairLogsClick();
    void btnSalvarClick();
    // The save dialog ("Salvar arquivo"); empty when given up.
    std::string EscolherArquivo();

    TControleSATExtrairLogs controle_;
};

}  // namespace pdv
