// The TEF message window (TfrmTEFAguardar, "Mensagem TEF"): one window at
// most, shown without blocking while the TEF component works; Esc closes it
// only while cancelling is allowed, and nothing else does but FecharAguardar.
// TTEFAguardarQt is the core's ITEFAguardar over it; it also keeps the
// keys and clicks of the program's other windows out while input is blocked.
#pragma once

#include <QDialog>
#include <QLabel>

#include "app/core/tef/tef_aguardar.h"
#include "app/core/tef/tef_dialogos.h"
#include "app/ui/form_basico.h"

namespace pdv {

class TfrmTEFAguardar : public QDialog, public TfrmBasico {
  public:
    // Sets the message of the window shown, or opens one (cancelling not
    // allowed) with it; then raises it and processes the pending events once.
    static void ShowAguardar(const std::string& AMensagem);
    // Processes the pending events once, then closes the window when shown.
    static void FecharAguardar();
    // The window while shown, else null.
    static TfrmTEFAguardar* Instancia();
    // Whether the last window was closed by the operator's Esc.
    static bool Cancelado();

    void SetMensagem(const std::string& AMensagem);
    void SetPermiteCancelar(bool APermite);

    QLabel* lblMensagem;
    QLabel* lblCancelar;

  protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

  private:
    explicit TfrmTEFAguardar(QWidget* parent);
    void Fechar(bool adiado);
    TRegrasTEFAguardar FRegras;
    bool FFechando = false;
};

class TTEFAguardarQt final : public ITEFAguardar {
  public:
    TTEFAguardarQt();
    void ShowAguardar(const std::string& mensagem) override { TfrmTEFAguardar::ShowAguardar(mensagem); }
    void FecharAguardar() override { TfrmTEFAguardar::FecharAguardar(); }
    void SetMensagem(const std::string& mensagem) override {
        if (auto* j = TfrmTEFAguardar::Instancia()) j->SetMensagem(mensagem);
    }
    void SetPermiteCancelar(bool permite) override {
        if (auto* j = TfrmTEFAguardar::Instancia()) j->SetPermiteCancelar(permite);
    }
    bool Exibindo() const override { return TfrmTEFAguardar::Instancia() != nullptr; }
    bool Cancelado() const override { return TfrmTEFAguardar::Cancelado(); }
    void BloquearEntrada(bool bloqueia) override;
    void LimparTeclado() override;
    void RestaurarFoco() override;
};

}  // namespace pdv
