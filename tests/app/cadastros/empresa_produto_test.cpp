// The company form, the product register and the code searches, driven
// headless on the demo database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/core/cadastros/busca_codigos.h"
#include "app/core/cadastros/controle_empresa_cadastro.h"
#include "app/core/cadastros/controle_produto.h"
#include "tests/app/apoio/cadastro_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

using ::testing::HasSubstr;

struct Empresa : test::TCadastroTeste {};

TEST_F(Empresa, TabelaVaziaAbreNoCodigo1ECancelarNaoGrava) {
    db.Exec("delete from TB_EMPRESA");
    TControleEmpresaCadastro f;
    TControleCadastro cadastro(f.cdsEmpresa, msgs);
    EXPECT_TRUE(cadastro.IsNovoCadastro());
    // With no company row the form starts a new record by itself and proposes code 1. CRT starts
    // at 0, a value the save refuses.
    EXPECT_EQ(f.cdsEmpresa.FieldByName("ID_EMPRESA").AsInteger(), 1);
    EXPECT_EQ(f.cdsEmpresa.FieldByName("CRT").AsInteger(), 0);
    cadastro.Cancelar();
    EXPECT_EQ(db.Scalar("select count(*) from TB_EMPRESA"), "0");
    // A missing company row gives false here, not an error.
    EXPECT_FALSE(TControleEmpresaCadastro::GetIsEmpresaSimplesNacional(dtm->ADConexaoBD));
}

TEST_F(Empresa, SemCRTRecusaNomeandoOCampoEComCRTGrava) {
    db.Exec("delete from TB_EMPRESA");
    TControleEmpresaCadastro f;
    const TField* focado = nullptr;
    // The controller hands over the field that failed its rule, so the test can tell which editor
    // would receive the focus.
    f.Focar = [&](TField& c) { focado = &c; };
    TControleCadastro cadastro(f.cdsEmpresa, msgs);
    f.cdsEmpresa.FieldByName("RAZAO_SOCIAL").SetAsString("LOJA");
    // A broken field rule shows an error box and returns mrNone without throwing. The insert stays
    // open, so setting CRT further down is enough for the second Ok to succeed.
    EXPECT_EQ(cadastro.Ok(), TResultadoModal::mrNone);
    EXPECT_THAT(UltimoErro(),
                HasSubstr("O campo \"CRT\" deve ser preenchido com um valor maior que 0 (zero)!"));
    ASSERT_NE(focado, nullptr);
    EXPECT_EQ(focado->FieldName, "CRT");
    EXPECT_EQ(db.Scalar("select count(*) from TB_EMPRESA"), "0");

    f.cdsEmpresa.FieldByName("CRT").SetAsInteger(3);
    EXPECT_EQ(cadastro.Ok(), TResultadoModal::mrOk);
    EXPECT_EQ(db.Scalar("select concat(ID_EMPRESA, '/', CRT, '/', RAZAO_SOCIAL) from TB_EMPRESA"),
              "1/3/LOJA");
}

