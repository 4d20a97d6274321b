/*
 * Turns calendar fields and text into one signed count of milliseconds from 30/12/1899, and back.
 * Floor division splits that count into a day number and a time of day, so the time is never
 * negative even for earlier dates; decoding, formatting and month arithmetic rest on that split.
 * The text readers move a cursor through the input field by field, and their callers then check
 * that nothing is left over. Dates are range-checked in TryEncodeDateTime, which answers with an
 * empty optional where the throwing forms raise EConvertError.
 */
#include "platform/data_hora.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/texto.h"

namespace pdv {

namespace {

constexpr int64_t kMsPorDia = TDateTime::MsPorDia;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr int64_t DiasCivis(int64_t y, int m, int d) {
    // January and February count as months of the year before, so the leap day falls at the very
    // end of the shifted year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // March is month 0 here: 1 March gives 0, and 29 February gives (153 * 11 + 2) / 5 + 28 = 365.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years, or 146097 days; 719468 moves day zero from 1 March of year 0 to
    // 1970-01-01.
    return era * 146097 + doe - 719468;
}

// The exact inverse of DiasCivis: it splits the day number into era, year of era and day of the
// March-based year, then undoes the month shift. Change the two together.
void CivilDeDias(int64_t z, int& ano, int& mes, int& dia) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out of the day of the era first, so that dividing by 365 gives a year
    // from 0 to 399.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    dia = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    mes = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    ano = static_cast<int>(y + (mes <= 2));
}

// DiasCivis counts from 1970 and TDateTime from 30/12/1899; subtracting this constant goes from
// the first to the second, adding it goes back.
constexpr int64_t kDiasAte1899 = DiasCivis(1899, 12, 30);
static_assert(kDiasAte1899 == -25569);

// Division rounded down, where plain `/` rounds toward zero: -1 by 86400000 gives -1, not 0.
int64_t DivChao(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// One millisecond before day zero is day -1 with 86399999 ms: the time of day runs forward from
// midnight on either side of 30/12/1899.
int64_t DiaDe(TDateTime dt) { return DivChao(dt.Milissegundos(), kMsPorDia); }
int64_t MsDoDia(TDateTime dt) { return dt.Milissegundos() - DiaDe(dt) * kMsPorDia; }

const char* const kMesesCurtos[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                    "jul", "ago", "set", "out", "nov", "dez"};
const char* const kMesesLongos[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                    "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
// Indexed by DayOfWeek minus one, so Sunday must stay first.
const char* const kDiasCurtos[] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
const char* const kDiasLongos[] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                   "quinta-feira", "sexta-feira",   "sábado"};

char Maiuscula(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool Digito(char c) { return c >= '0' && c <= '9'; }

// Pads with zeros to `largura` but never cuts a longer number; the sign is written before the
// padding and not counted in the width.
void Num(std::string& out, long long v, int largura) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (static_cast<int>(s.size()) < largura) s.insert(0, static_cast<size_t>(largura) - s.size(), '0');
    if (v < 0) out += '-';
    out += s;
}

// Length of the run of one letter starting at `i`, letter case ignored, so "Dd" is a two-letter
// field. `i` must be inside the mask.
size_t Contar(std::string_view m, size_t i) {
    const char c = Maiuscula(m[i]);
    size_t n = 0;
    while (i + n < m.size() && Maiuscula(m[i + n]) == c) ++n;
    return n;
}

// Two-digit years: 00-49 are this century, 50-99 the last.
int AnoDeDoisDigitos(int yy) { return yy < 50 ? 2000 + yy : 1900 + yy; }

// Reads 1..maxDig digits at `p`; -1 when none.
int LerNumero(std::string_view s, size_t& p, int minDig, int maxDig) {
    int v = 0, n = 0;
    while (p < s.size() && n < maxDig && Digito(s[p])) {
        v = v * 10 + (s[p] - '0');
        ++p;
        ++n;
    }
    // Too few digits also give -1, but `p` has already moved past those read, so callers give up
    // on -1 instead of trying another form at the same place.
    return n >= minDig ? v : -1;
}

std::optional<TDateTime> LerData(std::string_view s, size_t& p) {
    int d = LerNumero(s, p, 1, 2);
    if (d < 0 || p >= s.size() || s[p] != '/') return std::nullopt;
    ++p;
    int m = LerNumero(s, p, 1, 2);
    if (m < 0 || p >= s.size() || s[p] != '/') return std::nullopt;
    ++p;
    size_t ini = p;
    int y = LerNumero(s, p, 1, 4);
    if (y < 0) return std::nullopt;
    // The digits typed decide, not the value: "26" becomes 2026, while "0026" stays year 26.
    if (p - ini <= 2) y = AnoDeDoisDigitos(y);
    return TryEncodeDateTime(y, m, d);
}

std::optional<TDateTime> LerHora(std::string_view s, size_t& p) {
    int h = LerNumero(s, p, 1, 2);
    if (h < 0 || p >= s.size() || s[p] != ':') return std::nullopt;
    ++p;
    int n = LerNumero(s, p, 1, 2);
    if (n < 0) return std::nullopt;
    int sec = 0, ms = 0;
    if (p < s.size() && s[p] == ':') {
        ++p;
        sec = LerNumero(s, p, 1, 2);
        if (sec < 0) return std::nullopt;
        if (p < s.size() && (s[p] == ':' || s[p] == '.' || s[p] == ',')) {
            ++p;
            size_t ini = p;
            ms = LerNumero(s, p, 1, 3);
            if (ms < 0) return std::nullopt;
            // The digits are a decimal fraction of a second: "10:20:30,5" means 500 ms and
            // "10:20:30,05" means 50 ms.
            for (size_t k = p - ini; k < 3; ++k) ms *= 10;
        }
    }
    // Checked here because EncodeTime would throw, while TryStrToDateTime must answer with an
    // empty optional.
    if (h > 23 || n > 59 || sec > 59) return std::nullopt;
    return EncodeTime(h, n, sec, ms);
}

[[noreturn]] void ErroConversao(std::string_view texto, const char* oque) {
    throw EConvertError("'" + std::string(texto) + "' não é " + oque + " válida");
}

}  // namespace

TDateTime TDateTime::DeDouble(double valor) {
    // The limit of three million days keeps the product below far inside the 64-bit range; NaN and
    // infinities are refused as well.
    if (!std::isfinite(valor) || std::fabs(valor) > 3.0e6)
        throw EConvertError("Valor de data e hora inválido");
    // Rounds to whole milliseconds before splitting, so a fraction that rounds up to 24 hours
    // carries into the day.
    const int64_t total = std::llround(std::fabs(valor) * static_cast<double>(kMsPorDia));
    const int64_t dias = total / kMsPorDia, hora = total % kMsPorDia;
    // The fraction is added forward even for negative values: -1.25 gives -86400000 + 21600000 =
    // -64800000, which is 06:00 on 29/12/1899.
    return TDateTime(valor < 0 ? -dias * kMsPorDia + hora : total);
}

double TDateTime::ParaDouble() const {
    const int64_t dia = DiaDe(*this);
    const double frac = static_cast<double>(MsDoDia(*this)) / static_cast<double>(kMsPorDia);
    // Mirrors DeDouble: -64800000 ms is day -1 with a fraction of 0.25, written as -1.25 and not
    // as -0.75.
    return dia < 0 ? static_cast<double>(dia) - frac : static_cast<double>(dia) + frac;
}

// Century years are leap years only when divisible by 400: 2000 has a 29 February, 1900 has not.
bool AnoBissexto(int ano) { return (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0; }

int DiasNoMes(int ano, int mes) {
    static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Zero days for a month outside 1 to 12 keeps the table index in range.
    if (mes < 1 || mes > 12) return 0;
    return mes == 2 && AnoBissexto(ano) ? 29 : dias[mes - 1];
}

bool DataValida(int ano, int mes, int dia) {
    return ano >= 1 && ano <= 9999 && mes >= 1 && mes <= 12 && dia >= 1 && dia <= DiasNoMes(ano, mes);
}

std::optional<TDateTime> TryEncodeDateTime(int ano, int mes, int dia, int hora, int minuto, int segundo,
                                           int ms) {
    if (!DataValida(ano, mes, dia)) return std::nullopt;
    if (hora < 0 || hora > 23 || minuto < 0 || minuto > 59 || segundo < 0 || segundo > 59 || ms < 0 ||
        ms > 999)
        return std::nullopt;
    // Example: 01/01/1900 is -25567 from 1970, less -25569 gives day 2; at 06:00 the result is
    // 172800000 + 21600000 ms.
    const int64_t d = DiasCivis(ano, mes, dia) - kDiasAte1899;
    return TDateTime::DeMilissegundos(d * kMsPorDia + ((hora * 60LL + minuto) * 60 + segundo) * 1000 + ms);
}

TDateTime EncodeDate(int ano, int mes, int dia) {
    auto r = TryEncodeDateTime(ano, mes, dia);
    if (!r)
        throw EConvertError("Data inválida: " + std::to_string(dia) + "/" + std::to_string(mes) + "/" +
                            std::to_string(ano));
    return *r;
}

TDateTime EncodeTime(int hora, int minuto, int segundo, int ms) {
    if (hora < 0 || hora > 23 || minuto < 0 || minuto > 59 || segundo < 0 || segundo > 59 || ms < 0 ||
        ms > 999)
        throw EConvertError("Hora inválida: " + std::to_string(hora) + ":" + std::to_string(minuto) + ":" +
                            std::to_string(segundo));
    return TDateTime::DeMilissegundos(((hora * 60LL + minuto) * 60 + segundo) * 1000 + ms);
}

TDateTime EncodeDateTime(int ano, int mes, int dia, int hora, int minuto, int segundo, int ms) {
    // A plain sum also holds for dates before 1899, as the time counts forward from that day's
    // midnight. A bad date or time throws from its own encoder.
    return TDateTime::DeMilissegundos(EncodeDate(ano, mes, dia).Milissegundos() +
                                      EncodeTime(hora, minuto, segundo, ms).Milissegundos());
}

TDataDecodificada DecodeDateTime(TDateTime dt) {
    TDataDecodificada r;
    CivilDeDias(DiaDe(dt) + kDiasAte1899, r.Ano, r.Mes, r.Dia);
    int64_t t = MsDoDia(dt);
    r.Milissegundo = static_cast<int>(t % 1000);
    t /= 1000;
    r.Segundo = static_cast<int>(t % 60);
    t /= 60;
    r.Minuto = static_cast<int>(t % 60);
    r.Hora = static_cast<int>(t / 60);
    return r;
}

TDateTime DateOf(TDateTime dt) { return TDateTime::DeMilissegundos(DiaDe(dt) * kMsPorDia); }
TDateTime TimeOf(TDateTime dt) { return TDateTime::DeMilissegundos(MsDoDia(dt)); }

// The added 7 and second remainder keep days before day zero in range: day -8 gives -2, then 5, so
// the result is 6, a Friday.
int DayOfWeek(TDateTime dt) {
    // 30/12/1899 was a Saturday (7).
    return static_cast<int>(((DiaDe(dt) + 6) % 7 + 7) % 7) + 1;
}

// Goes through EncodeDate, so a moment outside years 1 to 9999 raises EConvertError.
TDateTime UltimoDiaDoMes(TDateTime dt) {
    auto d = DecodeDateTime(dt);
    return EncodeDate(d.Ano, d.Mes, DiasNoMes(d.Ano, d.Mes));
}

TDateTime IncMilliSecond(TDateTime dt, int64_t ms) {
    return TDateTime::DeMilissegundos(dt.Milissegundos() + ms);
}
TDateTime IncSecond(TDateTime dt, int64_t s) { return IncMilliSecond(dt, s * 1000); }
TDateTime IncMinute(TDateTime dt, int64_t m) { return IncMilliSecond(dt, m * 60000); }
TDateTime IncHour(TDateTime dt, int64_t h) { return IncMilliSecond(dt, h * 3600000); }
TDateTime IncDay(TDateTime dt, int64_t d) { return IncMilliSecond(dt, d * kMsPorDia); }

TDateTime IncMonth(TDateTime dt, int meses) {
    auto d = DecodeDateTime(dt);
    // Works on a count of months from zero, so year changes need no special case: January 2024
    // less one month is 24287, giving year 2023 and month 12.
    int64_t total = static_cast<int64_t>(d.Ano) * 12 + (d.Mes - 1) + meses;
    int ano = static_cast<int>(DivChao(total, 12));
    int mes = static_cast<int>(total - static_cast<int64_t>(ano) * 12) + 1;
    // 31/01/2024 plus one month becomes 29/02/2024. The clipped day is not remembered, so adding
    // another month gives 29/03/2024.
    int dia = std::min(d.Dia, DiasNoMes(ano, mes));
    return TDateTime::DeMilissegundos(EncodeDate(ano, mes, dia).Milissegundos() + MsDoDia(dt));
}

int64_t MilliSecondsBetween(TDateTime a, TDateTime b) {
    return std::llabs(a.Milissegundos() - b.Milissegundos());
}
// The units below are cut off, not rounded, and ignore calendar boundaries: 47 hours are one day,
// and 23:00 to 01:00 is none.
int64_t SecondsBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 1000; }
int64_t MinutesBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / 60000; }
int64_t DaysBetween(TDateTime a, TDateTime b) { return MilliSecondsBetween(a, b) / kMsPorDia; }

