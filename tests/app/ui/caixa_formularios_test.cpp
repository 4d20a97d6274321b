// The cash-register forms on Qt, offscreen, over the demo database: the
// opening dialog's checks and focus, the supply dialog's fields, and the
// summary list's filter, totals and reprints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/core/caixa/ss_record.h"
#include "app/ui/caixa_abertura.h"
#include "app/ui/caixa_resumo_manutencao.h"
#include "app/ui/suprimento_sangria.h"
#include "tests/app/apoio/caixa_teste.h"

namespace pdv {
namespace {

// Shows the window and waits until it is active, because hasFocus() is true only inside the active
// window and the tests below check where the focus goes.
void Mostrar(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
}

using CaixaForms = test::CaixaTeste;

TEST_F(CaixaForms, AberturaRecusaNaOrdemEFocaCadaCampo) {
    // Terminal 9 is not registered: its register is chosen in the dialog.
    test::ConfigTeste terminal9(db, "", "", 9);
    TfrmCaixaAbertura f(nullptr, msgs, *terminal9.ini);
    Mostrar(f);
    EXPECT_EQ(f.windowTitle(), "Abertura de Caixa");
    EXPECT_EQ(f.btnOK->text(), "Abrir");
    EXPECT_TRUE(f.cbxCaixa->isEnabled());
    // Both registers are offered here, while a registered terminal gets only its own in the next
    // test.
    EXPECT_EQ(f.cbxCaixa->count(), 2);
    EXPECT_EQ(f.edtDataAbertura->date(), QDate(2026, 1, 15));
    EXPECT_EQ(f.edtFundoCaixa->text(), "0,00");

    // Enter moves to the next field and presses nothing.
    f.cbxCaixa->setFocus();
    // The empty message list below shows that Enter did not press the Abrir button, which would
    // have complained about the missing register.
    QTest::keyClick(f.cbxCaixa, Qt::Key_Return);
    EXPECT_TRUE(f.cbxOperador->hasFocus());
    EXPECT_TRUE(msgs.Vistas.empty());

    // preencher supplies what the previous step lacked, mensagem is the next complaint expected,
    // and foco is the field it must lead to.
    struct Passo {
        std::function<void()> preencher;
        const char* mensagem;
        QWidget* foco;
    };
    // The steps build on each other in the same dialog, so their order matters: each one fills a
    // field and thereby lets the next check be reached. The last sets the date to the 16th, one
    // day past the 15th shown at the start.
    const Passo passos[] = {
        {[] {}, "Favor informar o código do Caixa!", f.cbxCaixa},
        {[&] { f.cbxCaixa->setCurrentIndex(0); }, "Favor informar o código do Operador!", f.cbxOperador},
        {[&] { f.cbxOperador->setCurrentIndex(1); }, "Favor informar o código do Turno!", f.cbxTurno},
        {[&] {
             f.cbxTurno->setCurrentIndex(0);
             f.edtDataAbertura->setDate(QDate(2026, 1, 16));
         },
         "Data de abertura deve ser menor ou igual a data do dia!", f.edtDataAbertura},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.mensagem);
        msgs.Vistas.clear();
        p.preencher();
        // Puts the focus on a field no step complains about, so that finding it on the expected
        // one proves the dialog moved it.
        f.edtFundoCaixa->setFocus();
        f.btnOK->click();
        ASSERT_EQ(msgs.Vistas.size(), 1u);
        EXPECT_EQ(msgs.Vistas[0].Titulo, "Obrigatório");
        EXPECT_EQ(msgs.Vistas[0].Texto, p.mensagem);
        EXPECT_TRUE(p.foco->hasFocus());
        EXPECT_TRUE(f.isVisible());
    }

