// The document operations whose bodies belong to the INI exchange format.
// Until it is built they refuse to run rather than report a conversion that
// did not happen.
#include "nfe_services/nfe_excecao.h"
#include "nfe_services/notas_fiscais.h"

namespace pdv {

bool NotaFiscal::LerArqIni(const std::string&) { throw EVIVaNFeException("Leitura de NF-e em INI não disponível"); }

std::string NotaFiscal::GerarNFeIni() { throw EVIVaNFeException("Geração de NF-e em INI não disponível"); }

}  // namespace pdv
