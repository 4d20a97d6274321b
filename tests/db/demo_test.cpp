// The demo data: valid codes, and every row the main road of a sale reads.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/db/sessao_banco.h"
#include "tests/support/test_support.h"

namespace pdv::test {
namespace {

// Runs the look-ups a sale depends on against the demo rows and fails where a link between tables
// is broken. SetUp loads the schema before each test, which then opens its own SessaoBanco on db_.
// Values read from one table are bound into the next query, so a missing or doubled row shows up
// as a wrong count. ASSERT guards rows that later lines index; EXPECT lets the remaining checks go
// on. Codes with check digits take another road: they are gathered as kind=value arguments and
// handed to an external script.
class Demo : public ::testing::Test {
  protected:
    void SetUp() override { db_.LoadSchema(true); }
    TestDatabase db_;
};

// Quotes one shell argument. Nothing inside is escaped, so the text must hold no single quote of
// its own.
std::string Aspas(const std::string& s) { return "'" + s + "'"; }

// Puts all codes into a single command and returns the raw status of std::system, not a decoded
// exit code, so callers compare it only with 0. The script's output goes to stderr.
int ConferirDigitos(const std::vector<std::string>& args) {
    std::string cmd = "python3 " + Aspas(PDV_DB_CHECK_SCRIPT);
    for (const auto& a : args) cmd += " " + Aspas(a);
    return std::system((cmd + " >&2").c_str());
}

// Checked by a script of its own, not by the program's validators.
TEST_F(Demo, CodigosTemDigitosVerificadoresValidos) {
    SessaoBanco s(db_);
    std::vector<std::string> args;
    // The inner join drops a company whose city is not registered, so a bad city code stops the
    // test at the size check.
    const auto empresa = s.Consultar(
        "SELECT E.CNPJ, E.IE, C.ID_UF, E.CIDADE FROM TB_EMPRESA E JOIN TB_CIDADE C ON C.COD_IBGE = E.CIDADE "
        "WHERE E.ID_EMPRESA = 1 AND E.CRT = 1");
    ASSERT_EQ(empresa.size(), 1u);
    ASSERT_EQ(empresa[0][2], "SP");  // the state-registration rule below is São Paulo's
    args.push_back("cnpj=" + *empresa[0][0]);
    args.push_back("ie-sp=" + *empresa[0][1]);
    args.push_back("ibge=" + *empresa[0][3]);
    // The filter drops NULL as well, since a comparison with NULL is not true; that is what lets
    // the loop dereference the cell.
    for (const auto& l : s.Consultar("SELECT SAT_SH_CNPJ FROM TB_CONFIGURACAO WHERE SAT_SH_CNPJ <> ''"))
        args.push_back("cnpj=" + *l[0]);
    int gtins = 0;
    for (const auto& l : s.Consultar("SELECT codigobarras FROM produto WHERE codigobarras <> ''")) {
        args.push_back("gtin=" + *l[0]);
        ++gtins;
    }
    EXPECT_EQ(gtins, 4);  // one product has no GTIN
    // Length alone picks the kind: 11 characters go as cpf, the rest as cnpj. A CPF stored with
    // its dots and dash has 14 and would be checked as a CNPJ.
    for (const auto& l : s.Consultar("SELECT cnpj FROM cp WHERE cnpj <> ''"))
        args.push_back((l[0]->size() == 11 ? "cpf=" : "cnpj=") + *l[0]);
    for (const auto& l : s.Consultar("SELECT COD_IBGE FROM TB_CIDADE")) args.push_back("ibge=" + *l[0]);
    EXPECT_EQ(ConferirDigitos(args), 0);
    // The script does refuse a wrong digit.
    EXPECT_NE(ConferirDigitos({"cnpj=" + empresa[0][0]->substr(0, 13) + "0"}), 0);
}

// What the sale, its loaders and the export read for each demo product, as
// the connection module's look-ups read it.
TEST_F(Demo, CadaProdutoTemAsDefinicoesQueAVendaLe) {
    SessaoBanco s(db_);
    const auto param =
        s.Consultar("SELECT Filial, ID_TipoLancamento, ConsumidorFinal FROM parametros_cfe WHERE ID = 1");
    ASSERT_EQ(param.size(), 1u);
    const std::string filial = *param[0][0], tipoLanc = *param[0][1];
    const auto local = s.Consultar("SELECT Local FROM tipooperacao WHERE codigo = '900'");
    ASSERT_EQ(local.size(), 1u);

    // Cells are read by position below, p[0] Codigo to p[5] codigobarras, so a change in the
    // column order must be followed there.
    const auto produtos = s.Consultar(
        "SELECT Codigo, NCM, DefinicaoBC, DefinicaoPisCofins, unidade, codigobarras FROM produto "
        "WHERE Ativo = 'Sim' AND TipoItem = 'M' AND ExibirMaterialTelaVendas = 'Sim' AND ControlaEstoque = "
        "'Sim'");
    ASSERT_EQ(produtos.size(), 5u);
    int csosn500 = 0, pesaveis = 0;
    for (const auto& p : produtos) {
        const std::string codigo = *p[0];
        SCOPED_TRACE(codigo);
        // The IS NOT NULL condition turns the left join into an inner one: a product without a
        // fiscal class gives 0 rows instead of a row of NULLs.
        EXPECT_EQ(
            s.Consultar("SELECT C.CEST FROM produto P LEFT JOIN classfiscal C ON C.codigo = P.classfiscal "
                        "WHERE P.Codigo = ? AND C.codigo IS NOT NULL",
                        {codigo})
                .size(),
            1u);
        EXPECT_EQ(s.Consultar("SELECT 1 FROM saldos WHERE Codigo = ? AND Filial = ? AND Local = ?",
                              {codigo, filial, *local[0][0]})
                      .size(),
                  1u);
        EXPECT_GE(
            s.Consultar(
                 "SELECT * FROM basepiscofins_itens WHERE ID_Pai = ? AND TipoLanc = ? AND TipoPessoa = 'C'",
                 {*p[3], tipoLanc})
                .size(),
            1u);
        // The join on produto has no link to B; it sets the one product's CEST beside each
        // matching rule. Parameters follow the order of the text, so the product code of the JOIN
        // comes before the WHERE values.
        const auto icms = s.Consultar(
            "SELECT T.CSOSN, B.CFOP_DEFAULT, C.CEST FROM basereduzitem B "
            "LEFT JOIN codigotributario T ON T.codigo = B.CodTrib "
            "JOIN produto P ON P.Codigo = ? LEFT JOIN classfiscal C ON C.codigo = P.classfiscal "
            "WHERE B.TipoLanc = ? AND B.base = ? AND B.UF = 'CE' AND B.TipoCP = 'C'",
            {codigo, tipoLanc, *p[2]});
        ASSERT_GE(icms.size(), 1u);
        // The left join leaves CSOSN NULL when CodTrib has no match, so this must hold before the
        // cell is dereferenced.
        ASSERT_TRUE(icms[0][0].has_value());
        // CSOSN 500 means the tax was already collected by substitution, which is why only this
        // branch asks for a CEST registered for the product's NCM.
        if (*icms[0][0] == "500") {
            ++csosn500;
            EXPECT_EQ(icms[0][2].value_or("").size(), 7u);  // a CEST
            EXPECT_EQ(
                s.Consultar("SELECT 1 FROM TB_CEST WHERE CEST = ? AND NCM = ?", {*icms[0][2], *p[1]}).size(),
                1u);
        } else {
            EXPECT_EQ(*icms[0][0], "102");
        }
        EXPECT_EQ(s.Consultar("SELECT 1 FROM TB_CFOP WHERE CFOP = ?", {*icms[0][1]}).size(), 1u);
        EXPECT_EQ(s.Consultar("SELECT 1 FROM TB_IBPT WHERE ID_CODIGO = ? AND EXTIPI = ?", {*p[1], ""}).size(),
                  1u);
        EXPECT_EQ(s.Consultar("SELECT 1 FROM TB_UNIDADE WHERE ID_UNIDADE = ?", {*p[4]}).size(), 1u);
        if (*p[4] == "KG") {
            ++pesaveis;
            EXPECT_EQ(codigo.size(), 5u);  // the CCCCC of the label mask
            EXPECT_EQ(p[5].value_or(""), "");
        }
    }
    // Pins the mix, 1 product with CSOSN 500 and 4 with 102, so both branches above are known to
    // have run.
    EXPECT_EQ(csosn500, 1);
    EXPECT_EQ(pesaveis, 1);
}

TEST_F(Demo, TerminaisClientePadraoVendedorEFormasDePagamento) {
    SessaoBanco s(db_);
    // Terminal 1: NFC-e in homologation for the company's state, ESC/POS
    // printer, no TEF. Terminal 2: the SAT emulator.
    const auto uf =
        s.Consultar("SELECT C.ID_UF FROM TB_EMPRESA E JOIN TB_CIDADE C ON C.COD_IBGE = E.CIDADE")[0][0];
    EXPECT_NE(uf, "CE");  // a Ceará company would need the MF-e
    const auto t = s.Consultar(
        "SELECT NUMERO_CAIXA, TIPO_APLICATIVO, WS_TIPO_AMBIENTE, WS_UF_DESTINO, IMPRESSORA, IMP_MODELO, "
        "IMP_PAGINA_CODIGO, TEF_TIPO, SAT_MODELO FROM TB_CONFIGURACAO ORDER BY NUMERO_CAIXA");
    ASSERT_EQ(t.size(), 2u);
    // Whole rows are compared, and nullopt matches only an SQL NULL. Passing uf ties the
    // terminal's state to that of the company's city.
    EXPECT_EQ(t[0], (Linha{"1", "NFCE", "H", uf, "ESCPOS (COMUNICAÇÃO DIRETA)", "ppEscPosEpson", "pc1252",
                           "gpNenhum", std::nullopt}));
    EXPECT_EQ(t[1], (Linha{"2", "SAT", "H", uf, "ESCPOS (COMUNICAÇÃO DIRETA)", "ppEscPosEpson", "pc1252",
                           "gpNenhum", "Emulador"}));
    EXPECT_EQ(db_.Scalar("SELECT CHAR_LENGTH(SAT_SH_ASSINATURA) FROM TB_CONFIGURACAO WHERE NUMERO_CAIXA = 2"),
              "344");
    // The register number is also the ID of its row in parametros_cfe and parametros_dfe.
    for (const char* caixa : {"1", "2"}) {
        SCOPED_TRACE(caixa);
        EXPECT_EQ(s.Consultar("SELECT 1 FROM TB_CAIXA WHERE ID_CAIXA = ?", {caixa}).size(), 1u);
        // The default customer of the series, active, with an IBGE city; the
        // default seller, active.
        const auto cliente = s.Consultar(
            "SELECT cp.municipio FROM parametros_cfe P JOIN cp ON cp.Codigo = P.ConsumidorFinal "
            "WHERE P.ID = ? AND cp.Ativo = 'True'",
            {caixa});
        ASSERT_EQ(cliente.size(), 1u);
        EXPECT_EQ(s.Consultar("SELECT 1 FROM TB_CIDADE WHERE COD_IBGE = ?", {*cliente[0][0]}).size(), 1u);
        // The active flag is spelled 'Sim' for sellers but 'True' for customers.
        EXPECT_EQ(s.Consultar("SELECT 1 FROM parametros_dfe P JOIN vendedor V ON V.codigo = P.VendedorPadrao "
                              "WHERE P.ID = ? AND V.ativo = 'Sim'",
                              {caixa})
                      .size(),
                  1u);
    }
    EXPECT_GE(s.Consultar("SELECT 1 FROM TB_OPERADOR").size(), 1u);
    EXPECT_GE(s.Consultar("SELECT 1 FROM TB_TURNO").size(), 1u);
    // Read without a key, so a second row would make the setting ambiguous.
    EXPECT_EQ(s.Consultar("SELECT TipoFaturamento FROM parametros").size(), 1u);
    EXPECT_EQ(s.Consultar("SELECT C.ccusto FROM tipooperacao T JOIN ccustos C ON C.ID = T.ContaPadrao "
                          "WHERE T.codigo = '900'")
                  .size(),
              1u);
    // Cash, credit and debit card; each id is its SAT code, as the export joins.
    EXPECT_EQ(s.Consultar("SELECT ID, TIPO, ID_NFE, ID_SAT, FPG_BRIVO FROM TB_FORMA_PAGAMENTO ORDER BY ID"),
              (std::vector<Linha>{
                  {"1", "1", "1", "1", "001"}, {"3", "3", "3", "3", "003"}, {"4", "3", "4", "4", "004"}}));
}

}  // namespace
}  // namespace pdv::test
