// The UTC offset written after every date-time of a fiscal document: the
// computer's, the state's with the Brazilian daylight-saving calendar, or a
// fixed one; and the process-wide settings that choose among them.
#pragma once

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
// The offset for a document of `uf` at `dataHora` by TimeZoneConfPadrao().
std::string FusoHorarioDaUF(const std::string& uf, TDateTime dataHora);
bool PeriodoDeVeraoAtivo(const std::string& uf, TDateTime dataHora);
TDateTime InicioDoVerao(int ano);
TDateTime FimDoVerao(int ano);
TDateTime TerceiroDomingo(int ano, int mes);
// Carnival Tuesday: Easter Sunday minus 47 days.
TDateTime DiaDeCarnaval(int ano);
TDateTime DiaDePascoa(int ano);

}  // namespace pdv
