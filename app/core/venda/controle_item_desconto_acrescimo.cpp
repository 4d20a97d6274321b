/*
 * Filters the keys of a discount or surcharge value, checks it and turns it into the answer, with
 * check and answer converting the text alike.
 */
#include "app/core/venda/controle_item_desconto_acrescimo.h"

#include "app/core/aplicacao/form_basico.h"

namespace pdv {

bool AceitaTeclaDescontoAcrescimo(std::string_view texto, char32_t tecla) {
    if (tecla == U'\b' || (tecla >= U'0' && tecla <= U'9')) return true;
    return tecla == U',' && texto.find(',') == std::string_view::npos;
}

std::string VerificarDescontoAcrescimo(bool percentual, std::string_view texto) {
    // Only a percentage has an upper limit: 99,99 passes and 100 is refused.
    if (percentual && ToCurr(TValor(texto)) >= Currency(100))
        return "Valor do desconto percentual deve ser menor que 100%.";
    return {};
}

TDescontoAcrescimo RespostaDescontoAcrescimo(bool percentual, std::string_view texto) {
    TDescontoAcrescimo r;
    r.Tipo = percentual ? TTipoDescAcresc::tpPercentual : TTipoDescAcresc::tpValor;
    r.Valor = ToCurr(TValor(texto));
    return r;
}

}  // namespace pdv
