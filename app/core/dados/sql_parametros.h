// Statements with named parameters (":NAME"): the rewriting into the "?" of a
// prepared statement, and the escape of text bound inside a LIKE pattern.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pdv {

struct TSQLReescrito {
    std::string SQL;                 // the statement with "?" in place of each parameter
    std::vector<std::string> Nomes;  // the parameter of each "?", in order; a name may repeat
};

// Replaces each ":NAME" (letters, digits and "_") by "?". Quoted text ('...',
// "..."), backtick identifiers and comments are left alone, and so are ":="
// and "::".
TSQLReescrito ReescreverParametros(std::string_view sql);

// Escapes "\", "%" and "_" so that a bound value matches literally inside a
// LIKE pattern (MariaDB's default escape character is "\").
std::string EscaparLike(std::string_view texto);

}  // namespace pdv
