// The invoicing of back-office orders and service orders on the demo
// database with fixtures of orders, service orders, items and customers: the
// form's searches and choice, the sale's take-over (F6), and the marks the
// export sets and takes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/venda/controle_fatura.h"
#include "app/core/venda/exportacao_brivo.h"
#include "tests/app/apoio/venda_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

// Today is 07/03/2026 (the sale tests' clock).
const char* const kFixture =
    "insert into cp (Codigo, CodigoPalm, cnpj, NOME, Apelido, Ativo, TipoPessoa) values "
    "('000003', 3, null, 'MARIA 50% SILVA', null, 'True', 'F'),"
    "('000004', 4, '11222333000181', 'LOJA 500 LTDA', 'LOJA500', 'True', 'J');"
    "insert into movim (xref, filial, local, tipomov, cp, nfiscal, emissao, SubTotal, TotalServico, "
    "desconto, "
    "total, dataalteracao, hora, ID_Situacao, Vendedor, pedfaturado) values "
    "('00000101', '01', '01', '010', '000002', '1001', '2026-03-07', 27.50, 30.00, 2.00, 55.50, "
    "'2026-03-07', '10:00:00', 5, '002', 'Não'),"
    "('00000102', '01', '01', '010', '000003', '10_2', '2026-03-05', 10.00, 0, 0, 10.00, '2026-03-06', "
    "'09:00:00', 5, '001', 'Não'),"
    "('00000103', '01', '01', '010', '000001', '2002', '2026-03-01', 20.00, 0, 0, 20.00, '2026-03-07', "
    "'11:00:00', 6, '001', 'Sim'),"
    "('00000104', '01', '01', '015', '000001', '4004', '2026-03-07', 5.00, 0, 0, 5.00, '2026-03-07', "
    "'12:00:00', 5, '001', 'Não'),"
    "('00000105', '01', '01', '010', '000001', '5005', '2026-03-07', 5.00, 0, 0, 5.00, '2026-03-07', "
    "'12:00:00', 7, '001', 'Não'),"
    "('00000106', '01', '01', '010', '000004', '3003', '2026-03-07', 0, 15.00, 0, 15.00, '2026-03-07', "
    "'08:00:00', 5, '001', 'Não');"
    // Order 101: two materials above 0, a service, a material of quantity 0.
    "insert into movimmater (xref, item, codigo, qtde, unitarioliquido, DescontoItem, ItemSaida) values "
    "('00000101', 1, '10002', 2, 4.50, 0.50, 'M'),"
    "('00000101', 2, 'SRV01', 1, 30.00, 0, 'S'),"
    "('00000101', 3, '10003', 0, 18.90, 0, 'M'),"
    "('00000101', 4, '10003', 1, 18.50, 0, 'M');"
    "insert into movimos (OS_ID, OS_Filial, Os_local, OS_TotalPecas, OS_TotalServ, OS_Desconto, os_total, "
    "os_emissao, os_cliente, os_Vendedor, OS_DataAlteracao, OS_HoraAlteracao, OS_Situacao, OS_Orcamento, "
    "OS_Finalizada, os_xref, OS_FaturadoMaterial, OS_FaturadoServico) values "
    "(7, '01', '01', 8.50, 40.00, 0, 48.50, '2026-03-07', '000002', '002', '2026-03-07', '12:00:00', 'T', "
    "'Não', 'Sim', null, 'Não', 'Não'),"
    "(8, '01', '01', 5.00, 0, 0, 5.00, '2026-03-02', '000001', '001', '2026-03-07', '13:00:00', 'F', 'Não', "
    "'Sim', '00000900', 'Sim', 'Não'),"
    "(9, '01', '01', 5.00, 0, 0, 5.00, '2026-03-07', '000001', '001', '2026-03-07', '13:00:00', 'T', 'Sim', "
    "'Sim', null, 'Não', 'Não'),"
    "(10, '01', '01', 5.00, 0, 0, 5.00, '2026-03-07', '000001', '001', '2026-03-07', '13:00:00', 'T', 'Não', "
    "'Não', null, 'Não', 'Não'),"
    "(17, '01', '01', 5.00, 0, 0, 5.00, '2026-03-04', '000003', '001', '2026-03-05', '10:00:00', 'T', 'Não', "
    "'Sim', null, 'Não', 'Não');"
    "insert into movimositens (OSI_ID, OSI_Iten, OSI_Codigo, OSI_Qtde, OSI_DesctoItem, osi_unitario, "
    "osi_descto, OSI_TipoMater) values "
    "(7, 1, '10002', 1, 0.25, 10.00, 15, 'M'),"
    "(7, 2, 'SRV01', 1, 0, 40.00, 0, 'S'),"
    "(7, 3, '10001', 0, 0, 9.90, 0, 'M')";

