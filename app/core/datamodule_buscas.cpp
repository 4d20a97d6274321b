/*
 * Builds the providers of the lookup lists, all on the same connection and each with a fixed,
 * ordered select, and makes them read-only. A global pointer gives access to the module built
 * last.
 */
#include "app/core/datamodule_buscas.h"

namespace pdv {

TdtmBuscas* dtmBuscas = nullptr;

// CFOP is the one column cast to text; its order by names the table's column through the alias c,
// so sorting uses the stored value and not the cast one.
TdtmBuscas::TdtmBuscas(TdtmConnection& c)
    : dspCidade(c.ADConexaoBD, "dspCidade", "select * from TB_CIDADE order by DESCRICAO"),
      dspUF(c.ADConexaoBD, "dspUF", "select * from TB_UF order by ID_UF"),
      dspCRT(c.ADConexaoBD, "dspCRT", "select * from TB_CRT order by ID_CRT"),
      dspCFOP(c.ADConexaoBD, "dspCFOP",
              "select cast(c.CFOP as char(4)) as CFOP, c.DESCRICAO from TB_CFOP c order by c.CFOP"),
      dspOrigem(c.ADConexaoBD, "dspOrigem", "select * from TB_ORIGEM order by ID_ORIGEM"),
      dspCST(c.ADConexaoBD, "dspCST", "select * from TB_CST order by ID_CST"),
      dspCstPis(c.ADConexaoBD, "dspCstPis", "select * from TB_CSTPIS order by ID_CSTPIS"),
      dspCstCofins(c.ADConexaoBD, "dspCstCofins", "select * from TB_CSTCOFINS order by ID_CSTCOFINS"),
      dspUnidade(c.ADConexaoBD, "dspUnidade", "select * from TB_UNIDADE order by ID_UNIDADE"),
      dspInutilizacao(c.ADConexaoBD, "dspInutilizacao",
                      "select * from TB_NFE_INUTILIZACAO order by ANO, SERIE, NUM_INICIAL, NUM_FINAL"),
      dspFormasPagto(c.ADConexaoBD, "dspFormasPagto", "select * from TB_FORMA_PAGAMENTO order by TIPO") {
    // A provider added to the class must join this list as well, or its ReadOnly is left as
    // constructed.
    for (TDataSetProvider* p : {&dspCidade, &dspUF, &dspCRT, &dspCFOP, &dspOrigem, &dspCST, &dspCstPis,
                                &dspCstCofins, &dspUnidade, &dspInutilizacao, &dspFormasPagto})
        p->ReadOnly = true;
    dtmBuscas = this;
}

TdtmBuscas::~TdtmBuscas() {
    // Another module may have taken the pointer since, and it must then stay.
    if (dtmBuscas == this) dtmBuscas = nullptr;
}

}  // namespace pdv
