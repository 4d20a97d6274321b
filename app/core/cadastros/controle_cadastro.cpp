/*
 * Carries the save, cancel and close steps of an edit dialog over a dataset it only references.
 * Whether changes are pending is read from the dataset's state, with no flag of its own to keep in
 * step. AoFechar passes the operator's answer on to Ok or Cancelar, so closing the window follows
 * the same path as the buttons.
 */
#include "app/core/cadastros/controle_cadastro.h"

#include "app/core/aplicacao/form_basico.h"

namespace pdv {

namespace {

bool Editando(const TDataSet& ds) {
    return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}

}  // namespace

TControleCadastro::TControleCadastro(TDataSet& registro, IMensagens& mensagens)
    : registro_(registro), mensagens_(mensagens) {}

std::string TControleCadastro::Legenda(const std::string& base) const {
    return base + (registro_.State() == TDataSetState::dsBrowse ? " [Alterando]" : " [Novo Registro]");
}

bool TControleCadastro::IsNovoCadastro() const { return registro_.State() == TDataSetState::dsInsert; }

bool TControleCadastro::OkHabilitado() const { return Editando(registro_); }

TResultadoModal TControleCadastro::Ok() {
    try {
        registro_.Post();
        return TResultadoModal::mrOk;
    } catch (const std::exception& e) {
        if (ErroChaveDuplicada(e))
            mensagens_.MsgErro("Erro.", "Código já cadastrado!");
        else
            mensagens_.MsgErro("Erro.",
                               std::string("Ocorreu o seguinte erro ao salvar o registro\r\n") + e.what());
        return TResultadoModal::mrNone;
    }
}

TResultadoModal TControleCadastro::Cancelar() {
    // A closed dataset has no row to cancel, yet the dialog must still be able to close.
    if (registro_.Active()) registro_.Cancel();
    return TResultadoModal::mrCancel;
}

TResultadoModal TControleCadastro::AoFechar() {
    if (!Editando(registro_)) return TResultadoModal::mrCancel;
    switch (mensagens_.MsgSimNaoCancelar(
        "Registro", "Existem alterações pendentes, deseja gravá-las, cancelá-las ou continuar na tela?",
        TRespostaTripla::Cancelar)) {
        case TRespostaTripla::Sim:
            // A failed save gives mrNone here too, so the window stays open with the unsaved data.
            return Ok();
        case TRespostaTripla::Nao:
            return Cancelar();
        case TRespostaTripla::Cancelar:
            break;
    }
    return TResultadoModal::mrNone;
}

}  // namespace pdv
