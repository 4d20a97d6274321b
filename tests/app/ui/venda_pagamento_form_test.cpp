// The payment wizard on Qt, offscreen, over the demo database, as a new user
// meets it: the buttons of the first and last pages, Next through the
// checks, F1 with an amount on the payment page, Esc on a page and while
// the sale is being issued.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/core/tef/datamodule_tef.h"
#include "app/ui/tef_aguardar.h"
#include "app/ui/venda_cadastro.h"
#include "app/ui/venda_pagamento.h"
#include "tests/app/apoio/venda_pagamento_teste.h"
#include "tests/app/apoio/venda_roteiro.h"
#include "tests/tef/tefd_biblioteca_apoio.h"

namespace pdv {
namespace {

// Fixture joining the payment base with the wizard form. The form works on the base's *w and msgs,
// so TearDown destroys it while both still exist.
struct VendaPagamentoForm : ::testing::Test, test::VendaPagamentoBase {
    std::unique_ptr<TfrmVendaPagamento> f;
    void SetUp() override { Preparar(); }
    // Builds the payment logic on the subtotal page, opens the city table and then puts the form
    // on top. The tests later pick a city in cbxCidade by its code, so the table is opened before
    // the form is built.
    TfrmVendaPagamento& Abrir() {
        Assistente(TPaginaPagamento::pageSubTotal);
        w->cdsCidades.Open();
        f = std::make_unique<TfrmVendaPagamento>(nullptr, *w, msgs);
        f->show();
        QApplication::setActiveWindow(f.get());
        // An EXPECT, because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.get()));
        return *f;
    }
    // Opened and walked to the payment page.
    TfrmVendaPagamento& AbrirNoPagamento() {
        // This local w is the form and hides the base's w, the logic behind it. The tests below
        // use the name in the same way.
        TfrmVendaPagamento& w = Abrir();
        w.next();
        // Next refuses to leave the customer page without a city, so one is chosen on the way.
        w.cbxCidade->setCurrentIndex(w.cbxCidade->findData(2304400));
        w.next();
        w.next();
        // A failure here does not stop the caller, so tests that depend on the page check it again
        // with an ASSERT.
        EXPECT_EQ(w.currentPage(), w.pageFormasPagamento);
        return w;
    }
    void TearDown() override { f.reset(); }
    bool Mostra(QWizard::WizardButton b) { return f->button(b)->isVisible(); }
    // Lists the texts of the visible buttons in the fixed order of the loop, not in screen order.
    // Help is included so that its appearance would break the comparisons.
    std::vector<std::string> Botoes() {
        std::vector<std::string> r;
        for (auto b : {QWizard::BackButton, QWizard::NextButton, QWizard::FinishButton, QWizard::CancelButton,
                       QWizard::HelpButton})
            if (Mostra(b)) r.push_back(f->button(b)->text().toStdString());
        return r;
    }
    // Empty lines are kept, so the comparison also covers the layout of the change slip.
    std::vector<std::string> LinhasTroco() {
        std::vector<std::string> r;
        for (int i = 0; i < f->lstDescricaoTroco->count(); ++i)
            r.push_back(f->lstDescricaoTroco->item(i)->text().toStdString());
        return r;
    }
};

TEST_F(VendaPagamentoForm, NextThroughThePagesAndF1FinishesTheSale) {
    TfrmVendaPagamento& w = Abrir();
    EXPECT_EQ(w.windowTitle(), "Fechar Venda");
    EXPECT_EQ(w.currentPage(), w.pageSubTotal);
    EXPECT_EQ(Botoes(), (std::vector<std::string>{"&Próximo >", "Cancelar"}));
    EXPECT_EQ(w.lblValorTotal->text(), "87,35");
    // An ASSERT, because the next line indexes the list.
    ASSERT_EQ(w.btnFormasPagamento.size(), 3u);
    EXPECT_EQ(w.btnFormasPagamento[0]->text(), "F1 - DINHEIRO");

    w.next();
    EXPECT_EQ(w.currentPage(), w.pageCliente);
    EXPECT_EQ(Botoes(), (std::vector<std::string>{"< &Voltar", "&Próximo >", "Cancelar"}));
    // The city first.
    w.next();
    // A refused Next shows its message, puts the focus on the field at fault and stays on the
    // page.
    EXPECT_EQ(w.currentPage(), w.pageCliente);
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Texto, "Selecione a cidade!");
    EXPECT_TRUE(w.cbxCidade->hasFocus());
    // Selected by the code held as item data, which is also what DEST_CIDADE receives at the end
    // of this test.
    w.cbxCidade->setCurrentIndex(w.cbxCidade->findData(3550308));
    QTest::keyClicks(w.edtCnpjCpf, "31804625078");
    w.next();
    EXPECT_EQ(w.currentPage(), w.pageVendedor);
    EXPECT_EQ(w.listVendedor->currentText(), "VENDEDOR PADRÃO");
    w.next();
    EXPECT_EQ(w.currentPage(), w.pageFormasPagamento);
    // The amount field is filled with what remains to be paid, so an exact payment needs no
    // typing.
    EXPECT_EQ(w.edtValorPagamento->text(), "87,35");
    EXPECT_EQ(w.edtValorRestante->text(), "87,35");

