// One NF-e event as the batch, the answer reader and the receipt printer see
// it: who registers what against which document, with the detail of each
// event type (correction, cancellation, manifestation, EPEC, extension).
#pragma once

#include <optional>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_conversao_nfe.h"
#include "platform/collection.h"
#include "platform/data_hora.h"
#include "platform/fixed.h"

namespace pdv {

// The condition of use a correction letter carries, as the event schema pins it.
extern const char* const kCondicaoUsoCCe;

// The recipient of an EPEC.
class TDestinatario {
  public:
    std::string UF;
    std::string CNPJCPF;
    std::string idEstrangeiro;
    std::string IE;
};

// An item of an extension request.
class TitemPedidoCollectionItem {
  public:
    Currency qtdeItem;
    int numItem = 0;
};
using TitemPedidoCollection = TCollection<TitemPedidoCollectionItem>;

class TDetEvento {
  public:
    // Not written: the batch writer takes the batch version and the type's description.
    std::string versao;
    std::string descEvento;
    std::string xCorrecao;
    // Assigning stores the value, the fixed condition of use when it is
    // empty; a detail never assigned keeps an empty one.
    const std::string& xCondUso() const { return FxCondUso; }
    void SetxCondUso(const std::string& AValue);
    // The document's authorisation protocol.
    std::string nProt;
    std::string xJust;
    int cOrgaoAutor = 0;
    TpcnTipoAutor tpAutor = TpcnTipoAutor::taEmpresaEmitente;
    std::string verAplic;
    TDateTime dhEmi;  // its offset as dhEvento's
    std::optional<int> dhEmiOffsetMinutos;
    TpcnTipoNFe tpNF = TpcnTipoNFe::tnEntrada;
    std::string IE;
    TDestinatario dest;
    Currency vNF;
    Currency vICMS;
    Currency vST;
    TitemPedidoCollection itemPedido;
    std::string idPedidoCancelado;

  private:
    std::string FxCondUso;
};

class TInfEvento {
  public:
    // Rewritten by the batch writer.
    std::string id;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    // The author's CNPJ or CPF, punctuation allowed.
    std::string CNPJ;
    // The stored code, else the first two digits of the key (0 when they
    // are not a number).
    int cOrgao() const;
    void SetcOrgao(int AValue) { FcOrgao = AValue; }
    std::string chNFe;
    // The wall time; a read event keeps the UTC offset it was written with.
    TDateTime dhEvento;
    std::optional<int> dhEventoOffsetMinutos;
    TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
    int nSeqEvento = 0;
    // As read or given; the batch writer does not write it.
    std::string versaoEvento;
    TDetEvento detEvento;

    // The short description of the type, without accents ("Cancelamento");
    // empty for the types without one.
    std::string DescEvento() const;
    // The six-digit code of the type; empty when it has none.
    std::string TipoEvento() const;
    // The long description of a type ("CANCELAMENTO DE NF-e"); "Não
    // Definido" for the types without one.
    static std::string DescricaoTipoEvento(TpcnTpEvento TipoEvento);

  private:
    int FcOrgao = 0;
};

}  // namespace pdv