// Each test starts from the demo database with kFixture loaded on top. The tests drive the form's
// controller f directly, or hand a choice to the sale v through Escolher, where a scripted dialog
// stands in for the form.
struct Fatura : test::TVendaTeste {
    std::unique_ptr<TControleFatura> f;

    void SetUp() override {
        test::TVendaTeste::SetUp();
        // The base SetUp has to run first, because the rows go through db and the controller is
        // built on dtm's connection and on msgs.
        db.Exec(kFixture);
        f = std::make_unique<TControleFatura>(dtm->ADConexaoBD, msgs);
    }
    void TearDown() override {
        // The controller goes before the base tears down, as it was built on the connection and
        // the messages that belong to the base.
        f.reset();
        test::TVendaTeste::TearDown();
    }
    // The references found, in the order of the rows.
    std::string Achados() {
        // Reading the rows moves the query's cursor to the end. A test that goes on to call
        // Faturar, which works on the current row, has to place the cursor again with First, Last
        // or a new search.
        std::string r;
        // A closed query gives "(closed)" while an open one without rows gives "", so a test can
        // tell results that were taken away from a search that found nothing.
        if (!f->qryFatura.Active()) return "(closed)";
        for (f->qryFatura.First(); !f->qryFatura.Eof(); f->qryFatura.Next())
            r += (r.empty() ? "" : ",") + f->qryFatura.FieldByName("xref").AsString();
        return r;
    }
    std::string Erro(const std::function<void()>& acao) { return test::MensagemDe<std::exception>(acao); }
    // The sale takes over what the form "chose".
    void Escolher(const std::string& tipo, const std::string& id) {
        // The scripted dialog returns this pair as if the user had picked it: "PED" with an
        // order's xref, or "OS" with a service order's number. ExecutarProtegido turns a failure
        // of the take-over into an entry in msgs, so the tests check msgs.Vistas instead of
        // catching exceptions.
        m.Dialogos.Fatura = {tipo, id};
        ExecutarProtegido([&] { v->FaturarPedidoOS(); }, msgs);
    }
    // One text for all items in the table, of whichever sale. concat_ws leaves out nulls, which
    // would shift the later columns, so a null VL_DESCONTO is written as "-". With no items
    // group_concat gives null, which the tests see as "".
    std::string Itens() {
        return Q(
            "select group_concat(concat_ws('|', ITEM, CodigoBrivo, QUANTIDADE, VL_UNITARIO, "
            "VL_DESCONTO_RATEIO, "
            "coalesce(VL_DESCONTO, '-'), VL_TOTAL, PedOsXREF, PedOSItem) order by ITEM separator ' ; ') "
            "from TB_NFE_ITEM");
    }
    // The links between sales and what they took over, as SERIE|NUMERO|type|XREF, with type P for
    // an order and O for a service order. Rows are joined by group_concat's default comma, and an
    // empty table reads "-".
    std::string Relac() {
        return Q(
            "select coalesce(group_concat(concat_ws('|', SERIE, NUMERO, TIPOFATUR, XREF) order by XREF), "
            "'-') from TB_NFE_RELAC");
    }
    // The query names no sale, so the tests call it before they open a second one.
    std::string Cabecalho() {
        return Q("select concat_ws('|', CodigoBrivo, VendedorBrivo, ID_PESSOA) from TB_NFE");
    }
};

