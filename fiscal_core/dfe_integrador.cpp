/*
 * Looks up, replaces, appends and removes entries by name in the "name=value" list of the
 * Integrador's next command.
 */
#include "fiscal_core/dfe_integrador.h"

#include "platform/texto.h"

namespace pdv {

namespace {

bool TemNome(const std::string& entrada, std::string_view nome) {
    // The name ends at the first "=", so "a=b=c" is entry "a" with value "b=c"; an entry without
    // "=" matches no name.
    const size_t igual = entrada.find('=');
    return igual != std::string::npos && IgualSemCaixa(std::string_view(entrada).substr(0, igual), nome);
}

}  // namespace

void TDFeIntegrador::DefinirParametro(std::string_view nome, std::string_view valor) {
    auto& p = Parametros();
    for (auto it = p.begin(); it != p.end(); ++it) {
        if (!TemNome(*it, nome)) continue;
        if (valor.empty())
            p.erase(it);
        else
            *it = std::string(nome) + "=" + std::string(valor);
        // Leaves after the first match; erase has also made the iterator invalid, so the loop
        // could not go on.
        return;
    }
    if (!valor.empty()) p.push_back(std::string(nome) + "=" + std::string(valor));
}

std::string TDFeIntegrador::Parametro(std::string_view nome) {
    for (const auto& e : Parametros())
        if (TemNome(e, nome)) return e.substr(e.find('=') + 1);
    return {};
}

}  // namespace pdv
