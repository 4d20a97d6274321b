// The schema files: loading under the strict server, the columns the
// connection module's statements use, keys, cascades, widths, character
// sets and stored XML.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/segredo.h"
#include "tests/db/sessao_banco.h"
#include "tests/support/test_support.h"

namespace pdv::test {
namespace {

// Checks the schema on a live server: that it loads, that the program's statements prepare against
// it, and that its keys, widths and character sets hold real data unchanged. SetUp loads the
// schema into db_ for each fixture test, while the load test builds a database of its own. Rows
// are mostly set up with literal SQL through db_.Exec and read with db_.Scalar, which gives text
// even for counts. SessaoBanco carries the bound parameters and returns the server's error number,
// 0 for success, so a refusal can be checked by its exact code. Two tests also run external
// programs and exchange files with them in a temporary folder.
class Esquema : public ::testing::Test {
  protected:
    void SetUp() override { db_.LoadSchema(); }
    TestDatabase db_;
};

// A plain TEST, because LoadSchema is itself under check here; the fixture would already have run
// it in SetUp.
TEST(EsquemaCarga, TodosOsArquivosCarregamSemAvisosNoServidorEstrito) {
    TestDatabase db;
    // ASSERT, since the counts below would mean nothing on a half-loaded schema.
    ASSERT_NO_THROW(db.LoadSchema(true));
    EXPECT_NE(db.Scalar("SELECT @@sql_mode").find("STRICT_ALL_TABLES"), std::string::npos);
    // With the value 1 the server stores table names in lower case and compares them without
    // regard to case. The 'tb\_%' patterns below and statements that write TB_NFE or
    // parametros_CFe both depend on it.
    EXPECT_EQ(db.Scalar("SELECT @@lower_case_table_names"), "1");

    // Program tables are utf8mb4 with a case-insensitive collation, the
    // back-office stand-in latin1; everything InnoDB.
    const std::string base =
        "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
        "AND TABLE_TYPE = 'BASE TABLE' ";
    // The C++ escape leaves \_ in the SQL, a literal underscore; a bare _ in LIKE matches any
    // character. The 31 is the exact number of program tables, so adding or dropping one means
    // changing it.
    EXPECT_EQ(db.Scalar(base + "AND TABLE_NAME LIKE 'tb\\_%'"), "31");
    EXPECT_EQ(db.Scalar(base + "AND TABLE_NAME LIKE 'tb\\_%' AND TABLE_COLLATION <> 'utf8mb4_general_ci'"),
              "0");
    // Whatever lacks the tb_ prefix counts as back office, so a new program table named without it
    // would be held to latin1 here.
    EXPECT_EQ(db.Scalar(base + "AND TABLE_NAME NOT LIKE 'tb\\_%' AND TABLE_COLLATION NOT LIKE 'latin1\\_%'"),
              "0");
    EXPECT_EQ(db.Scalar(base + "AND ENGINE <> 'InnoDB'"), "0");
    // The view needs a query of its own because base keeps only BASE TABLE rows. INVOKER makes it
    // run with the rights of the user who queries it.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM information_schema.VIEWS WHERE TABLE_SCHEMA = DATABASE() "
                        "AND TABLE_NAME = 'vw_resumo_caixa' AND SECURITY_TYPE = 'INVOKER'"),
              "1");
    // Comparisons ignore letter case, on both sides.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM tb_uf WHERE descricao = 'SÃO PAULO'"), "1");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM produto WHERE ativo = 'SIM'"), "5");
}