TEST_F(Fatura, SearchesOfBothTabs) {
    // One search: filtro changes a clean filter of the tab aba, tipo says which search runs, and
    // esperado lists the references in row order, so the sorting is tested as well.
    struct Caso {
        const char* nome;
        TAbaFatura aba;
        std::function<void(TFiltroFatura&)> filtro;
        TTipoBuscaFatura tipo;
        const char* esperado;
    };
    const TDateTime d4 = EncodeDate(2026, 3, 4), d5 = EncodeDate(2026, 3, 5), d6 = EncodeDate(2026, 3, 6);
    const auto nada = [](TFiltroFatura&) {};
    // Rows come with the latest change first, while the date searches go by the issue date. Order
    // 103 was issued on 1 March but changed on 7 March at 11:00, so it leads "invoiced too". Order
    // 104 (tipomov 015), order 105 (situation 7), service order 9 (a quote) and 10 (not finished)
    // are in no result. 103 and 8 appear only with ExibirFaturados. The number "0_" finds 10_2 but
    // not 1001, which it would match as a wildcard.
    const std::vector<Caso> casos = {
        {"today", TAbaFatura::Pedidos, nada, TTipoBuscaFatura::Hoje, "00000101,00000106"},
        {"number part", TAbaFatura::Pedidos, [](TFiltroFatura& x) { x.Numero = "10"; },
         TTipoBuscaFatura::Numero, "00000101,00000102"},
        {"number with _", TAbaFatura::Pedidos, [](TFiltroFatura& x) { x.Numero = "0_"; },
         TTipoBuscaFatura::Numero, "00000102"},
        {"number %", TAbaFatura::Pedidos, [](TFiltroFatura& x) { x.Numero = "%"; }, TTipoBuscaFatura::Numero,
         ""},
        {"nickname", TAbaFatura::Pedidos, [](TFiltroFatura& x) { x.Cliente = "JOÃOZINHO"; },
         TTipoBuscaFatura::Cliente, "00000101"},
        {"cnpj part", TAbaFatura::Pedidos, [](TFiltroFatura& x) { x.Cliente = "3180462"; },
         TTipoBuscaFatura::Cliente, "00000101"},
        {"name without nickname", TAbaFatura::Pedidos, [](TFiltroFatura& x) { x.Cliente = "maria"; },
         TTipoBuscaFatura::Cliente, "00000102"},
        {"% matches itself", TAbaFatura::Pedidos, [](TFiltroFatura& x) { x.Cliente = "50%"; },
         TTipoBuscaFatura::Cliente, "00000102"},
        {"_ matches itself", TAbaFatura::Pedidos, [](TFiltroFatura& x) { x.Cliente = "LOJA_500"; },
         TTipoBuscaFatura::Cliente, ""},
        {"de only", TAbaFatura::Pedidos,
         [=](TFiltroFatura& x) {
             // The lower bound includes its own day: order 102 was issued on 5 March and is found.
             x.UsaDe = true;
             x.De = d5;
         },
         TTipoBuscaFatura::Datas, "00000101,00000106,00000102"},
        {"ate only", TAbaFatura::Pedidos,
         [=](TFiltroFatura& x) {
             x.UsaAte = true;
             x.Ate = IncHour(d5, 1);  // a time in it: the whole day counts
         },
         TTipoBuscaFatura::Datas, "00000102"},
        {"both", TAbaFatura::Pedidos,
         [=](TFiltroFatura& x) {
             // Orders 101 and 106, issued on 7 March, fall outside the upper bound of 6 March,
             // which leaves 102.
             x.UsaDe = x.UsaAte = true;
             x.De = d5;
             x.Ate = d6;
         },
         TTipoBuscaFatura::Datas, "00000102"},
        {"neither", TAbaFatura::Pedidos, nada, TTipoBuscaFatura::Datas, "00000101,00000106,00000102"},
        {"invoiced too", TAbaFatura::Pedidos, [](TFiltroFatura& x) { x.ExibirFaturados = true; },
         TTipoBuscaFatura::Datas, "00000103,00000101,00000106,00000102"},
        {"os today", TAbaFatura::OrdemServico, nada, TTipoBuscaFatura::Hoje, "7"},
        {"os number", TAbaFatura::OrdemServico, [](TFiltroFatura& x) { x.Numero = "7"; },
         TTipoBuscaFatura::Numero, "7,17"},
        {"os number 1", TAbaFatura::OrdemServico, [](TFiltroFatura& x) { x.Numero = "1"; },
         TTipoBuscaFatura::Numero, "17"},
        {"os customer", TAbaFatura::OrdemServico, [](TFiltroFatura& x) { x.Cliente = "MARIA 50%"; },
         TTipoBuscaFatura::Cliente, "17"},
        {"os ate only", TAbaFatura::OrdemServico,
         [=](TFiltroFatura& x) {
             // Service order 17 was issued on 4 March itself. Number 8, of 2 March, is also in the
             // range but is already invoiced, so it stays out here.
             x.UsaAte = true;
             x.Ate = d4;
         },
         TTipoBuscaFatura::Datas, "17"},
        {"os ate, invoiced too", TAbaFatura::OrdemServico,
         [=](TFiltroFatura& x) {
             // Now 8 shows as well, ahead of 17 because it was changed on 7 March and 17 on 5
             // March.
             x.UsaAte = true;
             x.Ate = d4;
             x.ExibirFaturados = true;
         },
         TTipoBuscaFatura::Datas, "8,17"},
        {"os neither", TAbaFatura::OrdemServico, nada, TTipoBuscaFatura::Datas, "7,17"},
    };
    for (const Caso& c : casos) {
        // All cases share the same EXPECT_EQ below, so the name tells which one failed.
        SCOPED_TRACE(c.nome);
        // Both filters are cleared, or the text and dates of the case before would narrow this
        // search too.
        f->FiltroPedido = f->FiltroOS = TFiltroFatura{};
        // The tab is changed before Filtro() is called, since Filtro() gives the filter of the
        // current tab.
        f->MudarAba(c.aba);
        c.filtro(f->Filtro());
        // The other tab's dates never count.
        TFiltroFatura& outro = c.aba == TAbaFatura::Pedidos ? f->FiltroOS : f->FiltroPedido;
        // A decoy: no row was issued on 1 January 2020, so a search that read the wrong tab's
        // dates would come back empty.
        outro.UsaDe = outro.UsaAte = true;
        outro.De = outro.Ate = EncodeDate(2020, 1, 1);
        f->Localizar(c.tipo);
        EXPECT_EQ(Achados(), c.esperado);
    }

    // The columns, the situation's text and the footer.
    f->MudarAba(TAbaFatura::Pedidos);
    // The loop ended on service order cases and left the 2020 dates in this filter; without the
    // reset the search would find no orders.
    f->FiltroPedido = TFiltroFatura{};
    f->FiltroPedido.ExibirFaturados = true;
    f->Localizar(TTipoBuscaFatura::Datas);
    f->qryFatura.First();
    TQuery& q = f->qryFatura;
    // The first row is order 103. The query holds the plain code of the situation, and
    // TextoSituacaoFatura makes the text for it.
    EXPECT_EQ(q.FieldByName("Situacao").AsString(), "6");
    EXPECT_EQ(TextoSituacaoFatura("6"), "Faturado");
    EXPECT_EQ(TextoSituacaoFatura("5"), "Atendido -  EST");
    std::vector<std::string> rotulos;
    // Hidden fields are left out, so the list below fixes both the labels and the order of the
    // columns the user sees.
    for (int i = 0; i < q.FieldCount(); ++i)
        if (q.Fields(i).Visible) rotulos.push_back(q.Fields(i).DisplayName());
    EXPECT_EQ(rotulos, (std::vector<std::string>{"Movimento", "FL", "LC", "Situacao", "Emissão", "Tipo",
                                                 "Número", "Nome", "Apelido", "Produtos", "Serviços",
                                                 "Desconto", "Total", "Ult. Alteração", "Hora"}));
    // The second row is order 101, whose SubTotal of 27.50 is shown with a decimal comma.
    q.Next();
    EXPECT_EQ(q.FieldByName("Produtos").DisplayText(), "27,50");
    EXPECT_EQ(q.FieldByName("tipodesc").AsString(), "Pedido");
    // The footer adds up the four rows 103, 101, 106 and 102: products 20 + 27.50 + 0 + 10 =
    // 57.50, services 30 + 15 = 45, discount 2, total 20 + 55.50 + 15 + 10 = 100.50.
    const TRodapeFatura r = f->Rodape();
    EXPECT_EQ(r.Linhas, 4);
    EXPECT_EQ(r.Produtos, Currency::FromString("57.5"));
    EXPECT_EQ(r.Servicos, Currency::FromString("45"));
    EXPECT_EQ(r.Desconto, Currency::FromString("2"));
    EXPECT_EQ(r.Total, Currency::FromString("100.5"));
}

