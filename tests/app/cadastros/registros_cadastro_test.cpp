// The simple registers through the generic list/edit logic, headless on the
// demo database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/core/cadastros/registro_cadastro.h"
#include "tests/app/apoio/cadastro_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

using ::testing::HasSubstr;

// Runs the register descriptions (CFOP, UF, city, unit, person, operator, payment method,
// acquirer) through the list and edit controllers with no form on screen. Abrir builds the
// dataset, then the list controller on it, then the edit controller over both. The tests append or
// edit a row through cds(), call Verificar or Salvar on edicao, and read the outcome from the
// message list, from focado or from the database. Verificar reports a refusal by throwing, while
// Salvar returns mrNone and leaves the text in UltimoErro().
struct Cadastros : test::TCadastroTeste {
    std::unique_ptr<TClientDataSet> dono = std::make_unique<TClientDataSet>("cdsRegistros");
    TClientDataSet* pcds = dono.get();
    std::unique_ptr<TControleRegistroManutencao> lista;
    std::unique_ptr<TControleCadastro> cadastro;
    std::unique_ptr<TControleRegistroCadastro> edicao;
    std::string focado;
    TClientDataSet& cds() { return *pcds; }
    // May be called again within one test to switch registers. The controllers go first, from the
    // edit one down, because each was built on references to the next ones and to the dataset that
    // is about to be replaced.
    void Abrir(const TDescricaoRegistro& d) {
        edicao.reset();
        cadastro.reset();
        lista.reset();
        dono = std::make_unique<TClientDataSet>("cdsRegistros");
        pcds = dono.get();
        lista = std::make_unique<TControleRegistroManutencao>(d, cds(), msgs);
        // Stands in for the form's focus: the last field the logic asked to focus is kept by name,
        // so a test can compare it.
        lista->Focar = [this](const TField& f) { focado = f.FieldName; };
        lista->Mostrar();
        cadastro = std::make_unique<TControleCadastro>(cds(), msgs);
        edicao = std::make_unique<TControleRegistroCadastro>(*lista, *cadastro);
    }
    void Definir(const std::vector<std::pair<std::string, TValor>>& valores) {
        for (const auto& [campo, valor] : valores) cds().FieldByName(campo).SetValue(valor);
    }
    std::string ErroDeVerificar() {
        return test::MensagemDe<EDatabaseError>([&] { edicao->Verificar(); });
    }
};

TEST_F(Cadastros, MensagensDasVerificacoesEmOrdem) {
    struct Caso {
        const TDescricaoRegistro& (*registro)();
        std::vector<std::pair<std::string, TValor>> valores;
        const char* mensagem;
        const char* campo;
    };
    // Each row fills just enough to pass the earlier checks, so the rows also fix their order. UF,
    // for example, asks for ID_UF, then DESCRICAO, then COD_IBGE. The two spaces in DESCRICAO for
    // CFOP show that a blank text counts as missing.
    const Caso casos[] = {
        {RegistroCFOP, {}, "Informe o Código do CFOP!", "CFOP"},
        {RegistroCFOP, {{"CFOP", 5933}, {"DESCRICAO", "  "}}, "Informe a descrição do CFOP!", "DESCRICAO"},
        {RegistroUF, {{"DESCRICAO", "X"}}, "Informe a Sigla da UF!", "ID_UF"},
        {RegistroUF, {{"ID_UF", "ZZ"}}, "Informe o nome da UF!", "DESCRICAO"},
        {RegistroUF, {{"ID_UF", "ZZ"}, {"DESCRICAO", "Z"}}, "Informe o código IBGE da UF!", "COD_IBGE"},
        {RegistroCidade, {{"ID_UF", "SP"}}, "Informe o código IBGE!", "COD_IBGE"},
        {RegistroCidade, {{"COD_IBGE", 1}}, "Informe a sigla da UF!", "ID_UF"},
        {RegistroCidade, {{"COD_IBGE", 1}, {"ID_UF", "SP"}}, "Informe o nome da cidade!", "DESCRICAO"},
        {RegistroUnidade, {{"ID_UNIDADE", " "}}, "Informe o código da unidade!", "ID_UNIDADE"},
        {RegistroUnidade,
         {{"ID_UNIDADE", "CX"}},
         "Código da unidade de ter pelo menos 3 caracteres!",
         "ID_UNIDADE"},
        {RegistroUnidade, {{"ID_UNIDADE", "CXA"}}, "Informe a descrição da unidade!", "UNIDADE"},
    };
    for (const Caso& c : casos) {
        Abrir(c.registro());
        cds().Append();
        Definir(c.valores);
        // Two rows in sequence expect ID_UNIDADE; without clearing, the second could pass on the
        // name left by the first.
        focado.clear();
        EXPECT_EQ(ErroDeVerificar(), c.mensagem);
        EXPECT_EQ(focado, c.campo) << c.mensagem;
        cds().Cancel();
    }
}

