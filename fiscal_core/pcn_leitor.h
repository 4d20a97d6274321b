// The reader under every fiscal XML the program reads back. It cuts text, it
// does not parse: a group is cut out of the group of the level above by its
// start and end tags, and leaf values and attributes are taken out of the
// current group. Absent groups and values come back empty (numbers and dates
// as 0); only unsupported formats and malformed dates raise.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/valor_campo.h"
#include "platform/data_hora.h"

namespace pdv {

class TLeitor {
  public:
    TLeitor() = default;
    virtual ~TLeitor() = default;

    std::string Arquivo;
    // The group last cut; rCampo, rCampoCNPJCPF and rAtributo search here.
    std::string Grupo;
    // The group last cut at each level; level 0 is Arquivo.
    std::vector<std::string> Nivel = std::vector<std::string>(11);

    // The file's text as UTF-8 by the stored-text rule, its lines joined
    // again with CR LF (one after the last). File errors raise.
    bool CarregarArquivo(const std::string& CaminhoArquivo);
    bool CarregarArquivo(std::istream& Stream);

    // The `item`-th group from <TagInicio> to </TagFim> (TagFim empty: the
    // same name) inside level nivel - 1, stored as level `nivel` (1 to 10,
    // else EListError) and as Grupo; "" when absent (the level keeps its group).
    std::string rExtrai(int nivel, const std::string& TagInicio, const std::string& TagFim = "",
                        int item = 1);

    // The element TAG of Grupo (any letter case, written without attributes)
    // converted by Tipo. Numbers come back as their decimal text (with "."),
    // exactly as written, to be taken with ComoCurrency, ComoDecimal10 or
    // ComoDouble; an empty or malformed number is the integer 0. Dates are the
    // wall time written; a malformed date raises EConvertError.
    TValorCampo rCampo(TpcnTipoCampo Tipo, const std::string& TAG, const std::string& TAGparada = "");
    // rCampo of a date-time that also gives the UTC offset written after the
    // seconds ("-03:00", "-0300", "Z"), none when the text carries none.
    TDataHoraISO rCampoComOffset(TpcnTipoCampo Tipo, const std::string& TAG,
                                 const std::string& TAGparada = "");
    // The text of "CNPJ", or of "CPF" when that is blank.
    std::string rCampoCNPJCPF(const std::string& TAGparada = "");
    // The value of the attribute (named with or without its "="; searched
    // after `Tag` when that is found), entities decoded; "" when absent.
    TValorCampo rAtributo(const std::string& Atributo, const std::string& Tag = "");
    // Typed reads of an element of Grupo, for the readers of every document
    // and answer.
    std::string Texto(const std::string& TAG);  // tcStr: entities decoded, trimmed
    std::string Bruto(const std::string& TAG);  // tcEsp: trimmed, entities kept
    // The digits of the text; 0 when there are none or they pass the 32 bits
    // of an int.
    int Inteiro(const std::string& TAG);
    // The digits of the text, 0 when there are none; past 32 bits they raise
    // EConvertError.
    int Inteiro32(const std::string& TAG);
    Currency Valor(const std::string& TAG);  // exact; 0 when malformed
    TDecimal10 Valor10(const std::string& TAG);
    TDateTime Data(const std::string& TAG);  // tcDat
    TDateTime Hora(const std::string& TAG);  // tcHor
    // tcDatHor: the wall time written and the UTC offset written with it
    // (0 and none when absent), or the wall time alone.
    void DataHora(const std::string& TAG, TDateTime& Valor, std::optional<int>& OffsetMinutos);
    TDateTime DataHora(const std::string& TAG);
    // The first versao attribute of Grupo.
    std::string Versao();
    // A code read as text by a code-to-element converter (ok flag, text):
    // the converter's element, or `padrao` when the text is no code of it.
    template <class F>
    auto Codigo(F Converter, const std::string& TAG) {
        bool ok = false;
        return Converter(ok, Texto(TAG));
    }
    template <class F, class E>
    E Codigo(F Converter, const std::string& TAG, E padrao) {
        bool ok = false;
        const E e = Converter(ok, Texto(TAG));
        return ok ? e : padrao;
    }
    // A code read as an integer and written back as text for the converter.
    template <class F>
    auto CodigoInteiro(F Converter, const std::string& TAG) {
        bool ok = false;
        return Converter(ok, std::to_string(Inteiro(TAG)));
    }

    // 1-based character position of the last `SubStr` in `S`, 0 when absent.
    long long PosLast(const std::string& SubStr, const std::string& S) const;

  private:
    std::string ConteudoDoCampo(const std::string& TAG, const std::string& TAGparada) const;
};

}  // namespace pdv
