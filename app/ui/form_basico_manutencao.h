// The MDI list window of a register (TfrmBasicoManutencao): the rows of
// cdsRegistros in a read-only grid, a toolbar and a "Registros" menu with the
// list actions, and the edit form of the register (FormCadastro).
#pragma once

#include <QMenuBar>
#include <QTableView>
#include <QToolBar>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/core/cadastros/controle_manutencao.h"
#include "app/core/dados/client_dataset.h"
#include "app/ui/form_basico.h"
#include "app/ui/form_basico_cadastro.h"

namespace pdv {

class TfrmBasicoManutencao : public QWidget, public TfrmBasico {
  public:
    // A list whose actions differ passes the factory of its own controller.
    using TCriarControle = std::function<std::unique_ptr<TControleManutencao>(TClientDataSet&, IMensagens&)>;
    explicit TfrmBasicoManutencao(QWidget* parent = nullptr, IMensagens& mensagens = Mensagens(),
                                  const TCriarControle& criarControle = {});
    ~TfrmBasicoManutencao() override;

    TClientDataSet cdsRegistros{"cdsRegistros"};
    TControleManutencao& Controle() const { return *controle_; }

    // The edit form of this register, made with the list as its owner; each
    // concrete list sets it when it is created.
    std::function<std::unique_ptr<TfrmBasicoCadastro>(TfrmBasicoManutencao&)> FormCadastro;

    QTableView* grdRegistros;
    QToolBar* tbrRegistros;
    QMenuBar* mnuRegistros;
    QAction *actCadastroNovo, *actCadastroAlterar, *actCadastroExcluir, *actTelaAtualizar, *actTelaFechar;

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    std::unique_ptr<TControleManutencao> controle_;
    bool mostrado_ = false;
};

}  // namespace pdv