    // Leaving the page unpaid is refused.
    msgs.Vistas.clear();
    w.next();
    EXPECT_EQ(w.currentPage(), w.pageFormasPagamento);
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Texto, "Total pago informado é inferior ao valor total da nota!");

    // F1 with 100,00: cash, change 12,65, the sale finished.
    msgs.Vistas.clear();
    w.edtValorPagamento->setFocus();
    // Selecting the text first lets the typed amount replace the proposed 87,35.
    w.edtValorPagamento->selectAll();
    QTest::keyClicks(w.edtValorPagamento, "100,00");
    // The method key takes the amount in the field. As 100,00 covers the total, the wizard goes on
    // by itself to the last page and issues the sale, without Next or Finish.
    QTest::keyClick(w.edtValorPagamento, Qt::Key_F1);
    EXPECT_TRUE(msgs.Vistas.empty()) << UltimaMensagem();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.currentPage(), w.pageFinalizar);
    // The payment row keeps the amount handed over, and the change is held apart: 100.00 - 87.35 =
    // 12.65.
    EXPECT_EQ(Pagamentos(), "1=100.00");
    EXPECT_EQ(Troco(), "12.65");
    // The change is split from the largest value down: 10 + 2 + 0.50 + 0.10 + 0.05 = 12.65.
    EXPECT_EQ(LinhasTroco(),
              (std::vector<std::string>{"**** DEMONSTRATIVO DE TROCO ****", "", "1 Cédula de Dez Reais",
                                        "1 Cédula de Dois Reais", "1 Moeda de Cinquenta Centavos",
                                        "1 Moeda de Dez Centavos", "1 Moeda de Cinco Centavos"}));
    EXPECT_EQ(w.pnlMensagemStatusNFe->text(), "Terminado.TryFinally");
    // Comparing the whole list also proves that the sale was sent just once.
    EXPECT_EQ(fiscal.Chamadas, std::vector<std::string>{"EnviarNFCe 2 1"});
    EXPECT_EQ(exportacao.Vezes, 1);
    EXPECT_EQ(db.Scalar("select concat(DEST_CIDADE, ' ', DEST_CNPJ_CPF) from TB_NFE"), "3550308 31804625078");
}

TEST_F(VendaPagamentoForm, EscOnAPageCancelsTheSalesPayments) {
    TfrmVendaPagamento& w = Abrir();
    w.next();
    // A method key off the payment page only tells TEF.
    QTest::keyClick(w.edtNome, Qt::Key_F2);
    // F2 on the customer page changes the TEF state and adds no payment row.
    EXPECT_EQ(tef.Estado, TEstadoEcfSimulado::tpsPagamento);
    EXPECT_EQ(Pagamentos(), "");
    // Put in directly so that Esc has a stored payment to remove.
    db.Exec("insert into TB_NFE_PAGAMENTO (SERIE, NUMERO, FORMA_PAGAMENTO, VALOR) values (2, 1, 1, 5.00)");
    QTest::keyClick(w.edtNome, Qt::Key_Escape);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(Pagamentos(), "");
    // Cancelling also takes TEF back to the sale state, and the pending transactions are cancelled
    // once.
    EXPECT_EQ(tef.Estado, TEstadoEcfSimulado::tpsVenda);
    EXPECT_EQ(tef.Chamadas, std::vector<std::string>{"CancelarTransacoesPendentes"});
}

