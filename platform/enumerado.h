// Enumerations that know their element names. PDV_ENUMERADO declares an
// `enum class` and, from the same list, the table of its element names in
// ordinal order, so the names, the order and the ordinals (which are stored
// in configuration files and tables) can never drift apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "platform/texto.h"

namespace pdv {

// The element names of an enumeration, in ordinal order (`nomes`).
// Specialised by PDV_ENUMERADO.
template <class E>
struct NomesEnumerado;

namespace detalhe {

constexpr bool EhBranco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr std::size_t ContarNomes(std::string_view lista) {
    std::size_t n = 1;
    for (char c : lista)
        if (c == ',') ++n;
    return n;
}

// Splits the stringised element list "a, b, c" into its names.
template <std::size_t N>
constexpr std::array<std::string_view, N> SepararNomes(std::string_view lista) {
    std::array<std::string_view, N> nomes{};
    std::size_t k = 0;
    while (k < N) {
        std::size_t fim = lista.find(',');
        std::string_view nome = lista.substr(0, fim);
        while (!nome.empty() && EhBranco(nome.front())) nome.remove_prefix(1);
        while (!nome.empty() && EhBranco(nome.back())) nome.remove_suffix(1);
        nomes[k++] = nome;
        if (fim == std::string_view::npos) break;
        lista.remove_prefix(fim + 1);
    }
    return nomes;
}

}  // namespace detalhe

// PDV_ENUMERADO(TpcnTipoAmbiente, taProducao, taHomologacao) declares
// `enum class TpcnTipoAmbiente : int { taProducao, taHomologacao }` and its
// name table. Use it at namespace pdv scope; elements take no explicit values.
#define PDV_ENUMERADO(Nome, ...)                                                                 \
    enum class Nome : int { __VA_ARGS__ };                                                       \
    template <>                                                                                  \
    struct NomesEnumerado<Nome> {                                                                \
        static constexpr std::string_view lista = #__VA_ARGS__;                                  \
        static constexpr auto nomes = detalhe::SepararNomes<detalhe::ContarNomes(lista)>(lista); \
    }

template <class E>
constexpr std::size_t QuantidadeElementos() {
    return NomesEnumerado<E>::nomes.size();
}

template <class E>
constexpr int Ordinal(E e) {
    return static_cast<int>(e);
}

// The element's name; the empty text for a value outside the enumeration.
template <class E>
constexpr std::string_view NomeElemento(E e) {
    const int i = static_cast<int>(e);
    if (i < 0 || static_cast<std::size_t>(i) >= QuantidadeElementos<E>()) return {};
    return NomesEnumerado<E>::nomes[static_cast<std::size_t>(i)];
}

// The element of that name, letter case ignored; none for an unknown name.
template <class E>
std::optional<E> ElementoPorNome(std::string_view nome) {
    const auto& nomes = NomesEnumerado<E>::nomes;
    for (std::size_t i = 0; i < nomes.size(); ++i)
        if (IgualSemCaixa(nomes[i], nome)) return static_cast<E>(i);
    return std::nullopt;
}

// The element at that ordinal (as stored by position); none outside the
// enumeration, so that a stored number never becomes an invalid element.
template <class E>
constexpr std::optional<E> ElementoPorOrdinal(long long ordinal) {
    if (ordinal < 0 || static_cast<unsigned long long>(ordinal) >= QuantidadeElementos<E>())
        return std::nullopt;
    return static_cast<E>(ordinal);
}

// A set of elements of an enumeration (bit n stands for ordinal n), as the
// old platform's "set of" types; ordinals from 0 to 63.
template <class E>
class TConjunto {
  public:
    constexpr TConjunto() = default;
    constexpr TConjunto(std::initializer_list<E> elementos) {
        for (E e : elementos) Incluir(e);
    }
    constexpr bool Contem(E e) const { return (FBits & Bit(e)) != 0; }
    constexpr void Incluir(E e) { FBits |= Bit(e); }
    constexpr void Excluir(E e) { FBits &= ~Bit(e); }
    constexpr bool Vazio() const { return FBits == 0; }
    // The elements present in both sets.
    constexpr TConjunto Intersecao(TConjunto outro) const {
        TConjunto r;
        r.FBits = FBits & outro.FBits;
        return r;
    }
    friend constexpr bool operator==(TConjunto, TConjunto) = default;

  private:
    static constexpr std::uint64_t Bit(E e) {
        const int i = static_cast<int>(e);
        return i < 0 || i > 63 ? 0 : std::uint64_t{1} << i;
    }
    std::uint64_t FBits = 0;
};

}  // namespace pdv
