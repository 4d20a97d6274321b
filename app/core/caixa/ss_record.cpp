/*
 * Stores supplies and withdrawals, reads one back by its id and prints their receipts. The insert
 * takes its id inside a transaction that may be repeated, and the record's fields change only
 * after it has succeeded. The receipts take the amount and note as arguments and the register,
 * operator and shift from CaixaMovAtual(), so they do not depend on what this record holds.
 */
#include "app/core/caixa/ss_record.h"

#include "app/core/caixa/caixa_mov_record.h"
#include "app/core/caixa/textos_caixa.h"
#include "app/core/dados/datamodule_conexao.h"
#include "app/core/dados/proximo_id.h"
#include "app/core/dados/query.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

void Imprimir(bool suprimento, const Currency& valor, const std::string& texto) {
    // The shared record has to describe the opening concerned before a receipt is printed, since
    // its register, operator name and shift go into the heading.
    const TCaixaMovRecord& caixa = CaixaMovAtual();
    ImprimirTextoCaixa(TextoSuprimentoSangria(
        suprimento, Agora(), {caixa.Id_Caixa, caixa.Nome_Operador, caixa.Id_Turno}, valor, texto));
}

}  // namespace

void TSSRecord::Clear() {
    Id_Caixa_Movimento = 0;
    Tipo_Emissao.clear();
    Vl_Emissao = Currency();
    Anotacao.clear();
}

void TSSRecord::GetSSById(int AID_SS) {
    TQuery q(dtmConnection->ADConexaoBD);
    q.SetSQL(
        "select ID_SS, ID_CAIXA_MOVIMENTO, TIPO_EMISSAO, VL_EMISSAO, ANOTACAO from TB_SUPRIMENTO_SANGRIA "
        "where ID_SS = :ID_SS");
    q.ParamByName("ID_SS") = AID_SS;
    q.Open();
    // Raised before any field is assigned, so the record keeps its earlier values when the id does
    // not exist.
    if (q.IsEmpty()) throw ESSRecord("ID não encontrado na tabela SUPRIMENTO_SANGRIA!");
    Id_SS = q.FieldByName("ID_SS").AsInteger();
    Id_Caixa_Movimento = q.FieldByName("ID_CAIXA_MOVIMENTO").AsInteger();
    Tipo_Emissao = Trim(q.FieldByName("TIPO_EMISSAO").AsString());
    Vl_Emissao = q.FieldByName("VL_EMISSAO").AsCurrency();
    Anotacao = Trim(q.FieldByName("ANOTACAO").AsString());
}

void TSSRecord::GerarSuprimentoSangria(int AId_CaixaMov, const std::string& ATipo, const Currency& AValor,
                                       const std::string& AAnotacao) {
    GerarSuprimentoSangria(dtmConnection->ADConexaoBD, AId_CaixaMov, ATipo, AValor, AAnotacao);
}

void TSSRecord::GerarSuprimentoSangria(TConexao& conexao, int AId_CaixaMov, const std::string& ATipo,
                                       const Currency& AValor, const std::string& AAnotacao) {
    // Currency holds four decimals already; the column keeps two, and the
    // server would round a tie away from zero.
    const Currency valor = ArredondarNBR5891(AValor, 2);
    // Declared outside the lambda so that the id of the attempt that succeeded is still at hand
    // for Id_SS.
    int id = 0;
    try {
        // The lambda can run more than once, with a duplicate primary key as the condition for
        // another try. Everything that depends on the id is therefore built inside it: a repeated
        // attempt asks for the next id again instead of colliding on the old one.
        ExecutarComRetentativas(
            conexao,
            [&] {
                id = static_cast<int>(ProximoId(conexao, "TB_SUPRIMENTO_SANGRIA", "ID_SS"));
                TParams p;
                p.CreateParam("ID_SS") = id;
                p.CreateParam("ID_CAIXA_MOVIMENTO") = AId_CaixaMov;
                p.CreateParam("TIPO_EMISSAO") = ATipo;
                p.CreateParam("VL_EMISSAO") = valor;
                p.CreateParam("ANOTACAO") = AAnotacao;
                conexao.ExecSQL(
                    "insert into TB_SUPRIMENTO_SANGRIA (ID_SS, ID_CAIXA_MOVIMENTO, TIPO_EMISSAO, VL_EMISSAO, "
                    "ANOTACAO) values (:ID_SS, :ID_CAIXA_MOVIMENTO, :TIPO_EMISSAO, :VL_EMISSAO, :ANOTACAO)",
                    p);
            },
            DuplicidadeNaChavePrimaria);
    } catch (const std::exception& e) {
        // Leaves before the assignments below, so a failed insert does not change the record.
        throw ErroAoGravar("Ocorreu o seguinte erro ao gravar o suprimento ou sangria:", e);
    }
    Id_SS = id;
    Id_Caixa_Movimento = AId_CaixaMov;
    Tipo_Emissao = ATipo;
    // Keeps the rounded amount, as stored. NBR 5891 sends a tie to the even digit: 10.125 becomes
    // 10.12 and 10.135 becomes 10.14.
    Vl_Emissao = valor;
    Anotacao = AAnotacao;
}

void TSSRecord::ImprimirSuprimento(const Currency& AValor, const std::string& ATexto) {
    Imprimir(true, AValor, ATexto);
}

void TSSRecord::ImprimirSangria(const Currency& AValor, const std::string& ATexto) {
    Imprimir(false, AValor, ATexto);
}

}  // namespace pdv
