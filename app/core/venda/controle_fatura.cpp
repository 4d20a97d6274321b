/*
 * Builds and runs the searches for orders and service orders to be invoiced, and validates the row
 * that is picked. Each statement is put together from the tab's base select, a situation
 * condition, the condition of the search kind and the ordering, while typed text and dates travel
 * as parameters. Both tabs share one query, so its rows belong to the tab that was active when it
 * ran; MudarAba closes it because Faturar derives the kind of document from the tab. Faturar uses
 * FSerieCFE and FNumeroCFE, so they have to be set before it, and leaves its answer in
 * FTipoOSPedido and FID.
 */
#include "app/core/venda/controle_fatura.h"

#include <stdexcept>

#include "app/core/dados/sql_parametros.h"
#include "app/core/venda/repositorio_venda.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// Both searches return the same columns, in the grid's order.
const char* const kSqlPedidos =
    "select cast(m.xref as char(8)) as xref, m.filial, m.local, "
    "case m.ID_Situacao when 5 then '5' when 6 then '6' end as Situacao, m.emissao, 'Pedido' as tipodesc, "
    "m.nfiscal as Numero, cp.nome, cp.Apelido, m.SubTotal as Produtos, m.TotalServico as Servico, "
    "m.desconto, m.total, m.dataalteracao, m.hora, m.cp "
    "from movim m left join cp on cp.Codigo = m.cp where m.tipomov = '010'";

// The letters T and F become the same '5' and '6' the orders return, so TextoSituacaoFatura serves
// both tabs; another letter gives NULL. Unlike the orders' statement, this one has two parameters
// of its own, which Localizar binds.
const char* const kSqlOS =
    "select cast(o.OS_ID as char(8)) as xref, o.OS_Filial as Filial, o.Os_local as Local, "
    "case o.OS_Situacao when 'T' then '5' when 'F' then '6' end as Situacao, o.os_emissao as emissao, "
    "'OS' as tipodesc, o.OS_ID as Numero, cp.nome, cp.Apelido, o.OS_TotalPecas as Produtos, "
    "o.OS_TotalServ as Servico, o.OS_Desconto as Desconto, o.os_total as total, "
    "o.OS_DataAlteracao as dataalteracao, o.OS_HoraAlteracao as Hora, o.os_cliente as cp "
    "from movimos o left join cp on cp.Codigo = o.os_cliente "
    "where o.OS_Orcamento = :NAO and o.OS_Finalizada = :SIM";

// The fixed condition fragments of one search.
struct TFragmentos {
    // The conditions start with " and" because both base statements already end inside their where
    // clause.
    const char* Situacao;
    const char* SituacaoComFaturados;
    const char* Emissao;  // the date column, which may carry a time
    // Brings its own column: an order is found by nfiscal, a service order by its id, cast to text
    // so that LIKE can match part of it.
    const char* Numero;
    const char* Ordem;
};

const TFragmentos kFragPedidos{" and m.ID_Situacao = 5", " and m.ID_Situacao in (5, 6)", "m.emissao",
                               " and m.nfiscal like :NUMERO", " order by m.dataalteracao desc, m.hora desc"};
const TFragmentos kFragOS{" and o.OS_Situacao = 'T'", " and o.OS_Situacao in ('T', 'F')", "o.os_emissao",
                          " and cast(o.OS_ID as char) like :NUMERO",
                          " order by o.OS_DataAlteracao desc, o.OS_HoraAlteracao desc"};

// Each part joined COALESCEd: a customer without a nickname or CNPJ is still found.
const char* const kCondicaoCliente =
    " and concat(coalesce(cp.Nome, ''), '|', coalesce(cp.Apelido, ''), '|', coalesce(cp.cnpj, '')) "
    "like :CLIENTE";

constexpr const char* kMascaraValor = ",0.00;-,0.00";
constexpr const char* kCaption = "Faturar CFe";