TEST_F(Empresa, RegimeEDadosComCidadeEEstado) {
    // The demo company has CRT 1, which counts as Simples Nacional; CRT 3, saved below, does not.
    EXPECT_TRUE(TControleEmpresaCadastro::GetIsEmpresaSimplesNacional(dtm->ADConexaoBD));
    {
        TControleEmpresaCadastro f;
        TControleCadastro cadastro(f.cdsEmpresa, msgs);
        EXPECT_FALSE(cadastro.IsNovoCadastro());
        EXPECT_EQ(f.cdsEmpresa.FieldByName("look_UF").AsString(), "SP");
        f.cdsEmpresa.Edit();
        f.cdsEmpresa.FieldByName("CRT").SetAsInteger(3);
        ASSERT_EQ(cadastro.Ok(), TResultadoModal::mrOk);
    }
    // The same call now gives the other answer, so the regime is read from the table again and not
    // remembered from the first call.
    EXPECT_FALSE(TControleEmpresaCadastro::GetIsEmpresaSimplesNacional(dtm->ADConexaoBD));

    auto dados = TControleEmpresaCadastro::GetDadosEmpresa(dtm->ADConexaoBD);
    ASSERT_EQ(dados->RecordCount(), 1);
    EXPECT_EQ(dados->FieldByName("UF").AsString(), "SP");
    EXPECT_EQ(dados->FieldByName("CNPJ").AsString(), "27418596000109");
    EXPECT_EQ(dados->FieldByName("CRT").AsInteger(), 3);

    // Without a city, or with a city whose state is missing: no row.
    db.Exec("update TB_EMPRESA set CIDADE = null");
    // The company row still exists, but the query yields nothing without a matching city and
    // state. Callers must handle an empty result even when a company is registered.
    EXPECT_TRUE(TControleEmpresaCadastro::GetDadosEmpresa(dtm->ADConexaoBD)->IsEmpty());
    db.Exec(
        "insert into TB_CIDADE (COD_IBGE, DESCRICAO, ID_UF) values (9999999, 'SEM UF', 'XX');"
        "update TB_EMPRESA set CIDADE = 9999999");
    EXPECT_TRUE(TControleEmpresaCadastro::GetDadosEmpresa(dtm->ADConexaoBD)->IsEmpty());
}

// Searches ------------------------------------------------------------------

std::vector<std::string> Codigos(TDataSet& ds, const char* campo) {
    // Walks the dataset in its current order under its current filter, then returns to the first
    // row. A later Ok() takes the current row, so the cursor must not stay at the end.
    std::vector<std::string> r;
    for (ds.First(); !ds.Eof(); ds.Next()) r.push_back(ds.FieldByName(campo).AsString());
    ds.First();
    return r;
}

