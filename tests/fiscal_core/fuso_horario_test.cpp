/*
 * Tests the UTC offset written into fiscal documents under its three modes: by state with
 * daylight-saving rules, from the computer, or set by hand. Expected values come from fixed tables
 * and from independent sources: the system's time-zone database, the date command and ncal. The
 * mode, the process's time zone and the clock are shared by the process, so the tests change them
 * through local objects that live until the end of their block. HoraNaUF and AgoraNaUF take their
 * settings as an argument instead and need no such guard.
 */
#include "fiscal_core/fuso_horario.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/relogio.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using M = TTimeZoneModoDeteccao;

// TimeZoneConfPadrao is shared process state: every test that changes it
// puts it back.
class ModoPadrao {
  public:
    explicit ModoPadrao(M modo, const std::string& tz = {}) {
        // Saved before anything is changed; the destructor writes this copy back, even when a
        // failed ASSERT leaves the test early.
        salvo_.Assign(TimeZoneConfPadrao());
        TTimeZoneConf c;
        // The mode goes first, because a zone text is kept only in tzManual.
        c.DefinirModoDeteccao(modo);
        if (!tz.empty()) c.DefinirTimeZoneStr(tz);
        TimeZoneConfPadrao().Assign(c);
    }
    ~ModoPadrao() { TimeZoneConfPadrao().Assign(salvo_); }

  private:
    TTimeZoneConf salvo_;
};

using test::FusoDoProcesso;

// Time parts left out are zero, so DH(2018, 10, 21) is midnight.
TDateTime DH(int a, int m, int d, int h = 0, int n = 0, int s = 0) {
    return EncodeDateTime(a, m, d, h, n, s);
}

