/*
 * Loads the approximate tax rates of an NCM and exception, either through its own query or from
 * one already open. GetIbptById runs the query and hands the row to CarregarDe, which picks the
 * federal rate by the product's origin.
 */
#include "app/core/cadastros/ibpt_record.h"

#include "app/core/dados/datamodule_conexao.h"
#include "platform/texto.h"

namespace pdv {

// The views must not point into this record's own strings, which Clear replaces before they are
// bound.
void TIBPTRecord::GetIbptById(std::string_view ncm, std::string_view exTipi, int origem) {
    Clear();
    TQuery q(dtmConnection->ADConexaoBD);
    // A table of several kinds for one code gives its first by kind.
    q.SetSQL(kSqlIbptPorCodigo);
    q.ParamByName("NCM") = std::string(ncm);
    q.ParamByName("EXTIPI") = std::string(exTipi);
    q.Open();
    CarregarDe(q, origem);
}

void TIBPTRecord::CarregarDe(const TDataSet& q, int origem) {
    Clear();
    if (q.IsEmpty()) throw EIBPTRecord("NCM não encontrada na tabela IBPT!");
    NCM = Trim(q.FieldByName("ID_CODIGO").AsString());
    EXTIPI = Trim(q.FieldByName("EXTIPI").AsString());
    AliquotaEstadual = q.FieldByName("ALIQ_ESTADUAL").AsCurrency();
    AliquotaMunicipal = q.FieldByName("ALIQ_MUNICIPAL").AsCurrency();
    // Origin 3 reads ALIQ_NACIONAL, while 1 reads ALIQ_IMPORTADO.
    const bool nacional = origem == 0 || origem == 3 || origem == 4 || origem == 5;
    ALiquotaFederal = q.FieldByName(nacional ? "ALIQ_NACIONAL" : "ALIQ_IMPORTADO").AsCurrency();
}

}  // namespace pdv
