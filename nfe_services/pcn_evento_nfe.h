// The event batch of the NF-e component: its events with their signatures
// and answers, the writer of the envEvento request, and the readers that
// take an event from XML (an event or an authorised-event document) or INI.
#pragma once

#include <cstdint>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_gerador.h"
#include "fiscal_core/pcn_signature.h"
#include "nfe_services/pcn_inf_evento.h"
#include "nfe_services/pcn_ret_evento_nfe.h"
#include "platform/collection.h"

namespace pdv {

class TInfEventoCollectionItem {
  public:
    TInfEvento InfEvento;
    // Written after the event when its URI is filled (the event client signs
    // the written event otherwise).
    TSignature signature;
    // The answer to this event.
    TRetInfEvento RetInfEvento;
};
using TInfEventoCollection = TCollection<TInfEventoCollectionItem>;

class TEventoNFe {
  public:
    // Its text holds the last request written.
    TGerador Gerador;
    // The batch number, carried whole (it outgrows 32 bits).
    std::int64_t idLote = 0;
    TInfEventoCollection Evento;
    // The layout version of envEvento, evento, detEvento and verEvento.
    std::string Versao;

    // Writes the request (also with alerts); true when no alert was raised.
    // Rewrites each event's id.
    bool GerarXML();
    // The file name of a batch by its event type; EventoException for the
    // types without a rule.
    std::string ObterNomeArquivo(TpcnTpEvento tpEvento) const;
    // Append one event read from an event or authorised-event XML, even when
    // the reading fails (false then).
    bool LerXML(const std::string& CaminhoArquivo);
    bool LerXMLFromString(const std::string& AXML);
    // Replaces the events by those of an INI text, or of the file it names
    // (a text without a line break naming an existing file). With CCe every
    // event is a correction letter. A malformed date-time raises.
    bool LerFromIni(const std::string& AIniString, bool CCe = false);
};

}  // namespace pdv
