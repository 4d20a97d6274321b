// The document operations whose bodies belong to the business rules and to
// the INI exchange format. Until those are built they refuse to run rather
// than report a check or a conversion that did not happen.
#include "nfe_services/nfe_excecao.h"
#include "nfe_services/notas_fiscais.h"

namespace pdv {

bool NotaFiscal::ValidarRegrasdeNegocios() {
    throw EVIVaNFeException("Validação das regras de negócio não disponível");
}

bool NotaFiscal::LerArqIni(const std::string&) { throw EVIVaNFeException("Leitura de NF-e em INI não disponível"); }

std::string NotaFiscal::GerarNFeIni() { throw EVIVaNFeException("Geração de NF-e em INI não disponível"); }

}  // namespace pdv
