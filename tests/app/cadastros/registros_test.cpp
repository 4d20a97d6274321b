// The loaders of the customer, product, tax-rate and operator records on the
// program's schema with the demo data, plus a few rows per case.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/core/cadastros/ibpt_record.h"
#include "app/core/cadastros/operador_record.h"
#include "app/core/cadastros/pessoa_record.h"
#include "app/core/cadastros/produto_record.h"
#include "app/core/dados/datamodule_conexao.h"
#include "app/core/venda/numeracao_nfce.h"
#include "platform/errors.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

// Checks that each record loader copies a database row into its fields trimmed, stripped of
// punctuation and converted, and that a failed look-up raises its own error. Tests insert their
// rows through the fixture's database, call a loader by code or by id, and compare the fields.
// Product loads also pull in the fiscal class, the tax definitions and the IBPT rates, so most
// product cases vary those tables. Records are often filled with leftovers or reused after a load,
// to show that nothing of the earlier content survives.
Currency C(const char* v) { return Currency::FromString(v); }

// The schema with its demo rows is loaded before the configuration and the connection are built on
// it. Members are destroyed in reverse order of declaration, so the connection goes before the
// configuration it was given, and both before the database.
struct Registros : ::testing::Test {
    test::TestDatabase db;
    std::unique_ptr<test::ConfigTeste> cfg;
    std::unique_ptr<TdtmConnection> dtm;
    void SetUp() override {
        db.LoadSchema(true);
        cfg = std::make_unique<test::ConfigTeste>(db);
        dtm = std::make_unique<TdtmConnection>(*cfg->ini);
    }
};

// Customers ------------------------------------------------------------------

