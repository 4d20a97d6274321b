// The NF-e INI reader: fills a document from an INI store, section after
// section in the format's order, the items' sections in the item loop.
#pragma once

#include "nfe_model/pcn_nfe.h"
#include "nfe_services/nfe_ini_secoes.h"
#include "platform/ini.h"

namespace pdv::nfeini {

// Reads every section into `nfe`, which is not cleared first: lists get
// entries appended. EConvertError (a date that is no date, a non-integer
// volume count, day or addition number, an ISSQN without its municipality)
// passes through, what was read before it staying in `nfe`.
void LerNFeIni(TCustomIniFile& ini, TNFe& nfe, const TPadroesLeitura& padroes);

}  // namespace pdv::nfeini
