// The application's identification that the clients send in their requests
// (SoftwareHouse is kept but not sent). Every setter trims.
#pragma once

#include <string>

namespace pdv {

class TVIVaTEFDIdentificacao {
  public:
    const std::string& NomeAplicacao() const { return FNomeAplicacao; }
    void SetNomeAplicacao(const std::string& valor);
    const std::string& VersaoAplicacao() const { return FVersaoAplicacao; }
    void SetVersaoAplicacao(const std::string& valor);
    // The first 8 characters of the trimmed value.
    const std::string& SoftwareHouse() const { return FSoftwareHouse; }
    void SetSoftwareHouse(const std::string& valor);
    const std::string& RazaoSocial() const { return FRazaoSocial; }
    void SetRazaoSocial(const std::string& valor);
    const std::string& RegistroCertificacao() const { return FRegistroCertificacao; }
    void SetRegistroCertificacao(const std::string& valor);

  private:
    std::string FNomeAplicacao;
    std::string FVersaoAplicacao;
    std::string FSoftwareHouse;
    std::string FRazaoSocial;
    std::string FRegistroCertificacao;
};

}  // namespace pdv
