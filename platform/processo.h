// Starting outside programs (payment managers and their helpers) without a
// shell: the argument list goes to the program exactly as given.
#pragma once

#include <sys/types.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace pdv {

class EProcessoErro : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Starts argumentos[0] (a path, not searched on PATH) with that argument
// list, in a session of its own so that it outlives our process group, and
// returns at once. The child is reaped in the background when it ends, so no
// zombie stays. Raises EProcessoErro naming the program and the cause when it
// cannot be started.
pid_t IniciarProgramaDesacoplado(const std::vector<std::string>& argumentos);

}  // namespace pdv
