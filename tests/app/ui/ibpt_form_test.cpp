// The tax-rate register on Qt, offscreen, over the demo database: "Cancelar"
// pressed during an import, the edit form's key editors and CEST search.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/ui/busca_codigos.h"
#include "app/ui/ibpt.h"
#include "platform/arquivos.h"
#include "tests/app/apoio/cadastro_teste.h"
#include "tests/app/ui/formularios_teste.h"

namespace pdv {
namespace {

using test::Mostrar;
using test::NoModal;

struct FormulariosIBPT : test::TFormulariosTeste {
    // Snapshot of the register as one string, ordered by ID_CODIGO, so that two states can be
    // compared with a plain equality. The coalesce turns the null that group_concat gives on an
    // empty table into an empty string.
    std::string Dump() {
        return db.Scalar(
            "select coalesce(group_concat(concat_ws('|', ID_CODIGO, EXTIPI, TIPO, ALIQ_NACIONAL) "
            "order by ID_CODIGO), '') from TB_IBPT");
    }
};

TEST_F(FormulariosIBPT, CancelarDuranteAImportacaoDesfazEFecha) {
    std::string conteudo =
        "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
        "vigenciafim;"
        "chave;versao;fonte\r\n";
    // 400 lines with the codes 01011000 to 01011399, so the import has a loop that can be
    // interrupted.
    for (int i = 0; i < 400; ++i)
        conteudo +=
            "0101" + std::to_string(1000 + i) + ";;0;X;1;2;3;4;01/01/2026;30/06/2026;A;26.1.A;IBPT\r\n";
    std::filesystem::create_directories(std::filesystem::path(PathApp()) / "ibpt");
    std::ofstream(std::filesystem::path(PathApp()) / "ibpt" / "TabelaIBPTaxSP15.2.A.csv", std::ios::binary)
        << conteudo;
    const std::string antes = Dump();

    // Queued before the dialog opens, because the run below blocks and nothing could be added to
    // the script meanwhile.
    msgs.Respostas.push_back(TRespostaTripla::Sim);
    bool cancelado = false;
    // The callback is handed over before the call that opens the dialog, since that call returns
    // only once the dialog has closed.
    NoModal<TfrmIBPTAtualizar>([&](TfrmIBPTAtualizar& f) {
        EXPECT_EQ(f.windowTitle(), "Atualizar tabela");
        EXPECT_EQ(f.pgcAtualizar->tabText(0), "geral");
        EXPECT_EQ(f.pgcAtualizar->tabText(1), "Erros");
        // Pressed while the loop processes its messages.
        QTimer::singleShot(0, [&f, &cancelado] {
            // OK disabled shows that the import is under way when Cancelar is pressed.
            EXPECT_FALSE(f.btnOK->isEnabled());
            cancelado = true;
            f.btnCancelar->click();
        });
        // The zero timer has to be set before this click: the click runs the import, and the timer
        // fires only when that run processes events.
        f.btnOK->click();
    });
    EXPECT_FALSE(TfrmIBPTAtualizar::Atualizar());
    // Without this check the test could pass although Cancelar was never pressed.
    EXPECT_TRUE(cancelado);
    EXPECT_EQ(Dump(), antes);
    EXPECT_FALSE(dtm->ADConexaoBD.InTransaction());
}

TEST_F(FormulariosIBPT, ListaComAAcaoEEdicaoComChaveTravadaECEST) {
    db.Exec("insert into TB_IBPT (ID_CODIGO, EXTIPI, TIPO, ALIQ_NACIONAL) values ('11111111', '', 0, 1)");
    TfrmIBPTManutencao lista(nullptr, msgs);
    Mostrar(lista);
    EXPECT_EQ(lista.windowTitle(), "Manutençã da tabela IBPT");
    EXPECT_EQ(lista.ActAtualizarTabela->text(), "Atualizar Tabela");
    EXPECT_EQ(lista.ActAtualizarTabela->toolTip(), "Atualizar dados utilizando tabela externa");
    EXPECT_TRUE(lista.tbrRegistros->actions().contains(lista.ActAtualizarTabela));
    // Puts the cursor on the row that actCadastroAlterar edits further down, hence ASSERT.
    ASSERT_TRUE(lista.cdsRegistros.Locate("ID_CODIGO", TValor("11111111")));
    EXPECT_EQ(lista.cdsRegistros.FieldByName("ALIQ_NACIONAL").DisplayText(), "1,00%");

    NoModal<TfrmIBPTCadastro>([](TfrmIBPTCadastro& f) {
        EXPECT_EQ(f.windowTitle(), "Cadastro de Código IBPT [Alterando]");
        EXPECT_FALSE(f.edtCodigo->isEnabled());
        EXPECT_FALSE(f.edtExTIPI->isEnabled());
        EXPECT_FALSE(f.rbNCM->isEnabled());
        EXPECT_TRUE(f.rbNCM->isChecked());
        // Nested in the same way: set inside the edit form's callback, before btnCEST opens the
        // search.
        NoModal<TfrmCestBusca>([](TfrmCestBusca& b) {
            QTest::keyClicks(b.grpFiltrar->edtCodigo, "03");
            EXPECT_EQ(b.cdsBusca.RecordCount(), 1);
            b.btnOK->click();
        });
        f.btnCEST->click();
        EXPECT_EQ(f.edtCEST->text(), "0300700");
        f.btnRegistroSalvar->click();
    });
    lista.actCadastroAlterar->trigger();
    EXPECT_EQ(db.Scalar("select CEST from TB_IBPT where ID_CODIGO = '11111111'"), "0300700");
    EXPECT_EQ(UltimoErro(), "");

    // A new record has its key open. Only the code is typed, so the empty EXTIPI and the TIPO 0
    // read back below come from the form's own initial state.
    NoModal<TfrmIBPTCadastro>([](TfrmIBPTCadastro& f) {
        EXPECT_TRUE(f.edtCodigo->isEnabled());
        test::Digitar(f.edtCodigo, "22222222");
        f.btnRegistroSalvar->click();
    });
    lista.actCadastroNovo->trigger();
    EXPECT_EQ(UltimoErro(), "");
    EXPECT_EQ(db.Scalar("select concat('[', EXTIPI, ']', TIPO) from TB_IBPT where ID_CODIGO = '22222222'"),
              "[]0");
}

}  // namespace
}  // namespace pdv
