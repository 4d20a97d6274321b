// The "Aguarde..." status box (TfrmNfeMensagemStatus): one small window at a
// time that says what the program waits for while the main thread works,
// with every other window disabled meanwhile. TMensagemStatusQt is the status
// sink of app/core over it.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <string>

#include "app/core/aplicacao/mensagem_status.h"
#include "app/ui/form_basico.h"

namespace pdv {

class TfrmNfeMensagemStatus : public QDialog, public TfrmBasico {
  public:
    // Shows the box, or changes the one shown: caption and text; then it is
    // repainted, raised and the pending events processed once.
    static void MensagemStatus(const std::string& AAmbiente, const std::string& AMensagem);
    // Closes the box when shown, enabling again the windows it disabled.
    static void Fechar();
    // The box while shown, else null.
    static TfrmNfeMensagemStatus* Instancia();

    QLabel* imgIcone;
    QLabel* lblMensagem;
    // The windows the box disabled (and only those).
    QList<QPointer<QWidget>> WindowsList;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

  private:
    explicit TfrmNfeMensagemStatus(QWidget* parent);
    bool fechando_ = false;
};

class TMensagemStatusQt final : public IMensagemStatus {
  public:
    void MensagemStatus(const std::string& ambiente, const std::string& mensagem) override {
        TfrmNfeMensagemStatus::MensagemStatus(ambiente, mensagem);
    }
    void Fechar() override { TfrmNfeMensagemStatus::Fechar(); }
};

}  // namespace pdv
