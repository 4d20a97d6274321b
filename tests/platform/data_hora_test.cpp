/*
 * Pins down the date and time type: its double form, which counts days from 30/12/1899, the
 * calendar helpers, formatting and parsing by mask, and ISO 8601 text with offsets. Most cases sit
 * in tables that a single loop runs through. Text that does not fit raises EConvertError, except
 * in TryStrToDateTime, which reports failure through its result.
 */
#include "platform/data_hora.h"

#include <gtest/gtest.h>

#include <clocale>

#include "platform/errors.h"

namespace pdv {
namespace {

TEST(DataHora, DoubleFormAndZero) {
    // A default value counts as empty and is at the same time midnight of 30/12/1899, so that
    // instant cannot be told apart from "no date".
    EXPECT_TRUE(TDateTime().Vazio());
    EXPECT_EQ(DecodeDateTime(TDateTime()).Ano, 1899);
    const TDateTime d = EncodeDateTime(2019, 2, 15, 12, 0, 0);
    // 15/02/2019 is day 43511, and noon adds half a day.
    EXPECT_DOUBLE_EQ(d.ParaDouble(), 43511.5);
    EXPECT_EQ(TDateTime::DeDouble(43511.5), d);
    // Before the epoch the fraction is still the time of that day.
    const TDateTime antes = TDateTime::DeDouble(-1.25);
    // The whole part of -1.25 goes one day back, to the 29th, and 0.25 is then 06:00 of that day.
    // Plain subtraction from the epoch would give 18:00 on the 28th.
    auto x = DecodeDateTime(antes);
    EXPECT_EQ(x.Dia, 29);
    EXPECT_EQ(x.Hora, 6);
    EXPECT_DOUBLE_EQ(antes.ParaDouble(), -1.25);
    // A double one ulp off still lands on the exact millisecond.
    EXPECT_EQ(TDateTime::DeDouble(EncodeDateTime(2026, 12, 21, 10, 11, 12, 345).ParaDouble()),
              EncodeDateTime(2026, 12, 21, 10, 11, 12, 345));
}

TEST(DataHora, CalendarHelpers) {
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 20)), 1);  // Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // Saturday
    EXPECT_EQ(UltimoDiaDoMes(EncodeDateTime(2024, 2, 10, 8, 0, 0)), EncodeDate(2024, 2, 29));
    // 2100 divides by 100 but not by 400, so it is not a leap year.
    EXPECT_EQ(UltimoDiaDoMes(EncodeDate(2100, 2, 1)), EncodeDate(2100, 2, 28));
    // February 2026 has no 31st, so the day is cut to 28 while the time is kept.
    EXPECT_EQ(IncMonth(EncodeDateTime(2026, 1, 31, 9, 30, 0), 1), EncodeDateTime(2026, 2, 28, 9, 30, 0));
    EXPECT_EQ(IncMonth(EncodeDate(2026, 1, 15), -13), EncodeDate(2024, 12, 15));
    EXPECT_EQ(IncDay(EncodeDateTime(2026, 12, 31, 23, 59, 59), 1), EncodeDateTime(2027, 1, 1, 23, 59, 59));
    EXPECT_EQ(IncSecond(EncodeDateTime(2026, 12, 31, 23, 59, 59)), EncodeDate(2027, 1, 1));
    // The gap is 89.001 seconds, and the result counts whole seconds.
    EXPECT_EQ(SecondsBetween(EncodeTime(10, 0, 0), EncodeTime(9, 58, 30, 999)), 89);
    EXPECT_EQ(DateOf(EncodeDateTime(2026, 5, 1, 13, 0, 0)), EncodeDate(2026, 5, 1));
    EXPECT_EQ(TimeOf(EncodeDateTime(2026, 5, 1, 13, 0, 0)), EncodeTime(13, 0, 0));
    EXPECT_LT(EncodeDate(2026, 5, 1), EncodeDateTime(2026, 5, 1, 0, 0, 0, 1));
    EXPECT_THROW(EncodeDate(2026, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0), EConvertError);
}

