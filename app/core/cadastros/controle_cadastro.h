// The edit form's logic (TfrmBasicoCadastro): one row of a dataset edited in
// a modal dialog, with the caption suffix, the OK-enabled rule and the OK,
// Cancelar and close steps.
#pragma once

#include <string>

#include "app/core/aplicacao/mensagens.h"
#include "app/core/dados/dataset.h"

namespace pdv {

// How a modal form closed.
enum class TResultadoModal { mrNone, mrOk, mrCancel };

class TControleCadastro {
  public:
    TControleCadastro(TDataSet& registro, IMensagens& mensagens = Mensagens());

    TDataSet& Registro() const { return registro_; }

    // The caption shown: `base` + " [Alterando]" while an existing row is
    // shown (browsing), " [Novo Registro]" otherwise.
    std::string Legenda(const std::string& base) const;
    // While the dataset inserts a new row.
    bool IsNovoCadastro() const;
    // OK is enabled only while the row is being edited or inserted.
    bool OkHabilitado() const;

    // OK: posts the row; mrOk when it was saved. When saving fails the error
    // is shown ("Código já cadastrado!" for a duplicate key) and the result
    // is mrNone: the form stays open with the row still being edited.
    TResultadoModal Ok();
    // Cancelar: the row's changes are dropped.
    TResultadoModal Cancelar();
    // The window is being closed: with pending changes the operator chooses
    // to save (Sim), drop them (Não) or stay (Cancelar, the default, mrNone).
    TResultadoModal AoFechar();

  private:
    TDataSet& registro_;
    IMensagens& mensagens_;
};

}  // namespace pdv
