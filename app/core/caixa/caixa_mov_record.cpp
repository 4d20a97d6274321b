/*
 * Finds, opens and closes a row of TB_CAIXA_MOVIMENTO, and keeps its state in a record that the
 * program shares through CaixaMovAtual. A search fills the record from the database. Opening
 * inserts a row from the ids and date already in the record, so the caller sets them first.
 * Closing updates the row that Id_Caixa_Movimento points to, which an earlier search or opening
 * must have set.
 */
#include "app/core/caixa/caixa_mov_record.h"

#include "app/core/cadastros/operador_record.h"
#include "app/core/dados/datamodule_conexao.h"
#include "app/core/dados/erro_banco.h"
#include "app/core/dados/proximo_id.h"
#include "app/core/dados/query.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

// Resets only the status and the flag; ids, dates and the operator's name keep their previous
// values.
void TCaixaMovRecord::Clear() {
    Situacao = "A";
    IsCaixaAberto = false;
}

// When no row matches, only the effect of Clear remains: the arguments are not copied into the
// record.
void TCaixaMovRecord::GetCaixaMovById(int AId_Caixa, int AId_Operador, int AId_Turno,
                                      TDateTime AData_Abertura) {
    Clear();
    TQuery q(dtmConnection->ADConexaoBD);
    q.SetSQL(
        "select ID_CAIXA_MOVIMENTO, ID_OPERADOR, ID_CAIXA, ID_TURNO, DATA_ABERTURA, DATA_FECHAMENTO, "
        "SITUACAO "
        "from TB_CAIXA_MOVIMENTO where ID_CAIXA = :ID_CAIXA and ID_OPERADOR = :ID_OPERADOR "
        "and ID_TURNO = :ID_TURNO and DATA_ABERTURA = :DATA_ABERTURA");
    q.ParamByName("ID_CAIXA") = AId_Caixa;
    q.ParamByName("ID_OPERADOR") = AId_Operador;
    q.ParamByName("ID_TURNO") = AId_Turno;
    // The date is compared for equality, so the parameter is typed as a date before it gets its
    // value, the same type AbreNovoCaixa inserts with.
    q.ParamByName("DATA_ABERTURA").DataType = TFieldType::ftDate;
    q.ParamByName("DATA_ABERTURA") = AData_Abertura;
    q.Open();
    if (q.IsEmpty()) return;
    Id_Caixa_Movimento = q.FieldByName("ID_CAIXA_MOVIMENTO").AsInteger();
    Id_Operador = q.FieldByName("ID_OPERADOR").AsInteger();
    Id_Caixa = q.FieldByName("ID_CAIXA").AsInteger();
    Id_Turno = q.FieldByName("ID_TURNO").AsInteger();
    Data_Abertura = q.FieldByName("DATA_ABERTURA").AsDateTime();
    Data_Fechamento = q.FieldByName("DATA_FECHAMENTO").AsDateTime();
    Situacao = Trim(q.FieldByName("SITUACAO").AsString());
    IsCaixaAberto = true;
    GetNomeOperador(Id_Operador);
}

void TCaixaMovRecord::AbreNovoCaixa() {
    TConexao& c = dtmConnection->ADConexaoBD;
    try {
        // The id is read with a lock in the inserting transaction; two
        // terminals opening at the same moment retry instead of colliding.
        ExecutarComRetentativas(
            c,
            [&] {
                // Read again on each attempt: if another terminal has just inserted 42, the retry
                // gets 43 and builds its parameters anew.
                Id_Caixa_Movimento = dtmConnection->GetProximoId("TB_CAIXA_MOVIMENTO", "ID_CAIXA_MOVIMENTO");
                TParams p;
                p.CreateParam("ID_CAIXA_MOVIMENTO") = Id_Caixa_Movimento;
                p.CreateParam("ID_OPERADOR") = Id_Operador;
                p.CreateParam("ID_CAIXA") = Id_Caixa;
                p.CreateParam("ID_TURNO") = Id_Turno;
                p.CreateParam("DATA_ABERTURA", TFieldType::ftDate) = Data_Abertura;
                c.ExecSQL(
                    "insert into TB_CAIXA_MOVIMENTO (ID_CAIXA_MOVIMENTO, ID_OPERADOR, ID_CAIXA, ID_TURNO, "
                    "DATA_ABERTURA, SITUACAO) values (:ID_CAIXA_MOVIMENTO, :ID_OPERADOR, :ID_CAIXA, "
                    ":ID_TURNO, "
                    ":DATA_ABERTURA, 'A')",
                    p);
            },
            DuplicidadeNaChavePrimaria);
        // Reached only once the insert has succeeded.
        Situacao = "A";
        IsCaixaAberto = true;
        GetNomeOperador(Id_Operador);
    } catch (const std::exception& e) {
        // The failed attempt may have left its number here; 0 keeps it from being taken for a
        // saved movement.
        Id_Caixa_Movimento = 0;
        throw ErroAoGravar("Ocorreu o seguinte erro ao gravar a abertura de caixa:", e);
    }
}

// The record changes only after the update succeeds, so on an error it still shows the movement as
// it was.
void TCaixaMovRecord::FecharCaixaAberto() {
    try {
        TParams p;
        p.CreateParam("DATA_FECHAMENTO", TFieldType::ftDate) = Hoje();
        p.CreateParam("ID_CAIXA_MOVIMENTO") = Id_Caixa_Movimento;
        dtmConnection->ADConexaoBD.ExecSQL(
            "update TB_CAIXA_MOVIMENTO set DATA_FECHAMENTO = :DATA_FECHAMENTO, SITUACAO = 'F' "
            "where ID_CAIXA_MOVIMENTO = :ID_CAIXA_MOVIMENTO",
            p);
    } catch (const std::exception& e) {
        throw ErroAoGravar("Ocorreu o seguinte erro ao gravar o fechamento de caixa:", e);
    }
    Data_Fechamento = Hoje();
    Situacao = "F";
    IsCaixaAberto = false;
}

// Loads the operator into a temporary record and keeps only the name.
void TCaixaMovRecord::GetNomeOperador(int AId_Operador) {
    TOperadorRecord operador;
    operador.GetOperadorById(AId_Operador);
    Nome_Operador = operador.Nome;
}

// Created on the first call; every caller gets the same record, so a change made through one
// reference is seen by all.
TCaixaMovRecord& CaixaMovAtual() {
    static TCaixaMovRecord atual;
    return atual;
}

}  // namespace pdv
