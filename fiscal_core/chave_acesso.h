// The 44-digit access key of a fiscal document: its check digit, its
// validity and the fields read from it.
#pragma once

#include <string>

namespace pdv {

// The readers keep only the digits of their argument, so "NFe" followed by
// the key works; positions below are 1-based over those digits.
// The modulo-11 digit of exactly 43 digits; false (digito 0) otherwise.
bool CalcularDigitoDaChave(const std::string& chave, int& digito);
bool ChaveAcessoValida(const std::string& chave);
// Four digits whose last two are a month 01 to 12.
bool AAMMValido(const std::string& aamm);
// Digits 21-22 of a valid key, else "".
std::string ModeloDaChave(const std::string& chave);
int UFDaChave(const std::string& chave);
// 6 digits from position 38 for model 59, else 8 digits from position 36.
int CodigoNumericoDaChave(const std::string& chave);
// Digit 35 for models 55 and 65, else 0.
int TipoEmissaoDaChave(const std::string& chave);
int DigitoDaChave(const std::string& chave);

}  // namespace pdv