TEST_F(Cadastros, CodigoDaUnidadeAparadoEMaiusculo) {
    Abrir(RegistroUnidade());
    struct Caso {
        const char* codigo;
        // "UN " has three characters yet is refused, so the length is taken after trimming: 2,
        // below the minimum of 3.
        bool aceito;
    } casos[] = {{"UN", false}, {"UN ", false}, {"UNI", true}, {"UNID", true}};
    for (const Caso& c : casos) {
        cds().Append();
        Definir({{"ID_UNIDADE", c.codigo}, {"UNIDADE", "Unidade"}});
        if (c.aceito) {
            EXPECT_EQ(edicao->Salvar(), TResultadoModal::mrOk) << c.codigo;
        } else {
            EXPECT_EQ(ErroDeVerificar(), "Código da unidade de ter pelo menos 3 caracteres!") << c.codigo;
            cds().Cancel();
        }
    }
    EXPECT_EQ(db.Scalar("select count(*) from TB_UNIDADE where ID_UNIDADE in ('UNI', 'UNID')"), "2");
    // The rule holds on every save: a seeded two-letter code cannot be saved.
    ASSERT_TRUE(cds().Locate("ID_UNIDADE", TValor("UN")));
    cds().Edit();
    cds().FieldByName("UNIDADE").SetAsString("Unidade!");
    EXPECT_EQ(ErroDeVerificar(), "Código da unidade de ter pelo menos 3 caracteres!");
    const auto& campos = RegistroUnidade().Campos;
    // Uppercasing is checked as the editor kind in the description, since the codes above are set
    // straight on the field and are already in capitals.
    EXPECT_EQ(campos.front().Editor, TCampoRegistro::TEditor::Maiusculas);
    EXPECT_EQ(campos.front().Tamanho, 4);
}

TEST_F(Cadastros, PessoaDocumentoTipoEId) {
    Abrir(RegistroPessoa());
    EXPECT_TRUE(lista->cdsCidades.Active());
    cds().Append();
    EXPECT_EQ(cds().FieldByName("ATIVO").AsString(), "S");
    EXPECT_EQ(cds().FieldByName("TIPO_PESSOA").AsString(), "F");
    // In a Delphi edit mask the 0 after the first semicolon keeps the punctuation out of the
    // stored value, and the last part is the character shown for blanks.
    EXPECT_EQ(MascaraDocumento("F"), "999.999.999-99;0;_");
    EXPECT_EQ(MascaraDocumento("J"), "99.999.999/9999-99;0;_");
    EXPECT_EQ(edicao->RotuloDocumento(), "CPF");
    cds().FieldByName("NOME").SetAsString("ANA");
    // An empty document passes its check but not the required field.
    EXPECT_NO_THROW(edicao->Verificar());
    EXPECT_EQ(edicao->Salvar(), TResultadoModal::mrNone);
    EXPECT_THAT(UltimoErro(), HasSubstr("\"CNPJ / CPF\" é obrigatório"));
    // A punctuated CPF is checked on its digits.
    cds().FieldByName("CNPJ_CPF").SetAsString("318.046.250-78");
    EXPECT_NO_THROW(edicao->Verificar());
    // Only the last check digit differs. For 318046250 the weighted sums are 180 and 223, with
    // remainders 4 and 3 modulo 11, giving 7 and 8; so 78 passes and 77 does not.
    cds().FieldByName("CNPJ_CPF").SetAsString("318.046.250-77");
    EXPECT_FALSE(ErroDeVerificar().empty());
    cds().FieldByName("TIPO_PESSOA").SetAsString("J");
    EXPECT_EQ(edicao->RotuloDocumento(), "CNPJ");
    // The check digits of 123456780001 are 95, so the ending 00 is refused here and the corrected
    // number is accepted below.
    cds().FieldByName("CNPJ_CPF").SetAsString("12345678000100");
    const std::string erro = ErroDeVerificar();
    EXPECT_FALSE(erro.empty());
    EXPECT_EQ(focado, "CNPJ_CPF");
    cds().FieldByName("CNPJ_CPF").SetAsString("12345678000195");
    cds().FieldByName("CIDADE").SetAsInteger(3550308);
    EXPECT_EQ(cds().FieldByName("look_UF").AsString(), "SP");
    ASSERT_EQ(edicao->Salvar(), TResultadoModal::mrOk);
    cds().Refresh();
    EXPECT_EQ(db.Scalar("select concat(ID_PESSOA, '|', TIPO_PESSOA, '|', CNPJ_CPF) from TB_PESSOA"),
              "1|J|12345678000195");
    // The padding belongs to the display only; the query above reads the same key as plain 1.
    EXPECT_EQ(cds().FieldByName("ID_PESSOA").DisplayText(), "00001");
}