// Trims before escaping, so outer blanks do not count: " 12 " becomes "%12%". A blank text would
// become "%%", which matches any value that is not NULL.
std::string Contendo(const std::string& texto) { return "%" + EscaparLike(Trim(texto)) + "%"; }

}  // namespace

std::string TextoSituacaoFatura(const std::string& situacao) {
    if (situacao == "5") return "Atendido -  EST";
    if (situacao == "6") return "Faturado";
    return situacao;
}

TControleFatura::TControleFatura(TConexao& conexao, IMensagens& mensagens)
    : FSQLPED(kSqlPedidos), FSQLOS(kSqlOS), qryFatura(conexao, "qryFatura"), FMensagens(mensagens) {
    const TDateTime hoje = Hoje();
    // Only the dates are preset; UsaDe and UsaAte stay false, so they do not limit a search until
    // the user turns them on.
    for (TFiltroFatura* f : {&FiltroPedido, &FiltroOS}) f->De = f->Ate = hoje;
    qryFatura.ReadOnly = true;
    TAjustesCampos& a = qryFatura.Ajustes;
    // The names are result columns, which both statements must therefore return alike; one set of
    // labels and formats then serves both tabs.
    const std::pair<const char*, const char*> rotulos[] = {
        {"xref", "Movimento"},   {"filial", "FL"},
        {"local", "LC"},         {"Situacao", "Situacao"},
        {"emissao", "Emissão"},  {"tipodesc", "Tipo"},
        {"Numero", "Número"},    {"nome", "Nome"},
        {"Apelido", "Apelido"},  {"Produtos", "Produtos"},
        {"Servico", "Serviços"}, {"desconto", "Desconto"},
        {"total", "Total"},      {"dataalteracao", "Ult. Alteração"},
        {"hora", "Hora"}};
    for (const auto& [campo, rotulo] : rotulos) a.Campo(campo).DisplayLabel = rotulo;
    for (const char* campo : {"Produtos", "Servico", "desconto", "total"})
        a.Campo(campo).DisplayFormat = kMascaraValor;
    a.Campo("cp").Visible = false;
}

// The values are gathered while the text is being built and bound by name only after SetSQL, since
// each kind of search brings different parameters.
void TControleFatura::Localizar(TTipoBuscaFatura tipo) {
    const bool pedidos = Aba == TAbaFatura::Pedidos;
    const TFragmentos& frag = pedidos ? kFragPedidos : kFragOS;
    const TFiltroFatura& f = Filtro();
    const std::string emissao = frag.Emissao;
    std::string sql = pedidos ? FSQLPED : FSQLOS;
    sql += f.ExibirFaturados ? frag.SituacaoComFaturados : frag.Situacao;
    // Whole days: from the first moment of a day to before the next one.
    TParams valores;
    switch (tipo) {
        case TTipoBuscaFatura::Hoje:
            sql += " and " + emissao + " >= :DE and " + emissao + " < :ATE";
            valores.CreateParam("DE") = Hoje();
            valores.CreateParam("ATE") = IncDay(Hoje());
            break;
        case TTipoBuscaFatura::Numero:
            sql += frag.Numero;
            valores.CreateParam("NUMERO") = Contendo(f.Numero);
            break;
        case TTipoBuscaFatura::Cliente:
            sql += kCondicaoCliente;
            valores.CreateParam("CLIENTE") = Contendo(f.Cliente);
            break;
        case TTipoBuscaFatura::Datas:
            // Each limit is optional; with both off, the search returns every row in the chosen
            // situations.
            if (f.UsaDe) {
                sql += " and " + emissao + " >= :DE";
                valores.CreateParam("DE") = DateOf(f.De);
            }
            if (f.UsaAte) {
                sql += " and " + emissao + " < :ATE";
                // With Ate on 10 May at any hour, DateOf drops the time and IncDay gives 11 May
                // 00:00, so a row issued on 10 May at 23:59 is still found.
                valores.CreateParam("ATE") = IncDay(DateOf(f.Ate));
            }
            break;
    }
    sql += frag.Ordem;
    qryFatura.Close();
    qryFatura.SetSQL(sql);
    for (const TParam& p : valores) qryFatura.ParamByName(p.Name) = p.Value;
    // Only the service orders' statement has these two parameters.
    if (!pedidos) {
        qryFatura.ParamByName("SIM") = std::string("Sim");
        qryFatura.ParamByName("NAO") = std::string("Não");
    }
    qryFatura.Open();
}

