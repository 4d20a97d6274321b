// The situation query of one document: the consSitNFe request and the
// retConsSitNFe answer with the document's authorisation protocol,
// cancellation data and events; and TRetCancNFe, the cancellation data on
// its own.
#pragma once

#include <optional>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_gerador.h"
#include "fiscal_core/pcn_leitor.h"
#include "nfe_model/pcn_nfe_identificacao.h"
#include "nfe_services/pcn_cabecalho_resposta.h"
#include "nfe_services/pcn_ret_evento_nfe.h"
#include "platform/collection.h"
#include "platform/data_hora.h"

namespace pdv {

class TConsSitNFe {
  public:
    TGerador Gerador;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string chNFe;  // the 44-digit access key
    std::string Versao;

    // Writes the request into Gerador.ArquivoFormatoXML (even with alerts);
    // true when the alert list, which is never cleared, is empty.
    bool GerarXML();
    // The digits of chNFe followed by "-ped-sit.xml".
    std::string ObterNomeArquivo() const;
};

// The cancellation data (infCanc) of a voided document.
class TRetCancNFe : public TCabecalhoResposta, public TRecebimentoResposta {
  public:
    TLeitor Leitor;
    std::string chNFE;
    std::string nProt;

    // Reads the first infCanc of Leitor.Arquivo; the key, time and protocol
    // only for a voided status (101, 151, 155). False, never an exception,
    // when infCanc is missing or a value does not convert.
    bool LerXml();
};

// One event of the document (procEventoNFe) in a situation answer.
class TRetEventoNFeCollectionItem {
  public:
    TRetEventoNFe RetEventoNFe;
};

using TRetEventoNFeCollection = TCollection<TRetEventoNFeCollectionItem>;

class TRetConsSitNFe : public TCabecalhoResposta, public TRecebimentoResposta {
  public:
    TLeitor Leitor;
    std::string chNfe;
    // The protocol fields of protNFe; its other fields are left alone.
    TProcNFe protNFe;
    TRetCancNFe retCancNFe;
    // The events of the last answer read only.
    TRetEventoNFeCollection procEventoNFe;
    std::string nRec;
    // The whole protNFe element byte for byte as received.
    std::string XMLprotNFe;

    // Reads Leitor.Arquivo: the protocol for the statuses that carry one,
    // the cancellation data for a voided one, then the events (how each
    // event reads does not change the result). False, never an exception,
    // when the root is missing or a value does not convert (what was read
    // before stays).
    bool LerXml();
};

}  // namespace pdv
