// The three dialogs of a POS payment on Qt, offscreen, over the demo
// database, tried as an operator would: the terminal choice with OK only on
// a row, the waiting dialog's clipboard copies, and the manual entry that
// cannot be left until its five data are given.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "app/ui/mfe_aguardar_pos.h"
#include "app/ui/mfe_digitacao_pos.h"
#include "app/ui/mfe_selecionar_pos.h"
#include "tests/app/ui/formularios_teste.h"

namespace pdv {
namespace {

using namespace test;

struct MFePOSForms : TFormulariosTeste {
    TConexao& Con() { return dtm->ADConexaoBD; }
};

TEST_F(MFePOSForms, EscolhaDoTerminalSoComUmaLinha) {
    // No terminal registered: OK stays disabled, Esc gives the empty record.
    {
        // With no row there is nothing to choose, so Enter on the empty grid must leave the dialog
        // open as well.
        TfrmMFESelecionarPOS f(nullptr, Con());
        Mostrar(f);
        EXPECT_EQ(f.windowTitle(), "Selecionar POS");
        EXPECT_EQ(f.grdPOS->rowCount(), 0);
        EXPECT_FALSE(f.btnOK->isEnabled());
        QTest::keyClick(f.grdPOS, Qt::Key_Return);
        EXPECT_TRUE(f.isVisible());
    }
    NoModal<TfrmMFESelecionarPOS>([](TfrmMFESelecionarPOS& f) { QTest::keyClick(&f, Qt::Key_Escape); });
    // The escape is seen by the caller only as a record with an empty SerialPOS.
    EXPECT_EQ(TfrmMFESelecionarPOS::SelecionarPOS(nullptr, Con()).SerialPOS, "");

    // The first terminal has blanks around its texts and the second has none, so one set of rows
    // serves both the choice and the trimming.
    db.Exec(
        "insert into TB_POS (ID_POS, ID_EMPRESA, DESCRICAO, NUMERO_SERIE) values (1, 1, ' Caixa 1 ', ' S1 "
        "'), "
        "(2, 1, 'Balcao', 'S2')");
    // Each acquirer is tied to its terminal by ID_POS: 10 belongs to terminal 1 and 11 to terminal
    // 2. A mix-up of rows would show in the merchant id and the key.
    db.Exec(
        "insert into TB_ADQUIRENTE (ID_ADQUIRENTE, ID_POS, DESCRICAO, MERCHANTID, CHAVE_REQUISICAO) values "
        "(10, 1, 'Rede', ' M10 ', ' K10 '), (11, 2, 'Cielo', 'M11', 'K11')");
    {
        TfrmMFESelecionarPOS f(nullptr, Con());
        Mostrar(f);
        ASSERT_EQ(f.grdPOS->rowCount(), 2);
        EXPECT_EQ(f.grdPOS->horizontalHeaderItem(0)->text(), QString::fromUtf8("Descrição POS"));
        EXPECT_EQ(f.grdPOS->horizontalHeaderItem(1)->text(), QString::fromUtf8("Número de Série"));
        EXPECT_EQ(f.grdPOS->columnCount(), 2);
        // OK is enabled at once because the dialog opens with a row already current.
        EXPECT_TRUE(f.btnOK->isEnabled());
    }
    // The operator moves down to the second terminal and presses Enter.
    NoModal<TfrmMFESelecionarPOS>([](TfrmMFESelecionarPOS& f) {
        // One step down from the first row, 'Caixa 1', reaches 'Balcao'. The list is therefore not
        // in order of description, which would put 'Balcao' first.
        QTest::keyClick(f.grdPOS, Qt::Key_Down);
        QTest::keyClick(f.grdPOS, Qt::Key_Return);
    });
    // The record joins both tables: description, serial number and IdPOS from TB_POS, and
    // Estabelecimento (MERCHANTID), ChaveRequisicao and IdAquirente from TB_ADQUIRENTE.
    const TPOSR p = TfrmMFESelecionarPOS::SelecionarPOS(nullptr, Con());
    EXPECT_EQ(p.Descricao, "Balcao");
    EXPECT_EQ(p.SerialPOS, "S2");
    EXPECT_EQ(p.Estabelecimento, "M11");
    EXPECT_EQ(p.ChaveRequisicao, "K11");
    EXPECT_EQ(p.IdPOS, 2);
    EXPECT_EQ(p.IdAquirente, 11);
    // The first row is trimmed.
    NoModal<TfrmMFESelecionarPOS>(
        [](TfrmMFESelecionarPOS& f) { QTest::mouseClick(f.btnOK, Qt::LeftButton); });
    // OK without moving takes the first row; ' Caixa 1 ', ' S1 ' and ' M10 ' come back without
    // their blanks.
    const TPOSR q = TfrmMFESelecionarPOS::SelecionarPOS(nullptr, Con());
    EXPECT_EQ(q.Descricao, "Caixa 1");
    EXPECT_EQ(q.SerialPOS, "S1");
    EXPECT_EQ(q.Estabelecimento, "M10");
    EXPECT_TRUE(msgs.Vistas.empty());
}

TEST_F(MFePOSForms, AguardarCopiaOValorClicado) {
    {
        // The value is given with a decimal point and shown in the Brazilian format: 1234.5
        // becomes 1.234,50.
        TfrmMFEAguardarPOS f(nullptr, "Caixa 1", "SN-778", Currency::FromString("1234.5"));
        Mostrar(f);
        EXPECT_EQ(f.windowTitle(), "Aguardar venda POS");
        EXPECT_EQ(f.btnOK->text(), "Confirmar");
        EXPECT_EQ(f.btnCancelar->text(), "Cancelar");
        EXPECT_TRUE(f.lblMensagem->text().startsWith("Favor realizar o pagamento no terminal POS"));
        EXPECT_EQ(f.lblValor->text(), "1.234,50");
        // Each label with the text its click must copy. The value is copied as displayed, with
        // separators, not as a raw number.
        const struct {
            QLabel* valor;
            const char* copiado;
        } casos[] = {{f.lblTerminal, "Caixa 1"}, {f.lblNumeroSerie, "SN-778"}, {f.lblValor, "1.234,50"}};
        for (const auto& c : casos) {
            // Overwritten before each click, so that text left by the previous label cannot pass
            // for a copy.
            QGuiApplication::clipboard()->setText("antes");
            QTest::mouseClick(c.valor, Qt::LeftButton);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), c.copiado);
        }
    }
    NoModal<TfrmMFEAguardarPOS>([](TfrmMFEAguardarPOS& f) { QTest::mouseClick(f.btnOK, Qt::LeftButton); });
    // The dialog's outcome reaches the caller as a bool: Confirmar gives true here, Cancelar gives
    // false below.
    EXPECT_TRUE(TfrmMFEAguardarPOS::AguardarPOS(nullptr, "Caixa 1", "SN-778", Currency(50)));
    NoModal<TfrmMFEAguardarPOS>(
        [](TfrmMFEAguardarPOS& f) { QTest::mouseClick(f.btnCancelar, Qt::LeftButton); });
    EXPECT_FALSE(TfrmMFEAguardarPOS::AguardarPOS(nullptr, "Caixa 1", "SN-778", Currency(50)));
}