TEST_F(Cadastros, ChavesSoEmRegistroNovoEDuplicada) {
    Abrir(RegistroCFOP());
    cds().Append();
    EXPECT_TRUE(edicao->ChaveHabilitada());
    // 5102 is already in the table, as the Locate below confirms. The refused row stays pending,
    // hence the Cancel before moving on.
    Definir({{"CFOP", 5102}, {"DESCRICAO", "REPETIDO"}});
    EXPECT_EQ(edicao->Salvar(), TResultadoModal::mrNone);
    EXPECT_EQ(UltimoErro(), "Código já cadastrado!");
    cds().Cancel();
    ASSERT_TRUE(cds().Locate("CFOP", TValor(5102)));
    cds().Edit();
    EXPECT_FALSE(edicao->ChaveHabilitada());
    cds().Cancel();
    Abrir(RegistroOperador());
    cds().Append();
    EXPECT_FALSE(edicao->ChaveHabilitada());  // generated ids are never typed
    cds().Cancel();
}

TEST_F(Cadastros, FormaDePagamentoAposExcluirAIntermediaria) {
    // Ids 1 to 3 are set by hand so that deleting 2 leaves a gap. The next id must be 4, one past
    // the highest, and not the freed 2.
    db.Exec(
        "delete from TB_FORMA_PAGAMENTO;"
        "insert into TB_FORMA_PAGAMENTO (ID, ATIVO, TIPO, DESCRICAO) values "
        "(1, 'S', 1, 'DINHEIRO'), (2, 'S', 3, 'CARTAO'), (3, 'S', 2, 'CHEQUE')");
    Abrir(RegistroFormaPagamento());
    ASSERT_TRUE(cds().Locate("ID", TValor(2)));
    // The answer to the delete confirmation has to be queued before Excluir asks for it.
    msgs.Respostas.push_back(TRespostaTripla::Sim);
    lista->Excluir();
    // Plays the edit form that Novo opens: the defaults are already in the new row when it runs,
    // and its result is what Salvar returned.
    lista->FormCadastro = [&] {
        EXPECT_EQ(cds().FieldByName("ID").AsInteger(), 4);
        EXPECT_EQ(cds().FieldByName("TIPO").AsInteger(), 1);
        EXPECT_EQ(cds().FieldByName("TEF").AsString(), "N");
        EXPECT_EQ(cds().FieldByName("POS").AsString(), "N");
        cds().FieldByName("DESCRICAO").SetAsString("PIX");
        return edicao->Salvar();
    };
    lista->Novo();
    EXPECT_EQ(UltimoErro(), "");
    EXPECT_EQ(db.Scalar("select group_concat(ID order by ID) from TB_FORMA_PAGAMENTO"), "1,3,4");
    EXPECT_EQ(db.Scalar("select concat(TIPO, TEF, POS) from TB_FORMA_PAGAMENTO where ID = 4"), "1NN");
    std::vector<std::string> visiveis;
    for (int i = 0; i < cds().FieldCount(); ++i)
        if (cds().Fields(i).Visible) visiveis.push_back(cds().Fields(i).FieldName);
    EXPECT_EQ(visiveis, (std::vector<std::string>{"ID", "ATIVO", "DESCRICAO"}));
}

