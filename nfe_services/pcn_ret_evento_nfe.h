// The tax authority's answer to an event batch (retEnvEvento, or one
// retEvento), with the event itself when the text is an authorised-event
// document: what the event client, the situation query and the stored
// events are read with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_leitor.h"
#include "fiscal_core/pcn_signature.h"
#include "nfe_services/pcn_inf_evento.h"
#include "platform/collection.h"
#include "platform/data_hora.h"

namespace pdv {

class TRetchNFePendCollectionItem {
  public:
    std::string ChavePend;
};
using TRetchNFePendCollection = TCollection<TRetchNFePendCollectionItem>;

// The answer to one event.
class TRetInfEvento {
  public:
    std::string Id;
    // Set by the event client.
    std::string NomeArquivo;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    std::string chNFe;
    TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
    std::string xEvento;
    int nSeqEvento = 0;
    // The recipient's CNPJ or CPF.
    std::string CNPJDest;
    std::string emailDest;
    int cOrgaoAutor = 0;
    // The wall time written, and the UTC offset written with it.
    TDateTime dhRegEvento;
    std::optional<int> dhRegEventoOffsetMinutos;
    // The event's protocol.
    std::string nProt;
    TRetchNFePendCollection chNFePend;
    // The answer's infEvento as read; the event client puts the assembled
    // authorised-event document here.
    std::string XML;
};

class TRetInfEventoCollectionItem {
  public:
    TRetInfEvento RetInfEvento;
};
using TRetInfEventoCollection = TCollection<TRetInfEventoCollectionItem>;

class TRetEventoNFe {
  public:
    TRetEventoNFe();

    // The batch number, carried whole (it outgrows 32 bits).
    std::int64_t idLote = 0;
    std::string versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    // Its Arquivo is the text read.
    TLeitor Leitor;
    int cStat = 0;
    int cOrgao = 0;
    std::string xMotivo;
    TRetInfEventoCollection retEvento;
    // The event of an evento element, with its signature values (the URI
    // without its "#").
    TInfEvento InfEvento;
    TSignature signature;
    // Not filled by the reader.
    std::string XML;

    // Reads Leitor.Arquivo: the evento element when there is one (the result
    // is true from there), then the answer group retEnvEvento, else
    // retEvento, with one record per infEvento. Never raises: a value that
    // does not convert ends the reading with false, keeping what was read.
    bool LerXml();
};

}  // namespace pdv
