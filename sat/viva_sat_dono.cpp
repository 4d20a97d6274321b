/*
 * Checks that a component implements the owner interface; a null owner is refused too.
 */
#include "sat/viva_sat_dono.h"

#include "sat/viva_sat_erro.h"

namespace pdv {

IVIVaSATDono& ExigirDonoSAT(TVIVaComponent* AOwner, const char* mensagem) {
    auto* dono = dynamic_cast<IVIVaSATDono*>(AOwner);
    if (!dono) throw EVIVaSATErro(mensagem);
    return *dono;
}

}  // namespace pdv
