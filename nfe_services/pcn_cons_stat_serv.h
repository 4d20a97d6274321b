// The service-status query: the consStatServ request and the
// retConsStatServ answer.
#pragma once

#include <optional>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_gerador.h"
#include "fiscal_core/pcn_leitor.h"
#include "nfe_services/pcn_cabecalho_resposta.h"
#include "platform/data_hora.h"

namespace pdv {

class TConsStatServ {
  public:
    TGerador Gerador;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    int cUF = 0;  // IBGE state code
    std::string Versao;

    // Writes the request into Gerador.ArquivoFormatoXML (even with alerts);
    // true when the alert list, which is never cleared, is empty.
    bool GerarXML();
    // "yyyymmddhhnnss-ped-sta.xml" of the current local time.
    std::string ObterNomeArquivo() const;
};

class TRetConsStatServ : public TCabecalhoResposta, public TRecebimentoResposta {
  public:
    TLeitor Leitor;
    int tMed = 0;  // the average response time, in seconds
    TDateTime dhRetorno;
    std::optional<int> dhRetornoOffsetMinutos;
    std::string xObs;

    // Reads Leitor.Arquivo; false, never an exception, when the root is
    // missing or a value does not convert (what was read before stays).
    bool LerXml();
};

}  // namespace pdv
