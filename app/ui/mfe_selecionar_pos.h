// "Selecionar POS" (TfrmMFESelecionarPOS): the payment terminals, once per
// acquirer, to choose the one the card is paid on.
#pragma once

#include <QTableWidget>
#include <vector>

#include "app/core/tef/mfe_pos_dialogos.h"
#include "app/ui/form_basico_branco.h"

namespace pdv {

class TfrmMFESelecionarPOS : public TfrmBasicoBranco {
  public:
    TfrmMFESelecionarPOS(QWidget* owner, TConexao& conexao);

    // The terminal chosen; an empty record (no SerialPOS) when cancelled.
    static TPOSR SelecionarPOS(QWidget* owner, TConexao& conexao);

    QTableWidget* grdPOS;
    TPOSR PosSelecionado;

  protected:
    void showEvent(QShowEvent* e) override;
    void accept() override;

  private:
    // OK exactly while the list has a current row.
    void AtualizarOK();

    TConexao& conexao_;
    std::vector<TLinhaPOS> linhas_;
};

}  // namespace pdv
