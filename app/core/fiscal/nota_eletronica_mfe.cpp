// The fiscal data module's part in the MF-e card payments: the Integrador's
// liveness check.
#include "app/core/fiscal/nota_eletronica.h"
#include "app/core/tef/mfe_pagamento.h"
#include "sat/viva_sat.h"

namespace pdv {

bool TdtmNotaEletronica::IsIntegradorAtivo() {
    if (!FSAT) return false;
    TVIVaSAT& sat = FSAT->VIVaSAT();
    // The query goes through the SAT component, which only the SAT set-up
    // starts: on an NFC-e terminal it would always fail as not started, and
    // no sale could ever be opened. The MF-e model's start needs no device.
    if (FTipoAplicativo == TTipoAplicativo::tpaNFce &&
        !(sat.Inicializado() && sat.Modelo() == TVIVaSATModelo::mfe_Integrador_XML)) {
        try {
            FSAT->DesInicializar();
            FSAT->Integrador(true);
            FSAT->Modelo(TVIVaSATModelo::mfe_Integrador_XML);
            FSAT->Inicializar();
        } catch (const std::exception&) {
            return false;
        }
    }
    if (!sat.Integrador()) return false;
    return pdv::IsIntegradorAtivo([&sat] { sat.ConsultarSAT(); }, *sat.Integrador());
}

}  // namespace pdv
