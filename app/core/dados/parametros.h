// The named parameters of a statement (":NAME"), found without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/dados/valor.h"

namespace pdv {

class TParam {
  public:
    TParam() = default;
    explicit TParam(std::string name, TFieldType dataType = TFieldType::ftUnknown)
        : Name(std::move(name)), DataType(dataType) {}

    std::string Name;
    // ftUnknown binds the value by its own kind; ftBlob sends text as bytes,
    // ftDate and ftTime send only that part of a date-time.
    TFieldType DataType = TFieldType::ftUnknown;
    TValor Value;

    bool IsNull() const { return Value.IsNull(); }
    void Clear() { Value = TValor(); }
    TParam& operator=(TValor v) {
        Value = std::move(v);
        return *this;
    }
    int AsInteger() const { return Value.AsInteger(); }
    std::string AsString() const { return Value.AsString(); }
};

// A parameter's name is not changed in place.
class TParams {
  public:
    // Raises EDatabaseError "Parâmetro 'X' não encontrado" when absent.
    TParam& ParamByName(std::string_view name);
    const TParam& ParamByName(std::string_view name) const;
    TParam* FindParam(std::string_view name);
    const TParam* FindParam(std::string_view name) const;
    // Adds the parameter, or returns the one of that name.
    TParam& CreateParam(std::string_view name, TFieldType dataType = TFieldType::ftUnknown);
    // Adds a parameter whose name none of them has, without looking for it.
    TParam& Acrescentar(std::string name, TFieldType dataType);
    void Reservar(size_t n) { itens_.reserve(n); }
    // One parameter per distinct name, keeping the values of those that stay.
    void Sincronizar(const std::vector<std::string>& names);
    // Whether the parameters are already those Sincronizar would leave.
    bool Sincronizados(const std::vector<std::string>& names) const;

    int Count() const { return static_cast<int>(itens_.size()); }
    TParam& operator[](int i) { return itens_.at(static_cast<size_t>(i)); }
    const TParam& operator[](int i) const { return itens_.at(static_cast<size_t>(i)); }
    void Clear() {
        itens_.clear();
        posicoes_.clear();
        indexado_ = true;
    }
    auto begin() { return itens_.begin(); }
    auto end() { return itens_.end(); }
    auto begin() const { return itens_.begin(); }
    auto end() const { return itens_.end(); }

  private:
    void Indexar() const;

    std::vector<TParam> itens_;
    // The position of each lower-case name, kept for a long list (a
    // statement that writes many rows at once) so that a look-up does not
    // walk it; empty for a short one. A list only added to is indexed at its
    // first look-up.
    mutable std::unordered_map<std::string, size_t> posicoes_;
    mutable bool indexado_ = true;
};

}  // namespace pdv
