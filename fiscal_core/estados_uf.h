// The table of the 27 states by the national statistics institute's codes,
// and the conversions between a state's code and its abbreviation.
#pragma once

#include <string>

namespace pdv {

// One state of the table.
struct TEstadoUF {
    const char* sigla;
    int codigo;
    const char* fusoPadrao;  // standard UTC offset, "-03:00"
    bool horarioVerao;       // observed the Brazilian daylight-saving season
};

// The 27 states, alphabetical by state name.
constexpr int QuantidadeEstadosUF = 27;
const TEstadoUF* EstadosUF();
// The row of an abbreviation (case-sensitive), nullptr when none.
const TEstadoUF* EstadoPorSigla(const std::string& sigla);

// "DF" for 90 and 91; "" for any code UFCodigoValido refuses.
std::string UFCodigoParaSigla(int codigo);
// Case-sensitive; 0 for "EX" and for anything not in the table.
int UFSiglaParaCodigo(const std::string& sigla);
// The 27 codes, 90 and 91.
bool UFCodigoValido(int codigo);
// The 27 abbreviations and "EX".
bool UFSiglaValida(const std::string& sigla);

}  // namespace pdv
