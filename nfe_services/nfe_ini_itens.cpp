// Placeholder until the item sections are built: no item written, and the
// item list read as empty.
#include "nfe_services/nfe_ini_itens.h"

namespace pdv::nfeini {

void EscreverItemIni(TCustomIniFile&, const TDetCollectionItem&, int) {}

bool LerItemIni(TCustomIniFile&, TDetCollection&, int) { return false; }

}  // namespace pdv::nfeini
