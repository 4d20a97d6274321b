// The invoicing form on Qt offscreen over the demo database with one order
// and one service order of today: its settings carried from one opening to
// the next (in a temporary settings folder, never the user's), and a row
// chosen with Enter and with a double click.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/ui/fatura.h"
#include "app/ui/modelo_dataset.h"
#include "app/ui/venda_cadastro.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/mensagens_roteiro.h"
#include "tests/app/apoio/venda_roteiro.h"

namespace pdv {
namespace {

// Three tests drive the invoicing form against a database that SetUp fills with two orders and one
// service order, dated by a clock fixed at 2026-03-07. The first two build the form directly and
// destroy it before building the next, so what a later form shows of the user's choices can only
// come from the stored settings. The third opens the form from the sale screen and follows the
// chosen order into the sale's tables. Rows are read through the grid's model, and a choice
// through the dialog's result and the controller's FID and FTipoOSPedido.
struct FormFatura : test::TTerminalDemoTeste {
    // The fixed date has to match the dates in the inserts below, because the form searches for
    // today's documents as it opens. relogio is declared before instalado, which takes it by
    // reference, and so also outlives it.
    TRelogioTeste relogio{EncodeDateTime(2026, 3, 7, 14, 35, 10)};
    TRelogioInstalado instalado{relogio};
    test::TMensagensRoteiro msgs;
    // The folder lives as long as the fixture: two forms in one test share their settings, while
    // the next test gets a new fixture and starts without them.
    test::TempDir ajustes;

