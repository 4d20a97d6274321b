// The tables the fiscal-document core builds into the program: the endpoint
// table "VIVaNFeServicos".
#pragma once

namespace pdv {

// Registers them as named resources (platform/recursos.h); once per process.
void RegistrarRecursosDFe();

}  // namespace pdv
