// The sale screen's controller on the program's schema with the demo data
// (terminal 1, a Simples Nacional company): opening, items, cancelling,
// closing, the settling of an open fiscal document and the failures of an
// apply, with the modules around it scripted and every row read back with
// the test's own SQL.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/core/fiscal/ajustes_nota_eletronica.h"
#include "platform/ao_sair.h"
#include "tests/app/apoio/venda_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

// Drives the sale screen's controller as an operator would, through keys, actions and direct
// calls, and then checks three places: the rows in the database, the texts and data sets the
// screen holds, and the calls recorded by the scripted modules around it. Tela starts a screen,
// TelaComVenda also opens a sale, and Vender enters a text as a sale line. An answer must be put
// in msgs.Respostas, and a dialog's result in m.Dialogos, before the action that asks for it.
// Failures are injected with triggers, so that they arise inside the controller's own transaction.
struct Venda : test::TVendaTeste {};

// Opening -------------------------------------------------------------------------

TEST_F(Venda, AbrirInsereVendaComProximoNumeroClienteVendedorECaixa) {
    // Series 2 has a higher number and an open sale. Neither may count for this terminal: the
    // screen starts without a sale and the next number is 6, not 41.
    db.Exec("insert into TB_NFE (SERIE, NUMERO, SITUACAO) values (1, 5, 'E'), (2, 40, 'A')");
    Tela();
    EXPECT_FALSE(v->VendaAberta());
    EXPECT_EQ(v->Tela().ProdutoDescricao, "VENDA LIVRE");
    EXPECT_EQ(v->Tela().CorProduto, TCorProdutoVenda::Livre);
    EXPECT_EQ(v->actVendaAbrirFechar.Caption, "Abrir venda [F2]");
    EXPECT_FALSE(v->ActFaturarPedido.Enabled());
    v->actVendaAbrirFechar.Execute();

    // concat_ws leaves out NULL values, so eleven parts in the result also prove that none of
    // these eleven columns is NULL.
    EXPECT_EQ(Q("select concat_ws('|', SITUACAO, ID_EMPRESA, DT_EMISSAO, TIPO_NFE, TIPO_EMISSAO, ID_PESSOA, "
                "CodigoBrivo, VendedorBrivo, ID_CAIXA_MOVIMENTO, VL_TOTAL_NF, VL_TROCO) from TB_NFE "
                "where SERIE = 1 and NUMERO = 6"),
              "A|1|2026-03-07|1|1|1|000001|001|77|0.00|0.00");
    EXPECT_EQ(Q("select count(*) from TB_NFE"), "3");
    EXPECT_EQ(v->Numero(), 6);
    EXPECT_EQ(v->TagAbrirFechar(), 1);
    EXPECT_EQ(v->actVendaAbrirFechar.Caption, "Fechar venda [F2]");
    EXPECT_TRUE(v->ActFaturarPedido.Enabled());
    EXPECT_TRUE(v->Tela().Vendendo);
    EXPECT_EQ(v->Tela().NFCeNumero, "000.000.006");
    EXPECT_EQ(v->Tela().NFCeDataHora, "07/03/2026 00:00");  // a date column
    EXPECT_EQ(v->Tela().CaixaNumero, "Caixa 001");
    EXPECT_EQ(v->Tela().Mensagem, "CONSUMIDOR FINAL");
    EXPECT_EQ(v->FCliente.Id, 1);
    EXPECT_EQ(m.Tef.Estado, TEstadoEcfSimulado::tpsVenda);
    EXPECT_TRUE(msgs.Vistas.empty());
    EXPECT_EQ(ajustes.back(), TAjusteDigitacao::Limpar);
}

// An NFC-e terminal printing on a system printer could not issue the sale:
// F2 tells so before any payment. A SAT terminal prints its receipt there.
TEST_F(Venda, TerminalNFCeSemImpressoraESCPOSNaoAbreVenda) {
    db.Exec("update TB_CONFIGURACAO set IMPRESSORA = 'HP LaserJet' where NUMERO_CAIXA = 1");
    Tela();
    EXPECT_EQ(test::MensagemDe<std::runtime_error>([&] { v->actVendaAbrirFechar.Execute(); }),
              kMsgImpressoraNFCeNaoSuportada);
    EXPECT_EQ(v->TagAbrirFechar(), 0);
    EXPECT_EQ(m.Pagamento.Chamadas, 0);
    EXPECT_EQ(Q("select count(*) from TB_NFE"), "0");
    EXPECT_EQ(Q("select count(*) from TB_NFE_PAGAMENTO"), "0");

    // The printer stays as it was; only the kind of application changes before the screen starts
    // again. The sale that now opens shows that the refusal depends on the two settings together.
    db.Exec("update TB_CONFIGURACAO set TIPO_APLICATIVO = 'SAT' where NUMERO_CAIXA = 1");
    Tela();
    v->actVendaAbrirFechar.Execute();
    EXPECT_EQ(Q("select count(*) from TB_NFE where SITUACAO = 'A'"), "1");
}

TEST_F(Venda, ClientePadraoDesconhecidoOuIntegradorInativoNaoInsereNada) {
    for (const char* codigo : {"999999", ""}) {
        SCOPED_TRACE(codigo);
        db.Exec(std::string("update parametros_cfe set ConsumidorFinal = '") + codigo + "' where ID = 1");
        Tela();
        EXPECT_EQ(test::MensagemDe<EPessoaRecord>([&] { v->AbrirVenda(); }),
                  "Código da pessoa não encontrado!");
        EXPECT_EQ(Q("select count(*) from TB_NFE"), "0");
        EXPECT_FALSE(v->VendaAberta());
        EXPECT_EQ(v->TagAbrirFechar(), 0);
    }
    // The customer is valid again before the integrator is made inactive, so the second refusal
    // can only come from the integrator.
    db.Exec("update parametros_cfe set ConsumidorFinal = '000001' where ID = 1");
    m.Fiscal.Integrador = true;
    m.Fiscal.IntegradorAtivo = false;
    Tela();
    EXPECT_EQ(test::MensagemDe<std::runtime_error>([&] { v->AbrirVenda(); }),
              "Integrador não está ativo, impossível continuar com a venda!");
    EXPECT_EQ(Q("select count(*) from TB_NFE"), "0");
    // The status message is closed although the opening fails; otherwise it would stay over the
    // screen.
    EXPECT_EQ(status.Vistos, (std::vector<std::string>{
                                 "Integrador MF-e|Verificando se o Integrador está ativo...", "fechar"}));
    // The same screen opens the sale once the integrator answers; a refused opening leaves nothing
    // that has to be reset.
    m.Fiscal.IntegradorAtivo = true;
    v->AbrirVenda();
    EXPECT_EQ(Q("select count(*) from TB_NFE where SITUACAO = 'A'"), "1");
}

