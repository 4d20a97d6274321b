// The read-only providers of the look-up lists and search dialogs, on the
// main link. The searches of other units add theirs beside these.
#pragma once

#include "app/core/dados/datamodule_conexao.h"

namespace pdv {

class TdtmBuscas {
  public:
    explicit TdtmBuscas(TdtmConnection& conexao);
    ~TdtmBuscas();
    TdtmBuscas(const TdtmBuscas&) = delete;
    TdtmBuscas& operator=(const TdtmBuscas&) = delete;

    TDataSetProvider dspCidade, dspUF, dspCRT, dspCFOP, dspOrigem, dspCST, dspCstPis, dspCstCofins,
        dspUnidade, dspInutilizacao, dspFormasPagto, dspIBPT, dspCEST, dspPOS;
    // The back-office customer and product searches: one parameter, PESQUISA,
    // the LIKE pattern the text must be contained in (see AbrirBuscaContendo).
    TDataSetProvider dspPessoa, dspProduto;
};

// The process-wide instance while it exists.
extern TdtmBuscas* dtmBuscas;

// Adds to a list of cities (closed) the calculated CIDADE_UF, "name - state",
// as the city choosers show them.
void AdicionarCidadeUF(TDataSet& cidades);

}  // namespace pdv
