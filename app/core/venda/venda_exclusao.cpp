#include "app/core/venda/venda_exclusao.h"

#include "app/core/dados/transacao.h"
#include "app/core/venda/parametros_nota.h"
#include "platform/formatar_numero.h"
#include "platform/log.h"

namespace pdv {

namespace {

std::string Texto(const TValor& v) { return v.IsNull() ? std::string("(nulo)") : v.AsString(); }

// The validator keeps the payments of a deleted sale: their rows stay, each
// written to the daily log, under the negative of the sale's number, which no
// sale has, so that the next sale taking the freed number does not get them.
void DesligarPagamentosMFe(TConexao& conexao, int serie, int numero) {
    const TParams p = ParamsNota(serie, numero);
    const TResultadoSQL r = conexao.Executar(
        "select IDPAGAMENTO, IDFILA, VALORPAGAMENTO, CODIGOAUTORIZACAO from TB_MFE_PAGAMENTO "
        "where CFE_SERIE = :SERIE and CFE_NUMERO = :NUMERO order by ID_MFE_PAGAMENTO for update",
        p);
    for (const auto& linha : r.Linhas) {
        const std::string valor = linha[2].IsNull() ? "(nulo)" : NumeroComSeparadores(linha[2].AsCurrency());
        GravarLog("Venda série " + std::to_string(serie) + " número " + std::to_string(numero) +
                  " excluída: pagamento MF-e id " + Texto(linha[0]) + ", fila " + Texto(linha[1]) +
                  ", valor " + valor + ", autorização " + Texto(linha[3]) + " guardado sob o número " +
                  std::to_string(-numero));
    }
    if (!r.Linhas.empty())
        conexao.ExecSQL(
            "update TB_MFE_PAGAMENTO set CFE_NUMERO = -CFE_NUMERO "
            "where CFE_SERIE = :SERIE and CFE_NUMERO = :NUMERO",
            p);
}

}  // namespace

void ExcluirVendaAberta(TRepositorioVenda& vendas, int serie, int numero) {
    TConexao& conexao = vendas.Conexao();
    TTransacao transacao(conexao);
    const auto venda = vendas.CarregarCabecalho(serie, numero, true);
    if (!venda || venda->Situacao != TSituacaoVenda::Aberta)
        throw EDatabaseError("Não existe venda aberta para cancelar!");
    vendas.ExcluirDetalhes(serie, numero);
    DesligarPagamentosMFe(conexao, serie, numero);
    vendas.ExcluirCabecalho(serie, numero);
    transacao.Commit();
}

}  // namespace pdv
