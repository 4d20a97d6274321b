// Runs a callable when the scope ends, however it ends (a return, an
// exception), unless it was cancelled first. The callable must not throw:
// it runs in a destructor.
#pragma once

#include <utility>

namespace pdv {

template <class F>
class TAoSair {
  public:
    explicit TAoSair(F acao) : acao_(std::move(acao)) {}
    ~TAoSair() {
        if (ativo_) acao_();
    }
    TAoSair(const TAoSair&) = delete;
    TAoSair& operator=(const TAoSair&) = delete;

    // The scope ends without the action.
    void Cancelar() { ativo_ = false; }

  private:
    F acao_;
    bool ativo_ = true;
};

}  // namespace pdv
