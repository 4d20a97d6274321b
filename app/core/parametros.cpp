/*
 * Keeps a query's parameters as an ordered list in which names match without regard to case.
 */
#include "app/core/parametros.h"

#include "app/core/erro_banco.h"
#include "platform/texto.h"

namespace pdv {

TParam* TParams::FindParam(std::string_view name) {
    for (auto& p : itens_)
        if (IgualSemCaixa(p.Name, name)) return &p;
    return nullptr;
}

// The cast only reuses the search above, which changes nothing.
const TParam* TParams::FindParam(std::string_view name) const {
    return const_cast<TParams*>(this)->FindParam(name);
}

TParam& TParams::ParamByName(std::string_view name) {
    if (TParam* p = FindParam(name)) return *p;
    throw EDatabaseError("Parâmetro '" + std::string(name) + "' não encontrado");
}

const TParam& TParams::ParamByName(std::string_view name) const {
    return const_cast<TParams*>(this)->ParamByName(name);
}

// An existing parameter comes back with its value, and dataType is then ignored. Use the reference
// at once: a later CreateParam can move the list.
TParam& TParams::CreateParam(std::string_view name, TFieldType dataType) {
    if (TParam* p = FindParam(name)) return *p;
    itens_.emplace_back(std::string(name), dataType);
    return itens_.back();
}

// Rebuilds the list in the order of names: A, b, a gives A and b. Known parameters keep their
// values, and those not named are dropped.
void TParams::Sincronizar(const std::vector<std::string>& names) {
    std::vector<TParam> novos;
    for (const auto& n : names) {
        bool repetido = false;
        for (const auto& p : novos) repetido = repetido || IgualSemCaixa(p.Name, n);
        if (repetido) continue;
        if (TParam* antigo = FindParam(n))
            novos.push_back(*antigo);
        else
            novos.emplace_back(n);
    }
    itens_ = std::move(novos);
}

}  // namespace pdv
