/*
 * Moves one payment record between memory and its TB_MFE_PAGAMENTO row, using named parameters to
 * write and named columns to read. One column list serves the insert and both selects. GetByID and
 * GetByCFe each prepare a query and hand it to Carregar, then turn its false into an EMFePagamento
 * that names what was searched for.
 */
#include "app/core/tef/mfe_pagamento_record.h"

#include <cstdio>

#include "app/core/dados/conexao.h"
#include "app/core/dados/parametros.h"
#include "app/core/dados/query.h"

namespace pdv {

namespace {

// The insert in Gravar pairs these names with its values by position, so a new column goes at the
// same place in both, and also needs a parameter there and a line in Carregar. ID_RESPOSTA_FISCAL
// is left out, so a loaded record does not tell whether the payment is still pending.
constexpr const char* kColunas =
    "IDPAGAMENTO, ID_ADQUIRENTE, MENSAGEM, STATUSPAGAMENTO, MFE_ID, MFE_CODIGO, MFE_VALOR, CFE_SERIE, "
    "CFE_NUMERO, "
    "CODIGOAUTORIZACAO, NSU, BIN, DONOCARTAO, DATAEXPIRACAO, INSTITUICAOFINANCEIRA, PARCELAS, "
    "ULTIMOSQUATRODIGITOS, CODIGOPAGAMENTO, VALORPAGAMENTO, IDFILA, TIPO";

// Fills the record from the first row; false when there is none.
bool Carregar(TMFEPagamentoR& r, TQuery& q) {
    // Emptied before the query runs, so a reused record that finds no row holds defaults and not
    // the previous payment.
    r.Clear();
    q.Open();
    if (q.IsEmpty()) return false;
    auto texto = [&](const char* c) { return q.FieldByName(c).AsString(); };
    auto inteiro = [&](const char* c) { return q.FieldByName(c).AsInteger(); };
    r.IDPAGAMENTO = inteiro("IDPAGAMENTO");
    r.ID_ADQUIRENTE = inteiro("ID_ADQUIRENTE");
    r.MENSAGEM = texto("MENSAGEM");
    r.STATUSPAGAMENTO = texto("STATUSPAGAMENTO");
    r.MFE_ID = inteiro("MFE_ID");
    r.MFE_CODIGO = texto("MFE_CODIGO");
    r.MFE_VALOR = texto("MFE_VALOR");
    r.CFE_SERIE = inteiro("CFE_SERIE");
    r.CFE_NUMERO = inteiro("CFE_NUMERO");
    r.CODIGOAUTORIZACAO = texto("CODIGOAUTORIZACAO");
    r.NSU = texto("NSU");
    r.BIN = texto("BIN");
    r.DONOCARTAO = texto("DONOCARTAO");
    r.DATAEXPIRACAO = texto("DATAEXPIRACAO");
    r.INSTITUICAOFINANCEIRA = texto("INSTITUICAOFINANCEIRA");
    r.PARCELAS = inteiro("PARCELAS");
    r.ULTIMOSQUATRODIGITOS = inteiro("ULTIMOSQUATRODIGITOS");
    r.CODIGOPAGAMENTO = texto("CODIGOPAGAMENTO");
    r.VALORPAGAMENTO = q.FieldByName("VALORPAGAMENTO").AsCurrency();
    r.IDFILA = inteiro("IDFILA");
    r.TIPO = texto("TIPO");
    return true;
}

}  // namespace

// Descricao, IdPOS and IdAquirente keep their old values, so test SerialPOS, not the ids, to learn
// whether a terminal is chosen.
void TPOSR::Clear() {
    SerialPOS.clear();
    Estabelecimento.clear();
    ChaveRequisicao.clear();
}

// Assigning a new object brings back the defaults of the declaration, so a field added later is
// reset without a change here.
void TMFEPagamentoR::Clear() { *this = TMFEPagamentoR(); }

void TMFEPagamentoR::Gravar(TConexao& conexao) {
    // Each name must match a colon name in the insert below.
    TParams p;
    p.CreateParam("IDPAGAMENTO") = IDPAGAMENTO;
    p.CreateParam("ID_ADQUIRENTE") = ID_ADQUIRENTE;
    p.CreateParam("MENSAGEM") = MENSAGEM;
    p.CreateParam("STATUSPAGAMENTO") = STATUSPAGAMENTO;
    p.CreateParam("MFE_ID") = MFE_ID;
    p.CreateParam("MFE_CODIGO") = MFE_CODIGO;
    p.CreateParam("MFE_VALOR") = MFE_VALOR;
    p.CreateParam("CFE_SERIE") = CFE_SERIE;
    p.CreateParam("CFE_NUMERO") = CFE_NUMERO;
    p.CreateParam("CODIGOAUTORIZACAO") = CODIGOAUTORIZACAO;
    p.CreateParam("NSU") = NSU;
    p.CreateParam("BIN") = BIN;
    p.CreateParam("DONOCARTAO") = DONOCARTAO;
    p.CreateParam("DATAEXPIRACAO") = DATAEXPIRACAO;
    p.CreateParam("INSTITUICAOFINANCEIRA") = INSTITUICAOFINANCEIRA;
    p.CreateParam("PARCELAS") = PARCELAS;
    p.CreateParam("ULTIMOSQUATRODIGITOS") = ULTIMOSQUATRODIGITOS;
    p.CreateParam("CODIGOPAGAMENTO") = CODIGOPAGAMENTO;
    p.CreateParam("VALORPAGAMENTO") = VALORPAGAMENTO;
    p.CreateParam("IDFILA") = IDFILA;
    p.CreateParam("TIPO") = TIPO;
    conexao.ExecSQL(
        std::string("insert into TB_MFE_PAGAMENTO (") + kColunas +
            ") values (:IDPAGAMENTO, :ID_ADQUIRENTE, :MENSAGEM, :STATUSPAGAMENTO, :MFE_ID, :MFE_CODIGO, "
            ":MFE_VALOR, :CFE_SERIE, :CFE_NUMERO, :CODIGOAUTORIZACAO, :NSU, :BIN, :DONOCARTAO, "
            ":DATAEXPIRACAO, :INSTITUICAOFINANCEIRA, :PARCELAS, :ULTIMOSQUATRODIGITOS, :CODIGOPAGAMENTO, "
            ":VALORPAGAMENTO, :IDFILA, :TIPO)",
        p);
}

void TMFEPagamentoR::GetByID(TConexao& conexao, const std::string& AIDPagamento) {
    TQuery q(conexao);
    q.SetSQL(std::string("select ") + kColunas + " from TB_MFE_PAGAMENTO where IDPAGAMENTO = :IDPAGAMENTO");
    q.ParamByName("IDPAGAMENTO") = AIDPagamento;
    if (!Carregar(*this, q))
        throw EMFePagamento("Pagamento MFe de número \"" + AIDPagamento + "\" não encontrado!");
}

// A sale may have several payments, but just one row is loaded, and the select sets no order among
// them.
void TMFEPagamentoR::GetByCFe(TConexao& conexao, int ASerie, int ANumero) {
    TQuery q(conexao);
    q.SetSQL(std::string("select ") + kColunas +
             " from TB_MFE_PAGAMENTO where CFE_SERIE = :CFE_SERIE and CFE_NUMERO = :CFE_NUMERO");
    q.ParamByName("CFE_SERIE") = ASerie;
    q.ParamByName("CFE_NUMERO") = ANumero;
    if (!Carregar(*this, q)) {
        char msg[128];
        // Series 1 and number 1234 give "(001, 000001234)". Even the longest int values keep the
        // text under the 128 bytes of the buffer.
        std::snprintf(msg, sizeof msg, "Pagamento MFe não encontrado para o cupom informado (%3.3d, %9.9d)!",
                      ASerie, ANumero);
        throw EMFePagamento(msg);
    }
}

}  // namespace pdv
