/*
 * Forwards the sale screen's cash requests to the program's current cash opening, or to dialogs
 * shown over owner_. It keeps no copy of the cash state, so an opening or closing made elsewhere
 * shows in the next answer.
 */
#include "app/ui/caixa_venda.h"

#include "app/core/caixa/caixa_mov_record.h"
#include "app/core/caixa/caixa_resumo_record.h"
#include "app/ui/caixa_abertura.h"
#include "app/ui/suprimento_sangria.h"

namespace pdv {

bool TCaixaVendaQt::IsCaixaAberto() { return CaixaMovAtual().IsCaixaAberto; }

int TCaixaVendaQt::IdCaixa() { return CaixaMovAtual().Id_Caixa; }

int TCaixaVendaQt::IdCaixaMovimento() { return CaixaMovAtual().Id_Caixa_Movimento; }

bool TCaixaVendaQt::IniciarCaixaAbertura() { return TfrmCaixaAbertura::IniciarCaixaAbertura(owner_); }

void TCaixaVendaQt::FecharCaixaAberto() { CaixaMovAtual().FecharCaixaAberto(); }

void TCaixaVendaQt::ImprimirResumoCaixa() { TCaixaResumoRecord().ImprimirResumoDeCaixa(CaixaMovAtual()); }

void TCaixaVendaQt::IniciarSuprimentoSangria(const std::string& tipo) {
    TfrmSuprimentoSangria::IniciarSuprimentoSangria(owner_, tipo);
}

}  // namespace pdv