TEST_F(Registros, ClientePorCodigoEPorIdComEnderecoDocumentosETipo) {
    // The fields from cnpj to municipio are SQL literals that bring their own quotes, so that a
    // case can say NULL as well as an empty string. ativo and tipo are bare text, which the insert
    // puts in quotes.
    struct Caso {
        const char* nome;
        const char* ativo;
        const char* tipo;
        const char* cnpj;
        const char* tipologr;  // SQL literal
        const char* logradouro;
        const char* cep;
        const char* municipio;
        // expected
        bool encontra;
        TTipoPessoa tipoPessoa;
        const char* cnpjCpf;
        const char* endereco;
        const char* cepDigitos;
        int ibge;
    };
    // The address joins street type and street name with one blank and leaves no stray blank when
    // either is missing: 'RUA' with '' gives "RUA", and '   ' with NULL gives "". The person type
    // depends on letter case: "F" is peFisica, while "f" loads as peJuridica. A municipality with
    // a leading blank still converts, ' 355030' to 355030.
    const Caso casos[] = {
        {"pessoa jurídica com pontuação", "True", "J", "'12.345.678/0001-95'", "'AVENIDA'", "'PAULISTA'",
         "'01310-100'", "'3550308'", true, TTipoPessoa::peJuridica, "12345678000195", "AVENIDA PAULISTA",
         "01310100", 3550308},
        {"CPF com pontos e brancos", "True", "F", "' 318.046.250-78 '", "' RUA '", "' DAS FLORES '",
         "'01302-000'", "' 355030'", true, TTipoPessoa::peFisica, "31804625078", "RUA DAS FLORES", "01302000",
         355030},
        {"sem tipo de logradouro", "True", "F", "''", "''", "'PAULISTA'", "NULL", "'3550308'", true,
         TTipoPessoa::peFisica, "", "PAULISTA", "", 3550308},
        {"tipo de logradouro nulo", "True", "F", "NULL", "NULL", "'PAULISTA'", "''", "'3550308'", true,
         TTipoPessoa::peFisica, "", "PAULISTA", "", 3550308},
        {"só o tipo", "True", "F", "''", "'RUA'", "''", "''", "'3550308'", true, TTipoPessoa::peFisica, "",
         "RUA", "", 3550308},
        {"tipo em branco e rua nula", "True", "f", "''", "'   '", "NULL", "''", "'3550308'", true,
         TTipoPessoa::peJuridica, "", "", "", 3550308},
        {"inativo", "False", "F", "''", "'RUA'", "'A'", "''", "'3550308'", false, {}, "", "", "", 0},
    };
    int id = 100;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Rows are not deleted between cases, so each needs a key of its own: C101 with id 101,
        // then C102 with 102, and so on.
        ++id;
        const std::string codigo = "C" + std::to_string(id);
        // Codigo is the key GetPessoaByCP looks for and CodigoPalm the one GetPessoaById looks
        // for. The blanks around the name and after '12' are deliberate, for the expectations
        // below want them trimmed.
        db.Exec(
            std::string("insert into cp (Codigo, CodigoPalm, cnpj, NOME, Ativo, TipoPessoa, fone1, tipologr, "
                        "logradouro, logrnumero, logrcomplemento, bairro, cidade, UF, CEP, EMAIL, municipio) "
                        "values ('") +
            codigo + "', " + std::to_string(id) + ", " + c.cnpj + ", ' CLIENTE " + std::to_string(id) +
            " ', '" + c.ativo + "', '" + c.tipo + "', '(11) 3333-4444', " + c.tipologr + ", " + c.logradouro +
            ", '12 ', 'SALA 1', 'CENTRO', 'São Paulo', 'SP', " + c.cep + ", 'a@example.com.br', " +
            c.municipio + ")");
        for (bool porId : {false, true}) {
            SCOPED_TRACE(porId ? "GetPessoaById" : "GetPessoaByCP");
            TPessoaRecord p;
            p.Nome = "sobra de uma carga anterior";
            // Kept as a lambda because the inactive case has to run the load inside MensagemDe,
            // which catches the error, while the others run it directly.
            auto carregar = [&] { porId ? p.GetPessoaById(id) : p.GetPessoaByCP(codigo); };
            if (!c.encontra) {
                EXPECT_EQ(test::MensagemDe<EPessoaRecord>(carregar), "Código da pessoa não encontrado!");
                // An inactive customer counts as not found by both loaders, so there are no fields
                // left to compare.
                continue;
            }
            carregar();
            EXPECT_EQ(p.Id, id);
            EXPECT_EQ(p.CodigoBrivo, codigo);
            EXPECT_EQ(p.Nome, "CLIENTE " + std::to_string(id));
            EXPECT_TRUE(p.Ativo);
            EXPECT_EQ(p.TipoPessoa, c.tipoPessoa);
            EXPECT_EQ(p.CnpjCpf, c.cnpjCpf);
            EXPECT_EQ(p.Fone, "(11) 3333-4444");
            EXPECT_EQ(p.Endereco, c.endereco);
            EXPECT_EQ(p.Numero, "12");
            EXPECT_EQ(p.Complemento, "SALA 1");
            EXPECT_EQ(p.Bairro, "CENTRO");
            EXPECT_EQ(p.CidadeIbge, c.ibge);
            EXPECT_EQ(p.CidadeDescricao, "São Paulo");
            EXPECT_EQ(p.UF, "SP");
            EXPECT_EQ(p.CEP, c.cepDigitos);
            EXPECT_EQ(p.Email, "a@example.com.br");
        }
    }
}

TEST_F(Registros, ClienteSemMunicipioNumericoDaErroDeConversao) {
    // The last value has the letter O where the digit 0 belongs. Empty and NULL fail in the same
    // way instead of loading as 0, so a customer without a municipality cannot be loaded at all.
    for (const char* municipio : {"''", "NULL", "'35503O8'"}) {
        SCOPED_TRACE(municipio);
        // The code X1 is reused by all three passes, so the row of the previous one has to go
        // first. In the first pass this deletes nothing.
        db.Exec("delete from cp where Codigo = 'X1'");
        db.Exec(
            std::string("insert into cp (Codigo, CodigoPalm, Ativo, TipoPessoa, municipio) values ('X1', 90, "
                        "'True', 'F', ") +
            municipio + ")");
        TPessoaRecord p;
        const std::string m = test::MensagemDe<EConvertError>([&] { p.GetPessoaByCP("X1"); });
        // Only the fixed part of the message is compared, and the whole text is printed on
        // failure.
        EXPECT_NE(m.find("não é um número inteiro válido"), std::string::npos) << m;
    }
}