TEST_F(Fatura, TriggersAndChoosingRefusals) {
    TelaComVenda();
    // Series and number tell the form which sale it works for; the check for an order already
    // taken over looks for links of this sale.
    f->FSerieCFE = 1;
    f->FNumeroCFE = v->Numero();
    // No search has run yet, so there is no row to choose.
    EXPECT_EQ(Erro([&] { f->Faturar(); }), "Selecione primeiramente um pedido.");

    // Text made of blanks counts as empty, for the number and for the customer.
    f->FiltroPedido.Numero = "  ";
    EXPECT_EQ(Erro([&] { f->EnterNumero(); }), "Preencha o campo Número do Pedido!");
    f->FiltroPedido.Cliente = " ";
    EXPECT_EQ(Erro([&] { f->EnterCliente(); }), "Preencha o campo Cliente!");

    // "até" before "de": informed, "até" focused, the results stay.
    f->Iniciar();
    std::vector<TControleFatura::TCampo> focos;
    // The controller asks for the focus through this callback, so the test can record the request
    // without a screen.
    f->Focar = [&](TControleFatura::TCampo c) { focos.push_back(c); };
    f->FiltroPedido.UsaDe = f->FiltroPedido.UsaAte = true;
    f->FiltroPedido.De = EncodeDate(2026, 3, 6);
    f->FiltroPedido.Ate = EncodeDate(2026, 3, 5);
    f->LocalizarPorData();
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Tipo, "Informar");
    EXPECT_EQ(msgs.Vistas[0].Texto, "A data inicial não pode ser maior que a final!");
    EXPECT_EQ(focos.size(), 1u);
    // These are still today's orders loaded by Iniciar; the refused search neither closed nor
    // replaced them.
    EXPECT_EQ(Achados(), "00000101,00000106");

    // Order 106 has no materials.
    f->qryFatura.Last();
    // The cursor is on order 106, with 0 in materials and 15.00 in services. Only products can be
    // invoiced, so it is refused and no choice is stored.
    EXPECT_EQ(Erro([&] { f->Faturar(); }), "Total dos materiais não pode ser Zero!");
    EXPECT_EQ(f->FID, "");

    f->qryFatura.First();
    EXPECT_TRUE(f->Faturar());
    EXPECT_EQ(f->FID, "00000101");
    EXPECT_EQ(f->FTipoOSPedido, "PED");
    // Closing drops the choice as well as the results, so an old FID cannot be taken for a new
    // choice.
    f->Fechar();
    EXPECT_EQ(f->FID + f->FTipoOSPedido, "");
    EXPECT_EQ(Achados(), "(closed)");

    // Already taken over by this sale.
    db.Exec("insert into TB_NFE_RELAC (SERIE, NUMERO, TIPOFATUR, XREF) values (1, " +
            std::to_string(v->Numero()) + ", 'P', '00000101'), (1, " + std::to_string(v->Numero()) +
            ", 'O', '7')");
    // Iniciar loads today's orders again with the cursor on the first one, 101, which is the order
    // just linked to this sale.
    f->Iniciar();
    EXPECT_EQ(Erro([&] { f->Faturar(); }), "Pedido já faturado!");
    EXPECT_EQ(f->FID + f->FTipoOSPedido, "");

    // Changing the tab closes the results.
    f->MudarAba(TAbaFatura::OrdemServico);
    EXPECT_EQ(Achados(), "(closed)");
    // The same trigger words its message by the current tab: "da OS" here, "do Pedido" above.
    EXPECT_EQ(Erro([&] { f->EnterNumero(); }), "Preencha o campo Número da OS!");
    // Service order 7 is the only one among today's, so it is the current row, and it is linked to
    // this sale with type O.
    f->Iniciar();
    EXPECT_EQ(Erro([&] { f->Faturar(); }), "OS já faturada!");
    EXPECT_EQ(f->FID + f->FTipoOSPedido, "");
    // Another sale may take it.
    f->FNumeroCFE = v->Numero() + 1;
    // The link belongs to the number before, so it does not stop a sale with another number.
    EXPECT_TRUE(f->Faturar());
    EXPECT_EQ(f->FID + "|" + f->FTipoOSPedido, "7|OS");
}

