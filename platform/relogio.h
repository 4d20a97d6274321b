// The one clock of the program (wall time, UTC offset, sleep, monotonic tick),
// replaceable by a test clock whose sleep runs in virtual time; and the
// operating system's secure random source.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/data_hora.h"

namespace pdv {

class IRelogio {
  public:
    virtual ~IRelogio() = default;
    // Local wall-clock time.
    virtual TDateTime Agora() = 0;
    virtual TDateTime AgoraUTC() = 0;
    // Local time minus UTC, in minutes (-180 in Brasília).
    virtual int OffsetUTCMinutos() = 0;
    virtual void Dormir(int64_t ms) = 0;
    // Milliseconds of a monotonic counter, for time-outs.
    virtual int64_t TickMs() = 0;
};

// The clock in use (the system's unless a test installed its own).
IRelogio& Relogio();
inline TDateTime Agora() { return Relogio().Agora(); }
inline TDateTime Hoje() { return DateOf(Relogio().Agora()); }
inline TDateTime AgoraUTC() { return Relogio().AgoraUTC(); }
inline int OffsetUTCMinutos() { return Relogio().OffsetUTCMinutos(); }
inline void Dormir(int64_t ms) { Relogio().Dormir(ms); }
inline int64_t TickMs() { return Relogio().TickMs(); }

// A clock whose time the test sets; Dormir advances it at once.
class TRelogioTeste : public IRelogio {
  public:
    explicit TRelogioTeste(TDateTime agora = EncodeDateTime(2026, 1, 15, 10, 0, 0), int offsetMinutos = -180);
    void Definir(TDateTime agora);
    void DefinirOffset(int offsetMinutos);
    void Avancar(int64_t ms);
    // Called after each sleep has advanced the time (a test may act on it,
    // for instance drop the answer file a loop is waiting for).
    void AoDormir(std::function<void(int64_t ms)> f);
    // Total of the sleeps asked for so far.
    int64_t TotalDormido();

    TDateTime Agora() override;
    TDateTime AgoraUTC() override;
    int OffsetUTCMinutos() override;
    void Dormir(int64_t ms) override;
    int64_t TickMs() override;

  private:
    std::mutex mu_;
    TDateTime agora_;
    int offset_;
    int64_t tick_ = 1000000;
    int64_t dormido_ = 0;
    std::function<void(int64_t)> aoDormir_;
};

// Installs a clock for the life of the guard and restores the previous one.
class TRelogioInstalado {
  public:
    explicit TRelogioInstalado(IRelogio& relogio);
    ~TRelogioInstalado();
    TRelogioInstalado(const TRelogioInstalado&) = delete;
    TRelogioInstalado& operator=(const TRelogioInstalado&) = delete;

  private:
    IRelogio* anterior_;
};

// A uniform integer in 0..n-1 from the system's secure generator (n > 0).
uint64_t AleatorioSeguro(uint64_t n);
// `n` random bytes from the system's secure generator.
std::string BytesAleatorios(size_t n);
// A new random (version 4) GUID, braced in upper-case hex, 38 characters:
// "{XXXXXXXX-XXXX-4XXX-YXXX-XXXXXXXXXXXX}"; empty when the generator fails.
std::string NovoGUID();

}  // namespace pdv
