// The fields every answer of the tax authority's services opens with, and
// the receipt time most of them carry, each read once and copied whole into
// the service that keeps them.
#pragma once

#include <optional>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_leitor.h"
#include "platform/data_hora.h"

namespace pdv {

struct TCabecalhoResposta {
    std::string versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;

    // From the reader's current group: versao (the root's own attribute),
    // tpAmb, verAplic, cStat, xMotivo and cUF.
    void LerCabecalho(TLeitor& Leitor);
};

// dhRecbto: the wall time written in the answer and the UTC offset written
// with it.
struct TRecebimentoResposta {
    TDateTime dhRecbto;
    std::optional<int> dhRecbtoOffsetMinutos;

    void LerRecebimento(TLeitor& Leitor);
};

}  // namespace pdv
