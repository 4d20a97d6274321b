// The stand-alone batch of correction letters with its own event classes and
// envEvento writer (the component sends correction letters through its event
// batch, copying them from here), and TCartaCorrecao, the component's holder
// of that batch. Its classes share names with the event batch's, hence their
// own namespace.
#pragma once

#include <cstdint>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_gerador.h"
#include "nfe_services/pcn_download_nfe.h"
#include "platform/collection.h"
#include "platform/componente.h"
#include "platform/data_hora.h"

namespace pdv {

namespace pcnCCeNFe {

class TDetEvento {
  public:
    std::string versao;
    std::string descEvento;
    std::string xCorrecao;
    // Assigning stores the value, the fixed condition of use when it is
    // empty; a detail never assigned keeps an empty one.
    const std::string& xCondUso() const { return FxCondUso; }
    void SetxCondUso(const std::string& AValue);

  private:
    std::string FxCondUso;
};

class TInfEvento {
  public:
    std::string id;
    // As stored: no fallback to the key.
    int cOrgao = 0;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string CNPJ;
    std::string chNFe;
    TDateTime dhEvento;
    // The six-digit code itself (110110 for a correction letter).
    int tpEvento = 0;
    int nSeqEvento = 0;
    // Written as verEvento.
    std::string versaoEvento;
    TDetEvento detEvento;
};

class TInfEventoCollectionItem {
  public:
    TInfEvento InfEvento;
};
using TInfEventoCollection = TCollection<TInfEventoCollectionItem>;

}  // namespace pcnCCeNFe

class TCCeNFe {
  public:
    TGerador Gerador;
    // Carried whole, as the event batch's.
    std::int64_t idLote = 0;
    pcnCCeNFe::TInfEventoCollection Evento;
    // The versao of envEvento, evento and detEvento.
    std::string Versao;

    // Writes the request (also with alerts; never a signature); true when no
    // alert was raised. Rewrites each event's id.
    bool GerarXML();
    // idLote + "-cce.xml".
    std::string ObterNomeArquivo() const;
};

// The component's holder of the stand-alone correction letters.
class TCartaCorrecao : public TVIVaComponent {
  public:
    explicit TCartaCorrecao(TVIVaComponent* AOwner = nullptr) : TVIVaComponent(AOwner) {}
    TCCeNFe CCe;
};

// The component's holder of the download request.
class TDownload : public TVIVaComponent {
  public:
    explicit TDownload(TVIVaComponent* AOwner = nullptr) : TVIVaComponent(AOwner) {}
    TDownloadNFe Download;
};

}  // namespace pdv
