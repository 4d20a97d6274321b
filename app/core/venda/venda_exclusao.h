// Deleting an open sale with everything that hangs on it, in one
// transaction: its items, payments, order links and header. Its MF-e payment
// rows stay for the validator, each written to the daily log (for a card
// charged on a stand-alone terminal it is the only trace the operator reads),
// and no longer under the sale's number, which the next sale may take.
#pragma once

#include "app/core/venda/repositorio_venda.h"

namespace pdv {

// Locks the header, which must still be open ("A"; otherwise EDatabaseError
// "Não existe venda aberta para cancelar!"), then deletes the sale's rows of
// TB_NFE_ITEM, TB_NFE_PAGAMENTO, TB_NFE_RELAC and TB_NFE, and moves its
// TB_MFE_PAGAMENTO rows to the negative of its number (one log line each:
// payment id, queue id, amount, authorisation code; no card data). All or
// nothing: on a failure everything is rolled back and the error passed on.
// No transaction of the caller may be open on the repository's connection.
void ExcluirVendaAberta(TRepositorioVenda& vendas, int serie, int numero);

}  // namespace pdv