TEST_F(Fatura, OrderTakeOver) {
    TelaComVenda();
    // A discount given before there are items waits for the first one. Item 1 comes to 2 x 4.50 -
    // 0.50 - 0.30 = 8.20.
    m.Dialogos.Desconto = {TTipoDescAcresc::tpValor, Currency::FromString("0.3")};
    v->Desconto();
    Escolher("PED", "00000101");
    // The form was opened once, and for this sale: series 1, number 1.
    EXPECT_EQ(m.Dialogos.Faturas, (std::vector<std::pair<int, int>>{{1, 1}}));
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Tipo, "Informar");
    EXPECT_EQ(msgs.Vistas[0].Texto, "Este pedido possui serviços, porém apenas os produtos serão faturados.");
    // The pending discount lands on the first item.
    EXPECT_EQ(Itens(),
              "1|10002|2.0000|4.5000000000|0.50|0.30|8.20|00000101|1 ; "
              "2|10003|1.0000|18.5000000000|0.00|-|18.50|00000101|4");
    EXPECT_EQ(Relac(), "1|1|P|00000101");
    // Customer and seller are those of the order, cp 000002 and Vendedor 002.
    EXPECT_EQ(Cabecalho(), "000002|002|2");
    EXPECT_EQ(v->Tela().Mensagem, "JOÃO DA CONCEIÇÃO");
    EXPECT_EQ(v->FCliente.Id, 2);

    // The same order again for this sale: the form refuses it.
    f->FSerieCFE = 1;
    f->FNumeroCFE = 1;
    // The number 1001 finds order 101 alone, so it is the current row when Faturar runs.
    f->FiltroPedido.Numero = "1001";
    f->EnterNumero();
    EXPECT_EQ(Erro([&] { f->Faturar(); }), "Pedido já faturado!");

    // Cancelled: the next sale may take it over.
    msgs.Respostas = {TRespostaTripla::Sim};
    // Cancelling asks for confirmation, answered by the scripted Sim, and removes the link along
    // with the sale.
    v->CancelarVenda();
    EXPECT_EQ(Relac(), "-");
    v->AbrirVenda();
    f->FNumeroCFE = v->Numero();
    // The results of the search for 1001 are still open on order 101, so no new search is needed;
    // only the sale number has changed.
    EXPECT_TRUE(f->Faturar());
    Escolher("PED", f->FID);
    EXPECT_EQ(Relac(), "1|" + std::to_string(v->Numero()) + "|P|00000101");
}

