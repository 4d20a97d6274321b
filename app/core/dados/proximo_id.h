// Ids as the largest existing plus one, and the quoting of identifiers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/core/dados/conexao.h"

namespace pdv {

// Letters, digits and "_", not starting with a digit.
bool IdentificadorSimples(std::string_view nome);
// `nome`, with a backtick inside doubled.
std::string CitarIdentificador(std::string_view nome);

// coalesce(max(campo), 0) + 1 of the table. Inside a transaction the read
// locks (FOR UPDATE), so that a second inserter waits for this one instead of
// reading the same maximum.
int64_t ProximoId(TConexao& conexao, std::string_view tabela, std::string_view campo);

// Whether an insert failed on a duplicate of the table's primary key (an id
// another link took first), not of another unique key.
bool DuplicidadeNaChavePrimaria(const EDatabaseError& erro);

}  // namespace pdv
