// The name of an operator of TB_OPERADOR.
#pragma once

#include <stdexcept>
#include <string>

namespace pdv {

class EOperadorRecord : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TOperadorRecord {
    std::string Nome;

    void Clear() { *this = TOperadorRecord(); }
    // None raises EOperadorRecord "ID não encontrado na tabela OPERADOR!".
    void GetOperadorById(int id);
};

}  // namespace pdv