TEST(FusoHorario, StateTableWithDaylightSaving) {
    ModoPadrao pcn(M::tzPCN);
    struct C {
        std::string uf;
        TDateTime quando;
        std::string esperado;
    };
    // SP, RJ, MT and MS move one hour in summer, while AM, AC and BA keep one offset all year.
    // Unknown or lower-case abbreviations get "-03:00" even in January, when SP would have
    // "-02:00".
    const std::vector<C> casos = {
        {"SP", DH(2019, 2, 17, 0, 0, 0), "-02:00"},  // the end Sunday's first instant is still in the season
        {"SP", DH(2019, 2, 17, 0, 0, 1), "-03:00"},
        {"SP", DH(2018, 10, 21, 0, 0, 0), "-02:00"},  // third Sunday of October
        {"SP", DH(2018, 10, 20, 23, 59, 59), "-03:00"},
        {"RJ", DH(2012, 2, 20, 12), "-02:00"},  // Carnival Sunday on 19/02 moves the end to 26/02
        {"RJ", DH(2012, 2, 26, 0, 0, 0), "-02:00"},
        {"RJ", DH(2012, 2, 26, 0, 0, 1), "-03:00"},
        {"MT", DH(2015, 1, 10, 12), "-03:00"},
        {"MS", DH(2015, 7, 10, 12), "-04:00"},
        {"AM", DH(2015, 1, 10, 12), "-04:00"},
        {"AM", DH(2015, 7, 10, 12), "-04:00"},
        {"AC", DH(2015, 1, 10, 12), "-05:00"},
        {"AC", DH(2015, 7, 10, 12), "-05:00"},
        {"BA", DH(2015, 1, 10, 12), "-03:00"},
        {"", DH(2015, 1, 10, 12), "-02:00"},  // "", 90 and 91 count as DF
        {"90", DH(2015, 1, 10, 12), "-02:00"},
        {"91", DH(2015, 7, 10, 12), "-03:00"},
        {"EX", DH(2015, 1, 10, 12), "-03:00"},
        {"XX", DH(2015, 1, 10, 12), "-03:00"},
        {"sp", DH(2015, 1, 10, 12), "-03:00"},
        // No daylight saving from the 2019/2020 season on.
        {"SP", DH(2019, 10, 20, 12), "-03:00"},
        {"SP", DH(2024, 1, 15, 12), "-03:00"},
        {"MT", DH(2019, 12, 1, 12), "-04:00"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(FusoHorarioDaUF(c.uf, c.quando), c.esperado)
            << c.uf << " " << FormatDateTime("dd/mm/yyyy hh:nn:ss", c.quando);
}

// Noon of every day from 2008 to 2024 against the system's time-zone database.
TEST(FusoHorario, SaoPauloMatchesTheTimeZoneDatabase) {
    ModoPadrao pcn(M::tzPCN);
    // mktime and localtime_r below work in the process's zone, so it has to be São Paulo whatever
    // the computer uses.
    FusoDoProcesso tz("America/Sao_Paulo");
    // The rule starts the 2018 season on the third Sunday of October; the
    // decree of that year moved it to 4 November.
    const TDateTime janelaDe = DH(2018, 10, 21), janelaAte = DH(2018, 11, 3, 23, 59, 59);
    int diferentes = 0;
    // Noon keeps the comparison away from midnight, where the offset changes.
    for (TDateTime dia = DH(2008, 1, 1, 12); dia <= DH(2024, 12, 31, 12); dia = IncDay(dia)) {
        TDataDecodificada d = DecodeDateTime(dia);
        std::tm t{};
        t.tm_year = d.Ano - 1900;
        t.tm_mon = d.Mes - 1;
        t.tm_mday = d.Dia;
        t.tm_hour = 12;
        // -1 lets the library decide whether daylight saving applies on that day.
        t.tm_isdst = -1;
        std::time_t instante = std::mktime(&t);
        std::tm local{};
        localtime_r(&instante, &local);
        int minutos = static_cast<int>(local.tm_gmtoff / 60);
        char esperado[16];
        // tm_gmtoff counts seconds east of UTC: -10800 becomes -180 minutes and then "-03:00". The
        // minutes are fixed at 00, which fits the whole-hour offsets of this zone in these years.
        std::snprintf(esperado, sizeof esperado, "-%02d:00", -minutos / 60);
        std::string obtido = FusoHorarioDaUF("SP", dia);
        // Inside the window both sides are asserted, so a change in either the rule or the
        // database is noticed.
        if (dia >= janelaDe && dia <= janelaAte) {
            EXPECT_EQ(obtido, "-02:00");
            EXPECT_EQ(std::string(esperado), "-03:00");
            ++diferentes;
        } else {
            EXPECT_EQ(obtido, esperado) << FormatDateTime("dd/mm/yyyy", dia);
        }
    }
    // 21 to 31 October are 11 days and 1 to 3 November another 3. The count also proves that the
    // loop passed through the window.
    EXPECT_EQ(diferentes, 14);
}

// The instant written as a document of the state writes it, by each mode,
// whatever the computer's zone.
TEST(FusoHorario, AnInstantInTheStatesZone) {
    TRelogioTeste relogio(DH(2026, 1, 15, 13), 0);  // the computer in UTC
    TRelogioInstalado instalado(relogio);
    struct C {
        M modo;
        std::string manual, uf;
        TDateTime utc;
        std::string esperado;
    };
    // At the end of the season an hour happens twice: 01:30 and 02:30 UTC on 17/02/2019 both read
    // 23:30 on the 16th, and only the offset tells them apart. The season must therefore be
    // decided from the instant, not from the local time. At the start, 03:00 UTC would be 00:00
    // and is written as 01:00, because the clock jumps an hour.
    const std::vector<C> casos = {
        {M::tzPCN, "", "SP", DH(2026, 1, 15, 13), "2026-01-15T10:00:00-03:00"},
        {M::tzPCN, "", "AM", DH(2026, 1, 15, 13), "2026-01-15T09:00:00-04:00"},
        {M::tzPCN, "", "AC", DH(2026, 1, 15, 2), "2026-01-14T21:00:00-05:00"},
        {M::tzPCN, "", "SP", DH(2018, 12, 1, 12), "2018-12-01T10:00:00-02:00"},
        // The season begins at 00:00 of the state's standard time and ends
        // at 00:00 of its summer time.
        {M::tzPCN, "", "SP", DH(2018, 10, 21, 2, 59, 59), "2018-10-20T23:59:59-03:00"},
        {M::tzPCN, "", "SP", DH(2018, 10, 21, 3), "2018-10-21T01:00:00-02:00"},
        {M::tzPCN, "", "SP", DH(2019, 2, 17, 1, 30), "2019-02-16T23:30:00-02:00"},
        {M::tzPCN, "", "SP", DH(2019, 2, 17, 2), "2019-02-17T00:00:00-02:00"},
        {M::tzPCN, "", "SP", DH(2019, 2, 17, 2, 30), "2019-02-16T23:30:00-03:00"},
        {M::tzPCN, "", "SP", DH(2019, 2, 17, 3), "2019-02-17T00:00:00-03:00"},
        {M::tzPCN, "", "MS", DH(2019, 2, 17, 4, 30), "2019-02-17T00:30:00-04:00"},
        {M::tzManual, "+01:00", "SP", DH(2026, 1, 15, 13), "2026-01-15T14:00:00+01:00"},
        {M::tzSistema, "", "AM", DH(2026, 1, 15, 13), "2026-01-15T13:00:00+00:00"},
    };
    for (const C& c : casos) {
        TTimeZoneConf conf;
        conf.DefinirModoDeteccao(c.modo);
        if (!c.manual.empty()) conf.DefinirTimeZoneStr(c.manual);
        const TDataHoraISO h = HoraNaUF(conf, c.uf, c.utc);
        EXPECT_EQ(DateTimeToIso8601(h.DataHora, h.OffsetMinutos), c.esperado) << c.uf;
    }
    TTimeZoneConf pcn;
    pcn.DefinirModoDeteccao(M::tzPCN);
    // Takes the instant from the installed clock, 13:00 UTC, which is 09:00 in AM.
    const TDataHoraISO agora = AgoraNaUF(pcn, "AM");
    EXPECT_EQ(DateTimeToIso8601(agora.DataHora, agora.OffsetMinutos), "2026-01-15T09:00:00-04:00");
    EXPECT_EQ(MinutosDoFuso("-03:00"), -180);
    // 5 * 60 + 45 = 345. The colon may be missing but the sign may not, and unreadable text gives
    // no value, which differs from an offset of zero.
    EXPECT_EQ(MinutosDoFuso("+05:45"), 345);
    EXPECT_EQ(MinutosDoFuso("-0300"), -180);
    EXPECT_EQ(MinutosDoFuso(""), std::nullopt);
    EXPECT_EQ(MinutosDoFuso("03:00"), std::nullopt);
}

// Drops the line breaks at the end of a command's output, so it can be compared whole and its
// length checked.
std::string Executar(const std::string& comando) {
    std::string saida = test::RunCommand(comando);
    while (!saida.empty() && (saida.back() == '\n' || saida.back() == '\r')) saida.pop_back();
    return saida;
}

TEST(FusoHorario, SystemModeFollowsTheComputer) {
    ModoPadrao sistema(M::tzSistema);
    for (const char* zona : {"America/Sao_Paulo", "America/Manaus", "UTC", "Asia/Kolkata"}) {
        FusoDoProcesso tz(zona);
        // The date command gets the zone in its own environment and gives an answer that does not
        // depend on the code under test.
        std::string esperado = Executar(std::string("TZ=") + zona + " date +%:z");
        EXPECT_EQ(FusoHorarioDoSistema(), esperado) << zona;
        // In this mode the state and the date have no effect: AC in 2015 gets the computer's
        // present offset.
        EXPECT_EQ(FusoHorarioDaUF("AC", DH(2015, 1, 10)), esperado) << zona;
    }
    // From here on the offset comes from the test clock and no longer from the process's zone.
    TRelogioTeste relogio(DH(2026, 1, 15, 10), 0);
    TRelogioInstalado instalado(relogio);
    EXPECT_EQ(FusoHorarioDoSistema(), "+00:00");
    relogio.DefinirOffset(-570);
    // -570 minutes are 9 hours and 30 minutes west, so the sign belongs to the whole and the
    // minutes are written without one.
    EXPECT_EQ(FusoHorarioDoSistema(), "-09:30");
    relogio.DefinirOffset(345);
    EXPECT_EQ(FusoHorarioDoSistema(), "+05:45");
}

TEST(FusoHorario, ManualModeAndSettings) {
    // The clock's offset of -180 is where the "-03:00" below comes from when no text is set.
    TRelogioTeste relogio(DH(2026, 1, 15, 10), -180);
    TRelogioInstalado instalado(relogio);

    TTimeZoneConf c;
    EXPECT_EQ(c.ModoDeteccao(), M::tzSistema);
    EXPECT_EQ(c.TimeZoneStr(), "");
    c.DefinirTimeZoneStr("-03:00");  // kept only in tzManual
    EXPECT_EQ(c.TimeZoneStr(), "");
    c.DefinirModoDeteccao(M::tzManual);  // an empty text takes the computer's offset
    EXPECT_EQ(c.TimeZoneStr(), "-03:00");

    struct C {
        std::string valor;
        std::string erro;  // empty: accepted
    };
    const std::vector<C> casos = {
        {"+14:00", ""},
        {"-11:00", ""},
        {"+05:30", ""},
        {"-12:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"+15:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"-0a:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
        {"-03:60", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
        {"-03:5x", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
        {"03:00", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
        {"-0300", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
        {" -03:00", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},  // checked untrimmed
        {"-03-00", "Quarto caractere deve ser \":\". Ex: -03:00"},
        {"*03:00", "Primeiro caractere deve ser \"+,-\". Ex: -03:00"},
    };
    for (const auto& caso : casos) {
        // Puts a known value in place first, so the check after a refusal shows that the old
        // setting survived.
        c.DefinirTimeZoneStr("-01:00");
        if (caso.erro.empty()) {
            c.DefinirTimeZoneStr(caso.valor);
            EXPECT_EQ(c.TimeZoneStr(), caso.valor);
        } else {
            try {
                c.DefinirTimeZoneStr(caso.valor);
                // Without this, a wrongly accepted value would leave the try block with no failure
                // reported.
                ADD_FAILURE() << caso.valor << " accepted";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), caso.erro) << caso.valor;
            }
            EXPECT_EQ(c.TimeZoneStr(), "-01:00") << caso.valor;
        }
    }
    relogio.DefinirOffset(-240);
    // Blanks alone count as empty and take the computer's offset, now -240 minutes. The next lines
    // set "-01:00" in between, so the empty text is seen to replace a value.
    c.DefinirTimeZoneStr("  ");
    EXPECT_EQ(c.TimeZoneStr(), "-04:00");
    c.DefinirTimeZoneStr("-01:00");
    c.DefinirTimeZoneStr("");
    EXPECT_EQ(c.TimeZoneStr(), "-04:00");

    c.DefinirTimeZoneStr("+05:30");
    {
        // The inner block ends the guard's life before the last check, which then sees the
        // settings from before it.
        ModoPadrao restaurar(M::tzSistema);
        TimeZoneConfPadrao().Assign(c);
        EXPECT_EQ(TimeZoneConfPadrao().ModoDeteccao(), M::tzManual);
        EXPECT_EQ(FusoHorarioDaUF("SP", DH(2015, 1, 10)), "+05:30");
    }
    EXPECT_EQ(TimeZoneConfPadrao().TimeZoneStr(), "");

    // Leaving tzManual discards the text. On return it is filled from the computer, "-04:00", and
    // the earlier "+05:30" does not come back.
    c.DefinirModoDeteccao(M::tzPCN);
    EXPECT_EQ(c.TimeZoneStr(), "");
    c.DefinirModoDeteccao(M::tzManual);
    EXPECT_EQ(c.TimeZoneStr(), "-04:00");
    // The numbers behind the modes are pinned, so reordering the enumeration fails here.
    EXPECT_EQ(static_cast<int>(M::tzSistema), 0);
    EXPECT_EQ(static_cast<int>(M::tzPCN), 1);
    EXPECT_EQ(static_cast<int>(M::tzManual), 2);
}

TEST(FusoHorario, Calendar) {
    // The third Sunday falls between the 15th and the 21st; a month that starts on a Sunday gives
    // the 15th.
    EXPECT_EQ(TerceiroDomingo(2024, 9), EncodeDate(2024, 9, 15));
    EXPECT_EQ(TerceiroDomingo(2026, 2), EncodeDate(2026, 2, 15));  // 1 February 2026 is a Sunday
    EXPECT_EQ(InicioDoVerao(2018), EncodeDate(2018, 10, 21));
    EXPECT_EQ(FimDoVerao(2019), EncodeDate(2019, 2, 17));
    EXPECT_EQ(DiaDeCarnaval(2012), EncodeDate(2012, 2, 21));
    // The third Sunday of February 2012 is the 19th, two days before Carnival Tuesday, so the end
    // moves a week to the 26th. 2015 moves from the 15th to the 22nd in the same way, while in
    // 2018 Carnival is earlier and the 18th stands.
    EXPECT_EQ(FimDoVerao(2012), EncodeDate(2012, 2, 26));
    EXPECT_EQ(FimDoVerao(2015), EncodeDate(2015, 2, 22));
    EXPECT_EQ(FimDoVerao(2018), EncodeDate(2018, 2, 18));
}

TEST(FusoHorario, XMLDateTimeWithoutOffset) {
    // The 999 milliseconds are dropped, not rounded up to the next second.
    EXPECT_EQ(FormatarDataHoraXML(EncodeDateTime(2019, 2, 15, 10, 20, 30, 999)), "2019-02-15T10:20:30");
    EXPECT_EQ(FormatarDataHoraXML(EncodeDateTime(2008, 5, 1, 0, 0, 0)), "2008-05-01T00:00:00");
}

// Easter against ncal for 1950-2100; the short rule is a week (2100: a day)
// off in five years, asserted with its own dates.
TEST(FusoHorario, EasterAgainstNcal) {
    const std::vector<std::pair<int, TDateTime>> diferentes = {
        {1954, EncodeDate(1954, 4, 25)}, {1981, EncodeDate(1981, 4, 26)}, {2049, EncodeDate(2049, 4, 25)},
        {2076, EncodeDate(2076, 4, 26)}, {2100, EncodeDate(2100, 3, 27)},
    };
    for (int ano = 1950; ano <= 2100; ++ano) {
        std::string ncal = Executar("LC_ALL=C ncal -e " + std::to_string(ano));
        // Stops the test when ncal is absent or answers in another form, before the fixed
        // positions below are read as numbers. The year comes from the loop, since ncal prints
        // just two digits of it.
        ASSERT_EQ(ncal.size(), 8u) << ncal;  // mm/dd/yy
        TDateTime independente = EncodeDate(ano, std::stoi(ncal.substr(0, 2)), std::stoi(ncal.substr(3, 2)));
        bool listado = false;
        for (const auto& [a, data] : diferentes) {
            if (a != ano) continue;
            listado = true;
            EXPECT_EQ(DiaDePascoa(ano), data) << ano;
            // A listed year must also differ from ncal, so an entry that is no longer an exception
            // fails instead of going unnoticed.
            EXPECT_NE(DiaDePascoa(ano), independente) << ano;
        }
        if (!listado) {
            EXPECT_EQ(DiaDePascoa(ano), independente) << ano;
        }
    }
}

}  // namespace
}  // namespace pdv