void TControleFatura::EnterNumero() {
    // Refused here because Localizar does not check the text, and a blank one would list
    // everything.
    if (Trim(Filtro().Numero).empty())
        throw std::runtime_error(Aba == TAbaFatura::Pedidos ? "Preencha o campo Número do Pedido!"
                                                            : "Preencha o campo Número da OS!");
    Localizar(TTipoBuscaFatura::Numero);
}

void TControleFatura::EnterCliente() {
    if (Trim(Filtro().Cliente).empty()) throw std::runtime_error("Preencha o campo Cliente!");
    Localizar(TTipoBuscaFatura::Cliente);
}

void TControleFatura::LocalizarPorData() {
    const TFiltroFatura& f = Filtro();
    // Compares whole days, and only when both limits are in use; the same day twice is a valid
    // range. A reversed range is reported without an exception and leaves the previous results as
    // they are.
    if (f.UsaDe && f.UsaAte && DateOf(f.Ate) < DateOf(f.De)) {
        FMensagens.MsgInformar(kCaption, "A data inicial não pode ser maior que a final!");
        if (Focar) Focar(TCampo::Ate);
        return;
    }
    Localizar(TTipoBuscaFatura::Datas);
}

// Each tab keeps its own filter, and no search is run for the new tab until the user asks for one.
void TControleFatura::MudarAba(TAbaFatura aba) {
    Aba = aba;
    qryFatura.Close();
}

TRodapeFatura TControleFatura::Rodape() const {
    TRodapeFatura r;
    if (!qryFatura.Active()) return r;
    r.Linhas = qryFatura.RecordCount();
    const std::pair<const char*, Currency*> somas[] = {
        {"Produtos", &r.Produtos}, {"Servico", &r.Servicos}, {"desconto", &r.Desconto}, {"total", &r.Total}};
    for (const auto& [campo, soma] : somas) {
        const TField& f = qryFatura.FieldByName(campo);
        // Reads by row index instead of moving through the query, so the row selected for Faturar
        // stays current.
        for (int i = 0; i < r.Linhas; ++i) *soma += qryFatura.ValorNaLinha(i, f).AsCurrency();
    }
    return r;
}

bool TControleFatura::Faturar() {
    if (!qryFatura.Active() || qryFatura.IsEmpty())
        throw std::runtime_error("Selecione primeiramente um pedido.");
    // Only the products' total counts here: an order that holds nothing but services is refused
    // too.
    if (qryFatura.FieldByName("Produtos").AsCurrency() == Currency())
        throw std::runtime_error("Total dos materiais não pode ser Zero!");
    const bool pedidos = Aba == TAbaFatura::Pedidos;
    FID = qryFatura.FieldByName("xref").AsString();
    FTipoOSPedido = pedidos ? "PED" : "OS";
    // The relation is looked up with the letter "P" or "O", whereas the sale screen gets "PED" or
    // "OS". When one exists, the choice made above is taken back before the refusal, so that the
    // screen does not find it.
    if (TRepositorioVenda(*qryFatura.Connection)
            .ExisteRelacao(FSerieCFE, FNumeroCFE, pedidos ? "P" : "O", FID)) {
        FID.clear();
        FTipoOSPedido.clear();
        throw std::runtime_error(pedidos ? "Pedido já faturado!" : "OS já faturada!");
    }
    return true;
}

void TControleFatura::Fechar() {
    // Unlike FormClose, this also drops the choice, so that a reader of FTipoOSPedido finds it
    // empty.
    FID.clear();
    FTipoOSPedido.clear();
    qryFatura.Close();
}

}  // namespace pdv