std::string FormatDateTime(std::string_view m, TDateTime dt) {
    const TDataDecodificada d = DecodeDateTime(dt);
    std::string out;
    char ultimo = 0;  // last field letter: "m" right after an hour means minutes
    size_t i = 0;
    while (i < m.size()) {
        const char c = m[i];
        // Quoted text is copied without its quotes; without a closing quote the rest of the mask
        // is literal. `ultimo` is left alone, so a quoted word between hour and "mm" does not
        // change its meaning.
        if (c == '\'' || c == '"') {
            size_t fim = m.find(c, i + 1);
            if (fim == std::string_view::npos) fim = m.size();
            out.append(m.substr(i + 1, fim - i - 1));
            i = fim + 1;
            continue;
        }
        char t = Maiuscula(c);
        // Bytes that are not ASCII letters are copied one at a time, which also carries UTF-8 text
        // through unchanged.
        if (t < 'A' || t > 'Z') {
            out += c;
            ++i;
            continue;
        }
        const size_t n = Contar(m, i);
        // In "hh:mm" the "mm" means minutes. `ultimo` then becomes 'N', so a later "mm" is the
        // month again.
        if (t == 'M' && ultimo == 'H') t = 'N';
        ultimo = t;
        switch (t) {
            case 'Y':
                if (n <= 2)
                    Num(out, d.Ano % 100, 2);
                else
                    Num(out, d.Ano, 4);
                break;
            case 'M':
                if (n >= 4)
                    out += kMesesLongos[d.Mes - 1];
                else if (n == 3)
                    out += kMesesCurtos[d.Mes - 1];
                else
                    Num(out, d.Mes, static_cast<int>(n));
                break;
            case 'D':
                // Five or more letters expand to a whole date through a nested call. The inner
                // masks use at most four, so the recursion ends there, and "de" is quoted because
                // a bare "d" would be a field.
                if (n >= 6)
                    out += FormatDateTime("dddd, d 'de' mmmm 'de' yyyy", dt);
                else if (n == 5)
                    out += FormatDateTime("dd/mm/yyyy", dt);
                else if (n == 4)
                    out += kDiasLongos[DayOfWeek(dt) - 1];
                else if (n == 3)
                    out += kDiasCurtos[DayOfWeek(dt) - 1];
                else
                    Num(out, d.Dia, static_cast<int>(n));
                break;
            case 'H':
                Num(out, d.Hora, n >= 2 ? 2 : 1);
                break;
            case 'N':
                Num(out, d.Minuto, n >= 2 ? 2 : 1);
                break;
            case 'S':
                Num(out, d.Segundo, n >= 2 ? 2 : 1);
                break;
            case 'Z':
                Num(out, d.Milissegundo, n >= 3 ? 3 : 1);
                break;
            case 'T':
                out += FormatDateTime(n >= 2 ? "hh:nn:ss" : "hh:nn", dt);
                break;
            case 'C':
                out += FormatDateTime("dd/mm/yyyy", dt);
                // Midnight counts as a date without time, so the time part is left out.
                if (MsDoDia(dt) != 0) out += FormatDateTime(" hh:nn:ss", dt);
                break;
            default:
                // Letters with no field meaning are copied as written, the whole run at once.
                out.append(m.substr(i, n));
                break;
        }
        i += n;
    }
    return out;
}