TEST_F(Registros, ClienteDemoECodigoComAspasNaoEncontraNada) {
    // One record serves the whole test. It is filled from the demo row first, so the empty fields
    // at the end can only come from the failed loads clearing it.
    TPessoaRecord p;
    p.GetPessoaByCP("000002");
    EXPECT_EQ(p.Nome, "JOÃO DA CONCEIÇÃO");
    EXPECT_EQ(p.Endereco, "AVENIDA PAULISTA");
    EXPECT_EQ(p.CidadeIbge, 3550308);
    // Each of these would match a row if it were pasted into the SQL text or compared with LIKE.
    // Taken as a plain value, none of them is a customer code.
    for (const char* codigo : {"1' OR '1'='1", "000002' -- ", "%"}) {
        SCOPED_TRACE(codigo);
        EXPECT_EQ(test::MensagemDe<EPessoaRecord>([&] { p.GetPessoaByCP(codigo); }),
                  "Código da pessoa não encontrado!");
    }
    // A failed load leaves the record empty.
    EXPECT_EQ(p.Nome, "");
    EXPECT_EQ(p.Id, 0);
}

// Products -------------------------------------------------------------------

struct CasoProduto {
    const char* nome;
    bool porId;
    const char* chave;  // product code, or the id as text
    // Read only when porId is false, since GetProdutoById takes no tax regime.
    bool simples;
    // expected
    int id;
    // Loading by code gives the CSOSN under Simples and the CST otherwise: 10001 yields "500" or
    // "60". Loading by id gives "102" whatever the product's definition says.
    const char* cst;
    int cfop;
    const char* icms;
    const char* cest;
    const char* federal;
    const char* estadual;
    const char* preco;
};

// Product 1 shows how the two loaders part. By code, its ICMS definition supplies CFOP 5405 and
// rate 0. By id, the CFOP is 5403 and the rate is the product's own 18.
TEST_F(Registros, ProdutoPorCodigoEPorIdNosDoisRegimes) {
    // 10001 has ICMS definition 2 (CST 60, CSOSN 500, CFOP 5405, rate 0),
    // 10002 definition 1 (CST 00, CSOSN 102, CFOP 5102, rate 18); both icmss 18.
    const CasoProduto casos[] = {
        {"substituição, Simples", false, "10001", true, 1, "500", 5405, "0", "0300700", "16.95", "18", "9.9"},
        {"substituição, normal", false, "10001", false, 1, "60", 5405, "0", "0300700", "16.95", "18", "9.9"},
        {"tributado, Simples", false, "10002", true, 2, "102", 5102, "18", "", "13.45", "18", "4.59"},
        {"tributado, normal", false, "10002", false, 2, "00", 5102, "18", "", "13.45", "18", "4.59"},
        {"por id", true, "1", false, 1, "102", 5403, "18", "0300700", "16.95", "18", "9.9"},
        {"por id, outro", true, "3", false, 3, "102", 5403, "18", "", "9.25", "7", "18.9"},
    };
    for (const CasoProduto& c : casos) {
        SCOPED_TRACE(c.nome);
        TProdutoRecord p;
        // The leftover makes a loader that forgets to set the field fail the comparison instead of
        // passing by chance.
        p.CST_CSOSN = "sobra";
        if (c.porId)
            p.GetProdutoById(c.chave);
        else
            p.GetProdutoByCodigoBrivo(c.chave, c.simples);
        EXPECT_EQ(p.Id, c.id);
        EXPECT_TRUE(p.Ativo);
        EXPECT_EQ(p.CST_CSOSN, c.cst);
        EXPECT_EQ(p.CFOP, c.cfop);
        EXPECT_EQ(p.Origem, 0);
        EXPECT_EQ(p.ICMSAliquota, C(c.icms));
        EXPECT_EQ(p.CEST, c.cest);
        EXPECT_EQ(p.ExTipi, "");
        EXPECT_EQ(p.PisCST, "49");
        EXPECT_EQ(p.CofinsCST, "49");
        EXPECT_EQ(p.PisAliquota, C("0"));
        EXPECT_EQ(p.INALiqFederal, C(c.federal));
        EXPECT_EQ(p.INALiqEstadual, C(c.estadual));
        EXPECT_EQ(p.INALiqMunicipal, C("0"));
        EXPECT_EQ(p.ValorVenda, TDecimal10::FromString(c.preco));
        EXPECT_EQ(p.Unidade, "UN");
        EXPECT_TRUE(p.PermiteVendaFracionado);
        EXPECT_EQ(p.NCM.size(), 8u);
        EXPECT_EQ(p.GTIN.size(), 13u);
    }
    TProdutoRecord p;
    p.GetProdutoByCodigoBrivo("10003", true);
    EXPECT_EQ(p.Descricao, "CAFÉ TORRADO E MOÍDO 500G");
    EXPECT_EQ(p.CodigoBrivo, "10003");
    EXPECT_EQ(p.GTIN, "7891000100035");
    EXPECT_EQ(p.NCM, "09012100");
}

