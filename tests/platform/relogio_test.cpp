/*
 * Checks the clock behind Agora, TickMs and Dormir, in its test and system forms, and the secure
 * random source. The test clock moves only in virtual time, so long waits end at once.
 */
#include "platform/relogio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

namespace pdv {
namespace {

// What the code does when it waits for an answer: poll with short sleeps
// until a deadline.
bool EsperarAte(const std::function<bool()>& pronto, int64_t timeoutMs, int64_t passoMs) {
    const int64_t fim = TickMs() + timeoutMs;
    while (TickMs() < fim) {
        if (pronto()) return true;
        Dormir(passoMs);
    }
    // One last look after the deadline, for an answer that came during the final sleep.
    return pronto();
}

TEST(Relogio, TestClockSleepsInVirtualTime) {
    // The offset is in minutes: at -180, 10:00 local time is 13:00 UTC.
    TRelogioTeste teste(EncodeDateTime(2026, 12, 21, 10, 0, 0), -180);
    const auto inicio = std::chrono::steady_clock::now();
    {
        TRelogioInstalado guarda(teste);
        EXPECT_EQ(Agora(), EncodeDateTime(2026, 12, 21, 10, 0, 0));
        EXPECT_EQ(AgoraUTC(), EncodeDateTime(2026, 12, 21, 13, 0, 0));
        EXPECT_EQ(OffsetUTCMinutos(), -180);
        EXPECT_FALSE(EsperarAte([] { return false; }, 25000, 500));
        EXPECT_EQ(Agora(), EncodeDateTime(2026, 12, 21, 10, 0, 25));
        // 50 sleeps of 500 ms, none of them real, as the limit of two real seconds below confirms.
        EXPECT_EQ(teste.TotalDormido(), 25000);

        // A sleep hook lets a test make the awaited thing happen at a given
        // virtual moment.
        int vezes = 0;
        bool chegou = false;
        // The hook runs at each sleep, so the answer arrives at the third one, after 1500 virtual
        // milliseconds.
        teste.AoDormir([&](int64_t) { chegou = ++vezes == 3; });
        EXPECT_TRUE(EsperarAte([&] { return chegou; }, 25000, 500));
        EXPECT_EQ(vezes, 3);
        EXPECT_EQ(Hoje(), EncodeDate(2026, 12, 21));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(2));
    // The guard put the system clock back.
    EXPECT_NE(&Relogio(), static_cast<IRelogio*>(&teste));
    EXPECT_GT(Agora(), EncodeDate(2024, 1, 1));
}

TEST(Relogio, SystemClockAgreesWithUtcAndOffset) {
    const int64_t diff = Agora().Milissegundos() - AgoraUTC().Milissegundos();
    // The two clocks are read one after the other, so a second of difference is allowed.
    EXPECT_NEAR(static_cast<double>(diff), OffsetUTCMinutos() * 60000.0, 1000.0);
    const int64_t t0 = TickMs();
    Dormir(20);
    // 19 and not 20, because ticks are whole milliseconds.
    EXPECT_GE(TickMs() - t0, 19);
}

TEST(Relogio, SecureRandomIsInRangeAndVaries) {
    std::set<uint64_t> vistos;
    // With 2000 draws from ten values, missing one by chance is practically impossible.
    for (int i = 0; i < 2000; ++i) {
        uint64_t v = AleatorioSeguro(10);
        ASSERT_LT(v, 10u);
        vistos.insert(v);
    }
    EXPECT_EQ(vistos.size(), 10u);
    EXPECT_EQ(AleatorioSeguro(1), 0u);
    EXPECT_EQ(BytesAleatorios(32).size(), 32u);
    EXPECT_NE(BytesAleatorios(16), BytesAleatorios(16));
    EXPECT_THROW(AleatorioSeguro(0), std::invalid_argument);
}

}  // namespace
}  // namespace pdv
