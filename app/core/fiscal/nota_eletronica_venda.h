// The fiscal data module as the sale screen and the payment wizard reach
// it: its application set-up, the MF-e routing, issuing and the settling of
// a document an open sale may already hold.
#pragma once

#include "app/core/fiscal/nota_eletronica.h"
#include "app/core/venda/venda_pagamento_servicos.h"
#include "app/core/venda/venda_servicos.h"

namespace pdv {

// Passes each call of the sale screen unchanged to the fiscal data module and keeps no state of
// its own. It holds only a reference, so the module must outlive this object.
class TFiscalVendaNotaEletronica : public IFiscalVenda {
  public:
    explicit TFiscalVendaNotaEletronica(TdtmNotaEletronica& modulo) : FModulo(modulo) {}
    void ConfigurarAplicativo() override { FModulo.ConfigurarAplicativo(); }
    bool UsaIntegradorCE() override { return FModulo.UsaIntegradorCE(); }
    bool DocumentoEmAberto(int serie, int numero) override {
        return FModulo.DocumentoEmAberto(serie, numero);
    }
    TAcertoDocumento AcertarDocumentoEmAberto(int serie, int numero) override {
        return FModulo.AcertarDocumentoEmAberto(serie, numero);
    }
    bool IsIntegradorAtivo() override { return FModulo.IsIntegradorAtivo(); }

  private:
    TdtmNotaEletronica& FModulo;
};

// The same kind of pass-through for the payment wizard. Its open-document check and settlement go
// to the same module methods as the sale screen's, so both get their answer from one place.
// EnviarNFCe and EnviarCFe return nothing, so a caller learns of a failure only through whatever
// the module raises or shows.
class TFiscalPagamentoNotaEletronica : public IFiscalPagamento {
  public:
    explicit TFiscalPagamentoNotaEletronica(TdtmNotaEletronica& modulo) : FModulo(modulo) {}
    TTipoAplicativo TipoAplicativo() override { return FModulo.TipoAplicativo(); }
    bool UsaIntegradorCE() override { return FModulo.UsaIntegradorCE(); }
    void EnviarNFCe(int serie, int numero) override { FModulo.EnviarNFCe(serie, numero); }
    void EnviarCFe(int serie, int numero) override { FModulo.EnviarCFe(serie, numero); }
    bool DocumentoEmAberto(int serie, int numero) override {
        return FModulo.DocumentoEmAberto(serie, numero);
    }
    TAcertoDocumento AcertarDocumentoEmAberto(int serie, int numero) override {
        return FModulo.AcertarDocumentoEmAberto(serie, numero);
    }
    // Hands over a raw pointer that this class neither keeps nor frees; its lifetime is a matter
    // between the caller and the module.
    void DefinirStatusVenda(IStatusVenda* status) override { FModulo.DefinirStatusVenda(status); }

  private:
    TdtmNotaEletronica& FModulo;
};

}  // namespace pdv
