// What issuing a fiscal document uses of the TEF data module: the simulated
// fiscal-printer state, the MF-e payments' fiscal answers and the vouchers
// left by the sale's card transactions. The null module stands in for a
// terminal without TEF and without the MF-e.
#pragma once

#include "app/core/tef/estado_ecf_simulado.h"

namespace pdv {

class ITefNotaEletronica {
  public:
    virtual ~ITefNotaEletronica() = default;
    virtual void SetEstadoSimuladoEcf(TEstadoEcfSimulado estado) = 0;
    // Tells the payment validator the fiscal answer of each MF-e payment of the sale.
    virtual void MFE_EnviarRespostaFiscalCupom(int serie, int numero) = 0;
    // Prints the vouchers the TEF operations left.
    virtual void ImprimirTEF() = 0;
};

class TTefNotaEletronicaNulo : public ITefNotaEletronica {
  public:
    void SetEstadoSimuladoEcf(TEstadoEcfSimulado) override {}
    void MFE_EnviarRespostaFiscalCupom(int, int) override {}
    void ImprimirTEF() override {}
};

}  // namespace pdv
