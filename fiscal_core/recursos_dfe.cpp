#include "fiscal_core/recursos_dfe.h"

#include <mutex>
#include <string_view>

#include "platform/recursos.h"

namespace pdv {

// Generated at build time from viva_nfe_servicos.ini.
std::string_view RecursoVIVaNFeServicos();

void RegistrarRecursosDFe() {
    static std::once_flag uma;
    std::call_once(uma, [] { RegistrarRecurso("VIVaNFeServicos", RecursoVIVaNFeServicos()); });
}

}  // namespace pdv