std::optional<TDateTime> TryStrToDateTime(std::string_view texto) {
    // The trimmed copy must outlive `s`, which is only a view into it.
    const std::string aparado = Trim(texto);
    std::string_view s = aparado;
    size_t p = 0;
    // Without a slash the text can only be a time; the result then falls on day zero, 30/12/1899.
    if (s.find('/') == std::string_view::npos) {
        auto h = LerHora(s, p);
        if (!h || p != s.size()) return std::nullopt;
        return h;
    }
    auto data = LerData(s, p);
    if (!data) return std::nullopt;
    if (p == s.size()) return data;
    // At least one blank or "T" must separate date and time; a longer run of them is skipped as
    // well.
    if (s[p] != ' ' && s[p] != 'T') return std::nullopt;
    while (p < s.size() && (s[p] == ' ' || s[p] == 'T')) ++p;
    auto h = LerHora(s, p);
    if (!h || p != s.size()) return std::nullopt;
    return TDateTime::DeMilissegundos(data->Milissegundos() + h->Milissegundos());
}

TDateTime StrToDate(std::string_view texto) {
    const std::string aparado = Trim(texto);
    std::string_view s = aparado;
    size_t p = 0;
    auto r = LerData(s, p);
    // A valid date followed by anything else, such as a time, is an error here.
    if (!r || p != s.size()) ErroConversao(texto, "uma data");
    return *r;
}

