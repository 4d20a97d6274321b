// The answer of the batch authorisation in its asynchronous form
// (retEnviNFe with infRec): the receipt that the receipt query follows. The
// synchronous form, which carries protNFe, is read by the situation reader.
#pragma once

#include <optional>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_leitor.h"
#include "nfe_services/pcn_cabecalho_resposta.h"
#include "platform/data_hora.h"

namespace pdv {

class TInfREC : public TRecebimentoResposta {
  public:
    std::string nRec;  // the receipt number
    int tMed = 0;
};

// cStat 103: batch received, follow infRec.nRec.
class TretEnvNFe : public TCabecalhoResposta {
  public:
    TLeitor Leitor;
    TInfREC infRec;

    // Reads Leitor.Arquivo; false, never an exception, when the root is
    // missing or a value does not convert (what was read before stays).
    bool LerXml();
};

}  // namespace pdv
