// A customer of the back-office (cp), loaded by id or by code for the sale.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pdv {

enum class TTipoPessoa { peFisica, peJuridica };

class EPessoaRecord : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TPessoaRecord {
    int Id = 0;  // CodigoPalm
    std::string CodigoBrivo;
    std::string Nome;
    bool Ativo = false;
    TTipoPessoa TipoPessoa = TTipoPessoa::peFisica;
    std::string CnpjCpf;  // digits only
    std::string Fone;
    std::string Endereco;  // address type and street
    std::string Numero;
    std::string Complemento;
    std::string Bairro;
    int CidadeIbge = 0;
    std::string CidadeDescricao;
    std::string UF;
    std::string CEP;  // digits only
    std::string Email;

    void Clear() { *this = TPessoaRecord(); }
    // Only active customers load; none raises EPessoaRecord "Código da
    // pessoa não encontrado!". A municipio that is no integer raises
    // EConvertError. Read on the main connection.
    void GetPessoaById(int id);
    void GetPessoaByCP(std::string_view codigo);
};

}  // namespace pdv
