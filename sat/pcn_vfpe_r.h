// Readers of the VFP-e answers and of the flat form of a payment request.
// They take the first element of each name anywhere in the text, letter case
// ignored; a missing element is empty or 0.
#pragma once

#include <string>

#include "fiscal_core/pcn_leitor.h"
#include "sat/pcn_vfpe.h"

namespace pdv {

class TRespostaPagamentoR {
  public:
    explicit TRespostaPagamentoR(TRespostaPagamento& r) : FResposta(r) {}
    TLeitor Leitor;
    bool LerXml();

  private:
    TRespostaPagamento& FResposta;
};

class TRespostaStatusPagamentoR {
  public:
    explicit TRespostaStatusPagamentoR(TRespostaStatusPagamento& r) : FResposta(r) {}
    TLeitor Leitor;
    bool LerXml();

  private:
    TRespostaStatusPagamento& FResposta;
};

class TRespostaVerificarStatusValidadorR {
  public:
    explicit TRespostaVerificarStatusValidadorR(TRespostaVerificarStatusValidador& r) : FResposta(r) {}
    TLeitor Leitor;
    bool LerXml();

  private:
    TRespostaVerificarStatusValidador& FResposta;
};

class TRetornoRespostaFiscalR {
  public:
    explicit TRetornoRespostaFiscalR(TRetornoRespostaFiscal& r) : FResposta(r) {}
    TLeitor Leitor;
    bool LerXml();

  private:
    TRetornoRespostaFiscal& FResposta;
};

class TEnviarPagamentoR {
  public:
    explicit TEnviarPagamentoR(TEnviarPagamento& p) : FPagamento(p) {}
    TLeitor Leitor;
    bool LerXml();

  private:
    TEnviarPagamento& FPagamento;
};

}  // namespace pdv
