// Deleting an open sale with everything that hangs on it, in one
// transaction: its items, payments, order links, MF-e payment rows (each
// written to the daily log first, since for a card charged on a stand-alone
// terminal it is the only trace) and its header.
#pragma once

#include "app/core/conexao.h"

namespace pdv {

// Writes one log line per TB_MFE_PAGAMENTO row of the sale (payment id,
// queue id, amount, authorisation code; no card data) and deletes them, on
// the caller's transaction or on its own.
void ExcluirPagamentosMFeDaVenda(TConexao& conexao, int serie, int numero);

// Locks the header, which must still be open ("A"; otherwise EDatabaseError
// "Não existe venda aberta para cancelar!"), then deletes the sale's rows of
// TB_NFE_ITEM, TB_NFE_PAGAMENTO, TB_NFE_RELAC, TB_MFE_PAGAMENTO and TB_NFE.
// All or nothing: on a failure everything is rolled back and the error
// passed on. No transaction of the caller may be open.
void ExcluirVendaAberta(TConexao& conexao, int serie, int numero);

}  // namespace pdv
