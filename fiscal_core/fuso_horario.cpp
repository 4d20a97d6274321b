/*
 * Finds the UTC offset that applies in a state at a given wall time, and uses it to convert
 * between UTC and local time. The mode in TTimeZoneConf decides whether the offset comes from the
 * system, a fixed text or the state table; only the table path applies daylight saving, whose
 * limits are computed from Sundays and Easter. Overloads without a configuration use the one
 * shared by the process, which has no lock.
 */
#include "fiscal_core/fuso_horario.h"

#include <cstdlib>
#include <stdexcept>

#include "fiscal_core/estados_uf.h"
#include "platform/errors.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// Brazil abolished daylight saving in 2019: the 2018/2019 season was the last.
constexpr int kUltimoVerao = 2018;

// Leaves valor untouched when the two characters are missing or are not digits.
bool DoisDigitos(const std::string& s, std::size_t pos, int& valor) {
    if (pos + 2 > s.size()) return false;
    if (!ContemSoDigitos(std::string_view(s).substr(pos, 2))) return false;
    valor = (s[pos] - '0') * 10 + (s[pos + 1] - '0');
    return true;
}

}  // namespace

void TTimeZoneConf::DefinirModoDeteccao(TTimeZoneModoDeteccao modo) {
    if (modo == modo_) return;
    modo_ = modo;
    // Entering manual mode with no text starts from the system's offset, so there is a usable
    // value at once; the other modes keep no text.
    if (modo_ != TTimeZoneModoDeteccao::tzManual)
        timeZoneStr_.clear();
    else if (timeZoneStr_.empty())
        timeZoneStr_ = FusoHorarioDoSistema();
}

void TTimeZoneConf::DefinirTimeZoneStr(const std::string& valor) {
    if (valor == timeZoneStr_) return;
    // Outside manual mode a value is discarded, not stored, so the mode must be set before the
    // text.
    if (modo_ != TTimeZoneModoDeteccao::tzManual) {
        timeZoneStr_.clear();
        return;
    }
    if (Trim(valor).empty()) {
        timeZoneStr_ = FusoHorarioDoSistema();
        return;
    }
    // The untrimmed value is checked.
    if (valor.size() != 6) throw std::runtime_error("Tamanho de TimeZone deve ser 6. Ex: -03:00");
    if (valor[0] != '+' && valor[0] != '-')
        throw std::runtime_error("Primeiro caractere deve ser \"+,-\". Ex: -03:00");
    if (valor[3] != ':') throw std::runtime_error("Quarto caractere deve ser \":\". Ex: -03:00");
    int hora = 0, minuto = 0;
    bool horaOk = DoisDigitos(valor, 1, hora);
    // The sign is applied before the range test, which is not symmetric: "+14:00" passes and
    // "-12:00" is refused. The field is assigned only after all checks, so a refused value leaves
    // the old one in place.
    if (valor[0] == '-') hora = -hora;
    if (!horaOk || hora < -11 || hora > 14)
        throw std::runtime_error("Hora deve estar entre -11 a +14. Ex: -03:00");
    if (!DoisDigitos(valor, 4, minuto) || minuto > 59)
        throw std::runtime_error("Minuto deve estar entre 0 a 59. Ex: -03:00");
    timeZoneStr_ = valor;
}

void TTimeZoneConf::Assign(const TTimeZoneConf& origem) {
    modo_ = origem.modo_;
    timeZoneStr_ = origem.timeZoneStr_;
}

TTimeZoneConf& TimeZoneConfPadrao() {
    static TTimeZoneConf conf;
    return conf;
}

std::string FusoHorarioDoSistema() {
    int minutos = OffsetUTCMinutos();
    std::string s = minutos < 0 ? "-" : "+";
    // The digits come from the absolute value. For -210 minutes, a is 210, the hours give "03" and
    // the minutes "30", hence "-03:30". The last digit can use a % 10 directly because 60 is a
    // multiple of 10.
    int a = std::abs(minutos);
    s += std::to_string(a / 60 / 10) + std::to_string(a / 60 % 10) + ":" + std::to_string(a % 60 / 10) +
         std::to_string(a % 10);
    return s;
}

std::string FusoHorarioDaUF(const std::string& uf, TDateTime dataHora) {
    return FusoHorarioDaUF(TimeZoneConfPadrao(), uf, dataHora);
}

// The date is the state's wall time, not UTC. Under tzPCN an empty state, "90" and "91" count as
// "DF", and anything not in the table gets "-03:00". Daylight saving moves the offset one hour
// east.
std::string FusoHorarioDaUF(const TTimeZoneConf& conf, const std::string& uf, TDateTime dataHora) {
    switch (conf.ModoDeteccao()) {
        case TTimeZoneModoDeteccao::tzSistema:
            return FusoHorarioDoSistema();
        case TTimeZoneModoDeteccao::tzManual:
            return conf.TimeZoneStr();
        case TTimeZoneModoDeteccao::tzPCN:
            break;
    }
    std::string sigla = (uf.empty() || uf == "90" || uf == "91") ? "DF" : uf;
    const TEstadoUF* estado = EstadoPorSigla(sigla);
    if (!estado) return "-03:00";
    std::string fuso = estado->fusoPadrao;
    if (PeriodoDeVeraoAtivo(sigla, dataHora)) {
        if (fuso == "-04:00") return "-03:00";
        if (fuso == "-03:00") return "-02:00";
    }
    return fuso;
}