// A product of its own: NCM with punctuation, rates and a PIS/COFINS
// definition of its own, a price of six decimals, an inactive flag.
struct RegistrosProduto : Registros {
    // The base set-up has to run first, because the inserts need the schema it loads.
    void SetUp() override {
        Registros::SetUp();
        // Many rows are decoys that a wrong look-up would pick. Of the PIS/COFINS items, the
        // second shares the first one's key with zero rates, and the others differ in person type
        // or movement type. The second ICMS row would give CFOP 5102 and rate 18 instead of 5101
        // and 12. The IBPT row of kind 1 carries 99 in every rate.
        db.Exec(
            "insert into basepiscofins_itens (ID_Pai, TipoLanc, TipoPessoa, CSTPIS, PIS, CSTCOFINS, COFINS) "
            "values "
            "('7', '10', 'C', '01', 1.65, '01', 7.6), ('7', '10', 'C', '99', 0, '99', 0), "
            "('7', '10', 'F', '02', 2, '02', 2), ('7', '11', 'C', '03', 3, '03', 3);"
            "insert into codigotributario (codigo, cod_situacao_tributaria, CSOSN) values ('7', '20', '101');"
            "insert into basereduzitem (TipoLanc, base, UF, TipoCP, CodTrib, CFOP_DEFAULT, ALIQ_ICMS) values "
            "('10', '7', 'CE', 'C', '7', 5101, 12.00), ('10', '7', 'CE', 'C', '1', 5102, 18.00);"
            "insert into classfiscal (codigo, CEST, EXTipi) values ('SEMEX', ' 123456', NULL), "
            "('COMEX', '', '01'), ('SEMIBPT', '', '');"
            "insert into TB_IBPT (ID_CODIGO, EXTIPI, TIPO, ALIQ_NACIONAL, ALIQ_IMPORTADO, ALIQ_ESTADUAL, "
            "ALIQ_MUNICIPAL) values ('84713012', '', 0, 13.45, 17.94, 18.00, 2.50), "
            "('84713012', '', 1, 99, 99, 99, 99), ('84713012', '01', 0, 1.11, 2.22, 3.33, 4.44);"
            "insert into produto (Codigo, CodigoPalm, Ativo, descricao, codigobarras, NCM, unidade, "
            "precoVenda, "
            "icmss, icmse, classfiscal, DefinicaoBC, DefinicaoPisCofins) values "
            "('P1', 501, 'Não', ' NOTEBOOK ', ' 789100010005 ', '8471.30.12', ' UN ', 0.123457, 12, 1.25, "
            "'SEMEX', '7', '7'), "
            "('P2', 502, 'Sim', 'EX 01', '', '84713012', 'UN', 98765432109876.123457, 12, 0, 'COMEX', '7', "
            "'7'), "
            "('P3', 503, 'Sim', 'SEM IBPT', '', '99999999', 'UN', 1, 12, 0, 'SEMIBPT', '7', '7'), "
            "('P4', 504, 'Sim', 'SEM CLASSE', '', '84713012', 'UN', 1, 12, 0, 'NAOEXISTE', '7', '7')");
    }
};

