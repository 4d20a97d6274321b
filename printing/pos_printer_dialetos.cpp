#include "printing/pos_printer_dialetos.h"

#include <map>

namespace pdv {

namespace {

std::map<TVIVaPosPrinterModelo, TFabricaDialeto>& Registrados() {
    static std::map<TVIVaPosPrinterModelo, TFabricaDialeto> m;
    return m;
}

std::unique_ptr<TVIVaPosPrinterClass> Embutido(TVIVaPosPrinterModelo, TVIVaPosPrinter& owner) {
    return std::make_unique<TVIVaPosPrinterClass>(owner);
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
    if (const auto it = m.find(modelo); it != m.end()) anterior = std::move(it->second);
    if (fabrica)
        m[modelo] = std::move(fabrica);
    else
        m.erase(modelo);
    return anterior;
}

}  // namespace pdv