TDateTime StrToTime(std::string_view texto) {
    const std::string aparado = Trim(texto);
    std::string_view s = aparado;
    size_t p = 0;
    auto r = LerHora(s, p);
    if (!r || p != s.size()) ErroConversao(texto, "uma hora");
    return *r;
}

TDateTime StrToDateTime(std::string_view texto) {
    auto r = TryStrToDateTime(texto);
    if (!r) ErroConversao(texto, "uma data e hora");
    return *r;
}

// Walks mask and text in step, with `i` in the mask and `p` in the text. Blanks are not trimmed,
// and the text must end exactly where the mask does.
TDateTime StrToDateTimeMascara(std::string_view texto, std::string_view m) {
    int ano = -1, mes = -1, dia = -1, hora = 0, minuto = 0, segundo = 0, ms = 0;
    bool temData = false;
    size_t p = 0, i = 0;
    char ultimo = 0;
    auto falha = [&]() { ErroConversao(texto, "uma data e hora"); };
    while (i < m.size()) {
        const char c = m[i];
        if (c == '\'' || c == '"') {
            size_t fim = m.find(c, i + 1);
            if (fim == std::string_view::npos) fim = m.size();
            std::string_view lit = m.substr(i + 1, fim - i - 1);
            // `p` moves only over matched characters, so it never passes the end and `substr`
            // cannot throw; a short remainder just fails to match.
            if (texto.substr(p, lit.size()) != lit) falha();
            p += lit.size();
            i = fim + 1;
            continue;
        }
        char t = Maiuscula(c);
        // Other letters of the mask are literals here and must match in case too, unlike field
        // letters.
        if (t < 'A' || t > 'Z' || std::string_view("YMDHNSZ").find(t) == std::string_view::npos) {
            if (p >= texto.size() || texto[p] != c) falha();
            ++p;
            ++i;
            continue;
        }
        const size_t n = Contar(m, i);
        if (t == 'M' && ultimo == 'H') t = 'N';
        ultimo = t;
        // A doubled field takes exactly its width; a single letter 1 or 2 digits.
        int largura = n >= 2 ? static_cast<int>(n) : 2;
        int minimo = n >= 2 ? static_cast<int>(n) : 1;
        // The year is read with exactly two or four digits, so "yyyymmdd" can be split without
        // separators.
        if (t == 'Y') largura = minimo = n <= 2 ? 2 : 4;
        if (t == 'Z') {
            largura = 3;
            minimo = n >= 3 ? 3 : 1;
        }
        // Month and day names can be written by FormatDateTime but not read back.
        if ((t == 'M' || t == 'D') && n > 2) falha();
        const size_t ini = p;
        int v = LerNumero(texto, p, minimo, largura);
        if (v < 0) falha();
        temData = temData || t == 'Y' || t == 'M' || t == 'D';
        switch (t) {
            case 'Y':
                ano = (p - ini <= 2) ? AnoDeDoisDigitos(v) : v;
                break;
            case 'M':
                mes = v;
                break;
            case 'D':
                dia = v;
                break;
            case 'H':
                hora = v;
                break;
            case 'N':
                minuto = v;
                break;
            case 'S':
                segundo = v;
                break;
            case 'Z':
                ms = v;
                break;
        }
        i += n;
    }
    if (p != texto.size()) falha();
    int64_t base = 0;
    if (temData) {
        if (ano < 0) falha();
        // A missing month or day counts as 1: "02/2026" with "mm/yyyy" gives 01/02/2026. A missing
        // year was refused just above, and a mask with no date field keeps day zero.
        auto d = TryEncodeDateTime(ano, mes < 0 ? 1 : mes, dia < 0 ? 1 : dia);
        if (!d) falha();
        base = d->Milissegundos();
    }
    // Tested before EncodeTime so that the error quotes the whole text.
    if (hora > 23 || minuto > 59 || segundo > 59 || ms > 999) falha();
    return TDateTime::DeMilissegundos(base + EncodeTime(hora, minuto, segundo, ms).Milissegundos());
}

