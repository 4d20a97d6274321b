// The three TEF windows on Qt, offscreen, as an operator meets them: the
// message window's Esc and close rules, the menu's three outcomes and the
// field entry's key filter, length limits and minimum-length message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "app/ui/tef_aguardar.h"
#include "app/ui/tef_menu.h"
#include "app/ui/tef_obtercampo.h"
#include "tests/app/apoio/mensagens_roteiro.h"
#include "tests/app/ui/formularios_teste.h"

namespace pdv {
namespace {

using test::NoModal;

// Lets a window close fully before a check. processEvents leaves DeferredDelete events alone here,
// so they are sent explicitly; otherwise a window released through deleteLater would still seem to
// exist. Several rounds cover events that post further events.
void Esperar() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Types one character as the keyboard sends it (QTest types ASCII only).
void Caractere(QWidget* w, const QString& c) {
    // The key code is unknown and the character travels as the event's text, so a key filter has
    // to look at the text to judge it. sendEvent delivers at once, which lets the events live on
    // the stack.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, c);
    QApplication::sendEvent(w, &release);
}

// The steps share one static window and its cancelled flag, so each step starts from the state the
// previous one left.
TEST(TEFJanelas, MessageWindowClosesOnEscOnlyWhileAllowed) {
    TfrmTEFAguardar::ShowAguardar("AGUARDE A SENHA");
    TfrmTEFAguardar* j = TfrmTEFAguardar::Instancia();
    ASSERT_NE(j, nullptr);
    EXPECT_TRUE(j->isVisible());
    EXPECT_EQ(j->windowTitle(), "Mensagem TEF");
    EXPECT_EQ(j->lblMensagem->text(), "AGUARDE A SENHA");
    EXPECT_EQ(j->lblCancelar->text(), "");
    // One window: a second message goes into it.
    TfrmTEFAguardar::ShowAguardar("RETIRE O CARTAO");
    EXPECT_EQ(TfrmTEFAguardar::Instancia(), j);
    EXPECT_EQ(j->lblMensagem->text(), "RETIRE O CARTAO");

    // Esc and every close request are refused.
    QTest::keyClick(j, Qt::Key_Escape);
    // Gives a wrongly accepted Esc time to destroy the window, so the next check would notice it.
    Esperar();
    EXPECT_EQ(TfrmTEFAguardar::Instancia(), j);
    j->close();
    Esperar();
    EXPECT_TRUE(j->isVisible());
    EXPECT_FALSE(TfrmTEFAguardar::Cancelado());

    // "OPERACAO NAO PERMITIDA" in any letter case allows Esc, and says so.
    j->SetMensagem("Operacao Nao Permitida");
    EXPECT_EQ(j->lblCancelar->text(), "Pressione ESC para cancelar   ");
    // The permission can also be switched without a new message, and the hint text follows it both
    // ways.
    j->SetPermiteCancelar(false);
    EXPECT_EQ(j->lblCancelar->text(), "");
    j->SetPermiteCancelar(true);
    QTest::keyClick(j, Qt::Key_Escape);
    Esperar();
    // The window is gone after the accepted Esc, so j must not be used from here on. Cancelado
    // still answers true without a window, which lets the waiting code learn why it closed.
    EXPECT_EQ(TfrmTEFAguardar::Instancia(), nullptr);
    EXPECT_TRUE(TfrmTEFAguardar::Cancelado());

    // A new window starts without cancelling; FecharAguardar closes it.
    TTEFAguardarQt nucleo;
    // The wrapper works on the same static window. Showing a message again clears the cancelled
    // flag left by the Esc above.
    nucleo.ShowAguardar("PROCESSANDO");
    EXPECT_TRUE(nucleo.Exibindo());
    EXPECT_FALSE(nucleo.Cancelado());
    EXPECT_EQ(TfrmTEFAguardar::Instancia()->lblCancelar->text(), "");
    nucleo.FecharAguardar();
    EXPECT_FALSE(nucleo.Exibindo());
    nucleo.FecharAguardar();  // nothing shown: nothing happens
}

TEST(TEFJanelas, MenuOkRetryAndCancel) {
    const std::vector<std::string> opcoes = {"1:Credito", "2:Debito", "3:Voucher"};
    // The lambda is handed over before Executar because Executar returns only once the dialog has
    // closed; the same holds for each dialog below.
    NoModal<TfrmTEFExibeMenu>([](TfrmTEFExibeMenu& m) {
        EXPECT_EQ(m.windowTitle(), "Menu");
        EXPECT_EQ(m.pnlTitulo->text(), "Selecione a forma");
        EXPECT_EQ(m.lstOpcoes->count(), 3);
        EXPECT_EQ(m.lstOpcoes->currentRow(), 0);
        EXPECT_EQ(m.focusWidget(), m.lstOpcoes);
        // The selection moves from row 0 to row 1, so Ok returns index 1, the zero-based position
        // of "2:Debito" and not the number in its text.
        QTest::keyClick(m.lstOpcoes, Qt::Key_Down);
        QTest::mouseClick(m.btnOk, Qt::LeftButton);
    });
    int indice = -1;
    EXPECT_EQ(TfrmTEFExibeMenu::Executar(nullptr, "Selecione a forma", opcoes, indice),
              TResultadoDialogoTEF::Ok);
    EXPECT_EQ(indice, 1);

    NoModal<TfrmTEFExibeMenu>([](TfrmTEFExibeMenu& m) { QTest::mouseClick(m.btnReTentar, Qt::LeftButton); });
    // 7 is no valid row of a three-line menu, so finding it again afterwards shows that retry and
    // cancel leave indice unwritten.
    indice = 7;
    EXPECT_EQ(TfrmTEFExibeMenu::Executar(nullptr, "Selecione", opcoes, indice),
              TResultadoDialogoTEF::ReTentar);
    EXPECT_EQ(indice, 7);
    NoModal<TfrmTEFExibeMenu>([](TfrmTEFExibeMenu& m) { QTest::mouseClick(m.btnCancelar, Qt::LeftButton); });
    EXPECT_EQ(TfrmTEFExibeMenu::Executar(nullptr, "Selecione", opcoes, indice),
              TResultadoDialogoTEF::Cancelar);
    NoModal<TfrmTEFExibeMenu>([](TfrmTEFExibeMenu& m) { QTest::keyClick(m.lstOpcoes, Qt::Key_Escape); });
    EXPECT_EQ(TfrmTEFExibeMenu::Executar(nullptr, "Selecione", opcoes, indice),
              TResultadoDialogoTEF::Cancelar);
    EXPECT_EQ(indice, 7);
}

TEST(TEFJanelas, FieldEntryFiltersKeysAndKeepsItsLengths) {
    test::TMensagensRoteiro msgs;
    // The global pointer refers to a local object, so the last line of the test has to clear it
    // again.
    DefinirMensagens(&msgs);

    // An amount: starts at "0,00", takes digits and "," only.
    TRegrasObterCampo valor;
    valor.Operacao = TVIVaTEFDCliSiTefOperacaoCampo::tcDouble;
    NoModal<TfrmObterCampo>([](TfrmObterCampo& f) {
        EXPECT_EQ(f.windowTitle(), "Obter Campo");
        EXPECT_EQ(f.pnlTitulo->text(), "Valor do saque");
        EXPECT_EQ(f.edtResposta->text(), "0,00");
        EXPECT_EQ(f.focusWidget(), f.edtResposta);
        // With the whole text selected the first digit typed replaces "0,00" instead of being
        // added to it.
        f.edtResposta->selectAll();
        // The letters and the dot are dropped, leaving 1, 2, comma, 5 and 0. The dot is not turned
        // into a comma in this dialog.
        QTest::keyClicks(f.edtResposta, "1a2.b,5x0");
        EXPECT_EQ(f.edtResposta->text(), "12,50");
        QTest::keyClick(f.edtResposta, Qt::Key_Return);
    });
    // An amount field ignores the incoming value: the dialog opens with "0,00" and not "99", and
    // Ok then overwrites it.
    std::string resposta = "99";
    EXPECT_EQ(TfrmObterCampo::Executar(nullptr, "Valor do saque", valor, resposta), TResultadoDialogoTEF::Ok);
    EXPECT_EQ(resposta, "12,50");

    // At its maximum of 4 only Backspace and Enter pass; below the minimum
    // of 3 Ok shows the message and the entry stays.
    TRegrasObterCampo senha;
    senha.TamanhoMinimo = 3;
    senha.TamanhoMaximo = 4;
    NoModal<TfrmObterCampo>([&msgs](TfrmObterCampo& f) {
        EXPECT_EQ(f.edtResposta->text(), "ab");
        // "ab" has two characters, one below the minimum, so Ok leaves the dialog open for
        // correction.
        QTest::mouseClick(f.btnOk, Qt::LeftButton);
        ASSERT_EQ(msgs.Vistas.size(), 1u);
        EXPECT_EQ(msgs.Vistas[0].Texto, "O Tamanho Mínimo para este campo e: 3");
        EXPECT_TRUE(f.isVisible());
        // Puts the cursor at the end without a selection, so "cd" is added to "ab" and does not
        // replace it.
        f.edtResposta->end(false);
        QTest::keyClicks(f.edtResposta, "cd");
        // "abcd" already fills the four places, so the accented letter is refused for length.
        // After the Backspace below another accented letter does fit, which shows that it is not
        // refused for its kind.
        Caractere(f.edtResposta, QString::fromUtf8("é"));
        EXPECT_EQ(f.edtResposta->text(), "abcd");
        QTest::keyClick(f.edtResposta, Qt::Key_Backspace);
        Caractere(f.edtResposta, QString::fromUtf8("ç"));
        // Length is counted in characters: this text takes five bytes in UTF-8 and still fits the
        // maximum of 4.
        EXPECT_EQ(f.edtResposta->text(), "abcç");
        QTest::keyClick(f.edtResposta, Qt::Key_Return);
    });
    // Unlike the amount, a plain field opens with the incoming value, which the first check in the
    // lambda above confirms.
    resposta = "ab";
    EXPECT_EQ(TfrmObterCampo::Executar(nullptr, "Senha", senha, resposta), TResultadoDialogoTEF::Ok);
    EXPECT_EQ(resposta, "abcç");

    NoModal<TfrmObterCampo>([](TfrmObterCampo& f) { QTest::mouseClick(f.btnReTentar, Qt::LeftButton); });
    EXPECT_EQ(TfrmObterCampo::Executar(nullptr, "Senha", senha, resposta), TResultadoDialogoTEF::ReTentar);
    NoModal<TfrmObterCampo>([](TfrmObterCampo& f) { QTest::keyClick(f.edtResposta, Qt::Key_Escape); });
    EXPECT_EQ(TfrmObterCampo::Executar(nullptr, "Senha", senha, resposta), TResultadoDialogoTEF::Cancelar);
    EXPECT_EQ(resposta, "abcç");
    // Cleared while msgs still exists.
    DefinirMensagens(nullptr);
}

}  // namespace
}  // namespace pdv
