// Named data resources of the program (tables embedded at build time), the
// stand-in for the executable's resource section. Names compare without
// regard to case.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pdv {

// "Resource <name> not found".
class EResNotFound : public std::runtime_error {
  public:
    explicit EResNotFound(std::string_view nome);
};

// A later registration under the same name replaces the earlier one. The
// data must outlive the program (a static array).
void RegistrarRecurso(std::string_view nome, std::string_view dados);
bool RecursoExiste(std::string_view nome);
// The bytes of the resource; EResNotFound when none has that name.
std::string LerRecurso(std::string_view nome);

}  // namespace pdv