// Every provider statement and work query of the connection module, prepared
// on the server as the data layer does: a missing or misspelled column or
// table fails here. Later statements of other modules join this table.
TEST_F(Esquema, ConsultasDoModuloDeConexaoPreparamNoServidor) {
    // One statement and the label that identifies it in a failure message.
    struct Caso {
        const char* nome;
        const char* sql;
    };
    // The statements keep their ? markers and are only prepared, not executed, so they need
    // neither values nor rows. Letter case is left mixed, as in CP and tb_pos, which the server's
    // table-name setting allows.
    const Caso casos[] = {
        {"dspUF", "SELECT * FROM TB_UF ORDER BY ID_UF"},
        {"dspCidade", "SELECT * FROM TB_CIDADE WHERE ID_UF = ?"},
        {"dspCFOP", "SELECT * FROM TB_CFOP"},
        {"dspPessoa", "SELECT * FROM TB_PESSOA"},
        {"dspEmpresa",
         "SELECT E.*, C.DESCRICAO AS CIDADE_NOME, C.ID_UF AS CIDADE_UF FROM TB_EMPRESA E "
         "LEFT JOIN TB_CIDADE C ON C.COD_IBGE = E.CIDADE WHERE E.ID_EMPRESA = 1"},
        {"dspProduto", "SELECT * FROM TB_PRODUTO"},
        {"dspNFe", "SELECT * FROM TB_NFE WHERE SERIE = ? AND NUMERO = ?"},
        {"dspNFe.itens", "SELECT * FROM TB_NFE_ITEM WHERE SERIE = ? AND NUMERO = ? ORDER BY ITEM"},
        {"dspNFe.pagamentos",
         "SELECT P.*, F.ATIVO, F.TIPO, F.TEF, F.DESCRICAO, F.ID_NFE, F.ID_SAT FROM TB_NFE_PAGAMENTO P "
         "JOIN TB_FORMA_PAGAMENTO F ON F.ID = P.FORMA_PAGAMENTO WHERE P.SERIE = ? AND P.NUMERO = ?"},
        {"dspIBPT", "SELECT * FROM TB_IBPT ORDER BY TIPO, ID_CODIGO, EXTIPI"},
        {"dspConfiguracao", "SELECT * FROM TB_CONFIGURACAO WHERE NUMERO_CAIXA = ?"},
        {"dspFormaPagto", "SELECT * FROM TB_FORMA_PAGAMENTO"},
        {"dspUnidade", "SELECT * FROM TB_UNIDADE"},
        {"dspPOS", "SELECT * FROM TB_POS"},
        {"dspAdquirente", "SELECT * FROM TB_ADQUIRENTE"},
        {"dspCaixa", "SELECT * FROM TB_CAIXA"},
        {"dspOperador", "SELECT * FROM TB_OPERADOR"},
        {"dspTurno", "SELECT * FROM TB_TURNO"},
        {"dspCaixaMov",
         "SELECT * FROM TB_CAIXA_MOVIMENTO WHERE ID_CAIXA = ? AND ID_OPERADOR = ? AND ID_TURNO = ? "
         "AND DATA_ABERTURA = ?"},
        {"dspSS", "SELECT * FROM TB_SUPRIMENTO_SANGRIA WHERE ID_CAIXA_MOVIMENTO = ?"},
        {"buscas.dspCidade", "SELECT COD_IBGE, DESCRICAO, ID_UF FROM TB_CIDADE ORDER BY DESCRICAO"},
        {"buscas.dspCRT", "SELECT ID_CRT, DESCRICAO FROM TB_CRT ORDER BY ID_CRT"},
        {"buscas.dspCFOP", "SELECT CAST(CFOP AS CHAR(4)) AS CFOP, DESCRICAO FROM TB_CFOP ORDER BY 1"},
        {"buscas.dspOrigem", "SELECT * FROM TB_ORIGEM ORDER BY ID_ORIGEM"},
        {"buscas.dspCST", "SELECT * FROM TB_CST ORDER BY ID_CST"},
        {"buscas.dspCstPis", "SELECT * FROM TB_CSTPIS ORDER BY ID_CSTPIS"},
        {"buscas.dspCstCofins", "SELECT * FROM TB_CSTCOFINS ORDER BY ID_CSTCOFINS"},
        {"buscas.dspUnidade", "SELECT * FROM TB_UNIDADE ORDER BY ID_UNIDADE"},
        {"buscas.dspInutilizacao",
         "SELECT * FROM TB_NFE_INUTILIZACAO ORDER BY ANO, SERIE, NUM_INICIAL, NUM_FINAL"},
        {"buscas.dspCEST", "SELECT CEST, NCM, DESCRICAO FROM TB_CEST ORDER BY CEST"},
        {"buscas.dspFormasPagto", "SELECT * FROM TB_FORMA_PAGAMENTO ORDER BY TIPO"},
        {"buscas.dspAdquirente", "SELECT * FROM TB_ADQUIRENTE WHERE ID_POS = ?"},
        {"buscas.dspPosAdquirente",
         "SELECT P.ID_POS, A.ID_ADQUIRENTE, P.ID_EMPRESA, P.DESCRICAO AS DESCRICAO_POS, "
         "A.DESCRICAO AS DESCRICAO_ADQUIRENTE, P.NUMERO_SERIE, A.CNPJ, A.MERCHANTID, A.CHAVE_REQUISICAO "
         "FROM tb_pos P LEFT JOIN tb_adquirente A ON A.ID_POS = P.ID_POS"},
        {"buscas.dspBandeira", "SELECT ID, DESCRICAO FROM TB_CARTAO_BANDEIRA ORDER BY DESCRICAO"},
        {"buscas.dspCaixaResumo",
         "SELECT * FROM VW_RESUMO_CAIXA WHERE ID_CAIXA = ? AND ID_OPERADOR BETWEEN ? AND ? "
         "AND DATA_ABERTURA BETWEEN ? AND ?"},
        {"buscas.dspProduto",
         "SELECT P.CodigoPalm AS ID_PRODUTO, P.Codigo AS CodigoBrivo, P.Referencia, P.codigobarras AS GTIN, "
         "P.descricao AS DESCRICAO, LEFT(P.Ativo, 1) AS ATIVO, 'S' AS PERMITE_FRACIONAR, P.unidade AS UND, "
         "P.precoVenda AS VL_UNITARIO, P.NCM, C.EXTipi AS EXTIPI, C.CEST, 5403 AS CFOP, 0 AS ORIGEM, '102' "
         "AS CST, "
         "P.icmss AS ICMS_ALIQUOTA, P.icmse AS SN_ALIQCREDITO FROM produto P "
         "LEFT JOIN classfiscal C ON C.codigo = P.classfiscal WHERE P.Ativo = 'Sim' AND P.TipoItem = 'M' "
         "AND P.ExibirMaterialTelaVendas = 'Sim' AND P.ControlaEstoque = 'Sim' "
         "AND CONCAT_WS('|', P.Codigo, P.Referencia, P.descricao, P.codigoBarras) LIKE ? ORDER BY "
         "P.descricao"},
        {"buscas.dspPessoa",
         "SELECT CodigoPalm AS ID_PESSOA, cnpj AS CNPJ_CPF, NOME, IF(Ativo = 'True', 'S', 'N') AS ATIVO, "
         "TipoPessoa AS TIPO_PESSOA, fone1 AS FONE, CONCAT_WS(' ', NULLIF(tipologr, ''), NULLIF(logradouro, "
         "'')) "
         "AS ENDERECO, logrnumero AS NUMERO, logrcomplemento AS COMPLEMENTO, bairro AS BAIRRO, CEP, EMAIL, "
         "cidade AS CIDADE, Codigo AS CodigoBrivo, municipio AS CIDADE_IBGE, UF FROM CP "
         "WHERE Ativo = 'True' AND CONCAT_WS('|', Codigo, Nome, Apelido, cnpj) LIKE ?"},
        {"GetProximoId.produto", "SELECT COALESCE(MAX(`ID_PRODUTO`), 0) + 1 AS MAXIMO FROM `TB_PRODUTO`"},
        {"GetProximoId.pessoa", "SELECT COALESCE(MAX(`ID_PESSOA`), 0) + 1 AS MAXIMO FROM `TB_PESSOA`"},
        {"GetProximoId.pos", "SELECT COALESCE(MAX(`ID_POS`), 0) + 1 AS MAXIMO FROM `TB_POS`"},
        {"GetProximoId.adquirente",
         "SELECT COALESCE(MAX(`id_adquirente`), 0) + 1 AS MAXIMO FROM `tb_adquirente`"},
        {"GetProximoId.caixamov",
         "SELECT COALESCE(MAX(`ID_CAIXA_MOVIMENTO`), 0) + 1 AS MAXIMO FROM `TB_CAIXA_MOVIMENTO` FOR UPDATE"},
        {"GetProximoId.ss", "SELECT COALESCE(MAX(`ID_SS`), 0) + 1 AS MAXIMO FROM `TB_SUPRIMENTO_SANGRIA`"},
        {"GetIdTipoLanc", "SELECT ID_TipoLancamento FROM parametros_CFe LIMIT 1"},
        {"AbreTabelasAux.parametros", "SELECT Filial, ID_TipoLancamento FROM parametros_cfe LIMIT 1"},
        {"AbreTabelasAux.local", "SELECT Local FROM tipooperacao WHERE codigo = '900'"},
        {"QSelect",
         "SELECT CodigoPalm AS ID_PRODUTO, Codigo AS CodigoBrivo, Referencia, LEFT(Ativo, 1) AS ATIVO, "
         "descricao AS DESCRICAO, codigobarras AS GTIN, NCM, unidade AS UND, precoVenda AS VL_UNITARIO, "
         "'S' AS PERMITE_FRACIONAR, pesoL, pesoB, Comissao, PrecoVenda, desconto, DefinicaoBC, "
         "DefinicaoPisCofins, CSTIPIDefault FROM produto WHERE Codigo = ?"},
        {"QSelect.encerramento",
         "SELECT DefinicaoBC, DefinicaoPisCofins, CSTIPIDefault FROM produto WHERE Codigo = ?"},
        {"QClassFiscal",
         "SELECT P.Codigo, P.NCM, C.CEST, C.EXTipi FROM produto P LEFT JOIN classfiscal C "
         "ON C.codigo = P.classfiscal WHERE P.Codigo = ?"},
        {"QSaldo",
         "SELECT Filial, Local, Codigo, Custo_Atual, Saldo_Atual, Saldo_Reservado, "
         "Saldo_Atual - Saldo_Reservado AS Disponivel FROM saldos WHERE Codigo = ? AND Filial = ? AND Local "
         "= ?"},
        {"QBasePis",
         "SELECT * FROM basepiscofins_itens WHERE ID_Pai = ? AND TipoLanc = ? AND TipoPessoa = 'C'"},
        {"QBaseIcms",
         "SELECT B.*, T.cod_situacao_tributaria, T.CSOSN FROM basereduzitem B LEFT JOIN codigotributario T "
         "ON T.codigo = B.CodTrib WHERE B.TipoLanc = ? AND B.base = ? AND B.UF = 'CE' AND B.TipoCP = 'C'"},
        {"qlkVendedor", "SELECT codigo, nome, Comissao FROM vendedor WHERE ativo = 'Sim' ORDER BY nome"},
    };
    SessaoBanco s(db_);
    for (const Caso& c : casos) {
        std::string erro;
        // EXPECT rather than ASSERT, so one run lists every statement the server refuses, each
        // with its label and message.
        EXPECT_EQ(s.Preparar(c.sql, &erro), 0u) << c.nome << ": " << erro;
    }
    // The check itself works: a misspelled column is refused at prepare time.
    EXPECT_EQ(s.Preparar("SELECT SMTP_ASSUNTO FROM TB_CONFIGURACAO"), 1054u);
}