// Another terminal misconfigured on the same series is inserting number 6
// and has not committed yet: the opening waits on the terminal's row and
// then takes 7, instead of reading 6 and colliding at the insert.
TEST_F(Venda, AbrirTomaONumeroNaTransacaoQueInsereAVenda) {
    Tela();
    // Tells the main thread that the other connection now holds its number uncommitted. The catch
    // block sets it too, because the waiting loop below would otherwise never end after an error
    // in the thread.
    std::atomic<bool> bloqueado{false};
    std::string erro;
    std::thread outro([&] {
        try {
            test::TConexaoTeste c2(db);
            c2.StartTransaction();
            TNumeracaoNFCe n2(c2, *cfg->ini);
            const int numero = n2.GetProximoNumeroNFCe(1);
            TParams p;
            p.CreateParam("NUMERO") = numero;
            c2.ExecSQL("insert into TB_NFE (SERIE, NUMERO, SITUACAO) values (1, :NUMERO, 'E')", p);
            bloqueado = true;
            // Keeps the transaction open long enough for AbrirVenda to start in the main thread
            // and run into the lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            c2.Commit();
        } catch (const std::exception& e) {
            erro = e.what();
            bloqueado = true;
        }
    });
    while (!bloqueado) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A failure is kept as text so that the code still reaches the join: destroying a std::thread
    // that has not been joined ends the whole process.
    std::string falha;
    try {
        v->AbrirVenda();
    } catch (const std::exception& e) {
        falha = e.what();
    }
    // The join also makes it correct to read erro, a plain string written by the other thread.
    outro.join();
    EXPECT_EQ(erro, "");
    EXPECT_EQ(falha, "");
    // The table starts empty here, so the other connection takes 1 and this sale 2.
    EXPECT_EQ(v->Numero(), 2);
    EXPECT_EQ(Q("select group_concat(concat(NUMERO, SITUACAO) order by NUMERO) from TB_NFE"), "1E,2A");
    EXPECT_FALSE(dtm->ADConexaoBD.InTransaction());
}

TEST_F(Venda, InicioRetomaAVendaAbertaSemPerguntar) {
    // The sale is from the day before the test's date and still open. Starting the screen is
    // enough to take it up, with the last item's texts and the stored total; AbrirVenda is not
    // called.
    db.Exec(
        "insert into TB_NFE (SERIE, NUMERO, SITUACAO, DT_EMISSAO, VL_TOTAL_NF) values "
        "(1, 12, 'A', '2026-03-06', 19.80);"
        "insert into TB_NFE_ITEM (SERIE, NUMERO, ITEM, ID_PRODUTO, CodigoBrivo, DESCRICAO, QUANTIDADE, "
        "VL_UNITARIO, VL_TOTAL) values (1, 12, 1, 1, '10001', 'REFRIGERANTE COLA 2L', 2, 9.9, 19.80)");
    Tela();
    EXPECT_TRUE(msgs.Vistas.empty());
    EXPECT_TRUE(v->VendaAberta());
    EXPECT_EQ(v->Numero(), 12);
    EXPECT_EQ(v->TagAbrirFechar(), 1);
    EXPECT_EQ(v->Tela().NFCeNumero, "000.000.012");
    EXPECT_EQ(v->Tela().ProdutoDescricao, "REFRIGERANTE COLA 2L");
    EXPECT_EQ(v->Tela().ProdutoQuantidade, "2");
    EXPECT_EQ(v->Tela().SubTotal, "19,80");
    EXPECT_EQ(m.Tef.Estado, TEstadoEcfSimulado::tpsVenda);
    // F2 over it closes it (it is not opened a second time).
    EXPECT_EQ(Q("select count(*) from TB_NFE"), "1");
}

// The screen works on the connection module its services name, also when
// no process-wide one exists: it takes up the open sale and cancels it.
TEST_F(Venda, UsaOModuloDeConexaoDosServicos) {
    db.Exec("insert into TB_NFE (SERIE, NUMERO, SITUACAO) values (1, 12, 'A')");
    TServicosVenda servicos = m.Servicos();
    servicos.Conexao = dtm.get();
    // With the process-wide pointer null, code in the controller that used it in place of the
    // module in its services would fail here. The guard on the next line puts the pointer back
    // when the test ends, also after a failed check.
    dtmConnection = nullptr;
    TAoSair restaurar([this] { dtmConnection = dtm.get(); });
    v = std::make_unique<TControleVenda>(servicos, msgs, status, *cfg->ini);
    v->FormCreate();
    v->Iniciar();
    EXPECT_EQ(v->Numero(), 12);
    msgs.Respostas = {TRespostaTripla::Sim};
    v->CancelarVenda();
    EXPECT_EQ(Q("select count(*) from TB_NFE"), "0");
}

TEST_F(Venda, SemEmpresaOuSemConfiguracaoATelaNaoInicia) {
    // Built step by step because the two stages differ: FormCreate sets up the fiscal and TEF
    // modules without needing the company, and Iniciar makes the checks that refuse to go on.
    v = std::make_unique<TControleVenda>(m.Servicos(), msgs, status, *cfg->ini);
    v->FormCreate();
    EXPECT_EQ(m.Fiscal.Configuracoes, 1);
    EXPECT_EQ(m.Tef.Configuracoes, 1);
    EXPECT_EQ(m.Tef.Estado, TEstadoEcfSimulado::tpsLivre);
    EXPECT_FALSE(v->actTEFAdministracao.Visible());
    // A name made of blanks counts as not configured.
    db.Exec("update TB_EMPRESA set RAZAO_SOCIAL = '  '");
    EXPECT_EQ(test::MensagemDe<EDatabaseError>([&] { v->Iniciar(); }),
              "Não foram configurados os dados da empresa, não é possível continuar!");
    // The company is filled in again first, since its check comes before the one for the
    // terminal's configuration and would hide it.
    db.Exec("update TB_EMPRESA set RAZAO_SOCIAL = 'X'; delete from TB_CONFIGURACAO where NUMERO_CAIXA = 1");
    EXPECT_EQ(test::MensagemDe<EDatabaseError>([&] { v->Iniciar(); }),
              "Aplicativo não foi configurado, não é possível continuar!");
}

TEST_F(Venda, RotulosDaEmpresa) {
    Tela();
    EXPECT_EQ(v->Tela().EmpresaFantasia, "EMPÓRIO AÇAÍ");
    EXPECT_EQ(
        v->Tela().EmpresaDadosGerais,
        "CNPJ: 27.418.596/0001-09 - I.E.: 110.120.231.018\nRUA DA CONSOLAÇÃO, 1500 LOJA 2\nSão Paulo/SP");
}

// Items ------------------------------------------------------------------------

