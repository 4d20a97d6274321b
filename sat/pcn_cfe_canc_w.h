// TCFeCancW: writes a TCFeCanc as cancellation XML: the cancellation data
// the application sends to the device, or the whole authorised document.
// Problems of content become alert lines in Gerador.ListaDeAlertas.
#pragma once

#include <string>

#include "fiscal_core/pcn_gerador.h"
#include "sat/pcn_cfe_canc.h"

namespace pdv::pcnCFeCancW {

// The writer's own options (the primitives' are in Gerador.Opcoes).
struct TGeradorOpcoes : TOpcoesEscritorCFe {};

class TCFeCancW {
  public:
    // The model is not owned.
    explicit TCFeCancW(pcnCFeCanc::TCFeCanc& cfeCanc);

    TGerador Gerador;
    pcnCFeCanc::TCFeCanc& CFeCanc;
    TGeradorOpcoes Opcoes;

    // The XML, declaration first, in Gerador.ArquivoFormatoXML; true when no
    // alert was raised.
    bool GerarXml(bool ApenasTagsAplicacao);
    // The identifier's digits followed by "-can-cfe.xml".
    std::string ObterNomeArquivo() const;

  private:
    bool FApenasTagsAplicacao = false;
    bool Completo() const { return !FApenasTagsAplicacao; }
    void GerarIde();
    void GerarEmit();
};

}  // namespace pdv::pcnCFeCancW