TEST(DataHora, FormatterMasksUnderAnyLocale) {
    // Single-digit parts show where a mask pads with zeros, and month 3 against minute 5 shows
    // which of the two an "mm" stood for.
    const TDateTime dt = EncodeDateTime(2026, 3, 7, 9, 5, 4, 7);
    const struct {
        const char* mascara;
        const char* esperado;
    } casos[] = {
        {"dd/mm/yyyy hh:nn:ss", "07/03/2026 09:05:04"},
        {"dd/mm/yyyy", "07/03/2026"},
        {"dd/mm/yyyy hh:nn", "07/03/2026 09:05"},
        {"yyyy-mm-dd", "2026-03-07"},
        {"hh:nn", "09:05"},
        {"hh:nn:ss", "09:05:04"},
        {"dd/mm hh:nn:ss:zzz", "07/03 09:05:04:007"},
        {"dd/mm/yy hh:nn:ss:zzz", "07/03/26 09:05:04:007"},
        {"yymmddhhmm", "2603070905"},  // "mm" right after an hour is minutes
        {"yyyymmddhhnnss", "20260307090504"},
        {"yyyymmddhhmmss", "20260307090504"},
        {"mm/yyyy", "03/2026"},
        {"hhnnss", "090504"},
        {"hhnnsszzz", "090504007"},
        {"DD/MM/YYYY hh:nn:ss", "07/03/2026 09:05:04"},
        {"yyyy-mm-dd hh:nn:ss.zzz", "2026-03-07 09:05:04.007"},
        {"d/m/yy h:n:s z", "7/3/26 9:5:4 7"},
        {"yyyy-mm-dd'T'hh:nn:ss", "2026-03-07T09:05:04"},
        {"dddd, d 'de' mmmm", "sábado, 7 de março"},
        {"ddd mmm", "sáb mar"},
    };
    // The day and month names must come out in Portuguese under both settings, so the formatter
    // cannot take them from the C locale.
    for (const char* loc : {"C", "pt_BR.UTF-8"}) {
        std::setlocale(LC_ALL, loc);
        for (const auto& c : casos)
            EXPECT_EQ(FormatDateTime(c.mascara, dt), c.esperado) << c.mascara << " " << loc;
    }
    // The locale belongs to the whole process, so it is put back before later tests run.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(FormatDateTime("dd/mm/yy", EncodeDate(2000, 1, 2)), "02/01/00");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", TDateTime()), "30/12/1899 00:00:00");
}

TEST(DataHora, ParsesBrazilianAndMaskForms) {
    EXPECT_EQ(StrToDate("07/03/2026"), EncodeDate(2026, 3, 7));
    // Spaces around the text, single digits and a two-digit year are accepted; 26 becomes 2026.
    EXPECT_EQ(StrToDate(" 7/3/26 "), EncodeDate(2026, 3, 7));
    EXPECT_EQ(StrToDateTime("07/03/2026 09:05"), EncodeDateTime(2026, 3, 7, 9, 5, 0));
    EXPECT_EQ(StrToDateTime("07/03/2026 09:05:04"), EncodeDateTime(2026, 3, 7, 9, 5, 4));
    EXPECT_EQ(StrToTime("23:59:58"), EncodeTime(23, 59, 58));
    // Besides plain junk: a day the month does not have, hour 25, a trailing letter, the wrong
    // separator and minute 60.
    for (const char* junk :
         {"", "abc", "31/02/2026", "07/03/2026 25:00", "07/03/2026x", "07-03-2026", "12:60"})
        EXPECT_THROW(StrToDateTime(junk), EConvertError) << junk;
    EXPECT_FALSE(TryStrToDateTime("32/01/2026"));

    const TDateTime dt = EncodeDateTime(2026, 3, 7, 9, 5, 4, 7);
    for (const char* m : {"yyyymmddhhnnss", "dd/mm/yy hh:nn:ss:zzz", "yyyy-mm-dd hh:nn:ss.zzz", "yymmddhhmm",
                          "dd/mm/yyyy", "mm/yyyy", "hhnnss"}) {
        const std::string txt = FormatDateTime(m, dt);
        // Texts are compared, not values, because masks such as "mm/yyyy" drop parts of dt that
        // parsing cannot bring back.
        EXPECT_EQ(FormatDateTime(m, StrToDateTimeMascara(txt, m)), txt) << m;
    }
    // A part that the mask leaves out takes a default; here the day becomes 1.
    EXPECT_EQ(StrToDateTimeMascara("032026", "mmyyyy"), EncodeDate(2026, 3, 1));
    EXPECT_EQ(StrToDateTimeMascara("090504", "hhnnss"), EncodeTime(9, 5, 4));
    // In turn: one digit short, month 13, a letter in the last place, and one digit too many.
    for (const char* junk : {"2026030709050", "20261307090504", "2026030709050x", "202603070905041"})
        EXPECT_THROW(StrToDateTimeMascara(junk, "yyyymmddhhnnss"), EConvertError) << junk;
}