TEST_F(Venda, DigitarQuantidadeVezesCodigoGravaItemECabecalho) {
    TelaComVenda();
    Vender("3*10001");
    EXPECT_TRUE(msgs.Vistas.empty()) << Ultima()->Texto;
    // coalesce makes the NULL columns visible, which concat_ws would drop. The state tax is
    // informative: 18% of 29.70 is 5.346, stored as 5.35, and it does not enter the item's total.
    EXPECT_EQ(
        Q("select concat_ws('|', ITEM, ID_PRODUTO, CodigoBrivo, GTIN, UND, QUANTIDADE, VL_UNITARIO, "
          "VL_PRODUTO, coalesce(VL_DESCONTO, 'NULL'), coalesce(VL_OUTROS, 'NULL'), VL_DESCONTO_RATEIO, "
          "VL_TOTAL, ICMS_VBASE, ICMS_ALIQUOTA, ICMS_VIMPOSTO, IN_ALIQ_ESTADUAL, IN_VL_ESTADUAL, "
          "SN_VBASE, coalesce(PedOsXREF, 'NULL'), coalesce(INF_ADICIONAL, 'NULL')) from TB_NFE_ITEM"),
        "1|1|10001|7891000100011|UN|3.0000|9.9000000000|29.70|NULL|NULL|0.00|29.70|0.00|0.00|0.00|18.00|"
        "5.35|0.00|NULL|NULL");
    EXPECT_EQ(Totais(1), "0.00|0.00|0.00|0.00|0.00|0.00|29.70|29.70");
    EXPECT_EQ(v->Tela().ProdutoDescricao, "REFRIGERANTE COLA 2L");
    EXPECT_EQ(v->Tela().ProdutoCodigo, "10001");
    EXPECT_EQ(v->Tela().ProdutoQuantidade, "3");
    EXPECT_EQ(v->Tela().ProdutoValorUnitario, "9,90");
    EXPECT_EQ(v->Tela().ProdutoValorTotal, "29,70");
    EXPECT_EQ(v->Tela().SubTotal, "29,70");
    EXPECT_EQ(v->Digitacao(), "");
    ASSERT_EQ(v->LinhasGrade().size(), 1u);
    const TLinhaGradeVenda l = v->LinhasGrade()[0];
    // The grid shows the product by its id padded to six digits, not by the code that was typed.
    EXPECT_EQ(l.Item + " " + l.Produto + " " + l.Quantidade + " " + l.Unidade + " " + l.ValorUnitario + " " +
                  l.ValorTotal + " " + l.Aliquota,
              "001 000001 3 UN 9,90 29,70 0,00");

    // A code alone is one unit; "." typed as ","; the aggregates follow.
    Vender("10002");
    Vender("2.5*10003");
    EXPECT_EQ(Q("select group_concat(concat(ITEM, ':', QUANTIDADE) order by ITEM) from TB_NFE_ITEM"),
              "1:3.0000,2:1.0000,3:2.5000");
    // 3 x 9.90 = 29.70, 1 x 4.59 and 2.5 x 18.90 = 47.25 add up to 81.54. The data set's aggregate
    // and the stored header must agree on it.
    EXPECT_EQ(v->cdsNFeItem.AggregateValue("CalcValorNF").AsCurrency(), Currency::FromString("81.54"));
    EXPECT_EQ(Totais(1), "0.00|0.00|0.00|0.00|0.00|0.00|81.54|81.54");
    // A fraction is shown with three decimals, whereas the whole quantity above was shown as plain
    // "3".
    EXPECT_EQ(v->LinhasGrade()[2].Quantidade, "2,500");
}

// An Enter reads the product with its definitions and IBPT row in one
// statement and stores the item and the header without reading them back:
// what the screen holds is what a fresh read of the sale gives.
TEST_F(Venda, EnterGravaSemRelerOQueEscreveu) {
    TelaComVenda();
    // session_status counts the statements of one connection only, so the query has to run on the
    // controller's own connection.
    auto perguntas = [this] {
        return dtm->ADConexaoBD
            .Executar(
                "select variable_value from information_schema.session_status "
                "where variable_name = 'QUESTIONS'")
            .Linhas[0][0]
            .AsLargeInt();
    };
    // Flattens a data set to text, row by row and field by field, with NULL written out so that it
    // differs from an empty value.
    auto conteudo = [](const TDataSet& ds) {
        std::string r;
        for (int i = 0; i < ds.RecordCount(); ++i)
            for (int j = 0; j < ds.FieldCount(); ++j) {
                const TValor v = ds.ValorNaLinha(i, ds.Fields(j));
                r += ds.Fields(j).FieldName + "=" + (v.IsNull() ? "null" : v.AsString()) + " ";
            }
        return r;
    };
    Vender("10001");
    // 1.005 and the 3.333 percent further down do not come out in whole cents. They make the
    // comparison below sensitive to rounding: the screen must hold the amount as the database
    // stored it.
    m.Dialogos.Desconto = {TTipoDescAcresc::tpValor, Currency::FromString("1.005")};
    v->Desconto();
    const long long antes = perguntas();
    // The discount was given before the first count, so only this Enter lies between the two
    // readings. The second reading counts its own statement, hence the one taken off below.
    Vender("2.5*10003");
    // The product's statement, then start, header, item, commit.
    EXPECT_EQ(perguntas() - antes - 1, 5);
    m.Dialogos.Acrescimo = {TTipoDescAcresc::tpPercentual, Currency::FromString("3.333")};
    v->Acrescimo();
    Vender("3*10002");
    // A refused item would leave the screen equal to the database without proving anything, so the
    // test stops here if a message appeared.
    ASSERT_TRUE(msgs.Vistas.empty()) << Ultima()->Texto;
    // Taken before the reload, which replaces the contents of both data sets with what the
    // database returns.
    const std::string naTela = conteudo(v->cdsNFe) + "| " + conteudo(v->cdsNFeItem);
    v->RecarregarVenda();
    EXPECT_EQ(naTela, conteudo(v->cdsNFe) + "| " + conteudo(v->cdsNFeItem));
}

// The tax definitions and rates are read at each Enter: a change in the
// back-office during the sale holds from the next item on.
TEST_F(Venda, DefinicoesAlteradasNaRetaguardaValemNoItemSeguinte) {
    TelaComVenda();
    Vender("10002");
    // Each table feeds other columns of the item: the PIS code and rate, the CFOP, the CST and the
    // state tax rate. The same product is sold before and after, so a difference between the two
    // rows can only come from these updates, and the first row shows that stored items keep their
    // values.
    db.Exec(
        "update basepiscofins_itens set CSTPIS = '01', PIS = 1.65 where ID_Pai = '1';"
        "update basereduzitem set CFOP_DEFAULT = 5101 where base = '1';"
        "update codigotributario set CSOSN = '103' where codigo = '1';"
        "update TB_IBPT set ALIQ_ESTADUAL = 12.5 where ID_CODIGO = '19053100'");
    Vender("10002");
    EXPECT_EQ(Q("select group_concat(concat_ws('/', PIS_CST, PIS_ALIQUOTA, CFOP, CST, IN_ALIQ_ESTADUAL) "
                "order by ITEM separator ' ') from TB_NFE_ITEM"),
              "49/0.00/5102/102/18.00 01/1.65/5101/103/12.50");
}

