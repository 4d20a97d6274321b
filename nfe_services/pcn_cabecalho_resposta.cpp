/*
 * Fills the shared answer fields from the group the reader last extracted, so callers select that
 * group first and handle any conversion exception themselves.
 */
#include "nfe_services/pcn_cabecalho_resposta.h"

namespace pdv {

void TCabecalhoResposta::LerCabecalho(TLeitor& Leitor) {
    versao = Leitor.Versao();
    tpAmb = Leitor.Codigo(TextoParaTipoAmbiente, "tpAmb");
    verAplic = Leitor.Texto("verAplic");
    cStat = Leitor.Inteiro("cStat");
    xMotivo = Leitor.Texto("xMotivo");
    cUF = Leitor.Inteiro("cUF");
}

void TRecebimentoResposta::LerRecebimento(TLeitor& Leitor) {
    Leitor.DataHora("dhRecbto", dhRecbto, dhRecbtoOffsetMinutos);
}

}  // namespace pdv
