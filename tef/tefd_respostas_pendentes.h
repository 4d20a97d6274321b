// The approved, not yet confirmed responses of the current sale, with the
// balance arithmetic of the payment validation.
#pragma once

#include <memory>
#include <vector>

#include "platform/fixed.h"
#include "tef/tefd_resp.h"

namespace pdv {

class TVIVaTEFDRespostasPendentes {
  public:
    // The balance of the sale as last computed by the payment validation.
    Currency SaldoAPagar;

    int Count() const { return static_cast<int>(FItens.size()); }
    bool Empty() const { return FItens.empty(); }
    TVIVaTEFDResp& operator[](int index) const;
    TVIVaTEFDResp& Items(int index) const { return (*this)[index]; }
    // Takes the response; returns it (its address stays valid).
    TVIVaTEFDResp& Add(std::unique_ptr<TVIVaTEFDResp> resp);
    TVIVaTEFDResp& Insert(int index, std::unique_ptr<TVIVaTEFDResp> resp);
    void Delete(int index);
    // Removes that response, when it is in the list.
    void Remove(const TVIVaTEFDResp& resp);
    void Clear() { FItens.clear(); }

    // SaldoAPagar less what the payments not yet registered (OrdemPagamento
    // 0) take: ValorTotal - Saque + Desconto, rounded to cents.
    Currency SaldoRestante() const;
    // Sum of ValorTotal - Saque, rounded to cents.
    Currency TotalPago() const;
    // Minus the sum of Desconto (a discount lowers the sale), rounded to cents.
    Currency TotalDesconto() const;

    // Iterates over the responses themselves (TVIVaTEFDResp&).
    class Iterador {
      public:
        using Base = std::vector<std::unique_ptr<TVIVaTEFDResp>>::const_iterator;
        explicit Iterador(Base it) : it_(it) {}
        TVIVaTEFDResp& operator*() const { return **it_; }
        TVIVaTEFDResp* operator->() const { return it_->get(); }
        Iterador& operator++() {
            ++it_;
            return *this;
        }
        bool operator==(const Iterador& o) const { return it_ == o.it_; }

      private:
        Base it_;
    };
    Iterador begin() const { return Iterador(FItens.begin()); }
    Iterador end() const { return Iterador(FItens.end()); }

  private:
    std::vector<std::unique_ptr<TVIVaTEFDResp>> FItens;
};

}  // namespace pdv
