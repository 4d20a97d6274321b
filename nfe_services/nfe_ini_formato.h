// The rules every section of the NF-e INI exchange format shares: the value
// forms as written and read, the names of numbered sections, the reader's
// choice among alternative sections and keys, and the loading of an INI
// text or file with its "\x" escapes.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data_hora.h"
#include "platform/fixed.h"
#include "platform/ini.h"

namespace pdv::nfeini {

// What the reader's presence tests take as the default: a key holding it
// counts as absent.
inline constexpr const char* kFim = "FIM";

// dec and dbl: exact, "," as the decimal separator, no grouping, no trailing
// zeros ("1234,5", "0", "-0,25").
std::string EscreverDec(const Currency& valor);
std::string EscreverDbl(const TDecimal10& valor);
// "." or "," as the decimal separator; dec rounds to four decimals. Empty or
// no number gives the default. dbl also takes exponent forms ("1E-7").
Currency LerDec(std::string_view texto, const Currency& padrao = {});
TDecimal10 LerDbl(std::string_view texto, const TDecimal10& padrao = {});
// int: an integer text, else the default.
int LerInt(std::string_view texto, int padrao);

// date: "dd/mm/yyyy"; dt: "dd/mm/yyyy hh:nn:ss", the time left out at
// midnight. The zero date is day zero, "30/12/1899".
std::string EscreverData(TDateTime valor);
std::string EscreverDataHora(TDateTime valor);
// "0" or empty: the zero date; "dd/mm/yyyy", "dd/mm/yyyy hh:nn" or
// "dd/mm/yyyy hh:nn:ss"; anything else raises EConvertError.
TDateTime LerDataHora(std::string_view texto);

// A text value on one line: each line break (CR LF, CR or LF) becomes ";",
// so that no value forges a line of its own.
std::string EscreverTexto(std::string_view valor);

// The name of a numbered section: the word and three digits per level,
// outer first ("LADI001002003"); a number above 999 keeps its first three
// digits.
std::string Secao(std::string_view palavra, std::initializer_list<long long> numeros);
// The last number a numbered section can carry: a list read on stops there,
// since every number above it would fall back on a section already read.
inline constexpr int kUltimoNumero = 999;

// The section the reader uses: `principal` when it exists, else
// `alternativa`. The pairs the format tries the other way round are called
// with the names swapped.
std::string SecaoExistente(TCustomIniFile& ini, const std::string& principal, const std::string& alternativa);

// A key counts as present when its line exists and its value isn't "FIM";
// of several, when one of them does.
bool Presente(TCustomIniFile& ini, const std::string& secao, std::initializer_list<const char*> chaves);
inline bool Presente(TCustomIniFile& ini, const std::string& secao, const char* chave) {
    return Presente(ini, secao, {chave});
}

// The value of the first of `chaves` that is present (read with the default
// "FIM", so a value "FIM" counts as absent), else `padrao`.
std::string LerPrimeira(TCustomIniFile& ini, const std::string& secao,
                        std::initializer_list<const char*> chaves, std::string_view padrao = {});
// The first of `chaves` with a non-empty value, else `padrao`.
std::string LerPrimeiraNaoVazia(TCustomIniFile& ini, const std::string& secao,
                                std::initializer_list<const char*> chaves, std::string_view padrao = {});
// The same for a list kept in a table.
std::string LerPrimeira(TCustomIniFile& ini, const std::string& secao, const std::vector<std::string>& chaves,
                        std::string_view padrao = {});
std::string LerPrimeiraNaoVazia(TCustomIniFile& ini, const std::string& secao,
                                const std::vector<std::string>& chaves, std::string_view padrao = {});

// The INI of a text or of the file it names exactly (one line, an existing
// regular file). In a text, "\x" and two hex digits stand for a Windows-1252
// byte, which becomes its character before the text is split into lines.
std::unique_ptr<TMemIniFile> CarregarIni(const std::string& AIniString);

// The store as the export gives it: every line ended by CR LF, the last one
// included, no empty lines.
std::string TextoExportado(TMemIniFile& ini);

}  // namespace pdv::nfeini
