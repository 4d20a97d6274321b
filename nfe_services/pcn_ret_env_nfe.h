// The answer of the batch authorisation in its asynchronous form
// (retEnviNFe with infRec): the receipt that the receipt query follows. The
// synchronous form, which carries protNFe, is read by the situation reader.
#pragma once

#include <optional>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_leitor.h"
#include "platform/data_hora.h"

namespace pdv {

class TInfREC {
  public:
    std::string nRec;    // the receipt number
    TDateTime dhRecbto;  // the wall time written in the answer
    std::optional<int> dhRecbtoOffsetMinutos;
    int tMed = 0;
};

class TretEnvNFe {
  public:
    TLeitor Leitor;
    std::string versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;  // 103: batch received, follow infRec.nRec
    std::string xMotivo;
    int cUF = 0;
    TInfREC infRec;

    // Reads Leitor.Arquivo; false, never an exception, when the root is
    // missing or a value does not convert (what was read before stays).
    bool LerXml();
};

}  // namespace pdv
