// Helpers shared by every fiscal layout writer and reader: the state table,
// code checks, access-key readers, text and XML helpers and the date-time
// offset of a document's state.
#pragma once

#include <string>

namespace pdv {

// One state of the national statistics institute's table.
struct TEstadoUF {
    const char* sigla;
    int codigo;
    const char* fusoPadrao;  // standard UTC offset, "-03:00"
    bool horarioVerao;       // observed the Brazilian daylight-saving season
};

// The 27 states, alphabetical by state name.
const TEstadoUF* EstadosUF();
constexpr int QuantidadeEstadosUF = 27;

// "DF" for 90 and 91; "" for any code UFCodigoValido refuses.
std::string UFCodigoParaSigla(int codigo);
// Case-sensitive; 0 for "EX" and for anything not in the table.
int UFSiglaParaCodigo(const std::string& sigla);
bool UFCodigoValido(int codigo);
// The 27 abbreviations and "EX".
bool UFSiglaValida(const std::string& sigla);

}  // namespace pdv
