// The issued NFC-e list and its four dialogs on Qt, offscreen, over the demo
// database, tried as an operator would: Esc, the one-line memos, the order of
// the checks on OK, the voiding tab and the list's filter and actions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QTest>

#include "app/core/fiscal/nota_eletronica.h"
#include "app/ui/nfe_enviar_email.h"
#include "app/ui/nfe_eventos.h"
#include "app/ui/nfe_inutilizar.h"
#include "app/ui/nfe_manutencao.h"
#include "platform/relogio.h"
#include "tests/app/ui/formularios_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

struct NFeFormularios : TFormulariosTeste {
    // Fixes the time at 9 March 2026, 10:00, so that what depends on the current day, such as the
    // list's initial date range, does not change with the day of the run.
    TRelogioTeste relogio{EncodeDateTime(2026, 3, 9, 10, 0, 0)};
    // Installs the clock above and must be declared after it: members are built in order and
    // destroyed in reverse, so the clock outlives its installation.
    TRelogioInstalado instalado{relogio};
    std::unique_ptr<TdtmNotaEletronica> nota;
    void SetUp() override {
        TFormulariosTeste::SetUp();
        // Built after the base SetUp, since it needs the connection and the configuration that the
        // base provides. Its messages go to the script too, so no real dialog can block the test.
        nota = std::make_unique<TdtmNotaEletronica>(dtm->ADConexaoBD, *cfg->ini);
        nota->DefinirMensagens(&msgs);
    }
    void TearDown() override {
        // It works on the base's connection, so it goes before the base takes that down.
        nota.reset();
        TFormulariosTeste::TearDown();
    }
    // Empty when no message was shown, so a missing message fails the comparison instead of
    // reading the back of an empty vector.
    std::string UltimaVista() const { return msgs.Vistas.empty() ? "" : msgs.Vistas.back().Texto; }
};

TEST_F(NFeFormularios, CancelarEscMemoAndChecks) {
    {
        // Series 1 and number 42 are shown padded to three and nine digits: 001 and 000000042.
        TfrmNfeCancelar f(nullptr, *nota, dtm->ADConexaoBD, 1, 42, msgs);
        Mostrar(f);
        EXPECT_EQ(f.windowTitle(), "Cancelar Nota Eletrônica");
        EXPECT_EQ(f.edtSerie->text(), "001");
        EXPECT_EQ(f.edtNumero->text(), "000000042");
        EXPECT_TRUE(f.edtNumero->isReadOnly());
        QTest::keyClick(&f, Qt::Key_Escape);
        EXPECT_EQ(f.result(), QDialog::Rejected);
        // Esc leaves without a question or a warning.
        EXPECT_TRUE(msgs.Vistas.empty());
    }
    TfrmNfeCancelar f(nullptr, *nota, dtm->ADConexaoBD, 1, 42, msgs);
    Mostrar(f);
    f.mmoTexto->setFocus();
    // Five characters, below the minimum of 15.
    QTest::keyClicks(f.mmoTexto, "curta");
    // Enter adds no line: it goes on to OK, whose first check refuses the text.
    QTest::keyClick(f.mmoTexto, Qt::Key_Return);
    EXPECT_EQ(f.mmoTexto->toPlainText(), "curta");
    EXPECT_EQ(UltimaVista(), "A justificativa deve ter ao menos 15 caracteres!");
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.mmoTexto->hasFocus());

    // Pasted line breaks are dropped too.
    f.mmoTexto->clear();
    // A paste does not go through the key handling, so the line breaks have to be removed
    // separately; the two words end up joined without a space.
    QApplication::clipboard()->setText("primeira\r\nsegunda");
    f.mmoTexto->paste();
    EXPECT_EQ(f.mmoTexto->toPlainText(), "primeirasegunda");

    f.mmoTexto->clear();
    // 260 characters are typed and 255 stay.
    QTest::keyClicks(f.mmoTexto, QString(260, 'x'));
    EXPECT_EQ(f.mmoTexto->toPlainText().size(), 255);
    // Emptied so that the next count shows the question alone, with no complaint about length
    // before it.
    msgs.Vistas.clear();
    f.btnOK->click();  // the question next, Não preselected: nothing is sent
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Tipo, "Confirmar");
    EXPECT_EQ(msgs.Vistas[0].Texto, "Deseja realmente cancelar a nota fiscal escolhida?");
    EXPECT_TRUE(f.isVisible());
}

