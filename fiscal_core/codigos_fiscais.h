// Checks of the codes and document numbers the fiscal layouts carry:
// municipality, country, service item, referenced model, SUFRAMA, CNPJ, CPF,
// GTIN and state registration; each true when the value is valid.
#pragma once

#include <string>

namespace pdv {

bool CodigoMunicipioValido(int codigo);
bool CodigoPaisValido(int codigo);
// An item of the national service list without its dot (101 ... 4001).
bool ItemListaServicoValido(int codigo);
// Model of a referenced paper invoice: 1, and from layout 4.00 also 2.
bool ModeloRefNFValido(int modelo, double versao);
bool InscricaoSuframaValida(const std::string& inscricao);

// True when the document-number validator returns no message.
bool CNPJValido(const std::string& cnpj);
bool CPFValido(const std::string& cpf);
bool GTINValido(const std::string& gtin);
bool PrefixoGTINValido(const std::string& gtin);
bool InscricaoEstadualValida(const std::string& ie, const std::string& uf);

}  // namespace pdv