TEST_F(Fatura, ServiceOrderTakeOverAndTheFormsError) {
    TelaComVenda();
    // The form ended in an error after the choice: the take-over still runs.
    m.Dialogos.ErroFatura = "falha na tela";
    // Escolher sets the choice and leaves ErroFatura in place, so the dialog gives both. The order
    // of the messages shows that the take-over comes first and the form's error is reported after
    // it.
    Escolher("OS", "7");
    ASSERT_EQ(msgs.Vistas.size(), 2u);
    EXPECT_EQ(msgs.Vistas[0].Texto, "Esta OS possui serviços, porém apenas os produtos serão faturados.");
    EXPECT_EQ(msgs.Vistas[1].Tipo, "Erro");
    EXPECT_EQ(msgs.Vistas[1].Texto, "falha na tela");
    // 10.00 less 15 %: 8.50.
    EXPECT_EQ(Itens(), "1|10002|1.0000|8.5000000000|0.25|-|8.25|7|1");
    // The service line and the line of quantity 0 were left out, so the one item is 8.50 - 0.25 =
    // 8.25. The link carries type O and the plain number of the service order.
    EXPECT_EQ(Relac(), "1|1|O|7");
    EXPECT_EQ(Cabecalho(), "000002|002|2");

    // Nothing chosen: nothing happens.
    m.Dialogos.ErroFatura.clear();
    msgs.Vistas.clear();
    // An empty type and id stand for a form closed without a choice; the link from before has to
    // stay as it is.
    Escolher("", "");
    EXPECT_TRUE(msgs.Vistas.empty());
    EXPECT_EQ(Relac(), "1|1|O|7");
}

