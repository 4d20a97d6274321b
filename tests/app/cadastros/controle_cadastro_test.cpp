/*
 * Drives the logic of an edit form and of a list window against a real TB_UNIDADE, without opening
 * any window. Rows travel from the connection through a provider into a client data set, where the
 * controllers edit them; saving sends them back, and the tests check the outcome with SQL on the
 * database itself. Questions are answered from a scripted queue, and when it is empty the
 * preselected answer counts. Each test starts with two units, UN and KG.
 */
#include "app/core/cadastros/controle_cadastro.h"

#include <gtest/gtest.h>

#include "app/core/aplicacao/form_basico.h"
#include "app/core/cadastros/controle_manutencao.h"
#include "app/core/dados/client_dataset.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/mensagens_roteiro.h"

namespace pdv {
namespace {

using test::TMensagensRoteiro;

// The unit register on the program's schema: a typed key, so a second row
// with the same code is a duplicate.
struct Unidades : ::testing::Test {
    // The order of these members matters: they are destroyed from the last to the first, so the
    // data set goes before its provider, the provider before its connection, and the connection
    // before the database.
    test::TestDatabase db;
    std::unique_ptr<test::TConexaoTeste> con;
    std::unique_ptr<TDataSetProvider> dsp;
    TClientDataSet cds{"cdsRegistros"};
    TMensagensRoteiro msgs;

