/*
 * Sets up the tax-rate list by hanging labels, formats and event handlers on the caller's dataset,
 * and writes a searched CEST into the row being edited. The handlers are in place before the
 * inherited Mostrar opens the rows. A new row starts with its key fields filled, and each post
 * completes the key before the required fields are checked.
 */
#include "app/core/cadastros/controle_ibpt.h"

#include "app/core/aplicacao/form_basico.h"
#include "app/core/dados/datamodule_conexao.h"

namespace pdv {

TControleIBPTManutencao::TControleIBPTManutencao(TClientDataSet& registros, IMensagens& mensagens)
    : TControleManutencao(registros, mensagens) {
    cdsRegistros.SetProvider(dtmConnection->dspIBPT);
    TAjustesCampos& a = cdsRegistros.Ajustes;
    a.Campo("ID_CODIGO").DisplayLabel = "Código";
    a.Campo("EXTIPI").DisplayLabel = "Ex. TIPI";
    a.Campo("TIPO").DisplayLabel = "Tipo";
    // 0 (NCM) is a kind like any other.
    a.Campo("TIPO").Tag = 2;
    const std::pair<const char*, const char*> taxas[] = {{"ALIQ_NACIONAL", "Alíq. Nacional"},
                                                         {"ALIQ_IMPORTADO", "Alíq. Importado"},
                                                         {"ALIQ_ESTADUAL", "Alíq. Estadual"},
                                                         {"ALIQ_MUNICIPAL", "Alíq. Municipal"}};
    for (const auto& [campo, rotulo] : taxas) {
        a.Campo(campo).DisplayLabel = rotulo;
        a.Campo(campo).DisplayFormat = ",#0.00%";
    }
    // The field list is walked once the dataset is open; TIPO stays readable in the row but gets
    // no grid column.
    cdsRegistros.AfterOpen = [](TDataSet& ds) {
        for (int i = 0; i < ds.FieldCount(); ++i) ds.Fields(i).Visible = ds.Fields(i).FieldName != "TIPO";
    };
    cdsRegistros.OnPostError = TratarPostError;
    cdsRegistros.OnReconcileError = TratarReconciliarErros;
    cdsRegistros.OnNewRecord = [](TDataSet& ds) {
        ds.FieldByName("EXTIPI").SetAsString("");
        ds.FieldByName("TIPO").SetAsInteger(0);
    };
    cdsRegistros.BeforePost = [this](TDataSet& ds) {
        // EXTIPI is part of the key: "no exception" is the empty text.
        if (ds.FieldByName("EXTIPI").IsNull()) ds.FieldByName("EXTIPI").SetAsString("");
        // Focar is tested when a field fails, not at construction, so the view may set it after
        // this constructor has run.
        VerificarCamposObrigatorios(ds, [this](TField& f) {
            if (Focar) Focar(f);
        });
    };
    // The list is read again whatever the dialog's answer, also when it raised.
    ActAtualizarTabela.OnExecute = [this] {
        // Atualizar here is this class's dialog callback, which hides the base method of the same
        // name, so the base's confirmation question is not asked.
        try {
            if (Atualizar) Atualizar();
        } catch (...) {
            if (cdsRegistros.Active()) cdsRegistros.Refresh();
            throw;
        }
        if (cdsRegistros.Active()) cdsRegistros.Refresh();
    };
}

// An unset BuscarCEST counts as a cancelled search. A browsing row is put into edit before the
// write; one already in insert or edit keeps its pending values.
void TControleIBPTCadastro::PesquisarCEST() {
    const std::string cest = BuscarCEST ? BuscarCEST() : std::string();
    if (cest.empty()) return;
    if (registro_.State() == TDataSetState::dsBrowse) registro_.Edit();
    registro_.FieldByName("CEST").SetAsString(cest);
}

}  // namespace pdv