TEST_F(Fatura, TakeOverStopsOrSkips) {
    // One order for each way to fail: 201 has products whose NCM is blank or null, 202 starts with
    // an unknown product, 203 names an unknown customer, and 204 has a SubTotal of 0 although its
    // line is worth 9.90.
    db.Exec(
        "insert into produto (Codigo, CodigoPalm, Ativo, descricao, NCM, TipoItem) values "
        "('30001', 30, 'Sim', 'SEM NCM', '  ', 'M'), ('30002', 31, 'Sim', 'NCM NULO', null, 'M');"
        "insert into movim (xref, tipomov, cp, nfiscal, emissao, SubTotal, TotalServico, ID_Situacao, "
        "Vendedor) "
        "values ('00000201', '010', '000002', '9001', '2026-03-07', 30, 0, 5, '002'),"
        "('00000202', '010', '000002', '9002', '2026-03-07', 30, 0, 5, '002'),"
        "('00000203', '010', '999999', '9003', '2026-03-07', 9.90, 0, 5, '002'),"
        "('00000204', '010', '000002', '9004', '2026-03-07', 0, 0, 5, '002');"
        "insert into movimmater (xref, item, codigo, qtde, unitarioliquido, DescontoItem, ItemSaida) values "
        "('00000201', 1, '10002', 1, 4.59, 0, 'M'), ('00000201', 2, '30001', 1, 5, 0, 'M'),"
        "('00000201', 3, '30002', 1, 5, 0, 'M'),"
        "('00000202', 1, 'X999', 1, 5, 0, 'M'), ('00000202', 2, '10001', 1, 9.90, 0, 'M'),"
        "('00000203', 1, '10001', 1, 9.90, 0, 'M'), ('00000204', 1, '10001', 1, 9.90, 0, 'M')");
    TelaComVenda();

    // Products without NCM: listed, nothing added.
    EXPECT_FALSE(v->ValidarNCMPedido("00000201"));
    // Emptied so that the count below covers the take-over alone.
    msgs.Vistas.clear();
    Escolher("PED", "00000201");
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Tipo, "Erro");
    EXPECT_EQ(msgs.Vistas[0].Texto, "Produtos com NCM inválido: \n30001\n30002");
    // The NCM check covers the whole order before the first item is sold: 10002 is not among the
    // products listed, yet it was not added either.
    EXPECT_EQ(Itens(), "");
    EXPECT_EQ(Relac(), "-");
    EXPECT_TRUE(v->ValidarNCMOS("7"));

    // A product that cannot be loaded is skipped; the link and customer stay.
    msgs.Vistas.clear();
    Escolher("PED", "00000202");
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Erro ao vender Item");
    EXPECT_EQ(Itens(), "1|10001|1.0000|9.9000000000|0.00|-|9.90|00000202|2");
    EXPECT_EQ(Relac(), "1|1|P|00000202");
    EXPECT_EQ(Cabecalho(), "000002|002|2");

    // A customer that cannot be loaded: shown, the sale keeps its own.
    msgs.Vistas.clear();
    Escolher("PED", "00000203");
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Tipo, "Erro");
    // The failure comes after the items and the link are stored, so order 203 is linked while the
    // header keeps the customer of 202.
    EXPECT_EQ(Relac(), "1|1|P|00000202,1|1|P|00000203");
    EXPECT_EQ(Cabecalho(), "000002|002|2");

    // No materials total: nothing added, no link, no customer.
    msgs.Vistas.clear();
    Escolher("PED", "00000204");
    // The order's SubTotal decides here, not the sum of its lines, and the take-over ends without
    // a message.
    EXPECT_TRUE(msgs.Vistas.empty());
    EXPECT_EQ(Relac(), "1|1|P|00000202,1|1|P|00000203");

    // A link that cannot be stored (taken already): rolled back and shown; the
    // items added stay.
    Escolher("PED", "00000202");
    // The first message is again for X999, which fails as before; the second is for the link of
    // order 202, already stored for this sale.
    ASSERT_EQ(msgs.Vistas.size(), 2u);
    EXPECT_EQ(msgs.Vistas[1].Titulo, "Erro");
    // One item from 202, one from 203 and one from 202 taken again. Only the link is rolled back,
    // not the items sold before it.
    EXPECT_EQ(Q("select count(*) from TB_NFE_ITEM"), "3");
    EXPECT_FALSE(dtm->ADConexaoBD.InTransaction());
}

// The marks of the export, each run inside a transaction.
struct Marcacao : Fatura {
    std::unique_ptr<TExportacaoBrivo> exp;
    test::TMensagensRoteiro avisos;
    // The export needs a stock service; this one does nothing, so the tests see only the marks on
    // the orders.
    struct TEstoqueNulo : IServicosEstoque {
        void RealinharMaterialFull(const std::string&, const std::string&, const TMemTable&) override {}
        void AcertaReservasPrevisoes(const std::string&) override {}
    } estoque;
    void SetUp() override {
        Fatura::SetUp();
        exp = std::make_unique<TExportacaoBrivo>(*dtm, avisos, estoque);
    }
    // Runs one marking and commits it. Tests that want a rollback start the transaction
    // themselves.
    void Em(const std::function<void()>& f) {
        dtm->StartTransaction();
        f();
        dtm->Commit();
    }
    // concat_ws would skip a null xrefpedidofatur. The two bars in "Não||5" therefore show that
    // unmarking stores an empty text there, not null.
    std::string Pedido() {
        return Q(
            "select concat_ws('|', pedfaturado, xrefpedidofatur, ID_Situacao, dataalteracao, hora) from "
            "movim "
            "where xref = '00000101'");
    }
    // Here a null os_xref is written out as NULL, because unmarking a service order does set it to
    // null.
    std::string OS() {
        return Q(
            "select concat_ws('|', coalesce(os_xref, 'NULL'), OS_Situacao, OS_DataAlteracao, "
            "OS_HoraAlteracao, OS_FaturadoMaterial, OS_FaturadoServico) from movimos where OS_ID = 7");
    }
};

