/*
 * Picks the dialect for a model: a registered factory comes first, then the built-in class.
 * Registrations live in one table shared by the whole process and are consulted only on creation,
 * so dialects that already exist stay as they are.
 */
#include "printing/pos_printer_dialetos.h"

#include <map>

#include "printing/esc_bematech.h"
#include "printing/esc_daruma.h"
#include "printing/esc_diebold.h"
#include "printing/esc_elgin.h"
#include "printing/esc_epson_p2.h"
#include "printing/esc_pos_epson.h"

namespace pdv {

namespace {

std::map<TVIVaPosPrinterModelo, TFabricaDialeto>& Registrados() {
    // Built on first use, so a registration made during static initialisation finds it ready.
    static std::map<TVIVaPosPrinterModelo, TFabricaDialeto> m;
    return m;
}

std::unique_ptr<TVIVaPosPrinterClass> Embutido(TVIVaPosPrinterModelo modelo, TVIVaPosPrinter& owner) {
    using M = TVIVaPosPrinterModelo;
    switch (modelo) {
        case M::ppEscPosEpson:
            return std::make_unique<TVIVaEscPosEpson>(owner);
        case M::ppEscBematech:
            return std::make_unique<TVIVaEscBematech>(owner);
        case M::ppEscDaruma:
            return std::make_unique<TVIVaEscDaruma>(owner);
        case M::ppEscVox:
            return std::make_unique<TVIVaEscElgin>(owner);
        case M::ppEscDiebold:
            return std::make_unique<TVIVaEscDiebold>(owner);
        case M::ppEscEpsonP2:
            return std::make_unique<TVIVaEscEpsonP2>(owner);
        // Takes `ppTexto` as well as values outside the enumeration, so the result is never null
        // here.
        default:
            return std::make_unique<TVIVaPosPrinterClass>(owner);
    }
}

}  // namespace

std::unique_ptr<TVIVaPosPrinterClass> CriarDialeto(TVIVaPosPrinterModelo modelo, TVIVaPosPrinter& owner) {
    const auto& m = Registrados();
    if (const auto it = m.find(modelo); it != m.end() && it->second) return it->second(owner);
    return Embutido(modelo, owner);
}

TFabricaDialeto RegistrarDialeto(TVIVaPosPrinterModelo modelo, TFabricaDialeto fabrica) {
    auto& m = Registrados();
    TFabricaDialeto anterior;
    // Moved out before the entry is overwritten or erased below. Passing the returned value back
    // undoes the registration: if there was none, it is empty and erases the entry.
    if (const auto it = m.find(modelo); it != m.end()) anterior = std::move(it->second);
    if (fabrica)
        m[modelo] = std::move(fabrica);
    else
        m.erase(modelo);
    return anterior;
}

}  // namespace pdv