TEST_F(Venda, FalhasAntesDoProdutoDeixamOTextoDepoisMostramVenderItem) {
    Tela();
    // No sale: the key filter swallows everything; selling directly refuses.
    EXPECT_EQ(v->Tecla(U'3').Acao, TAcaoTecla::Engolir);
    EXPECT_EQ(
        test::MensagemDe<std::runtime_error>([&] { v->VenderItem("10001"); }),
        "Venda ainda não foi aberta, por favor efetue a abertura da venda pressionando a tecla de atalho "
        "[F2] antes de continuar!");
    v->AbrirVenda();
    // A quantity of zero, a missing one and 9999 are refused before the product is looked up. The
    // exception leaves Tecla, and the text stays in the field fully selected, ready to be typed
    // over.
    for (const char* texto : {"0*10001", "*10001", "9999*10001"}) {
        SCOPED_TRACE(texto);
        v->SetDigitacao(texto);
        ajustes.clear();
        EXPECT_EQ(test::MensagemDe<std::runtime_error>([&] { v->Tecla(U'\r'); }),
                  "Quantidade digitada inválida!");
        EXPECT_EQ(v->Digitacao(), texto);
        EXPECT_EQ(ajustes, std::vector<TAjusteDigitacao>{TAjusteDigitacao::SelecionarTudo});
    }
    // Just below the refused 9999, with a comma as decimal sign: this quantity passes and is
    // stored with its four decimals.
    v->SetDigitacao("9998,9999*10004");
    v->Tecla(U'\r');
    EXPECT_TRUE(msgs.Vistas.empty());
    EXPECT_EQ(Q("select QUANTIDADE from TB_NFE_ITEM"), "9998.9999");

    // From the product lookup on, a failure is handled the other way: Tecla does not throw, a
    // message appears and the field is emptied.
    v->SetDigitacao("2*99999");
    v->Tecla(U'\r');
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Tipo, "Erro");
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Vender Item");
    EXPECT_EQ(msgs.Vistas[0].Texto, "Produto não encontrado! 99999");
    EXPECT_EQ(v->Digitacao(), "");
    EXPECT_EQ(v->Tela().ProdutoCodigo, "10004");  // the last good item again
    EXPECT_EQ(Q("select count(*) from TB_NFE_ITEM"), "1");

    // The loader always allows fractions; a record that does not refuses one.
    TProdutoRecord p;
    // The record is changed by hand after loading, then passed straight to VenderProduto: 1.5 is
    // refused and the whole quantity 2 is accepted.
    p.GetProdutoByCodigoBrivo("10002", true);
    p.PermiteVendaFracionado = false;
    EXPECT_EQ(test::MensagemDe<std::runtime_error>([&] { v->VenderProduto(p, Currency::FromString("1.5")); }),
              "Produto não permite a venda fracionada!");
    v->VenderProduto(p, Currency(2));
    EXPECT_EQ(Q("select count(*) from TB_NFE_ITEM"), "2");
}

TEST_F(Venda, CancelarItemDoMeioDeixaLacunaECancelarTodosZeraOsTotais) {
    TelaComVenda();
    m.Dialogos.Desconto = {TTipoDescAcresc::tpPercentual, Currency(10)};
    v->actItemDesconto.Execute();
    Vender("10001");
    m.Dialogos.Acrescimo = {TTipoDescAcresc::tpValor, Currency::FromString("0.5")};
    v->actItemAcrescimo.Execute();
    Vender("2*10002");
    Vender("10003");
    // Three rows match, but Q gives back the first one only. The 10 percent discount on 9.90 is
    // 0.99, which leaves 8.91.
    EXPECT_EQ(Q("select concat_ws('|', coalesce(VL_DESCONTO, 'NULL'), coalesce(VL_OUTROS, 'NULL'), VL_TOTAL) "
                "from TB_NFE_ITEM order by ITEM"),
              "0.99|NULL|8.91");
    EXPECT_EQ(v->FDesconto.Valor, Currency());  // cleared by the item that took it

    // The item chosen in the grid: the second one; the question names it.
    v->SelecionarItem(1);
    msgs.Respostas = {TRespostaTripla::Nao};
    v->actVendaCancelarItem.Execute();
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Cancelar Item");
    EXPECT_EQ(msgs.Vistas[0].Texto,
              "Confirma o cancelamento do item \"000002 - 10002 BISCOITO RECHEADO CHOCOLATE 140G\"?");
    EXPECT_EQ(msgs.Vistas[0].Padrao, "Nao");
    EXPECT_EQ(Q("select count(*) from TB_NFE_ITEM"), "3");
    v->SelecionarItem(1);
    msgs.Respostas = {TRespostaTripla::Sim};
    v->actVendaCancelarItem.Execute();
    EXPECT_EQ(Q("select group_concat(ITEM order by ITEM) from TB_NFE_ITEM"), "1,3");
    // Items 1 and 3 remain: 9.90 + 18.90 = 28.80, less the discount of 0.99, makes 27.81. The
    // surcharge of 0.50 went with item 2.
    EXPECT_EQ(Totais(1), "0.00|0.00|0.99|0.00|0.00|0.00|28.80|27.81");
    // A new item takes the highest number in use plus one. The gap at 2 is not filled, but 4 is
    // given out again below once item 4 has been cancelled.
    Vender("10004");
    EXPECT_EQ(Q("select group_concat(ITEM order by ITEM) from TB_NFE_ITEM"), "1,3,4");

    // The last one cancelled gives its number again.
    msgs.Respostas = {TRespostaTripla::Sim};
    // Nothing is selected before this call: the item just sold is the current one and gets
    // cancelled.
    v->actVendaCancelarItem.Execute();
    Vender("10004");
    EXPECT_EQ(Q("select group_concat(ITEM order by ITEM) from TB_NFE_ITEM"), "1,3,4");
    for (int i = 0; i < 3; ++i) {
        msgs.Respostas = {TRespostaTripla::Sim};
        v->actVendaCancelarItem.Execute();
    }
    EXPECT_EQ(Q("select count(*) from TB_NFE_ITEM"), "0");
    EXPECT_EQ(Totais(1), "0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00");
    EXPECT_EQ(v->Tela().SubTotal, "0,00");
    // Nothing left to cancel: no question.
    const size_t vistas = msgs.Vistas.size();
    v->actVendaCancelarItem.Execute();
    EXPECT_EQ(msgs.Vistas.size(), vistas);
}

