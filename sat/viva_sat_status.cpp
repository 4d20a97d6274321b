/*
 * Translates the three status enumerations to and from the device's texts. Each has one constant
 * table used in both directions, so a text that can be written can also be read back.
 */
#include "sat/viva_sat_status.h"

#include "fiscal_core/pcn_conversao.h"

namespace pdv {

namespace {

using L = TVIVaSATStatusLan;
using B = TVIVaSATNivelBateria;
using O = TVIVaSATEstadoOperacao;

// A new element of an enumeration needs its row here, since both conversions know only the listed
// pairs.
constexpr ParCodigo<L> kStatusLan[] = {{"CONECTADO", L::lanCONECTADO},
                                       {"NAO_CONECTADO", L::lanNAO_CONECTADO}};
constexpr ParCodigo<B> kNivelBateria[] = {
    {"ALTO", B::batALTO}, {"MEDIO", B::batMEDIO}, {"BAIXO", B::batBAIXO}};
constexpr ParCodigo<O> kEstadoOperacao[] = {{"DESBLOQUEADO", O::opDESBLOQUEADO},
                                            {"BLOQUEIO_SEFAZ", O::opBLOQUEIO_SEFAZ},
                                            {"BLOQUEIO_CONTRIBUINTE", O::opBLOQUEIO_CONTRIBUINTE},
                                            {"BLOQUEIO_AUTONOMO", O::opBLOQUEIO_AUTONOMO},
                                            {"BLOQUEIO_DESATIVACAO", O::opBLOQUEIO_DESATIVACAO}};

}  // namespace

std::string TVIVaSATStatus::StatusLanToStr(TVIVaSATStatusLan t) { return EnumeradoParaTexto(t, kStatusLan); }
// Callers have to look at ok: an unknown text also returns lanCONECTADO, the same value as a real
// "CONECTADO".
TVIVaSATStatusLan TVIVaSATStatus::StrToStatusLan(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kStatusLan);
}
std::string TVIVaSATStatus::NivelBateriaToStr(TVIVaSATNivelBateria t) {
    return EnumeradoParaTexto(t, kNivelBateria);
}
TVIVaSATNivelBateria TVIVaSATStatus::StrToNivelBateria(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kNivelBateria);
}
std::string TVIVaSATStatus::EstadoOperacaoToStr(TVIVaSATEstadoOperacao t) {
    return EnumeradoParaTexto(t, kEstadoOperacao);
}
// An unknown text returns opDESBLOQUEADO with ok false, so the result alone does not show that the
// device is unblocked.
TVIVaSATEstadoOperacao TVIVaSATStatus::StrToEstadoOperacao(bool& ok, std::string_view s) {
    return TextoParaEnumerado(ok, s, kEstadoOperacao);
}

}  // namespace pdv