    void SetUp() override {
        db.LoadSchema();  // the code tables hold UN and KG
        // Gives UN a known name, which the tests of pending changes compare with.
        db.Exec("UPDATE TB_UNIDADE SET UNIDADE = 'Unidade' WHERE ID_UNIDADE = 'UN'");
        con = std::make_unique<test::TConexaoTeste>(db);
        dsp = std::make_unique<TDataSetProvider>(*con, "dspUnidade",
                                                 "select * from TB_UNIDADE order by ID_UNIDADE");
        cds.SetProvider(*dsp);
        // Both error handlers are in place before the data set opens, so every save in the tests
        // runs with them.
        cds.OnPostError = TratarPostError;
        cds.OnReconcileError = TratarReconciliarErros;
        cds.Open();
    }
    // Leaves the new row unposted in insert state; the test then decides whether Ok saves it or
    // Cancelar drops it.
    void Novo(const char* id, const char* nome) {
        cds.Append();
        cds.FieldByName("ID_UNIDADE").SetAsString(id);
        cds.FieldByName("UNIDADE").SetAsString(nome);
    }
};

TEST_F(Unidades, OkSoEditandoELegendas) {
    TControleCadastro c(cds, msgs);
    EXPECT_FALSE(c.OkHabilitado());
    // The caption says "[Alterando]" even while the data set is only browsing; only a row being
    // inserted changes it to "[Novo Registro]".
    EXPECT_EQ(c.Legenda("Unidade"), "Unidade [Alterando]");
    EXPECT_FALSE(c.IsNovoCadastro());
    cds.Edit();
    EXPECT_TRUE(c.OkHabilitado());
    EXPECT_FALSE(c.IsNovoCadastro());
    cds.Cancel();
    cds.Append();
    EXPECT_TRUE(c.OkHabilitado());
    EXPECT_TRUE(c.IsNovoCadastro());
    EXPECT_EQ(c.Legenda("Unidade"), "Unidade [Novo Registro]");
}

TEST_F(Unidades, FecharSemAlteracaoNaoPergunta) {
    // With nothing being edited, closing counts as a cancel and no question is asked.
    TControleCadastro c(cds, msgs);
    EXPECT_EQ(c.AoFechar(), TResultadoModal::mrCancel);
    EXPECT_TRUE(msgs.Vistas.empty());
}

TEST_F(Unidades, FecharComPendenciasSimNaoCancelar) {
    struct Caso {
        TRespostaTripla resposta;
        TResultadoModal resultado;
        TDataSetState estado;
        const char* gravado;  // UNIDADE of 'UN' in the database afterwards
    } casos[] = {
        {TRespostaTripla::Sim, TResultadoModal::mrOk, TDataSetState::dsBrowse, "Peça"},
        {TRespostaTripla::Nao, TResultadoModal::mrCancel, TDataSetState::dsBrowse, "Unidade"},
        {TRespostaTripla::Cancelar, TResultadoModal::mrNone, TDataSetState::dsEdit, "Unidade"},
    };
    for (const auto& caso : casos) {
        // The Sim case stores "Peça", so each round puts the old name back and reads it into the
        // data set again; otherwise the next case would start with no real change.
        db.Exec("UPDATE TB_UNIDADE SET UNIDADE = 'Unidade' WHERE ID_UNIDADE = 'UN'");
        cds.Refresh();
        ASSERT_TRUE(cds.Locate("ID_UNIDADE", TValor("UN")));
        TControleCadastro c(cds, msgs);
        cds.Edit();
        cds.FieldByName("UNIDADE").SetAsString("Peça");
        msgs.Vistas.clear();
        msgs.Respostas = {caso.resposta};
        EXPECT_EQ(c.AoFechar(), caso.resultado);
        ASSERT_EQ(msgs.Vistas.size(), 1u);
        EXPECT_EQ(msgs.Vistas[0].Tipo, "SimNaoCancelar");
        EXPECT_EQ(msgs.Vistas[0].Titulo, "Registro");
        EXPECT_EQ(msgs.Vistas[0].Texto,
                  "Existem alterações pendentes, deseja gravá-las, cancelá-las ou continuar na tela?");
        EXPECT_EQ(msgs.Vistas[0].Padrao, "Cancelar");
        EXPECT_EQ(cds.State(), caso.estado);
        EXPECT_EQ(db.Scalar("SELECT UNIDADE FROM TB_UNIDADE WHERE ID_UNIDADE = 'UN'"), caso.gravado);
        // After Cancelar the edit is still pending; it is dropped here so that a following round
        // could refresh from browse state.
        if (cds.State() != TDataSetState::dsBrowse) cds.Cancel();
    }
}

TEST_F(Unidades, ChaveDuplicadaMostraCodigoJaCadastrado) {
    TControleCadastro c(cds, msgs);
    Novo("UN", "Outra");
    // The refused save gives mrNone, which keeps the form open, and the row stays in insert state
    // with what was typed. The user corrects just the code and does not enter the rest again.
    EXPECT_EQ(c.Ok(), TResultadoModal::mrNone);
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Tipo, "Erro");
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Erro.");
    EXPECT_EQ(msgs.Vistas[0].Texto, "Código já cadastrado!");
    EXPECT_EQ(cds.State(), TDataSetState::dsInsert);
    EXPECT_EQ(cds.FieldByName("UNIDADE").AsString(), "Outra");
    // Mended in the form, the same row saves.
    cds.FieldByName("ID_UNIDADE").SetAsString("CX");
    EXPECT_EQ(c.Ok(), TResultadoModal::mrOk);
    EXPECT_EQ(db.Scalar("SELECT UNIDADE FROM TB_UNIDADE WHERE ID_UNIDADE = 'CX'"), "Outra");
}

TEST_F(Unidades, OutroErroDoBancoMantemOFormularioEditando) {
    TControleCadastro c(cds, msgs);
    ASSERT_TRUE(cds.Locate("ID_UNIDADE", TValor("KG")));
    cds.Edit();
    cds.FieldByName("UNIDADE").SetAsString("Quilo");
    // With the table renamed away the save fails for a reason other than a duplicate key, which
    // must lead to the general error text.
    db.Exec("RENAME TABLE TB_UNIDADE TO TB_UNIDADE_FORA");
    EXPECT_EQ(c.Ok(), TResultadoModal::mrNone);
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Erro.");
    const std::string inicio =
        "Ocorreu o seguinte erro ao salvar o registro\r\nOcorreram erro ao conciliar os dados:"
        "\r\nTabela: cdsRegistros\r\nErro: ";
    // Only the start is compared, because what follows "Erro: " depends on the database.
    EXPECT_EQ(msgs.Vistas[0].Texto.substr(0, inicio.size()), inicio) << msgs.Vistas[0].Texto;
    EXPECT_EQ(cds.State(), TDataSetState::dsEdit);
    EXPECT_EQ(cds.FieldByName("UNIDADE").AsString(), "Quilo");
    db.Exec("RENAME TABLE TB_UNIDADE_FORA TO TB_UNIDADE");
    // The edit survived the failure, so once the table is back the same Ok stores "Quilo" without
    // retyping.
    EXPECT_EQ(c.Ok(), TResultadoModal::mrOk);
    EXPECT_EQ(db.Scalar("SELECT UNIDADE FROM TB_UNIDADE WHERE ID_UNIDADE = 'KG'"), "Quilo");
}

TEST_F(Unidades, CancelarDescartaAsAlteracoes) {
    TControleCadastro c(cds, msgs);
    Novo("CX", "Caixa");
    EXPECT_EQ(c.Cancelar(), TResultadoModal::mrCancel);
    EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
    // Still the two rows the schema brought: the new one never reached the database.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_UNIDADE"), "2");
}

// The list window's logic on the same register.
TEST_F(Unidades, ExcluirEmListaVaziaFalhaAntesDePerguntar) {
    db.Exec("DELETE FROM TB_UNIDADE");
    cds.Refresh();
    TControleManutencao m(cds, msgs);
    m.Mostrar();
    // If Excluir throws nothing, FAIL ends the test there. The exception must come before the
    // question, so the list of messages seen stays empty.
    try {
        m.Excluir();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "Não existem registros selecionados que se possa apagar!");
    }
    EXPECT_TRUE(msgs.Vistas.empty());
}

