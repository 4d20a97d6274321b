// One check for every code converter: the expected (element name, code) rows
// are written in the tests as the layouts give them, in list order, and this
// derives what each direction must answer from those rows alone.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "platform/enumerado.h"
#include "platform/texto.h"

namespace pdv::test {

struct Par {
    std::string_view elemento;
    std::string_view codigo;
};

// The enumeration has exactly these elements, in this order, and each name
// finds its element again.
template <class E>
void VerificarElementos(const std::vector<std::string_view>& nomes) {
    ASSERT_EQ(QuantidadeElementos<E>(), nomes.size());
    for (std::size_t i = 0; i < nomes.size(); ++i) {
        SCOPED_TRACE(std::string(nomes[i]));
        EXPECT_EQ(NomeElemento(static_cast<E>(i)), nomes[i]) << "ordinal " << i;
        auto e = ElementoPorNome<E>(nomes[i]);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(Ordinal(*e), static_cast<int>(i));
    }
}

template <class E>
using ParaTextoFn = std::string (*)(E);
template <class E>
using TextoParaFn = E (*)(bool&, std::string_view);

// `pares` is the pair list in list order. `elementos` is the element order
// when it differs from the pairs' order; left empty, the pairs are in element
// order and cover every element. Either converter may be null (one-way rows).
template <class E>
void VerificarLista(const std::vector<Par>& pares, ParaTextoFn<E> paraTexto, TextoParaFn<E> textoPara,
                    std::vector<std::string_view> elementos = {}) {
    ASSERT_FALSE(pares.empty());
    if (elementos.empty())
        for (const Par& p : pares) elementos.push_back(p.elemento);
    VerificarElementos<E>(elementos);

    auto elemento = [](std::string_view nome) {
        auto e = ElementoPorNome<E>(nome);
        EXPECT_TRUE(e.has_value()) << nome;
        EXPECT_EQ(NomeElemento(e.value_or(E{})), nome) << "exact name";
        return e.value_or(E{});
    };

    if (paraTexto) {
        for (std::string_view nome : elementos) {
            std::string esperado;  // the last pair holding the element; none: empty
            for (const Par& p : pares)
                if (p.elemento == nome) esperado = p.codigo;
            EXPECT_EQ(paraTexto(elemento(nome)), esperado) << "element " << nome;
        }
        EXPECT_EQ(paraTexto(static_cast<E>(QuantidadeElementos<E>())), "") << "value outside the enumeration";
    }

    if (textoPara) {
        auto conhecido = [&](std::string_view c) {
            for (const Par& p : pares)
                if (IgualSemCaixa(p.codigo, c)) return true;
            return false;
        };
        for (const Par& p : pares) {
            std::string_view esperado;  // the last pair with this code
            for (const Par& q : pares)
                if (IgualSemCaixa(q.codigo, p.codigo)) esperado = q.elemento;
            std::string baixa(p.codigo), alta(p.codigo);
            for (char& c : baixa) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (char& c : alta) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (const std::string& codigo : {std::string(p.codigo), baixa, alta}) {
                bool ok = false;
                EXPECT_EQ(NomeElemento(textoPara(ok, codigo)), esperado) << "code \"" << codigo << "\"";
                EXPECT_TRUE(ok) << "code \"" << codigo << "\"";
            }
        }
        // Texts that are no code: the empty text (unless it is one), blanks
        // around a code, a leading zero added or dropped.
        std::vector<std::string> erros = {"", "X", "?", " " + std::string(pares[0].codigo),
                                          std::string(pares[0].codigo) + " "};
        for (const Par& p : pares) {
            erros.push_back("0" + std::string(p.codigo));
            if (p.codigo.size() > 1) erros.push_back(std::string(p.codigo.substr(1)));
        }
        for (const std::string& codigo : erros) {
            if (conhecido(codigo)) continue;
            bool ok = true;
            EXPECT_EQ(NomeElemento(textoPara(ok, codigo)), pares[0].elemento) << "code \"" << codigo << "\"";
            EXPECT_FALSE(ok) << "code \"" << codigo << "\"";
        }
    }
}

}  // namespace pdv::test