// The cases cover a match at the start, one found only inside the code, empty digits that match
// everything, and digits longer than the code, which never match even in the middle.
TEST(FiltroCodigo, ComecaOuContemOsDigitos) {
    struct Caso {
        const char *codigo, *digitos;
        bool meio, esperado;
    } casos[] = {
        {"84713012", "8471", false, true}, {"98471000", "8471", false, false},
        {"98471000", "8471", true, true},  {"84713012", "", false, true},
        {"8471", "84713", true, false},    {"01001000", "0100", false, true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(CodigoNoFiltro(c.codigo, c.digitos, c.meio), c.esperado) << c.codigo << " " << c.digitos;
    // Only digits are kept, and at most eight: the input holds 8471301299, of which 84713012
    // remains. Quotes and other signs typed into the search box never reach the filter.
    EXPECT_EQ(TFiltroCodigo::DigitosDe("84.71-30'12 99"), "84713012");
    EXPECT_EQ(TFiltroCodigo::DigitosDe("%' or 1=1"), "11");
}

struct Buscas : test::TCadastroTeste {};

TEST_F(Buscas, NCMFiltradoPeloInicioPeloMeioELimpo) {
    // The table is emptied first so that the counts depend on these four rows alone. 98471000
    // holds 8471 only from its second digit, which separates the two search modes.
    db.Exec(
        "delete from TB_IBPT;"
        "insert into TB_IBPT (ID_CODIGO, EXTIPI, TIPO, CEST) values "
        "('84713012', '', 0, ''), ('84714100', '01', 0, '2104700'), ('98471000', '', 0, ''), "
        "('22021000', '', 0, '0300700')");
    TClientDataSet cds;
    TControleIbptBusca busca(cds);
    busca.Mostrar();
    EXPECT_EQ(cds.RecordCount(), 4);
    // Setting the code or the mode filters the dataset at once; there is no separate search call.
    busca.Filtro.SetCodigo("8471");
    EXPECT_EQ(Codigos(cds, "ID_CODIGO"), (std::vector<std::string>{"84713012", "84714100"}));
    busca.Filtro.SetBuscaMeio(true);
    EXPECT_EQ(Codigos(cds, "ID_CODIGO"), (std::vector<std::string>{"84713012", "84714100", "98471000"}));
    busca.Filtro.SetCodigo("");
    // The middle search is still on here: an empty code lifts the filter in that mode too.
    EXPECT_EQ(cds.RecordCount(), 4);
    busca.Filtro.SetCodigo("847141");
    // Ok() copies the three results from the current row. The filter leaves just 84714100, so no
    // row has to be chosen first.
    ASSERT_TRUE(busca.Ok());
    EXPECT_EQ(busca.FNCM, "84714100");
    EXPECT_EQ(busca.FExTIPI, "01");
    EXPECT_EQ(busca.FCEST, "2104700");
    busca.Filtro.SetCodigo("5555");
    // With no row left after filtering there is nothing to return, so the button is disabled and
    // Ok() refuses as well.
    EXPECT_FALSE(busca.OkHabilitado());
    EXPECT_FALSE(busca.Ok());
}

TEST_F(Buscas, CESTECFOP) {
    TClientDataSet cds;
    TControleCestBusca cest(cds);
    cest.Mostrar();
    EXPECT_EQ(Codigos(cds, "CEST"), (std::vector<std::string>{"0100100", "0300700"}));
    cest.Filtro.SetCodigo("03");
    EXPECT_EQ(Codigos(cds, "CEST"), (std::vector<std::string>{"0300700"}));
    cest.Filtro.SetCodigo("007");
    // No code starts with 007, but 0300700 holds it from its third digit, so the same digits find
    // that row once the middle search is on.
    EXPECT_TRUE(cds.IsEmpty());
    cest.Filtro.SetBuscaMeio(true);
    EXPECT_EQ(Codigos(cds, "CEST"), (std::vector<std::string>{"0300700"}));
    ASSERT_TRUE(cest.Ok());
    EXPECT_EQ(cest.FRetorno, "0300700");

    TClientDataSet cdsCfop;
    TControleCfopBusca cfop(cdsCfop);
    cfop.Mostrar();
    // No filter is set here: the cursor alone decides what Ok() returns. The column is read as
    // four characters of text, while the result is the integer 5102.
    ASSERT_TRUE(cdsCfop.Locate("CFOP", TValor("5102")));
    EXPECT_EQ(cdsCfop.FieldByName("CFOP").AsString().size(), 4u);
    ASSERT_TRUE(cfop.Ok());
    EXPECT_EQ(cfop.FCFOP, 5102);
}

// Products ------------------------------------------------------------------

struct Produtos : test::TCadastroTeste {
    // Members are destroyed in reverse order, so the dataset, declared before the controllers that
    // refer to it, outlives them.
    TClientDataSet cds{"cdsRegistros"};
    std::unique_ptr<TControleProdutoManutencao> lista;
    std::unique_ptr<TControleCadastro> cadastro;
    std::unique_ptr<TControleProdutoCadastro> edicao;
    void SetUp() override {
        test::TCadastroTeste::SetUp();
        lista = std::make_unique<TControleProdutoManutencao>(cds, msgs);
        // Mostrar() opens the product dataset; the tests can append to it only after that.
        lista->Mostrar();
    }
    // Builds the edit form's two controllers over the list's own dataset. The tests append a
    // record first, so both are made with that record current.
    void Editar() {
        cadastro = std::make_unique<TControleCadastro>(cds, msgs);
        edicao = std::make_unique<TControleProdutoCadastro>(cds, *cadastro);
    }
    // Fills in a product that passes the save rules, so a test can spoil one field and know which
    // rule refused it. The price is typed with a decimal comma: "12,5" is stored as 12.5.
    void Preencher() {
        cds.FieldByName("DESCRICAO").SetAsString("CAFÉ");
        cds.FieldByName("VL_UNITARIO").SetAsString("12,5");
        cds.FieldByName("NCM").SetAsString("09012100");
        cds.FieldByName("CFOP").SetAsInteger(5102);
        cds.FieldByName("CST").SetAsString("102");
    }
};

TEST_F(Produtos, NovoRegistroComOsPadroes) {
    // Append alone fills the defaults; no edit controller exists yet in this test.
    cds.Append();
    const std::pair<const char*, const char*> esperados[] = {
        {"ATIVO", "S"},         {"PERMITE_FRACIONAR", "N"},
        {"VL_UNITARIO", "0"},   {"UND", "UN"},
        {"EXTIPI", ""},         {"ORIGEM", "0"},
        {"ICMS_ALIQUOTA", "0"}, {"SN_ALIQCREDITO", "0"},
        {"ID_CSTPIS", "07"},    {"PIS_ALIQUOTA", "0"},
        {"ID_CSTCOFINS", "07"}, {"COFINS_ALIQUOTA", "0"},
    };
    for (const auto& [campo, valor] : esperados) EXPECT_EQ(cds.FieldByName(campo).AsString(), valor) << campo;
    EXPECT_FALSE(cds.FieldByName("VL_UNITARIO").IsNull());
    EXPECT_EQ(cds.FieldByName("ORIGEM").Tag, 2);
    cds.FieldByName("ICMS_ALIQUOTA").SetAsString("18");
    // The percent sign and the two decimals belong to the display text only: the field was given a
    // plain 18.
    EXPECT_EQ(cds.FieldByName("ICMS_ALIQUOTA").DisplayText(), "18,00%");
    cds.Cancel();
}

TEST_F(Produtos, PrecoPositivoECFOPObrigatorios) {
    cds.Append();
    Editar();
    Preencher();
    cds.FieldByName("VL_UNITARIO").SetAsInteger(0);
    EXPECT_EQ(edicao->Salvar(""), TResultadoModal::mrNone);
    EXPECT_THAT(UltimoErro(), HasSubstr("\"Valor Unitário\" deve ser preenchido com um valor maior que 0"));
    cds.FieldByName("VL_UNITARIO").SetAsString("12,5");
    // A null CFOP is refused with the same message as a zero, so the rule also makes the field
    // mandatory.
    cds.FieldByName("CFOP").Clear();
    EXPECT_EQ(edicao->Salvar(""), TResultadoModal::mrNone);
    EXPECT_THAT(UltimoErro(), HasSubstr("\"CFOP\" deve ser preenchido com um valor maior que 0"));
    cds.FieldByName("CFOP").SetAsInteger(5102);
    // ORIGEM 0 passes (0 or more); an empty GTIN saves.
    EXPECT_EQ(edicao->Salvar("  "), TResultadoModal::mrOk);
    // The saved row is read again before the checks. A GTIN of blanks only was stored as null,
    // which the query shows as "nulo", and the product code is displayed padded to six digits.
    cds.Refresh();
    EXPECT_EQ(
        db.Scalar("select concat(ID_PRODUTO, '|', DESCRICAO, '|', VL_UNITARIO, '|', coalesce(GTIN, 'nulo')) "
                  "from TB_PRODUTO"),
        "1|CAFÉ|12.5000000000|nulo");
    EXPECT_EQ(cds.FieldByName("ID_PRODUTO").DisplayText(), "000001");
}

TEST_F(Produtos, GTINInvalidoFocaOEditorEValidoGrava) {
    cds.Append();
    Editar();
    Preencher();
    bool focado = false;
    edicao->FocarGTIN = [&] { focado = true; };
    // The check digit is wrong. Weighting the first twelve digits 1, 3, 1, 3 and so on gives 135,
    // so the last digit would have to be 5, not 0. Unlike the field rules above, this failure
    // leaves Salvar as an exception.
    const std::string erro = test::MensagemDe<EDatabaseError>([&] { edicao->Salvar("7891234567890"); });
    EXPECT_FALSE(erro.empty());
    EXPECT_TRUE(focado);
    EXPECT_EQ(cds.State(), TDataSetState::dsInsert);
    // The first twelve digits of this code add up to 73 with the same weights, and 7 more reach
    // 80, so the final 7 is right. The test sets the field as well as passing the text to Salvar.
    cds.FieldByName("GTIN").SetAsString("7891000315507");
    EXPECT_EQ(edicao->Salvar("7891000315507"), TResultadoModal::mrOk);
    EXPECT_EQ(db.Scalar("select GTIN from TB_PRODUTO"), "7891000315507");
}

TEST_F(Produtos, ListaDeCSTSegueORegime) {
    // Runs one full round: append, build the form, read its CST list, cancel. A new controller in
    // each round picks up the regime the company has at that moment.
    const auto cstsDe = [&] {
        cds.Append();
        Editar();
        std::vector<std::string> r = Codigos(edicao->cdsCST, "ID_CST");
        const bool sn = edicao->SimplesNacional();
        // The two rate editors exclude each other: the regime enables one and disables the other.
        EXPECT_EQ(edicao->AliquotaSNHabilitada(), sn);
        EXPECT_EQ(edicao->AliquotaICMSHabilitada(), !sn);
        // Drops the blank record so that the next round can append again and nothing is saved.
        cds.Cancel();
        return r;
    };
    const std::vector<std::string> simples = cstsDe();  // demo company: CRT 1
    EXPECT_EQ(simples.front().size(), 3u);
    EXPECT_EQ(db.Scalar("select count(*) from TB_CST where SIMPLES_NACIONAL = 'S'"),
              std::to_string(simples.size()));
    db.Exec("update TB_EMPRESA set CRT = 3");
    const std::vector<std::string> normal = cstsDe();
    EXPECT_EQ(db.Scalar("select count(*) from TB_CST where SIMPLES_NACIONAL = 'N'"),
              std::to_string(normal.size()));
    // The count alone could match with wrong codes, so each listed code is also checked against
    // the table.
    for (const std::string& c : normal)
        EXPECT_EQ(db.Scalar("select SIMPLES_NACIONAL from TB_CST where ID_CST = '" + c + "'"), "N");
}

TEST_F(Produtos, PesquisasDeCodigos) {
    cds.Append();
    Editar();
    Preencher();
    // Posts directly, without the form's Salvar, to reach browse. The searches below can then show
    // whether they enter edit by themselves.
    cds.Post();
    // A cancelled CFOP search stores 0, and the save then fails on CFOP.
    edicao->BuscarCFOP = [] { return 0; };
    edicao->PesquisarCFOP();
    EXPECT_EQ(cds.State(), TDataSetState::dsEdit);
    EXPECT_EQ(cds.FieldByName("CFOP").AsInteger(), 0);
    EXPECT_EQ(edicao->Salvar(""), TResultadoModal::mrNone);
    EXPECT_THAT(UltimoErro(), HasSubstr("\"CFOP\" deve ser preenchido com um valor maior que 0"));
    edicao->BuscarCFOP = [] { return 5405; };
    edicao->PesquisarCFOP();
    EXPECT_EQ(cds.FieldByName("CFOP").AsInteger(), 5405);
    // Discards the pending 5405 and returns to browse; otherwise the dataset would still be in
    // edit and the next state check could not show that cancelled searches leave it alone.
    cds.Cancel();

    // Cancelled NCM and CEST searches change nothing and edit nothing.
    edicao->BuscarNCM = [](TBuscaNCM& b) { b.Codigo = "  "; };
    edicao->BuscarCEST = [] { return std::string(); };
    edicao->PesquisarNCM();
    edicao->PesquisarCEST();
    EXPECT_EQ(cds.State(), TDataSetState::dsBrowse);
    edicao->BuscarNCM = [](TBuscaNCM& b) {
        b.Codigo = "22021000";
        b.ExTIPI = "01";
        b.CEST = "0300700";
    };
    edicao->PesquisarNCM();
    // The three fields are joined for one comparison: 22021000, then 01, then 0300700. One NCM
    // search fills them all.
    EXPECT_EQ(cds.FieldByName("NCM").AsString() + cds.FieldByName("EXTIPI").AsString() +
                  cds.FieldByName("CEST").AsString(),
              "22021000010300700");
    edicao->BuscarCEST = [] { return std::string("0100100"); };
    // The CEST search can replace the value that the NCM search brought along.
    edicao->PesquisarCEST();
    EXPECT_EQ(cds.FieldByName("CEST").AsString(), "0100100");
}

}  // namespace
}  // namespace pdv
