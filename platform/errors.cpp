/*
 * Builds the out-of-range message and keeps the offending index.
 */
#include "platform/errors.h"

namespace pdv {

EListError::EListError(long long index)
    : std::runtime_error("Índice da lista fora dos limites (" + std::to_string(index) + ")"), index_(index) {}

}  // namespace pdv
