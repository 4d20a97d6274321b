// What stands in for the COM library's per-thread initialisation: the
// providers that once called COM servers balance an initialise with an
// uninitialise as they did, and a test can make the initialisation fail.
#pragma once

#include <cstdint>

namespace pdv {

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

// S_OK for the thread's first initialisation, S_FALSE when it is already
// initialised, E_FAIL when the test hook says so (nothing counted then).
HRESULT CoInitialize();
// Undoes one successful CoInitialize of this thread.
void CoUninitialize();
// How many initialisations of this thread are still open.
int NivelCOM();
// Test hook: every CoInitialize of the process answers E_FAIL while set.
void DefinirFalhaCOM(bool falhar);

// One initialisation for the length of a scope, undone at its end only when
// it answered S_OK or S_FALSE.
class TUsoCOM {
  public:
    TUsoCOM() : resultado_(CoInitialize()) {}
    ~TUsoCOM() {
        if (resultado_ == S_OK || resultado_ == S_FALSE) CoUninitialize();
    }
    TUsoCOM(const TUsoCOM&) = delete;
    TUsoCOM& operator=(const TUsoCOM&) = delete;
    HRESULT Resultado() const { return resultado_; }

  private:
    HRESULT resultado_;
};

}  // namespace pdv
