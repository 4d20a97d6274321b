/*
 * Drives a list window: actions call the methods here, which change the shared dataset, and an
 * observer on that dataset brings the actions' enabled state up to date. Novo and Editar both go
 * through AbrirCadastro, which runs the edit form and settles the row afterwards.
 */
#include "app/core/cadastros/controle_manutencao.h"

namespace pdv {

TControleManutencao::TControleManutencao(TClientDataSet& registros, IMensagens& mensagens)
    : cdsRegistros(registros), mensagens_(mensagens) {
    actCadastroNovo.OnExecute = [this] { Novo(); };
    actCadastroAlterar.OnExecute = [this] { Editar(); };
    actCadastroExcluir.OnExecute = [this] { Excluir(); };
    actTelaAtualizar.OnExecute = [this] { Atualizar(); };
    actTelaFechar.OnExecute = [this] {
        if (FecharJanela) FecharJanela();
    };
    // Edits to a field or row content cannot change whether there are rows, so those two events
    // are skipped.
    observador_ = cdsRegistros.AddObserver([this](const TNotificacao& n) {
        if (n.Evento != TEventoDados::CampoAlterado && n.Evento != TEventoDados::LinhaAlterada)
            AtualizarAcoes();
    });
}

// The dataset belongs to the caller and may live longer; the observer captures this and must be
// gone first.
TControleManutencao::~TControleManutencao() { cdsRegistros.RemoveObserver(observador_); }

void TControleManutencao::AtualizarAcoes() {
    const bool temLinhas = cdsRegistros.Active() && cdsRegistros.RecordCount() > 0;
    actCadastroNovo.SetEnabled(true);
    actCadastroAlterar.SetEnabled(temLinhas);
    actCadastroExcluir.SetEnabled(temLinhas);
    actTelaAtualizar.SetEnabled(temLinhas);
}

void TControleManutencao::Mostrar() {
    if (!cdsRegistros.Active()) cdsRegistros.Open();
    // Needed when the dataset was already open, as no opening event then sets the actions.
    AtualizarAcoes();
}

// The edit form on the current row; a form that closed without its own OK
// or Cancelar step (or raised) leaves no half-edited row behind.
void TControleManutencao::AbrirCadastro() {
    auto largar = [this] {
        if (cdsRegistros.State() == TDataSetState::dsInsert || cdsRegistros.State() == TDataSetState::dsEdit)
            cdsRegistros.Cancel();
    };
    try {
        // With no form set, or any result but mrOk, nothing is read again and largar below drops a
        // pending row.
        if (FormCadastro && FormCadastro() == TResultadoModal::mrOk) cdsRegistros.Refresh();
    } catch (...) {
        largar();
        throw;
    }
    largar();
}

// The row is appended before the form opens, so a cancelled form relies on AbrirCadastro to remove
// it.
void TControleManutencao::Novo() {
    cdsRegistros.Append();
    AbrirCadastro();
}

// The row is not put into edit here; the form receives it as it stands.
void TControleManutencao::Editar() {
    if (cdsRegistros.IsEmpty()) return;
    AbrirCadastro();
}

void TControleManutencao::Excluir() {
    if (!cdsRegistros.Active() || cdsRegistros.IsEmpty())
        throw EDatabaseError("Não existem registros selecionados que se possa apagar!");
    if (mensagens_.MsgConfirmar("Apagar", "Deseja realmente apagar o registro selecionado?",
                                TBotaoPadrao::Segundo))
        cdsRegistros.Delete();
}

void TControleManutencao::Atualizar() {
    if (mensagens_.MsgConfirmar("Atualizar", "Deseja realmente atualizar a tela?", TBotaoPadrao::Primeiro))
        cdsRegistros.Refresh();
}

}  // namespace pdv
