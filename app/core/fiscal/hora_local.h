// Times of fiscal answers as the database keeps them: the terminal's local
// wall time. A reader keeps the UTC offset it read beside each date-time.
#pragma once

#include <optional>

#include "platform/data_hora.h"
#include "platform/relogio.h"

namespace pdv {

// The wall time written with `offsetMinutos`, as the terminal's wall time;
// a value read without an offset, or no date, is kept as it is.
inline TDateTime HoraLocal(TDateTime dataHora, std::optional<int> offsetMinutos) {
    if (dataHora.Milissegundos() <= 0 || !offsetMinutos) return dataHora;
    const TDateTime utc = Iso8601ParaUTC({dataHora, offsetMinutos});
    return TDateTime::DeMilissegundos(utc.Milissegundos() + int64_t{OffsetUTCMinutos()} * 60000);
}

}  // namespace pdv
