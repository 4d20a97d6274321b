// The base forms on Qt: the edit form's keys, binder and close question, the
// status box, and the message boxes' Portuguese buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/aplicacao/form_basico.h"
#include "app/core/dados/mem_table.h"
#include "app/ui/form_basico_cadastro.h"
#include "app/ui/mensagens_qt.h"
#include "app/ui/nfe_mensagem_status.h"
#include "tests/app/apoio/mensagens_roteiro.h"

namespace pdv {
namespace {

using test::TMensagensRoteiro;

// A register in memory: code (digits through a mask), name, flag "S"/"N",
// kind by radio code, unit by look-up, and notes in a multi-line editor.
struct Registro : ::testing::Test {
    TMemTable mt{"mt"};
    TMemTable unidades{"unidades"};
    TMensagensRoteiro msgs;
    void SetUp() override {
        // Eleven characters hold the bare digits. The three separators of the 14-character mask
        // exist only in the editor.
        mt.AddFieldDef("CPF", TFieldType::ftString, 11);
        mt.AddFieldDef("NOME", TFieldType::ftString, 30);
        mt.AddFieldDef("ATIVO", TFieldType::ftString, 1);
        mt.AddFieldDef("TIPO", TFieldType::ftString, 1);
        mt.AddFieldDef("UND", TFieldType::ftString, 6);
        mt.CreateDataSet();
        mt.Append();
        mt.FieldByName("CPF").SetAsString("12345678909");
        mt.FieldByName("NOME").SetAsString("Ana");
        mt.FieldByName("ATIVO").SetAsString("S");
        mt.FieldByName("TIPO").SetAsString("F");
        mt.FieldByName("UND").SetAsString("KG");
        // Posting leaves the dataset browsing, the state the tests start from, and makes this row
        // the one a later Cancel returns to.
        mt.Post();
        unidades.AddFieldDef("ID", TFieldType::ftString, 6);
        unidades.AddFieldDef("NOME", TFieldType::ftString, 20);
        unidades.CreateDataSet();
        // UN is added before KG, so the combo box lists Unidade above Quilo; the test that presses
        // Up relies on this order.
        for (auto [id, nome] : {std::pair{"UN", "Unidade"}, std::pair{"KG", "Quilo"}}) {
            unidades.Append();
            unidades.FieldByName("ID").SetAsString(id);
            unidades.FieldByName("NOME").SetAsString(nome);
            unidades.Post();
        }
    }
};

// Widgets report focus only in an active window, so tests that check focus or send keys call this
// first.
void Mostrar(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
}

// A small edit form over the fixture's dataset. The editors are children of tabCadastro, which
// owns them, and are created in the order in which Enter and the initial focus visit them.
struct TfrmTeste : TfrmBasicoCadastro {
    QLineEdit* edtCPF;
    QLineEdit* edtNome;
    QCheckBox* chkAtivo;
    QRadioButton *rbFisica, *rbJuridica;
    QComboBox* cbxUnidade;
    QPlainTextEdit* mmoObs;
    TfrmTeste(TDataSet& ds, TDataSet& unidades, IMensagens& m) : TfrmBasicoCadastro(ds, nullptr, m) {
        setWindowTitle("Pessoa");
        auto* l = new QVBoxLayout(tabCadastro);
        l->addWidget(edtCPF = new QLineEdit(tabCadastro));
        l->addWidget(edtNome = new QLineEdit(tabCadastro));
        l->addWidget(chkAtivo = new QCheckBox("Ativo", tabCadastro));
        l->addWidget(rbFisica = new QRadioButton("Física", tabCadastro));
        l->addWidget(rbJuridica = new QRadioButton("Jurídica", tabCadastro));
        l->addWidget(cbxUnidade = new QComboBox(tabCadastro));
        // No field is bound to this editor; it is here to test how Enter behaves in a multi-line
        // widget.
        l->addWidget(mmoObs = new QPlainTextEdit(tabCadastro));
        Vinculos->Texto(edtCPF, "CPF", "000.000.000-00");
        Vinculos->Texto(edtNome, "NOME");
        Vinculos->Marcador(chkAtivo, "ATIVO");
        // The two buttons share one field: the checked button's code is what TIPO holds, F or J.
        Vinculos->Opcoes("TIPO", {{rbFisica, "F"}, {rbJuridica, "J"}});
        // UND stores the unit's ID while the list shows its NOME, so KG appears as Quilo.
        Vinculos->Lookup(cbxUnidade, "UND", unidades, "ID", "NOME");
    }
};

TEST_F(Registro, EditoresSeguemORegistroEDigitarPoeEmEdicao) {
    TfrmTeste f(mt, unidades, msgs);
    Mostrar(f);
    EXPECT_EQ(f.windowTitle(), "Pessoa [Alterando]");
    EXPECT_EQ(f.edtCPF->text(), "123.456.789-09");
    EXPECT_TRUE(f.chkAtivo->isChecked());
    EXPECT_TRUE(f.rbFisica->isChecked());
    EXPECT_EQ(f.cbxUnidade->currentText(), "Quilo");
    EXPECT_FALSE(f.btnRegistroSalvar->isEnabled());
    EXPECT_TRUE(f.edtCPF->hasFocus());  // the first field that takes the focus

    f.edtNome->setFocus();
    // The cursor stands after the loaded text, so Ana becomes Anata. The field is checked with the
    // focus still in the editor: each key reaches the dataset at once, the first one also starting
    // the edit.
    QTest::keyClicks(f.edtNome, "ta");
    EXPECT_EQ(mt.State(), TDataSetState::dsEdit);
    EXPECT_EQ(mt.FieldByName("NOME").AsString(), "Anata");
    EXPECT_TRUE(f.btnRegistroSalvar->isEnabled());

    f.edtCPF->setFocus();
    // Selecting everything makes the typed digits replace the old number instead of adding to a
    // mask that is already full.
    f.edtCPF->selectAll();
    QTest::keyClicks(f.edtCPF, "98765432100");
    EXPECT_EQ(mt.FieldByName("CPF").AsString(), "98765432100");  // digits only
    // Clicks on the indicator, at the left.
    QTest::mouseClick(f.chkAtivo, Qt::LeftButton, {}, QPoint(6, f.chkAtivo->height() / 2));
    EXPECT_EQ(mt.FieldByName("ATIVO").AsString(), "N");
    QTest::mouseClick(f.rbJuridica, Qt::LeftButton, {}, QPoint(6, f.rbJuridica->height() / 2));
    EXPECT_EQ(mt.FieldByName("TIPO").AsString(), "J");
    f.cbxUnidade->setFocus();
    // Up moves from Quilo to Unidade, and the field receives that row's ID, not its name.
    QTest::keyClick(f.cbxUnidade, Qt::Key_Up);
    EXPECT_EQ(mt.FieldByName("UND").AsString(), "UN");

    // The required-field check focuses the failing field's editor.
    mt.FieldByName("NOME").Clear();
    mt.FieldByName("NOME").Required = true;
    // The check hands the failing field to the callback, which focuses its editor, and then
    // throws. The focus was on the combo box until here, so the next line shows that it really
    // moved.
    EXPECT_THROW(VerificarCamposObrigatorios(mt, [&](TField& c) { f.Vinculos->Focar(c); }), EDatabaseError);
    EXPECT_TRUE(f.edtNome->hasFocus());

    // Esc is Cancelar: the changes go, the form closes.
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(mt.State(), TDataSetState::dsBrowse);
    // Cancelling brings back the posted row: the typed text, the cleared name and the other edits
    // are all dropped, and the required-field check does not stand in the way.
    EXPECT_EQ(mt.FieldByName("NOME").AsString(), "Ana");
}

TEST_F(Registro, EnterPassaAoProximoCampoSemGravar) {
    TfrmTeste f(mt, unidades, msgs);
    // The edit starts after the form is built but before it is shown, so the title checked below
    // cannot have been fixed in the constructor.
    mt.Edit();
    Mostrar(f);
    EXPECT_EQ(f.windowTitle(), "Pessoa [Novo Registro]");  // not browsing
    f.edtCPF->setFocus();
    QTest::keyClick(f.edtCPF, Qt::Key_Return);
    EXPECT_TRUE(f.edtNome->hasFocus());
    EXPECT_TRUE(f.isVisible());
    // Still editing means that Enter moved the focus without posting the record or pressing a
    // button that would.
    EXPECT_EQ(mt.State(), TDataSetState::dsEdit);
    // A multi-line editor keeps its Enter.
    f.mmoObs->setFocus();
    QTest::keyClicks(f.mmoObs, "a");
    QTest::keyClick(f.mmoObs, Qt::Key_Return);
    EXPECT_TRUE(f.mmoObs->hasFocus());
    EXPECT_EQ(f.mmoObs->toPlainText(), "a\n");
    EXPECT_TRUE(f.isVisible());
}

TEST_F(Registro, FecharComPendenciasPergunta) {
    TfrmTeste f(mt, unidades, msgs);
    Mostrar(f);
    f.edtNome->setFocus();
    QTest::keyClicks(f.edtNome, "x");
    f.close();  // Cancelar, the preselected answer: it stays open
    EXPECT_TRUE(f.isVisible());
    // Only one question was asked, and the failed close left the edit pending, so the second close
    // has to ask again.
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Registro");
    // Sim posts the record before closing, which is why the result is Accepted and the x typed
    // after Ana stays in NOME.
    msgs.Respostas = {TRespostaTripla::Sim};
    f.close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(mt.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(mt.FieldByName("NOME").AsString(), "Anax");
}

// One window starts enabled and the other disabled, to show that closing the box restores each to
// its own earlier state instead of enabling both.
TEST(StatusBox, UmaCaixaQueDevolveOsEstadosDasJanelas) {
    QWidget ativa, desabilitada;
    ativa.show();
    desabilitada.show();
    desabilitada.setEnabled(false);
    EXPECT_EQ(TfrmNfeMensagemStatus::Instancia(), nullptr);
    TfrmNfeMensagemStatus::Fechar();  // nothing shown: nothing happens

    TMensagemStatusQt status;
    status.MensagemStatus("NFC-e", "Enviando...");
    TfrmNfeMensagemStatus* box = TfrmNfeMensagemStatus::Instancia();
    ASSERT_NE(box, nullptr);
    status.MensagemStatus("SEFAZ", "Consultando o recibo...");
    // A second message reuses the box that is already shown and changes only its title and text.
    EXPECT_EQ(TfrmNfeMensagemStatus::Instancia(), box);
    EXPECT_EQ(box->windowTitle(), "SEFAZ");
    EXPECT_EQ(box->lblMensagem->text(), "Consultando o recibo...");
    EXPECT_EQ(box->size(), QSize(668, 75));
    EXPECT_EQ(box->lblMensagem->font().pixelSize(), 16);
    EXPECT_FALSE(box->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isEnabled());
    EXPECT_FALSE(ativa.isEnabled());
    // Just the window that was enabled is remembered; the one already disabled is left out, so
    // closing the box cannot enable it.
    EXPECT_EQ(box->WindowsList.size(), 1);

    // Neither Esc nor a close request takes it away.
    QTest::keyClick(box, Qt::Key_Escape);
    box->close();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(TfrmNfeMensagemStatus::Instancia(), box);

    // Only the status object's own Fechar removes the box. The instance is gone afterwards, so box
    // is not used again.
    status.Fechar();
    EXPECT_EQ(TfrmNfeMensagemStatus::Instancia(), nullptr);
    EXPECT_TRUE(ativa.isEnabled());
    EXPECT_FALSE(desabilitada.isEnabled());
}

TEST(MensagensQt, BotoesEmPortugues) {
    TMensagensQt m;
    std::vector<QString> botoes;
    QString padrao;
    // Schedules the answer to the next message box. It must be called before the blocking call,
    // whose modal loop fires the timer. clicar is copied because responder has returned by then;
    // botoes and padrao are references that live until the test ends.
    auto responder = [&](const QString& clicar) {
        QTimer::singleShot(0, [&, clicar] {
            auto* box = dynamic_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Cleared for every box, so the checks after a call see only that box's captions.
            botoes.clear();
            for (QAbstractButton* b : box->buttons()) botoes.push_back(b->text());
            padrao = box->defaultButton() ? box->defaultButton()->text() : QString();
            // The caption must match exactly, accents included, since only a click on a matching
            // button ends the blocking call.
            for (QAbstractButton* b : box->buttons())
                if (b->text() == clicar) b->click();
        });
    };
    responder("Não");
    EXPECT_FALSE(m.MsgConfirmar("Apagar", "Deseja?", TBotaoPadrao::Segundo));
    // Button order in a message box depends on the platform, so the captions are sorted before
    // comparing.
    std::sort(botoes.begin(), botoes.end());
    EXPECT_EQ(botoes, (std::vector<QString>{"Não", "Sim"}));
    EXPECT_EQ(padrao, "Não");
    // Here the first button is asked for as default, the opposite of the call above, so padrao has
    // to change from Não to Sim.
    responder("Sim");
    EXPECT_TRUE(m.MsgConfirmar("Atualizar", "Deseja?", TBotaoPadrao::Primeiro));
    EXPECT_EQ(padrao, "Sim");
    responder("Cancelar");
    // The preselected answer and the clicked one are both Cancelar; padrao below checks the
    // preselection on its own.
    EXPECT_EQ(m.MsgSimNaoCancelar("Registro", "?", TRespostaTripla::Cancelar), TRespostaTripla::Cancelar);
    EXPECT_EQ(botoes.size(), 3u);
    EXPECT_EQ(padrao, "Cancelar");
    responder("OK");
    m.MsgErro("Erro", "x");
    EXPECT_EQ(botoes, (std::vector<QString>{"OK"}));
}

}  // namespace
}  // namespace pdv
