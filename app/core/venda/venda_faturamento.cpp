// The sale screen's take-over of back-office orders and service orders (F6).
#include <vector>

#include "app/core/dados/datamodule_conexao.h"
#include "app/core/dados/transacao.h"
#include "app/core/venda/controle_venda.h"
#include "platform/texto.h"

namespace pdv {

// The statements of one kind of take-over. Each names its columns as the
// order's do, so that one routine reads both; every one takes :ID.
struct TControleVenda::TFaturamento {
    const char* Caption;
    const char* SqlNCM;        // Codigo of the material items whose product has no NCM
    const char* SqlCabecalho;  // cp, Subtotal, TotalServico, Vendedor
    const char* SqlItens;      // xref, item, Codigo, Qtde, UnitarioLiquido, DescontoItem
    const char* MsgServicos;
    const char* TipoFatur;
};

namespace {

// NCM is empty after trimming also when it is NULL.
const char* const kNCMPedido =
    "select mm.Codigo from movimmater mm join produto p on p.Codigo = mm.Codigo "
    "where mm.XRef = :ID and mm.ItemSaida = 'M' and trim(coalesce(p.NCM, '')) = '' order by mm.item";
const char* const kCabecalhoPedido =
    "select m.xref, m.cp, m.NFiscal, m.desconto, m.subtotal as Subtotal, m.totalservico as TotalServico, "
    "cp.Nome, m.Vendedor from movim m left join cp on cp.Codigo = m.cp where m.XRef = :ID";
const char* const kItensPedido =
    "select xref, item, Codigo, Qtde, UnitarioLiquido, DescontoItem from movimmater "
    "where XRef = :ID and ItemSaida = 'M' and Qtde > 0 order by item";

const char* const kNCMOS =
    "select i.OSI_Codigo as Codigo from movimositens i join produto p on p.Codigo = i.OSI_Codigo "
    "where i.OSI_ID = :ID and i.OSI_TipoMater = 'M' and trim(coalesce(p.NCM, '')) = '' order by i.OSI_Iten";
const char* const kCabecalhoOS =
    "select o.OS_ID as xref, o.OS_Cliente as cp, o.OS_TotalPecas as Subtotal, o.OS_desconto as desconto, "
    "o.OS_TotalServ as TotalServico, cp.Nome, o.os_Vendedor as Vendedor "
    "from movimos o left join cp on cp.Codigo = o.OS_Cliente where o.OS_ID = :ID";
// The net unit price is the database's: the discount rounded to cents.
const char* const kItensOS =
    "select OSI_ID as xref, OSI_Iten as item, OSI_Codigo as Codigo, OSI_Qtde as Qtde, "
    "osi_unitario - round(osi_unitario * osi_descto / 100, 2) as UnitarioLiquido, "
    "OSI_DesctoItem as DescontoItem from movimositens "
    "where OSI_ID = :ID and OSI_TipoMater = 'M' and OSI_Qtde > 0 order by OSI_Iten";

}  // namespace

const TControleVenda::TFaturamento TControleVenda::kFaturarPedido{
    "Faturar Pedido",
    kNCMPedido,
    kCabecalhoPedido,
    kItensPedido,
    "Este pedido possui serviços, porém apenas os produtos serão faturados.",
    "P"};
const TControleVenda::TFaturamento TControleVenda::kFaturarOS{
    "Faturar OS",
    kNCMOS,
    kCabecalhoOS,
    kItensOS,
    "Esta OS possui serviços, porém apenas os produtos serão faturados.",
    "O"};

void TControleVenda::FaturarPedidoOS() {
    if (!VendaAberta()) return;
    TResultadoFatura r;
    std::exception_ptr erro;
    try {
        FServicos.Dialogos.ShowFatura(Serie(), Numero(), r);
    } catch (...) {
        erro = std::current_exception();
    }
    if (r.TipoOSPedido == "PED")
        FaturarPedido(r.ID);
    else if (r.TipoOSPedido == "OS")
        FaturarOS(r.ID);
    if (erro) std::rethrow_exception(erro);
}

bool TControleVenda::ValidarNCMPedido(const std::string& xref) { return ValidarNCM(kFaturarPedido, xref); }
bool TControleVenda::ValidarNCMOS(const std::string& id) { return ValidarNCM(kFaturarOS, id); }
void TControleVenda::FaturarPedido(const std::string& xref) { Faturar(kFaturarPedido, xref); }
void TControleVenda::FaturarOS(const std::string& id) { Faturar(kFaturarOS, id); }

bool TControleVenda::ValidarNCM(const TFaturamento& f, const std::string& id) {
    TParams p;
    p.CreateParam("ID") = id;
    const TResultadoSQL r = FDtm.ADConexaoBD.Executar(f.SqlNCM, p);
    if (r.Linhas.empty()) return true;
    std::string texto = "Produtos com NCM inválido: \n";
    for (size_t i = 0; i < r.Linhas.size(); ++i) texto += (i ? "\n" : "") + r.Linhas[i][0].AsString();
    FMensagens.MsgErro(f.Caption, texto);
    return false;
}

void TControleVenda::Faturar(const TFaturamento& f, const std::string& id) {
    if (!ValidarNCM(f, id)) return;
    TdtmConnection& dtm = FDtm;

    struct TItem {
        std::string Referencia, Codigo;
        int Numero;
        Currency Quantidade, Desconto;
        TDecimal10 Unitario;
    };
    std::string cliente, vendedor;
    Currency subtotal, servicos;
    std::vector<TItem> itens;
    {
        TQuery& q = dtm.QFatura;
        q.Close();
        q.SetSQL(f.SqlCabecalho);
        q.ParamByName("ID") = id;
        q.Open();
        cliente = q.FieldByName("cp").AsString();
        vendedor = q.FieldByName("Vendedor").AsString();
        subtotal = q.FieldByName("Subtotal").AsCurrency();
        servicos = q.FieldByName("TotalServico").AsCurrency();
        q.Close();
        TQuery& qi = dtm.QFaturaItens;
        qi.Close();
        qi.SetSQL(f.SqlItens);
        qi.ParamByName("ID") = id;
        qi.Open();
        for (qi.First(); !qi.Eof(); qi.Next())
            itens.push_back({qi.FieldByName("xref").AsString(), qi.FieldByName("Codigo").AsString(),
                             qi.FieldByName("item").AsInteger(), qi.FieldByName("Qtde").AsCurrency(),
                             qi.FieldByName("DescontoItem").AsCurrency(),
                             qi.FieldByName("UnitarioLiquido").AsDecimal10()});
        qi.Close();
    }

    if (servicos > Currency()) FMensagens.MsgInformar(f.Caption, f.MsgServicos);
    if (!(subtotal > Currency())) return;

    // A product that cannot be loaded is skipped; a failure while adding
    // stops here, the items added before it staying in the sale.
    for (const TItem& item : itens) {
        TProdutoRecord produto;
        try {
            produto.GetProdutoByCodigoBrivo(Trim(item.Codigo), CRT() == 1);
        } catch (const std::exception& e) {
            FMensagens.MsgErro("Erro ao vender Item", e.what());
            ExibirUltimoItem();
            continue;
        }
        AdicionarItemPedidoOS(produto, item.Referencia, item.Quantidade, item.Unitario, item.Desconto,
                              item.Numero);
    }

    {
        TTransacao transacao(dtm.ADConexaoBD);
        dtm.Vendas.InserirRelacao(Serie(), Numero(), f.TipoFatur, id);
        transacao.Commit();
    }

    // The customer and the seller are stored at once, not left to the
    // header's next post: nothing is lost if the program stops before it.
    TPessoaRecord pessoa;
    try {
        pessoa.GetPessoaByCP(cliente);
    } catch (const std::exception& e) {
        FMensagens.MsgErro(f.Caption, e.what());
        return;
    }
    try {
        cdsNFe.Edit();
        cdsNFe.FieldByName("CodigoBrivo").SetAsString(cliente);
        cdsNFe.FieldByName("VendedorBrivo").SetAsString(vendedor);
        cdsNFe.FieldByName("ID_PESSOA").SetAsInteger(pessoa.Id);
        cdsNFe.Post();
    } catch (...) {
        RecarregarVenda();
        throw;
    }
    FCliente = pessoa;
    if (!Trim(FCliente.Nome).empty()) FTela.Mensagem = FCliente.Nome;
    Notificar();
}

}  // namespace pdv
