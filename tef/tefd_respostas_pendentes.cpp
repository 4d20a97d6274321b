/*
 * Owns the pending responses through unique pointers and computes the balance of the sale from
 * them. Positions are checked and a bad one raises EListError; the sums are taken in full
 * precision and rounded to cents at the end.
 */
#include "tef/tefd_respostas_pendentes.h"

#include <algorithm>

#include "platform/errors.h"

namespace pdv {

namespace {

Currency Centavos(const Currency& v) { return ArredondarMeioAfastado(v, 2); }

}  // namespace

TVIVaTEFDResp& TVIVaTEFDRespostasPendentes::operator[](int index) const {
    // The list being const does not make its responses const: callers may change them through this
    // reference.
    if (index < 0 || index >= Count()) throw EListError(index);
    return *FItens[static_cast<size_t>(index)];
}

TVIVaTEFDResp& TVIVaTEFDRespostasPendentes::Add(std::unique_ptr<TVIVaTEFDResp> resp) {
    FItens.push_back(std::move(resp));
    return *FItens.back();
}

TVIVaTEFDResp& TVIVaTEFDRespostasPendentes::Insert(int index, std::unique_ptr<TVIVaTEFDResp> resp) {
    // Here index may equal Count(), which appends; operator[] and Delete reject that value.
    if (index < 0 || index > Count()) throw EListError(index);
    return **FItens.insert(FItens.begin() + index, std::move(resp));
}

void TVIVaTEFDRespostasPendentes::Delete(int index) {
    if (index < 0 || index >= Count()) throw EListError(index);
    FItens.erase(FItens.begin() + index);
}

void TVIVaTEFDRespostasPendentes::Remove(const TVIVaTEFDResp& resp) {
    // Compares addresses, not contents. A match is destroyed, so the caller's reference must not
    // be used afterwards.
    std::erase_if(FItens, [&](const std::unique_ptr<TVIVaTEFDResp>& p) { return p.get() == &resp; });
}

Currency TVIVaTEFDRespostasPendentes::SaldoRestante() const {
    Currency soma;
    for (const auto& r : FItens)
        if (r->OrdemPagamento() == 0) soma += r->ValorTotal - r->Saque + r->Desconto;
    // With SaldoAPagar 100.00 and one unregistered payment of 50.00, Saque 10.00 and Desconto
    // 5.00, the sum is 45.00 and 55.00 remains.
    return Centavos(SaldoAPagar - Centavos(soma));
}

Currency TVIVaTEFDRespostasPendentes::TotalPago() const {
    Currency soma;
    for (const auto& r : FItens) soma += r->ValorTotal - r->Saque;
    return Centavos(soma);
}

Currency TVIVaTEFDRespostasPendentes::TotalDesconto() const {
    Currency soma;
    for (const auto& r : FItens) soma += r->Desconto;
    return -Centavos(soma);
}

}  // namespace pdv
