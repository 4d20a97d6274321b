// A password held in memory scrambled with a key made from the time of day
// when it was set, as the certificate facade and the configuration hold it.
#pragma once

#include <string>

namespace pdv {

class TSenhaEmbaralhada {
  public:
    TSenhaEmbaralhada() = default;
    ~TSenhaEmbaralhada() { Limpar(); }
    TSenhaEmbaralhada(const TSenhaEmbaralhada&) = delete;
    TSenhaEmbaralhada& operator=(const TSenhaEmbaralhada&) = delete;

    // The password in clear.
    std::string Valor() const;
    // Stores the value under a new key ("hhnnsszzz" of now); false, and
    // nothing changes, when a key exists and the value equals the one held.
    bool Definir(const std::string& valor);
    // Wipes the password and its key.
    void Limpar();

  private:
    std::string FSenha;  // scrambled with FK
    std::string FK;
};

// XOR with the key repeated; a byte equal to its key byte stays as it is,
// so no zero byte comes out. Applied twice it gives the text back.
std::string EmbaralharSenha(const std::string& texto, const std::string& chave);
// Overwrites the bytes before emptying the text.
void ApagarTexto(std::string& s);

}  // namespace pdv