TEST_F(Venda, ItemDePedidoLevaPrecoLiquidoRateioEReferencia) {
    TelaComVenda();
    m.Dialogos.Desconto = {TTipoDescAcresc::tpValor, Currency::FromString("0.5")};
    v->Desconto();
    TProdutoRecord p;
    p.GetProdutoById("3");
    // 2 x 17.955 = 35.91; less the item's share of 1.00 in the order's discount and the pending
    // discount of 0.50, the total is 34.41. The last argument is the order's line number and lands
    // in PedOSItem.
    v->AdicionarItemPedidoOS(p, "P0000042", Currency(2), TDecimal10::FromString("17.955"), Currency(1), 7);
    v->AdicionarItemPedidoOS(p, "P0000042", Currency(1), TDecimal10::FromString("18.9"), Currency(), 8);
    // The pending discount lands on the first item of the order only.
    EXPECT_EQ(
        Q("select group_concat(concat_ws('|', ITEM, CodigoBrivo, QUANTIDADE, VL_UNITARIO, VL_PRODUTO, "
          "VL_DESCONTO_RATEIO, coalesce(VL_DESCONTO, 'NULL'), VL_TOTAL, PedOsXREF, PedOSItem, CFOP, CST) "
          "order by ITEM separator ' ; ') from TB_NFE_ITEM"),
        "1|10003|2.0000|17.9550000000|35.91|1.00|0.50|34.41|P0000042|7|5403|102 ; "
        "2|10003|1.0000|18.9000000000|18.90|0.00|NULL|18.90|P0000042|8|5403|102");
    // The header adds both kinds of discount, 1.00 + 0.50 = 1.50, so 54.81 becomes 53.31.
    EXPECT_EQ(Totais(1), "0.00|0.00|1.50|0.00|0.00|0.00|54.81|53.31");
    EXPECT_EQ(v->FDesconto.Valor, Currency());
    EXPECT_EQ(v->Tela().ProdutoValorTotal, "18,90");

    // Cancelling the order's item takes its share of the order discount back.
    v->SelecionarItem(0);
    msgs.Respostas = {TRespostaTripla::Sim};
    v->CancelarItem();
    EXPECT_EQ(Totais(1), "0.00|0.00|0.00|0.00|0.00|0.00|18.90|18.90");

    // Closing the screen closes its data sets, and selling afterwards is refused with an
    // exception, not shown as a message.
    v->FormClose();
    EXPECT_EQ(test::MensagemDe<EDatabaseError>([&] { v->AdicionarItem(p, Currency(1)); }),
              "Itens não estão ativos, verifique!");
}

TEST_F(Venda, DescontoIgualAoProdutoRecusaEMantemOPendente) {
    TelaComVenda();
    // The discount equals the price of one unit, and it has to be smaller than the product's
    // value. The refusal keeps it pending, so two units take it afterwards: 19.80 - 9.90 = 9.90.
    m.Dialogos.Desconto = {TTipoDescAcresc::tpValor, Currency::FromString("9.9")};
    v->Desconto();
    Vender("10001");
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Vender Item");
    EXPECT_EQ(msgs.Vistas[0].Texto, "Valor do desconto deve ser menor que o valor do produto!");
    EXPECT_EQ(Q("select count(*) from TB_NFE_ITEM"), "0");
    EXPECT_EQ(v->FDesconto.Valor, Currency::FromString("9.9"));
    Vender("2*10001");
    EXPECT_EQ(Q("select concat_ws('|', VL_DESCONTO, VL_TOTAL) from TB_NFE_ITEM"), "9.90|9.90");
    EXPECT_EQ(v->FDesconto.Valor, Currency());
}

TEST_F(Venda, EscPerguntaPeloClienteELimpaOsPendentes) {
    TelaComVenda();
    m.Dialogos.Desconto = {TTipoDescAcresc::tpValor, Currency(1)};
    m.Dialogos.Acrescimo = {TTipoDescAcresc::tpPercentual, Currency(5)};
    v->Desconto();
    v->Acrescimo();
    // The answer concerns the customer only. The pending discount, the pending surcharge and the
    // typed text are cleared even after a No.
    msgs.Respostas = {TRespostaTripla::Nao};
    Digitar("12");
    v->Tecla(0x1B);
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Limpar");
    EXPECT_EQ(msgs.Vistas[0].Texto, "Deseja limpar o Cliente selecionado ?");
    EXPECT_EQ(msgs.Vistas[0].Padrao, "Nao");
    EXPECT_EQ(v->FCliente.Id, 1);
    EXPECT_EQ(v->FDesconto.Valor, Currency());
    EXPECT_EQ(v->FAcrescimo.Valor, Currency());
    EXPECT_EQ(v->Digitacao(), "");
    msgs.Respostas = {TRespostaTripla::Sim};
    v->Tecla(0x1B);
    EXPECT_EQ(v->FCliente.Id, 0);
    EXPECT_EQ(v->Tela().Mensagem, "");
    v->Tecla(0x1B);
    EXPECT_EQ(msgs.Vistas.size(), 2u);  // no customer: nothing asked
}