std::string DateTimeToIso8601(TDateTime dt, std::optional<int> offsetMinutos) {
    std::string s = FormatDateTime("yyyy-mm-dd'T'hh:nn:ss", dt);
    if (offsetMinutos) {
        int o = *offsetMinutos;
        // The sign is taken before the marker is turned into zero; the other order would write
        // "-00:00" as "+00:00". An offset of -180 gives "-03:00".
        s += o < 0 ? '-' : '+';
        if (o == kOffsetMenosZero) o = 0;
        o = std::abs(o);
        Num(s, o / 60, 2);
        s += ':';
        Num(s, o % 60, 2);
    }
    return s;
}

TDataHoraISO Iso8601ToDateTime(std::string_view texto) {
    const std::string aparado = Trim(texto);
    std::string_view s = aparado;
    auto falha = [&]() { ErroConversao(texto, "uma data e hora ISO 8601"); };
    size_t p = 0;
    // Reads exactly `digitos` digits, so "2026-1-5" is refused; the fields must come in the order
    // of the calls below.
    auto campo = [&](int digitos) {
        int v = LerNumero(s, p, digitos, digitos);
        if (v < 0) falha();
        return v;
    };
    auto sep = [&](char c) {
        if (p >= s.size() || s[p] != c) falha();
        ++p;
    };
    int ano = campo(4);
    sep('-');
    int mes = campo(2);
    sep('-');
    int dia = campo(2);
    int hora = 0, minuto = 0, segundo = 0, ms = 0;
    TDataHoraISO r;
    if (p < s.size()) {
        if (s[p] != 'T' && s[p] != 't' && s[p] != ' ') falha();
        ++p;
        hora = campo(2);
        sep(':');
        minuto = campo(2);
        if (p < s.size() && s[p] == ':') {
            ++p;
            segundo = campo(2);
            if (p < s.size() && (s[p] == '.' || s[p] == ',')) {
                ++p;
                int n = 0;
                while (p < s.size() && Digito(s[p])) {
                    // Digits past the third are read but dropped, not rounded: ".1239" gives 123
                    // ms.
                    if (n < 3) ms = ms * 10 + (s[p] - '0');
                    ++n;
                    ++p;
                }
                if (n == 0) falha();
                // Fills a short fraction up to milliseconds: ".5" gives 500.
                for (; n < 3; ++n) ms *= 10;
            }
        }
        if (p < s.size()) {
            if (s[p] == 'Z' || s[p] == 'z') {
                ++p;
                r.OffsetMinutos = 0;
            } else if (s[p] == '+' || s[p] == '-') {
                const int sinal = s[p] == '-' ? -1 : 1;
                ++p;
                int oh = campo(2), om = 0;
                if (p < s.size() && s[p] == ':') ++p;
                if (p < s.size()) om = campo(2);
                if (oh > 14 || om > 59) falha();
                // The sign covers hours and minutes together: "-03:30" gives -210. Only a negative
                // zero takes the marker value.
                r.OffsetMinutos = sinal < 0 && oh == 0 && om == 0 ? kOffsetMenosZero : sinal * (oh * 60 + om);
            }
        }
    }
    if (p != s.size()) falha();
    // Fields had only their digit count checked so far; month 13, 29 February in a common year or
    // hour 24 fail here.
    auto dt = TryEncodeDateTime(ano, mes, dia, hora, minuto, segundo, ms);
    if (!dt) falha();
    r.DataHora = *dt;
    return r;
}

TDateTime Iso8601ParaUTC(const TDataHoraISO& v) {
    // UTC is wall time less the offset: 10:11 at "-03:00" becomes 13:11. MinutosDoOffset keeps the
    // "-00:00" marker from shifting the time by a day.
    return v.OffsetMinutos ? IncMinute(v.DataHora, -MinutosDoOffset(*v.OffsetMinutos)) : v.DataHora;
}

}  // namespace pdv
