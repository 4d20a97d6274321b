// The register forms on Qt, offscreen, over the demo database: one generic
// list/edit pair used through its widgets, the company, product and terminal
// forms opened from the main window and saved, and the certificate chooser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "app/ui/certificado_selecao.h"
#include "app/ui/empresa_cadastro.h"
#include "app/ui/empresa_configuracao.h"
#include "app/ui/principal.h"
#include "app/ui/produto_cadastro.h"
#include "app/ui/registro_cadastro.h"
#include "tests/app/apoio/cadastro_teste.h"
#include "tests/app/ui/formularios_teste.h"

namespace pdv {
namespace {

using test::Digitar;
using test::Mostrar;
using test::NoModal;

using Formularios = test::TFormulariosTeste;

// The handler for each edit form is set up before the action is triggered, because trigger()
// returns only after the modal form has closed. The handler must therefore close the form itself,
// here by a successful save.
TEST_F(Formularios, ListaEEdicaoGenericasCriamEditamEApagam) {
    TfrmOperadorManutencao lista(nullptr, msgs);
    Mostrar(lista);
    EXPECT_EQ(lista.windowTitle(), "Operador");
    // The count is compared with this starting value, so the test does not depend on how many
    // operators the demo database holds.
    const int antes = lista.cdsRegistros.RecordCount();

    NoModal<TfrmOperadorCadastro>([](TfrmOperadorCadastro& f) {
        EXPECT_EQ(f.windowTitle(), "Operador [Novo Registro]");
        Digitar(f.Editor("NOME"), "ZÉLIA");
        f.btnRegistroSalvar->click();
    });
    lista.actCadastroNovo->trigger();
    EXPECT_EQ(lista.cdsRegistros.RecordCount(), antes + 1);
    EXPECT_EQ(db.Scalar("select count(*) from TB_OPERADOR where NOME = 'ZÉLIA'"), "1");

    // Alter and delete work on the list's current record, so the row has to be located first, and
    // again after the rename.
    ASSERT_TRUE(lista.cdsRegistros.Locate("NOME", TValor("ZÉLIA")));
    NoModal<TfrmOperadorCadastro>([](TfrmOperadorCadastro& f) {
        EXPECT_EQ(f.windowTitle(), "Operador [Alterando]");
        Digitar(f.Editor("NOME"), "ZÉLIA MARIA");
        f.btnRegistroSalvar->click();
    });
    lista.actCadastroAlterar->trigger();
    EXPECT_EQ(db.Scalar("select count(*) from TB_OPERADOR where NOME = 'ZÉLIA MARIA'"), "1");

    ASSERT_TRUE(lista.cdsRegistros.Locate("NOME", TValor("ZÉLIA MARIA")));
    // The answer to the delete question is queued beforehand, as the question is asked inside
    // trigger().
    msgs.Respostas.push_back(TRespostaTripla::Sim);
    lista.actCadastroExcluir->trigger();
    // The pattern covers the name before and after the edit, so neither may remain.
    EXPECT_EQ(db.Scalar("select count(*) from TB_OPERADOR where NOME like 'ZÉLIA%'"), "0");
    EXPECT_EQ(UltimoErro(), "");
}

TEST_F(Formularios, ChaveSoNoRegistroNovoEUnidadeEmMaiusculas) {
    TfrmUnidadeManutencao lista(nullptr, msgs);
    Mostrar(lista);
    // One visit to the form covers a refused save and then a good one, so the typed key must
    // survive the refusal.
    NoModal<TfrmUnidadeCadastro>([this](TfrmUnidadeCadastro& f) {
        EXPECT_TRUE(f.Editor("ID_UNIDADE")->isEnabled());
        Digitar(f.Editor("ID_UNIDADE"), "cxa");
        // The editor itself turns the typed cxa into CXA, before anything is saved.
        EXPECT_EQ(qobject_cast<QLineEdit*>(f.Editor("ID_UNIDADE"))->text(), "CXA");
        f.btnRegistroSalvar->click();
        // The check's message, and the form stays open.
        EXPECT_EQ(UltimoErro(), "Informe a descrição da unidade!");
        EXPECT_TRUE(f.isVisible());
        Digitar(f.Editor("UNIDADE"), "Caixa");
        f.btnRegistroSalvar->click();
    });
    lista.actCadastroNovo->trigger();
    EXPECT_EQ(db.Scalar("select UNIDADE from TB_UNIDADE where ID_UNIDADE = 'CXA'"), "Caixa");
    ASSERT_TRUE(lista.cdsRegistros.Locate("ID_UNIDADE", TValor("CXA")));
    NoModal<TfrmUnidadeCadastro>([](TfrmUnidadeCadastro& f) {
        // On an existing record the key is locked, so an edit cannot turn the row into another
        // one.
        EXPECT_FALSE(f.Editor("ID_UNIDADE")->isEnabled());
        // Cancelling closes the modal form; without it the trigger below would not return.
        f.btnRegistroCancelar->click();
    });
    lista.actCadastroAlterar->trigger();
}

TEST_F(Formularios, PessoaMascaraERotuloPeloTipo) {
    TfrmPessoaManutencao lista(nullptr, msgs);
    Mostrar(lista);
    NoModal<TfrmPessoaCadastro>([](TfrmPessoaCadastro& f) {
        // A new person starts as an individual, with the CPF label and mask, until the box is
        // ticked.
        EXPECT_EQ(f.Rotulo("CNPJ_CPF")->text(), "CPF");
        EXPECT_EQ(qobject_cast<QLineEdit*>(f.Editor("CNPJ_CPF"))->inputMask(), "000.000.000-00");
        auto* juridica = qobject_cast<QCheckBox*>(f.Editor("TIPO_PESSOA"));
        // The click lands near the left edge, on the box's indicator, because the middle of a wide
        // check box may lie outside its clickable area.
        QTest::mouseClick(juridica, Qt::LeftButton, {}, QPoint(6, juridica->height() / 2));
        EXPECT_EQ(f.Rotulo("CNPJ_CPF")->text(), "CNPJ");
        EXPECT_EQ(qobject_cast<QLineEdit*>(f.Editor("CNPJ_CPF"))->inputMask(), "00.000.000/0000-00");
        Digitar(f.Editor("NOME"), "LOJA");
        // Only digits are typed, as the mask supplies the punctuation. The row read back below
        // joins the type J to the 14 bare digits.
        Digitar(f.Editor("CNPJ_CPF"), "12345678000195");
        f.btnRegistroSalvar->click();
    });
    lista.actCadastroNovo->trigger();
    EXPECT_EQ(db.Scalar("select concat(TIPO_PESSOA, CNPJ_CPF) from TB_PESSOA"), "J12345678000195");
    auto pessoa = TfrmPessoaManutencao::GetPessoa(1);
    ASSERT_EQ(pessoa->RecordCount(), 1);
    EXPECT_EQ(pessoa->FieldByName("NOME").AsString(), "LOJA");
    // An unknown id gives an empty dataset, not a null pointer.
    EXPECT_TRUE(TfrmPessoaManutencao::GetPessoa(2)->IsEmpty());
}

// Adds the main window to the base fixture. The base SetUp runs first, and the window is then
// built on the fixture's configuration and message recorder.
struct FormulariosPrincipal : Formularios {
    std::unique_ptr<TfrmPrincipal> principal;
    void SetUp() override {
        Formularios::SetUp();
        principal = std::make_unique<TfrmPrincipal>(TTipoAplicativo::tpaNFce, *cfg->ini, msgs);
        Mostrar(*principal);
        QCoreApplication::processEvents();
    }
    // Enables the action before firing it, because Qt ignores trigger() on a disabled action. When
    // the action opens a modal form, the call returns only after that form closes, so its NoModal
    // handler must be in place already.
    void Disparar(const char* acao) {
        principal->Controle().Acao(acao).SetEnabled(true);
        principal->Acao(acao)->trigger();
    }
};

TEST_F(FormulariosPrincipal, EmpresaAbertaDaJanelaPrincipalGravaDigitos) {
    NoModal<TfrmEmpresaCadastro>([](TfrmEmpresaCadastro& f) {
        EXPECT_EQ(f.windowTitle(), "Cadastro de Empresa [Alterando]");
        EXPECT_EQ(f.edtCEP->text(), "01.302-000");
        EXPECT_EQ(f.edtCNPJ->text(), "27.418.596/0001-09");
        EXPECT_EQ(f.edtUF->text(), "SP");
        Digitar(f.edtCNPJ, "12345678000195");
        Digitar(f.edtFone, "1140041234");
        Digitar(f.edtCEP, "01310100");
        f.btnRegistroSalvar->click();
    });
    Disparar("actEmpresa");
    // The CEP is read back without its leading zero: 01310100 is typed and 1310100 comes out. The
    // form puts the zero back when it shows a stored CEP, as in 01.302-000 above.
    EXPECT_EQ(db.Scalar("select concat(CNPJ, '|', FONE, '|', CEP) from TB_EMPRESA"),
              "12345678000195|1140041234|1310100");
    EXPECT_EQ(UltimoErro(), "");
}

TEST_F(FormulariosPrincipal, ProdutoNovoPelaListaDaJanelaPrincipal) {
    Disparar("actMercadoria");
    // The product list opens as a subwindow of the main window and not as a modal form, so it is
    // fetched from the MDI area after the action returns.
    auto* lista = dynamic_cast<TfrmProdutoManutencao*>(principal->mdiPrincipal->activeSubWindow()->widget());
    ASSERT_NE(lista, nullptr);
    QCoreApplication::processEvents();
    NoModal<TfrmProdutoCadastro>([](TfrmProdutoCadastro& f) {
        EXPECT_EQ(f.windowTitle(), "Cadastro de Produtos [Novo Registro]");
        EXPECT_FALSE(f.edtIcms->isEnabled());  // the demo company is in Simples Nacional
        EXPECT_TRUE(f.edtSN->isEnabled());
        Digitar(f.edtDescricao, "CAFÉ");
        Digitar(f.edtValor, "9,90");
        Digitar(f.edtNCM, "09012100");
        Digitar(f.edtCFOP, "5102");
        f.cbxCST->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand to run the form's reaction.
        emit f.cbxCST->activated(0);
        f.btnRegistroSalvar->click();
    });
    lista->actCadastroNovo->trigger();
    EXPECT_EQ(UltimoErro(), "");
    // The price typed as 9,90 comes back with ten decimals, and the unit is UN although the test
    // never typed one.
    EXPECT_EQ(db.Scalar("select concat(DESCRICAO, '|', VL_UNITARIO, '|', UND, '|', CFOP) from TB_PRODUTO"),
              "CAFÉ|9.9000000000|UN|5102");
}

TEST_F(FormulariosPrincipal, ConfiguracaoAbertaDaJanelaPrincipalGravaUmaVez) {
    // Clears the TEF type so that the first save below has something to refuse.
    db.Exec("update TB_CONFIGURACAO set TEF_TIPO = null where NUMERO_CAIXA = 1");
    NoModal<TfrmEmpresaConfiguracao>([this](TfrmEmpresaConfiguracao& f) {
        EXPECT_EQ(f.windowTitle(), "Configuração do Caixa [Alterando]");
        EXPECT_TRUE(f.AbaVisivel(f.tabNFCe));
        EXPECT_FALSE(f.AbaVisivel(f.tabSAT));
        EXPECT_EQ(f.cbxTEF->count(), 16);
        EXPECT_EQ(f.cbxModelo->count(), 7);
        EXPECT_EQ(f.cbxImpressora->itemText(0), "ESCPOS (COMUNICAÇÃO DIRETA)");
        // With the first printer the port can be chosen and the format group cannot; index 1 swaps
        // the two.
        EXPECT_TRUE(f.cbxPorta->isEnabled());
        EXPECT_FALSE(f.grpFormato->isEnabled());
        for (QLineEdit* e : f.edtSegredos) EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        // The loop above would also pass on an empty list, so the number of secret fields is
        // checked too.
        EXPECT_EQ(f.edtSegredos.size(), 6u);
        f.cbxImpressora->setCurrentIndex(1);
        emit f.cbxImpressora->activated(1);
        EXPECT_FALSE(f.cbxPorta->isEnabled());
        EXPECT_TRUE(f.grpFormato->isEnabled());
        // Without a TEF type the save fails on the TEF tab.
        f.btnRegistroSalvar->click();
        EXPECT_EQ(UltimoErro(),
                  "Tipo de TEF configurado não é reconhecido como válido, escolha algum da lista de TEF "
                  "disponíveis!");
        // The refused save brings the tab with the faulty field to the front.
        EXPECT_EQ(f.pgcCadastro->currentWidget(), f.tabTEF);
        f.cbxTEF->setFocus();
        // The combo is editable, so the keys go to its inner line edit.
        QTest::keyClicks(f.cbxTEF->lineEdit(), "GPNENHUM");
        f.btnRegistroSalvar->click();
    });
    Disparar("actConfiguracaoCaixa");
    EXPECT_EQ(db.Scalar("select TEF_TIPO from TB_CONFIGURACAO where NUMERO_CAIXA = 1"), "GPNENHUM");
    // The printer chosen before the refused save is not lost: the second save stores something
    // other than the first item's text.
    EXPECT_NE(db.Scalar("select IMPRESSORA from TB_CONFIGURACAO where NUMERO_CAIXA = 1"),
              "ESCPOS (COMUNICAÇÃO DIRETA)");
}

TEST(SelecaoCertificado, ListaTitularSerieEValidade) {
    TListaCertificados lista;
    for (auto [titular, serie] : {std::pair{"EMPRESA UM", "0A01"}, std::pair{"EMPRESA DOIS", "0B02"}}) {
        TDadosCertificado& d = lista.New();
        d.SetRazaoSocial(titular);
        d.SetNumeroSerie(serie);
        d.SetDataVenc(EncodeDate(2027, 3, 31));
    }
    // Selecionar blocks in its own event loop until the dialog closes, so this callback is queued
    // first and runs inside that loop.
    QTimer::singleShot(0, [] {
        // Polls until the dialog is up, since the timer may fire before it is shown.
        QTRY_VERIFY(QApplication::activeModalWidget());
        auto* f = dynamic_cast<TfrmCertificadoSelecao*>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), "Selecione um Certificado");
        ASSERT_EQ(f->grdCertificados->rowCount(), 2);
        EXPECT_EQ(f->grdCertificados->item(1, 0)->text(), "EMPRESA DOIS");
        EXPECT_EQ(f->grdCertificados->item(1, 1)->text(), "0B02");
        EXPECT_EQ(f->grdCertificados->item(1, 2)->text(), "31/03/2027");
        f->grdCertificados->selectRow(1);
        f->accept();
    });
    // The result is the zero-based position in the list: row 1, EMPRESA DOIS, gives 1.
    EXPECT_EQ(TfrmCertificadoSelecao::Selecionar(lista, "Selecione um Certificado", "Selecione:"), 1);
    QTimer::singleShot(0, [] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    });
    // Escape gives no value at all, which keeps a cancel apart from index 0, the first
    // certificate.
    EXPECT_EQ(TfrmCertificadoSelecao::Selecionar(lista, "Selecione um Certificado", "Selecione:"),
              std::nullopt);
}

}  // namespace
}  // namespace pdv
