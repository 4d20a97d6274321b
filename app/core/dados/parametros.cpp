/*
 * Keeps parameters in a vector, in the order they were added, and finds them by name without
 * regard to case. Up to 16 are searched by walking the vector; a longer list uses a map of
 * lower-case names to positions, rebuilt on demand when indexado_ is false. Whatever changes the
 * vector must update that map or mark it stale.
 */
#include "app/core/dados/parametros.h"

#include "app/core/dados/erro_banco.h"
#include "platform/texto.h"

namespace pdv {

namespace {

constexpr size_t kListaCurta = 16;

// Folds the ASCII letters A to Z alone; accented letters stay as they are.
std::string Chave(std::string_view nome) {
    std::string r(nome);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

}  // namespace

TParam* TParams::FindParam(std::string_view name) {
    if (itens_.size() <= kListaCurta) {
        for (auto& p : itens_)
            if (IgualSemCaixa(p.Name, name)) return &p;
        return nullptr;
    }
    if (!indexado_) Indexar();
    const auto p = posicoes_.find(Chave(name));
    return p == posicoes_.end() ? nullptr : &itens_[p->second];
}

void TParams::Indexar() const {
    posicoes_.clear();
    // Set for a short list too, which needs no map and leaves it empty.
    indexado_ = true;
    if (itens_.size() <= kListaCurta) return;
    // The first parameter of a name is the one found.
    for (size_t i = itens_.size(); i-- > 0;) posicoes_[Chave(itens_[i].Name)] = i;
}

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

TParam& TParams::CreateParam(std::string_view name, TFieldType dataType) {
    if (TParam* p = FindParam(name)) return *p;
    itens_.emplace_back(std::string(name), dataType);
    if (itens_.size() <= kListaCurta) return itens_.back();
    // The seventeenth parameter finds the map still empty, so the whole list is indexed at the
    // next look-up; from then on each new name is added to the map here.
    if (indexado_ && !posicoes_.empty())
        posicoes_.emplace(Chave(name), itens_.size() - 1);
    else
        indexado_ = false;
    return itens_.back();
}

TParam& TParams::Acrescentar(std::string name, TFieldType dataType) {
    itens_.emplace_back(std::move(name), dataType);
    // The map is rebuilt once at the next look-up, however many parameters are added before it.
    if (itens_.size() > kListaCurta) indexado_ = false;
    return itens_.back();
}

namespace {

// The first of each name, without regard to case.
std::vector<const std::string*> Distintos(const std::vector<std::string>& names) {
    std::vector<const std::string*> r;
    for (const auto& n : names) {
        bool repetido = false;
        for (const std::string* d : r) repetido = repetido || IgualSemCaixa(*d, n);
        if (!repetido) r.push_back(&n);
    }
    return r;
}

}  // namespace

bool TParams::Sincronizados(const std::vector<std::string>& names) const {
    const auto distintos = Distintos(names);
    if (distintos.size() != itens_.size()) return false;
    for (size_t k = 0; k < itens_.size(); ++k)
        if (itens_[k].Name != *distintos[k]) return false;
    return true;
}

void TParams::Sincronizar(const std::vector<std::string>& names) {
    std::vector<TParam> novos;
    for (const std::string* n : Distintos(names)) {
        if (TParam* antigo = FindParam(*n))
            novos.push_back(*antigo);
        else
            novos.emplace_back(*n);
    }
    // The old list is searched until this point; positions in the map refer to it, so Indexar must
    // follow the replacement.
    itens_ = std::move(novos);
    Indexar();
}

}  // namespace pdv
