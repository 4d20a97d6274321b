/*
 * Callers get the time through one process-wide pointer, which starts at the system clock and
 * which a guard object can redirect to another clock and later put back. The test clock keeps its
 * time, tick and sleep total behind its own mutex, so several threads can share it. Apart from the
 * clocks, bytes from the kernel's generator feed the bounded random integers and the GUIDs.
 */
#include "platform/relogio.h"

#include <sys/random.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace pdv {

namespace {

// 01/01/1970 is day 25569 of the date-time.
constexpr int64_t kMsAte1970 = 25569LL * TDateTime::MsPorDia;

class TRelogioSistema : public IRelogio {
  public:
    TDateTime Agora() override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        tm local{};
        localtime_r(&ts.tv_sec, &local);
        // tm_gmtoff is in seconds east of UTC, so it is added before scaling to milliseconds: at
        // -180 minutes it is -10800, and 13:00 UTC becomes 10:00.
        return TDateTime::DeMilissegundos(
            kMsAte1970 + (static_cast<int64_t>(ts.tv_sec) + local.tm_gmtoff) * 1000 + ts.tv_nsec / 1000000);
    }
    TDateTime AgoraUTC() override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        return TDateTime::DeMilissegundos(kMsAte1970 + static_cast<int64_t>(ts.tv_sec) * 1000 +
                                          ts.tv_nsec / 1000000);
    }
    int OffsetUTCMinutos() override {
        time_t t = time(nullptr);
        tm local{};
        localtime_r(&t, &local);
        return static_cast<int>(local.tm_gmtoff / 60);
    }
    void Dormir(int64_t ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    int64_t TickMs() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
};

TRelogioSistema g_sistema;
// Not an owning pointer: an installed clock must outlive its guard and any thread still using it.
std::atomic<IRelogio*> g_relogio{&g_sistema};

}  // namespace

IRelogio& Relogio() { return *g_relogio.load(std::memory_order_acquire); }

// Each guard restores the clock it found, so nested guards must end in the reverse order of their
// creation.
TRelogioInstalado::TRelogioInstalado(IRelogio& relogio)
    : anterior_(g_relogio.exchange(&relogio, std::memory_order_acq_rel)) {}
TRelogioInstalado::~TRelogioInstalado() { g_relogio.store(anterior_, std::memory_order_release); }

TRelogioTeste::TRelogioTeste(TDateTime agora, int offsetMinutos) : agora_(agora), offset_(offsetMinutos) {}

void TRelogioTeste::Definir(TDateTime agora) {
    std::lock_guard l(mu_);
    agora_ = agora;
}
void TRelogioTeste::DefinirOffset(int offsetMinutos) {
    std::lock_guard l(mu_);
    offset_ = offsetMinutos;
}
void TRelogioTeste::Avancar(int64_t ms) {
    std::lock_guard l(mu_);
    // Unlike Dormir, this neither adds to the sleep total nor runs the callback.
    agora_ = IncMilliSecond(agora_, ms);
    tick_ += ms;
}
void TRelogioTeste::AoDormir(std::function<void(int64_t)> f) {
    std::lock_guard l(mu_);
    aoDormir_ = std::move(f);
}
int64_t TRelogioTeste::TotalDormido() {
    std::lock_guard l(mu_);
    return dormido_;
}
TDateTime TRelogioTeste::Agora() {
    std::lock_guard l(mu_);
    return agora_;
}
TDateTime TRelogioTeste::AgoraUTC() {
    std::lock_guard l(mu_);
    // The stored time is local: 10:00 with offset -180 gives 13:00 UTC. Changing the offset
    // therefore moves UTC and leaves local time alone.
    return IncMinute(agora_, -offset_);
}
int TRelogioTeste::OffsetUTCMinutos() {
    std::lock_guard l(mu_);
    return offset_;
}
void TRelogioTeste::Dormir(int64_t ms) {
    std::function<void(int64_t)> f;
    {
        std::lock_guard l(mu_);
        if (ms < 0) ms = 0;
        agora_ = IncMilliSecond(agora_, ms);
        tick_ += ms;
        dormido_ += ms;
        // Copied under the lock but called after its release, because the callback may call this
        // clock again and the mutex is not recursive.
        f = aoDormir_;
    }
    // Lets a thread that polls in virtual time give the others a chance.
    std::this_thread::yield();
    if (f) f(ms);
}
int64_t TRelogioTeste::TickMs() {
    std::lock_guard l(mu_);
    return tick_;
}

std::string BytesAleatorios(size_t n) {
    std::string out(n, '\0');
    size_t feito = 0;
    while (feito < n) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // continues from what is already filled.
        ssize_t r = getrandom(out.data() + feito, n - feito, 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("Falha ao obter números aleatórios do sistema");
        }
        feito += static_cast<size_t>(r);
    }
    return out;
}

uint64_t AleatorioSeguro(uint64_t n) {
    if (n == 0) throw std::invalid_argument("AleatorioSeguro: limite zero");
    // Rejects the top partial range so every value is equally likely.
    const uint64_t limite = UINT64_MAX - (UINT64_MAX % n + 1) % n;
    // For n = 10, UINT64_MAX % 10 is 5, so the six highest values are redrawn and the accepted
    // count is a multiple of 10. When n is a power of two nothing is rejected.
    for (;;) {
        uint64_t v = 0;
        std::string b = BytesAleatorios(sizeof v);
        for (unsigned char c : b) v = (v << 8) | c;
        if (v <= limite) return v % n;
    }
}

std::string NovoGUID() {
    std::string b;
    try {
        b = BytesAleatorios(16);
    } catch (const std::exception&) {
        return {};
    }
    b[6] = static_cast<char>((static_cast<unsigned char>(b[6]) & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<char>((static_cast<unsigned char>(b[8]) & 0x3F) | 0x80);  // RFC 4122 variant
    static const char kHex[] = "0123456789ABCDEF";
    std::string r = "{";
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) r += '-';
        const auto c = static_cast<unsigned char>(b[static_cast<size_t>(i)]);
        r += kHex[c >> 4];
        r += kHex[c & 0x0F];
    }
    return r + "}";
}

}  // namespace pdv
