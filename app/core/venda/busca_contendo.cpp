/*
 * Closes the list before anything else, so a blank text and a search without rows both leave no
 * old rows showing.
 */
#include "app/core/venda/busca_contendo.h"

#include "app/core/dados/sql_parametros.h"
#include "platform/texto.h"

namespace pdv {

void AbrirBuscaContendo(TClientDataSet& lista, const std::string& texto) {
    lista.Close();
    if (Trim(texto).empty()) return;
    lista.ParamByName("PESQUISA") = "%" + EscaparLike(texto) + "%";
    lista.Open();
    if (lista.IsEmpty()) lista.Close();
}

}  // namespace pdv