std::string FormatarDataHoraXML(TDateTime dataHora) { return DateTimeToIso8601(dataHora, std::nullopt); }

std::optional<int> MinutosDoFuso(const std::string& fuso) {
    // The offset is parsed by attaching it to an arbitrary date and time; what the parser refuses
    // becomes nullopt.
    try {
        return Iso8601ToDateTime("2000-01-01T00:00:00" + fuso).OffsetMinutos;
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

TDataHoraISO HoraNaUF(const TTimeZoneConf& conf, const std::string& uf, TDateTime utc) {
    const auto offsetEm = [&](TDateTime parede) {
        return MinutosDoOffset(MinutosDoFuso(FusoHorarioDaUF(conf, uf, parede)).value_or(0));
    };
    // The daylight-saving season is stated in the state's wall time: it
    // begins at 00:00 of standard time and ends at 00:00 of summer time, so
    // the hour repeated after its end is standard time. July lies outside
    // every season.
    const int padrao = offsetEm(EncodeDate(DecodeDateTime(utc).Ano, 7, 1));
    // The offset depends on wall time, which is what is being sought, so both candidates are
    // tried. For "SP" at 02:30 UTC on 17 February 2019, standard time gives 23:30 on the 16th,
    // still in the season, but summer time gives 00:30 on the 17th, past its end. The result is
    // 23:30 at -180. One hour earlier both tests agree and it is 23:30 at -120.
    const int verao = offsetEm(IncMinute(utc, padrao));
    const int offset = verao != padrao && offsetEm(IncMinute(utc, verao)) == verao ? verao : padrao;
    return {IncMinute(utc, offset), offset};
}

TDataHoraISO AgoraNaUF(const TTimeZoneConf& conf, const std::string& uf) {
    return HoraNaUF(conf, uf, AgoraUTC());
}

// An offset that came with the date wins; the state is consulted only when there is none.
std::string DataHoraComFusoDaUF(TDateTime dataHora, std::optional<int> offsetMinutos, const std::string& uf) {
    if (offsetMinutos) return DateTimeToIso8601(dataHora, offsetMinutos);
    return FormatarDataHoraXML(dataHora) + FusoHorarioDaUF(uf, dataHora);
}

TDateTime InstanteUTCDaUF(TDateTime dataHora, std::optional<int> offsetMinutos, const std::string& uf) {
    if (!offsetMinutos) offsetMinutos = MinutosDoFuso(FusoHorarioDaUF(uf, dataHora));
    return Iso8601ParaUTC({dataHora, offsetMinutos});
}

bool PeriodoDeVeraoAtivo(const std::string& uf, TDateTime dataHora) {
    const TEstadoUF* estado = EstadoPorSigla(uf);
    if (!estado || !estado->horarioVerao) return false;
    TDataDecodificada d = DecodeDateTime(dataHora);
    // A season spans two years and is named by its first: 15 January 2019 belongs to 2018, and 20
    // October 2019 to 2019, which is past the last one.
    int primeiroAno = d.Mes >= 10 ? d.Ano : d.Ano - 1;
    if (primeiroAno > kUltimoVerao) return false;
    return dataHora >= InicioDoVerao(primeiroAno) && dataHora <= FimDoVerao(primeiroAno + 1);
}

TDateTime InicioDoVerao(int ano) { return TerceiroDomingo(ano, 10); }

TDateTime FimDoVerao(int ano) {
    TDateTime t = TerceiroDomingo(ano, 2);
    // The season does not end on Carnival Sunday, two days before the Tuesday. In 2015 the third
    // Sunday of February was the 15th and Carnival the 17th, so the end moves to the 22nd.
    if (t == IncDay(DiaDeCarnaval(ano), -2)) return IncDay(t, 7);
    return t;
}

TDateTime TerceiroDomingo(int ano, int mes) {
    for (int dia = 1; dia <= 7; ++dia) {
        TDateTime d = EncodeDate(ano, mes, dia);
        // DayOfWeek counts Sunday as 1. The first Sunday falls within days 1 to 7, and 14 days
        // later is the third.
        if (DayOfWeek(d) == 1) return IncDay(d, 14);
    }
    return {};  // unreachable: one of seven days is a Sunday
}

// Easter is a Sunday, so 47 days before it is a Tuesday: 5 April 2015 gives 17 February.
TDateTime DiaDeCarnaval(int ano) { return IncDay(DiaDePascoa(ano), -47); }

// The short form of the Easter rule, without the corrections of the full
// algorithm: 1954, 1981, 2049, 2076 and 2100 come out a week late (2049 gives
// 25 April). Kept as it stands: its only caller, the end of the
// daylight-saving season, is not moved by it in any year.
TDateTime DiaDePascoa(int ano) {
    // For 2015, a is 43 % 30 = 13 and b is 113 % 7 = 1; the sum 14 gives 5 April. For 2016, a is 2
    // and b is 3; the sum 5 gives 27 March. A sum of 9 is 31 March and 10 is 1 April, so the two
    // branches meet without a gap.
    int a = (19 * (ano % 19) + 24) % 30;
    int b = (2 * (ano % 4) + 4 * (ano % 7) + 6 * a + 5) % 7;
    if (a + b < 10) return EncodeDate(ano, 3, a + b + 22);
    return EncodeDate(ano, 4, a + b - 9);
}

}  // namespace pdv