TEST_F(MFePOSForms, DigitacaoSoFechaComOsCincoDados) {
    // Gives cbxCredenciadora an entry, so that index 0 can be chosen in the third step below.
    db.Exec("insert into TB_ADQUIRENTE (ID_ADQUIRENTE, ID_POS, DESCRICAO) values (10, 1, 'Rede')");
    TPOSDigitado r;
    // Set only after the last check in the callback. An ASSERT that fails in there leaves the
    // callback alone, not the test, so the test body has to look at this flag itself.
    bool passou = false;
    NoModal<TfrmMFEDigitacaoPOS>([&](TfrmMFEDigitacaoPOS& f) {
        // hasFocus() is true only in the active window, so the focus checks below depend on this
        // activation.
        QApplication::setActiveWindow(&f);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Digitação de dados POS"));
        EXPECT_FALSE(f.btnCancelar->isVisible());
        EXPECT_EQ(f.edtValor->text(), "50,00");
        EXPECT_GT(f.cbxBandeira->count(), 0);
        // The card brands are loaded but none is preselected, so the operator has to choose one.
        EXPECT_EQ(f.cbxBandeira->currentIndex(), -1);
        // Esc and the window's close are refused.
        QTest::keyClick(&f, Qt::Key_Escape);
        EXPECT_TRUE(f.isVisible());
        // close() returns false when the window refuses its close event.
        EXPECT_FALSE(f.close());
        EXPECT_TRUE(f.isVisible());

        // Each OK names the first missing datum and focuses its field.
        const struct {
            // Fills in one more datum and keeps those of the earlier steps, so the order of the
            // table matters: each message can appear only once the fields before it are valid.
            std::function<void()> preencher;
            const char* mensagem;
            QWidget* foco;
        } passos[] = {
            {[] {}, "Campo obrigatório: Bandeira", f.cbxBandeira},
            {[&] { f.cbxBandeira->setCurrentIndex(0); }, "Campo obrigatório: Credenciadora",
             f.cbxCredenciadora},
            {[&] {
                 // The value opens as 50,00 and would pass, so it is set to zero here to bring out
                 // its own message.
                 f.cbxCredenciadora->setCurrentIndex(0);
                 Digitar(f.edtValor, "0");
             },
             "Campo obrigatório: Valor do pagamento", f.edtValor},
            {[&] { Digitar(f.edtValor, "49,90"); }, "Campo obrigatório: NSU do pagamento", f.edtNSU},
            {[&] { Digitar(f.edtNSU, "12a3-4"); }, "Campo obrigatório: Código de autorização do pagamento",
             f.edtCodigoAutorizacao},
        };
        for (const auto& p : passos) {
            SCOPED_TRACE(p.mensagem);
            p.preencher();
            // Emptied so that the single message counted below belongs to this click.
            msgs.Vistas.clear();
            QTest::mouseClick(f.btnOK, Qt::LeftButton);
            ASSERT_EQ(msgs.Vistas.size(), 1u);
            EXPECT_EQ(msgs.Vistas[0].Texto, p.mensagem);
            EXPECT_TRUE(f.isVisible());
            EXPECT_TRUE(p.foco->hasFocus());
            // Esc stays refused when part of the data is already given.
            QTest::keyClick(&f, Qt::Key_Escape);
            EXPECT_TRUE(f.isVisible());
        }
        // Digits only, at most 20; Enter moves on to the next field.
        EXPECT_EQ(f.edtNSU->text(), "1234");
        // 24 digits are typed and the first 20 stay; the last four are dropped.
        Digitar(f.edtCodigoAutorizacao, "123456789012345678901234");
        EXPECT_EQ(f.edtCodigoAutorizacao->text(), "12345678901234567890");
        f.edtNSU->setFocus();
        QTest::keyClick(f.edtNSU, Qt::Key_Return);
        EXPECT_TRUE(f.edtCodigoAutorizacao->hasFocus());
        EXPECT_TRUE(f.isVisible());
        // Set before the click, because that click closes the dialog with all five data valid.
        passou = true;
        QTest::mouseClick(f.btnOK, Qt::LeftButton);
    });
    r = TfrmMFEDigitacaoPOS::ShowDigitacaoPOS(nullptr, Con(), Currency(50));
    ASSERT_TRUE(passou);
    // The text depends on which brand is first in the list, so the test asks only that it is not
    // empty.
    EXPECT_FALSE(r.Tipo.empty());
    EXPECT_EQ(r.InstituicaoFinanceira, "Rede");
    // The typed 49,90 is returned, not the 50 passed in as the suggested value.
    EXPECT_EQ(r.ValorPagamento, Currency::FromString("49.9"));
    EXPECT_EQ(r.CodigoPagamento, "1234");
    EXPECT_EQ(r.CodigoAutorizacao, "12345678901234567890");
    // The test gives neither of these two, and they come back empty and zero.
    EXPECT_EQ(r.Bin, "");
    EXPECT_EQ(r.UltimosQuatroDigitos, 0);
}

}  // namespace
}  // namespace pdv
