// The program's date-time: days since 30/12/1899 with the time of day as the
// fraction, held exactly in milliseconds; zero means "not set".
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pdv {

class TDateTime {
  public:
    static constexpr int64_t MsPorDia = 86400000;

    constexpr TDateTime() = default;
    // Milliseconds since 30/12/1899 00:00:00.000 (negative before it).
    static constexpr TDateTime DeMilissegundos(int64_t ms) { return TDateTime(ms); }
    // From the floating form: whole days plus the time as a fraction; a
    // negative value keeps its fraction as the time of that (earlier) day.
    static TDateTime DeDouble(double valor);

    constexpr int64_t Milissegundos() const { return ms_; }
    double ParaDouble() const;
    constexpr bool Vazio() const { return ms_ == 0; }

    friend constexpr auto operator<=>(TDateTime, TDateTime) = default;

  private:
    explicit constexpr TDateTime(int64_t ms) : ms_(ms) {}
    int64_t ms_ = 0;
};

struct TDataDecodificada {
    int Ano = 0, Mes = 0, Dia = 0, Hora = 0, Minuto = 0, Segundo = 0, Milissegundo = 0;
};

bool DataValida(int ano, int mes, int dia);
int DiasNoMes(int ano, int mes);
bool AnoBissexto(int ano);

// Raise EConvertError on a date or time out of range.
TDateTime EncodeDate(int ano, int mes, int dia);
TDateTime EncodeTime(int hora, int minuto, int segundo, int ms = 0);
TDateTime EncodeDateTime(int ano, int mes, int dia, int hora, int minuto, int segundo, int ms = 0);
std::optional<TDateTime> TryEncodeDateTime(int ano, int mes, int dia, int hora = 0, int minuto = 0,
                                           int segundo = 0, int ms = 0);
TDataDecodificada DecodeDateTime(TDateTime dt);

TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
// 1 = Sunday ... 7 = Saturday, as the original platform numbers them.
int DayOfWeek(TDateTime dt);
// The last day of the month of `dt`, at 00:00.
TDateTime UltimoDiaDoMes(TDateTime dt);

TDateTime IncDay(TDateTime dt, int64_t dias = 1);
TDateTime IncHour(TDateTime dt, int64_t horas = 1);
TDateTime IncMinute(TDateTime dt, int64_t minutos = 1);
TDateTime IncSecond(TDateTime dt, int64_t segundos = 1);
TDateTime IncMilliSecond(TDateTime dt, int64_t ms = 1);
// Keeps the day, clipped to the last day of the target month.
TDateTime IncMonth(TDateTime dt, int meses = 1);

// Whole units between two moments, never negative.
int64_t MilliSecondsBetween(TDateTime a, TDateTime b);
int64_t SecondsBetween(TDateTime a, TDateTime b);
int64_t MinutesBetween(TDateTime a, TDateTime b);
int64_t DaysBetween(TDateTime a, TDateTime b);

// The mask formatter: d dd (day), m mm (month; minutes right after an hour),
// mmm mmmm (month names), yy yyyy, h hh, n nn, s ss, z zzz, ddd dddd (day
// names), "/" ":" and any other character as written, '...' and "..." as
// literals. Portuguese names, never the process locale.
std::string FormatDateTime(std::string_view mascara, TDateTime dt);

// Brazilian "dd/mm/yyyy" (two-digit years accepted), "hh:nn[:ss[:zzz]]" and
// "dd/mm/yyyy[ hh:nn[:ss]]"; blanks around are ignored. EConvertError on junk.
TDateTime StrToDate(std::string_view texto);
TDateTime StrToTime(std::string_view texto);
TDateTime StrToDateTime(std::string_view texto);
std::optional<TDateTime> TryStrToDateTime(std::string_view texto);
// Parses a text written with a mask of FormatDateTime's numeric fields
// ("yyyymmddhhnnss", "dd/mm/yy hh:nn:ss:zzz", "mm/yyyy" ...); EConvertError on junk.
TDateTime StrToDateTimeMascara(std::string_view texto, std::string_view mascara);

// The offset "-00:00" as read: the instant of UTC, kept apart from "+00:00"
// (zero minutes) so that a read text is written back as it stood. No real
// offset reaches a whole day.
inline constexpr int kOffsetMenosZero = -24 * 60;
// The minutes an offset shifts a wall time by ("-00:00" shifts by none).
inline int MinutosDoOffset(int offsetMinutos) {
    return offsetMinutos == kOffsetMenosZero ? 0 : offsetMinutos;
}

// ISO 8601: a wall time and, when the text carries one, its UTC offset.
struct TDataHoraISO {
    TDateTime DataHora;
    std::optional<int> OffsetMinutos;
};
// "2026-12-21T10:11:12-03:00" (no offset part when `offsetMinutos` is empty).
std::string DateTimeToIso8601(TDateTime dt, std::optional<int> offsetMinutos);
// "yyyy-mm-dd", "yyyy-mm-ddThh:nn[:ss[.fff]]" with an optional "Z", "±hh:mm" or
// "±hhmm"; a blank in place of "T" is accepted. EConvertError on junk.
TDataHoraISO Iso8601ToDateTime(std::string_view texto);
// The same moment expressed in UTC (offset subtracted); without offset, as is.
TDateTime Iso8601ParaUTC(const TDataHoraISO& valor);

}  // namespace pdv
