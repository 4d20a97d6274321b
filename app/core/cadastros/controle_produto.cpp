/*
 * Holds the product list's dataset rules and the edit form's tax look-ups, code searches and GTIN
 * check. The list side fills defaults on a new row, then takes an id and checks required fields at
 * each post. The form side reads the company's regime once, at construction, and filters the CST
 * list by it. Its searches write into the same row that the framework's save later posts.
 */
#include "app/core/cadastros/controle_produto.h"

#include "app/core/aplicacao/form_basico.h"
#include "app/core/cadastros/controle_empresa_cadastro.h"
#include "app/core/dados/datamodule_buscas.h"
#include "fiscal_core/viva_validador.h"
#include "platform/texto.h"

namespace pdv {

TControleProdutoManutencao::TControleProdutoManutencao(TClientDataSet& registros, IMensagens& mensagens)
    : TControleManutencao(registros, mensagens) {
    cdsRegistros.SetProvider(dtmConnection->dspProduto);
    TAjustesCampos& a = cdsRegistros.Ajustes;
    a.Campo("ID_PRODUTO").DisplayFormat = "000000";
    a.Campo("ID_PRODUTO").DisplayLabel = "Código";
    a.Campo("DESCRICAO").DisplayLabel = "Descrição";
    a.Campo("VL_UNITARIO").DisplayFormat = ",#0.00";
    a.Campo("VL_UNITARIO").DisplayLabel = "Valor Unitário";
    a.Campo("ORIGEM").Tag = 2;
    for (const char* taxa : {"ICMS_ALIQUOTA", "SN_ALIQCREDITO", "PIS_ALIQUOTA", "COFINS_ALIQUOTA"})
        a.Campo(taxa).DisplayFormat = ",#0.00%";
    cdsRegistros.AfterOpen = [](TDataSet& ds) {
        for (int i = 0; i < ds.FieldCount(); ++i) {
            TField& f = ds.Fields(i);
            // The other columns stay in the dataset for the edit form; only their grid display is
            // turned off.
            f.Visible = ValueIn(f.FieldName, {"ID_PRODUTO", "DESCRICAO", "VL_UNITARIO"});
        }
    };
    cdsRegistros.OnPostError = TratarPostError;
    cdsRegistros.OnReconcileError = TratarReconciliarErros;
    // These values are set before the user types anything, so an untouched field posts its
    // default: a new product is active, sold by "UN" and not fractionable.
    cdsRegistros.OnNewRecord = [](TDataSet& ds) {
        const std::pair<const char*, TValor> padroes[] = {
            {"ATIVO", "S"},         {"PERMITE_FRACIONAR", "N"},
            {"VL_UNITARIO", 0},     {"UND", "UN"},
            {"EXTIPI", ""},         {"ORIGEM", 0},
            {"ICMS_ALIQUOTA", 0},   {"SN_ALIQCREDITO", 0},
            {"ID_CSTPIS", "07"},    {"PIS_ALIQUOTA", 0},
            {"ID_CSTCOFINS", "07"}, {"COFINS_ALIQUOTA", 0},
        };
        for (const auto& [campo, valor] : padroes) ds.FieldByName(campo).SetValue(valor);
    };
    cdsRegistros.BeforePost = [this](TDataSet& ds) {
        // Provisional: the dataset takes the id again in its apply transaction.
        if (ds.State() == TDataSetState::dsInsert)
            ds.FieldByName("ID_PRODUTO")
                .SetAsInteger(dtmConnection->GetProximoId("TB_PRODUTO", "ID_PRODUTO"));
        // Comes after the id is set, so a new row is not rejected for an empty ID_PRODUTO. An
        // edited row keeps the id it has.
        VerificarCamposObrigatorios(ds, [this](TField& f) {
            if (Focar) Focar(f);
        });
    };
}

TControleProdutoCadastro::TControleProdutoCadastro(TDataSet& registro, TControleCadastro& cadastro)
    : registro_(registro), cadastro_(cadastro) {
    // Must precede the Open calls below, because the CST filter compares each row with simples_:
    // true keeps the "S" rows, false the "N" rows. A later change of regime is not seen by this
    // object.
    simples_ = TControleEmpresaCadastro::GetIsEmpresaSimplesNacional(dtmConnection->ADConexaoBD);
    cdsCST.OnFilterRecord = [this](TDataSet& ds) {
        return ds.FieldByName("SIMPLES_NACIONAL").AsString() == (simples_ ? "S" : "N");
    };
    cdsCST.SetFiltered(true);
    cdsOrigem.SetProvider(dtmBuscas->dspOrigem);
    cdsCST.SetProvider(dtmBuscas->dspCST);
    cdsCstPis.SetProvider(dtmBuscas->dspCstPis);
    cdsCstCofins.SetProvider(dtmBuscas->dspCstCofins);
    cdsUnidade.SetProvider(dtmBuscas->dspUnidade);
    // ReadOnly is set before opening; these lists only offer choices and are not edited from this
    // form.
    for (TClientDataSet* ds : {&cdsCstPis, &cdsCstCofins, &cdsOrigem, &cdsCST, &cdsUnidade}) {
        ds->ReadOnly = true;
        ds->Open();
    }
}

// Puts only a browsing row into edit, so a row being inserted or already edited keeps its state
// and pending values. The searches call it before they write.
void TControleProdutoCadastro::Editar() {
    if (registro_.State() == TDataSetState::dsBrowse) registro_.Edit();
}

// Unlike the other searches, the row enters edit before the dialog opens, and whatever comes back
// is stored, including the 0 of an unset BuscarCFOP.
void TControleProdutoCadastro::PesquisarCFOP() {
    Editar();
    registro_.FieldByName("CFOP").SetAsInteger(BuscarCFOP ? BuscarCFOP() : 0);
}

// The dialog fills busca in place, and a blank Codigo means nothing was chosen. The three fields
// are written together, so an empty exception or CEST in the chosen row replaces the old product
// value instead of leaving one that belonged to another NCM.
void TControleProdutoCadastro::PesquisarNCM() {
    TBuscaNCM busca;
    if (BuscarNCM) BuscarNCM(busca);
    if (Trim(busca.Codigo).empty()) return;
    Editar();
    registro_.FieldByName("NCM").SetAsString(busca.Codigo);
    registro_.FieldByName("EXTIPI").SetAsString(busca.ExTIPI);
    registro_.FieldByName("CEST").SetAsString(busca.CEST);
}

void TControleProdutoCadastro::PesquisarCEST() {
    const std::string cest = BuscarCEST ? BuscarCEST() : std::string();
    if (cest.empty()) return;
    Editar();
    registro_.FieldByName("CEST").SetAsString(cest);
}

void TControleProdutoCadastro::VerificarGTIN(const std::string& textoGTIN) {
    // A product without a barcode is allowed (the NFC-e writes "SEM GTIN"
    // for it): only a typed GTIN is checked.
    if (Trim(textoGTIN).empty()) return;
    // The text is passed untrimmed; Trim above only decides whether something was typed. An empty
    // answer means the GTIN passed.
    const std::string erro = ChecarGTIN(textoGTIN);
    if (erro.empty()) return;
    if (FocarGTIN) FocarGTIN();
    throw EDatabaseError(erro);
}

// A failed GTIN raises before cadastro_.Ok() is reached, so nothing is saved and the row stays as
// it was.
TResultadoModal TControleProdutoCadastro::Salvar(const std::string& textoGTIN) {
    VerificarGTIN(textoGTIN);
    return cadastro_.Ok();
}

}  // namespace pdv