TEST_F(Unidades, ExcluirEAtualizarPerguntamComAsRespostasPadrao) {
    TControleManutencao m(cds, msgs);
    m.Mostrar();
    ASSERT_TRUE(cds.Locate("ID_UNIDADE", TValor("UN")));
    m.Excluir();  // the preselected answer, Não, keeps the row
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Apagar");
    EXPECT_EQ(msgs.Vistas[0].Texto, "Deseja realmente apagar o registro selecionado?");
    EXPECT_EQ(msgs.Vistas[0].Padrao, "Nao");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_UNIDADE"), "2");

    // Just one answer is queued, for the next deletion. The row then leaves the table without a
    // separate save.
    msgs.Respostas = {TRespostaTripla::Sim};
    m.Excluir();
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_UNIDADE WHERE ID_UNIDADE = 'UN'"), "0");  // at once
    EXPECT_EQ(cds.RecordCount(), 1);

    // Inserted behind the data set's back, so its count stays at 1 until the rows are read again.
    db.Exec("INSERT INTO TB_UNIDADE VALUES ('LT', 'Litro')");
    msgs.Vistas.clear();
    // The first Atualizar uses up this Não and reads nothing; the second finds the queue empty and
    // takes the preselected Sim. Two questions are thus seen, and index 1 is the second.
    msgs.Respostas = {TRespostaTripla::Nao};
    m.Atualizar();
    EXPECT_EQ(cds.RecordCount(), 1);
    m.Atualizar();  // the preselected answer, Sim, reads the rows again
    EXPECT_EQ(cds.RecordCount(), 2);
    ASSERT_EQ(msgs.Vistas.size(), 2u);
    EXPECT_EQ(msgs.Vistas[1].Titulo, "Atualizar");
    EXPECT_EQ(msgs.Vistas[1].Texto, "Deseja realmente atualizar a tela?");
    EXPECT_EQ(msgs.Vistas[1].Padrao, "Sim");
}

TEST_F(Unidades, NovoGravaNoBancoNaHoraEAcoesSeguemAsLinhas) {
    db.Exec("DELETE FROM TB_UNIDADE");
    cds.Refresh();
    TControleManutencao m(cds, msgs);
    m.Mostrar();
    // States in the order new, edit, delete, refresh. With an empty list only new is enabled; the
    // first row saved enables the other three, and deleting the last one disables them again.
    auto estado = [&] {
        return std::vector<bool>{m.actCadastroNovo.Enabled(), m.actCadastroAlterar.Enabled(),
                                 m.actCadastroExcluir.Enabled(), m.actTelaAtualizar.Enabled()};
    };
    EXPECT_EQ(estado(), (std::vector<bool>{true, false, false, false}));

    int aberturas = 0;
    // Stands in for the edit window. It is called with the row already appended, which is why
    // IsNovoCadastro holds inside it, and its result tells the list how the form was closed.
    m.FormCadastro = [&] {
        ++aberturas;
        TControleCadastro c(cds, msgs);
        EXPECT_TRUE(c.IsNovoCadastro());
        cds.FieldByName("ID_UNIDADE").SetAsString("PC");
        cds.FieldByName("UNIDADE").SetAsString("Peça");
        return c.Ok();
    };
    m.actCadastroNovo.Execute();
    EXPECT_EQ(aberturas, 1);
    EXPECT_EQ(db.Scalar("SELECT UNIDADE FROM TB_UNIDADE WHERE ID_UNIDADE = 'PC'"), "Peça");
    EXPECT_EQ(estado(), (std::vector<bool>{true, true, true, true}));

    // An edit form that closes with Cancelar leaves nothing behind.
    m.FormCadastro = [&] {
        cds.FieldByName("ID_UNIDADE").SetAsString("XX");
        return TControleCadastro(cds, msgs).Cancelar();
    };
    // XX was typed into an appended row, so a cancel that failed to remove it would show as a
    // second record.
    m.Novo();
    EXPECT_EQ(cds.RecordCount(), 1);
    EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);

    msgs.Respostas = {TRespostaTripla::Sim};
    // PC is the only row left, so it is the one deleted.
    m.Excluir();
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TB_UNIDADE"), "0");
    EXPECT_EQ(estado(), (std::vector<bool>{true, false, false, false}));
}

// A list that keeps its actions as they were made (the cash summary's).
struct TManutencaoFixa : TControleManutencao {
    using TControleManutencao::TControleManutencao;
    // The empty body means that neither showing the list nor moving through it alters the actions.
    void AtualizarAcoes() override {}
};

TEST_F(Unidades, AtualizarAcoesPodeSerSubstituida) {
    TManutencaoFixa m(cds, msgs);
    // The register holds two rows, with which the ordinary list would enable this action. It stays
    // disabled after Mostrar and Next only because the replaced method is the one called.
    m.actCadastroAlterar.SetEnabled(false);
    m.Mostrar();
    cds.Next();
    EXPECT_FALSE(m.actCadastroAlterar.Enabled());
}

}  // namespace
}  // namespace pdv
