/*
 * Opens the main MySQL link and the pool for the stock jobs, binds each provider to its table, and
 * looks up a product's tax, balance and IBPT data. A full product look-up runs one joined
 * statement, cuts its flat result into parts by key column, and opens each query on its own part
 * as if it had read the rows itself. The branch, stock location and movement type are read when
 * first needed and then kept in members, so they must be loaded before a statement binds them. The
 * constructor publishes the instance only after link and pool are up, and the destructor ends the
 * stock jobs before it takes link and pool down.
 */
#include "app/core/dados/datamodule_conexao.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/core/cadastros/ibpt_record.h"
#include "app/core/dados/proximo_id.h"
#include "app/core/venda/trabalhos_estoque.h"
#include "platform/log.h"
#include "platform/texto.h"

namespace pdv {

// A constructor that throws leaves this pointer as it was, because the assignment is its last
// statement.
TdtmConnection* dtmConnection = nullptr;

// The reference is good only while the module lives, so it should be fetched again rather than
// kept across the module's destruction.
TdtmConnection& ModuloConexao() {
    if (!dtmConnection) throw EDatabaseError("O módulo de conexão com o banco de dados não foi criado!");
    return *dtmConnection;
}

namespace {

// QSelect keeps this text even when its rows come from the joined statement, so its columns and
// names must stay in step with kColunasProduto. The price is selected twice, as VL_UNITARIO and as
// PrecoVenda, and left(Ativo, 1) turns a value such as 'Sim' into 'S'.
const char* const kQSelect =
    "select CodigoPalm as ID_PRODUTO, Codigo as CodigoBrivo, Referencia, left(Ativo, 1) as ATIVO, "
    "descricao as DESCRICAO, codigobarras as GTIN, NCM, unidade as UND, precoVenda as VL_UNITARIO, "
    "'S' as PERMITE_FRACIONAR, pesoL, pesoB, Comissao, PrecoVenda, desconto, DefinicaoBC, "
    "DefinicaoPisCofins, "
    "CSTIPIDefault from produto where Codigo = :CODIGO";
// kQSelect's columns, then those of the fiscal class and of the balance
// queries (found by name: theirs come first), then every PIS/COFINS
// definition row beside every ICMS one (ordered here by their keys, as their
// queries order them); the IBPT part adds the TB_IBPT rows of the product's
// NCM digits and trimmed IPI exception, with their kinds, and those two keys.
std::string SelectComClasseSaldoEBases(bool comIbpt) {
    // The outer joins keep the product's row when class, balance or definitions are missing; those
    // columns are then null. The PIS/COFINS and ICMS rows multiply: 2 of the first and 3 of the
    // second give 6 rows, which Separar folds back into 2 and 3. The parentheses join
    // codigotributario to basereduzitem first, so a definition without a tax code still appears.
    // Since bp.* and b.* may bring repeated names, the columns searched by name are listed before
    // them or have aliases.
    return std::string(
               "select p.CodigoPalm as ID_PRODUTO, p.Codigo as CodigoBrivo, p.Referencia, left(p.Ativo, 1) "
               "as "
               "ATIVO, p.descricao as DESCRICAO, p.codigobarras as GTIN, p.NCM, p.unidade as UND, "
               "p.precoVenda as VL_UNITARIO, 'S' as PERMITE_FRACIONAR, p.pesoL, p.pesoB, p.Comissao, "
               "p.PrecoVenda, p.desconto, p.DefinicaoBC, p.DefinicaoPisCofins, p.CSTIPIDefault, "
               "p.Codigo as ClasseCodigo, c.CEST, c.EXTipi, s.Filial, s.Local, s.Codigo as SaldoCodigo, "
               "s.Custo_Atual, s.Saldo_Atual, s.Saldo_Reservado, s.Saldo_Atual - s.Saldo_Reservado as "
               "Disponivel, bp.*, b.*, t.cod_situacao_tributaria, t.CSOSN") +
           (comIbpt
                ? ", i.ID_CODIGO as IbptCodigo, i.EXTIPI as IbptExTipi, i.ALIQ_NACIONAL, i.ALIQ_IMPORTADO, "
                  "i.ALIQ_ESTADUAL, i.ALIQ_MUNICIPAL, i.TIPO as IbptTipo, "
                  "regexp_replace(coalesce(p.NCM, ''), '[^0-9]', '') as ChaveIbptNCM, "
                  "trim(coalesce(c.EXTipi, '')) as ChaveIbptEXTIPI"
                : "") +
           " from produto p left join classfiscal c on p.classfiscal = c.codigo "
           "left join saldos s on s.Codigo = :CODIGO and s.Filial = :FILIAL and s.Local = :LOCAL "
           "left join basepiscofins_itens bp on bp.ID_Pai = p.DefinicaoPisCofins and bp.TipoLanc = :TIPOLANC "
           "and bp.TipoPessoa = 'C' "
           "left join (basereduzitem b left join codigotributario t on b.CodTrib = t.codigo) "
           "on b.TipoLanc = :TIPOLANC and b.base = p.DefinicaoBC and b.UF = 'CE' and b.TipoCP = 'C' " +
           (comIbpt
                ? "left join TB_IBPT i on i.ID_CODIGO = regexp_replace(coalesce(p.NCM, ''), '[^0-9]', '') "
                  "and i.EXTIPI = trim(coalesce(c.EXTipi, '')) "
                : "") +
           "where p.Codigo = :CODIGO";
}
// Indexed by the bool comIbpt: entry 0 is the statement without the IBPT columns, entry 1 the one
// with them. PartesDoProduto indexes its cached parts the same way.
const std::string kQSelectComClasseSaldoEBases[] = {SelectComClasseSaldoEBases(false),
                                                    SelectComClasseSaldoEBases(true)};
// Each query's columns in that row, under the names its own statement gives them.
const std::vector<std::pair<const char*, const char*>> kColunasProduto = {
    {"ID_PRODUTO", "ID_PRODUTO"},
    {"CodigoBrivo", "CodigoBrivo"},
    {"Referencia", "Referencia"},
    {"ATIVO", "ATIVO"},
    {"DESCRICAO", "DESCRICAO"},
    {"GTIN", "GTIN"},
    {"NCM", "NCM"},
    {"UND", "UND"},
    {"VL_UNITARIO", "VL_UNITARIO"},
    {"PERMITE_FRACIONAR", "PERMITE_FRACIONAR"},
    {"pesoL", "pesoL"},
    {"pesoB", "pesoB"},
    {"Comissao", "Comissao"},
    {"PrecoVenda", "PrecoVenda"},
    {"desconto", "desconto"},
    {"DefinicaoBC", "DefinicaoBC"},
    {"DefinicaoPisCofins", "DefinicaoPisCofins"},
    {"CSTIPIDefault", "CSTIPIDefault"}};
// Each pair is the name in the joined result, then the name the query shows. The key ClasseCodigo
// is the product's own code, so a product without a fiscal class still gives one row here, with
// CEST and EXTipi null.
const std::vector<std::pair<const char*, const char*>> kColunasClasse = {
    {"ClasseCodigo", "Codigo"}, {"NCM", "NCM"}, {"CEST", "CEST"}, {"EXTipi", "EXTipi"}};
// The aliases keep TB_IBPT's EXTIPI apart from the class's EXTipi, which differs only in case.
// IbptTipo is not in this list because it serves only to order the rows.
const std::vector<std::pair<const char*, const char*>> kColunasIbpt = {
    {"IbptCodigo", "ID_CODIGO"},        {"IbptExTipi", "EXTIPI"},
    {"ALIQ_NACIONAL", "ALIQ_NACIONAL"}, {"ALIQ_IMPORTADO", "ALIQ_IMPORTADO"},
    {"ALIQ_ESTADUAL", "ALIQ_ESTADUAL"}, {"ALIQ_MUNICIPAL", "ALIQ_MUNICIPAL"}};
// SaldoCodigo comes from the saldos table and not from the product, so it is null when there is no
// balance row, and that is what leaves this part empty.
const std::vector<std::pair<const char*, const char*>> kColunasSaldo = {
    {"Filial", "Filial"},           {"Local", "Local"},
    {"SaldoCodigo", "Codigo"},      {"Custo_Atual", "Custo_Atual"},
    {"Saldo_Atual", "Saldo_Atual"}, {"Saldo_Reservado", "Saldo_Reservado"},
    {"Disponivel", "Disponivel"}};

// Where one query's columns are in a result, under the query's own names:
// by the integer column at `Ordem` (when it is one of the result's), one row
// for each value of the column at `Chave`, the first, a null value left out
// (an outer join without a row, the repetitions of the other joins' rows).
// The server sorts nothing: that would take a temporary table at each look-up.
struct TParte {
    // Indices and Colunas run in parallel, one entry for each column of the part. The numbers in
    // Indices, Chave and Ordem are all positions in the full joined row, not in the part, so the
    // key or the order column need not belong to the part.
    std::vector<size_t> Indices;
    std::vector<TColunaSQL> Colunas;
    size_t Chave = 0;
    // The largest size_t is never below a column count, so this default means that the rows are
    // not sorted.
    size_t Ordem = static_cast<size_t>(-1);
};

// Here `nomes` must have at least as many entries as `indices`, since both are read with the same
// k. Each column description is copied from the result and only its name is changed.
TParte Parte(const TResultadoSQL& r, std::vector<size_t> indices, const std::vector<std::string>& nomes,
             size_t chave, size_t ordem) {
    TParte p{std::move(indices), {}, chave, ordem};
    for (size_t k = 0; k < p.Indices.size(); ++k) {
        p.Colunas.push_back(r.Colunas[p.Indices[k]]);
        p.Colunas.back().Nome = nomes[k];
    }
    return p;
}

// That part's rows of the result.
TResultadoSQL Separar(const TResultadoSQL& r, const TParte& p) {
    TResultadoSQL parte;
    parte.Colunas = p.Colunas;
    const size_t ordem = p.Ordem;
    const bool ordenar = ordem < r.Colunas.size();
    // Pointers are sorted instead of rows, which avoids copying whole rows; they stay good because
    // `r` is not changed here.
    std::vector<const std::vector<TValor>*> linhas;
    for (const auto& linha : r.Linhas)
        if (!ordenar || !linha[ordem].IsNull()) linhas.push_back(&linha);
    // Rows with a null in the order column were left out above, so the comparison reads only real
    // integers. The stable sort keeps the server's order among equal values.
    if (ordenar)
        std::stable_sort(linhas.begin(), linhas.end(), [ordem](const auto* a, const auto* b) {
            return (*a)[ordem].AsLargeInt() < (*b)[ordem].AsLargeInt();
        });
    // Only the first row of each key value is kept, after sorting. With PIS definitions 7 and 5
    // beside three ICMS rows, the six sorted rows carry 5, 5, 5, 7, 7, 7 and the part gets two
    // rows, 5 and then 7. For IBPT the key is the code and the order is TIPO, so of two rows with
    // the same code and TIPO 0 and 1, the one with 0 remains.
    std::vector<TValor> vistas;
    for (const auto* l : linhas) {
        const auto& linha = *l;
        const TValor& valor = linha[p.Chave];
        if (valor.IsNull() || std::find(vistas.begin(), vistas.end(), valor) != vistas.end()) continue;
        vistas.push_back(valor);
        std::vector<TValor> valores;
        valores.reserve(p.Indices.size());
        for (size_t i : p.Indices) valores.push_back(linha[i]);
        parte.Linhas.push_back(std::move(valores));
    }
    return parte;
}

// The first column of that name.
size_t Indice(const TResultadoSQL& r, const char* nome) {
    for (size_t i = 0; i < r.Colunas.size(); ++i)
        if (IgualSemCaixa(r.Colunas[i].Nome, nome)) return i;
    // A missing column raises at once, so a name changed in the statement but not in the column
    // lists shows up at the first look-up and not as a wrong value.
    throw EDatabaseError(std::string("Coluna ausente: ") + nome);
}

// The named columns of a result, renamed, by the column `chave` (and
// `ordem`, a single row's product, class or balance needing none).
TParte Parte(const TResultadoSQL& r, const std::vector<std::pair<const char*, const char*>>& nomes,
             const char* chave, const char* ordem = nullptr) {
    std::vector<size_t> indices;
    std::vector<std::string> novos;
    for (const auto& [lido, nome] : nomes) {
        indices.push_back(Indice(r, lido));
        novos.emplace_back(nome);
    }
    const size_t c = Indice(r, chave);
    // Without an order column the column count is passed, a position past the end, which Separar
    // takes as no sorting.
    return Parte(r, std::move(indices), novos, c, ordem ? Indice(r, ordem) : r.Colunas.size());
}

// The columns of a result that come from the tables named, by the first one
// (the first table's key).
TParte ParteDasTabelas(const TResultadoSQL& r, std::initializer_list<std::string_view> tabelas) {
    // Columns are matched by the real table name and not by the aliases bp, b and t of the
    // statement. The outer loop runs over the result's columns, so the part keeps their order
    // whatever the order of `tabelas`.
    std::vector<size_t> indices;
    std::vector<std::string> nomes;
    for (size_t i = 0; i < r.Colunas.size(); ++i)
        for (std::string_view t : tabelas)
            if (IgualSemCaixa(r.Colunas[i].TabelaOriginal, t)) {
                indices.push_back(i);
                nomes.push_back(r.Colunas[i].Nome);
            }
    if (indices.empty()) throw EDatabaseError("Coluna ausente: " + std::string(*tabelas.begin()));
    // Taken before `indices` is moved, since arguments of one call have no fixed order of
    // evaluation. This column becomes both key and order, so the first table must begin with its
    // integer key and must come before the other tables in the select list.
    const size_t primeira = indices.front();
    return Parte(r, std::move(indices), nomes, primeira, primeira);
}

// The parts of the product statement's result, found again only when the
// server describes its columns otherwise (a back-office table changed).
struct TPartesDoProduto {
    std::vector<TColunaSQL> Colunas;  // the result's, as the parts were found in them
    TParte Produto, Classe, Saldo, Pis, Icms, Ibpt;
    // Positions in the full row of the NCM digits and the trimmed IPI exception. They are filled
    // only for the statement with IBPT, and without it they stay 0 and must not be used, like the
    // Ibpt part.
    size_t ChaveNCM = 0, ChaveEXTIPI = 0;
};

const TPartesDoProduto& PartesDoProduto(const TResultadoSQL& r, bool comIbpt) {
    // One cache for each thread and each form of the statement, so no lock is needed. The returned
    // reference holds until the same thread calls again with the same comIbpt and a result whose
    // columns differ.
    thread_local TPartesDoProduto achadas[2];
    TPartesDoProduto& p = achadas[comIbpt];
    if (!p.Colunas.empty() && p.Colunas == r.Colunas) return p;
    // The parts are built aside and moved into the cache only when complete. If a column is
    // missing and this raises, the cache keeps its earlier, consistent content.
    TPartesDoProduto novas;
    novas.Produto = Parte(r, kColunasProduto, "CodigoBrivo");
    novas.Classe = Parte(r, kColunasClasse, "ClasseCodigo");
    novas.Saldo = Parte(r, kColunasSaldo, "SaldoCodigo");
    novas.Pis = ParteDasTabelas(r, {"basepiscofins_itens"});
    novas.Icms = ParteDasTabelas(r, {"basereduzitem", "codigotributario"});
    if (comIbpt) {
        novas.Ibpt = Parte(r, kColunasIbpt, "IbptCodigo", "IbptTipo");
        novas.ChaveNCM = Indice(r, "ChaveIbptNCM");
        novas.ChaveEXTIPI = Indice(r, "ChaveIbptEXTIPI");
    }
    novas.Colunas = r.Colunas;
    p = std::move(novas);
    return p;
}

// Brings only what the tax look-up needs. After AbreTabelasAuxEncerramentoVenda, QSelect therefore
// has no description, price or unit, and code that reads those must use AbreTabelasAux.
const char* const kQSelectEncerramento =
    "select DefinicaoBC, DefinicaoPisCofins, CSTIPIDefault from produto where Codigo = :CODIGO";

// The protected columns of TB_CONFIGURACAO and the clear width of each.
const std::pair<const char*, int> kSegredosConfiguracao[] = {
    {"CERTIFICADO_SENHA", 60}, {"WS_PROXY_SENHA", 100},  {"SMTP_SENHA", 100},
    {"NFCE_TOKEN_NUMERO", 50}, {"SAT_COD_ATIVACAO", 50}, {"MFE_CHAVE_ACESSO", 50},
};

// The table is named apart from the select because a select may join others: kSqlEmpresa also
// brings two columns of TB_CIDADE, while the provider is bound to TB_EMPRESA.
void Tabela(TDataSetProvider& p, const char* tabela, const char* chaveGerada = "") {
    p.UpdateTableName = tabela;
    p.ChaveGerada = chaveGerada;
}

}  // namespace

// Members are built in the order the class declares them, whatever the order of this list.
// ADConexaoBD is declared ahead of the queries and providers, which all take it as an argument,
// and it must stay there. FConfig is a reference, so the configuration must outlive the module.
TdtmConnection::TdtmConnection(TConfigIni& config)
    : QSelect(ADConexaoBD, "QSelect"),
      QClassFiscal(ADConexaoBD, "QClassFiscal"),
      QSaldo(ADConexaoBD, "QSaldo"),
      QBasePis(ADConexaoBD, "QBasePis"),
      QBaseIcms(ADConexaoBD, "QBaseIcms"),
      QIbpt(ADConexaoBD, "QIbpt"),
      QryAux(ADConexaoBD, "QryAux"),
      QExec(ADConexaoBD, "QExec"),
      QFatura(ADConexaoBD, "QFatura"),
      QFaturaItens(ADConexaoBD, "QFaturaItens"),
      qlkVendedor(ADConexaoBD, "qlkVendedor"),
      mtProcMater("mtProcMater"),
      dspUF(ADConexaoBD, "dspUF", "select * from TB_UF order by ID_UF"),
      dspCidade(ADConexaoBD, "dspCidade", "select * from TB_CIDADE where ID_UF = :UF"),
      dspCFOP(ADConexaoBD, "dspCFOP", "select * from TB_CFOP"),
      dspPessoa(ADConexaoBD, "dspPessoa", "select * from TB_PESSOA"),
      dspEmpresa(ADConexaoBD, "dspEmpresa", kSqlEmpresa),
      dspProduto(ADConexaoBD, "dspProduto", "select * from TB_PRODUTO"),
      dspNFe(ADConexaoBD, "dspNFe", TRepositorioVenda::kSqlCabecalho),
      dspNFeItem(ADConexaoBD, "dspNFeItem", kSqlNFeItem),
      dspNFePagto(ADConexaoBD, "dspNFePagto", kSqlNFePagto),
      dspIBPT(ADConexaoBD, "dspIBPT", "select * from TB_IBPT order by TIPO, ID_CODIGO, EXTIPI"),
      dspConfiguracao(ADConexaoBD, "dspConfiguracao", kSqlConfiguracao),
      dspFormaPagto(ADConexaoBD, "dspFormaPagto", "select * from TB_FORMA_PAGAMENTO"),
      dspUnidade(ADConexaoBD, "dspUnidade", "select * from TB_UNIDADE"),
      dspPOS(ADConexaoBD, "dspPOS", "select * from TB_POS"),
      dspAdquirente(ADConexaoBD, "dspAdquirente", "select * from TB_ADQUIRENTE"),
      dspCaixa(ADConexaoBD, "dspCaixa", "select * from TB_CAIXA"),
      dspOperador(ADConexaoBD, "dspOperador", "select * from TB_OPERADOR"),
      dspTurno(ADConexaoBD, "dspTurno", "select * from TB_TURNO"),
      dspCaixaMov(
          ADConexaoBD, "dspCaixaMov",
          "select * from TB_CAIXA_MOVIMENTO where ID_CAIXA = :ID_CAIXA and ID_OPERADOR = :ID_OPERADOR "
          "and ID_TURNO = :ID_TURNO and DATA_ABERTURA = :DATA_ABERTURA"),
      dspSS(ADConexaoBD, "dspSS",
            "select * from TB_SUPRIMENTO_SANGRIA where ID_CAIXA_MOVIMENTO = :ID_CAIXA_MOVIMENTO"),
      FConfig(config) {
    // Comes before the link opens and the pool is made, as the MySQL client library has to be set
    // up before several threads use it.
    IniciarBibliotecaMySQL();
    // The module destroyed before this one stopped the jobs' warnings.
    RetomarTrabalhosEstoque();
    Tabela(dspUF, "TB_UF");
    Tabela(dspCidade, "TB_CIDADE");
    Tabela(dspCFOP, "TB_CFOP");
    Tabela(dspPessoa, "TB_PESSOA", "ID_PESSOA");
    Tabela(dspEmpresa, "TB_EMPRESA");
    Tabela(dspProduto, "TB_PRODUTO", "ID_PRODUTO");
    Tabela(dspNFe, "TB_NFE");
    Tabela(dspNFeItem, "TB_NFE_ITEM");
    Tabela(dspNFePagto, "TB_NFE_PAGAMENTO");
    // Items and payments are tied to the sale by series and number together, so number 15 of
    // series 1 does not bring the rows of number 15 of series 2.
    dspNFe.AddDetail("cdsNFeItem", dspNFeItem, "SERIE;NUMERO", "SERIE;NUMERO");
    dspNFe.AddDetail("cdsNFePagto", dspNFePagto, "SERIE;NUMERO", "SERIE;NUMERO");
    Tabela(dspIBPT, "TB_IBPT");
    Tabela(dspConfiguracao, "TB_CONFIGURACAO");
    // The register number is read from the configuration at each opening and not fixed here, so
    // callers need not fill numero_caixa themselves.
    dspConfiguracao.BeforeOpen = [this](TParams& p) {
        p.ParamByName("numero_caixa") = FConfig.Caixa().NumeroCaixa();
    };
    // Widths are given by column name, so a further protected column has to be added to
    // kSegredosConfiguracao to get one.
    for (const auto& [coluna, largura] : kSegredosConfiguracao)
        dspConfiguracao.Campos.Campo(coluna).LarguraProtegida = largura;
    // Registers whose ids are the largest plus one, taken in the inserting transaction.
    Tabela(dspFormaPagto, "TB_FORMA_PAGAMENTO", "ID");
    Tabela(dspUnidade, "TB_UNIDADE");
    Tabela(dspPOS, "TB_POS", "ID_POS");
    Tabela(dspAdquirente, "TB_ADQUIRENTE", "ID_ADQUIRENTE");
    Tabela(dspCaixa, "TB_CAIXA", "ID_CAIXA");
    Tabela(dspOperador, "TB_OPERADOR", "ID_OPERADOR");
    Tabela(dspTurno, "TB_TURNO", "ID_TURNO");
    Tabela(dspCaixaMov, "TB_CAIXA_MOVIMENTO", "ID_CAIXA_MOVIMENTO");
    // The type is stated here because the statement's text alone does not say that the parameter
    // is a date.
    dspCaixaMov.Params.ParamByName("DATA_ABERTURA").DataType = TFieldType::ftDate;
    Tabela(dspSS, "TB_SUPRIMENTO_SANGRIA", "ID_SS");

    qlkVendedor.SetSQL("select codigo, nome, Comissao from vendedor where ativo = 'Sim' order by nome");
    // The fields have to be defined before CreateDataSet builds the table from them. This layout
    // is what RealinharMaterialFull's callers fill.
    mtProcMater.AddFieldDef("Material", TFieldType::ftString, 20);
    mtProcMater.AddFieldDef("Filial", TFieldType::ftString, 2);
    mtProcMater.AddFieldDef("Local", TFieldType::ftString, 2);
    mtProcMater.AddFieldDef("Data", TFieldType::ftDate);
    mtProcMater.CreateDataSet();

    // Must be set before Open below, or the first connection would be tried without server,
    // database and credentials.
    ADConexaoBD.BeforeConnect = [this](TParametrosConexao& p) { PreencherParametros(p); };
    // A failure to create the pool is reported with the same text as a failure of the link. The
    // database error is caught first so that its error code and SQL state pass into the new
    // exception; other exceptions have only their message to give.
    try {
        ADConexaoBD.Open();
        if (!FPoolCriado)
            CriarPoolConexao(FConfig.Database().Servidor(), FConfig.Database().dbMySQL(), 30,
                             FConfig.Database().PortaMySQL());
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(std::string("Ocorreu o seguinte erro ao conectar a base de dados:") + e.what(),
                             e.ErrorCode(), e.SQLState());
    } catch (const std::exception& e) {
        throw EDatabaseError(std::string("Ocorreu o seguinte erro ao conectar a base de dados:") + e.what());
    }
    dtmConnection = this;
}

TdtmConnection::~TdtmConnection() {
    // The jobs are ended while link and pool still exist. The global pointer is then cleared only
    // if it points to this object, so destroying one module does not withdraw another that has
    // taken its place.
    EncerrarTrabalhosEstoque();
    if (dtmConnection == this) dtmConnection = nullptr;
    ADConexaoBD.Close();
    LiberarPoolConexao();
}

void TdtmConnection::PreencherParametros(TParametrosConexao& p) const {
    p.Servidor = FConfig.Database().Servidor();
    p.Banco = FConfig.Database().dbMySQL();
    p.Porta = FConfig.Database().PortaMySQL();
    p.Usuario = FConfig.Database().Usuario();
    p.Senha = FConfig.Database().Senha();
    // The main link asks for compression, while CriarPoolConexao turns it off for the pool. Both
    // fill their parameters from the same settings but separately, so a new connection setting has
    // to be added in both places.
    p.Compressao = true;
}

void TdtmConnection::CriarPoolConexao(const std::string& servidor, const std::string& banco, int maximo,
                                      const std::string& porta) {
    // A definition already registered under the default name is adopted, and failing that the one
    // this module holds is activated again; in both cases the arguments are ignored. Only when
    // neither exists is a new one made from them, so different servers or limits take effect only
    // after LiberarPoolConexao.
    TDefinicaoPool def;
    if (auto registrado = TPoolConexoes::Procurar(def.Nome)) {
        FDM = registrado;
        FDM->Ativar();
        return;
    }
    if (FDM) {
        FDM->Ativar();
        return;
    }
    def.Params.Servidor = servidor;
    def.Params.Banco = banco;
    def.Params.Porta = porta;
    def.Params.Usuario = FConfig.Database().Usuario();
    def.Params.Senha = FConfig.Database().Senha();
    def.Params.Compressao = false;
    def.Maximo = maximo;
    // Registering the new definition lets a later call find it by name. FPoolCriado becomes true
    // only on this path, not when an existing definition was adopted.
    FDM = std::make_shared<TPoolConexoes>(std::move(def));
    TPoolConexoes::Registrar(FDM);
    FPoolCriado = true;
}

namespace {

// The process-wide message box, looked up when the warning is shown.
class TAvisosProcesso final : public IMensagens {
  public:
    void MsgAvisar(const std::string& t, const std::string& x) override { Mensagens().MsgAvisar(t, x); }
    void MsgErro(const std::string& t, const std::string& x) override { Mensagens().MsgErro(t, x); }
    void MsgInformar(const std::string& t, const std::string& x) override { Mensagens().MsgInformar(t, x); }
    bool MsgConfirmar(const std::string& t, const std::string& x, TBotaoPadrao p) override {
        return Mensagens().MsgConfirmar(t, x, p);
    }
    TRespostaTripla MsgSimNaoCancelar(const std::string& t, const std::string& x,
                                      TRespostaTripla p) override {
        return Mensagens().MsgSimNaoCancelar(t, x, p);
    }
    using IMensagens::MsgConfirmar;
};

}  // namespace

void TdtmConnection::AcertaReservasPrevisoes(const std::string& usuario) {
    // Without a pool the job is only logged as not started and the caller gets no exception. That
    // is also the case after LiberarPoolConexao, which empties FDM.
    if (!FDM) {
        GravarLog("Acerto de reservas e previsões não iniciado: sem a definição \"MySQL_Pooled\"");
        return;
    }
    IniciarAcertoReservas(FDM, usuario);
}

void TdtmConnection::RealinharMaterialFull(const std::string& xref, const std::string& usuario,
                                           const TMemTable& materiais) {
    if (!FDM) {
        GravarLog("Realinhamento " + xref + " não iniciado: sem a definição \"MySQL_Pooled\"");
        return;
    }
    // The job receives its own share of the object, so replacing AvisosTrabalhos later does not
    // take it away from a job already started. The fallback is made anew for each job and holds no
    // state.
    std::shared_ptr<IMensagens> avisos = AvisosTrabalhos;
    if (!avisos) avisos = std::make_shared<TAvisosProcesso>();
    IniciarRealinhamento(FDM, xref, usuario, CopiarMateriaisMovidos(materiais), std::move(avisos));
}

void TdtmConnection::LiberarPoolConexao() {
    // Does nothing to the registry when there is no pool, so it can be called twice. The name is
    // read from FDM itself, so the removal has to come before the reset.
    if (FDM) {
        FDM->Fechar();
        TPoolConexoes::Remover(FDM->Definicao().Nome);
    }
    FDM.reset();
    FPoolCriado = false;
}

int TdtmConnection::GetProximoId(std::string_view tabela, std::string_view campo) {
    const std::string t = Trim(tabela), c = Trim(campo);
    if (t.empty()) throw EDatabaseError("GetProximoId: Não foi informado o nome da tabela!");
    if (c.empty()) throw EDatabaseError("GetProximoId: Não foi informado o nome do campo!");
    // Table and field names cannot be bound as statement parameters, so they are checked before
    // going further. Blanks around them are trimmed first, and " TB_POS " is taken as "TB_POS".
    if (!IdentificadorSimples(t))
        throw EDatabaseError("GetProximoId: O nome da tabela \"" + t + "\" não é um identificador válido!");
    if (!IdentificadorSimples(c))
        throw EDatabaseError("GetProximoId: O nome do campo \"" + c + "\" não é um identificador válido!");
    // Callers receive an int, so ids must stay within 2147483647.
    return static_cast<int>(ProximoId(ADConexaoBD, t, c));
}

std::string TdtmConnection::GetIdTipoLanc() {
    // Reads the table at each call and leaves FTipoLancID untouched. The value is copied out
    // before QryAux closes, since that query is shared with the other look-ups of this module.
    QryAux.SetSQL("select ID_TipoLancamento from parametros_cfe order by ID limit 1");
    QryAux.Open();
    std::string r = QryAux.IsEmpty() ? std::string() : QryAux.FieldByName("ID_TipoLancamento").AsString();
    QryAux.Close();
    return r;
}

void TdtmConnection::CarregarParametrosCFe() {
    // Testing the branch alone is enough because both values are stored together. Once they are
    // set, a change in parametros_cfe is not seen until the module is created again.
    if (Trim(FFilial).empty()) {
        QryAux.SetSQL("select Filial, ID_TipoLancamento from parametros_cfe order by ID limit 1");
        QryAux.Open();
        std::string filial = QryAux.FieldByName("Filial").AsString();
        std::string tipo = QryAux.FieldByName("ID_TipoLancamento").AsString();
        QryAux.Close();
        // Kept only when both are set, so a later call does not go on with
        // a branch and no movement type.
        if (Trim(filial).empty()) throw EDatabaseError("Filial não configurada - ParametrosCFe!");
        if (Trim(tipo).empty()) throw EDatabaseError("Tipo Lancamento não configurado - ParametrosCFe!");
        FFilial = filial;
        FTipoLancID = tipo;
    }
}

void TdtmConnection::VerificarDefinicoes(std::string_view codigo) {
    // QSelect must already be open on the product. The missing product is tested first, since the
    // other two checks read its row, and a definition made only of blanks counts as missing.
    // AbrirBasesPisIcms binds these two definitions, so this check comes before it.
    const std::string cod(codigo);
    if (QSelect.IsEmpty()) throw EDatabaseError("Produto não encontrado! " + cod);
    if (Trim(QSelect.FieldByName("DefinicaoBC").AsString()).empty())
        throw EDatabaseError("Produto sem definicao ICMS! " + cod);
    if (Trim(QSelect.FieldByName("DefinicaoPisCofins").AsString()).empty())
        throw EDatabaseError("Produto sem definição PIS/COFINS! " + cod);
}

// The first rows go by the tables' keys, so the result does not depend on
// the server's order. The state of the ICMS definitions is always CE. Each
// query keeps its own statement; given its rows, it opens on them.
void TdtmConnection::AbrirBasesPisIcms(std::string_view codigo, TResultadoSQL* pis, TResultadoSQL* icms) {
    const std::string cod(codigo);
    QBasePis.SetSQL(
        "select * from basepiscofins_itens where ID_Pai = :ID_PAI and TipoLanc = :TIPOLANC and TipoPessoa = "
        "'C' "
        "order by ID");
    // Parameters are bound even when the rows are handed in, so that a refresh reads the same
    // product. FTipoLancID must have been loaded by CarregarParametrosCFe before this.
    QBasePis.ParamByName("ID_PAI") = QSelect.FieldByName("DefinicaoPisCofins").AsString();
    QBasePis.ParamByName("TIPOLANC") = FTipoLancID;
    // Given rows are moved out, so the caller's result is spent afterwards; with a null pointer
    // the query runs on the server.
    if (pis)
        QBasePis.AbrirCom(std::move(*pis));
    else
        QBasePis.Open();
    // PIS/COFINS is tested before ICMS is opened, so a product without rows in either reports this
    // one. After the exception QBaseIcms has not been opened for this product and must not be
    // read.
    if (QBasePis.IsEmpty()) throw EDatabaseError("Produto sem Definição PIS/COFINS! " + cod);

    QBaseIcms.SetSQL(
        "select b.*, c.cod_situacao_tributaria, c.CSOSN from basereduzitem b "
        "left join codigotributario c on b.CodTrib = c.codigo "
        "where b.TipoLanc = :TIPOLANC and b.base = :BASE and b.UF = 'CE' and b.TipoCP = 'C' order by b.ID");
    QBaseIcms.ParamByName("TIPOLANC") = FTipoLancID;
    QBaseIcms.ParamByName("BASE") = QSelect.FieldByName("DefinicaoBC").AsString();
    if (icms)
        QBaseIcms.AbrirCom(std::move(*icms));
    else
        QBaseIcms.Open();
    if (QBaseIcms.IsEmpty()) throw EDatabaseError("Produto sem Definição ICMS! " + cod);
}

bool TdtmConnection::AbreTabelasAux(std::string_view codigo, bool comIbpt) {
    const std::string cod(codigo);
    CarregarParametrosCFe();
    // The stock location is that of operation '900' and is read once. A blank value raises and
    // leaves FLocal blank, so the next call reads it again.
    if (Trim(FLocal).empty()) {
        QryAux.SetSQL("select Local from tipooperacao where codigo = '900'");
        QryAux.Open();
        FLocal = QryAux.FieldByName("Local").AsString();
        QryAux.Close();
        if (Trim(FLocal).empty()) throw EDatabaseError("Local não configurado - TipoOperacao900!");
    }

    // Closed before anything can fail, so that IbptLidoPara does not answer true for an earlier
    // product when this call raises or does not ask for IBPT.
    QIbpt.Close();
    // The product, its fiscal class, its balance and its tax definitions are
    // read by one statement; each query opens on its own columns (and keeps
    // its own statement for a refresh).
    TParams params;
    params.CreateParam("CODIGO") = cod;
    params.CreateParam("FILIAL") = FFilial;
    params.CreateParam("LOCAL") = FLocal;
    params.CreateParam("TIPOLANC") = FTipoLancID;
    const TResultadoSQL lido = ADConexaoBD.Executar(kQSelectComClasseSaldoEBases[comIbpt], params);
    const TPartesDoProduto& partes = PartesDoProduto(lido, comIbpt);

    QSelect.SetSQL(kQSelect);
    QSelect.ParamByName("CODIGO") = cod;
    QSelect.AbrirCom(Separar(lido, partes.Produto));
    // An unknown code gives no row and ends here, so the code below can count on at least one row
    // in `lido`.
    VerificarDefinicoes(cod);

    QClassFiscal.SetSQL(
        "select p.Codigo, p.NCM, c.CEST, c.EXTipi from produto p left join classfiscal c on p.classfiscal = "
        "c.codigo "
        "where p.Codigo = :CODIGO");
    QClassFiscal.ParamByName("CODIGO") = cod;
    QClassFiscal.AbrirCom(Separar(lido, partes.Classe));
    if (QClassFiscal.IsEmpty()) throw EDatabaseError("Produto sem classificação fiscal/NCM/CEST! " + cod);

    // A product without a balance is not an error: QSaldo then opens empty, and callers have to
    // allow for that.
    QSaldo.SetSQL(
        "select Filial, Local, Codigo, Custo_Atual, Saldo_Atual, Saldo_Reservado, "
        "Saldo_Atual - Saldo_Reservado as Disponivel from saldos "
        "where Codigo = :CODIGO and Filial = :FILIAL and Local = :LOCAL");
    QSaldo.ParamByName("CODIGO") = cod;
    QSaldo.ParamByName("FILIAL") = FFilial;
    QSaldo.ParamByName("LOCAL") = FLocal;
    // No balance row: the outer join's columns are null, the query has no row.
    QSaldo.AbrirCom(Separar(lido, partes.Saldo));

    TResultadoSQL pis = Separar(lido, partes.Pis), icms = Separar(lido, partes.Icms);
    AbrirBasesPisIcms(cod, &pis, &icms);

    if (!comIbpt) return true;
    // The keys come from the product and its class, so repetitions from the definition joins do
    // not change them and the first row is enough. An NCM written 8471.30.12 is bound as 84713012.
    // No matching TB_IBPT row leaves QIbpt open and empty, and the method still returns true.
    QIbpt.SetSQL(kSqlIbptPorCodigo);
    QIbpt.ParamByName("NCM") = lido.Linhas.front()[partes.ChaveNCM];
    QIbpt.ParamByName("EXTIPI") = lido.Linhas.front()[partes.ChaveEXTIPI];
    QIbpt.AbrirCom(Separar(lido, partes.Ibpt));
    return true;
}

bool TdtmConnection::IbptLidoPara(std::string_view ncm, std::string_view exTipi) {
    // Compares the bound parameters and not the rows, so a look-up that found nothing still counts
    // as read and need not be repeated. The NCM must be passed as digits only: 8471.30.12 does not
    // match a look-up made for 84713012.
    return QIbpt.Active() && QIbpt.ParamByName("NCM").AsString() == ncm &&
           QIbpt.ParamByName("EXTIPI").AsString() == exTipi;
}

bool TdtmConnection::AbreTabelasAuxEncerramentoVenda(std::string_view codigo) {
    const std::string cod(codigo);
    // Needed for the movement type that both tax queries bind; the stock location is not loaded
    // because no balance is read here.
    CarregarParametrosCFe();
    QSelect.SetSQL(kQSelectEncerramento);
    QSelect.ParamByName("CODIGO") = cod;
    QSelect.Open();
    VerificarDefinicoes(cod);
    // Null pointers make both tax queries run their own statements. QClassFiscal, QSaldo and QIbpt
    // are not touched and may still be on an earlier product, so they must not be read as
    // belonging to this one.
    AbrirBasesPisIcms(cod, nullptr, nullptr);
    return true;
}

}  // namespace pdv