TEST(DataHora, Iso8601WithOffsets) {
    const TDateTime dt = EncodeDateTime(2026, 12, 21, 10, 11, 12);
    // The offset is in minutes and only labels the time; 10:11:12 is written unshifted.
    EXPECT_EQ(DateTimeToIso8601(dt, -180), "2026-12-21T10:11:12-03:00");
    EXPECT_EQ(DateTimeToIso8601(dt, 330), "2026-12-21T10:11:12+05:30");
    EXPECT_EQ(DateTimeToIso8601(dt, 0), "2026-12-21T10:11:12+00:00");
    // "-00:00" reads apart from "+00:00", writes back as it was, and is UTC.
    const TDataHoraISO menosZero = Iso8601ToDateTime("2026-12-21T10:11:12-00:00");
    EXPECT_EQ(menosZero.OffsetMinutos, kOffsetMenosZero);
    EXPECT_EQ(DateTimeToIso8601(menosZero.DataHora, menosZero.OffsetMinutos), "2026-12-21T10:11:12-00:00");
    // The constant for "-00:00" is a marker, not a number of minutes, so the conversion must treat
    // it as zero instead of subtracting it.
    EXPECT_EQ(Iso8601ParaUTC(menosZero), dt);
    EXPECT_EQ(Iso8601ToDateTime("2026-12-21T10:11:12+00:00").OffsetMinutos, 0);
    // Without an offset no suffix is written, which differs from the "+00:00" of offset 0.
    EXPECT_EQ(DateTimeToIso8601(dt, std::nullopt), "2026-12-21T10:11:12");

    const struct {
        const char* texto;
        TDateTime hora;
        std::optional<int> offset;
    } casos[] = {
        {"2026-12-21T10:11:12-03:00", dt, -180},
        {"2026-12-21T10:11:12-02:00", dt, -120},
        {"2026-12-21T10:11:12+0130", dt, 90},
        {"2026-12-21T10:11:12Z", dt, 0},
        {"2026-12-21T10:11:12", dt, std::nullopt},
        {"2026-12-21 10:11:12", dt, std::nullopt},
        {"2026-12-21T10:11:12.5-03:00", IncMilliSecond(dt, 500), -180},
        {"2026-12-21T10:11:12.123456Z", IncMilliSecond(dt, 123), 0},
        {"2026-12-21T10:11", EncodeDateTime(2026, 12, 21, 10, 11, 0), std::nullopt},
        {"2026-12-21", EncodeDate(2026, 12, 21), std::nullopt},
    };
    // DataHora keeps the time as written, and the offset is returned beside it. A missing offset
    // stays empty and is not taken for UTC; a fraction becomes milliseconds, so ".5" is 500 and
    // ".123456" is 123.
    for (const auto& c : casos) {
        auto r = Iso8601ToDateTime(c.texto);
        EXPECT_EQ(r.DataHora, c.hora) << c.texto;
        EXPECT_EQ(r.OffsetMinutos, c.offset) << c.texto;
    }
    // UTC is the written time minus the offset: 22:00 plus three hours passes midnight into the
    // 22nd.
    EXPECT_EQ(Iso8601ParaUTC(Iso8601ToDateTime("2026-12-21T22:00:00-03:00")),
              EncodeDateTime(2026, 12, 22, 1, 0, 0));
    // Among these are a "T" with no time after it, a one-digit offset, an offset of 25 hours and a
    // decimal point with no digits.
    for (const char* junk : {"2026-12-21T", "2026-13-01", "2026-12-21T10:11:12-3", "2026/12/21", "x",
                             "2026-12-21T10:11:12+25:00", "2026-12-21T10:11:12.Z"})
        EXPECT_THROW(Iso8601ToDateTime(junk), EConvertError) << junk;
}

}  // namespace
}  // namespace pdv