TEST_F(RegistrosProduto, CamposDoProdutoPelosDoisCarregadores) {
    for (bool porId : {false, true}) {
        SCOPED_TRACE(porId ? "GetProdutoById" : "GetProdutoByCodigoBrivo");
        TProdutoRecord p;
        porId ? p.GetProdutoById("501") : p.GetProdutoByCodigoBrivo("P1", false);
        EXPECT_EQ(p.Id, 501);
        // An inactive product still loads and only reports Ativo as false, whereas an inactive
        // customer is refused.
        EXPECT_FALSE(p.Ativo);
        EXPECT_EQ(p.Descricao, "NOTEBOOK");
        EXPECT_EQ(p.CodigoBrivo, "P1");
        EXPECT_EQ(p.GTIN, "789100010005");
        // The dots are dropped, 8471.30.12 becoming 84713012, which is also the form the IBPT
        // table is keyed by.
        EXPECT_EQ(p.NCM, "84713012");
        EXPECT_EQ(p.Unidade, "UN");
        EXPECT_EQ(p.CEST, "123456");
        // A NULL exception of the fiscal class finds the IBPT row whose EXTIPI is empty, of the first kind.
        EXPECT_EQ(p.ExTipi, "");
        EXPECT_EQ(p.INALiqFederal, C("13.45"));
        EXPECT_EQ(p.INALiqEstadual, C("18"));
        EXPECT_EQ(p.INALiqMunicipal, C("2.5"));
        // Six decimals come back exactly.
        EXPECT_EQ(p.ValorVenda, TDecimal10::FromString("0.123457"));
        // The raw value counts units of the tenth decimal: 0.123457 times 10 to the 10th is
        // 1234570000.
        EXPECT_EQ(p.ValorVenda.Raw(), 1234570000);
        // The first PIS/COFINS definition for customers and the sales' movement type.
        EXPECT_EQ(p.PisCST, "01");
        EXPECT_EQ(p.PisAliquota, C("1.65"));
        EXPECT_EQ(p.CofinsCST, "01");
        EXPECT_EQ(p.CofinsAliquota, C("7.6"));
        // ICMS: the first definition row by code; fixed values by id.
        EXPECT_EQ(p.CST_CSOSN, porId ? "102" : "20");
        EXPECT_EQ(p.CFOP, porId ? 5403 : 5101);
        EXPECT_EQ(p.ICMSAliquota, C("12"));
    }
}

TEST_F(RegistrosProduto, PrecoDeQuatorzeDigitosEExcecaoDeIpi) {
    for (bool porId : {false, true}) {
        SCOPED_TRACE(porId ? "GetProdutoById" : "GetProdutoByCodigoBrivo");
        TProdutoRecord p;
        porId ? p.GetProdutoById("502") : p.GetProdutoByCodigoBrivo("P2", true);
        // The price has twenty significant digits, more than a double can hold. Scaled to ten
        // decimals it is near 9.9 times 10 to the 23rd, beyond a 64-bit integer as well, so it
        // must stay an exact decimal all the way from the server.
        EXPECT_EQ(p.ValorVenda, TDecimal10::FromString("98765432109876.123457"));
        EXPECT_EQ(p.ExTipi, "01");
        // Exception 01 selects its own IBPT row. The row of the same NCM with an empty exception
        // would give 13.45 and 2.5.
        EXPECT_EQ(p.INALiqFederal, C("1.11"));
        EXPECT_EQ(p.INALiqMunicipal, C("4.44"));
        EXPECT_EQ(p.CST_CSOSN, porId ? "102" : "101");
    }
}

TEST_F(RegistrosProduto, SemLinhaNoIbptOuSemDefinicoes) {
    for (bool porId : {false, true}) {
        SCOPED_TRACE(porId ? "GetProdutoById" : "GetProdutoByCodigoBrivo");
        TProdutoRecord p;
        // The NCM 99999999 of P3 has no IBPT row, and both loaders let the error of the IBPT
        // look-up through.
        EXPECT_EQ(test::MensagemDe<EIBPTRecord>(
                      [&] { porId ? p.GetProdutoById("503") : p.GetProdutoByCodigoBrivo("P3", true); }),
                  "NCM não encontrada na tabela IBPT!");
        // A fiscal class that does not exist leaves CEST and exception empty.
        p.Clear();
        // With no fiscal class the exception counts as empty, so the rates come from the 84713012
        // row whose EXTIPI is empty, hence 13.45.
        porId ? p.GetProdutoById("504") : p.GetProdutoByCodigoBrivo("P4", true);
        EXPECT_EQ(p.CEST, "");
        EXPECT_EQ(p.INALiqFederal, C("13.45"));
    }
    // Definition '8' has no PIS/COFINS items, which is what separates the loaders here: by code
    // the load is refused, by id it goes on.
    db.Exec("update produto set DefinicaoPisCofins = '8' where Codigo = 'P1'");
    TProdutoRecord p;
    EXPECT_EQ(test::MensagemDe<EDatabaseError>([&] { p.GetProdutoByCodigoBrivo("P1", true); }),
              "Produto sem Definição PIS/COFINS! P1");
    // By id a product without a definition row still loads, with empty PIS/COFINS.
    p.GetProdutoById("501");
    EXPECT_EQ(p.PisCST, "");
    EXPECT_EQ(p.PisAliquota, C("0"));
}

