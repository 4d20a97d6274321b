// The key tables of the NF-e INI exchange format. One table describes the
// keys of one model group: per row the key the writer writes, the model
// field and its form, the keys the reader tries and its default. The writer
// and the reader of a section share the table; conditions, numbered lists and
// fields carried one way stand in the code around the tables.
//
//   static const TTabela<TFat> tabela = {
//       Texto("nFat", &TFat::nFat, {"Numero", "nFat"}),
//       Dec("vOrig", &TFat::vOrig, {"ValorOriginal", "vOrig"}),
//   };
//   Escrever(ini, "Fatura", tabela, nfe.Cobr.Fat);
//   Ler(ini, SecaoExistente(ini, "Fatura", "fat"), tabela, nfe.Cobr.Fat);
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nfe_services/nfe_ini_formato.h"
#include "platform/data_hora.h"
#include "platform/fixed.h"
#include "platform/ini.h"

namespace pdv::nfeini {

// The forms of a value, as the writer writes it and the reader reads it.
enum class TForma {
    Texto,       // as it stands (a line break written as ";")
    Int,         // decimal digits; not an integer reads as the default
    IntEstrito,  // decimal digits; not an integer raises EConvertError
    Dec,         // Currency, exact; read rounded to four decimals
    Dbl,         // TDecimal10, exact; read without rounding
    Data,        // written "dd/mm/yyyy", read as DataHora
    DataHora,    // "dd/mm/yyyy hh:nn:ss", the time left out at midnight
    Codigo,      // an enumeration's code through its converter pair
};

// A field of a model group: a member, or a pair of accessors where the
// model reads or writes through code of its own.
template <class T, class V>
struct TCampo {
    std::function<V(const T&)> obter;
    std::function<void(T&, V)> definir;

    TCampo(V T::*membro)
        : obter([membro](const T& o) { return o.*membro; }),
          definir([membro](T& o, V v) { o.*membro = std::move(v); }) {}
    TCampo(std::function<V(const T&)> g, std::function<void(T&, V)> s)
        : obter(std::move(g)), definir(std::move(s)) {}
};

// One key of a table.
template <class T>
struct TLinha {
    // The key written; empty: never written.
    std::string chave;
    // The keys read, the first present one wins (a value "FIM" counts as
    // absent); empty: never read.
    std::vector<std::string> chaves;
    // The default's text when none of `chaves` is present (read by the form
    // as a value would be: "65", "1", "0"); empty means "", 0 or the zero date.
    std::string padrao;
    TForma forma = TForma::Texto;
    // The field's text by its form.
    std::function<std::string(const T&)> texto;
    // Sets the field from the text read, by its form; the default's text is
    // what an unreadable int or dec gives.
    std::function<void(T&, const std::string& valor, const std::string& padrao)> ler;
    // Writes the key only when this holds (empty: always).
    std::function<bool(const T&)> escreverSe;
    // A default taken from the object as read so far (empty: `padrao`).
    std::function<std::string(const T&)> padraoDe;
    // The reader sets the field only when one of `chaves` has a non-empty
    // value, and then from the first present key (even an empty one); when
    // none has a value the field is left unchanged.
    bool naoVazio = false;

