// What the group writers of TNFeW share beside the class: the value tests of
// their conditions and the texts of their own alerts.
#pragma once

#include "platform/fixed.h"

namespace pdv::nfew {

// Conditions compare the stored value exactly.
inline bool Positivo(const Currency& v) { return v > Currency(); }
inline bool Zero(const Currency& v) { return v == Currency(); }

inline constexpr const char* kInvalido = "Conteúdo inválido";
// The description of the count alerts unless a group names its own.
inline constexpr const char* kDescItem = "Numero do item";

}  // namespace pdv::nfew
