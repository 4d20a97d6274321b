// The reader under every fiscal XML the program reads back. It cuts text, it
// does not parse: a group is cut out of the group of the level above by its
// start and end tags, and leaf values and attributes are taken out of the
// current group. Absent groups and values come back empty (numbers and dates
// as 0); only unsupported formats and malformed dates raise.
#pragma once

#include <istream>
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
    // 1-based character position of the last `SubStr` in `S`, 0 when absent.
    long long PosLast(const std::string& SubStr, const std::string& S) const;

  private:
    std::string ConteudoDoCampo(const std::string& TAG, const std::string& TAGparada) const;
};

}  // namespace pdv