    void SetUp() override {
        TTerminalDemoTeste::SetUp();
        // Both formats are redirected before a form is built, since QSettings objects that already
        // exist do not pick up a new path.
        for (auto formato : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(formato, QSettings::UserScope, QString::fromStdString(ajustes.str()));
        // The totals are chosen to be told apart: the orders add up to 27.50 + 10.00 = 37.50, the
        // service order is 8.50. The grid lists 00000101 first and 00000102 second, and the tests
        // that pick a row rely on it.
        db.Exec(
            "insert into movim (xref, tipomov, cp, nfiscal, emissao, SubTotal, TotalServico, desconto, "
            "total, "
            "dataalteracao, hora, ID_Situacao) values "
            "('00000101', '010', '000002', '1001', '2026-03-07', 27.50, 0, 0, 27.50, '2026-03-07', "
            "'10:00:00', 5),"
            "('00000102', '010', '000002', '1002', '2026-03-07', 10.00, 0, 0, 10.00, '2026-03-07', "
            "'09:00:00', 5);"
            "insert into movimos (OS_ID, OS_TotalPecas, os_emissao, os_cliente, OS_DataAlteracao, "
            "OS_HoraAlteracao, OS_Situacao, OS_Orcamento, OS_Finalizada) values "
            "(7, 8.50, '2026-03-07', '000002', '2026-03-07', '12:00:00', 'T', 'Não', 'Sim')");
    }
    // Finds a column by its dataset field name, ignoring case, so the tests depend on neither
    // column order nor captions. An absent field gives -1. The cast is unchecked: the grid's model
    // has to be a TModeloDataSet.
    static int Coluna(TFrmFatura& f, const std::string& campo) {
        auto* modelo = static_cast<TModeloDataSet*>(f.grdFatura->model());
        for (int c = 0; c < modelo->columnCount(); ++c)
            if (IgualSemCaixa(modelo->Campo(c)->FieldName, campo)) return c;
        return -1;
    }
    std::string Q(const std::string& sql) { return db.Scalar(sql); }
    // The window must be active before keys are sent or focus is checked. A failed ASSERT here
    // returns from this helper only; the calling test goes on.
    static void Mostrar(QWidget& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

TEST_F(FormFatura, SettingsOfOneOpeningAreRestoredOnTheNext) {
    {
        TFrmFatura f(nullptr, dtm->ADConexaoBD, msgs);
        EXPECT_EQ(f.windowTitle(), "Faturar CFe");
        EXPECT_EQ(f.pgcFatura->tabText(0), "Pedidos");
        EXPECT_EQ(f.pgcFatura->tabText(1), "Ordem de Serviço");
        // Today's search on the active tab, FL and LC hidden, the footer.
        EXPECT_EQ(f.grdFatura->model()->rowCount(), 2);
        EXPECT_TRUE(f.grdFatura->isColumnHidden(Coluna(f, "filial")));
        EXPECT_TRUE(f.grdFatura->isColumnHidden(Coluna(f, "local")));
        EXPECT_EQ(f.grdFatura->model()->index(0, Coluna(f, "Situacao")).data().toString(), "Atendido -  EST");
        // Both orders are summed, 27.50 + 10.00, and shown with a decimal comma.
        EXPECT_EQ(f.lblRodape->text(),
                  "Registros: 2    Produtos: 37,50    Serviços: 0,00    Desconto: 0,00    Total: 37,50");
        // The date is filled with today even though its check box is off; the box governs only
        // whether the editor is enabled.
        EXPECT_EQ(f.Pedidos.edtDe->date(), QDate(2026, 3, 7));
        EXPECT_FALSE(f.Pedidos.edtDe->isEnabled());

        Mostrar(f);
        f.grdFatura->setColumnWidth(Coluna(f, "nome"), 222);
        f.grdFatura->setColumnHidden(Coluna(f, "Apelido"), true);
        // sectionResized is a signal: this emits it by hand, reporting a change from width 10 to 0
        // to whatever listens to the header, without resizing anything itself.
        f.grdFatura->horizontalHeader()->sectionResized(Coluna(f, "Apelido"), 10, 0);
        f.grdFatura->verticalHeader()->setDefaultSectionSize(31);
        // The two tabs get different filters, an end date here and a start date on OS, so that
        // settings stored under the wrong tab would show up in the checks below.
        f.Pedidos.chkAte->setChecked(true);
        f.Pedidos.edtAte->setDate(QDate(2026, 3, 3));
        f.Pedidos.edtCliente->setText("MARIA");
        f.Pedidos.chkFaturados->setChecked(true);
        f.OS.chkDe->setChecked(true);
        f.OS.edtDe->setDate(QDate(2026, 3, 1));
        f.OS.edtNumero->setText("17");
        f.pgcFatura->setCurrentIndex(1);
        EXPECT_EQ(f.grdFatura->model()->rowCount(), 0);  // the tab changed: results closed
        f.move(40, 50);
        f.resize(820, 510);
        // Focus is set after the tab change, when this field's page is the visible one. Processing
        // events then delivers the move, resize and focus before the block destroys the form.
        f.OS.edtCliente->setFocus();
        QApplication::processEvents();
    }
    // This form is not shown until Mostrar below, so the checks before that call require the
    // constructor itself to restore the settings and run the search.
    TFrmFatura f(nullptr, dtm->ADConexaoBD, msgs);
    EXPECT_EQ(f.pgcFatura->currentIndex(), 1);
    // Today's search ran on the service-order tab.
    ASSERT_EQ(f.grdFatura->model()->rowCount(), 1);
    // Service order 7 is listed although the restored number filter says 17: the search made on
    // opening does not apply that field.
    EXPECT_EQ(f.grdFatura->model()->index(0, Coluna(f, "xref")).data().toString(), "7");
    EXPECT_TRUE(f.Pedidos.chkAte->isChecked());
    EXPECT_TRUE(f.Pedidos.edtAte->isEnabled());
    EXPECT_EQ(f.Pedidos.edtAte->date(), QDate(2026, 3, 3));
    EXPECT_FALSE(f.Pedidos.chkDe->isChecked());
    EXPECT_EQ(f.Pedidos.edtCliente->text(), "MARIA");
    EXPECT_TRUE(f.Pedidos.chkFaturados->isChecked());
    EXPECT_TRUE(f.OS.chkDe->isChecked());
    EXPECT_EQ(f.OS.edtDe->date(), QDate(2026, 3, 1));
    EXPECT_EQ(f.OS.edtNumero->text(), "17");
    EXPECT_FALSE(f.OS.chkFaturados->isChecked());
    EXPECT_EQ(f.grdFatura->columnWidth(Coluna(f, "nome")), 222);
    EXPECT_TRUE(f.grdFatura->isColumnHidden(Coluna(f, "Apelido")));
    EXPECT_TRUE(f.grdFatura->isColumnHidden(Coluna(f, "filial")));
    EXPECT_EQ(f.grdFatura->verticalHeader()->defaultSectionSize(), 31);
    EXPECT_EQ(f.size(), QSize(820, 510));
    EXPECT_EQ(f.pos(), QPoint(40, 50));
    Mostrar(f);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "edtClienteOS");
    // The settings live under the original program's key.
    QSettings s("Sorvanel", "Brivo_PDV");
    // f is still open, so this value was written by the first opening. Renaming the key would
    // leave settings already stored unread.
    EXPECT_EQ(s.value("Parametros/Form/FrmFatura/edtOS").toString(), "17");
}

TEST_F(FormFatura, EnterAndDoubleClickChooseARow) {
    {
        TFrmFatura f(nullptr, dtm->ADConexaoBD, msgs);
        Mostrar(f);
        // Enter in the number field searches by number; Enter in the grid chooses.
        f.Pedidos.edtNumero->setFocus();
        // 1002 is the order's nfiscal; the choice below reports its xref, 00000102, so the two
        // must not be confused.
        QTest::keyClicks(f.Pedidos.edtNumero, "1002");
        QTest::keyClick(f.Pedidos.edtNumero, Qt::Key_Return);
        ASSERT_EQ(f.grdFatura->model()->rowCount(), 1);
        f.grdFatura->setFocus();
        QTest::keyClick(f.grdFatura, Qt::Key_Return);
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(f.Controle().FID, "00000102");
        EXPECT_EQ(f.Controle().FTipoOSPedido, "PED");
        EXPECT_TRUE(msgs.Vistas.empty());
        // Settings of this opening: empty number again for the next test step.
        f.Pedidos.edtNumero->clear();
    }
    TFrmFatura f(nullptr, dtm->ADConexaoBD, msgs);
    Mostrar(f);
    // An empty number: refused, the form stays.
    f.Pedidos.edtNumero->setFocus();
    QTest::keyClick(f.Pedidos.edtNumero, Qt::Key_Return);
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Texto, "Preencha o campo Número do Pedido!");
    EXPECT_TRUE(f.isVisible());
    // The refused search leaves today's two rows in the grid, which the double click below needs.
    ASSERT_EQ(f.grdFatura->model()->rowCount(), 2);
    // visualRect answers in viewport coordinates, so the clicks go to the viewport and not to the
    // grid. Row 1 is the second order, which tells this choice apart from a default first row.
    const QRect r = f.grdFatura->visualRect(f.grdFatura->model()->index(1, Coluna(f, "Numero")));
    // A double click on a widget reaches it as a press, a release and the double click.
    QTest::mouseClick(f.grdFatura->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(f.result(), QDialog::Rejected);
    QTest::mouseDClick(f.grdFatura->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.Controle().FID, "00000102");

    // "Fe&char" chooses nothing.
    TFrmFatura g(nullptr, dtm->ADConexaoBD, msgs);
    Mostrar(g);
    g.btnFechar->click();
    // Rejected is also the result a dialog starts with, so the empty identifiers on the next line
    // are what show that no row was taken.
    EXPECT_EQ(g.result(), QDialog::Rejected);
    EXPECT_EQ(g.Controle().FID + g.Controle().FTipoOSPedido, "");
}

TEST_F(FormFatura, F6OnTheSaleScreenTakesTheChosenOrderOver) {
    db.Exec(
        "insert into movimmater (xref, item, codigo, qtde, unitarioliquido, DescontoItem, ItemSaida) values "
        "('00000101', 1, '10002', 2, 4.50, 0.50, 'M')");
    DefinirMensagens(&msgs);
    test::TModulosRoteiro m;
    test::TStatusRoteiro status;
    TfrmVendaCadastro v(nullptr, m.Modulos(), *cfg->ini, msgs, status);
    v.Controle().Iniciar();
    Mostrar(v);
    QTest::keyClick(&v, Qt::Key_F2);
    ASSERT_TRUE(v.Acao("ActFaturarPedido")->isEnabled());
    bool visto = false;
    // The timer is queued before F6 because that key press blocks in the form's modal loop, and
    // only inside that loop can the lambda run. visto shows that it ran to its end.
    QTimer::singleShot(0, [&] {
        auto* f = dynamic_cast<TFrmFatura*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Controle().FNumeroCFE, 1);
        ASSERT_EQ(f->grdFatura->model()->rowCount(), 2);
        f->grdFatura->setFocus();
        QTest::keyClick(f->grdFatura, Qt::Key_Return);
        visto = true;
    });
    QTest::keyClick(&v, Qt::Key_F6);
    EXPECT_TRUE(visto);
    // The item inserted above arrives with its quantity of 2 and discount of 0.50 unchanged, and
    // carries the order's xref.
    EXPECT_EQ(
        Q("select concat_ws('|', CodigoBrivo, QUANTIDADE, VL_DESCONTO_RATEIO, PedOsXREF) from TB_NFE_ITEM"),
        "10002|2.0000|0.50|00000101");
    EXPECT_EQ(Q("select concat_ws('|', TIPOFATUR, XREF) from TB_NFE_RELAC"), "P|00000101");
    EXPECT_EQ(v.lblMensagem->text().toStdString(), "JOÃO DA CONCEIÇÃO");
    // The message handler is process-wide while msgs belongs to the fixture, so the pointer is
    // cleared before msgs is destroyed.
    DefinirMensagens(nullptr);
}

}  // namespace
}  // namespace pdv
