// The rules of the POS payment dialogs: the terminal list and choice, the
// amount shown, and the manual entry's checks.
#include "app/core/tef/mfe_pos_dialogos.h"

#include <gtest/gtest.h>

#include "tests/app/apoio/banco_teste.h"

namespace pdv {
namespace {

using namespace test;

// Each case confirms one entry and expects a refusal naming the spoiled field. The complete entry
// at the end shows that the same values pass when none is spoiled.
TEST(DigitacaoPOS, CamposObrigatoriosNaOrdem) {
    using C = TCampoDigitacaoPOS;
    // estragar damages one field of an otherwise complete entry; campo and erro are what the
    // exception must then carry.
    struct Caso {
        std::function<void(TDigitacaoPOS&)> estragar;
        C campo;
        std::string erro;
    };
    // Both cleared and blank-only texts count as missing, and so does a zero amount.
    const Caso casos[] = {
        {[](TDigitacaoPOS& d) { d.Bandeira = "  "; }, C::Bandeira, "Campo obrigatório: Bandeira"},
        {[](TDigitacaoPOS& d) { d.Credenciadora.clear(); }, C::Credenciadora,
         "Campo obrigatório: Credenciadora"},
        {[](TDigitacaoPOS& d) { d.Valor = Currency(); }, C::Valor, "Campo obrigatório: Valor do pagamento"},
        {[](TDigitacaoPOS& d) { d.NSU = " "; }, C::NSU, "Campo obrigatório: NSU do pagamento"},
        {[](TDigitacaoPOS& d) { d.CodigoAutorizacao.clear(); }, C::CodigoAutorizacao,
         "Campo obrigatório: Código de autorização do pagamento"},
    };
    for (const Caso& c : casos) {
        TDigitacaoPOS d(Currency(50));
        d.Bandeira = "VISA";
        d.Credenciadora = "REDE";
        d.NSU = "123";
        d.CodigoAutorizacao = "456";
        c.estragar(d);
        try {
            d.Confirmar();
            // Reached only when Confirmar did not throw; the expected message tells which case
            // failed.
            ADD_FAILURE() << c.erro;
        } catch (const EDigitacaoPOS& e) {
            EXPECT_EQ(e.what(), c.erro);
            EXPECT_EQ(e.Campo, c.campo);
        }
        // A refused entry must not let the dialog close.
        EXPECT_FALSE(d.PodeFechar());
    }
    TDigitacaoPOS d(Currency::FromString("49.9"));
    d.Bandeira = "VISA";
    d.Credenciadora = "REDE";
    d.NSU = "123";
    d.CodigoAutorizacao = "456";
    d.Confirmar();
    EXPECT_TRUE(d.PodeFechar());
    EXPECT_EQ(d.Resultado().Tipo, "VISA");
    EXPECT_EQ(d.Resultado().InstituicaoFinanceira, "REDE");
    EXPECT_EQ(d.Resultado().ValorPagamento, Currency::FromString("49.9"));
    EXPECT_EQ(d.Resultado().CodigoPagamento, "123");
    EXPECT_EQ(d.Resultado().CodigoAutorizacao, "456");
    EXPECT_EQ(d.Resultado().Bin, "");
    // The input holds 23 digits among a letter, a hyphen and a space; the first 20 are kept and
    // the last three dropped.
    EXPECT_EQ(TDigitacaoPOS::FiltrarDigitos("12a3-4 5678901234567890123"), "12345678901234567890");
    EXPECT_EQ(TextoValorPOS(Currency::FromString("1234.5")), "1.234,50");
}

TEST(SelecaoPOS, UmaLinhaPorCredenciadora) {
    TestDatabase db;
    db.LoadSchema();
    TConexaoTeste conexao(db);
    EXPECT_TRUE(ListarTerminaisPOS(conexao).empty());
    // The stray blanks around the first terminal's texts are there to be trimmed by
    // TerminalEscolhido. The second terminal gets no acquirer below.
    db.Exec(
        "insert into TB_POS (ID_POS, ID_EMPRESA, DESCRICAO, NUMERO_SERIE) values (1, 1, ' Caixa 1 ', ' S1 "
        "'), "
        "(2, 1, 'Caixa 2', 'S2')");
    db.Exec(
        "insert into TB_ADQUIRENTE (ID_ADQUIRENTE, ID_POS, DESCRICAO, MERCHANTID, CHAVE_REQUISICAO) values "
        "(10, 1, 'Rede', ' M10 ', ' K10 '), (11, 1, 'Cielo', 'M11', 'K11')");
    const auto l = ListarTerminaisPOS(conexao);
    // Two acquirers on terminal 1 give two rows, and terminal 2 still gets one row, with acquirer
    // id 0: 2 + 1 = 3.
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].ID_ADQUIRENTE, 10);
    EXPECT_EQ(l[1].ID_ADQUIRENTE, 11);
    EXPECT_EQ(l[2].ID_POS, 2);
    EXPECT_EQ(l[2].ID_ADQUIRENTE, 0);
    const TPOSR p = TerminalEscolhido(l[0]);
    EXPECT_EQ(p.Descricao, "Caixa 1");
    EXPECT_EQ(p.SerialPOS, "S1");
    EXPECT_EQ(p.Estabelecimento, "M10");
    EXPECT_EQ(p.ChaveRequisicao, "K10");
    EXPECT_EQ(p.IdPOS, 1);
    EXPECT_EQ(p.IdAquirente, 10);
    // Rede was inserted first, so this order shows the names sorted.
    EXPECT_EQ(ListarCredenciadoras(conexao), (std::vector<std::string>{"Cielo", "Rede"}));
    EXPECT_FALSE(ListarBandeiras(conexao).empty());
}

}  // namespace
}  // namespace pdv
