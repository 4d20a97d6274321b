// The value of a field or a parameter of the data layer: null, an integer, a
// double, an exact decimal (Currency up to four places, TDecimal10 beyond),
// text or bytes, or a date-time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/data_hora.h"
#include "platform/fixed.h"

namespace pdv {

// The kinds of field of the data layer. ftBCD is the exact decimal with its
// precision and scale; ftString is text of a size in characters, ftMemo text
// without a bound; ftBlob holds bytes.
enum class TFieldType {
    ftUnknown,
    ftInteger,
    ftLargeint,
    ftBCD,
    ftFloat,
    ftString,
    ftMemo,
    ftDate,
    ftDateTime,
    ftTime,
    ftBlob,
};

bool CampoNumerico(TFieldType t);
bool CampoTexto(TFieldType t);
bool CampoDataHora(TFieldType t);

class TValor {
  public:
    using TDado = std::variant<std::monostate, int64_t, double, Currency, TDecimal10, std::string, TDateTime>;

    TValor() = default;
    TValor(std::nullptr_t) {}
    TValor(int v) : d_(int64_t{v}) {}
    TValor(long v) : d_(int64_t{v}) {}
    TValor(long long v) : d_(int64_t{v}) {}
    TValor(unsigned v) : d_(int64_t{v}) {}
    TValor(double v) : d_(v) {}
    TValor(Currency v) : d_(v) {}
    TValor(TDecimal10 v) : d_(v) {}
    TValor(std::string v) : d_(std::move(v)) {}
    TValor(std::string_view v) : d_(std::string(v)) {}
    TValor(const char* v) : d_(std::string(v)) {}
    TValor(TDateTime v) : d_(v) {}

    bool IsNull() const { return d_.index() == 0; }
    const TDado& Dado() const { return d_; }
    template <class T>
    bool Is() const {
        return std::holds_alternative<T>(d_);
    }

    // Plain conversions. A null gives 0, the empty text or the empty date; a
    // text that is no number (or no date) raises EConvertError. Fractions go
    // to integers rounded half to even. Texts are read and written in the
    // Brazilian form without grouping ("1234,5", "dd/mm/yyyy hh:nn:ss"); a
    // "." is also taken as the decimal point.
    int64_t AsLargeInt() const;
    int AsInteger() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    TDecimal10 AsDecimal10() const;
    std::string AsString() const;
    TDateTime AsDateTime() const;
    // "S", "Sim", "True", "T", "1" (any case) and non-zero numbers are true.
    bool AsBoolean() const;

    // Same kind and same value.
    friend bool operator==(const TValor& a, const TValor& b) { return a.d_ == b.d_; }

  private:
    TDado d_;
};

}  // namespace pdv