TEST_F(NFeFormularios, CartaCorrecaoShowsTheLastLetterAndChecksInOrder) {
    // Two letters with sequences 1 and 2: the dialog must open with the text of the second and
    // propose 3.
    db.Exec(
        "insert into TB_NFE_EVENTO (SERIE, NUMERO, DTHR_EVENTO, TIPO, DESCRICAO, SEQUENCIA, OBSERVACAO) "
        "values "
        "(1, 42, '2026-03-01 10:00:00', 'CCE', 'Carta de Correção', 1, 'primeira correção do texto'), "
        "(1, 42, '2026-03-02 10:00:00', 'CCE', 'Carta de Correção', 2, 'segunda correção do texto')");
    TfrmNfeCartaCorrecao f(nullptr, *nota, dtm->ADConexaoBD, 1, 42, msgs);
    Mostrar(f);
    EXPECT_EQ(f.windowTitle(), "Carta de Correção da NF-e");
    EXPECT_EQ(f.mmoTexto->toPlainText(), "segunda correção do texto");
    EXPECT_EQ(f.edtSequencia->value(), 3);

    f.mmoTexto->clear();
    // Nine characters with the blanks, so too short even if they counted.
    QTest::keyClicks(f.mmoTexto, "  curta  ");
    // Wrong at the same time as the text, so that the first message proves the text is checked
    // before the sequence.
    f.edtSequencia->setValue(21);
    f.btnOK->click();
    EXPECT_EQ(UltimaVista(), "A correção deve ter ao menos 15 caracteres!");
    // Added to what is already there, which brings the text over 15 characters and leaves the
    // sequence as the only fault.
    QTest::keyClicks(f.mmoTexto, "mais texto para passar");
    f.btnOK->click();
    EXPECT_EQ(UltimaVista(),
              "Sequência da Carta de Correção não pode ser maior que 20, não é possível continuar!");
    EXPECT_TRUE(f.isVisible());
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(f.result(), QDialog::Rejected);
}

TEST_F(NFeFormularios, InutilizarListsTheVoidingsAndAsksBeforeTheChecks) {
    db.Exec(
        "insert into TB_NFE_INUTILIZACAO (DTHR_CADASTRO, ANO, NUM_INICIAL, NUM_FINAL, SERIE, PROTOCOLO, "
        "JUSTIFICATIVA) values ('2026-02-03 04:05:06', 26, 10, 12, 1, '135260000000001', 'QUEBRA DE "
        "SEQUENCIA')");
    // The list of past voidings reads through the provider passed here, so the row must be in the
    // table before the window is shown.
    TfrmNfeInutilizar f(nullptr, *nota, dtm->ADConexaoBD, buscas->dspInutilizacao, msgs);
    Mostrar(f);
    EXPECT_EQ(f.windowTitle(), "Inutilizar Numeração NF-e");
    EXPECT_EQ(f.pgcInutilizacao->currentIndex(), 0);
    EXPECT_EQ(f.pgcInutilizacao->tabText(1), "Inutilizações realizadas");
    QAbstractItemModel* m = f.grdInutilizacoes->model();
    ASSERT_EQ(m->rowCount(), 1);
    std::vector<std::string> celulas;
    // Cells are read by visual position, as the operator sees them, and not by the model's column
    // order. The formats show in the result: 04:05:06 loses its seconds, the year 26 becomes 0026
    // and number 10 becomes 000000010.
    QHeaderView* h = f.grdInutilizacoes->horizontalHeader();
    for (int c = 0; c < 7; ++c)
        celulas.push_back(m->index(0, h->logicalIndex(c)).data().toString().toStdString());
    EXPECT_EQ(celulas, (std::vector<std::string>{"03/02/2026 04:05", "0026", "000000010", "000000012", "001",
                                                 "QUEBRA DE SEQUENCIA", "135260000000001"}));
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "Data/Hora");

    // Leaves the first page on purpose, so that a return to it can be noticed.
    f.pgcInutilizacao->setCurrentIndex(1);
    QTest::keyClicks(f.edtAno, "2a6x");
    EXPECT_EQ(f.edtAno->text(), "26");  // digits only
    f.btnOK->click();                   // the question first; Não stops before any check
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Texto, "Deseja realmente inutilizar a numeração de nota fiscal informada?");
    // Still on the second page: with the answer Não, the check that would switch pages has not
    // run.
    EXPECT_EQ(f.pgcInutilizacao->currentIndex(), 1);

    // Now the question is answered Sim and the checks run. The initial number was never filled in,
    // and it is the first to be refused.
    msgs.Respostas.push_back(TRespostaTripla::Sim);
    f.btnOK->click();
    EXPECT_EQ(UltimaVista(), "Número Inicial informado inválido!");
    // The dialog goes back to the page of the faulty field, which has to be visible to hold the
    // focus.
    EXPECT_EQ(f.pgcInutilizacao->currentIndex(), 0);
    EXPECT_TRUE(f.edtNumInicial->hasFocus());
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(f.result(), QDialog::Rejected);
}

