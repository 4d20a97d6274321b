/*
 * Writes a batch of correction letters as one envEvento, with one evento per item of Evento, and
 * names the file after the batch number. The evento helpers open the nested groups and write the
 * common event fields; the loop adds the letter's own fields and closes what was opened.
 */
#include "nfe_services/pcn_cce_nfe.h"

#include "nfe_services/pcn_evento_escrita.h"
#include "nfe_services/pcn_inf_evento.h"

namespace pdv {

namespace pcnCCeNFe {

void TDetEvento::SetxCondUso(const std::string& AValue) {
    FxCondUso = AValue.empty() ? kCondicaoUsoCCe : AValue;
}

}  // namespace pcnCCeNFe

bool TCCeNFe::GerarXML() {
    using enum TpcnTipoCampo;
    evento::AbrirLote(Gerador, Versao, idLote);
    for (auto& item : Evento) {
        pcnCCeNFe::TInfEvento& e = item.InfEvento;
        // Always a correction letter's, whatever tpEvento holds.
        e.id = evento::Identificador("110110", e.chNFe, e.nSeqEvento);
        evento::AbrirEvento(Gerador, Versao,
                            {e.id, e.cOrgao, e.tpAmb, e.CNPJ, e.chNFe, e.dhEvento, std::nullopt,
                             std::to_string(e.tpEvento), e.nSeqEvento, e.versaoEvento},
                            "ID de carta de correção inválido");
        Gerador.wCampo(tcStr, "HP19", "descEvento", 5, 60, 1, e.detEvento.descEvento);
        Gerador.wCampo(tcStr, "HP20", "xCorrecao", 15, 1000, 1, e.detEvento.xCorrecao);
        Gerador.wCampo(tcStr, "HP20a", "xCondUso", 1, 5000, 1, e.detEvento.xCondUso());
        // detEvento, infEvento and evento were opened inside AbrirEvento. They close innermost
        // first, once per event, while envEvento stays open until the loop ends.
        Gerador.wGrupo("/detEvento");
        Gerador.wGrupo("/infEvento");
        Gerador.wGrupo("/evento");
    }
    Gerador.wGrupo("/envEvento");
    return Gerador.ListaDeAlertas.empty();
}

std::string TCCeNFe::ObterNomeArquivo() const { return std::to_string(idLote) + "-cce.xml"; }

}  // namespace pdv
