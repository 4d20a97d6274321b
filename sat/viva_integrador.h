// The MF-e Integrador client as the SAT component links it (its Integrador
// property). Only the class stands here so far; the file exchange with the
// Integrador program and the VFP-e messages are added to it later.
#pragma once

#include "platform/componente.h"

namespace pdv {

class TVIVaIntegrador : public TVIVaComponent {
public:
    explicit TVIVaIntegrador(TVIVaComponent* AOwner = nullptr) : TVIVaComponent(AOwner) {}
};

}  // namespace pdv