// Only the parent row is deleted by hand; the child rows must go through the foreign keys'
// cascade. Sale 11 is the control: it shares the series and must keep its rows.
TEST_F(Esquema, ExcluirVendaRemoveItensPagamentosEPedidos) {
    // Parents go in before children, as foreign keys demand. Sale 10 gets 2 items, 1 payment and 2
    // related orders, so each child table has something to lose.
    db_.Exec(
        "INSERT INTO TB_NFE (SERIE, NUMERO, SITUACAO) VALUES (1, 10, 'A'), (1, 11, 'A');"
        "INSERT INTO TB_NFE_ITEM (SERIE, NUMERO, ITEM, ID_PRODUTO) VALUES (1, 10, 1, 5), (1, 10, 2, 6), (1, "
        "11, 1, 5);"
        "INSERT INTO TB_NFE_PAGAMENTO VALUES (1, 10, 1, 10.00), (1, 11, 1, 3.00);"
        "INSERT INTO TB_NFE_RELAC VALUES (1, 10, 'P', '00000042'), (1, 10, 'O', '17');"
        "DELETE FROM TB_NFE WHERE SERIE = 1 AND NUMERO = 10");
    for (const char* t : {"TB_NFE_ITEM", "TB_NFE_PAGAMENTO", "TB_NFE_RELAC"})
        EXPECT_EQ(db_.Scalar(std::string("SELECT COUNT(*) FROM ") + t + " WHERE NUMERO = 10"), "0") << t;
    // Without this, a delete that emptied the whole item table would pass too.
    EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM TB_NFE_ITEM WHERE NUMERO = 11"), "1");
    // A sale with the same number starts clean.
    db_.Exec("INSERT INTO TB_NFE (SERIE, NUMERO, SITUACAO) VALUES (1, 10, 'A')");
    // Items left behind under the old key would attach themselves to the new sale, as series and
    // number are all that link them.
    EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM TB_NFE_ITEM WHERE NUMERO = 10"), "0");
}