TEST_F(Cadastros, DuasConexoesCriandoOperadorAoMesmoTempo) {
    Abrir(RegistroOperador());
    test::ConfigTeste cfg2(db, "", "", 1);
    // Kept because building the second connection replaces the global dtmConnection, which is
    // switched back by hand before the first dataset appends.
    TdtmConnection* primeira = dtm.get();
    auto segunda = std::make_unique<TdtmConnection>(*cfg2.ini);  // now the process-wide one
    TClientDataSet cds2{"cdsRegistros"};
    TControleRegistroManutencao lista2(RegistroOperador(), cds2, msgs);
    lista2.Mostrar();
    cds2.Append();
    dtmConnection = primeira;
    cds().Append();
    // Neither row is posted yet, so both propose the same id. The count of two distinct ids below
    // shows that the later Post took another one instead of failing or overwriting.
    EXPECT_EQ(cds().FieldByName("ID_OPERADOR").AsInteger(), cds2.FieldByName("ID_OPERADOR").AsInteger());
    cds().FieldByName("NOME").SetAsString("PRIMEIRO");
    cds2.FieldByName("NOME").SetAsString("SEGUNDO");
    cds().Post();
    cds2.Post();
    EXPECT_EQ(
        db.Scalar(
            "select count(distinct ID_OPERADOR) from TB_OPERADOR where NOME in ('PRIMEIRO', 'SEGUNDO')"),
        "2");
    // The dataset closes while its connection still exists; the global is assigned last so that it
    // ends on the fixture's connection.
    cds2.Close();
    segunda.reset();
    dtmConnection = primeira;
}

TEST_F(Cadastros, CidadesPorEstadoETerminaisDaAdquirente) {
    Abrir(RegistroCidade());
    // The city list opens empty and is filled only once a state is chosen.
    EXPECT_TRUE(cds().IsEmpty());
    const std::vector<std::string> ufs = lista->EstadosFiltro();
    ASSERT_FALSE(ufs.empty());
    EXPECT_EQ(ufs.front(), db.Scalar("select min(ID_UF) from TB_UF"));
    lista->FiltrarPorEstado("SP");
    EXPECT_EQ(std::to_string(cds().RecordCount()),
              db.Scalar("select count(*) from TB_CIDADE where ID_UF = 'SP'"));
    EXPECT_TRUE(lista->actCadastroAlterar.Enabled());

    db.Exec(
        "insert into TB_POS (ID_POS, ID_EMPRESA, DESCRICAO, NUMERO_SERIE) values (7, 1, 'BALCÃO', 'S123')");
    Abrir(RegistroAdquirente());
    // The terminals are loaded when the edit side is shown, not when the list opens.
    EXPECT_FALSE(lista->cdsPOS.Active());
    cds().Append();
    edicao->Mostrar();
    ASSERT_EQ(lista->cdsPOS.RecordCount(), 1);
    EXPECT_EQ(lista->cdsPOS.FieldByName("POS_NOME").AsString(), "S123 - BALCÃO");
    EXPECT_EQ(cds().FieldByName("ID_ADQUIRENTE").AsInteger(), 1);
    cds().FieldByName("DESCRICAO").SetAsString("REDE");
    // The refusal keeps the row in insert state, so filling ID_POS is enough for the second Salvar
    // to succeed.
    EXPECT_EQ(edicao->Salvar(), TResultadoModal::mrNone);
    EXPECT_THAT(UltimoErro(), HasSubstr("\"P.O.S,\" deve ser preenchido com um valor maior que 0"));
    cds().FieldByName("ID_POS").SetAsInteger(7);
    EXPECT_EQ(edicao->Salvar(), TResultadoModal::mrOk);
}

}  // namespace
}  // namespace pdv
