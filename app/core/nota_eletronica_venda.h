// The fiscal data module as the sale screen reaches it: its application
// set-up and the MF-e routing. The sale's open-document checks stay those of
// an NFC-e terminal without an issued document until issuing is built.
#pragma once

#include "app/core/datamodule_nota_eletronica.h"
#include "app/core/venda_servicos.h"

namespace pdv {

class TFiscalVendaNotaEletronica : public TFiscalVendaNulo {
  public:
    explicit TFiscalVendaNotaEletronica(TdtmNotaEletronica& modulo) : FModulo(modulo) {}
    void ConfigurarAplicativo() override { FModulo.ConfigurarAplicativo(); }
    bool UsaIntegradorCE() override { return FModulo.UsaIntegradorCE(); }

  private:
    TdtmNotaEletronica& FModulo;
};

}  // namespace pdv
