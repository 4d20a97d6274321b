/*
 * Turns the text of an INI value into a field's type for the key rows of the table header, and
 * text fields back into INI text.
 */
#include "nfe_services/nfe_ini_tabela.h"

#include "platform/formatar_numero.h"

namespace pdv::nfeini::detalhe {

std::string TextoEscrito(const std::string& v) { return EscreverTexto(v); }

// With value "abc" and default "65" this gives 65; an unreadable default gives 0.
int ConverterInt(const std::string& v, const std::string& padrao) { return LerInt(v, LerInt(padrao, 0)); }

int ConverterIntEstrito(const std::string& v, const std::string&) {
    return static_cast<int>(TextoParaInteiroOuErro(v));
}

Currency ConverterDec(const std::string& v, const std::string& padrao) { return LerDec(v, LerDec(padrao)); }

TDecimal10 ConverterDbl(const std::string& v, const std::string& padrao) { return LerDbl(v, LerDbl(padrao)); }

}  // namespace pdv::nfeini::detalhe
