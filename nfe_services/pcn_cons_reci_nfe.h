// The receipt query of an asynchronous batch: the consReciNFe request and
// the retConsReciNFe answer with one protocol per document of the batch.
#pragma once

#include <optional>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_gerador.h"
#include "fiscal_core/pcn_leitor.h"
#include "nfe_services/pcn_cabecalho_resposta.h"
#include "platform/collection.h"
#include "platform/data_hora.h"

namespace pdv {

class TConsReciNFe {
  public:
    TGerador Gerador;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string nRec;  // the 15-digit receipt number
    std::string Versao;

    // Writes the request into Gerador.ArquivoFormatoXML (even with alerts);
    // true when the alert list, which is never cleared, is empty.
    bool GerarXML();
    // The digits of nRec followed by "-ped-rec.xml".
    std::string ObterNomeArquivo() const;
};

// One document's authorisation protocol (protNFe) of a receipt answer.
class TProtNFeCollectionItem {
  public:
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    std::string chNFe;
    TDateTime dhRecbto;  // the wall time written in the protocol
    std::optional<int> dhRecbtoOffsetMinutos;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    // The whole protNFe element byte for byte as received, for the
    // authorised document.
    std::string XMLprotNFe;
};

using TProtNFeCollection = TCollection<TProtNFeCollectionItem>;

// cStat 104: processed, the protocols follow.
class TRetConsReciNFe : public TCabecalhoResposta {
  public:
    TLeitor Leitor;
    std::string nRec;
    int cMsg = 0;
    std::string xMsg;
    TProtNFeCollection ProtNFe;

    // Reads Leitor.Arquivo, appending to ProtNFe; false, never an exception,
    // when the root is missing or a value does not convert (what was read
    // before stays).
    bool LerXML();
};

}  // namespace pdv
