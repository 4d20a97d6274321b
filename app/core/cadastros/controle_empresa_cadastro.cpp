/*
 * Prepares the datasets behind the company form and offers two stand-alone readers of the company
 * table. The constructor opens the look-up lists first, then attaches the handlers and the look-up
 * field to the company dataset before opening it.
 */
#include "app/core/cadastros/controle_empresa_cadastro.h"

#include "app/core/aplicacao/form_basico.h"
#include "app/core/dados/datamodule_buscas.h"

namespace pdv {

TControleEmpresaCadastro::TControleEmpresaCadastro() {
    cdsCidades.SetProvider(dtmBuscas->dspCidade);
    AdicionarCidadeUF(cdsCidades);
    cdsCRT.SetProvider(dtmBuscas->dspCRT);
    cdsUF.SetProvider(dtmBuscas->dspUF);
    for (TClientDataSet* ds : {&cdsCidades, &cdsCRT, &cdsUF}) {
        ds->ReadOnly = true;
        ds->Open();
    }
    cdsEmpresa.SetProvider(dtmConnection->dspEmpresa);
    cdsEmpresa.Ajustes.Campo("ID_EMPRESA").DisplayLabel = "Código";
    cdsEmpresa.OnPostError = TratarPostError;
    cdsEmpresa.OnReconcileError = TratarReconciliarErros;
    // Focar is read when a post happens, so the form may assign it after construction.
    cdsEmpresa.BeforePost = [this](TDataSet& ds) { VerificarCamposObrigatorios(ds, Focar); };
    cdsEmpresa.AddLookupField("look_UF", TFieldType::ftString, 2, cdsCidades, "CIDADE", "COD_IBGE", "ID_UF");
    cdsEmpresa.Open();
    if (cdsEmpresa.IsEmpty()) {
        // The row is only pending until the form posts it. CRT 0 does not pass the required-field
        // check, so the operator has to choose one first.
        cdsEmpresa.Append();
        cdsEmpresa.FieldByName("ID_EMPRESA").SetAsInteger(1);
        cdsEmpresa.FieldByName("CRT").SetAsInteger(0);
    }
}

TControleEmpresaCadastro::~TControleEmpresaCadastro() = default;

std::unique_ptr<TQuery> TControleEmpresaCadastro::GetDadosEmpresa(TConexao& conexao) {
    auto q = std::make_unique<TQuery>(conexao, "qryEmpresa");
    q->ReadOnly = true;
    q->SetSQL(
        "select tb_empresa.*, tb_cidade.ID_UF as UF from TB_EMPRESA tb_empresa "
        "inner join TB_CIDADE tb_cidade on tb_cidade.COD_IBGE = tb_empresa.CIDADE "
        "inner join TB_UF tb_uf on tb_uf.ID_UF = tb_cidade.ID_UF where tb_empresa.ID_EMPRESA = 1");
    q->Open();
    return q;
}

// Reads without joins, so unlike GetDadosEmpresa it also answers for a company whose city is
// missing.
bool TControleEmpresaCadastro::GetIsEmpresaSimplesNacional(TConexao& conexao) {
    TQuery q(conexao, "qryCRT");
    q.SetSQL("select CRT from TB_EMPRESA order by ID_EMPRESA limit 1");
    q.Open();
    return !q.IsEmpty() && q.FieldByName("CRT").AsInteger() == 1;
}

}  // namespace pdv