    // Written only when the predicate holds.
    TLinha Se(std::function<bool(const T&)> p) && {
        escreverSe = std::move(p);
        return std::move(*this);
    }
    // Written only when its text is not empty.
    TLinha SeNaoVazio() && {
        auto t = texto;
        escreverSe = [t](const T& o) { return !t(o).empty(); };
        return std::move(*this);
    }
    // Read only when a key has a non-empty value; none leaves it unchanged.
    TLinha NaoVazio() && {
        naoVazio = true;
        return std::move(*this);
    }
    // The default's text from the object as read so far.
    TLinha PadraoDe(std::function<std::string(const T&)> f) && {
        padraoDe = std::move(f);
        return std::move(*this);
    }
    // Written, never read.
    TLinha SoEscrita() && {
        chaves.clear();
        return std::move(*this);
    }
};

template <class T>
using TTabela = std::vector<TLinha<T>>;

// The reader's keys of a row; empty: the key written, alone.
using TChaves = std::vector<std::string>;

namespace detalhe {

template <class T, class V>
TLinha<T> Linha(std::string chave, TCampo<T, V> campo, TChaves chaves, std::string padrao, TForma forma,
                std::function<std::string(const V&)> escrever,
                std::function<V(const std::string&, const std::string&)> converter) {
    TLinha<T> l;
    l.chaves = chaves.empty() && !chave.empty() ? TChaves{chave} : std::move(chaves);
    l.chave = std::move(chave);
    l.padrao = std::move(padrao);
    l.forma = forma;
    auto obter = campo.obter;
    auto definir = campo.definir;
    l.texto = [obter, escrever](const T& o) { return escrever(obter(o)); };
    l.ler = [definir, converter](T& o, const std::string& v, const std::string& p) {
        definir(o, converter(v, p));
    };
    return l;
}

std::string TextoEscrito(const std::string& v);
int ConverterInt(const std::string& v, const std::string& padrao);
int ConverterIntEstrito(const std::string& v, const std::string& padrao);
Currency ConverterDec(const std::string& v, const std::string& padrao);
TDecimal10 ConverterDbl(const std::string& v, const std::string& padrao);

}  // namespace detalhe

// text
template <class T>
TLinha<T> Texto(std::string chave, TCampo<T, std::string> campo, TChaves chaves = {},
                std::string padrao = {}) {
    return detalhe::Linha<T, std::string>(std::move(chave), std::move(campo), std::move(chaves),
                                          std::move(padrao), TForma::Texto, detalhe::TextoEscrito,
                                          [](const std::string& v, const std::string&) { return v; });
}
template <class T>
TLinha<T> Texto(std::string chave, std::string T::*campo, TChaves chaves = {}, std::string padrao = {}) {
    return Texto<T>(std::move(chave), TCampo<T, std::string>(campo), std::move(chaves), std::move(padrao));
}

// int: not an integer reads as the default.
template <class T>
TLinha<T> Int(std::string chave, TCampo<T, int> campo, TChaves chaves = {}, std::string padrao = {}) {
    return detalhe::Linha<T, int>(
        std::move(chave), std::move(campo), std::move(chaves), std::move(padrao), TForma::Int,
        [](const int& v) { return std::to_string(v); }, detalhe::ConverterInt);
}
template <class T>
TLinha<T> Int(std::string chave, int T::*campo, TChaves chaves = {}, std::string padrao = {}) {
    return Int<T>(std::move(chave), TCampo<T, int>(campo), std::move(chaves), std::move(padrao));
}

// int that raises EConvertError when the text read is no integer.
template <class T>
TLinha<T> IntEstrito(std::string chave, TCampo<T, int> campo, TChaves chaves = {}, std::string padrao = {}) {
    return detalhe::Linha<T, int>(
        std::move(chave), std::move(campo), std::move(chaves), std::move(padrao), TForma::IntEstrito,
        [](const int& v) { return std::to_string(v); }, detalhe::ConverterIntEstrito);
}
template <class T>
TLinha<T> IntEstrito(std::string chave, int T::*campo, TChaves chaves = {}, std::string padrao = {}) {
    return IntEstrito<T>(std::move(chave), TCampo<T, int>(campo), std::move(chaves), std::move(padrao));
}

// dec
template <class T>
TLinha<T> Dec(std::string chave, TCampo<T, Currency> campo, TChaves chaves = {}, std::string padrao = {}) {
    return detalhe::Linha<T, Currency>(
        std::move(chave), std::move(campo), std::move(chaves), std::move(padrao), TForma::Dec,
        [](const Currency& v) { return EscreverDec(v); }, detalhe::ConverterDec);
}
template <class T>
TLinha<T> Dec(std::string chave, Currency T::*campo, TChaves chaves = {}, std::string padrao = {}) {
    return Dec<T>(std::move(chave), TCampo<T, Currency>(campo), std::move(chaves), std::move(padrao));
}

// dbl
template <class T>
TLinha<T> Dbl(std::string chave, TCampo<T, TDecimal10> campo, TChaves chaves = {}, std::string padrao = {}) {
    return detalhe::Linha<T, TDecimal10>(
        std::move(chave), std::move(campo), std::move(chaves), std::move(padrao), TForma::Dbl,
        [](const TDecimal10& v) { return EscreverDbl(v); }, detalhe::ConverterDbl);
}
template <class T>
TLinha<T> Dbl(std::string chave, TDecimal10 T::*campo, TChaves chaves = {}, std::string padrao = {}) {
    return Dbl<T>(std::move(chave), TCampo<T, TDecimal10>(campo), std::move(chaves), std::move(padrao));
}

// date: written as a date only, read as a date and time.
template <class T>
TLinha<T> Data(std::string chave, TCampo<T, TDateTime> campo, TChaves chaves = {}, std::string padrao = "0") {
    return detalhe::Linha<T, TDateTime>(
        std::move(chave), std::move(campo), std::move(chaves), std::move(padrao), TForma::Data,
        [](const TDateTime& v) { return EscreverData(v); },
        [](const std::string& v, const std::string&) { return LerDataHora(v); });
}
template <class T>
TLinha<T> Data(std::string chave, TDateTime T::*campo, TChaves chaves = {}, std::string padrao = "0") {
    return Data<T>(std::move(chave), TCampo<T, TDateTime>(campo), std::move(chaves), std::move(padrao));
}

// dt
template <class T>
TLinha<T> DataHora(std::string chave, TCampo<T, TDateTime> campo, TChaves chaves = {},
                   std::string padrao = "0") {
    return detalhe::Linha<T, TDateTime>(
        std::move(chave), std::move(campo), std::move(chaves), std::move(padrao), TForma::DataHora,
        [](const TDateTime& v) { return EscreverDataHora(v); },
        [](const std::string& v, const std::string&) { return LerDataHora(v); });
}
template <class T>
TLinha<T> DataHora(std::string chave, TDateTime T::*campo, TChaves chaves = {}, std::string padrao = "0") {
    return DataHora<T>(std::move(chave), TCampo<T, TDateTime>(campo), std::move(chaves), std::move(padrao));
}

// code: the converter pair of the enumeration (XParaTexto, TextoParaX); a
// text that is no code gives the converter's fallback element.
template <class T, class E>
TLinha<T> Codigo(std::string chave, TCampo<T, E> campo, std::string (*paraTexto)(E),
                 E (*deTexto)(bool&, std::string_view), TChaves chaves = {}, std::string padrao = {}) {
    return detalhe::Linha<T, E>(
        std::move(chave), std::move(campo), std::move(chaves), std::move(padrao), TForma::Codigo,
        [paraTexto](const E& v) { return paraTexto(v); },
        [deTexto](const std::string& v, const std::string&) {
            bool ok = false;
            return deTexto(ok, v);
        });
}
template <class T, class E>
TLinha<T> Codigo(std::string chave, E T::*campo, std::string (*paraTexto)(E),
                 E (*deTexto)(bool&, std::string_view), TChaves chaves = {}, std::string padrao = {}) {
    return Codigo<T, E>(std::move(chave), TCampo<T, E>(campo), paraTexto, deTexto, std::move(chaves),
                        std::move(padrao));
}

// Writes the table's keys into `secao`, in table order.
template <class T>
void Escrever(TCustomIniFile& ini, const std::string& secao, const TTabela<T>& tabela, const T& objeto) {
    for (const auto& l : tabela) {
        if (l.chave.empty() || (l.escreverSe && !l.escreverSe(objeto))) continue;
        ini.WriteString(secao, l.chave, l.texto(objeto));
    }
}

// Reads the table's keys from `secao`, in table order. Every read row sets
// its field (from its default when no key is present), except a NaoVazio
// row without a non-empty key. EConvertError of a date or a strict integer
// passes through, the rows before it already set.
template <class T>
void Ler(TCustomIniFile& ini, const std::string& secao, const TTabela<T>& tabela, T& objeto) {
    for (const auto& l : tabela) {
        if (l.chaves.empty()) continue;
        if (l.naoVazio && LerPrimeiraNaoVazia(ini, secao, l.chaves).empty()) continue;
        const std::string padrao = l.padraoDe ? l.padraoDe(objeto) : l.padrao;
        l.ler(objeto, LerPrimeira(ini, secao, l.chaves, padrao), padrao);
    }
}

}  // namespace pdv::nfeini
