/*
 * Counts the open initialisations of each thread, never below zero, and lets a process-wide switch
 * make CoInitialize fail before counting.
 */
#include "platform/com.h"

#include <atomic>

namespace pdv {

namespace {

thread_local int tNivel = 0;
std::atomic<bool> gFalhar{false};

}  // namespace

HRESULT CoInitialize() {
    if (gFalhar.load()) return E_FAIL;
    return ++tNivel == 1 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (tNivel > 0) --tNivel;
}

int NivelCOM() { return tNivel; }

void DefinirFalhaCOM(bool falhar) { gFalhar.store(falhar); }

}  // namespace pdv
