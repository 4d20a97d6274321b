// The list window's logic (TfrmBasicoManutencao): the register's rows in
// cdsRegistros, each post and delete applied to the database at once, the
// actions Novo, Editar, Excluir, Atualizar and Fechar with their questions,
// and AtualizarAcoes, which a list may override.
#pragma once

#include <functional>
#include <memory>

#include "app/core/aplicacao/acao.h"
#include "app/core/aplicacao/mensagens.h"
#include "app/core/cadastros/controle_cadastro.h"
#include "app/core/dados/client_dataset.h"

namespace pdv {

class TControleManutencao {
  public:
    TControleManutencao(TClientDataSet& registros, IMensagens& mensagens = Mensagens());
    virtual ~TControleManutencao();
    TControleManutencao(const TControleManutencao&) = delete;
    TControleManutencao& operator=(const TControleManutencao&) = delete;

    TClientDataSet& cdsRegistros;

    TAcao actCadastroNovo{"actCadastroNovo", "Novo Registro"};
    TAcao actCadastroAlterar{"actCadastroAlterar", "Editar Registro"};
    TAcao actCadastroExcluir{"actCadastroExcluir", "Excluir Registro"};
    TAcao actTelaAtualizar{"actTelaAtualizar", "Atualizar Tela"};
    TAcao actTelaFechar{"actTelaFechar", "Fechar"};

    // The edit form of this register (set by each concrete list): shows it
    // modally on the current row of cdsRegistros and tells how it closed.
    std::function<TResultadoModal()> FormCadastro;
    // Closes the list's window (set by the view).
    std::function<void()> FecharJanela;

    // Novo enabled; Editar, Excluir and Atualizar exactly when there are rows.
    // Called on every change of the current row or the dataset's state.
    virtual void AtualizarAcoes();

    // The show step: opens cdsRegistros.
    void Mostrar();
    // "Novo Registro": a new row appended and edited; refresh when saved.
    void Novo();
    // "Editar Registro" (also a double press on a row): the current row edited.
    void Editar();
    // "Excluir Registro": asks (Não preselected) and deletes the current row.
    void Excluir();
    // "Atualizar Tela": asks (Sim preselected) and reads the rows again.
    void Atualizar();

  protected:
    IMensagens& mensagens_;

  private:
    void AbrirCadastro();
    int observador_ = 0;
};

}  // namespace pdv
