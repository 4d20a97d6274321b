/*
 * Loads one payment method by id, turning its stored type number into the enum and its "S" flags
 * into booleans. GetById clears the record first, so a missing row leaves the defaults, with Id at
 * -1.
 */
#include "app/core/cadastros/forma_pagamento_record.h"

#include "app/core/dados/datamodule_conexao.h"
#include "platform/texto.h"

namespace pdv {

// The stored numbers are not the enum's positions: 9 maps to fpOutros, whose position is 5, so a
// plain cast would be wrong.
TTipoFormaPagamento IntToTipoFormaPagamento(int tipo) {
    switch (tipo) {
        case 1:
            return TTipoFormaPagamento::fpDinheiro;
        case 2:
            return TTipoFormaPagamento::fpCheque;
        case 3:
            return TTipoFormaPagamento::fpCartao;
        case 4:
            return TTipoFormaPagamento::fpVale;
        case 5:
            return TTipoFormaPagamento::fpCrediario;
        case 9:
            return TTipoFormaPagamento::fpOutros;
        default:
            throw EFormaPagamento("Tipo de forma de pagamento \"" + std::to_string(tipo) +
                                  "\" desconhecido!");
    }
}

void TFormaPagamentoRecord::GetById(int id) {
    Clear();
    TQuery q(dtmConnection->ADConexaoBD);
    q.SetSQL(
        "select ID, ATIVO, TIPO, TEF, POS, DESCRICAO, ID_NFE, ID_SAT from TB_FORMA_PAGAMENTO where ID = :ID");
    q.ParamByName("ID") = id;
    q.Open();
    if (q.IsEmpty()) throw EFormaPagamento("Forma de pagamento não encontrada!");
    Id = q.FieldByName("ID").AsInteger();
    Ativo = q.FieldByName("ATIVO").AsString() == "S";
    // An unknown TIPO raises here, after Id and Ativo are already filled.
    Tipo = IntToTipoFormaPagamento(q.FieldByName("TIPO").AsInteger());
    UsaPOS = q.FieldByName("POS").AsString() == "S";
    // POS wins, so UsaPOS must be set first: a row with "S" in both columns gives UsaPOS true and
    // UsaTEF false.
    UsaTEF = !UsaPOS && q.FieldByName("TEF").AsString() == "S";
    Descricao = Trim(q.FieldByName("DESCRICAO").AsString());
    CodigoNFe = q.FieldByName("ID_NFE").AsInteger();
    CodigoSAT = q.FieldByName("ID_SAT").AsInteger();
}

}  // namespace pdv
