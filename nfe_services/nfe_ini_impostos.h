// The tax sections of one item of the NF-e INI exchange format, from "ICMS"
// to "ISSQN", in the writer's order. The item's sections call them after the
// product's sections.
#pragma once

#include "nfe_model/pcn_nfe_itens.h"
#include "platform/ini.h"

namespace pdv::nfeini {

// Writes the tax sections of item `numeroItem`: "ICMS", "ICMSUFDEST" and
// "PIS" and "COFINS" always, "IPI", "II", "PISST", "COFINSST" and "ISSQN"
// when their values call for them.
void EscreverImpostosIni(TCustomIniFile& ini, const TImposto& imposto, int numeroItem);

// Reads the tax sections of item `numeroItem` that pass their presence
// tests; a section that fails its test leaves its group unchanged.
// EConvertError (an ISSQN section with a positive base and no integer
// "cMunFG") passes through.
void LerImpostosIni(TCustomIniFile& ini, TImposto& imposto, int numeroItem);

}  // namespace pdv::nfeini