// A product without an NCM finds an IBPT row of a blank code, whose NCM is
// then empty: by code that is refused, by id the rates stay 0.
TEST_F(RegistrosProduto, LinhaDoIbptSemNcm) {
    // The row's code is one blank and the product's NCM is empty. The case depends on the server
    // treating the two as equal, otherwise the load would end in the error for a missing IBPT row.
    db.Exec(
        "insert into TB_IBPT (ID_CODIGO, EXTIPI, TIPO, ALIQ_NACIONAL, ALIQ_IMPORTADO, ALIQ_ESTADUAL, "
        "ALIQ_MUNICIPAL) "
        "values (' ', '', 0, 5, 5, 5, 5);"
        "update produto set NCM = '' where Codigo = 'P3'");
    TProdutoRecord p;
    EXPECT_EQ(test::MensagemDe<EProdutoRecord>([&] { p.GetProdutoByCodigoBrivo("P3", true); }),
              "NCM do produto P3 sem correspondente no IBPT!");
    p.GetProdutoById("503");
    EXPECT_EQ(p.Id, 503);
    // The row that was found carries 5 in its rates, so the zeros show that they were not copied.
    EXPECT_EQ(p.INALiqFederal, C("0"));
    EXPECT_EQ(p.INALiqEstadual, C("0"));
}

// The IBPT row read with the product is the one its own look-up finds, for
// each shape of NCM and exception; where the statement's keys differ from the
// record's (a tab, which the record trims and the server does not), the
// record looks the row up itself.
TEST_F(RegistrosProduto, IbptLidoComOProdutoEOQueSuaConsultaAcha) {
    // ncm and exTipi are SQL literals. A federal rate of 13.45 identifies the row with an empty
    // exception and 1.11 the row of exception 01, so the rate alone tells which row was used.
    const struct {
        const char* ncm;
        const char* exTipi;
        const char* federal;
    } casos[] = {
        {"'8471.30.12'", "NULL", "13.45"}, {"' 84713012 '", "''", "13.45"}, {"'84713012'", "' 01 '", "1.11"},
        {"'84713012'", "'\t01'", "1.11"},  {"'84713012'", "'01'", "1.11"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.ncm) + " " + c.exTipi);
        // P2 belongs to the fiscal class COMEX, so changing the class and the product together
        // sets both halves of the IBPT key.
        db.Exec(std::string("update classfiscal set EXTipi = ") + c.exTipi +
                " where codigo = 'COMEX'; update produto set NCM = " + c.ncm + " where Codigo = 'P2'");
        TProdutoRecord p;
        p.GetProdutoByCodigoBrivo("P2", true);
        EXPECT_EQ(p.INALiqFederal, C(c.federal));
    }
}

TEST_F(Registros, ProdutoNaoEncontradoComValoresVindosDeFora) {
    for (const char* codigo : {"1' OR '1'='1", "10001' -- ", "99999"}) {
        SCOPED_TRACE(codigo);
        TProdutoRecord p;
        // The message repeats the code exactly as it was given, quotes included.
        EXPECT_EQ(test::MensagemDe<EDatabaseError>([&] { p.GetProdutoByCodigoBrivo(codigo, true); }),
                  std::string("Produto não encontrado! ") + codigo);
    }
    // The id is compared as text.
    for (const char* id : {"1' OR '1'='1", "01", "1x", "1.0", "", "99"}) {
        // Product 1 exists, so "01" and "1.0" would find it if the comparison were numeric.
        SCOPED_TRACE(id);
        TProdutoRecord p;
        EXPECT_EQ(test::MensagemDe<EProdutoRecord>([&] { p.GetProdutoById(id); }),
                  "Código do produto não encontrado!");
    }
}

TEST(ProdutoRecord, IsTributadoPelaAliquotaEPeloCst) {
    struct Caso {
        const char* aliquota;
        const char* cst;
        std::optional<bool> tributado;  // empty: raises
    };
    // The rate is tested first: at 0 or below the answer is false and the CST is not converted, so
    // "0A" raises with 18 but not with 0. Above zero the CST is read as a number, "0" and "00"
    // being the same; 0 and 20 are taxed, 60 and 102 are not.
    const Caso casos[] = {
        {"18", "00", true},   {"18", "20", true}, {"18", "0", true},   {"18", "60", false},
        {"18", "102", false}, {"0", "00", false}, {"-1", "00", false}, {"0.01", "20", true},
        {"18", "0A", {}},     {"18", "", {}},     {"0", "0A", false},  {"0", "", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.aliquota) + " / '" + c.cst + "'");
        TProdutoRecord p;
        p.ICMSAliquota = C(c.aliquota);
        p.CST_CSOSN = c.cst;
        if (c.tributado)
            EXPECT_EQ(p.IsTributado(), *c.tributado);
        else
            EXPECT_THROW(p.IsTributado(), EConvertError);
    }
}

