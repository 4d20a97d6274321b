/*
 * Checks that a sale is loaded from its header, item, payment and link tables into one typed
 * object, and that numbering queries, the signed document, links and deletions touch the right
 * rows. Rows are written and read back through the fixture's database handle, while the repository
 * works on its own link. That separation lets the deletion case tell uncommitted work from
 * committed work.
 */
#include "app/core/venda/repositorio_venda.h"

#include <gtest/gtest.h>

#include "app/core/dados/transacao.h"
#include "tests/app/apoio/banco_teste.h"

namespace pdv {
namespace {

using test::TConexaoTeste;

// The program's schema and a link; each case adds the rows it reads.
struct RepositorioVenda : ::testing::Test {
    test::TestDatabase db;
    std::unique_ptr<TConexaoTeste> con;
    std::unique_ptr<TRepositorioVenda> vendas;
    void SetUp() override {
        db.LoadSchema();
        con = std::make_unique<TConexaoTeste>(db);
        vendas = std::make_unique<TRepositorioVenda>(*con);
    }
    void Venda(int numero, const std::string& situacao) {
        db.Exec("insert into TB_NFE (SERIE, NUMERO, SITUACAO) values (1, " + std::to_string(numero) + ", '" +
                situacao + "')");
    }
};

// Sale 1/77 with two items (stored out of order), a payment of a method
// that exists and one of a method that does not, and two order links.
TEST_F(RepositorioVenda, CarregaAVendaInteiraEmValoresTipados) {
    // Only method 3 is registered; the payment by method 9 below has no row to join to.
    db.Exec(
        "insert into TB_FORMA_PAGAMENTO (ID, DESCRICAO, TIPO, ID_SAT, FPG_BRIVO) values (3, 'CRÉDITO', 2, 3, "
        "'005')");
    db.Exec(
        "insert into TB_NFE (SERIE, NUMERO, SITUACAO, CHAVE_ACESSO, DT_EMISSAO, DEST_NOME, VL_DESCONTO, "
        "VL_TOTAL_NF, VL_TROCO, XML, SAT_NUMERO_CFE, CodigoBrivo, VendedorBrivo, XRef) values (1, 77, 'E', "
        "'23260111222333000181590000000000012340000017', '2026-01-14', 'JOSÉ', 1.80, 45.18, 4.82, '<CFe/>', "
        "1234, '000123', '002', '00000009')");
    // Item 2 is inserted before item 1, so the expected order must come from the query and not
    // from storage.
    db.Exec(
        "insert into TB_NFE_ITEM (SERIE, NUMERO, ITEM, ID_PRODUTO, CodigoBrivo, GTIN, CFOP, QUANTIDADE, "
        "VL_UNITARIO, VL_DESCONTO_RATEIO, VL_TOTAL, ORIGEM, PIS_CST, PIS_VBASE, PIS_ALIQUOTA, PIS_VIMPOSTO, "
        "COFINS_CST, COFINS_VBASE, COFINS_ALIQUOTA, COFINS_VIMPOSTO, PedOsXREF) values "
        "(1, 77, 2, 3, '10003', '7891000100035', 5102, 2, 18.9012345678, 1.80, 36.00, 0, '49', 36.00, 0.65, "
        "0.24, '01', 36.00, 3.00, 1.10, '00000050'),"
        "(1, 77, 1, 2, '10002', '7891000100028', 5405, 1.5, 4.59, 0, 6.89, 1, '49', 6.89, 0.65, 0.04, '49', "
        "6.89, 3.00, 0.21, NULL)");
    db.Exec(
        "insert into TB_NFE_PAGAMENTO (SERIE, NUMERO, FORMA_PAGAMENTO, VALOR) values (1, 77, 9, 10.00), "
        "(1, 77, 3, 40.00)");
    db.Exec(
        "insert into TB_NFE_RELAC (SERIE, NUMERO, TIPOFATUR, XREF) values (1, 77, 'P', '00000051'), "
        "(1, 77, 'O', '00000007')");
    // A neighbouring sale with a link of its own: if the loading ignored the number, three links
    // would come back instead of two.
    Venda(76, "E");
    db.Exec("insert into TB_NFE_RELAC (SERIE, NUMERO, TIPOFATUR, XREF) values (1, 76, 'P', '00000099')");

    const std::optional<TVenda> v = vendas->Carregar(1, 77);
    ASSERT_TRUE(v);
    const TCabecalhoVenda& c = v->Cabecalho;
    EXPECT_EQ(c.Serie, 1);
    EXPECT_EQ(c.Numero, 77);
    EXPECT_EQ(c.Situacao, TSituacaoVenda::Emitida);
    // The date is stored without a time and reads as midnight.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", c.Emissao), "14/01/2026 00:00");
    EXPECT_EQ(c.VlTotalNF, Currency::FromString("45.18"));
    EXPECT_EQ(c.VlDesconto, Currency::FromString("1.80"));
    EXPECT_EQ(c.VlTroco, Currency::FromString("4.82"));
    EXPECT_EQ(c.SatNumeroCFe, "1234");
    EXPECT_EQ(c.DestNome, "JOSÉ");
    EXPECT_EQ(c.CodigoBrivo, "000123");
    EXPECT_EQ(c.VendedorBrivo, "002");
    EXPECT_EQ(c.ChaveAcesso, "23260111222333000181590000000000012340000017");
    EXPECT_EQ(c.XML, "<CFe/>");
    EXPECT_EQ(c.XRef, "00000009");

    // The size is asserted, not just expected, because the lines below index the list and must not
    // run on a shorter one.
    ASSERT_EQ(v->Itens.size(), 2u);
    const TItemVendaGravado& i1 = v->Itens[0];
    EXPECT_EQ(i1.Item, 1);
    EXPECT_EQ(i1.CodigoBrivo, "10002");
    // CFOP and origin are inserted as numbers and come back as text.
    EXPECT_EQ(i1.CFOP, "5405");
    EXPECT_EQ(i1.Origem, "1");
    EXPECT_EQ(i1.Quantidade, Currency::FromString("1.5"));
    // The column is NULL for this item and reads as an empty string.
    EXPECT_EQ(i1.PedOsXRef, "");
    const TItemVendaGravado& i2 = v->Itens[1];
    EXPECT_EQ(i2.Item, 2);
    EXPECT_EQ(i2.GTIN, "7891000100035");
    // The unit price keeps ten decimals, so 18.9012345678 comes back without rounding.
    EXPECT_EQ(i2.VlUnitario, TDecimal10::FromString("18.9012345678"));
    EXPECT_EQ(i2.VlTotal, Currency::FromString("36"));
    EXPECT_EQ(i2.VlDescontoRateio, Currency::FromString("1.8"));
    EXPECT_EQ(i2.PisCST, "49");
    EXPECT_EQ(i2.PisVImposto, Currency::FromString("0.24"));
    EXPECT_EQ(i2.CofinsCST, "01");
    EXPECT_EQ(i2.CofinsAliquota, Currency::FromString("3"));
    EXPECT_EQ(i2.PedOsXRef, "00000050");

    ASSERT_EQ(v->Pagamentos.size(), 2u);
    // Payments come ordered by method: 3 precedes 9 although 9 was stored first.
    EXPECT_EQ(v->Pagamentos[0].FormaPagamento, "3");
    EXPECT_TRUE(v->Pagamentos[0].FormaCadastrada);
    EXPECT_EQ(v->Pagamentos[0].IdSat, 3);
    EXPECT_EQ(v->Pagamentos[0].FpgBrivo, "005");
    EXPECT_EQ(v->Pagamentos[0].Valor, Currency::FromString("40"));
    EXPECT_EQ(v->Pagamentos[1].FormaPagamento, "9");
    // A payment whose method is not registered stays in the list, marked as such and with a zero
    // IdSat. Dropping it would leave 40.00 of the 50.00 paid.
    EXPECT_FALSE(v->Pagamentos[1].FormaCadastrada);
    EXPECT_EQ(v->Pagamentos[1].IdSat, 0);

    ASSERT_EQ(v->Relacoes.size(), 2u);
    // Links come ordered by type, O before P, the reverse of how they were stored.
    EXPECT_EQ(v->Relacoes[0].TipoFatur, "O");
    EXPECT_EQ(v->Relacoes[0].XRef, "00000007");
    EXPECT_EQ(v->Relacoes[1].TipoFatur, "P");

    // A missing number and a missing series both give an empty optional, not an exception.
    EXPECT_FALSE(vendas->Carregar(1, 78));
    EXPECT_FALSE(vendas->CarregarCabecalho(2, 77));
}

TEST_F(RepositorioVenda, LetraDesconhecidaNaoEhSituacao) {
    Venda(5, "X");
    // The header still loads when its letter is unknown; the situation alone is left empty, and
    // the sale is not taken for an open one.
    const auto c = vendas->CarregarCabecalho(1, 5);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Situacao, std::nullopt);
    EXPECT_EQ(vendas->PrimeiroNumero(1, TSituacaoVenda::Aberta), 0);
}

// The numbering reads the situation through a bound letter.
TEST_F(RepositorioVenda, NumeracaoPorSituacao) {
    // Open sale 7 is stored before 5, so the first open number has to be the lowest and not the
    // earliest row.
    for (const auto& [numero, situacao] :
         {std::pair{3, "E"}, {7, "A"}, {5, "A"}, {9, "O"}, {11, "O"}, {12, "C"}})
        Venda(numero, situacao);
    db.Exec("insert into TB_NFE (SERIE, NUMERO, SITUACAO) values (2, 40, 'A')");
    // The highest number counts sales of whatever situation, here the cancelled 12, and ignores
    // the 40 of series 2.
    EXPECT_EQ(vendas->MaiorNumero(1), 12);
    // A series without sales gives zero, as does a situation without sales below.
    EXPECT_EQ(vendas->MaiorNumero(3), 0);
    EXPECT_EQ(vendas->PrimeiroNumero(1, TSituacaoVenda::Aberta), 5);
    EXPECT_EQ(vendas->PrimeiroNumero(1, TSituacaoVenda::Denegada), 0);
    EXPECT_EQ(vendas->Contar(1, TSituacaoVenda::OffLine), 2);
    EXPECT_EQ(vendas->Contar(1, TSituacaoVenda::Cancelada), 1);
    EXPECT_EQ(vendas->Contar(2, TSituacaoVenda::OffLine), 0);
}

// The signed document goes only into a row still open, and only such a row
// loses it again.
TEST_F(RepositorioVenda, XMLPrevioSoEmVendaAberta) {
    Venda(1, "A");
    Venda(2, "E");
    db.Exec("update TB_NFE set CHAVE_ACESSO = 'K', XML = '<x/>' where NUMERO = 2");
    // The result is the number of rows changed: 1 for the open sale, 0 for the issued one, whose
    // key and document stay as they were.
    EXPECT_EQ(vendas->GravarXMLPrevio(1, 1, "CHAVE", "<NFe/>"), 1u);
    EXPECT_EQ(vendas->GravarXMLPrevio(1, 2, "CHAVE", "<NFe/>"), 0u);
    EXPECT_EQ(db.Scalar("select concat(CHAVE_ACESSO, XML) from TB_NFE where NUMERO = 1"), "CHAVE<NFe/>");
    EXPECT_EQ(vendas->LimparXMLPrevio(1, 2), 0u);
    EXPECT_EQ(db.Scalar("select concat(CHAVE_ACESSO, XML) from TB_NFE where NUMERO = 2"), "K<x/>");
    EXPECT_EQ(vendas->LimparXMLPrevio(1, 1), 1u);
    // Clearing puts both columns back to NULL, not to empty text.
    EXPECT_EQ(
        db.Scalar("select count(*) from TB_NFE where NUMERO = 1 and CHAVE_ACESSO is null and XML is null"),
        "1");
}

// Links and deletion: a link is found by all four of its keys; deleting the
// details leaves the header and other sales alone, and all of it runs inside
// the caller's transaction.
TEST_F(RepositorioVenda, RelacoesEExclusaoNaTransacaoDoChamador) {
    Venda(1, "A");
    Venda(2, "A");
    for (int n : {1, 2}) {
        const std::string k = "(1, " + std::to_string(n) + ", ";
        db.Exec("insert into TB_NFE_ITEM (SERIE, NUMERO, ITEM, ID_PRODUTO) values " + k + "1, 1)");
        db.Exec("insert into TB_NFE_PAGAMENTO (SERIE, NUMERO, FORMA_PAGAMENTO, VALOR) values " + k + "1, 5)");
    }
    vendas->InserirRelacao(1, 1, "P", "00000051");
    vendas->InserirRelacao(1, 2, "O", "00000051");
    EXPECT_TRUE(vendas->ExisteRelacao(1, 1, "P", "00000051"));
    EXPECT_FALSE(vendas->ExisteRelacao(1, 1, "O", "00000051"));
    EXPECT_FALSE(vendas->ExisteRelacao(1, 1, "P", "00000052"));
    EXPECT_FALSE(vendas->ExisteRelacao(1, 3, "P", "00000051"));

    // Joins the row counts of header, items, payments and links, in that order, into one string:
    // 2111 means two headers and one row in each detail table. It reads through the fixture's
    // handle, so it shows just what is committed.
    const auto linhas = [&] {
        std::string r;
        for (const char* t : {"TB_NFE", "TB_NFE_ITEM", "TB_NFE_PAGAMENTO", "TB_NFE_RELAC"})
            r += db.Scalar(std::string("select count(*) from ") + t);
        return r;
    };
    {
        // Nothing commits this transaction, so leaving the block undoes both deletions; the count
        // after it confirms that.
        TTransacao t(*con);
        vendas->ExcluirDetalhes(1, 1);
        vendas->ExcluirCabecalho(1, 1);
        EXPECT_EQ(linhas(), "2222");  // another link sees nothing before the commit
    }
    EXPECT_EQ(linhas(), "2222");
    // Without an open transaction each deletion is visible to the other link at once. First the
    // details of sale 1 go and its header stays, then the header goes; sale 2 keeps its four rows.
    vendas->ExcluirDetalhes(1, 1);
    EXPECT_EQ(linhas(), "2111");
    vendas->ExcluirCabecalho(1, 1);
    EXPECT_EQ(linhas(), "1111");
}

}  // namespace
}  // namespace pdv
