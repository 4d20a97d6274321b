// The tax authority's rejection rules, run locally on one NF-e or NFC-e
// before it is sent, so that the operator sees the reason at once. Reads the
// document and the given settings; changes nothing.
#pragma once

#include <string>
#include <vector>

#include "fiscal_core/pcn_conversao.h"
#include "nfe_model/pcn_nfe.h"
#include "platform/data_hora.h"

namespace pdv {

// What the rules take from the component's configuration and the clock.
struct TParametrosRegrasNFe {
    TpcnTipoAmbiente Ambiente = TpcnTipoAmbiente::taHomologacao;  // WebServices.Ambiente
    int UFCodigo = 0;                                             // WebServices.UFCodigo
    TpcnTipoEmissao FormaEmissao = TpcnTipoEmissao::teNormal;     // Geral.FormaEmissao
    TDateTime Agora;                                              // the check moment (UTC), read once
};

// One message ("code-Rejeição: text") per failed rule, in the order the rules
// ran; empty when the document passes every rule.
std::vector<std::string> ValidarRegrasNegocioNFe(const TNFe& nfe, const TParametrosRegrasNFe& parametros);

}  // namespace pdv