TEST_F(Venda, FalhaAoAplicarOItemNaoGravaNadaEReleOBanco) {
    TelaComVenda();
    Vender("10001");
    // The trigger makes the header's update fail, so the item must not stay behind without its
    // total.
    db.Exec(
        "create trigger TR_FALHA before update on TB_NFE for each row "
        "signal sqlstate '45000' set message_text = 'falha injetada no cabeçalho'");
    m.Dialogos.Desconto = {TTipoDescAcresc::tpValor, Currency(1)};
    v->Desconto();
    Vender("10002");
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Vender Item");
    EXPECT_NE(msgs.Vistas[0].Texto.find("falha injetada no cabeçalho"), std::string::npos);
    EXPECT_EQ(Q("select count(*) from TB_NFE_ITEM"), "1");
    EXPECT_EQ(Totais(1), "0.00|0.00|0.00|0.00|0.00|0.00|9.90|9.90");
    // The discount stays pending because no item took it; the sale after the trigger is dropped
    // uses it, 4.59 - 1.00 = 3.59.
    EXPECT_EQ(v->FDesconto.Valor, Currency(1));
    // The screen shows what is stored.
    EXPECT_EQ(v->cdsNFeItem.RecordCount(), 1);
    EXPECT_EQ(v->cdsNFe.FieldByName("VL_TOTAL_NF").AsCurrency(), Currency::FromString("9.9"));
    // Browse state means that no half-made edit is left which a later Post would write.
    EXPECT_EQ(v->cdsNFe.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(v->Tela().ProdutoCodigo, "10001");
    EXPECT_EQ(v->Tela().SubTotal, "9,90");
    db.Exec("drop trigger TR_FALHA");
    // The failed attempt used up no number: this item is number 2.
    Vender("10002");
    EXPECT_EQ(Q("select concat_ws('|', ITEM, VL_DESCONTO, VL_TOTAL) from TB_NFE_ITEM where ITEM = 2"),
              "2|1.00|3.59");
}

TEST_F(Venda, CaixaFechadoSobreVendaRetomadaEngoleTeclas) {
    db.Exec(
        "insert into TB_NFE (SERIE, NUMERO, SITUACAO, DT_EMISSAO) values (1, 3, 'A', '2026-03-06');"
        "insert into TB_NFE_ITEM (SERIE, NUMERO, ITEM, ID_PRODUTO, CodigoBrivo, DESCRICAO, QUANTIDADE, "
        "VL_UNITARIO, VL_TOTAL) values (1, 3, 1, 1, '10001', 'REFRIGERANTE COLA 2L', 1, 9.9, 9.90)");
    // Set before the screen starts, so the open sale is taken up while the cash register is
    // already closed.
    m.Caixa.Aberto = false;
    Tela();
    EXPECT_TRUE(v->VendaAberta());
    EXPECT_EQ(v->Tela().ProdutoDescricao, "CAIXA FECHADO");
    EXPECT_EQ(v->Tela().CorProduto, TCorProdutoVenda::Fechado);
    EXPECT_EQ(v->Tela().CaixaNumero, "Caixa ###");
    EXPECT_EQ(v->Tela().ProdutoCodigo, "10001");
    EXPECT_FALSE(v->actVendaAbrirFechar.Enabled());
    EXPECT_FALSE(v->ActFaturarPedido.Enabled());
    EXPECT_FALSE(v->actSuprimento.Enabled());
    // With the register closed the operator can still cancel an item or the whole sale, though not
    // sell or finish.
    EXPECT_TRUE(v->actVendaCancelarItem.Enabled());
    EXPECT_TRUE(v->actVendaCancelar.Enabled());
    EXPECT_TRUE(v->actCaixaAbrir.Visible());
    EXPECT_FALSE(v->actCaixaFechar.Visible());
    // A text already in the field is what Enter would sell. Each of the keys is swallowed and asks
    // for the field to be cleared.
    v->SetDigitacao("1");
    for (char32_t c : {U'3', U'*', U'\r', char32_t{0x1B}, U'/'}) {
        const TResultadoTecla r = v->Tecla(c);
        EXPECT_EQ(r.Acao, TAcaoTecla::Engolir);
        EXPECT_TRUE(r.LimparCampo);
    }
    EXPECT_EQ(Q("select count(*) from TB_NFE_ITEM"), "1");
    EXPECT_TRUE(msgs.Vistas.empty());

    // Opening the cash register brings the sale back to selling.
    v->actCaixaAbrir.Execute();
    EXPECT_EQ(m.Caixa.Aberturas, 1);
    EXPECT_TRUE(v->actVendaAbrirFechar.Enabled());
    EXPECT_EQ(v->Tela().ProdutoDescricao, "REFRIGERANTE COLA 2L");
    EXPECT_EQ(v->Tela().CaixaNumero, "Caixa 001");
    EXPECT_FALSE(v->actCaixaAbrir.Visible());
    Vender("10002");
    EXPECT_EQ(Q("select count(*) from TB_NFE_ITEM"), "2");

    // The register may be closed with the sale still open; the sale's rows are not touched, only
    // the screen turns to closed.
    msgs.Respostas = {TRespostaTripla::Sim};
    v->actCaixaFechar.Execute();
    EXPECT_EQ(msgs.Vistas.back().Texto, "Deseja realmente fechar o caixa aberto nesse momento?");
    EXPECT_EQ(msgs.Vistas.back().Padrao, "Nao");
    EXPECT_EQ(m.Caixa.Fechamentos, 1);
    EXPECT_EQ(m.Caixa.Resumos, 1);
    EXPECT_EQ(v->Tela().ProdutoDescricao, "CAIXA FECHADO");
    v->actSuprimento.Execute();
    EXPECT_TRUE(m.Caixa.SuprimentosSangrias.empty());  // disabled while closed
}

// Closing through the payment wizard ----------------------------------------------

TEST_F(Venda, FecharVendaPeloAssistente) {
    TelaComVenda();
    // An empty sale is refused before the payment wizard is called, as the call count below shows.
    EXPECT_EQ(test::MensagemDe<std::runtime_error>([&] { v->actVendaAbrirFechar.Execute(); }),
              "Nenhum item informado, não é possível iniciar o fechamento!");
    EXPECT_EQ(m.Pagamento.Chamadas, 0);
    Vender("10001");

    // Left unfinished: the wizard deleted its payment rows in the database.
    m.Pagamento.Resposta = [&](TControleVenda& venda) {
        EXPECT_EQ(VendaEmExibicao(), nullptr);  // set by ShowVenda only
        EXPECT_TRUE(dtmConnection->qlkVendedor.Active());
        TClientDataSet& p = venda.cdsNFePagto;
        p.Append();
        p.FieldByName("FORMA_PAGAMENTO").SetAsInteger(1);
        p.FieldByName("VALOR").SetAsCurrency(Currency(5));
        p.Post();
        venda.cdsNFe.Edit();
        venda.cdsNFe.Post();
        EXPECT_EQ(Q("select count(*) from TB_NFE_PAGAMENTO"), "1");
        // Deleted behind the data set's back, so cdsNFePagto still holds the payment at this
        // point. It is found empty after the action because the controller reads the sale again
        // when the wizard returns false.
        db.Exec("delete from TB_NFE_PAGAMENTO where SERIE = 1 and NUMERO = 1");
        return false;
    };
    v->actVendaAbrirFechar.Execute();
    EXPECT_TRUE(msgs.Vistas.empty()) << Ultima()->Texto;
    EXPECT_EQ(Q("select count(*) from TB_NFE_PAGAMENTO"), "0");
    EXPECT_TRUE(v->cdsNFePagto.IsEmpty());
    EXPECT_TRUE(v->VendaAberta());
    EXPECT_EQ(v->TagAbrirFechar(), 1);

    // Finished: the header carries the opening that finishes the sale.
    m.Caixa.Movimento = 88;
    m.Dialogos.Desconto = {TTipoDescAcresc::tpValor, Currency(1)};
    // Still pending when the sale is finished, to show that it does not pass on to the next sale.
    v->Desconto();
    m.Pagamento.Resposta = [&](TControleVenda& venda) {
        EXPECT_EQ(Q("select ID_CAIXA_MOVIMENTO from TB_NFE where NUMERO = 1"), "88");
        // Marks the sale as issued through the header data set, as a finished wizard leaves it;
        // returning true then makes the controller clear the screen.
        venda.cdsNFe.Edit();
        venda.cdsNFe.FieldByName("SITUACAO").SetAsString("E");
        venda.cdsNFe.Post();
        return true;
    };
    v->actVendaAbrirFechar.Execute();
    EXPECT_EQ(Q("select concat_ws('|', SITUACAO, ID_CAIXA_MOVIMENTO) from TB_NFE where NUMERO = 1"), "E|88");
    EXPECT_FALSE(v->VendaAberta());
    EXPECT_EQ(v->TagAbrirFechar(), 0);
    EXPECT_EQ(v->Tela().ProdutoDescricao, "VENDA LIVRE");
    EXPECT_EQ(v->Tela().NFCeNumero, "");
    EXPECT_EQ(v->FCliente.Id, 0);
    EXPECT_EQ(v->FDesconto.Valor, Currency());
    EXPECT_FALSE(v->Tela().Vendendo);
    // The next sale gets the next number.
    v->actVendaAbrirFechar.Execute();
    EXPECT_EQ(v->Numero(), 2);
}

// Cancelling the sale and closing the screen -------------------------------------

TEST_F(Venda, CancelarVendaApagaTudoNumaTransacaoELiberaOPedido) {
    TelaComVenda();
    Vender("10001");
    Vender("10002");
    Pendurar(1);
    // The first figure counts the sale's items and the last one its header; the three between are
    // the rows that Pendurar hangs on the sale.
    EXPECT_EQ(Linhas(1), "2/1/1/1/1");
    msgs.Respostas = {TRespostaTripla::Nao};
    v->actVendaCancelar.Execute();
    EXPECT_EQ(msgs.Vistas.back().Titulo, "Cancelar venda");
    EXPECT_EQ(msgs.Vistas.back().Texto, "Confirma o cancelamento da venda em andamento?");
    EXPECT_EQ(msgs.Vistas.back().Padrao, "Nao");
    EXPECT_EQ(Linhas(1), "2/1/1/1/1");

    msgs.Respostas = {TRespostaTripla::Sim};
    v->actVendaCancelar.Execute();
    EXPECT_EQ(Linhas(1), "0/0/0/0/0");
    EXPECT_TRUE(m.Fiscal.Acertos.empty());  // no open document: not settled
    // One query for two presses: the No did not lead to another one.
    EXPECT_EQ(m.Fiscal.Consultas, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_FALSE(v->VendaAberta());
    EXPECT_EQ(v->Tela().ProdutoDescricao, "VENDA LIVRE");
    EXPECT_EQ(m.Tef.Estado, TEstadoEcfSimulado::tpsLivre);
    const std::string log = Log();
    EXPECT_NE(log.find("Venda série 1 número 1 excluída: pagamento MF-e id 9001, fila 555, valor 12,34, "
                       "autorização AUT777 guardado sob o número -1"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("FULANO"), std::string::npos);
    EXPECT_EQ(log.find("411111"), std::string::npos);
    EXPECT_EQ(Q("select count(*) from TB_NFE_RELAC where XREF = 'P0000042'"), "0");

    // The validator's payment stays, no longer under the sale's number.
    EXPECT_EQ(Q("select concat_ws('|', IDPAGAMENTO, CFE_SERIE, CFE_NUMERO, CODIGOAUTORIZACAO) "
                "from TB_MFE_PAGAMENTO"),
              "9001|1|-1|AUT777");

    // The next sale takes the freed number and starts empty: none of the
    // deleted sale's MF-e payments is its own.
    v->AbrirVenda();
    EXPECT_EQ(v->Numero(), 1);
    // The header is the new sale's only row. The fourth figure is zero although the MF-e payment
    // still exists, because it is stored under -1.
    EXPECT_EQ(Linhas(1), "0/0/0/0/1");
    EXPECT_TRUE(v->cdsNFeItem.IsEmpty());

    EXPECT_EQ(test::MensagemDe<EDatabaseError>([&] {
                  v->FormClose();
                  v->CancelarVenda();
              }),
              "Não existe venda aberta para cancelar!");
}

TEST_F(Venda, PagamentosMFeFicamNoLogAntesDeSumir) {
    TelaComVenda();
    Vender("10001");
    Pendurar(1);
    // The MF-e rows cannot be moved: the log already has them, nothing is gone.
    db.Exec(
        "create trigger TR_FALHA before update on TB_MFE_PAGAMENTO for each row "
        "signal sqlstate '45000' set message_text = 'falha injetada no MF-e'");
    msgs.Respostas = {TRespostaTripla::Sim};
    // Called directly, CancelarVenda lets the database error through. The log entry is written
    // before the update, so it remains when the transaction is undone, and the counts below show
    // that no row was lost.
    EXPECT_NE(test::MensagemDe<EDatabaseError>([&] { v->CancelarVenda(); }).find("falha injetada no MF-e"),
              std::string::npos);
    EXPECT_EQ(Linhas(1), "1/1/1/1/1");
    EXPECT_NE(Log().find("pagamento MF-e id 9001, fila 555"), std::string::npos);
    EXPECT_TRUE(v->VendaAberta());
    EXPECT_EQ(v->cdsNFeItem.RecordCount(), 1);
}

TEST_F(Venda, DocumentoFiscalEmAbertoSoCancelaQuandoDesconhecido) {
    struct Caso {
        TAcertoDocumento acerto;
        const char* mensagem;  // null: cancels
    };
    // Three of the results refuse the cancellation, each with its own text. Only a document
    // unknown to the fiscal service lets the sale be deleted.
    const Caso casos[] = {
        {TAcertoDocumento::adEmitido,
         "O documento fiscal desta venda já foi emitido, pressione Finalizar para concluir!"},
        {TAcertoDocumento::adInacessivel,
         "Não foi possível consultar a situação do documento fiscal desta venda, tente novamente!"},
        {TAcertoDocumento::adAguardandoGravacao,
         "CF-e autorizado aguardando gravação no banco de dados; a venda não pode ser cancelada nem enviada "
         "novamente."},
        {TAcertoDocumento::adDesconhecido, nullptr},
    };
    m.Fiscal.EmAberto = true;
    for (const Caso& c : casos) {
        SCOPED_TRACE(static_cast<int>(c.acerto));
        // The rows that refer to TB_NFE go first, because the foreign keys would otherwise stop
        // the deletion of the headers.
        db.Exec(
            "delete from TB_NFE_ITEM; delete from TB_NFE_PAGAMENTO; delete from TB_NFE_RELAC; "
            "delete from TB_MFE_PAGAMENTO; delete from TB_NFE");
        TelaComVenda();
        const int n = v->Numero();
        Vender("10001");
        Pendurar(n);
        m.Fiscal.Acerto = c.acerto;
        // Both ways of ending a sale run on the same sale: a refused cancellation leaves it open
        // for the attempt to close the screen. Once it has been cancelled, there is nothing left
        // for the second pass.
        for (bool fecharTela : {false, true}) {
            SCOPED_TRACE(fecharTela ? "fechar a tela" : "Cancelar Venda");
            if (!v->VendaAberta()) break;
            msgs.Vistas.clear();
            m.Fiscal.Acertos.clear();
            msgs.Respostas = {TRespostaTripla::Sim};
            // The action returns nothing, so the comma expression supplies false for it; only
            // PodeFechar gives a real answer.
            const bool fecha = fecharTela ? v->PodeFechar() : (v->actVendaCancelar.Execute(), false);
            // The document is settled anew for each attempt and exactly once, for this sale's
            // series and number.
            EXPECT_EQ(m.Fiscal.Acertos, (std::vector<std::pair<int, int>>{{1, n}}));
            if (c.mensagem) {
                EXPECT_FALSE(fecha);
                ASSERT_FALSE(msgs.Vistas.empty());
                EXPECT_EQ(msgs.Vistas.back().Texto, c.mensagem);
                EXPECT_EQ(Linhas(n), "1/1/1/1/1");
                EXPECT_TRUE(v->VendaAberta());
                EXPECT_EQ(v->cdsNFePagto.RecordCount(), 1);
            } else {
                EXPECT_EQ(fecha, fecharTela);
                EXPECT_EQ(Linhas(n), "0/0/0/0/0");
                EXPECT_FALSE(v->VendaAberta());
            }
        }
    }
}

TEST_F(Venda, FecharATelaApagaAVendaMesmoSemAsChavesEstrangeiras) {
    // Without these keys no cascade in the database can remove the rows, so the zero counts at the
    // end prove that the controller deletes from each table itself.
    db.Exec(
        "alter table TB_NFE_ITEM drop foreign key FK_NFE_ITEM_NFE;"
        "alter table TB_NFE_PAGAMENTO drop foreign key FK_NFE_PAGAMENTO_NFE;"
        "alter table TB_NFE_RELAC drop foreign key FK_NFE_RELAC_NFE");
    TelaComVenda();
    Vender("10001");
    Vender("10002");
    Pendurar(1);
    msgs.Respostas = {TRespostaTripla::Nao};
    EXPECT_FALSE(v->PodeFechar());
    EXPECT_EQ(msgs.Vistas.back().Titulo, "Venda aberta");
    EXPECT_EQ(msgs.Vistas.back().Texto,
              "Existe uma venda ainda em aberto, deseja realmente cancelar a digitação e fechar a tela?");
    EXPECT_EQ(msgs.Vistas.back().Padrao, "Nao");
    EXPECT_EQ(Linhas(1), "2/1/1/1/1");

    // A failure while deleting leaves every table as it was and the screen open.
    db.Exec(
        "create trigger TR_FALHA before delete on TB_NFE for each row "
        "signal sqlstate '45000' set message_text = 'falha injetada na exclusão'");
    msgs.Respostas = {TRespostaTripla::Sim};
    // Here the failure is shown as a message and the answer is false, unlike CancelarVenda, which
    // throws. The header's deletion is what fails, and the unchanged counts show that the other
    // deletions were undone with it.
    EXPECT_FALSE(v->PodeFechar());
    EXPECT_EQ(msgs.Vistas.back().Tipo, "Erro");
    EXPECT_NE(msgs.Vistas.back().Texto.find("falha injetada na exclusão"), std::string::npos);
    EXPECT_EQ(Linhas(1), "2/1/1/1/1");
    EXPECT_TRUE(v->VendaAberta());
    EXPECT_EQ(v->cdsNFeItem.RecordCount(), 2);
    db.Exec("drop trigger TR_FALHA");

    msgs.Respostas = {TRespostaTripla::Sim};
    // PodeFechar itself deletes the sale; FormClose afterwards only closes the screen.
    EXPECT_TRUE(v->PodeFechar());
    v->FormClose();
    EXPECT_EQ(Linhas(1), "0/0/0/0/0");
    // Counts whole tables, whatever the sale number, and joins the two texts: "0" and "0" give
    // "00".
    EXPECT_EQ(Q("select count(*) from TB_NFE_ITEM") + Q("select count(*) from TB_NFE_PAGAMENTO"), "00");

    // The next sale takes the freed number and inherits nothing.
    TelaComVenda();
    EXPECT_EQ(v->Numero(), 1);
    EXPECT_TRUE(v->cdsNFeItem.IsEmpty());
    EXPECT_TRUE(v->cdsNFePagto.IsEmpty());
    EXPECT_EQ(Linhas(1), "0/0/0/0/1");
    // No open sale: closing asks nothing.
    msgs.Vistas.clear();
    // After FormClose the data sets are closed too, and PodeFechar must cope with that: it agrees
    // without a question.
    v->FormClose();
    EXPECT_TRUE(v->PodeFechar());
    EXPECT_TRUE(msgs.Vistas.empty());
}

// Searches, cash register and TEF ---------------------------------------------------

TEST_F(Venda, PesquisasLevamOCodigoAoCampoEOClienteAVenda) {
    Tela();
    // The dialog returns a product id; the field receives that product's code, 10002 for id 2.
    m.Dialogos.Produto = 2;
    v->actPesquisarProduto.Execute();
    v->actPesquisarCliente.Execute();
    EXPECT_EQ(m.Dialogos.ConsultasProduto, std::vector<bool>{true});  // no sale: look only
    EXPECT_EQ(m.Dialogos.ConsultasPessoa, std::vector<bool>{true});
    EXPECT_EQ(v->Digitacao(), "");
    v->AbrirVenda();
    // A quantity typed up to the "*" is kept and the code is put after it. A text without "*",
    // such as "77", is replaced as a whole.
    v->SetDigitacao("3*");
    v->actPesquisarProduto.Execute();
    EXPECT_EQ(v->Digitacao(), "3*10002");
    EXPECT_EQ(ajustes.back(), TAjusteDigitacao::CursorNoFim);
    v->SetDigitacao("77");
    v->actPesquisarProduto.Execute();
    EXPECT_EQ(v->Digitacao(), "10002");
    // With -1 the dialog reports that nothing was chosen, and the field keeps its text.
    m.Dialogos.Produto = -1;
    v->actPesquisarProduto.Execute();
    EXPECT_EQ(v->Digitacao(), "10002");

    m.Dialogos.Pessoa = 2;
    v->actPesquisarCliente.Execute();
    EXPECT_EQ(v->FCliente.Id, 2);
    EXPECT_EQ(v->Tela().Mensagem, "JOÃO DA CONCEIÇÃO");
    // The flag is true for a search that may only look. With a sale open it is false, and the
    // customer chosen is taken over.
    EXPECT_EQ(m.Dialogos.ConsultasPessoa, (std::vector<bool>{true, false}));
    // The header takes the customer only when the sale is closed.
    EXPECT_EQ(Q("select ID_PESSOA from TB_NFE"), "1");
}

TEST_F(Venda, AdmTEFSoComClienteConfigurado) {
    Tela();
    // The action is hidden while no TEF client is configured, and executing it then does nothing.
    v->actTEFAdministracao.Execute();
    EXPECT_TRUE(m.Tef.Adms.empty());
    m.Tef.Modelo = TVIVaTEFDTipo::gpTefDial;
    Tela();
    EXPECT_TRUE(v->actTEFAdministracao.Visible());
    EXPECT_TRUE(v->actTEFAdministracao.Enabled());
    // Drops the states recorded while the screen started, so that only those set by the action are
    // compared.
    m.Tef.Estados.clear();
    v->actTEFAdministracao.Execute();
    EXPECT_EQ(m.Tef.Adms, std::vector<TVIVaTEFDTipo>{TVIVaTEFDTipo::gpTefDial});
    EXPECT_EQ(m.Tef.Impressoes, 1);
    EXPECT_EQ(m.Tef.Estados,
              (std::vector<TEstadoEcfSimulado>{TEstadoEcfSimulado::tpsLivre, TEstadoEcfSimulado::tpsLivre}));
    // When the administrative operation is refused there is nothing to print: the count stays at
    // 1.
    m.Tef.RespostaADM = false;
    v->actTEFAdministracao.Execute();
    EXPECT_EQ(m.Tef.Impressoes, 1);
}

TEST_F(Venda, SuprimentoSangriaEOffLine) {
    TelaComVenda();
    v->actSuprimento.Execute();
    v->actSangria.Execute();
    // One entry for each action, in the order executed: "+" for the cash put in and "-" for the
    // cash taken out.
    EXPECT_EQ(m.Caixa.SuprimentosSangrias, (std::vector<std::string>{"+", "-"}));
    // Switching writes to the open sale's row at once, 9 while selling offline and 1 otherwise,
    // without waiting for the next item or the closing.
    v->SetVendeOffLine(true);
    EXPECT_EQ(Q("select TIPO_EMISSAO from TB_NFE"), "9");
    v->SetVendeOffLine(false);
    EXPECT_EQ(Q("select TIPO_EMISSAO from TB_NFE"), "1");
}

}  // namespace
}  // namespace pdv
