// State registration (IE) rules: one table of every state's formats and one
// engine that applies any row of it; and the display masks.
#pragma once

#include <string>

namespace pdv {

struct TResultadoIE {
    std::string msgErro;          // empty when valid
    std::string digitoCalculado;  // the last check digit computed
};

// The state registration rule of the validator. `docto` is the cleaned
// registration (upper-cased, trimmed); BA, MT and AjustarTamanho may pad it.
TResultadoIE ValidarInscricaoEstadual(std::string& docto, const std::string& uf, bool ajustarTamanho,
                                      bool exibeDigitoCorreto);

// "*" positions by the UF and the length of the registration as passed.
std::string MascaraInscricaoEstadual(const std::string& ie, const std::string& uf);

}  // namespace pdv
