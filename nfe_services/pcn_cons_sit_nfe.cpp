/*
 * Queries one document by its access key and splits the answer into protocol, cancellation and
 * events. TRetConsSitNFe reads the root's fields first, and cStat then decides which of the first
 * two parts are read, while events are looked for under any status. Each part is a fresh level 1
 * extraction from the same text, and each event is handed to a reader of its own.
 */
#include "nfe_services/pcn_cons_sit_nfe.h"

#include <exception>

#include "nfe_model/pcn_nfe_r.h"
#include "nfe_services/pcn_mensagem.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// The statuses whose answer carries the document's protNFe.
bool StatusComProtocolo(int cStat) {
    // This list is wider than the voided statuses: 100 and 110 lead only to the protocol, while
    // 101, 151 and 155 lead to the protocol and the cancellation data.
    switch (cStat) {
        case 100:
        case 101:
        case 104:
        case 110:
        case 150:
        case 151:
        case 155:
        case 301:
        case 302:
        case 303:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool TConsSitNFe::GerarXML() {
    using enum TpcnTipoCampo;
    mensagem::AbrirRaiz(Gerador, "consSitNFe", Versao);
    Gerador.wCampo(tcStr, "EP03", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb),
                   "Identificação do Ambiente");
    Gerador.wCampo(tcStr, "EP04", "xServ", 9, 9, 1, "CONSULTAR", "Descrição do serviço");
    Gerador.wCampo(tcEsp, "EP05", "chNFe", 44, 44, 1, chNFe, "Chave da NFe");
    Gerador.wGrupo("/consSitNFe");
    return Gerador.ListaDeAlertas.empty();
}

std::string TConsSitNFe::ObterNomeArquivo() const { return ExtrairDigitos(chNFe) + "-ped-sit.xml"; }

bool TRetCancNFe::LerXml() {
    try {
        if (Leitor.rExtrai(1, "infCanc").empty()) return false;
        LerCabecalho(Leitor);
        // Under any other status the key, time and protocol keep the values they had, and the
        // method still returns true.
        if (mensagem::StatusCancelada(cStat)) {
            chNFE = Leitor.Texto("chNFe");
            LerRecebimento(Leitor);
            nProt = Leitor.Texto("nProt");
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TRetConsSitNFe::LerXml() {
    try {
        if (Leitor.rExtrai(1, "retConsSitNFe").empty()) return false;
        LerCabecalho(Leitor);
        nRec = Leitor.Texto("nRec");
        LerRecebimento(Leitor);
        chNfe = Leitor.Texto("chNFe");

        if (StatusComProtocolo(cStat)) {
            std::string prot = Leitor.rExtrai(1, "protNFe");
            if (!prot.empty()) {
                // Cut from the text as received: nothing decoded, nothing trimmed inside.
                XMLprotNFe = std::move(prot);
                if (!Leitor.rExtrai(2, "infProt").empty()) LerInfProt(Leitor, protNFe);
            }
        }

        // Cleared before the test so that a status from an earlier answer cannot pass for this
        // one's. Zero afterwards means no cancellation status was read; the other fields of
        // retCancNFe are not reset.
        retCancNFe.cStat = 0;
        if (mensagem::StatusCancelada(cStat) && !Leitor.rExtrai(1, "infCanc").empty()) {
            // The group was extracted by this object's Leitor, not by the one inside retCancNFe,
            // so the fields are copied here instead of calling its LerXml.
            retCancNFe.tpAmb = Leitor.Codigo(TextoParaTipoAmbiente, "tpAmb");
            retCancNFe.verAplic = Leitor.Texto("verAplic");
            retCancNFe.cStat = Leitor.Inteiro("cStat");
            retCancNFe.xMotivo = Leitor.Texto("xMotivo");
            retCancNFe.cUF = Leitor.Inteiro("cUF");
            retCancNFe.chNFE = Leitor.Texto("chNFe");
            retCancNFe.LerRecebimento(Leitor);
            retCancNFe.nProt = Leitor.Texto("nProt");
        }

        // Reached only when the parts above were read without an exception; after a failure there,
        // the events of the earlier answer remain.
        procEventoNFe.Clear();
        for (int i = 1;; ++i) {
            std::string procEvento = Leitor.rExtrai(1, "procEventoNFe", "", i);
            if (procEvento.empty()) break;
            TRetEventoNFe& evento = procEventoNFe.Add().RetEventoNFe;
            // The reader gets its copy first, because the next line moves the text away and leaves
            // procEvento unusable.
            evento.Leitor.Arquivo = procEvento;
            evento.XML = std::move(procEvento);
            evento.LerXml();
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv
