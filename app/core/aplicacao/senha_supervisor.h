// The supervisor password that unlocks the registers on the main window:
// kept in config.ini only as a salted hash line
// "PBKDF2-SHA256$<iterations>$<salt>$<hash>" (Base64 salt and hash).
#pragma once

#include <string>
#include <string_view>

namespace pdv {

// Fewer iterations are refused when a hash is made and when one is checked.
inline constexpr int kIteracoesMinimasSenha = 200000;

// A new hash line with a random 16-byte salt.
std::string GerarHashSenha(std::string_view senha, int iteracoes = kIteracoesMinimasSenha);
// Whether the line is a hash line this program can check.
bool HashSenhaValido(std::string_view linha);
// Whether the password matches the hash line (compared in constant time);
// false for a line that is no valid hash.
bool VerificarHashSenha(std::string_view senha, std::string_view linha);

}  // namespace pdv