// Each step leaves its rows for the ones after it: the unit PACO is used by the product, and the
// sale (1, 1) is the one the events at the end refer to.
TEST_F(Esquema, LargurasEChavesCorrigidas) {
    SessaoBanco s(db_);
    // A four-character unit (the unit register allows four) fits the product.
    EXPECT_EQ(s.Executar("INSERT INTO TB_UNIDADE VALUES (?, ?)", {"PACO", "Pacote"}), 0u);
    // PACO needs all four characters; under strict mode a narrower UND column would refuse the
    // insert instead of cutting the text.
    EXPECT_EQ(
        s.Executar("INSERT INTO TB_PRODUTO (ID_PRODUTO, DESCRICAO, UND, VL_UNITARIO, NCM, CFOP, ORIGEM, CST) "
                   "VALUES (1, 'ARROZ', ?, 25.9, '10063021', 5102, 0, '102')",
                   {"PACO"}),
        0u);
    EXPECT_EQ(db_.Scalar("SELECT UND FROM TB_PRODUTO WHERE ID_PRODUTO = 1"), "PACO");

    // Two voidings registered in the same second are both kept.
    db_.Exec(
        "INSERT INTO TB_NFE_INUTILIZACAO (DTHR_CADASTRO, ANO, NUM_INICIAL, NUM_FINAL, SERIE, PROTOCOLO) "
        "VALUES "
        "('2024-03-05 10:00:00', 24, 10, 12, 1, '135240000000001'),"
        "('2024-03-05 10:00:00', 24, 20, 20, 1, '135240000000002')");
    // Both rows carry the same DTHR_CADASTRO, so a key on the time alone would have refused the
    // second.
    EXPECT_EQ(db_.Scalar("SELECT COUNT(*) FROM TB_NFE_INUTILIZACAO"), "2");
    // The registration time defaults to the server's clock.
    db_.Exec("INSERT INTO TB_NFE_INUTILIZACAO (ANO, NUM_INICIAL, NUM_FINAL, SERIE) VALUES (24, 30, 31, 1)");
    // The comparison is done by the server, so its clock is measured against itself; the result 1
    // means the default lies less than 60 seconds back.
    EXPECT_EQ(db_.Scalar("SELECT TIMESTAMPDIFF(SECOND, DTHR_CADASTRO, NOW()) < 60 FROM TB_NFE_INUTILIZACAO "
                         "WHERE NUM_INICIAL = 30"),
              "1");

    // Updating a sale leaves its authorisation time as it was.
    db_.Exec(
        "INSERT INTO TB_NFE (SERIE, NUMERO, SITUACAO, DHRECBTO) VALUES (1, 1, 'E', '2024-03-05 09:15:42');"
        "UPDATE TB_NFE SET SITUACAO = 'C', XML_CANCELAMENTO = '<x/>' WHERE SERIE = 1 AND NUMERO = 1");
    // A timestamp column that renews itself on update would show the current time here instead of
    // the one inserted.
    EXPECT_EQ(db_.Scalar("SELECT DHRECBTO FROM TB_NFE WHERE NUMERO = 1"), "2024-03-05 09:15:42");

    // The tax-rate look-up binds an empty IPI exception; the key holds it.
    db_.Exec("INSERT INTO TB_IBPT (ID_CODIGO, TIPO, ALIQ_NACIONAL) VALUES ('10063021', 0, 7.5)");
    // The insert leaves EXTIPI out, so the row is found only if the column's default is a real
    // value; NULL would not equal any bound parameter.
    EXPECT_EQ(
        s.Consultar("SELECT ALIQ_NACIONAL FROM TB_IBPT WHERE ID_CODIGO = ? AND EXTIPI = ?", {"10063021", ""})
            .size(),
        1u);

    // One cash opening per register, operator, shift and day.
    db_.Exec("INSERT INTO TB_CAIXA_MOVIMENTO VALUES (1, 1, 1, 1, '2024-03-05', NULL, 'A')");
    // The first column differs from the stored row, 2 against 1, so the refusal (1062, duplicate
    // entry) comes from the key over the other columns and not from the movement number.
    EXPECT_EQ(s.Executar("INSERT INTO TB_CAIXA_MOVIMENTO VALUES (2, 1, 1, 1, '2024-03-05', NULL, 'A')"),
              1062u);
    // The same row with only the fourth column changed from 1 to 2 is accepted, which shows the
    // key does take it in.
    EXPECT_EQ(s.Executar("INSERT INTO TB_CAIXA_MOVIMENTO VALUES (2, 1, 1, 2, '2024-03-05', NULL, 'A')"), 0u);

    // Events of the same sequence are all recorded.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(s.Executar("INSERT INTO TB_NFE_EVENTO (SERIE, NUMERO, TIPO, SEQUENCIA, OBSERVACAO) "
                             "VALUES (1, 1, 'CCE', 1, ?)",
                             {"Correção do endereço"}),
                  0u);
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error, so callers check the content before using it.
std::string LerArquivo(const std::string& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The set-up program protects a secret with the key of the program's
// folder; the longest clear value the configuration form allows (100
// characters, here each of 4 bytes in UTF-8) fits every secret column in its
// protected form, and opens again with the same key.
TEST_F(Esquema, SegredoProtegidoPeloProgramaDeInstalacaoCabeNaColuna) {
    TempDir pasta;
    // Comes to 100 × 4 = 400 bytes of clear text, before the ENC1: mark and whatever else the
    // protected form adds.
    std::string claro;
    for (int i = 0; i < 100; ++i) claro += "\U0001F512";  // 4 bytes each
    const std::string entrada = pasta.str() + "/entrada", saida = pasta.str() + "/saida";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // program reads it. The newline ends the input line and is not part of the secret: the value
    // opened later must equal claro without it.
    std::ofstream(entrada, std::ios::binary) << claro << "\n";
    // The secret goes in on standard input and the protected form comes out on standard output, so
    // neither appears on the command line. ASSERT stops the test if the program fails, as
    // everything below needs its output.
    ASSERT_EQ(std::system(("'" PDV_PROTEGER_SEGREDO "' --app-dir '" + pasta.str() + "' < '" + entrada +
                           "' > '" + saida + "'")
                              .c_str()),
              0);
    std::string protegido = LerArquivo(saida);
    ASSERT_FALSE(protegido.empty());
    ASSERT_EQ(protegido.back(), '\n');
    // The line end belongs to the program's output, not to the value; left in, it would be stored
    // in the columns too.
    protegido.pop_back();
    EXPECT_EQ(protegido.rfind("ENC1:", 0), 0u);
    // The key path is state shared between this call and DesprotegerSegredo, so it has to be set
    // first. It names the key file in the folder given as --app-dir, which ties both sides to one
    // key.
    DefinirArquivoChaveSegredo(pasta.str() + "/chave_segredos.bin");
    EXPECT_EQ(DesprotegerSegredo(protegido), claro);
    DefinirArquivoChaveSegredo("");

    SessaoBanco s(db_);
    // The columns share the single row of terminal 1 and are filled in turn. Their names are
    // joined into the SQL because a ? can stand for a value but not for a column.
    for (const char* coluna : {"CERTIFICADO_SENHA", "WS_PROXY_SENHA", "SMTP_SENHA", "NFCE_TOKEN_NUMERO",
                               "SAT_COD_ATIVACAO", "MFE_CHAVE_ACESSO"}) {
        std::string erro;
        // The first pass may insert the row; later ones meet the duplicate key and update just
        // their own column. A column too narrow makes the strict server return an error, reported
        // with the column's name.
        EXPECT_EQ(
            s.Executar(std::string("INSERT INTO TB_CONFIGURACAO (NUMERO_CAIXA, ") + coluna +
                           ") VALUES (1, ?) ON DUPLICATE KEY UPDATE " + coluna + " = VALUES(" + coluna + ")",
                       {protegido}, nullptr, &erro),
            0u)
            << coluna << ": " << erro;
        // Reads the value back, so a change made in storage is caught even when the write reported
        // success.
        EXPECT_EQ(s.Consultar(std::string("SELECT ") + coluna +
                              " FROM TB_CONFIGURACAO WHERE NUMERO_CAIXA = 1")[0][0],
                  protegido);
    }
}

// A signed document with accented text comes back from TB_NFE.XML byte for
// byte, and its signature still verifies.
TEST_F(Esquema, XmlAssinadoVoltaIdenticoDoBanco) {
    TempDir dir;
    // Used twice in the template, as the Id of infNFe and after the # in the Reference; the two
    // must be equal for the signature to find what it signs.
    const std::string id = "NFe35240327418596000109650010000000011000000015";
    // A template for xmlsec1, which fills in the empty digest, signature and certificate elements.
    // The names mix characters of two bytes (Ã) and three bytes (–, €) with an &amp; entity, so a
    // wrong conversion or a rewritten entity would change the text.
    const std::string modelo =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"" +
        id +
        "\" versao=\"4.00\">"
        "<emit><xNome>EMPÓRIO AÇAÍ &amp; CIA LTDA</xNome><xFant>Pão de Açúcar – “ação” €</xFant></emit>"
        "<det nItem=\"1\"><prod><xProd>CAFÉ TORRADO E MOÍDO 500G</xProd></prod></det></infNFe>"
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<Reference URI=\"#" +
        id +
        "\"><Transforms>"
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue></DigestValue>"
        "</Reference></SignedInfo><SignatureValue></SignatureValue><KeyInfo><X509Data><X509Certificate>"
        "</X509Certificate></X509Data></KeyInfo></Signature></NFe>";
    const std::string tmpl = dir.str() + "/modelo.xml", assinado = dir.str() + "/assinado.xml",
                      lido = dir.str() + "/lido.xml";
    std::ofstream(tmpl, std::ios::binary) << modelo;
    const std::string certs = TestCertsDir().string();
    // Tells xmlsec1 that Id on infNFe is an identifier; with no DTD it could not resolve the #
    // reference. Signing and verifying share the option, and the outer spaces separate it from its
    // neighbours in both commands.
    const std::string idAttr = " --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe ";
    // The shell joins the two quoted paths around the comma into one argument, key then
    // certificate. The certificate is what fills the X509Certificate element.
    ASSERT_EQ(
        std::system(("xmlsec1 --sign --privkey-pem '" + certs + "/company.key','" + certs + "/company.crt'" +
                     idAttr + "--output '" + assinado + "' '" + tmpl + "' >/dev/null 2>&1")
                        .c_str()),
        0);
    const std::string xml = LerArquivo(assinado);
    // Also catches a missing output file, which LerArquivo returns as an empty string.
    ASSERT_NE(xml.find("<SignatureValue>"), std::string::npos);

    SessaoBanco s(db_);
    // Bound as a parameter, so the quotes inside the XML need no escaping that could alter it.
    ASSERT_EQ(s.Executar("INSERT INTO TB_NFE (SERIE, NUMERO, SITUACAO, XML) VALUES (1, 1, 'E', ?)", {xml}),
              0u);
    const auto linhas = s.Consultar("SELECT XML FROM TB_NFE WHERE SERIE = 1 AND NUMERO = 1");
    ASSERT_EQ(linhas.size(), 1u);
    ASSERT_TRUE(linhas[0][0].has_value());
    EXPECT_EQ(*linhas[0][0], xml);

    // Verification runs on the bytes that came from the database, not on the file xmlsec1 wrote.
    // The certificate inside the document must lead to ca.crt, the only one given as trusted.
    std::ofstream(lido, std::ios::binary) << *linhas[0][0];
    EXPECT_EQ(std::system(("xmlsec1 --verify --trusted-pem '" + certs + "/ca.crt'" + idAttr + "'" + lido +
                           "' >/dev/null 2>&1")
                              .c_str()),
              0);
}

// The back-office stand-in is latin1 (Windows-1252): accented text written
// over the utf8mb4 link is converted both ways; a character Windows-1252
// cannot hold is refused by the strict server.
TEST_F(Esquema, TextoAcentuadoNaRetaguardaLatin1) {
    SessaoBanco s(db_);
    // The dash, the curly quotes and the euro sign exist in Windows-1252 but not in ISO 8859-1, so
    // they tell the two apart. The name has 24 characters: 36 bytes in UTF-8, 24 once stored, as
    // the HEX check shows.
    const std::string nome = "JOÃO CONCEIÇÃO – “Zé” €5";
    ASSERT_EQ(
        s.Executar(
            "INSERT INTO cp (Codigo, CodigoPalm, NOME, Ativo, municipio) VALUES ('C1', 1, ?, 'True', '')",
            {nome}),
        0u);
    // One flag is bound and the other written as a literal; only ANA's carries an accent, so the
    // two searches on 'Não' below must each find one row.
    ASSERT_EQ(
        s.Executar(
            "INSERT INTO vendedor (codigo, nome, ativo) VALUES ('001', 'ANA', ?), ('002', 'RUI', 'Sim')",
            {"Não"}),
        0u);
    EXPECT_EQ(s.Consultar("SELECT NOME FROM cp WHERE Codigo = 'C1'")[0][0], nome);
    // Stored as Windows-1252 bytes: Ã is C3, – is 96, € is 80.
    EXPECT_EQ(s.Consultar("SELECT HEX(NOME) FROM cp WHERE Codigo = 'C1'")[0][0],
              "4A4FC34F20434F4E434549C7C34F209620935AE994208035");
    // The same search goes once with a bound value and once with the text in the statement, as
    // both must be converted before they can match the latin1 column.
    EXPECT_EQ(s.Consultar("SELECT codigo FROM vendedor WHERE ativo = ?", {"Não"}).size(), 1u);
    EXPECT_EQ(s.Consultar("SELECT codigo FROM vendedor WHERE ativo = 'Não'").size(), 1u);

    // Three ways to fall outside the set: ő, although ö beside it fits; a symbol after text that
    // fits; and a character of four bytes in UTF-8.
    for (const char* fora : {"Gödöllő", "Ação ✓", "😀"}) {
        std::string erro;
        EXPECT_EQ(
            s.Executar("UPDATE cp SET NOME = ? WHERE Codigo = 'C1'", {std::string(fora)}, nullptr, &erro),
            1366u)
            << fora;
        EXPECT_NE(erro.find("Incorrect string value"), std::string::npos) << erro;
    }
    // None of the refused updates may leave a trace, neither a cut name nor one with question
    // marks.
    EXPECT_EQ(s.Consultar("SELECT NOME FROM cp WHERE Codigo = 'C1'")[0][0], nome);
}

}  // namespace
}  // namespace pdv::test
