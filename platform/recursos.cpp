/*
 * Keeps a process-wide table of named byte blocks, guarded by one mutex; names are put in upper
 * case on registering and on lookup, so ASCII case does not matter.
 */
#include "platform/recursos.h"

#include <map>
#include <mutex>

#include "platform/texto.h"

namespace pdv {

namespace {

struct TRecursos {
    std::mutex mu;
    std::map<std::string, std::string_view> dados;  // by upper-case name
};

// Built on first use, so static initialisers of other units can register at any point of start-up.
TRecursos& Recursos() {
    static TRecursos r;
    return r;
}

}  // namespace

EResNotFound::EResNotFound(std::string_view nome)
    : std::runtime_error("Resource " + std::string(nome) + " not found") {}

void RegistrarRecurso(std::string_view nome, std::string_view dados) {
    auto& r = Recursos();
    std::lock_guard l(r.mu);
    // Stores the view, not the bytes, which must stay alive; a repeated name replaces the earlier
    // entry.
    r.dados[MaiusculasAscii(nome)] = dados;
}

bool RecursoExiste(std::string_view nome) {
    auto& r = Recursos();
    std::lock_guard l(r.mu);
    return r.dados.count(MaiusculasAscii(nome)) > 0;
}

std::string LerRecurso(std::string_view nome) {
    auto& r = Recursos();
    std::lock_guard l(r.mu);
    auto it = r.dados.find(MaiusculasAscii(nome));
    if (it == r.dados.end()) throw EResNotFound(nome);
    return std::string(it->second);
}

}  // namespace pdv
