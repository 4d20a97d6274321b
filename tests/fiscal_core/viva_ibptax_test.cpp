/*
 * Checks how TVIVaIBPTax loads a semicolon-separated tax table, searches it, exports it and asks a
 * web service for single rates. A table may come in by file name, stream, list of lines or
 * download, and the same three-row check is applied to each source. Searching and exporting need
 * loaded rows, so those tests open a table first. The network tests talk to a test server and
 * inspect the requests it recorded. Token, CNPJ and the query arguments are checked before a
 * request goes out.
 */
#include "fiscal_core/viva_ibptax.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/arquivos.h"
#include "platform/data_hora.h"
#include "platform/texto.h"
#include "tests/support/certificados_teste.h"
#include "tests/support/servidor_teste.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using test::MensagemErro;
using test::ReadFile;
using test::TempDir;

// Thirteen columns; a row with another number of fields is rejected with a message that names the
// 13.
const std::string kCabecalho =
    "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
    "vigenciafim;"
    "chave;versao;fonte";

// Three rows: an accented description, a quoted one holding ";" and a
// doubled quote, and an NBS service.
std::string TabelaUtf8() {
    // Rates come with a point and with a comma, and the lines end in CR LF. The first row has a
    // longer source name than the others, which lets the check show that the table's source is
    // taken from that row.
    return kCabecalho + "\r\n" +
           "01012100;;0;Cavalos reprodutores, de raça pura;13.45;15.45;18,00;0;01/01/2026;30/06/2026;A1B2C3;"
           "26.1.A;IBPT/empresômetro.com.br\r\n" +
           "22030000;01;0;\"Cervejas; de malte "
           "\"\"especiais\"\"\";13.455;17.2;25;0;01/01/2026;30/06/2026;A1B2C3;"
           "26.1.A;IBPT\r\n" +
           "1.0101;;1;Serviços de construção;13.45;15.45;0;2.5;01/01/2026;30/06/2026;A1B2C3;26.1.A;IBPT\r\n";
}

// Binary mode matters: the tests compare encodings, so no byte may change on the way to disk.
void Gravar(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

// One call of the error handler: the line at fault and its message.
struct TErro {
    std::string linha, erro;
};

// A table whose reading errors are collected in erros. The handler holds this, so a copied or
// moved Leitor would go on reporting to the old object; keep it in place.
struct Leitor {
    TVIVaIBPTax tax;
    std::vector<TErro> erros;
    Leitor() {
        tax.OnErroImportacao = [this](const std::string& l, const std::string& e) {
            erros.push_back({l, e});
        };
    }
    // Passes on the result of AbrirTabela: true when rows were kept, false for a table with a
    // header alone.
    bool Abrir(const std::string& texto) {
        std::istringstream in(texto);
        return tax.AbrirTabela(in);
    }
};

void ConferirTresLinhas(const TVIVaIBPTax& t) {
    // Stops before the items are indexed if the count is wrong. ASSERT_EQ leaves just this
    // function, so the caller goes on with its next check.
    ASSERT_EQ(t.Itens().Count(), 3);
    const auto& a = t.Itens()[0];
    EXPECT_EQ(a.NCM, "01012100");
    EXPECT_EQ(a.Excecao, "");
    EXPECT_EQ(a.Tabela, TVIVaIBPTaxTabela::tabNCM);
    EXPECT_EQ(a.Descricao, "Cavalos reprodutores, de raça pura");
    EXPECT_DOUBLE_EQ(a.FederalNacional, 13.45);
    EXPECT_DOUBLE_EQ(a.FederalImportado, 15.45);
    EXPECT_DOUBLE_EQ(a.Estadual, 18.0);  // written with ","
    EXPECT_DOUBLE_EQ(a.Municipal, 0);
    EXPECT_FALSE(a.ComErro);
    // The semicolon inside quotes does not split the field, and each doubled quote is read as one.
    EXPECT_EQ(t.Itens()[1].Descricao, "Cervejas; de malte \"especiais\"");
    EXPECT_EQ(t.Itens()[1].Excecao, "01");
    EXPECT_EQ(t.Itens()[2].Tabela, TVIVaIBPTaxTabela::tabNBS);
    EXPECT_EQ(t.Itens()[2].Descricao, "Serviços de construção");
    // Validity dates, key, version and source are asked of the table, not of a row.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", t.VigenciaInicio()), "01/01/2026");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", t.VigenciaFim()), "30/06/2026");
    EXPECT_EQ(t.ChaveArquivo(), "A1B2C3");
    EXPECT_EQ(t.VersaoArquivo(), "26.1.A");
    EXPECT_EQ(t.Fonte(), "IBPT/empresômetro.com.br");
}

TEST(IBPTaxLeitura, TheSameTableInEveryEncodingAndEveryForm) {
    TempDir dir;
    const std::string utf8 = TabelaUtf8();
    // The same text in three encodings. The two UTF-8 files differ in the byte order mark alone,
    // so its absence must not make the reader take the bytes for Windows-1252.
    struct {
        const char* nome;
        std::string bytes;
    } casos[] = {
        {"win1252.csv", Utf8ParaWin1252(utf8)},
        {"utf8-bom.csv", "\xEF\xBB\xBF" + utf8},
        {"utf8.csv", utf8},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto p = dir.path() / c.nome;
        Gravar(p, c.bytes);
        TVIVaIBPTax porNome;
        EXPECT_TRUE(porNome.AbrirTabela(p.string()));
        ConferirTresLinhas(porNome);

        std::istringstream in(c.bytes);
        TVIVaIBPTax porFluxo;
        EXPECT_TRUE(porFluxo.AbrirTabela(in));
        ConferirTresLinhas(porFluxo);
    }
    // The list form gets lines that are already split and in UTF-8, header included.
    const auto linhas = DividirLinhas(utf8);
    TVIVaIBPTax porLista;
    EXPECT_TRUE(porLista.AbrirTabela(&linhas));
    ConferirTresLinhas(porLista);

    // A blank name with lines already read reads nothing again.
    EXPECT_TRUE(porLista.AbrirTabela(std::string()));
    ConferirTresLinhas(porLista);
}

TEST(IBPTaxLeitura, BadLinesAreReportedWithTheirNumbers) {
    const std::string r = ";01/01/2026;30/06/2026;K;V;F";  // fields 8..12
    // Gives a full row of 13 fields: code, empty exception, kind, description, four rates and the
    // five fields of r.
    auto linha = [&](const std::string& codigo, const std::string& tipo) {
        return codigo + ";;" + tipo + ";Desc;1;2;3;4" + r;
    };
    // linhas counts the rows kept, not the good ones: the row with the kind x is kept and flagged,
    // while a blank kind or a wrong number of columns drops the row. An empty line counts as one
    // column. The messages for dropped rows number the rows after the header from 1; the
    // conversion message gives 3 for the second row. chave is the key expected for the table,
    // empty when none is read.
    struct Caso {
        const char* nome;
        std::string texto;
        int linhas;
        std::vector<std::string> mensagens;
        std::string chave;
    } casos[] = {
        {"blank kind in the only row",
         kCabecalho + "\n" + linha("1", " "),
         0,
         {"Linha 1: Registro inválido, registro em branco!"},
         "K"},
        {"first row of 12 fields",
         kCabecalho + "\n1;;0;D;1;2;3;4;01/01/2026;30/06/2026;K;V\n" + linha("2", "0"),
         1,
         {"Linha 1: Registro inválido, quantidade de colunas \"12\" diferente do esperado \"13\"!"},
         ""},
        {"second row with a blank kind",
         kCabecalho + "\n" + linha("1", "0") + "\n" + linha("2", "") + "\n",
         1,
         {"Linha 2: Registro inválido, registro em branco!"},
         "K"},
        {"second row with the kind x",
         kCabecalho + "\n" + linha("1", "0") + "\n" + linha("2", "x"),
         2,
         {"Linha 3: 'x' não é um número inteiro válido"},
         "K"},
        {"short and empty lines",
         kCabecalho + "\n" + linha("1", "0") + "\n\na;b\n",
         1,
         {"Linha 2: Registro inválido, quantidade de colunas \"1\" diferente do esperado \"13\"!",
          "Linha 3: Registro inválido, quantidade de colunas \"2\" diferente do esperado \"13\"!"},
         "K"},
        {"header only", kCabecalho + "\r\n", 0, {}, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Leitor l;
        EXPECT_EQ(l.Abrir(c.texto), c.linhas > 0);
        EXPECT_EQ(l.tax.Itens().Count(), c.linhas);
        ASSERT_EQ(l.erros.size(), c.mensagens.size());
        const auto todas = DividirLinhas(c.texto);
        for (size_t i = 0; i < c.mensagens.size(); ++i) {
            EXPECT_EQ(l.erros[i].erro, c.mensagens[i]);
            // The handler must get the line whole, as it stood in the text.
            EXPECT_NE(std::find(todas.begin(), todas.end(), l.erros[i].linha), todas.end())
                << l.erros[i].linha;
        }
        // The key is read from the first row after the header. A blank kind there still gives K,
        // while a first row of 12 fields gives nothing, and the good row behind it does not fill
        // the gap.
        EXPECT_EQ(l.tax.ChaveArquivo(), c.chave);
        if (c.chave.empty()) {
            EXPECT_TRUE(l.tax.VigenciaInicio().Vazio());
            EXPECT_EQ(l.tax.VersaoArquivo(), "");
            EXPECT_EQ(l.tax.Fonte(), "");
        }
    }

    // The row of the kind "x" is kept, flagged, with only what was read
    // before the kind; the good rows are not flagged.
    Leitor l;
    l.Abrir(kCabecalho + "\n" + linha("1", "0") + "\n" + linha("2", "x"));
    ASSERT_EQ(l.tax.Itens().Count(), 2);
    EXPECT_FALSE(l.tax.Itens()[0].ComErro);
    const auto& ruim = l.tax.Itens()[1];
    EXPECT_TRUE(ruim.ComErro);
    EXPECT_EQ(ruim.NCM, "2");
    // tabNCM is the value a row starts with, not a reading of x.
    EXPECT_EQ(ruim.Tabela, TVIVaIBPTaxTabela::tabNCM);
    EXPECT_EQ(ruim.Descricao, "");
    EXPECT_EQ(ruim.FederalNacional, 0);

    // Without a handler the bad lines are skipped silently; the flag is still set.
    TVIVaIBPTax semEvento;
    std::istringstream in(kCabecalho + "\n" + linha("1", "") + "\n" + linha("2", "x") + "\n" +
                          linha("3", "2"));
    EXPECT_TRUE(semEvento.AbrirTabela(in));
    // Of the three rows, the blank kind is dropped, x is kept and flagged, and kind 2 is read as
    // tabLST.
    ASSERT_EQ(semEvento.Itens().Count(), 2);
    EXPECT_TRUE(semEvento.Itens()[0].ComErro);
    EXPECT_EQ(semEvento.Itens()[1].Tabela, TVIVaIBPTaxTabela::tabLST);
}

TEST(IBPTaxLeitura, MissingSourcesHaveTheirMessages) {
    // One object serves the whole test, which works since each failure leaves it without rows; a
    // successful read in between would change the later messages.
    TVIVaIBPTax t;
    EXPECT_EQ(MensagemErro<EVIVaIBPTax>([&] { t.AbrirTabela("/nao/existe.csv"); }),
              "Arquivo informado \"/nao/existe.csv\" não encontrando!");
    // A blank name without rows means download, but its message differs from that of calling
    // DownloadTabela directly with no URL.
    EXPECT_EQ(MensagemErro<EVIVaIBPTax>([&] { t.AbrirTabela(std::string("  ")); }),
              "URL para download da tabela IBPT não foi informada!");
    EXPECT_EQ(MensagemErro<EVIVaIBPTax>([&] { t.DownloadTabela(); }),
              "URL do arquivo .csv não foi informado em \"URLDownload!\"");
    // A null list raises EReadError, not EVIVaIBPTax.
    EXPECT_EQ(MensagemErro<EReadError>(
                  [&] { t.AbrirTabela(static_cast<const std::vector<std::string>*>(nullptr)); }),
              "TStringList não pode ser vazio!");
    std::istringstream vazio("");
    // A stream without even a header is an error, whereas a header with no rows just makes
    // AbrirTabela return false.
    EXPECT_EQ(MensagemErro<EVIVaIBPTax>([&] { t.AbrirTabela(vazio); }), "Arquivo de itens não foi baixado!");
    EXPECT_EQ(MensagemErro<EVIVaIBPTax>([&] { t.Procurar("1", "", TVIVaIBPTaxTabela::tabNCM); }),
              "Tabela de itens ainda não foi aberta!");
    EXPECT_EQ(MensagemErro<EVIVaIBPTax>([&] { t.Exportar("/tmp/x.txt", TVIVaIBPTaxExporta::exTXT); }),
              "Tabela de itens ainda não foi aberta!");
    EXPECT_EQ(MensagemErro<EVIVaIBPTax>([&] { t.Exportar("/tmp/x.txt", "|", false); }),
              "Tabela de itens ainda não foi aberta!");
}

TEST(IBPTaxProcura, PartialAndWholeCodesExceptionAndKind) {
    Leitor l;
    // The row order matters: two different codes of kind 0 contain 2203, and the row with
    // exception 01 stands before the one without. In the NBS code the same four digits come at the
    // end. The five closing fields are empty, which does not get a row rejected.
    l.Abrir(kCabecalho + "\n" +
            "22030010;;0;Primeira;1;2;3;4;;;;;\n"
            "22030000;01;0;Com exceção;5;6;7;8;;;;;\n"
            "22030000;;0;Sem exceção;9;10;11;12;;;;;\n"
            "abc2203;;1;Serviço;1;1;1;1;;;;;\n");
    // Procurar returns a null pointer when nothing fits; it is turned into text here so that one
    // comparison covers both results.
    auto achar = [&](const std::string& codigo, const std::string& ex, TVIVaIBPTaxTabela t, bool parcial) {
        const auto* r = l.tax.Procurar(codigo, ex, t, parcial);
        return r ? r->Descricao : std::string("(nenhum)");
    };
    using T = TVIVaIBPTaxTabela;
    // A partial search takes the first row in table order whose code contains the text; a whole
    // search compares the full code.
    EXPECT_EQ(achar("2203", "", T::tabNCM, true), "Primeira");
    EXPECT_EQ(achar("2203", "", T::tabNCM, false), "(nenhum)");
    // Blanks around code and exception are trimmed. An empty exception matches a row without one,
    // so the 01 row before it is passed over.
    EXPECT_EQ(achar(" 22030000 ", "", T::tabNCM, false), "Sem exceção");
    EXPECT_EQ(achar("22030000", " 01 ", T::tabNCM, false), "Com exceção");
    // 2203 stands at the end of abc2203, so a partial match need not begin at the start of the
    // code.
    EXPECT_EQ(achar("2203", "", T::tabNBS, true), "Serviço");
    EXPECT_EQ(achar("ABC2203", "", T::tabNBS, false), "Serviço");  // whole: case ignored
    EXPECT_EQ(achar("ABC", "", T::tabNBS, true), "(nenhum)");      // partial: case counts

    std::string ex, desc;
    T tab{};
    double a = 0, b = 0, c = 0, d = 0;
    // This form does not take the exception as a condition: it finds the first row with the code,
    // here the one with 01, and writes its exception to ex. The rates come out in column order:
    // federal national, federal imported, state and municipal.
    ASSERT_TRUE(l.tax.Procurar("22030000", ex, desc, tab, a, b, c, d));
    EXPECT_EQ(ex, "01");
    EXPECT_EQ(desc, "Com exceção");
    EXPECT_EQ(tab, T::tabNCM);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 6);
    EXPECT_EQ(c, 7);
    EXPECT_EQ(d, 8);
    EXPECT_FALSE(l.tax.Procurar("9999", ex, desc, tab, a, b, c, d));
}

class IBPTaxExportacao : public ::testing::Test {
  protected:
    // The first description holds characters that need care in an export: markup signs, both kinds
    // of quote, an accent, and the euro sign, which Windows-1252 has and ISO-8859-1 lacks. The
    // rates have from none to three decimals, to show how the forms write them.
    void SetUp() override {
        l.Abrir(kCabecalho + "\n" +
                "01012100;;0;\"Cavalo & \"\"égua\"\" <b> 'x' € ok\";13.45;0;7.1;0;;;;;\n"
                "22030000;01;2;Cerveja;13.455;100;0;2.5;;;;;\n");
    }
    // Each call writes the same file, saida, so a later export replaces the earlier one. The
    // result is the raw bytes, not yet turned into UTF-8.
    std::string Exportado(TVIVaIBPTaxExporta tipo) {
        const auto p = dir.path() / "saida";
        l.tax.Exportar(p.string(), tipo);
        return ReadFile(p);
    }
    Leitor l;
    TempDir dir;
};

TEST_F(IBPTaxExportacao, TextFormsAreExact) {
    const std::string desc = "Cavalo & \"égua\" <b> 'x' € ok";
    // The text form has fixed widths: ten characters for the code, two for the exception, one for
    // the kind, four for each of the four rates and 400 for the description. Rates have two
    // implied decimals, so 13.45 is 1345 and 7.1 is 0710.
    const std::string txt = Win1252ParaUtf8(Exportado(TVIVaIBPTaxExporta::exTXT));
    const auto linhas = DividirTexto(txt, "\r\n");
    ASSERT_EQ(linhas.size(), 3u);  // two lines and the final break
    EXPECT_EQ(linhas[0],
              "01012100    0"
              "1345"
              "0000"
              "0710"
              "0000" +
                  CompletarADireita(desc, 400));
    EXPECT_EQ(linhas[1],
              "22030000  "
              "01"
              "2"
              "1345"
              "1000"
              "0000"
              "0250" +
                  CompletarADireita("Cerveja", 400));
    // The length must be counted in characters: in UTF-8 the é and the euro sign take more than
    // one byte, so a byte count would come out above 429.
    EXPECT_EQ(TamanhoTexto(linhas[0]), 10u + 2 + 1 + 16 + 400);

    // CSV puts a semicolon after the last field too, before the CR LF.
    EXPECT_EQ(Win1252ParaUtf8(Exportado(TVIVaIBPTaxExporta::exCSV)),
              "\"01012100\";\"\";\"0\";\"13.45\";\"0\";\"7.1\";\"0\";\"" + desc +
                  "\";\r\n"
                  "\"22030000\";\"01\";\"2\";\"13.455\";\"100\";\"0\";\"2.5\";\"Cerveja\";\r\n");
    // DSV has commas instead, and none at the end of the line. In both forms the rates have a
    // decimal point and no padding.
    EXPECT_EQ(Win1252ParaUtf8(Exportado(TVIVaIBPTaxExporta::exDSV)),
              "\"01012100\",\"\",\"0\",\"13.45\",\"0\",\"7.1\",\"0\",\"" + desc +
                  "\"\r\n"
                  "\"22030000\",\"01\",\"2\",\"13.455\",\"100\",\"0\",\"2.5\",\"Cerveja\"\r\n");
    const auto p = dir.path() / "livre.txt";
    // The free form takes its separator from the caller, and false leaves out the quotes; the line
    // still ends in a separator.
    l.tax.Exportar(p.string(), "|", false);
    EXPECT_EQ(Win1252ParaUtf8(ReadFile(p)), "01012100||0|13.45|0|7.1|0|" + desc +
                                                "|\r\n"
                                                "22030000|01|2|13.455|100|0|2.5|Cerveja|\r\n");
    // A blank name writes nothing.
    EXPECT_NO_THROW(l.tax.Exportar("", TVIVaIBPTaxExporta::exCSV));
}

TEST_F(IBPTaxExportacao, XmlAndHtmlAreWellFormedAndKeepTheDescription) {
    Exportado(TVIVaIBPTaxExporta::exXML);
    const std::string xml = (dir.path() / "saida").string();
    const std::string bytes = ReadFile(xml);
    // 43 is the length of the declaration, and 11 below is that of the closing tag with its CR LF.
    EXPECT_EQ(bytes.substr(0, 43), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    EXPECT_EQ(bytes.substr(bytes.size() - 11), "</IBPTax>\r\n");
    // The euro sign has no code in ISO-8859-1, so it goes out as a character reference.
    EXPECT_NE(bytes.find("&#8364;"), std::string::npos);
    EXPECT_NE(bytes.find("\xE9gua"), std::string::npos);  // é as one ISO-8859-1 byte
    int st = 0;
    test::RunCommand("xmllint --noout '" + xml + "' 2>&1", &st);
    EXPECT_EQ(st, 0);
    // xmllint resolves the escapes, so the description must come back as it was loaded.
    // TrimDireita takes off the line end that the tool prints.
    EXPECT_EQ(TrimDireita(test::RunCommand("xmllint --xpath 'string(//imposto[1]/descricao)' '" + xml + "'")),
              "Cavalo & \"égua\" <b> 'x' € ok");
    EXPECT_EQ(
        TrimDireita(test::RunCommand("xmllint --xpath 'string(//imposto[2]/aliqFedNac)' '" + xml + "'")),
        "13.455");

    // From here on saida holds the HTML, written over the XML checked above.
    const std::string html = Win1252ParaUtf8(Exportado(TVIVaIBPTaxExporta::exHTML));
    const std::string arq = (dir.path() / "saida").string();
    // 2>&1 brings the parser's complaints into the output, so the empty text expected below also
    // rules out warnings that leave the exit status at 0.
    const std::string saida = test::RunCommand("xmllint --html --noout '" + arq + "' 2>&1", &st);
    EXPECT_EQ(st, 0) << saida;
    EXPECT_EQ(saida, "");
    EXPECT_NE(html.find("<title>Tabela Imposto no Cupom</title>\r\n"), std::string::npos);
    // HTML shows rates with a decimal comma, where the XML keeps the point.
    EXPECT_NE(html.find("\r\n13,455\r\n"), std::string::npos);
    EXPECT_NE(html.find("\r\n2,5\r\n"), std::string::npos);
    EXPECT_NE(html.find("Cavalo &amp; &quot;égua&quot; &lt;b&gt; &#39;x&#39;"), std::string::npos);
    EXPECT_NE(html.find("<tr class=\"impar\">"), std::string::npos);
    EXPECT_NE(html.find("#DCDCDC"), std::string::npos);
    EXPECT_EQ(html.substr(html.size() - 9), "</html>\r\n");
}

// Gives each test its own server and its own table object. log collects what OnLog reports, so
// that a test can search it for the token.
class IBPTaxRede : public ::testing::Test {
  protected:
    // Static because it is called while servidor is being constructed, before the fixture is
    // complete.
    static test::TServidorTeste::TOpcoes Opcoes() {
        test::TServidorTeste::TOpcoes o;
        o.cliente = "nenhum";
        return o;
    }
    void SetUp() override {
        test::IsolarDoProxyDoAmbiente();
        // Adds the test's certificate authority to the accepted roots; TearDown clears the
        // setting, which would otherwise outlast the fixture.
        DefinirArquivoRaizesExtras((test::TestCertsDir() / "ca.crt").string());
        tax.OnLog = [this](const std::string& s) { log.push_back(s); };
    }
    void TearDown() override { DefinirArquivoRaizesExtras(""); }
    // The API queries need these settings; the download test does without them. The CNPJ is given
    // with punctuation, while the requests are expected to carry its bare digits.
    void Configurar() {
        tax.Token = "SEGREDO-123";
        tax.CNPJEmpresa = "11.222.333/0001-81";
        tax.URLAPI = servidor.Url("");
    }
    test::TServidorTeste servidor{Opcoes()};
    TVIVaIBPTax tax;
    std::vector<std::string> log;
};

TEST_F(IBPTaxRede, DownloadReadsTheSameRowsAsTheFile) {
    // The answer stays set until the next Responder call, so the second table below can download
    // it again.
    servidor.Responder(200, Utf8ParaWin1252(TabelaUtf8()), 0, "text/csv");
    tax.URLDownload = servidor.Url("/tabela/TabelaIBPTaxSP.csv");
    EXPECT_TRUE(tax.DownloadTabela());
    ConferirTresLinhas(tax);
    ASSERT_EQ(servidor.Pedidos().size(), 1u);
    EXPECT_EQ(servidor.Pedidos()[0].metodo, "GET");

    // A blank name with no lines yet downloads.
    TVIVaIBPTax outra;
    outra.URLDownload = tax.URLDownload;
    EXPECT_TRUE(outra.AbrirTabela(std::string()));
    ConferirTresLinhas(outra);

    servidor.Responder(404, "nada");
    TVIVaIBPTax falha;
    falha.URLDownload = tax.URLDownload;
    // A failed HTTP status has an exception class of its own, apart from the EVIVaIBPTax of the
    // argument checks.
    EXPECT_THROW(falha.DownloadTabela(), EVIVaHTTPError);
}

TEST_F(IBPTaxRede, ProductQueryStringAndAnswer) {
    Configurar();
    // The description holds escaped quotes around a comma, so cutting the answer at commas and
    // quotes would break it; the escapes must be honoured.
    servidor.Responder(
        200,
        R"({"Codigo":"22030000","UF":"SP","EX":1,"Descricao":"Cerveja: \"malte\",\"puro\"",)"
        R"("Nacional":13.45,"Estadual":18,"Importado":15.45,"Municipal":0,)"
        R"("VigenciaInicio":"01/01/2026","VigenciaFim":"30/06/2026","Chave":"A1B2C3",)"
        R"("Versao":"26.1.A","Fonte":"IBPT","Valor":10.5,"ValorTributoNacional":1.41,)"
        R"("ValorTributoEstadual":1.89,"ValorTributoMunicipal":0,"ValorTributoImportado":1.62})",
        0, "application/json");
    const auto d =
        tax.API_ConsultarProduto("22030000", "SP", 1, "", "Cerveja Ação", "UN", 10.5, "7891234567895");
    ASSERT_EQ(servidor.Pedidos().size(), 1u);
    // The fields go out in a fixed order. The description is percent-encoded from Windows-1252,
    // one byte per letter: ç is %E7 and ã is %E3. A blank becomes %20, not a plus sign.
    EXPECT_EQ(servidor.Pedidos()[0].caminho,
              "/api/v1/produtos?token=SEGREDO-123&cnpj=11222333000181&codigo=22030000&uf=SP&ex=1"
              "&descricao=Cerveja%20A%E7%E3o&unidadeMedida=UN&valor=10.5&gtin=7891234567895");
    EXPECT_EQ(d.Codigo, "22030000");
    EXPECT_EQ(d.EX, 1);
    EXPECT_EQ(d.Descricao, "Cerveja: \"malte\",\"puro\"");
    EXPECT_DOUBLE_EQ(d.Estadual, 18);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", d.VigenciaFim), "30/06/2026");
    // Currency::FromString reads a decimal comma here, so 1,89 stands for the 1.89 of the answer.
    EXPECT_EQ(d.ValorTributoEstadual, Currency::FromString("1,89"));
    EXPECT_NE(d.JSON.find("\"Chave\":\"A1B2C3\""), std::string::npos);

    // Ten goes as 10; the own code only when given.
    tax.API_ConsultarProduto("22030000", "SP", 0, "P-1", "x", "UN", 10, "");
    // An empty gtin is still sent, while codigoInterno is added at the end when it has a value.
    EXPECT_NE(servidor.Pedidos()[1].caminho.find("&valor=10&gtin=&codigoInterno=P-1"), std::string::npos);

    for (const auto& linha : log) EXPECT_EQ(linha.find("SEGREDO"), std::string::npos) << linha;
    // Without a logged line, the loop above would prove nothing.
    EXPECT_FALSE(log.empty());
    servidor.Responder(500, "falhou");
    const std::string erro =
        MensagemErro<EVIVaHTTPError>([&] { tax.API_ConsultarServico("1.0101", "SP", "s", "UN", 1); });
    // The message has to name the status but must not repeat the token that was part of the URL.
    EXPECT_NE(erro.find("500"), std::string::npos);
    EXPECT_EQ(erro.find("SEGREDO"), std::string::npos) << erro;
}

TEST_F(IBPTaxRede, ServiceQueryAndTheChecksBeforeAnyRequest) {
    Configurar();
    servidor.Responder(
        200, R"({"Codigo":"1.0101","UF":"SP","Tipo":"NBS","Descricao":"Serviço","Nacional":"13,45"})", 0,
        "application/json");
    const auto d = tax.API_ConsultarServico("1.0101", "SP", "Obra", "H", 200.456);
    // A service query has no ex and no gtin. The value is rounded to two decimals, 200.456 to
    // 200.46; closing zeros are left out, as 10 and 10.5 showed for products.
    EXPECT_EQ(servidor.Pedidos().at(0).caminho,
              "/api/v1/servicos?token=SEGREDO-123&cnpj=11222333000181&codigo=1.0101&uf=SP&descricao=Obra"
              "&unidadeMedida=H&valor=200.46");
    EXPECT_EQ(d.Tipo, "NBS");
    EXPECT_EQ(d.Descricao, "Serviço");
    // A rate may also come as text with a decimal comma, and one missing from the answer is read
    // as 0.
    EXPECT_DOUBLE_EQ(d.Nacional, 13.45);
    EXPECT_DOUBLE_EQ(d.Municipal, 0);

    // Each case breaks one rule and keeps the others. produto picks the query, since the message
    // for a missing code differs between the two. The third CNPJ fails on its last digit: the 13
    // before it, with weights 6 5 4 3 2 9 8 7 6 5 4 3 2, sum to 120; 120 mod 11 = 10 and 11 - 10 =
    // 1, not 2.
    struct Caso {
        std::string token, cnpj, codigo, uf;
        int ex;
        bool produto;
        const char* mensagem;
    } casos[] = {
        {"", "11222333000181", "1", "SP", 0, true, "Token não foi configurado no componente VIVaIBPTax."},
        {"t", " ", "1", "SP", 0, true, "CNPJ não foi configurado no componente VIVaIBPTax."},
        {"t", "11222333000182", "1", "SP", 0, false, "CNPJ configurado é inválido."},
        {"t", "11222333000181", "", "SP", 0, true, "NCM não foi informado."},
        {"t", "11222333000181", "", "SP", 0, false, "Código NBS/LC-116 não foi informado."},
        {"t", "11222333000181", "1", "", 0, false, "UF não foi informado."},
        {"t", "11222333000181", "1", "SP", -1, true,
         "Informe 0 quando não houver exceção ou o código da exceção."},
    };
    // An unchanged count shows that a failed check stops the call before it reaches the server.
    const size_t antes = servidor.Pedidos().size();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        tax.Token = c.token;
        tax.CNPJEmpresa = c.cnpj;
        EXPECT_EQ(MensagemErro<EVIVaIBPTax>([&] {
                      if (c.produto)
                          tax.API_ConsultarProduto(c.codigo, c.uf, c.ex, "", "d", "UN", 1, "");
                      else
                          tax.API_ConsultarServico(c.codigo, c.uf, "d", "UN", 1);
                  }),
                  c.mensagem);
    }
    EXPECT_EQ(servidor.Pedidos().size(), antes);

    tax.Token = "t";
    tax.CNPJEmpresa = "11222333000181";
    // A status of 200 with a body that is no JSON raises EVIVaIBPTax, not the HTTP class.
    servidor.Responder(200, "<html>não é JSON</html>", 0, "text/html");
    EXPECT_THROW(tax.API_ConsultarServico("1", "SP", "d", "UN", 1), EVIVaIBPTax);
}

// Reported, not timed: --gtest_also_run_disabled_tests --gtest_filter='*Benchmark*'.
TEST(IBPTaxLeitura, DISABLED_BenchmarkStateTableOf13000Rows) {
    // The codes run from 10000000 to 10012999, so they are distinct and eight digits long.
    std::string texto = kCabecalho + "\r\n";
    for (int i = 0; i < 13000; ++i)
        texto += std::to_string(10000000 + i) + ";;0;Descrição do item " + std::to_string(i) +
                 ";13.45;15.45;18;0;01/01/2026;30/06/2026;A1B2C3;26.1.A;IBPT\r\n";
    TempDir dir;
    const auto p = dir.path() / "TabelaIBPTaxSP.csv";
    Gravar(p, Utf8ParaWin1252(texto));
    // The clock starts after the file is written, so the time covers reading, decoding from
    // Windows-1252 and parsing.
    const auto t0 = std::chrono::steady_clock::now();
    TVIVaIBPTax t;
    t.AbrirTabela(p.string());
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("AbrirTabela: %d rows in %.1f ms\n", t.Itens().Count(), ms);
    // The count guards against a quick run that simply lost rows.
    EXPECT_EQ(t.Itens().Count(), 13000);
}

}  // namespace
}  // namespace pdv