TEST_F(Marcacao, OrderMarkedAndUnmarkedUnlessAnotherSaleCoversIt) {
    // Marking stores the sale's xref, moves the situation from 5 to 6 and stamps the order with
    // the test clock, 14:35:10, in place of 10:00:00.
    Em([&] { exp->AtualizaStatus_PEDIDO(true, "00000101", "00000500"); });
    EXPECT_EQ(Pedido(), "Sim|00000500|6|2026-03-07|14:35:10");
    // A rollback leaves nothing of it.
    dtm->StartTransaction();
    exp->AtualizaStatus_PEDIDO(false, "00000101", "00000500");
    dtm->Rollback();
    EXPECT_EQ(Pedido(), "Sim|00000500|6|2026-03-07|14:35:10");

    // Another valid sale covers it: it stays marked.
    db.Exec(
        "insert into movim (xref, tipomov, ID_Situacao) values ('00000500', '900', 22), ('00000501', '900', "
        "22);"
        "insert into movimpedido (xref, xrefpedido) values ('00000500', '00000101'), ('00000501', "
        "'00000101')");
    // Sales 500 and 501 are both linked to the order with situation 22. The sale being taken back
    // does not count as cover, but 501 does, so nothing changes, not even the time stamp.
    Em([&] { exp->AtualizaStatus_PEDIDO(false, "00000101", "00000500"); });
    EXPECT_EQ(Pedido(), "Sim|00000500|6|2026-03-07|14:35:10");
    // That other one cancelled too: unmarked.
    db.Exec("update movim set ID_Situacao = 7 where xref = '00000501'");
    // The clock moves to the next day so that the stamp set by unmarking differs from the one set
    // by marking.
    relogio.Definir(EncodeDateTime(2026, 3, 8, 9, 0, 5));
    Em([&] { exp->AtualizaStatus_PEDIDO(false, "00000101", "00000500"); });
    // Sale 500 still has situation 22 and its link, yet the order is free again: only another sale
    // can keep it marked.
    EXPECT_EQ(Pedido(), "Não||5|2026-03-08|09:00:05");
}

TEST_F(Marcacao, ServiceOrderMarkedAndUnmarked) {
    // The service part is set as invoiced beforehand, to show that the export's marks touch only
    // the material part.
    db.Exec("update movimos set OS_FaturadoServico = 'Sim' where OS_ID = 7");
    Em([&] { exp->AtualizaStatus_OS(true, "7", "00000500"); });
    EXPECT_EQ(OS(), "00000500|F|2026-03-07|14:35:10|Sim|Sim");
    db.Exec(
        "insert into movim (xref, tipomov, ID_Situacao) values ('00000501', '900', 22);"
        "insert into movimpedidoOS (xref, xrefpedido) values ('00000501', '7')");
    // Sale 501 covers the service order through movimpedidoOS, the link table for service orders,
    // so the mark stays.
    Em([&] { exp->AtualizaStatus_OS(false, "7", "00000500"); });
    EXPECT_EQ(OS(), "00000500|F|2026-03-07|14:35:10|Sim|Sim");
    db.Exec("update movim set ID_Situacao = 7 where xref = '00000501'");
    Em([&] { exp->AtualizaStatus_OS(false, "7", "00000500"); });
    // The reference is null, the situation goes from F back to T, and only OS_FaturadoMaterial
    // returns to Não. The stamp reads the same because the clock was not moved in this test.
    EXPECT_EQ(OS(), "NULL|T|2026-03-07|14:35:10|Não|Sim");
    dtm->StartTransaction();
    // A marking for a third sale, 502, is rolled back, and neither its reference nor its flags may
    // remain.
    exp->AtualizaStatus_OS(true, "7", "00000502");
    dtm->Rollback();
    EXPECT_EQ(OS(), "NULL|T|2026-03-07|14:35:10|Não|Sim");
}

}  // namespace
}  // namespace pdv
