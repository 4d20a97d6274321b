// The connection data module: the main thread's one link to the database,
// the pooled definition of the worker jobs, the providers of the forms'
// datasets, ids as the largest plus one, and the back-office look-ups of a
// product's tax definitions.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/core/aplicacao/config_ini.h"
#include "app/core/aplicacao/mensagens.h"
#include "app/core/dados/client_dataset.h"
#include "app/core/dados/conexao.h"
#include "app/core/dados/dataset_provider.h"
#include "app/core/dados/mem_table.h"
#include "app/core/dados/pool_conexoes.h"
#include "app/core/dados/query.h"
#include "app/core/venda/repositorio_venda.h"
#include "app/core/venda/servicos_estoque.h"

namespace pdv {

// Statements shared with the fiscal data module's datasets.
// The company row 1 with its city; a company without a city is still found
// (a missing row would make the company form append a second one).
inline constexpr const char* kSqlEmpresa =
    "select e.*, c.DESCRICAO as CIDADE_NOME, c.ID_UF as CIDADE_UF from TB_EMPRESA e "
    "left join TB_CIDADE c on c.COD_IBGE = e.CIDADE where e.ID_EMPRESA = 1";
// The terminal's configuration row, by its register number.
inline constexpr const char* kSqlConfiguracao =
    "select * from TB_CONFIGURACAO where NUMERO_CAIXA = :numero_caixa";
// A sale's items and its payments with their payment methods.
inline constexpr const char* kSqlNFeItem = TRepositorioVenda::kSqlItens;
inline constexpr const char* kSqlNFePagto = TRepositorioVenda::kSqlPagamentos;

class TdtmConnection final : public IServicosEstoque {
  public:
    // Connects and registers the pooled definition. A failure raises
    // EDatabaseError "Ocorreu o seguinte erro ao conectar a base de dados:"
    // followed by the cause, for the start-up to show before it ends.
    explicit TdtmConnection(TConfigIni& config = ConfigIni());
    ~TdtmConnection() override;
    TdtmConnection(const TdtmConnection&) = delete;
    TdtmConnection& operator=(const TdtmConnection&) = delete;

    // Its parameters are filled again from config.ini before every connect.
    TConexao ADConexaoBD;
    // The sale's statements on that link.
    TRepositorioVenda Vendas{ADConexaoBD};

    std::shared_ptr<TPoolConexoes> FDM;
    bool FPoolCriado = false;
    // Loaded on the first product look-up and kept for the life of the process.
    std::string FFilial, FLocal, FTipoLancID;

    // Left open by AbreTabelasAux for its callers; QIbpt, when it is asked
    // for, with the product's TB_IBPT row (kSqlIbptPorCodigo).
    TQuery QSelect, QClassFiscal, QSaldo, QBasePis, QBaseIcms, QIbpt, QryAux;
    // Work queries other units fill and run; QFatura and QFaturaItens read
    // the order (service order) and its items that the sale takes over.
    TQuery QExec, QFatura, QFaturaItens;
    // The active sellers: codigo, nome, Comissao, by name.
    TQuery qlkVendedor;
    // The materials an export moved (Material, Filial, Local, Data), read by the cost job.
    TMemTable mtProcMater;

    TDataSetProvider dspUF, dspCidade, dspCFOP, dspPessoa, dspEmpresa, dspProduto, dspNFe, dspNFeItem,
        dspNFePagto, dspIBPT, dspConfiguracao, dspFormaPagto, dspUnidade, dspPOS, dspAdquirente, dspCaixa,
        dspOperador, dspTurno, dspCaixaMov, dspSS;

    // The largest value of the field plus one (1 for an empty table); in a
    // transaction the read locks, so the inserting transaction keeps the id.
    // Table and field must be plain identifiers.
    int GetProximoId(std::string_view tabela, std::string_view campo);
    // ID_TipoLancamento of the first parametros_cfe row; empty when none.
    std::string GetIdTipoLanc();
    // True with QSelect, QClassFiscal, QSaldo, QBasePis and QBaseIcms open on
    // the product (and QIbpt, `comIbpt`); raises EDatabaseError otherwise.
    bool AbreTabelasAux(std::string_view codigo, bool comIbpt = false);
    // Whether QIbpt holds the TB_IBPT look-up of that NCM and IPI exception
    // (those the statement derived from the product's NCM and class).
    bool IbptLidoPara(std::string_view ncm, std::string_view exTipi);
    // True with QSelect, QBasePis and QBaseIcms open on the product.
    bool AbreTabelasAuxEncerramentoVenda(std::string_view codigo);

    // The stock worker jobs: each starts on a thread of its own with a link of
    // the pool and returns at once. The cost job copies `materiais` first, so
    // the caller may refill it at once.
    void AcertaReservasPrevisoes(const std::string& usuario) override;
    void RealinharMaterialFull(const std::string& xref, const std::string& usuario,
                               const TMemTable& materiais) override;
    // Where the cost job's warnings go; when empty, the process-wide message
    // box. It is called from the job's thread and must bring the box to the
    // main thread itself.
    std::shared_ptr<IMensagens> AvisosTrabalhos;

    void CriarPoolConexao(const std::string& servidor, const std::string& banco, int maximo,
                          const std::string& porta);
    void LiberarPoolConexao();

    void StartTransaction() { ADConexaoBD.StartTransaction(); }
    void Commit() { ADConexaoBD.Commit(); }
    void Rollback() { ADConexaoBD.Rollback(); }
    bool InTransaction() const { return ADConexaoBD.InTransaction(); }

  private:
    void PreencherParametros(TParametrosConexao& p) const;
    void CarregarParametrosCFe();
    void VerificarDefinicoes(std::string_view codigo);
    void AbrirBasesPisIcms(std::string_view codigo, TResultadoSQL* pis, TResultadoSQL* icms);

    TConfigIni& FConfig;
};

// The process-wide instance while it exists.
extern TdtmConnection* dtmConnection;
// That instance; raises EDatabaseError when it was not created.
TdtmConnection& ModuloConexao();

}  // namespace pdv