// Tax rates and operators ----------------------------------------------------

TEST_F(Registros, IbptTaxaFederalPelaOrigem) {
    for (int origem = 0; origem <= 8; ++origem) {
        SCOPED_TRACE(origem);
        TIBPTRecord r;
        r.GetIbptById("22021000", "", origem);
        EXPECT_EQ(r.NCM, "22021000");
        EXPECT_EQ(r.EXTIPI, "");
        // Origins 0, 3, 4 and 5 take the national rate, 16.95 for this NCM; 1, 2, 6, 7 and 8 take
        // the imported one, 22.83. State and municipal rates do not depend on the origin.
        const bool nacional = origem == 0 || origem == 3 || origem == 4 || origem == 5;
        EXPECT_EQ(r.ALiquotaFederal, C(nacional ? "16.95" : "22.83"));
        EXPECT_EQ(r.AliquotaEstadual, C("18"));
        EXPECT_EQ(r.AliquotaMunicipal, C("0"));
    }
    TIBPTRecord r;
    r.NCM = "sobra";
    // An exception without a row of its own raises; the look-up does not fall back to the row with
    // an empty exception, which exists for this NCM.
    EXPECT_EQ(test::MensagemDe<EIBPTRecord>([&] { r.GetIbptById("22021000", "01", 0); }),
              "NCM não encontrada na tabela IBPT!");
    EXPECT_EQ(test::MensagemDe<EIBPTRecord>([&] { r.GetIbptById("22021000' or '1'='1", "", 0); }),
              "NCM não encontrada na tabela IBPT!");
    // The leftover put in before the failed look-ups is gone, so a caller that catches the error
    // finds no stale NCM.
    EXPECT_EQ(r.NCM, "");
}

TEST_F(Registros, OperadorPorId) {
    db.Exec("insert into TB_OPERADOR (ID_OPERADOR, NOME) values (7, '  PEDRO  ')");
    TOperadorRecord o;
    o.GetOperadorById(1);
    EXPECT_EQ(o.Nome, "JOSÉ OPERADOR");
    o.GetOperadorById(7);
    EXPECT_EQ(o.Nome, "PEDRO");
    EXPECT_EQ(test::MensagemDe<EOperadorRecord>([&] { o.GetOperadorById(99); }),
              "ID não encontrado na tabela OPERADOR!");
    // The name of operator 7, loaded just before, does not outlive the failed look-up.
    EXPECT_EQ(o.Nome, "");
}

// What the sale reads of the demo: every product by its code and the default
// customer and seller of each terminal.
TEST_F(Registros, DemoProdutosEPadroesDeCadaTerminalCarregam) {
    for (const char* codigo : {"10001", "10002", "10003", "10004", "20001"}) {
        SCOPED_TRACE(codigo);
        TProdutoRecord p;
        EXPECT_NO_THROW(p.GetProdutoByCodigoBrivo(codigo, true));
        EXPECT_FALSE(p.INALiqFederal == C("0"));
        // The answer itself does not matter here, only that each demo product has a CST or CSOSN
        // that converts to a number whenever its rate is above zero.
        EXPECT_NO_THROW(p.IsTributado());
    }
    TNumeracaoNFCe num(dtm->ADConexaoBD, *cfg->ini);
    for (const char* serie : {"1", "2"}) {
        SCOPED_TRACE(serie);
        TPessoaRecord cliente;
        // The configured default goes straight into the customer loader, so it must name an active
        // customer with a numeric municipality, or the load raises.
        cliente.GetPessoaByCP(num.BuscaClientePadraoCFe(serie));
        EXPECT_EQ(cliente.Nome, "CONSUMIDOR FINAL");
        EXPECT_EQ(cliente.CidadeIbge, 3550308);
        // The seller is compared as text, leading zeros included.
        EXPECT_EQ(num.BuscaVendedorPadraoCFe(serie), "001");
    }
}

}  // namespace
}  // namespace pdv
