// The NF-e INI writer: the whole document as INI text, section after section
// in the format's order, the items' sections in the item loop.
#pragma once

#include <string>

#include "nfe_model/pcn_nfe.h"
#include "platform/ini.h"

namespace pdv::nfeini {

// Writes every section of `nfe` into `ini`. The access key is not checked.
void EscreverNFeIni(TCustomIniFile& ini, const TNFe& nfe);

// The INI text of `nfe`: CR LF after every line, no empty lines. Raises
// EVIVaNFeException "NFe Inconsistente para gerar INI. Chave Inválida." when
// infNFe.ID holds no valid access key.
std::string GerarNFeIni(const TNFe& nfe);

}  // namespace pdv::nfeini