    msgs.Vistas.clear();
    f.edtDataAbertura->setDate(QDate(2026, 1, 15));
    f.edtFundoCaixa->setText("1.234,5");
    f.btnOK->click();
    EXPECT_TRUE(msgs.Vistas.empty());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // The dialog hands its choices over through this shared record. Operator index 1 became id 2,
    // so ids are stored and not list positions.
    const TCaixaMovRecord& atual = CaixaMovAtual();
    EXPECT_EQ(atual.Id_Caixa, 1);
    EXPECT_EQ(atual.Id_Operador, 2);
    EXPECT_EQ(atual.Id_Turno, 1);
    EXPECT_EQ(atual.Data_Abertura, EncodeDate(2026, 1, 15));
    EXPECT_EQ(atual.Vl_FundoCaixa, Currency::FromString("1234.5"));
    // Accepting the dialog only fills the record; the register is not open yet.
    EXPECT_FALSE(atual.IsCaixaAberto);
}

TEST_F(CaixaForms, AberturaDoTerminalTemOCaixaFixo) {
    TfrmCaixaAbertura f(nullptr, msgs, *cfg->ini);
    Mostrar(f);
    EXPECT_FALSE(f.cbxCaixa->isEnabled());
    // A registered terminal offers its own register alone, already chosen and locked, while the
    // operator still has to be picked.
    EXPECT_EQ(f.cbxCaixa->count(), 1);
    EXPECT_EQ(f.cbxCaixa->currentText(), "CAIXA 01 - NFC-e");
    EXPECT_EQ(f.cbxOperador->currentIndex(), -1);
    // Cancelar closes without checks, copying the fields all the same.
    f.cbxOperador->setCurrentIndex(0);
    f.btnCancelar->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_TRUE(msgs.Vistas.empty());
    EXPECT_EQ(CaixaMovAtual().Id_Caixa, 1);
    EXPECT_EQ(CaixaMovAtual().Id_Operador, 1);
}

TEST_F(CaixaForms, SuprimentoESangria) {
    // The sign given to the constructor picks the title: plus for a supply, minus for a
    // withdrawal.
    TfrmSuprimentoSangria s(nullptr, "+");
    EXPECT_EQ(s.windowTitle(), "Suprimento e Sangria de Caixa");
    EXPECT_EQ(s.pnlTitulo->text(), "Suprimento");
    EXPECT_EQ(s.btnOK->text(), "Registrar");
    TfrmSuprimentoSangria g(nullptr, "-");
    EXPECT_EQ(g.pnlTitulo->text(), "Sangria");
    Mostrar(g);
    g.edtValor->setFocus();
    // The x is rejected while typing, and leaving the field with Enter completes 50,5 to 50,50.
    QTest::keyClicks(g.edtValor, "50,5x");
    QTest::keyClick(g.edtValor, Qt::Key_Return);
    EXPECT_TRUE(g.mmoAnotacao->hasFocus());
    EXPECT_EQ(g.edtValor->text(), "50,50");
    EXPECT_EQ(g.edtValor->Valor(), Currency::FromString("50.5"));
    QTest::keyClicks(g.mmoAnotacao, "troco");
    // In the note Enter breaks the line instead of moving on, and Anotacao joins the lines with CR
    // LF.
    QTest::keyClick(g.mmoAnotacao, Qt::Key_Return);
    QTest::keyClicks(g.mmoAnotacao, "do dia");
    EXPECT_EQ(g.Anotacao(), "troco\r\ndo dia");
    // An emptied amount reads as zero.
    g.edtValor->clear();
    EXPECT_EQ(g.edtValor->Valor(), Currency());
}

// Adds two movements to the base fixture: one closed on 10 January and one still open, without a
// closing date, from 12 January. The first receives a supply of 100 and the second a withdrawal of
// 30, which give the totals checked below.
struct ResumoForm : test::CaixaTeste {
    void SetUp() override {
        test::CaixaTeste::SetUp();
        db.Exec(
            "insert into TB_CAIXA_MOVIMENTO values (1, 1, 1, 1, '2026-01-10', '2026-01-10', 'F'), "
            "(2, 2, 1, 2, '2026-01-12', null, 'A')");
        TSSRecord ss;
        ss.GerarSuprimentoSangria(1, "+", Currency(100), "");
        ss.GerarSuprimentoSangria(2, "-", Currency(30), "");
    }
};

TEST_F(ResumoForm, FiltroMensagensFocoETotais) {
    TfrmCaixaResumoManutencao f(nullptr, msgs, *cfg->ini);
    Mostrar(f);
    EXPECT_EQ(f.windowTitle(), "Manutenção Resumo de Caixa");
    EXPECT_FALSE(f.actCadastroNovo->isVisible());
    EXPECT_FALSE(f.actCadastroAlterar->isVisible());
    EXPECT_FALSE(f.actCadastroExcluir->isVisible());
    // The list starts empty and is filled only by the filter button.
    EXPECT_EQ(f.cdsRegistros.RecordCount(), 0);
    // The entry for all operators comes last in the combo, yet it is the one selected at the
    // start.
    EXPECT_EQ(f.cbxOperador->itemText(f.cbxOperador->count() - 1), "[TODOS]");
    EXPECT_EQ(f.cbxOperador->currentText(), "[TODOS]");
    EXPECT_EQ(f.edtDataInicial->text(), "15/01/2026");

    struct Caso {
        const char *inicial, *final_, *mensagem;
        QWidget* foco;
    };
    // An empty start, an empty end, and a start one day after the end; the last complaint leads
    // back to the start date.
    const Caso casos[] = {
        {"", "15/01/2026", "Informe a data inicial antes de continuar!", f.edtDataInicial},
        {"01/01/2026", "", "Informe a data final antes de continuar!", f.edtDataFinal},
        {"16/01/2026", "15/01/2026", "A data inicial não pode ser maior que a final!", f.edtDataInicial},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        msgs.Vistas.clear();
        f.edtDataInicial->setText(c.inicial);
        f.edtDataFinal->setText(c.final_);
        // Focus starts on the button, so the check below shows that the form moved it to the
        // faulty date.
        f.btnFiltrar->setFocus();
        f.btnFiltrar->click();
        ASSERT_EQ(msgs.Vistas.size(), 1u);
        EXPECT_EQ(msgs.Vistas[0].Tipo, "Erro");
        EXPECT_EQ(msgs.Vistas[0].Texto, c.mensagem);
        EXPECT_TRUE(c.foco->hasFocus());
        // A refused filter lists nothing.
        EXPECT_EQ(f.cdsRegistros.RecordCount(), 0);
    }

    // Nothing listed: the reprints tell so and print nothing.
    msgs.Vistas.clear();
    f.actResumoDia->trigger();
    f.actResumoPeriodo->trigger();
    // Each reprint gives one message, so two triggers leave exactly two.
    ASSERT_EQ(msgs.Vistas.size(), 2u);
    EXPECT_EQ(msgs.Vistas[1].Texto, "Nenhum movimento de caixa selecionado!");

    msgs.Vistas.clear();
    f.edtDataInicial->setText("01/01/2026");
    f.edtDataFinal->setText("31/01/2026");
    f.btnFiltrar->click();
    EXPECT_TRUE(msgs.Vistas.empty());
    ASSERT_EQ(f.cdsRegistros.RecordCount(), 2);
    EXPECT_EQ(f.lblTotais.at("Total Suprimento")->text(), "100,00");
    EXPECT_EQ(f.lblTotais.at("Total Sangria")->text(), "30,00");
    // The balance is supplies less withdrawals: 100 - 30 = 70.
    EXPECT_EQ(f.lblTotais.at("Saldo Total")->text(), "70,00");
    QAbstractItemModel* m = f.grdRegistros->model();
    ASSERT_EQ(m->columnCount(), 13);
    const char* cabecalhos[] = {"Caixa",          "Operador",         "Turno",         "Data Movimento",
                                "Situação",       "Data Fechamento",  "Valor Venda",   "Valor Recebido",
                                "Valor Desconto", "Valor Suprimento", "Valor Sangria", "Valor Troco",
                                "Valor Saldo"};
    // The index is added to the failure text to tell which column is wrong.
    for (int i = 0; i < 13; ++i) EXPECT_EQ(m->headerData(i, Qt::Horizontal).toString(), cabecalhos[i]) << i;
    // The stored letters are shown as words: F as Fechado and A as Aberto.
    EXPECT_EQ(m->index(0, 4).data().toString(), "Fechado");
    EXPECT_EQ(m->index(1, 4).data().toString(), "Aberto");
    EXPECT_EQ(m->index(0, 9).data().toString(), "100,00");
    // The second movement has only the withdrawal, so its own balance is 0 - 30 = -30.
    EXPECT_EQ(m->index(1, 12).data().toString(), "-30,00");

    // "Resumo Dia" asks with Não preselected; Sim prints the selected row.
    msgs.Respostas = {TRespostaTripla::Sim};
    f.actResumoDia->trigger();
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Texto, "Deseja Imprimir o resumo de caixa selecionado?");
    EXPECT_EQ(msgs.Vistas[0].Padrao, "Nao");
    ASSERT_EQ(impressos.size(), 1u);
    // Each printout is kept as a list of lines, and the seventh names the operator chosen in the
    // filter.
    EXPECT_EQ(impressos[0][6], "OPERADOR........... : [TODOS]");
    f.actResumoPeriodo->trigger();  // answered Não
    // The count stays at the single printout of the daily summary, so a refusal prints nothing.
    EXPECT_EQ(impressos.size(), 1u);
}

}  // namespace
}  // namespace pdv
