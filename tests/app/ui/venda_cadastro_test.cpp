// The sale screen on Qt offscreen, tried as a new operator would: keys and
// shortcuts into the real widgets, the discount dialog, and the rows of the
// sale after each step, on the demo database.
#include "app/ui/venda_cadastro.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/core/caixa/caixa_mov_record.h"
#include "app/core/dados/datamodule_buscas.h"
#include "app/core/dados/datamodule_conexao.h"
#include "app/ui/busca_retaguarda.h"
#include "app/ui/item_desconto_acrescimo.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/mensagens_roteiro.h"
#include "tests/app/apoio/venda_roteiro.h"

namespace pdv {
namespace {

// Fixture with scripted modules, messages and status. msgs answers questions from Respostas and
// lists what was shown in Vistas, so a test sets the answer before the action that asks.
struct TelaVenda : test::TTerminalDemoTeste {
    std::unique_ptr<TdtmBuscas> buscas;
    test::TModulosRoteiro m;
    test::TMensagensRoteiro msgs;
    test::TStatusRoteiro status;
    void SetUp() override {
        TTerminalDemoTeste::SetUp();
        // Built on dtm, which exists only after the base SetUp.
        buscas = std::make_unique<TdtmBuscas>(*dtm);
        DefinirMensagens(&msgs);
    }
    void TearDown() override { DefinirMensagens(nullptr); }
    std::string Q(const std::string& sql) { return db.Scalar(sql); }
};

// Runs `f` on the modal dialog of class T as soon as it shows.
template <class T, class F>
void NoDialogo(F f) {
    // A zero timer fires when an event loop next runs, which is the dialog's own loop. So this is
    // called before the dialog opens, and whatever f captures by reference must live until the
    // dialog closes. f itself is copied because this function returns earlier.
    QTimer::singleShot(0, [f] {
        // The result is null both when no dialog is open and when another class is on top. The
        // ASSERT then leaves just this lambda, not the test.
        auto* d = dynamic_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        f(*d);
    });
}

// One continuous session: each step builds on the rows and the focus left by the one before, so
// moving or removing a step changes the expected values after it.
TEST_F(TelaVenda, VendaComoOOperadorFaria) {
    TfrmVendaCadastro f(nullptr, m.Modulos(), *cfg->ini, msgs, status);
    f.Controle().Iniciar();
    f.show();
    f.activateWindow();
    // Shortcuts and focus need an active window, so nothing is typed before this holds.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(f.lblProdutoDescricao->text(), "VENDA LIVRE");
    EXPECT_FALSE(f.edtDigitacao->isVisible());
    EXPECT_EQ(f.Acao("actVendaAbrirFechar")->text(), "Abrir venda [F2]");
    EXPECT_EQ(f.Acao("actVendaCancelarItem")->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(f.Acao("actVendaCancelar")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    EXPECT_EQ(f.Acao("actPesquisarProduto")->shortcut(), QKeySequence(Qt::Key_F10));
    EXPECT_EQ(f.Acao("ActFaturarPedido")->text(), "Pedido/OS [F6]");
    EXPECT_FALSE(f.Acao("ActFaturarPedido")->isEnabled());
    EXPECT_FALSE(f.Acao("actTEFAdministracao")->isVisible());
    EXPECT_FALSE(f.swVendeOffLine->isEnabled());
    EXPECT_EQ(f.swVendeOffLine->text(), "On-Line");

    // F2 opens the sale.
    QTest::keyClick(&f, Qt::Key_F2);
    // concat_ws packs several columns into the one value that Q returns. No where clause is needed
    // because this sale is the single row in the table.
    EXPECT_EQ(Q("select concat_ws('|', NUMERO, SITUACAO) from TB_NFE"), "1|A");
    EXPECT_EQ(f.Acao("actVendaAbrirFechar")->text(), "Fechar venda [F2]");
    EXPECT_TRUE(f.edtDigitacao->isVisible());
    EXPECT_TRUE(f.edtDigitacao->hasFocus());
    EXPECT_EQ(f.lblNFCeNumero->text(), "000.000.001");

    // Letters never enter; "." becomes ","; three of the refrigerant.
    QTest::keyClicks(f.edtDigitacao, "a3.x*");
    // "a" and "x" are dropped and the dot becomes a comma, leaving "3,*".
    EXPECT_EQ(f.edtDigitacao->text(), "3,*");
    f.edtDigitacao->clear();
    // The second asterisk is refused, leaving quantity 3 of product 10001. At 9.90 each the line
    // total is 29.70.
    QTest::keyClicks(f.edtDigitacao, "3**10001");
    EXPECT_EQ(f.edtDigitacao->text(), "3*10001");
    QTest::keyClick(f.edtDigitacao, Qt::Key_Return);
    EXPECT_EQ(Q("select concat_ws('|', ITEM, QUANTIDADE, VL_TOTAL) from TB_NFE_ITEM"), "1|3.0000|29.70");
    EXPECT_EQ(f.edtDigitacao->text(), "");
    EXPECT_EQ(f.lblProdutoDescricao->text(), "REFRIGERANTE COLA 2L");
    EXPECT_EQ(f.lblSubTotal->text(), "29,70");
    EXPECT_EQ(f.gridItens->count(), 1);

    // Del in the entry field asks to cancel that item; No keeps it.
    msgs.Respostas = {TRespostaTripla::Nao};
    // Del is pressed inside the entry field, where a line edit would normally use it to erase
    // text; here it has to reach the cancel action.
    QTest::keyClick(f.edtDigitacao, Qt::Key_Delete);
    ASSERT_FALSE(msgs.Vistas.empty());
    EXPECT_EQ(msgs.Vistas.back().Titulo, "Cancelar Item");
    EXPECT_EQ(msgs.Vistas.back().Texto,
              "Confirma o cancelamento do item \"000001 - 10001 REFRIGERANTE COLA 2L\"?");
    EXPECT_EQ(Q("select count(*) from TB_NFE_ITEM"), "1");

    // Esc in the field leaves the screen open (and keeps the customer on No).
    msgs.Respostas = {TRespostaTripla::Nao};
    QTest::keyClick(f.edtDigitacao, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(msgs.Vistas.back().Titulo, "Limpar");
    // The customer label is unchanged because the question was answered with No.
    EXPECT_EQ(f.lblMensagem->text(), "CONSUMIDOR FINAL");

    // The discount dialog: "100" as a percentage is refused, a second ","
    // cannot be typed; 10 % is taken for the next item.
    bool visto = false;
    // Registered before the action is triggered, since the trigger does not return until the
    // dialog has closed. visto is set on the last line, so a dialog whose checks were not run to
    // the end fails the test.
    NoDialogo<TfrmItemDescontoAcrescrimo>([&](TfrmItemDescontoAcrescrimo& d) {
        EXPECT_EQ(d.windowTitle(), "Desconto no item");
        EXPECT_EQ(d.lblDescricao->text(), "Valor do desconto:");
        EXPECT_TRUE(d.rbValor->isChecked());
        EXPECT_EQ(d.focusWidget(), d.edtValor);
        // The second comma, the dot, the minus sign and the letter are all refused, which leaves
        // "1,50".
        QTest::keyClicks(d.edtValor, "1,5,0.-a");
        EXPECT_EQ(d.edtValor->text(), "1,50");
        d.rbPercentual->setChecked(true);
        d.edtValor->clear();
        // The percentage can be typed in full; the limit is checked on confirming, and the refusal
        // keeps the dialog open.
        QTest::keyClicks(d.edtValor, "100");
        QTest::keyClick(d.edtValor, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(msgs.Vistas.back().Texto, "Valor do desconto percentual deve ser menor que 100%.");
        d.edtValor->clear();
        QTest::keyClicks(d.edtValor, "10");
        d.btnOK->click();
        visto = true;
    });
    f.Acao("actItemDesconto")->trigger();
    EXPECT_TRUE(visto);
    f.activateWindow();
    // The closed dialog had taken the activation, so the sale window must be active again before
    // more keys are sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    // The discount waits in the controller until the next item is entered.
    EXPECT_EQ(f.Controle().FDesconto.Tipo, TTipoDescAcresc::tpPercentual);
    QTest::keyClicks(f.edtDigitacao, "10002");
    // Key_Enter is the keypad key; the first item was confirmed with Key_Return, so both are
    // covered.
    QTest::keyClick(f.edtDigitacao, Qt::Key_Enter);
    // One unit at 4.59: 10 % is 0.459, rounded to 0.46, which leaves 4.13.
    EXPECT_EQ(Q("select concat_ws('|', ITEM, VL_DESCONTO, VL_TOTAL) from TB_NFE_ITEM where ITEM = 2"),
              "2|0.46|4.13");
    // The sale totals follow the items: 29.70 + 4.13 = 33.83.
    EXPECT_EQ(Q("select concat_ws('|', VL_DESCONTO, VL_TOTAL_NF) from TB_NFE"), "0.46|33.83");
    EXPECT_EQ(f.gridItens->count(), 2);

    // Del again, Yes: the current item (the last one) goes.
    msgs.Respostas = {TRespostaTripla::Sim};
    QTest::keyClick(f.edtDigitacao, Qt::Key_Delete);
    EXPECT_EQ(Q("select group_concat(ITEM) from TB_NFE_ITEM"), "1");
    EXPECT_EQ(Q("select concat_ws('|', VL_DESCONTO, VL_TOTAL_NF) from TB_NFE"), "0.00|29.70");

    // Ctrl+Del cancels the sale.
    msgs.Respostas = {TRespostaTripla::Sim};
    // The same key with Ctrl must reach the sale's cancel action and not the item's, which the
    // question text below tells apart.
    QTest::keyClick(f.edtDigitacao, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(msgs.Vistas.back().Texto, "Confirma o cancelamento da venda em andamento?");
    // The two counts are joined as text, so "00" means that both tables are empty.
    EXPECT_EQ(Q("select count(*) from TB_NFE") + Q("select count(*) from TB_NFE_ITEM"), "00");
    EXPECT_EQ(f.lblProdutoDescricao->text(), "VENDA LIVRE");
    EXPECT_FALSE(f.edtDigitacao->isVisible());

    // With no sale open the window closes without a question.
    const size_t vistas = msgs.Vistas.size();
    f.close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(msgs.Vistas.size(), vistas);
}

TEST_F(TelaVenda, FecharAJanelaSobreVendaAbertaPerguntaEPodeFicar) {
    TfrmVendaCadastro f(nullptr, m.Modulos(), *cfg->ini, msgs, status);
    f.Controle().Iniciar();
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.Acao("actVendaAbrirFechar")->trigger();
    QTest::keyClicks(f.edtDigitacao, "10004");
    QTest::keyClick(f.edtDigitacao, Qt::Key_Return);
    // The answer is set beforehand because close() asks and decides before it returns. On No the
    // window refuses to close and the item stays.
    msgs.Respostas = {TRespostaTripla::Nao};
    f.close();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(msgs.Vistas.back().Titulo, "Venda aberta");
    EXPECT_EQ(Q("select count(*) from TB_NFE_ITEM"), "1");
    msgs.Respostas = {TRespostaTripla::Sim};
    // On Yes the open sale is cancelled together with its item before the window goes, so no rows
    // remain.
    f.close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(Q("select count(*) from TB_NFE") + Q("select count(*) from TB_NFE_ITEM"), "00");
}

TEST_F(TelaVenda, SemModuloDeCaixaATelaSegueAAberturaAtual) {
    // A reference to state shared by the whole program, so a copy is kept and put back at the end
    // for the tests that follow.
    TCaixaMovRecord& atual = CaixaMovAtual();
    const TCaixaMovRecord antes = atual;
    atual.IsCaixaAberto = true;
    atual.Id_Caixa = 2;
    atual.Id_Caixa_Movimento = 31;
    TModulosVenda modulos = m.Modulos();
    // Changed in a copy of the module set. Without a register module the screen has to take the
    // register's state from the shared record.
    modulos.Caixa = nullptr;
    {
        // The inner block destroys the window before the shared record is restored.
        TfrmVendaCadastro f(nullptr, modulos, *cfg->ini, msgs, status);
        f.Controle().Iniciar();
        EXPECT_EQ(f.lblCaixaNumero->text(), "Caixa 002");
        EXPECT_TRUE(f.Acao("actVendaAbrirFechar")->isEnabled());
        EXPECT_FALSE(f.Acao("actCaixaAbrir")->isVisible());
        f.Acao("actVendaAbrirFechar")->trigger();
        // The movement number of the shared record is stored in the new sale.
        EXPECT_EQ(Q("select ID_CAIXA_MOVIMENTO from TB_NFE"), "31");
        // The register closes while a sale is open; RecarregarVenda makes the screen read the
        // record again and offer the opening action.
        atual.IsCaixaAberto = false;
        f.Controle().RecarregarVenda();
        EXPECT_EQ(f.lblCaixaNumero->text(), "Caixa ###");
        EXPECT_EQ(f.lblProdutoDescricao->text(), "CAIXA FECHADO");
        EXPECT_TRUE(f.Acao("actCaixaAbrir")->isVisible());
    }
    // The checks above are EXPECTs, which do not leave the test, so this line is reached even when
    // one of them fails.
    atual = antes;
}

TEST_F(TelaVenda, BuscasDevolvemOIdEscolhidoOuMenosUm) {
    // Enter searches and is consumed; OK takes the row chosen.
    NoDialogo<TfrmBuscaRetaguarda>([](TfrmBuscaRetaguarda& d) {
        EXPECT_EQ(d.windowTitle(), "Buscar Produto");
        EXPECT_EQ(d.lblDescricao->text(), "Descrição da Mercadoria");
        EXPECT_FALSE(d.btnOK->isEnabled());
        QTest::keyClicks(d.edtDescricao, "BISCOITO");
        // The search must use up this key: if it went on to the dialog, it could confirm or close
        // it before a row is chosen.
        QTest::keyClick(d.edtDescricao, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.cdsBusca.RecordCount(), 1);
        ASSERT_TRUE(d.btnOK->isEnabled());
        d.btnOK->click();
    });
    // The result is the ID of the product found, not its position in the result list.
    EXPECT_EQ(TfrmProdutoBusca::ShowBusca(nullptr, false), 2);

    // Look only: no OK, and the answer is -1.
    NoDialogo<TfrmBuscaRetaguarda>([](TfrmBuscaRetaguarda& d) {
        EXPECT_EQ(d.windowTitle(), "Buscar Pessoa");
        EXPECT_FALSE(d.btnOK->isVisible());
        QTest::keyClicks(d.edtDescricao, "JOÃO");
        QTest::keyClick(d.edtDescricao, Qt::Key_Return);
        EXPECT_EQ(d.cdsBusca.RecordCount(), 1);
        // In look-only mode Enter on a row chooses nothing and the dialog stays open.
        QTest::keyClick(d.grdBusca, Qt::Key_Return);
        EXPECT_TRUE(d.isVisible());
        d.btnCancelar->click();
    });
    EXPECT_EQ(TfrmPessoaBusca::ShowBusca(nullptr, true), -1);
}

}  // namespace
}  // namespace pdv
