/*
 * Queries the result of a batch by its receipt number and collects the protocols from the answer.
 * The header is read first, because its cStat decides whether the protocols are looked for at all.
 */
#include "nfe_services/pcn_cons_reci_nfe.h"

#include <exception>

#include "nfe_model/pcn_nfe_r.h"
#include "nfe_services/pcn_mensagem.h"
#include "platform/texto.h"

namespace pdv {

bool TConsReciNFe::GerarXML() {
    using enum TpcnTipoCampo;
    mensagem::AbrirRaiz(Gerador, "consReciNFe", Versao);
    Gerador.wCampo(tcStr, "BP03", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb),
                   "Identificação do Ambiente");
    Gerador.wCampo(tcEsp, "BP04", "nRec", 15, 15, 1, nRec, "Numero do recibo");
    Gerador.wGrupo("/consReciNFe");
    return Gerador.ListaDeAlertas.empty();
}

std::string TConsReciNFe::ObterNomeArquivo() const { return ExtrairDigitos(nRec) + "-ped-rec.xml"; }

bool TRetConsReciNFe::LerXML() {
    try {
        if (Leitor.rExtrai(1, "retConsReciNFe").empty()) return false;
        LerCabecalho(Leitor);
        nRec = Leitor.Texto("nRec");
        cMsg = Leitor.Inteiro("cMsg");
        xMsg = Leitor.Texto("xMsg");
        // With another status ProtNFe is left as it was. The root's fields must be read before
        // this point, since each level 1 extraction below replaces the reader's group.
        if (cStat == 104) {
            for (int i = 1;; ++i) {
                // Cut from the text as received: nothing decoded, nothing trimmed inside.
                std::string protNFe = Leitor.rExtrai(1, "protNFe", "", i);
                if (protNFe.empty()) break;
                TProtNFeCollectionItem& item = ProtNFe.Add();
                item.XMLprotNFe = std::move(protNFe);
                // Level 2 searches inside the protNFe just extracted, so the fields belong to this
                // item. Without an infProt the item still keeps its XML.
                if (!Leitor.rExtrai(2, "infProt").empty()) LerInfProt(Leitor, item);
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv
