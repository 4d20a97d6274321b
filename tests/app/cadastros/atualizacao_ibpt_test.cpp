// The replacement of TB_IBPT by the state's file, headless on the demo
// database (a company in SP), with small files in the program's folder; the
// table is read from the test's own connection.
#include "app/core/cadastros/atualizacao_ibpt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/dados/query.h"
#include "platform/arquivos.h"
#include "tests/app/apoio/cadastro_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using R = TAtualizacaoIBPT::TResultado;

// Thirteen columns and a CRLF. A file holding this line alone is refused as one that cannot be
// opened, so a test that expects an import adds at least one row.
const std::string kCabecalho =
    "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
    "vigenciafim;"
    "chave;versao;fonte\r\n";

// Fills the thirteen columns of the header. taxas stands for four of them at once (national,
// imported, state, municipal), so a value passed in needs exactly three semicolons or every later
// column shifts. The default state rate, 18.125, is a tie at two places and so shows which way the
// import rounds.
std::string Linha(const std::string& codigo, const std::string& ex, const std::string& tipo,
                  const std::string& taxas = "13.45;15.45;18.125;0") {
    return codigo + ";" + ex + ";" + tipo + ";Descrição;" + taxas +
           ";01/01/2026;30/06/2026;A1B2C3;26.1.A;IBPT\r\n";
}

// Keeps in antes the table as it stood before the import, so that a refused, cancelled or failed
// run can be compared with it as one string.
struct AtualizacaoIBPT : test::TCadastroTeste {
    std::string antes;
    void SetUp() override {
        test::TCadastroTeste::SetUp();
        // The second row has the same code, exception and type as a line of the valid file, but
        // carries a CEST. After an import that CEST must be gone, which tells a replaced row from
        // an updated one.
        db.Exec(
            "insert into TB_IBPT (ID_CODIGO, EXTIPI, TIPO, ALIQ_NACIONAL, CEST) values "
            "('1.0101', '', 1, 5, null), ('22021000', '01', 0, 1, '0300700')");
        antes = Dump();
    }
    // Flattens the whole table into one string in a fixed order. concat_ws skips nulls, so each
    // nullable column becomes '-' to keep its place; the outer coalesce gives an empty string for
    // an empty table, where group_concat yields null.
    std::string Dump() {
        return db.Scalar(
            "select coalesce(group_concat(concat_ws('|', ID_CODIGO, EXTIPI, TIPO, coalesce(ALIQ_NACIONAL, "
            "'-'), "
            "coalesce(ALIQ_IMPORTADO, '-'), coalesce(ALIQ_ESTADUAL, '-'), coalesce(ALIQ_MUNICIPAL, '-'), "
            "coalesce(CEST, '-')) order by TIPO, ID_CODIGO, EXTIPI separator ' / '), '') from TB_IBPT");
    }
    // Writes below the program's folder, creating the directory when needed and replacing a file
    // of the same name. Binary mode keeps the CRLF line ends as given.
    void Arquivo(const std::string& conteudo, const std::string& nome = "ibpt/TabelaIBPTaxSP15.2.A.csv") {
        const fs::path p = cfg->dir.path() / nome;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << conteudo;
    }
    // Queues one Sim along with the object, enough for the confirmation of a single Executar. A
    // second run of the same object needs another answer pushed, or the preselected Não applies.
    // Without a uf function the state comes from the company in the database.
    std::unique_ptr<TAtualizacaoIBPT> Nova(std::function<std::string()> uf = {}) {
        if (!uf) uf = [this] { return UFDaEmpresa(dtm->ADConexaoBD); };
        msgs.Respostas.push_back(TRespostaTripla::Sim);
        return std::make_unique<TAtualizacaoIBPT>(dtm->ADConexaoBD, msgs, PathApp(), uf);
    }
};

TEST_F(AtualizacaoIBPT, ArquivoValidoSubstituiATabelaPelasLinhasNCM) {
    // Of the five lines only the three of type 0 are to be stored; types 1 and 2 are passed over
    // without counting as errors.
    Arquivo(kCabecalho + Linha("01012100", "", "0") + Linha("22021000", "01", "0", "16.95;22.83;18.135;0.5") +
            Linha("1.0102", "", "1") + Linha("0101", "", "2") + Linha("22030000", "", "0"));
    auto a = Nova();
    int maximo = 0, passos = 0;
    std::vector<bool> ok;
    a->AoIniciar = [&](int m) { maximo = m; };
    a->Progresso = [&](int, int) {
        ++passos;
        return true;
    };
    a->HabilitarOk = [&](bool v) { ok.push_back(v); };
    EXPECT_EQ(a->Executar(), R::Sucesso);
    EXPECT_EQ(msgs.Vistas.front().Texto, "Deseja realmente atualizar a tabela de alíquotas IBPT?");
    EXPECT_EQ(msgs.Vistas.front().Padrao, "Nao");
    EXPECT_EQ(msgs.Vistas.back().Texto, "Tabela atualizada com sucesso!");
    // The maximum counts all five data lines, while progress is called just for the three stored,
    // so the two numbers are not meant to meet.
    EXPECT_EQ(maximo, 5);
    EXPECT_EQ(passos, 3);
    EXPECT_EQ(ok, (std::vector<bool>{false, true}));
    // Rates rounded half to even to two places (18.125 → 18.12, 18.135 → 18.14); no CEST.
    EXPECT_EQ(Dump(),
              "01012100||0|13.45|15.45|18.12|0.00|- / 22021000|01|0|16.95|22.83|18.14|0.50|- / "
              "22030000||0|13.45|15.45|18.12|0.00|-");
    EXPECT_TRUE(a->lstErro.empty());
}

// A state's file is hundreds of times the rows of one insert: every row is
// stored with its own values, the last ones too, and a fault in a later
// insert still undoes the whole table.
TEST_F(AtualizacaoIBPT, ArquivoGrandeGravaCadaLinhaComSeusValores) {
    // Builds rows with codes from 10000000 up. The row at index repetida takes n = 0, hence the
    // code, exception and type of the first row, which makes a duplicate key; -1 matches no index
    // and leaves all rows distinct.
    auto conteudo = [](int linhas, int repetida) {
        std::string c = kCabecalho;
        for (int i = 0; i < linhas; ++i) {
            const int n = i == repetida ? 0 : i;
            c += Linha(std::to_string(10000000 + n), n % 3 == 0 ? "01" : "", "0",
                       std::to_string(i % 50) + ".25;1;" + std::to_string(i % 7) + ";0.5");
        }
        return c;
    };
    Arquivo(conteudo(257, -1));
    auto a = Nova();
    ASSERT_EQ(a->Executar(), R::Sucesso);
    EXPECT_EQ(db.Scalar("select count(*) from TB_IBPT"), "257");
    // National rates sum to 6146 + 257 × 0.25, which times 100 is 621025; the state rates, i % 7,
    // add 766, giving 621791. A row lost or stored with another row's rates would most likely
    // change it.
    EXPECT_EQ(db.Scalar("select sum(ALIQ_NACIONAL * 100 + ALIQ_ESTADUAL) from TB_IBPT"), "621791.00");
    // First and last rows, and those on either side of 100 and 200, where a split into several
    // inserts could drop or shift values. For 256 the expected text is "|6.25|4.00|0.50": no
    // exception, 256 % 50 = 6 and 256 % 7 = 4.
    for (int i : {0, 99, 100, 199, 200, 256}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(
            db.Scalar("select concat_ws('|', EXTIPI, ALIQ_NACIONAL, ALIQ_ESTADUAL, ALIQ_MUNICIPAL) from "
                      "TB_IBPT where ID_CODIGO = '" +
                      std::to_string(10000000 + i) + "'"),
            std::string(i % 3 == 0 ? "01" : "") + "|" + std::to_string(i % 50) + ".25|" +
                std::to_string(i % 7) + ".00|0.50");
    }

    // Starts from an empty table, so any row left by the inserts that went through before the
    // duplicate would show.
    db.Exec("delete from TB_IBPT");
    const std::string vazia = Dump();
    Arquivo(conteudo(257, 230));  // the first code again, in the third insert
    auto b = Nova();
    EXPECT_EQ(b->Executar(), R::Nenhum);
    EXPECT_THAT(msgs.Vistas.back().Texto, ::testing::HasSubstr("Duplicate"));
    EXPECT_EQ(Dump(), vazia);
}

TEST_F(AtualizacaoIBPT, LinhasRelatadasNaoViramRegistros) {
    // Three faulty lines between two good ones: "02" has a blank type, "03" has twelve fields
    // instead of thirteen, and "04" has a type that is no number.
    Arquivo(kCabecalho + Linha("01012100", "", "0") + Linha("02", "", " ") +
            "03;;0;doze;1;2;3;4;01/01/2026;30/06/2026;A1B2C3;26.1.A\r\n" + Linha("04", "", "x") +
            Linha("05", "", "0"));
    auto a = Nova();
    EXPECT_EQ(a->Executar(), R::ComErros);
    ASSERT_EQ(a->lstErro.size(), 9u);
    // Each faulty line adds three entries: its own text, the message with "Linha ", and an empty
    // one as separator. Three faults therefore make nine.
    for (size_t i = 0; i < 9; i += 3) {
        EXPECT_FALSE(a->lstErro[i].empty());
        EXPECT_THAT(a->lstErro[i + 1], ::testing::HasSubstr("Linha "));
        EXPECT_EQ(a->lstErro[i + 2], "");
    }
    EXPECT_THAT(a->lstErro[0], ::testing::StartsWith("02;"));
    EXPECT_THAT(a->lstErro[6], ::testing::StartsWith("04;"));
    // ComErros still commits: the good lines before and after the faulty ones replace the old
    // table.
    EXPECT_EQ(db.Scalar("select group_concat(ID_CODIGO order by ID_CODIGO) from TB_IBPT"), "01012100,05");
}

TEST_F(AtualizacaoIBPT, ArquivoAusenteOuIlegivelNaoMudaNada) {
    const std::string ausente =
        "Tabela IBPT para a UF do empresa não encontrada no diretório IBPT, verifique!";
    // Only a file without the UF exists: the name without one is what is looked for.
    Arquivo(kCabecalho + Linha("01", "", "0"), "ibpt/TabelaIBPTax15.2.A.csv.nao");
    // The cases run in order on the same database: the second inserts company 1, which works
    // because the first deleted it. Neither yields a usable state, and both must end in the same
    // exception with the table untouched.
    struct Caso {
        const char* sql;
        const char* nome;
    } casos[] = {{"delete from TB_EMPRESA", "sem empresa"},
                 {"insert into TB_CIDADE (COD_IBGE, DESCRICAO, ID_UF) values (9999999, 'X', 'XX');"
                  "insert into TB_EMPRESA (ID_EMPRESA, CRT, CIDADE) values (1, 1, 9999999)",
                  "cidade sem estado"}};
    for (const Caso& c : casos) {
        db.Exec(c.sql);
        auto a = Nova();
        EXPECT_EQ(test::MensagemDe<EVIVaIBPTax>([&] { a->Executar(); }), ausente) << c.nome;
        EXPECT_EQ(Dump(), antes);
    }
    // An accepted state goes into the name; "../" and the lower-case "sp" are left out, so the
    // text cannot alter the path. A folder without its final slash gets one.
    EXPECT_EQ(TAtualizacaoIBPT::NomeArquivo("/p/", "CE"), "/p/ibpt/TabelaIBPTaxCE15.2.A.csv");
    EXPECT_EQ(TAtualizacaoIBPT::NomeArquivo("/p", "../"), "/p/ibpt/TabelaIBPTax15.2.A.csv");
    EXPECT_EQ(TAtualizacaoIBPT::NomeArquivo("/p/", "sp"), "/p/ibpt/TabelaIBPTax15.2.A.csv");

    Arquivo(kCabecalho);
    // The state is given directly, since the company now belongs to a city of state XX and would
    // not lead to this file.
    auto a = Nova([] { return std::string("SP"); });
    EXPECT_EQ(test::MensagemDe<EVIVaIBPTax>([&] { a->Executar(); }),
              "Arquivo de tabela IBPT não pode ser aberto!");
    EXPECT_EQ(Dump(), antes);
}

TEST_F(AtualizacaoIBPT, NomeProcuradoSemDiferenciarCaixaENaoConfirmado) {
    Arquivo(kCabecalho + Linha("01012100", "", "0"), "IBPT/tabelaibptaxsp15.2.a.CSV");
    auto a = Nova();
    a->HabilitarOk = [](bool) {};
    // Replaces the Sim that Nova queued. The refusal uses it up, and the same object then runs to
    // the end with a fresh Sim.
    msgs.Respostas.front() = TRespostaTripla::Nao;
    EXPECT_EQ(a->Executar(), R::Nenhum);
    EXPECT_EQ(Dump(), antes);
    msgs.Respostas.push_back(TRespostaTripla::Sim);
    EXPECT_EQ(a->Executar(), R::Sucesso);
    EXPECT_EQ(db.Scalar("select group_concat(ID_CODIGO) from TB_IBPT"), "01012100");
}

TEST_F(AtualizacaoIBPT, CancelarNoMeioDesfazTudoEOutraConexaoLeATabelaAntiga) {
    std::string conteudo = kCabecalho;
    for (int i = 0; i < 20; ++i) conteudo += Linha("0101" + std::to_string(1000 + i), "", "0");
    Arquivo(conteudo);
    auto a = Nova();
    std::string vistoDeFora;
    // Dump reads through the test's own connection while the import's transaction is open, so at
    // row 5 it must still see the old rows. At row 7 the callback returns true, which leaves
    // Cancelar as the sole cause of the stop.
    a->Progresso = [&](int posicao, int) {
        if (posicao == 5) vistoDeFora = Dump();
        if (posicao == 7) a->Cancelar();
        return true;
    };
    EXPECT_EQ(a->Executar(), R::Cancelado);
    EXPECT_EQ(vistoDeFora, antes);
    EXPECT_EQ(Dump(), antes);
    // The link is used again below, so a cancelled run must not leave its transaction open.
    EXPECT_FALSE(dtm->ADConexaoBD.InTransaction());
    // The progress callback may ask to cancel too.
    msgs.Respostas.push_back(TRespostaTripla::Sim);
    a->Progresso = [](int posicao, int) { return posicao < 3; };
    EXPECT_EQ(a->Executar(), R::Cancelado);
    EXPECT_EQ(Dump(), antes);
}

TEST_F(AtualizacaoIBPT, FalhaDoBancoDesfazTudoEMostraOErro) {
    // The third line repeats the key of the first, so the database refuses it. Executar reports
    // this in a message and returns Nenhum; it does not throw.
    Arquivo(kCabecalho + Linha("01012100", "", "0") + Linha("02", "", "0") + Linha("01012100", "", "0"));
    auto a = Nova();
    std::vector<bool> ok;
    a->HabilitarOk = [&](bool v) { ok.push_back(v); };
    EXPECT_EQ(a->Executar(), R::Nenhum);
    EXPECT_EQ(msgs.Vistas.back().Titulo, "Erro");
    EXPECT_THAT(msgs.Vistas.back().Texto, ::testing::StartsWith("Ocorreu o seguinte erro:\r\n"));
    EXPECT_EQ(Dump(), antes);
    EXPECT_EQ(ok.back(), true);

    // The link killed from another connection in the middle of the loop.
    std::string conteudo = kCabecalho;
    for (int i = 0; i < 10; ++i) conteudo += Linha("0202" + std::to_string(1000 + i), "", "0");
    Arquivo(conteudo);
    // The id is read through the program's own link, the one the import will use; read through db
    // it would name the connection that sends the KILL.
    TQuery id(dtm->ADConexaoBD);
    id.SetSQL("select connection_id() as ID");
    id.Open();
    const std::string conexao = id.FieldByName("ID").AsString();
    id.Close();
    auto b = Nova();
    // Drops what the first run recorded, so the last check shows that this run disabled and
    // enabled the button once each, even with its link dead.
    ok.clear();
    b->HabilitarOk = [&](bool v) { ok.push_back(v); };
    b->Progresso = [&](int posicao, int) {
        if (posicao == 4) db.Exec("KILL " + conexao);
        return true;
    };
    EXPECT_EQ(b->Executar(), R::Nenhum);
    EXPECT_THAT(msgs.Vistas.back().Texto, ::testing::StartsWith("Ocorreu o seguinte erro:\r\n"));
    EXPECT_EQ(Dump(), antes);
    EXPECT_EQ(ok, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace pdv
