// What the two envEvento writers share (the event batch and the stand-alone
// correction letter): the root, the identifier, the event's head fields and
// the CNPJ-or-CPF rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_gerador.h"
#include "platform/data_hora.h"

namespace pdv::evento {

// The fields of infEvento before detEvento, as each writer sources them.
struct TCabecalho {
    std::string id;
    int cOrgao = 0;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string CNPJ;
    std::string chNFe;
    TDateTime dhEvento;
    std::optional<int> dhEventoOffsetMinutos;  // empty: the authority's state's
    std::string tpEvento;
    int nSeqEvento = 0;
    std::string verEvento;
};

// "ID" + the six-digit code + the digits of the key + the sequence with at
// least two digits: 54 characters for a whole key.
std::string Identificador(const std::string& codigo, const std::string& chNFe, int nSeqEvento);
// "yyyy-mm-ddThh:nn:ss" and the offset kept with the time, else that of the
// authority's state (90 and 91 are "DF", as is no state).
std::string DataHora(TDateTime dataHora, std::optional<int> offsetMinutos, int cOrgao);
// Empties the writer's text and opens envEvento with its idLote.
void AbrirLote(TGerador& g, const std::string& Versao, std::int64_t idLote);
// Opens evento, infEvento and, after the head fields, detEvento; an
// identifier shorter than 54 characters adds the alert `alertaId`.
void AbrirEvento(TGerador& g, const std::string& Versao, const TCabecalho& c, const std::string& alertaId);
// The digits of `documento` under CNPJ (14 digits) or CPF (11), each with
// its check; any other count writes neither.
void CampoCNPJouCPF(TGerador& g, const std::string& idCNPJ, const std::string& idCPF,
                    const std::string& documento);

}  // namespace pdv::evento
