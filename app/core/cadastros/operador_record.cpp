/*
 * Loads an operator's name by id through a parameterised query; the record is cleared first, so a
 * failed look-up leaves Nome empty, not the previous operator's.
 */
#include "app/core/cadastros/operador_record.h"

#include "app/core/dados/datamodule_conexao.h"
#include "platform/texto.h"

namespace pdv {

void TOperadorRecord::GetOperadorById(int id) {
    Clear();
    TQuery q(dtmConnection->ADConexaoBD);
    q.SetSQL("select ID_OPERADOR, NOME from TB_OPERADOR where ID_OPERADOR = :ID");
    q.ParamByName("ID") = id;
    q.Open();
    if (q.IsEmpty()) throw EOperadorRecord("ID não encontrado na tabela OPERADOR!");
    Nome = Trim(q.FieldByName("NOME").AsString());
}

}  // namespace pdv