TEST_F(NFeFormularios, EnviarEmailAsksForTheAddressFirst) {
    // An address made only of blanks counts as missing.
    TfrmNFeEnviarEmail f(nullptr, *nota, 1, 42, "  ", msgs);
    Mostrar(f);
    EXPECT_EQ(f.windowTitle(), "Enviar NF-e por e-mail");
    EXPECT_EQ(f.ckbEnviarPDF->text(), "Envidar PDF anexo?");
    EXPECT_FALSE(f.ckbEnviarPDF->isChecked());
    f.btnOK->click();
    EXPECT_EQ(UltimaVista(), "Informe o e-mail do destinatário!");
    EXPECT_TRUE(f.edtEmail->hasFocus());
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_EQ(f.result(), QDialog::Rejected);
}

TEST_F(NFeFormularios, ListFiltersByDateAndOffersTheDocumentActions) {
    // Note 7 is off-line and dated on the test clock's day; note 8 is dated the day before.
    db.Exec(
        "insert into TB_NFE (SERIE, NUMERO, SITUACAO, DT_EMISSAO, TIPO_EMISSAO) values "
        "(1, 7, 'O', '2026-03-09', 9), (1, 8, 'E', '2026-03-08', 1)");
    TfrmNFeManutencao f(nullptr, msgs, *nota, dtm->ADConexaoBD);
    Mostrar(f);
    EXPECT_EQ(f.windowTitle(), "Manutenção de Notas Emitidas");
    // The list opens on the current day, so note 7 alone appears.
    EXPECT_EQ(f.grdRegistros->model()->rowCount(), 1);
    EXPECT_EQ(f.grdRegistros->model()->index(0, 2).data().toString(), "Off-Line");
    // The actions follow the selected note: one still off-line can be sent, but not e-mailed yet.
    EXPECT_TRUE(f.actEnviarOffLine->isEnabled());
    EXPECT_FALSE(f.actEnviarPorEmail->isEnabled());
    EXPECT_FALSE(f.actCadastroNovo->isVisible());
    EXPECT_EQ(f.actCadastroAlterar->text(), "Carta de Correção");
    EXPECT_EQ(f.actCadastroExcluir->text(), "Cancelar");
    QStringList menu;
    // Hidden entries and separators are skipped, so the comparison covers just what the operator
    // can choose, in order.
    for (QAction* a : f.mnuRegistros->actions().first()->menu()->actions())
        if (a->isVisible() && !a->isSeparator()) menu << a->text();
    EXPECT_EQ(menu, (QStringList{"Carta de Correção", "Cancelar", "Enviar Off-Line", "Enviar por e-mail"}));
    QStringList barra;
    for (QAction* a : f.tbrRegistros->actions())
        if (a->isVisible() && !a->isSeparator()) barra << a->text();
    EXPECT_EQ(barra,
              (QStringList{"Carta de Correção", "Cancelar", "Reimprimir", "Enviar Off-Line",
                           "Enviar por e-mail", "Consultar", "Lançar no Brivo", "Atualizar Tela", "Fechar"}));

    // Initial day 9 and final day 8: the range is refused and the focus goes to its first field.
    f.edtDataInicial->SetData(EncodeDate(2026, 3, 9));
    f.edtDataFinal->SetData(EncodeDate(2026, 3, 8));
    f.btnFiltrarPorData->click();
    EXPECT_EQ(UltimaVista(), "A data inicial não pode ser maior que a final!");
    EXPECT_TRUE(f.edtDataInicial->hasFocus());
    // With the days the right way round both limits are included, so the notes of the 8th and of
    // the 9th appear.
    f.edtDataInicial->SetData(EncodeDate(2026, 3, 8));
    f.edtDataFinal->SetData(EncodeDate(2026, 3, 9));
    f.btnFiltrarPorData->click();
    EXPECT_EQ(f.grdRegistros->model()->rowCount(), 2);
    // Note 8 comes before note 7, though its date is earlier; the number is shown in groups of
    // three.
    EXPECT_EQ(f.grdRegistros->model()->index(0, 1).data().toString(), "000.000.008");
}

}  // namespace
}  // namespace pdv
