/*
 * Answers lookups between state codes and abbreviations by walking one constant table, with the
 * special codes and "EX" handled around it. The returned row pointers stay valid for the whole
 * run.
 */
#include "fiscal_core/estados_uf.h"

namespace pdv {

namespace {

// The declared size and the rows must change together: a missing row would be zero-filled, and its
// null abbreviation would break the string comparison in EstadoPorSigla.
const TEstadoUF kEstados[QuantidadeEstadosUF] = {
    {"AC", 12, "-05:00", false}, {"AL", 27, "-03:00", false}, {"AP", 16, "-03:00", false},
    {"AM", 13, "-04:00", false}, {"BA", 29, "-03:00", false}, {"CE", 23, "-03:00", false},
    {"DF", 53, "-03:00", true},  {"ES", 32, "-03:00", true},  {"GO", 52, "-03:00", true},
    {"MA", 21, "-03:00", false}, {"MT", 51, "-04:00", true},  {"MS", 50, "-04:00", true},
    {"MG", 31, "-03:00", true},  {"PA", 15, "-03:00", false}, {"PB", 25, "-03:00", false},
    {"PR", 41, "-03:00", true},  {"PE", 26, "-03:00", false}, {"PI", 22, "-03:00", false},
    {"RJ", 33, "-03:00", true},  {"RN", 24, "-03:00", false}, {"RS", 43, "-03:00", true},
    {"RO", 11, "-04:00", false}, {"RR", 14, "-04:00", false}, {"SC", 42, "-03:00", true},
    {"SP", 35, "-03:00", true},  {"SE", 28, "-03:00", false}, {"TO", 17, "-03:00", false},
};

}  // namespace

const TEstadoUF* EstadosUF() { return kEstados; }

const TEstadoUF* EstadoPorSigla(const std::string& sigla) {
    for (const auto& e : kEstados)
        if (sigla == e.sigla) return &e;
    return nullptr;
}

std::string UFCodigoParaSigla(int codigo) {
    // These two are not in the table, so the round trip is not exact: 91 gives "DF", and "DF"
    // gives 53.
    if (codigo == 90 || codigo == 91) return "DF";
    for (const auto& e : kEstados)
        if (e.codigo == codigo) return e.sigla;
    return {};
}

int UFSiglaParaCodigo(const std::string& sigla) {
    const TEstadoUF* e = EstadoPorSigla(sigla);
    return e ? e->codigo : 0;
}

bool UFCodigoValido(int codigo) { return !UFCodigoParaSigla(codigo).empty(); }

// "EX" passes here although UFSiglaParaCodigo gives 0 for it, so a valid abbreviation does not
// guarantee a code.
bool UFSiglaValida(const std::string& sigla) { return sigla == "EX" || EstadoPorSigla(sigla) != nullptr; }

}  // namespace pdv
