/*
 * Loads the amounts of one cash opening from the view, works out its balance and hands the record
 * to the text builders for printing. The day print reloads the record from the database first,
 * while the period print uses the amounts already in it, so its caller has to fill them
 * beforehand. Both prints end in ImprimirTextoCaixa.
 */
#include "app/core/caixa/caixa_resumo_record.h"

#include "app/core/caixa/textos_caixa.h"
#include "app/core/dados/datamodule_conexao.h"
#include "app/core/dados/query.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

Currency SaldoDoCaixa(const Currency& suprimento, const Currency& recebido, const Currency& troco,
                      const Currency& sangria) {
    // A supply of 100.00, 250.00 received, 20.00 of change and a withdrawal of 80.00 give 250.00.
    // Sales and discount take no part.
    return suprimento + recebido - troco - sangria;
}

void TCaixaResumoRecord::GetCaixaResumoById(int AId_Caixa_Movimento) {
    // Cleared before the query, so a missing row or a failing query leaves no amounts of an
    // earlier opening behind.
    Clear();
    TQuery q(dtmConnection->ADConexaoBD);
    q.SetSQL(
        "select SITUACAO, VL_RECEBIDO, VL_VENDAS, VL_DESCONTO, VL_TROCO, VL_SUPRIMENTO, VL_SANGRIA "
        "from VW_RESUMO_CAIXA where ID_CAIXA_MOVIMENTO = :ID_CAIXA_MOVIMENTO");
    q.ParamByName("ID_CAIXA_MOVIMENTO") = AId_Caixa_Movimento;
    q.Open();
    if (q.IsEmpty()) return;
    Situacao = Trim(q.FieldByName("SITUACAO").AsString());
    Vl_Recebido = q.FieldByName("VL_RECEBIDO").AsCurrency();
    Vl_Vendas = q.FieldByName("VL_VENDAS").AsCurrency();
    Vl_Desconto = q.FieldByName("VL_DESCONTO").AsCurrency();
    Vl_Troco = q.FieldByName("VL_TROCO").AsCurrency();
    Vl_Suprimento = q.FieldByName("VL_SUPRIMENTO").AsCurrency();
    Vl_Sangria = q.FieldByName("VL_SANGRIA").AsCurrency();
    Vl_Saldo = SaldoDoCaixa(Vl_Suprimento, Vl_Recebido, Vl_Troco, Vl_Sangria);
}

void TCaixaResumoRecord::ImprimirResumoDeCaixa(const TCaixaMovRecord& caixa) {
    GetCaixaResumoById(caixa.Id_Caixa_Movimento);
    ImprimirTextoCaixa(
        TextoResumoDeCaixa(Agora(), {caixa.Id_Caixa, caixa.Nome_Operador, caixa.Id_Turno}, *this));
}

void TCaixaResumoRecord::ImprimirResumoTotalDeCaixa(TDateTime AData_I, TDateTime AData_F, int AId_Caixa,
                                                    const std::string& ANome_Operador) {
    ImprimirTextoCaixa(TextoResumoPeriodo(AData_I, AData_F, AId_Caixa, ANome_Operador, *this));
}

}  // namespace pdv