TEST_F(VendaPagamentoForm, EscAndCancelDuringFinishingDoNothing) {
    TfrmVendaPagamento& w = AbrirNoPagamento();
    ASSERT_EQ(w.currentPage(), w.pageFormasPagamento);
    bool cancelDesabilitado = false;
    // This hook runs inside the sending, so its keys and close requests arrive while the sale is
    // still being issued. It refers to locals of the test and must not be called after they are
    // gone.
    fiscal.Enviar = [&](int, int) {
        cancelDesabilitado = !w.button(QWizard::CancelButton)->isEnabled();
        QTest::keyClick(&w, Qt::Key_Escape);
        w.reject();
        w.close();  // the window's close button
        QTest::keyClick(&w, Qt::Key_F1);
        EXPECT_TRUE(w.isVisible());
        // The failure makes the sending end badly, so the rest of the test can check that the
        // operator gets the last page back with the buttons enabled again.
        throw std::runtime_error("Serviço Paralisado Momentaneamente");
    };
    w.edtValorPagamento->setFocus();
    // The proposed amount is the full total, so this one key pays and starts the finishing.
    QTest::keyClick(w.edtValorPagamento, Qt::Key_F1);
    EXPECT_TRUE(cancelDesabilitado);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.currentPage(), w.pageFinalizar);
    EXPECT_EQ(Botoes(), (std::vector<std::string>{"< &Voltar", "&Finalizar", "Cancelar"}));
    EXPECT_TRUE(w.button(QWizard::CancelButton)->isEnabled());
    EXPECT_TRUE(w.button(QWizard::FinishButton)->isEnabled());
    EXPECT_EQ(UltimaMensagem(), "Serviço Paralisado Momentaneamente");
    EXPECT_EQ(w.pnlMensagemStatusNFe->text(), "Terminado.TryFinally");
    // One call proves that the F1 pressed during the sending did not start a second one.
    EXPECT_EQ(fiscal.Chamadas.size(), 1u);
    // The payment survives the failed sending, so a retry does not ask for it again. The empty TEF
    // list below shows that the refused Esc cancelled nothing.
    EXPECT_EQ(Pagamentos(), "1=87.35");
    EXPECT_TRUE(tef.Chamadas.empty());

    // Finish again, by its button.
    fiscal.Enviar = nullptr;
    // With the hook removed the sending succeeds, and the retry closes the wizard and exports
    // once.
    w.button(QWizard::FinishButton)->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(exportacao.Vezes, 1);
}

TEST_F(VendaPagamentoForm, IniciarPagamentoShowsTheWizardModally) {
    TPessoaRecord cliente;
    cliente.GetPessoaById(2);
    bool visto = false;
    QTimer timer;
    // IniciarPagamento blocks until the wizard closes, so the checks run from a timer started
    // beforehand.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        TfrmVendaPagamento* w = nullptr;
        // The form is created inside the call and no pointer to it is given out, so it is searched
        // for among the top-level windows. Until it is visible the timer simply tries again.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<TfrmVendaPagamento*>(t); f && f->isVisible()) w = f;
        if (!w) return;
        timer.stop();
        // The running payment can be reached through this function while the wizard is shown, and
        // it is null again after the call.
        visto = VendaPagamentoEmExibicao() == &w->Controle() && w->isModal();
        EXPECT_EQ(w->edtNome->text().toStdString(), "JOÃO DA CONCEIÇÃO");
        EXPECT_GT(w->cbxCidade->count(), 1);
        // Ends the blocking call; without it the test would hang. The call then returns false.
        w->reject();
    });
    timer.start(10);
    EXPECT_FALSE(
        TfrmVendaPagamento::IniciarPagamento(nullptr, *nfe, *pagto, cliente, Servicos(), msgs, statusBox));
    EXPECT_TRUE(visto);
    EXPECT_EQ(VendaPagamentoEmExibicao(), nullptr);
    EXPECT_EQ(tef.Estado, TEstadoEcfSimulado::tpsVenda);
    // The customer is written to the sale even though the payment was cancelled.
    EXPECT_EQ(db.Scalar("select ID_PESSOA from TB_NFE"), "2");
}

