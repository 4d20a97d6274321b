// TRedeW: writes a TRede as the device's "config" document. Problems of
// content become alert lines in Gerador.ListaDeAlertas.
#pragma once

#include "fiscal_core/pcn_gerador.h"
#include "sat/pcn_rede.h"

namespace pdv {

class TRedeW {
  public:
    // The model is not owned.
    explicit TRedeW(TRede& ARede) : FRede(ARede) {}

    TGerador& Gerador() { return FGerador; }
    TRede& Rede() { return FRede; }
    TGeradorOpcoes& Opcoes() { return FGerador.Opcoes; }

    // The document, declaration first, in Gerador().ArquivoFormatoXML; true
    // when no alert was raised.
    bool GerarXml();

  private:
    TGerador FGerador;
    TRede& FRede;
};

}  // namespace pdv
