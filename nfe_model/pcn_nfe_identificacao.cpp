#include "nfe_model/pcn_nfe_identificacao.h"

#include "platform/versao.h"

namespace pdv {

std::string TInfNFe::VersaoStr() const {
    // Through whole hundredths: "#0.00" with "." under any locale.
    return "versao=\"" + CentesimosParaVersao(VersaoParaCentesimos(ObterVersao())) + "\"";
}

}  // namespace pdv
