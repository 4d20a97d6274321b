// The customer and product searches' filter: what a typed text finds.
#pragma once

#include <string>

#include "app/core/dados/client_dataset.h"

namespace pdv {

// Enter in the filter field: a text blank after trimming closes the list;
// otherwise the list is read again with the rows that contain the untrimmed
// text literally ("%" and "_" match only themselves), through the list's
// parameter PESQUISA; a list without rows is closed again.
void AbrirBuscaContendo(TClientDataSet& lista, const std::string& texto);

}  // namespace pdv
