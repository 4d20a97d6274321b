// The cash summary of one cash opening, read from the database view
// VW_RESUMO_CAIXA: what was received, sold, discounted, given as change,
// supplied and withdrawn, and the resulting cash balance.
#pragma once

#include <string>

#include "app/core/caixa/caixa_mov_record.h"
#include "platform/data_hora.h"
#include "platform/fixed.h"

namespace pdv {

struct TCaixaResumoRecord {
    std::string Situacao;
    Currency Vl_Recebido, Vl_Vendas, Vl_Desconto, Vl_Troco, Vl_Suprimento, Vl_Sangria;
    // Vl_Suprimento + Vl_Recebido - Vl_Troco - Vl_Sangria.
    Currency Vl_Saldo;

    // Empty situation, every amount 0.
    void Clear() { *this = TCaixaResumoRecord(); }
    // The view's row of that cash opening; the record stays cleared when
    // there is none.
    void GetCaixaResumoById(int AId_Caixa_Movimento);
    // Loads the summary of `caixa` (its id, register, shift and operator
    // name) and prints the day summary.
    void ImprimirResumoDeCaixa(const TCaixaMovRecord& caixa);
    // Prints the period summary of the record's values, filled by the caller,
    // for the register, the operator name and the two dates.
    void ImprimirResumoTotalDeCaixa(TDateTime AData_I, TDateTime AData_F, int AId_Caixa,
                                    const std::string& ANome_Operador);
};

// The balance of a summary's amounts.
Currency SaldoDoCaixa(const Currency& suprimento, const Currency& recebido, const Currency& troco,
                      const Currency& sangria);

}  // namespace pdv
