/*
 * Reads and writes the rows of a sale through SQL on a connection that the object holds by
 * reference. Writes pair a fixed statement with named parameters, mostly built from SERIE and
 * NUMERO by ParamsNota and extended by small helpers, while the larger reads turn result rows into
 * plain structs through mapping functions. Carregar ties the reads together: header first, then
 * items, payments and links. No transaction is opened or committed here, so a caller that needs
 * several statements to succeed together must hold one open. The updates hand back the count from
 * ExecSQL, which is how a caller learns that no row matched.
 */
#include "app/core/venda/repositorio_venda.h"

#include "app/core/dados/linha_sql.h"
#include "app/core/venda/parametros_nota.h"

namespace pdv {

// The item taxes are summed in subqueries instead of a join, so the sale stays one row however
// many items it has, and coalesce gives 0 for a sale without items. The left joins keep the sale
// when its company or a city is not registered; the joined columns are then NULL. PESSOA_UF comes
// from the sale itself but PESSOA_UF_IBGE from the city lookup, so the first can be filled while
// the second is NULL.
const char* const TRepositorioVenda::kSqlNotaFiscal =
    "select n.SERIE, n.NUMERO, n.SITUACAO, n.CHAVE_ACESSO, n.DT_EMISSAO, n.DTHR_SAIDA, n.TIPO_NFE, "
    "n.TIPO_EMISSAO, n.VL_BASE_ICMS, n.VL_ICMS, n.VL_DESCONTO, n.VL_PRODUTOS, n.VL_OUTRAS, n.VL_PIS, "
    "n.VL_COFINS, n.VL_TOTAL_NF, n.VL_TROCO, "
    "(select cast(coalesce(sum(i.IN_VL_FEDERAL), 0) as decimal(18,4)) from TB_NFE_ITEM i "
    "  where i.SERIE = n.SERIE and i.NUMERO = n.NUMERO) as VL_IN_FEDERAL, "
    "(select cast(coalesce(sum(i.IN_VL_ESTADUAL), 0) as decimal(18,4)) from TB_NFE_ITEM i "
    "  where i.SERIE = n.SERIE and i.NUMERO = n.NUMERO) as VL_IN_ESTADUAL, "
    "(select cast(coalesce(sum(i.IN_VL_MUNICIPAL), 0) as decimal(18,4)) from TB_NFE_ITEM i "
    "  where i.SERIE = n.SERIE and i.NUMERO = n.NUMERO) as VL_IN_MUNICIPAL, "
    "n.ID_EMPRESA, e.CRT as EMPRESA_CRT, e.RAZAO_SOCIAL as EMPRESA_RAZAO_SOCIAL, "
    "e.NOME_FANTASIA as EMPRESA_NOME_FANTASIA, e.CNPJ as EMPRESA_CNPJ, e.IE as EMPRESA_IE, e.IM as "
    "EMPRESA_IM, "
    "e.CNAE as EMPRESA_CNAE, e.FONE as EMPRESA_FONE, e.ENDERECO as EMPRESA_ENDERECO, "
    "e.NUMERO as EMPRESA_NUMERO, e.COMPLEMENTO as EMPRESA_COMPLEMENTO, e.BAIRRO as EMPRESA_BAIRRO, "
    "e.CEP as EMPRESA_CEP, e.CIDADE as EMPRESA_CIDADE_IBGE, ce.DESCRICAO as EMPRESA_CIDADE, "
    "ce.ID_UF as EMPRESA_UF, ue.COD_IBGE as EMPRESA_UF_IBGE, "
    "n.DEST_NOME as PESSOA_NOME, n.DEST_CNPJ_CPF as PESSOA_CNPJ_CPF, n.DEST_FONE as PESSOA_FONE, "
    "n.DEST_ENDERECO as PESSOA_ENDERECO, n.DEST_NUMERO as PESSOA_NUMERO, "
    "n.DEST_COMPLEMENTO as PESSOA_COMPLEMENTO, n.DEST_BAIRRO as PESSOA_BAIRRO, n.DEST_CEP as PESSOA_CEP, "
    "n.DEST_CIDADE as PESSOA_CIDADE_IBGE, n.DEST_CIDADE_DESCRICAO as PESSOA_CIDADE, n.DEST_UF as PESSOA_UF, "
    "up.COD_IBGE as PESSOA_UF_IBGE, "
    "n.PROTOCOLO, n.DHRECBTO, n.NPROT, n.CSTAT, n.XMOTIVO, n.XML, n.XML_CANCELAMENTO, n.OBSERVACAO, "
    "n.SAT_NUMERO_CFE, n.SAT_NUMERO_SERIE, n.CodigoBrivo "
    "from TB_NFE n "
    "left join TB_EMPRESA e on e.ID_EMPRESA = n.ID_EMPRESA "
    "left join TB_CIDADE ce on ce.COD_IBGE = e.CIDADE "
    "left join TB_UF ue on ue.ID_UF = ce.ID_UF "
    "left join TB_CIDADE cp on cp.COD_IBGE = n.DEST_CIDADE "
    "left join TB_UF up on up.ID_UF = cp.ID_UF "
    "where n.SERIE = :SERIE and n.NUMERO = :NUMERO";

// Both bounds of the period are included by between. The order puts the highest series first and,
// inside it, the highest number first.
const char* const TRepositorioVenda::kSqlNotasEmitidas =
    "select SERIE, NUMERO, SITUACAO, CHAVE_ACESSO, DT_EMISSAO, TIPO_NFE, TIPO_EMISSAO, VL_PRODUTOS, "
    "VL_DESCONTO, "
    "VL_TOTAL_NF, DEST_NOME as PESSOA_NOME, DEST_CNPJ_CPF as PESSOA_CNPJ_CPF, DHRECBTO, NPROT, CSTAT, "
    "XMOTIVO, "
    "XML, XRef as XREF from TB_NFE where DT_EMISSAO between :DATA_I and :DATA_F order by SERIE desc, NUMERO "
    "desc";

// The test SAT_NUMERO_CFE > 0 drops zero and also NULL, since a comparison with NULL is not true.
// Series and number break ties between sales with the same emission time.
const char* const TRepositorioVenda::kSqlCFesEmitidos =
    "select SAT_NUMERO_CFE, DT_EMISSAO, VL_TOTAL_NF, DEST_CNPJ_CPF, DEST_NOME, SITUACAO, XRef as XREF, "
    "CHAVE_ACESSO, SERIE, NUMERO, XML, XML_CANCELAMENTO from TB_NFE "
    "where SAT_NUMERO_CFE > 0 and DT_EMISSAO between :DATA_INICIAL and :DATA_FINAL "
    "order by DT_EMISSAO desc, SERIE desc, NUMERO desc";

// The inner join brings in the access key, so payments whose sale has no TB_NFE row are left out
// of the result.
const char* const TRepositorioVenda::kSqlPagamentosMFeComChave =
    "select P.IDPAGAMENTO, P.ID_RESPOSTA_FISCAL, P.NSU, P.CODIGOAUTORIZACAO, P.TIPO, "
    "P.INSTITUICAOFINANCEIRA, "
    "P.CFE_NUMERO, N.CHAVE_ACESSO from TB_MFE_PAGAMENTO P join TB_NFE N on N.SERIE = P.CFE_SERIE and "
    "N.NUMERO = P.CFE_NUMERO where P.CFE_SERIE = :SERIE and P.CFE_NUMERO = :NUMERO order by P.IDPAGAMENTO";

namespace {

// Cabecalho reads these columns by name, so a column added or renamed here has to be changed there
// too. CarregarCabecalho may append " for update", which requires the where clause to stay at the
// end of the text.
const char* const kSqlCabecalhoVenda =
    "select SERIE, NUMERO, SITUACAO, DT_EMISSAO, VL_TOTAL_NF, VL_DESCONTO, VL_TROCO, SAT_NUMERO_CFE, "
    "CodigoBrivo, DEST_NOME, VendedorBrivo, CHAVE_ACESSO, XML, XRef from TB_NFE "
    "where SERIE = :SERIE and NUMERO = :NUMERO";

// The method's own ID is selected besides FORMA_PAGAMENTO because, after the left join, a NULL
// there is what tells Pagamento that the method is not registered.
const char* const kSqlPagamentosVenda =
    "select p.FORMA_PAGAMENTO, p.VALOR, f.ID, f.ID_SAT, f.FPG_BRIVO from TB_NFE_PAGAMENTO p "
    "left join TB_FORMA_PAGAMENTO f on f.ID = p.FORMA_PAGAMENTO "
    "where p.SERIE = :SERIE and p.NUMERO = :NUMERO order by p.FORMA_PAGAMENTO";

// Takes the parameters by value and returns them, so calls can be nested around ParamsNota or
// DaSerie. The letter is bound under SITUACAO, which some statements use as a new value and others
// as a condition.
TParams ComSituacao(TParams p, TSituacaoVenda situacao) {
    p.CreateParam("SITUACAO") = LetraSituacaoVenda(situacao);
    return p;
}

TParams DaSerie(int serie) {
    TParams p;
    p.CreateParam("SERIE") = serie;
    return p;
}

// InserirRelacao and ExisteRelacao share this set, so the link looked for is described by the same
// four values as the link stored.
TParams DaRelacao(int serie, int numero, const std::string& tipoFatur, const std::string& xref) {
    TParams p = ParamsNota(serie, numero);
    p.CreateParam("TIPOFATUR") = tipoFatur;
    p.CreateParam("XREF") = xref;
    return p;
}

// Maps a row of kSqlCabecalhoVenda. A letter outside the known situations does not fail here:
// Situacao is simply left without a value, which callers must allow for.
TCabecalhoVenda Cabecalho(const TLinhaSQL& l) {
    TCabecalhoVenda c;
    c.Serie = l["SERIE"].AsInteger();
    c.Numero = l["NUMERO"].AsInteger();
    c.Situacao = SituacaoVendaDaLetra(l.Texto("SITUACAO"));
    c.Emissao = l["DT_EMISSAO"].AsDateTime();
    c.VlTotalNF = l.Valor("VL_TOTAL_NF");
    c.VlDesconto = l.Valor("VL_DESCONTO");
    c.VlTroco = l.Valor("VL_TROCO");
    c.SatNumeroCFe = l.Texto("SAT_NUMERO_CFE");
    c.CodigoBrivo = l.Texto("CodigoBrivo");
    c.DestNome = l.Texto("DEST_NOME");
    c.VendedorBrivo = l.Texto("VendedorBrivo");
    c.ChaveAcesso = l.Texto("CHAVE_ACESSO");
    c.XML = l.Texto("XML");
    c.XRef = l.Texto("XRef");
    return c;
}

TItemVendaGravado Item(const TLinhaSQL& l) {
    TItemVendaGravado i;
    i.Item = l["ITEM"].AsInteger();
    i.CodigoBrivo = l.Texto("CodigoBrivo");
    i.GTIN = l.Texto("GTIN");
    i.CFOP = l.Texto("CFOP");
    i.Origem = l.Texto("ORIGEM");
    i.Quantidade = l.Valor("QUANTIDADE");
    // The unit price is read with ten decimals, because rounding it before it is multiplied by the
    // quantity could change the line total. The amounts around it go through Valor.
    i.VlUnitario = l["VL_UNITARIO"].AsDecimal10();
    i.VlTotal = l.Valor("VL_TOTAL");
    i.VlDescontoRateio = l.Valor("VL_DESCONTO_RATEIO");
    i.PisCST = l.Texto("PIS_CST");
    i.PisVBase = l.Valor("PIS_VBASE");
    i.PisAliquota = l.Valor("PIS_ALIQUOTA");
    i.PisVImposto = l.Valor("PIS_VIMPOSTO");
    i.CofinsCST = l.Texto("COFINS_CST");
    i.CofinsVBase = l.Valor("COFINS_VBASE");
    i.CofinsAliquota = l.Valor("COFINS_ALIQUOTA");
    i.CofinsVImposto = l.Valor("COFINS_VIMPOSTO");
    i.PedOsXRef = l.Texto("PedOsXREF");
    return i;
}

// Maps a row of kSqlPagamentosVenda, whose method columns are NULL when the left join found no
// registered method.
TPagamentoVenda Pagamento(const TLinhaSQL& l) {
    TPagamentoVenda p;
    p.FormaPagamento = l.Texto("FORMA_PAGAMENTO");
    p.Valor = l.Valor("VALOR");
    // A payment with an unregistered method is still returned; this flag lets the caller tell it
    // from one whose method merely has no ID_SAT, as IdSat is 0 in both cases.
    p.FormaCadastrada = !l["ID"].IsNull();
    p.IdSat = l["ID_SAT"].IsNull() ? 0 : l["ID_SAT"].AsInteger();
    p.FpgBrivo = l.Texto("FPG_BRIVO");
    return p;
}

// Turns a result into a vector in row order, with one call of `ler` per row; an empty result gives
// an empty vector. Callers pass the result of Executar as a temporary, which lives until the call
// ends, so `ler` has to return values and must not keep the row it is given.
template <typename T, typename Ler>
std::vector<T> Linhas(const TResultadoSQL& r, Ler ler) {
    std::vector<T> v;
    v.reserve(r.Linhas.size());
    for (size_t i = 0; i < r.Linhas.size(); ++i) v.push_back(ler(TLinhaSQL(r, i)));
    return v;
}

}  // namespace

// Runs up to four separate reads without locking the header. Unless the caller holds a suitable
// transaction, another terminal may change the sale between them, and header and items could then
// come from different moments.
std::optional<TVenda> TRepositorioVenda::Carregar(int serie, int numero) {
    std::optional<TCabecalhoVenda> cabecalho = CarregarCabecalho(serie, numero);
    // A missing header ends the load before the detail tables are read, so leftover items or
    // payments without a header are not reported.
    if (!cabecalho) return std::nullopt;
    const TParams p = ParamsNota(serie, numero);
    TVenda v;
    v.Cabecalho = std::move(*cabecalho);
    v.Itens = Linhas<TItemVendaGravado>(FConexao.Executar(kSqlItens, p), Item);
    v.Pagamentos = Linhas<TPagamentoVenda>(FConexao.Executar(kSqlPagamentosVenda, p), Pagamento);
    v.Relacoes = Relacoes(serie, numero);
    return v;
}

// The lock of "for update" lasts until the surrounding transaction ends; with autocommit it is
// released as soon as the statement finishes and protects nothing afterwards.
std::optional<TCabecalhoVenda> TRepositorioVenda::CarregarCabecalho(int serie, int numero, bool bloquear) {
    const TResultadoSQL r = FConexao.Executar(
        std::string(kSqlCabecalhoVenda) + (bloquear ? " for update" : ""), ParamsNota(serie, numero));
    if (r.Linhas.empty()) return std::nullopt;
    return Cabecalho(TLinhaSQL(r, 0));
}

// The first column of the first row as an integer; 0 without a row or for NULL.
int TRepositorioVenda::Inteiro(std::string_view sql, const TParams& params) {
    return FConexao.Executar(sql, params).Primeiro().AsInteger();
}

// An aggregate returns a row even for a series without sales, and coalesce turns its NULL into 0.
// TNumeracaoNFCe adds 1 to the larger of this and the stored number: a highest NUMERO of 41 with a
// stored 40 gives 42. With the lock, InnoDB reads the latest committed rows instead of the
// transaction's snapshot, so a number just taken elsewhere is seen.
int TRepositorioVenda::MaiorNumero(int serie, bool bloquear) {
    return Inteiro(std::string("select coalesce(max(NUMERO), 0) from TB_NFE where SERIE = :SERIE") +
                       (bloquear ? " for update" : ""),
                   DaSerie(serie));
}

// Without a matching sale there is no row and Inteiro gives 0, so the result can be used directly
// as a yes or no answer as long as sales are numbered from 1.
int TRepositorioVenda::PrimeiroNumero(int serie, TSituacaoVenda situacao) {
    return Inteiro(
        "select NUMERO from TB_NFE where SERIE = :SERIE and SITUACAO = :SITUACAO order by NUMERO limit 1",
        ComSituacao(DaSerie(serie), situacao));
}

int TRepositorioVenda::Contar(int serie, TSituacaoVenda situacao) {
    return Inteiro("select count(*) from TB_NFE where SERIE = :SERIE and SITUACAO = :SITUACAO",
                   ComSituacao(DaSerie(serie), situacao));
}

// Overwrites the situation and all the authorisation columns together, whatever the sale's former
// situation was. A caller that wants to keep the key, protocol or XML must pass the present value
// again, because an empty text replaces what is stored. A reception time that is not set is stored
// as NULL.
uint64_t TRepositorioVenda::GravarSituacao(int serie, int numero, TSituacaoVenda situacao,
                                           const std::string& chave, const std::string& protocolo,
                                           TDateTime dataHoraRecto, const std::string& xml, int status,
                                           const std::string& mensagem) {
    TParams p = ComSituacao(ParamsNota(serie, numero), situacao);
    p.CreateParam("CHAVE_ACESSO") = chave;
    p.CreateParam("DHRECBTO") = DataOuNulo(dataHoraRecto);
    p.CreateParam("NPROT") = protocolo;
    p.CreateParam("CSTAT") = status;
    p.CreateParam("XMOTIVO") = mensagem;
    // The XML is kept as the UTF-8 text it is: a code-page conversion
    // would lose characters and break the signature.
    p.CreateParam("XML") = xml;
    return FConexao.ExecSQL(
        "update TB_NFE set SITUACAO = :SITUACAO, CHAVE_ACESSO = :CHAVE_ACESSO, DHRECBTO = :DHRECBTO, "
        "NPROT = :NPROT, CSTAT = :CSTAT, XMOTIVO = :XMOTIVO, XML = :XML "
        "where SERIE = :SERIE and NUMERO = :NUMERO",
        p);
}

// The cancellation document goes to its own column; the XML, key and protocol of the issued sale
// are not touched and remain available beside it.
uint64_t TRepositorioVenda::GravarCancelamento(int serie, int numero, const std::string& xml) {
    TParams p = ComSituacao(ParamsNota(serie, numero), TSituacaoVenda::Cancelada);
    p.CreateParam("XML_CANCELAMENTO") = xml;
    return FConexao.ExecSQL(
        "update TB_NFE set SITUACAO = :SITUACAO, XML_CANCELAMENTO = :XML_CANCELAMENTO "
        "where SERIE = :SERIE and NUMERO = :NUMERO",
        p);
}

// Stores the number the device gave the coupon. Once it is above 0, the sale qualifies for the
// list of kSqlCFesEmitidos; the situation is not changed here.
uint64_t TRepositorioVenda::GravarDadosCFe(int serie, int numero, int numeroCFe, int numeroSerie) {
    TParams p = ParamsNota(serie, numero);
    p.CreateParam("SAT_NUMERO_CFE") = numeroCFe;
    p.CreateParam("SAT_NUMERO_SERIE") = numeroSerie;
    return FConexao.ExecSQL(
        "update TB_NFE set SAT_NUMERO_CFE = :SAT_NUMERO_CFE, "
        "SAT_NUMERO_SERIE = :SAT_NUMERO_SERIE where SERIE = :SERIE and NUMERO = :NUMERO",
        p);
}

// SITUACAO is a condition here, not a new value: if the sale has left the open situation in the
// meantime, no row matches, the result is 0 and the issued document is not overwritten by the
// provisional one.
uint64_t TRepositorioVenda::GravarXMLPrevio(int serie, int numero, const std::string& chave,
                                            const std::string& xml) {
    TParams p = ComSituacao(ParamsNota(serie, numero), TSituacaoVenda::Aberta);
    p.CreateParam("CHAVE_ACESSO") = chave;
    p.CreateParam("XML") = xml;
    return FConexao.ExecSQL(
        "update TB_NFE set CHAVE_ACESSO = :CHAVE_ACESSO, XML = :XML "
        "where SERIE = :SERIE and NUMERO = :NUMERO and SITUACAO = :SITUACAO",
        p);
}

// Has the same guard as GravarXMLPrevio: without the test on the open situation, a late call would
// wipe the key and XML of a sale already issued.
uint64_t TRepositorioVenda::LimparXMLPrevio(int serie, int numero) {
    return FConexao.ExecSQL(
        "update TB_NFE set CHAVE_ACESSO = null, XML = null "
        "where SERIE = :SERIE and NUMERO = :NUMERO and SITUACAO = :SITUACAO",
        ComSituacao(ParamsNota(serie, numero), TSituacaoVenda::Aberta));
}

uint64_t TRepositorioVenda::GravarXRef(int serie, int numero, const std::string& xref) {
    TParams p = ParamsNota(serie, numero);
    p.CreateParam("XREF") = xref;
    return FConexao.ExecSQL("update TB_NFE set XRef = :XREF where SERIE = :SERIE and NUMERO = :NUMERO", p);
}

// UltimaCCe finds correction letters by TIPO 'CCE', so an event meant to be found there must carry
// that Tipo. The sequence is stored as given; it is not computed or checked here.
void TRepositorioVenda::InserirEvento(const TEventoVenda& e) {
    TParams p = ParamsNota(e.Serie, e.Numero);
    p.CreateParam("DTHR_EVENTO") = DataOuNulo(e.DtHrEvento);
    p.CreateParam("TIPO") = e.Tipo;
    p.CreateParam("DESCRICAO") = e.Descricao;
    p.CreateParam("SEQUENCIA") = e.Sequencia;
    p.CreateParam("PROTOCOLO") = e.Protocolo;
    p.CreateParam("DTHRRECBTO") = DataOuNulo(e.DtHrProtocolo);
    p.CreateParam("CSTAT") = e.Status;
    p.CreateParam("XMOTIVO") = e.Motivo;
    p.CreateParam("OBSERVACAO") = e.Observacao;
    p.CreateParam("XML") = e.XML;
    FConexao.ExecSQL(
        "insert into TB_NFE_EVENTO (SERIE, NUMERO, DTHR_EVENTO, TIPO, DESCRICAO, SEQUENCIA, PROTOCOLO, "
        "DTHRRECBTO, CSTAT, XMOTIVO, OBSERVACAO, XML) values (:SERIE, :NUMERO, :DTHR_EVENTO, :TIPO, "
        ":DESCRICAO, :SEQUENCIA, :PROTOCOLO, :DTHRRECBTO, :CSTAT, :XMOTIVO, :OBSERVACAO, :XML)",
        p);
}

// One row stands for a whole range: NumInicial 10 and NumFinal 12 are stored as a single record,
// and TB_NFE is not touched.
void TRepositorioVenda::InserirInutilizacao(const TInutilizacaoVenda& i) {
    TParams p;
    p.CreateParam("ANO") = i.Ano;
    p.CreateParam("NUM_INICIAL") = i.NumInicial;
    p.CreateParam("NUM_FINAL") = i.NumFinal;
    p.CreateParam("SERIE") = i.Serie;
    p.CreateParam("PROTOCOLO") = i.Protocolo;
    p.CreateParam("DTHRRECBTO") = DataOuNulo(i.DtHrProtocolo);
    p.CreateParam("JUSTIFICATIVA") = i.Justificativa;
    p.CreateParam("XML") = i.XML;
    FConexao.ExecSQL(
        "insert into TB_NFE_INUTILIZACAO (DTHR_CADASTRO, ANO, NUM_INICIAL, NUM_FINAL, SERIE, PROTOCOLO, "
        "DTHRRECBTO, JUSTIFICATIVA, XML) values (CURRENT_TIMESTAMP, :ANO, :NUM_INICIAL, :NUM_FINAL, :SERIE, "
        ":PROTOCOLO, :DTHRRECBTO, :JUSTIFICATIVA, :XML)",
        p);
}

// Picks the event with the highest SEQUENCIA. In a descending order NULL sorts last, so a letter
// without a sequence is chosen when the sale has no numbered one.
std::optional<TCCeGravada> TRepositorioVenda::UltimaCCe(int serie, int numero) {
    const TResultadoSQL r = FConexao.Executar(
        "select SEQUENCIA, OBSERVACAO, XML from TB_NFE_EVENTO "
        "where SERIE = :SERIE and NUMERO = :NUMERO and TIPO = 'CCE' order by SEQUENCIA desc limit 1",
        ParamsNota(serie, numero));
    if (r.Linhas.empty()) return std::nullopt;
    // The columns are read by position, so the order SEQUENCIA, OBSERVACAO, XML in the select has
    // to match the indexes below.
    const auto& l = r.Linhas[0];
    TCCeGravada c;
    c.Sequencia = l[0].IsNull() ? 0 : l[0].AsInteger();
    c.Observacao = l[1].AsString();
    // A NULL document leaves XML without a value, which keeps it apart from a stored empty text.
    if (!l[2].IsNull()) c.XML = l[2].AsString();
    return c;
}

// The statement does not look for an equal link first; a caller that must not repeat one asks
// ExisteRelacao before.
void TRepositorioVenda::InserirRelacao(int serie, int numero, const std::string& tipoFatur,
                                       const std::string& xref) {
    FConexao.ExecSQL(
        "insert into TB_NFE_RELAC (SERIE, NUMERO, TIPOFATUR, XREF) values (:SERIE, :NUMERO, :TIPOFATUR, "
        ":XREF)",
        DaRelacao(serie, numero, tipoFatur, xref));
}

bool TRepositorioVenda::ExisteRelacao(int serie, int numero, const std::string& tipoFatur,
                                      const std::string& xref) {
    return Inteiro(
               "select count(*) from TB_NFE_RELAC where SERIE = :SERIE and NUMERO = :NUMERO and "
               "TIPOFATUR = :TIPOFATUR and XREF = :XREF",
               DaRelacao(serie, numero, tipoFatur, xref)) > 0;
}

// Sorting by type and reference gives the links in the same order at each load, independent of how
// they were inserted.
std::vector<TRelacaoVenda> TRepositorioVenda::Relacoes(int serie, int numero) {
    return Linhas<TRelacaoVenda>(
        FConexao.Executar(
            "select TIPOFATUR, XREF from TB_NFE_RELAC where SERIE = :SERIE and NUMERO = :NUMERO "
            "order by TIPOFATUR, XREF",
            ParamsNota(serie, numero)),
        [](const TLinhaSQL& l) {
            // The braces fill TRelacaoVenda by position: type first, then reference.
            return TRelacaoVenda{l.Texto("TIPOFATUR"), l.Texto("XREF")};
        });
}

void TRepositorioVenda::ExcluirPagamentos(int serie, int numero) {
    FConexao.ExecSQL("delete from TB_NFE_PAGAMENTO where SERIE = :SERIE and NUMERO = :NUMERO",
                     ParamsNota(serie, numero));
}

// Leaves the header, and also the events of the sale, in place. The three deletes are separate
// statements, so without a transaction of the caller a failure in the second leaves the items gone
// but payments and links still there.
void TRepositorioVenda::ExcluirDetalhes(int serie, int numero) {
    const TParams p = ParamsNota(serie, numero);
    FConexao.ExecSQL("delete from TB_NFE_ITEM where SERIE = :SERIE and NUMERO = :NUMERO", p);
    ExcluirPagamentos(serie, numero);
    FConexao.ExecSQL("delete from TB_NFE_RELAC where SERIE = :SERIE and NUMERO = :NUMERO", p);
}

// Names TB_NFE alone; to remove a whole sale, ExcluirDetalhes is called as well, within the same
// transaction.
void TRepositorioVenda::ExcluirCabecalho(int serie, int numero) {
    FConexao.ExecSQL("delete from TB_NFE where SERIE = :SERIE and NUMERO = :NUMERO",
                     ParamsNota(serie, numero));
}

}  // namespace pdv
