// The response of the V&SPague client: the service's "transacao_..."
// parameters kept in Conteudo under their own names (values in readable
// escaped form), beside the 027/899 lines of the cycle, and mapped to the
// response's properties.
#pragma once

#include <string>

#include "tef/tefd_resp.h"

namespace pdv {

class TVIVaTEFDRespVeSPague : public TVIVaTEFDResp {
  public:
    bool ObterTransacaoAprovada() override { return true; }
    void ConteudoToProperty() override;
    // Stores one answer parameter (its value as the frame holds it) as the
    // line PalavraChave + " = " + value; an empty value leaves no line.
    void GravaInformacao(const std::string& PalavraChave, const std::string& Informacao);
};

}  // namespace pdv
