// The typed value of one field of a TEF exchange file: the text as the file
// holds it (Windows-1252 bytes) and its readings and writings as a number,
// money, date, time or time stamp in the file's forms.
#pragma once

#include <string>

#include "platform/data_hora.h"
#include "platform/fixed.h"

namespace pdv {

class TVIVaInformacao {
  public:
    TVIVaInformacao() = default;
    explicit TVIVaInformacao(std::string dado) : FDado(std::move(dado)) {}

    const std::string& AsString() const { return FDado; }
    void SetAsString(std::string valor) { FDado = std::move(valor); }

    // Trimmed decimal; anything else reads 0. 0 is written as "".
    int AsInteger() const;
    void SetAsInteger(int valor);
    // Hundredths: every "," and "." dropped, the digits divided by 100
    // ("12" is 0.12); unreadable reads 0. Written as the amount times 100,
    // rounded half away from zero, with at least 3 digits (0.05 is "005");
    // 0 is written as "".
    Currency AsValor() const;
    void SetAsValor(const Currency& valor);
    // "DDMMYYYY"; digits only are read; an invalid date reads 0.
    TDateTime AsDate() const;
    void SetAsDate(TDateTime valor);
    // "HHNNSS".
    TDateTime AsTime() const;
    void SetAsTime(TDateTime valor);
    // "DDMMHHNNSS" in the current year (from the clock).
    TDateTime AsTimeStamp() const;
    void SetAsTimeStamp(TDateTime valor);

  private:
    std::string FDado;
};

}  // namespace pdv
