// The per-item sections of the NF-e INI exchange format, from "Produto" to
// "ISSQN", written and read one item at a time inside the document's item
// loop.
#pragma once

#include "nfe_model/pcn_nfe_itens.h"
#include "platform/ini.h"

namespace pdv::nfeini {

// Writes the sections of `item`, numbered `numeroItem` (1 is "Produto001"),
// in the writer's order.
void EscreverItemIni(TCustomIniFile& ini, const TDetCollectionItem& item, int numeroItem);

// Reads item `numeroItem`: when its product section ("Produto" + NNN, else
// "det" + NNN) holds neither "Codigo" nor "cProd", the item list has ended and
// nothing is appended (false). Otherwise appends an item to `det` with
// `Prod.nItem` = `numeroItem`, fills it and gives true. EConvertError passes
// through with the item appended and filled up to the failing key.
bool LerItemIni(TCustomIniFile& ini, TDetCollection& det, int numeroItem);

}  // namespace pdv::nfeini
