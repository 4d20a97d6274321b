// The date-time texts of a fiscal document and the UTC offset written after
// them: the computer's, the state's with the Brazilian daylight-saving
// calendar, or a fixed one; and the process-wide settings that choose among them.
#pragma once

#include <optional>
#include <string>

#include "platform/data_hora.h"

namespace pdv {

// Stored in configurations by its ordinal.
enum class TTimeZoneModoDeteccao { tzSistema = 0, tzPCN = 1, tzManual = 2 };

class TTimeZoneConf {
  public:
    TTimeZoneModoDeteccao ModoDeteccao() const { return modo_; }
    const std::string& TimeZoneStr() const { return timeZoneStr_; }

    // A mode other than tzManual clears TimeZoneStr; tzManual with an empty
    // one fills it with the computer's offset.
    void DefinirModoDeteccao(TTimeZoneModoDeteccao modo);
    // Only kept in tzManual; blank stores the computer's offset; otherwise
    // "±HH:MM" with the hour in -11..+14, else a std::runtime_error.
    void DefinirTimeZoneStr(const std::string& valor);

    // Copies both settings as they are, without checks.
    void Assign(const TTimeZoneConf& origem);

  private:
    TTimeZoneModoDeteccao modo_ = TTimeZoneModoDeteccao::tzSistema;
    std::string timeZoneStr_;
};

// The shared instance the writers read; the document component copies its
// settings into it before writing. Main thread only, no lock.
TTimeZoneConf& TimeZoneConfPadrao();

// The computer's offset in force now, "-03:00" ("+00:00" for UTC).
std::string FusoHorarioDoSistema();
// YYYY-MM-DDThh:mm:ss, milliseconds dropped, no offset.
std::string FormatarDataHoraXML(TDateTime dataHora);

// The offset for a document of `uf` at `dataHora` (the state's wall time) by
// TimeZoneConfPadrao(), or by `conf`.
std::string FusoHorarioDaUF(const std::string& uf, TDateTime dataHora);
std::string FusoHorarioDaUF(const TTimeZoneConf& conf, const std::string& uf, TDateTime dataHora);
// "-03:00" as minutes (-180); empty for a text that is no offset.
std::optional<int> MinutosDoFuso(const std::string& fuso);

// The instant `utc` as a document of `uf` writes it by `conf`'s rule: the
// state's wall time and its offset. A time the program sets now is
// HoraNaUF(conf, uf, AgoraUTC()), whatever the computer's own zone.
TDataHoraISO HoraNaUF(const TTimeZoneConf& conf, const std::string& uf, TDateTime utc);
TDataHoraISO AgoraNaUF(const TTimeZoneConf& conf, const std::string& uf);
// A date-time of a document as written: the offset kept with it (read from a
// document, or set with the time), else the state's by TimeZoneConfPadrao().
std::string DataHoraComFusoDaUF(TDateTime dataHora, std::optional<int> offsetMinutos, const std::string& uf);
// The same date-time as an instant in UTC, by the offset it is written with.
TDateTime InstanteUTCDaUF(TDateTime dataHora, std::optional<int> offsetMinutos, const std::string& uf);
bool PeriodoDeVeraoAtivo(const std::string& uf, TDateTime dataHora);
TDateTime InicioDoVerao(int ano);
TDateTime FimDoVerao(int ano);
TDateTime TerceiroDomingo(int ano, int mes);
// Carnival Tuesday: Easter Sunday minus 47 days.
TDateTime DiaDeCarnaval(int ano);
TDateTime DiaDePascoa(int ano);

}  // namespace pdv