// A card paid through the simulated manager, with the sale screen open
// behind the wizard: while the component waits, keys and clicks sent to the
// screen and to the wizard (a queued keystroke too) change nothing, and Esc
// on the message window still ends the wait.
TEST_F(VendaPagamentoForm, DuringACardPaymentOnlyTheMessageWindowTakesInput) {
    namespace fs = std::filesystem;
    // Stored before the TEF module is configured further down.
    db.Exec("update TB_CONFIGURACAO set TEF_TIPO = 'gpTefDial'");
    test::TModulosRoteiro m;
    test::TStatusRoteiro status;
    TfrmVendaCadastro tela(nullptr, m.Modulos(), *cfg->ini, msgs, status);
    tela.Controle().Iniciar();
    tela.show();
    // The entry field is visible only with a sale open, so this confirms that the screen has taken
    // up the prepared sale.
    ASSERT_TRUE(tela.edtDigitacao->isVisible());

    TTEFAguardarQt janela;
    // A global pointer to a local object, cleared again after the payment.
    DefinirTEFAguardar(&janela);
    TdtmTef modulo(dtm->ADConexaoBD, *cfg->ini);
    modulo.DefinirMensagens(&msgs);
    // The component's wait runs this callback. Without it no events would be handled meanwhile,
    // and neither the timer below nor the Esc could get through.
    modulo.ProcessarMensagens = [] { QCoreApplication::processEvents(); };
    const TVIVaTEFDClass& c = *modulo.VIVaTEFD1.TEFDial();
    // The request and response folders must exist before the manager and the component exchange
    // files in them.
    for (const std::string& n : {c.ArqReq(), c.ArqResp()}) fs::create_directories(fs::path(n).parent_path());
    const std::string diario = PathApp() + "dial.diario";
    // The manager runs as a separate process on the component's own file paths, so the two meet as
    // they would on a real terminal.
    test::TProcessoTeste gerenciador({"python3",        PDV_SIM_DIR "/tef/gerenciador_simulado.py",
                                      "--req",          c.ArqReq(),
                                      "--resp",         c.ArqResp(),
                                      "--sts",          c.ArqSTS(),
                                      "--tmp",          c.ArqTmp(),
                                      "--diario",       diario,
                                      "--cenario",      "lenta",
                                      "--atraso",       "20",
                                      "--tempo-maximo", "60",
                                      "--pid",          diario + ".pid"});
    // Waits for the pid file as the sign that the manager is running, for at most 600 x 50 ms, or
    // 30 seconds.
    for (int i = 0; i < 600 && !fs::exists(diario + ".pid"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    modulo.ConfigurarTEF();
    tef.Modelo = TVIVaTEFDTipo::gpTefDial;
    // Passes the wizard's card request on to the real module. The amount of 10 is fixed and does
    // not come from the wizard.
    tef.Resposta = [&] { return modulo.CRT(Currency(10), "03", "1", 0); };

    TfrmVendaPagamento& w = AbrirNoPagamento();
    ASSERT_EQ(w.currentPage(), w.pageFormasPagamento);
    const std::string vendas = db.Scalar("select count(*) from TB_NFE");

    bool atacou = false, esc = false;
    // The timer works in two phases: its first tick sends the stray input, and later ticks wait
    // until the message window allows Esc.
    QTimer durante;
    QObject::connect(&durante, &QTimer::timeout, [&] {
        if (!atacou) {
            // Set before the input is sent, so a tick that arrives during the delivery cannot send
            // it twice.
            atacou = true;
            QTest::keyClicks(tela.edtDigitacao, "5");
            QTest::keyClick(&tela, Qt::Key_F2);
            QTest::mouseClick(tela.edtDigitacao, Qt::LeftButton);
            QTest::keyClick(w.edtValorPagamento, Qt::Key_F1);
            QTest::mouseClick(w.button(QWizard::CancelButton), Qt::LeftButton);
            // A posted event waits in the queue and is delivered later, unlike the direct keys
            // above. Qt takes ownership of it, so it must be allocated with new.
            QCoreApplication::postEvent(tela.edtDigitacao,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7"));
            return;
        }
        TfrmTEFAguardar* j = TfrmTEFAguardar::Instancia();
        // The hint is filled only while Esc is allowed; pressed earlier, the key would be refused
        // and the wait would go on.
        if (j && !j->lblCancelar->text().isEmpty()) {
            durante.stop();
            esc = true;
            QTest::keyClick(j, Qt::Key_Escape);
        }
    });
    // Started before the click, because the click does not return until the card payment is over.
    durante.start(50);
    w.edtValorPagamento->setFocus();
    ASSERT_TRUE(w.btnFormasPagamento[1]->text().startsWith("F2 - CART"));
    QTest::mouseClick(w.btnFormasPagamento[1], Qt::LeftButton);
    // Delivers whatever is still queued, so a keystroke that was merely delayed would show up in
    // the checks below.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    DefinirTEFAguardar(nullptr);

    EXPECT_TRUE(atacou);
    EXPECT_TRUE(esc);
    // The manager's journal proves that the request went out, so the wait was a real one.
    EXPECT_NE(test::ReadFile(diario).find("REQ CRT "), std::string::npos) << test::ReadFile(diario);
    // The interrupted wait finds no answer.
    EXPECT_EQ(UltimaMensagem(), "Arquivo: \r\n" + c.ArqResp() + "\r\nnão encontrado");
    EXPECT_EQ(TfrmTEFAguardar::Instancia(), nullptr);
    EXPECT_EQ(tela.edtDigitacao->text(), "");
    // F2 on the sale screen would have asked for the payment; no call means that it was held back.
    EXPECT_EQ(m.Pagamento.Chamadas, 0);
    EXPECT_EQ(db.Scalar("select count(*) from TB_NFE"), vendas);
    // Neither the F1 pressed during the wait nor the interrupted card left a payment row.
    EXPECT_EQ(Pagamentos(), "");
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.currentPage(), w.pageFormasPagamento);
    EXPECT_TRUE(w.edtValorPagamento->hasFocus());
    // Free again once the payment is over.
    QTest::keyClicks(tela.edtDigitacao, "5");
    // Just the new "5" is there: the earlier "5" and the queued "7" were dropped, not held over.
    EXPECT_EQ(tela.edtDigitacao->text(), "5");
}

}  // namespace
}  // namespace pdv
