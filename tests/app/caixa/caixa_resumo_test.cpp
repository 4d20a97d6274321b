// The cash summary: the record read from the view, the day summary printed
// after closing, and the list's filter, totals and reprints, on a fixture of
// openings with sales in every situation, supplies and withdrawals.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/core/caixa/caixa_resumo_record.h"
#include "app/core/caixa/controle_caixa_resumo.h"
#include "tests/app/apoio/caixa_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

using test::MensagemDe;

Currency C(const char* v) { return Currency::FromString(v); }

struct Resumo : test::CaixaTeste {
    void SetUp() override {
        test::CaixaTeste::SetUp();
        // Opening 1: the issued sales "E" and "O" count; the open "A" (paid in
        // part) and the cancelled "C" do not. Opening 2 is another operator's;
        // openings 3 and 4 have operators outside 1 to 999.
        db.Exec(
            "insert into TB_CAIXA_MOVIMENTO values"
            " (1, 1, 1, 1, '2024-03-04', '2024-03-04', 'F'),"
            " (2, 2, 1, 2, '2024-03-05', null, 'A'),"
            " (3, 0, 1, 1, '2024-03-04', null, 'A'),"
            " (4, 1000, 1, 1, '2024-03-04', null, 'A'),"
            " (5, 1, 2, 1, '2024-03-04', null, 'A');"
            "insert into TB_NFE (SERIE, NUMERO, SITUACAO, VL_TOTAL_NF, VL_DESCONTO, VL_TROCO, "
            "ID_CAIXA_MOVIMENTO) "
            "values (1, 1, 'E', 120.00, 5.00, 20.00, 1), (1, 2, 'O', 110.00, 2.50, 0.00, 1),"
            " (1, 3, 'A', 50.00, 0.00, 0.00, 1), (1, 4, 'C', 99.00, 1.00, 1.00, 1),"
            " (1, 5, 'E', 25.55, 0.45, 0.00, 2);"
            "insert into TB_NFE_PAGAMENTO values (1, 1, 1, 140.00), (1, 2, 3, 110.00), (1, 3, 1, 30.00),"
            " (1, 4, 1, 100.00), (1, 5, 1, 25.55);"
            "insert into TB_SUPRIMENTO_SANGRIA values (1, 1, '+', 60.00, 'Fundo de Caixa'), (2, 1, '+', "
            "40.00, null),"
            " (3, 1, '-', 50.00, 'troco'), (4, 2, '-', 40.00, null), (5, 3, '+', 7.00, null)");
    }
};

// Lines 10 to 17 of a summary.
std::vector<std::string> Valores(const std::vector<std::string>& l) {
    return {l.begin() + 9, l.begin() + 17};
}

TEST_F(Resumo, ResumoDoDiaDaAberturaComSoAsVendasQueContam) {
    TCaixaMovRecord caixa;
    caixa.Id_Caixa_Movimento = 1;
    caixa.Id_Caixa = 1;
    caixa.Id_Turno = 1;
    caixa.Nome_Operador = "JOSÉ OPERADOR";
    TCaixaResumoRecord r;
    r.ImprimirResumoDeCaixa(caixa);
    EXPECT_EQ(r.Situacao, "F");
    EXPECT_EQ(r.Vl_Saldo, C("280"));
    ASSERT_EQ(impressos.size(), 1u);
    ASSERT_EQ(impressos[0].size(), 23u);
    EXPECT_EQ(impressos[0][0], "<e><ce>RESUMO DE CAIXA</ce></e>");
    EXPECT_EQ(impressos[0][2], "15/01/2026 10:30:05");
    EXPECT_EQ(impressos[0][5], "CAIXA.............. : 001");
    EXPECT_EQ(impressos[0][6], "OPERADOR........... : JOSÉ OPERADOR");
    EXPECT_EQ(impressos[0][7], "TURNO.............. : 01");
    EXPECT_EQ(Valores(impressos[0]),
              (std::vector<std::string>{
                  "<n>VALOR RECEBIDO..... : R$ 250,00</n>", "<n>VALOR DE VENDAS.... : R$ 230,00</n>",
                  "<n>VALOR DE DESCONTO.. : R$ 7,50</n>", "<n>VALOR DE TROCO..... : R$ 20,00</n>",
                  "<n>VALOR DE SUPRIMENTO : R$ 100,00</n>", "<n>VALOR DE SANGRIA... : R$ 50,00</n>",
                  "</linha_simples>", "<n>SALDO DO CAIXA..... : R$ 280,00</n>"}));

    // The other opening's rows stay there; a negative balance keeps its sign.
    r.GetCaixaResumoById(2);
    EXPECT_EQ(r.Situacao, "A");
    EXPECT_EQ(r.Vl_Recebido, C("25.55"));
    EXPECT_EQ(r.Vl_Sangria, C("40"));
    EXPECT_EQ(r.Vl_Saldo, C("-14.45"));

    // An opening missing from the view prints zeros.
    caixa.Id_Caixa_Movimento = 99;
    r.ImprimirResumoDeCaixa(caixa);
    EXPECT_EQ(r.Situacao, "");
    for (const std::string& l : Valores(impressos[1]))
        EXPECT_TRUE(l == "</linha_simples>" || l.find("R$ 0,00") != std::string::npos) << l;
    EXPECT_TRUE(msgs.Vistas.empty());
}

TEST_F(Resumo, ListaFiltraTotalizaEReimprimeSemTocarNoCaixaAtual) {
    // The sale screen's cash opening, open while the list reprints.
    TCaixaMovRecord& atual = CaixaMovAtual();
    atual.Id_Caixa_Movimento = 5;
    atual.Id_Caixa = 2;
    atual.Id_Operador = 1;
    atual.Id_Turno = 1;
    atual.Situacao = "A";
    atual.IsCaixaAberto = true;
    atual.Nome_Operador = "JOSÉ OPERADOR";
    const TCaixaMovRecord antes = atual;

    TClientDataSet lista("cdsRegistros");
    TControleCaixaResumoManutencao c(lista, msgs, *cfg->ini);
    c.Mostrar();
    EXPECT_EQ(lista.RecordCount(), 0);
    EXPECT_EQ(c.IdCaixa, 1);
    EXPECT_EQ(c.DataInicial, EncodeDate(2026, 1, 15));
    EXPECT_EQ(c.Operadores().back(), (TOpcao{-1, "[TODOS]"}));
    EXPECT_FALSE(c.actCadastroNovo.Visible() || c.actCadastroAlterar.Visible() ||
                 c.actCadastroExcluir.Visible());

    // "[TODOS]" is operators 1 to 999.
    c.IdOperador = TControleCaixaResumoManutencao::kTodos;
    c.DataInicial = EncodeDate(2024, 3, 4);
    c.DataFinal = EncodeDate(2024, 3, 5);
    c.Filtrar();
    ASSERT_EQ(lista.RecordCount(), 2);
    EXPECT_EQ(lista.FieldByName("ID_CAIXA_MOVIMENTO").AsInteger(), 1);
    EXPECT_EQ(lista.FieldByName("SITUACAO_DESCRICAO").AsString(), "Fechado");
    EXPECT_EQ(lista.FieldByName("VL_SALDO").AsCurrency(), C("280"));
    EXPECT_EQ(lista.FieldByName("VL_SALDO").DisplayText(), "280,00");
    EXPECT_EQ(lista.FieldByName("VL_RECEBIDO").DisplayText(), "250,00");
    const TCaixaResumoRecord t = c.Totais();
    EXPECT_EQ(t.Vl_Recebido, C("275.55"));
    EXPECT_EQ(t.Vl_Vendas, C("255.55"));
    EXPECT_EQ(t.Vl_Desconto, C("7.95"));
    EXPECT_EQ(t.Vl_Troco, C("20"));
    EXPECT_EQ(t.Vl_Suprimento, C("100"));
    EXPECT_EQ(t.Vl_Sangria, C("90"));
    EXPECT_EQ(t.Vl_Saldo, C("265.55"));

    // A failing filter leaves the list as it was.
    c.DataFinal = EncodeDate(2024, 3, 3);
    EXPECT_EQ(MensagemDe<std::runtime_error>([&] { c.Filtrar(); }),
              "A data inicial não pode ser maior que a final!");
    c.DataFinal.reset();
    EXPECT_EQ(MensagemDe<std::runtime_error>([&] { c.Filtrar(); }),
              "Informe a data final antes de continuar!");
    EXPECT_EQ(lista.RecordCount(), 2);
    c.DataFinal = EncodeDate(2024, 3, 5);

    // "Resumo Dia" of the selected row, with the filter's operator name.
    lista.Next();
    msgs.Respostas = {TRespostaTripla::Sim, TRespostaTripla::Sim};
    c.ResumoDia();
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_EQ(impressos[0][5], "CAIXA.............. : 001");
    EXPECT_EQ(impressos[0][6], "OPERADOR........... : [TODOS]");
    EXPECT_EQ(impressos[0][7], "TURNO.............. : 02");
    EXPECT_EQ(impressos[0][16], "<n>SALDO DO CAIXA..... : -R$ 14,45</n>");

    // "Resumo Período" of the list's totals, with the dates of the filter that made it.
    c.DataInicial = EncodeDate(2030, 1, 1);
    c.ResumoPeriodo();
    ASSERT_EQ(impressos.size(), 2u);
    EXPECT_EQ(impressos[1][0], "<e><ce>RESUMO DO PERÍODO</ce></e>");
    EXPECT_EQ(impressos[1][2], "Período de: 04/03/2024 até 05/03/2024");
    EXPECT_EQ(impressos[1][7], "TURNO.............. : [TODOS]");
    EXPECT_EQ(impressos[1][9], "<n>TOTAL RECEBIDO..... : R$ 275,55</n>");
    EXPECT_EQ(impressos[1][16], "<n>SALDO DO CAIXA..... : R$ 265,55</n>");
    ASSERT_EQ(msgs.Vistas.size(), 2u);
    EXPECT_EQ(msgs.Vistas[1].Texto, "Deseja imprimir o resumo do período de caixa selecionado?");
    EXPECT_EQ(msgs.Vistas[1].Padrao, "Nao");

    // One operator: that operator's openings only, and its name in the summary.
    c.IdOperador = 2;
    c.DataInicial = EncodeDate(2024, 3, 4);
    c.Filtrar();
    ASSERT_EQ(lista.RecordCount(), 1);
    EXPECT_EQ(lista.FieldByName("ID_CAIXA_MOVIMENTO").AsInteger(), 2);
    msgs.Respostas = {TRespostaTripla::Sim};
    c.ResumoDia();
    EXPECT_EQ(impressos[2][6], "OPERADOR........... : MARIA CONCEIÇÃO");

    const TCaixaMovRecord& depois = CaixaMovAtual();
    EXPECT_EQ(depois.Id_Caixa_Movimento, antes.Id_Caixa_Movimento);
    EXPECT_EQ(depois.Id_Caixa, antes.Id_Caixa);
    EXPECT_EQ(depois.Id_Turno, antes.Id_Turno);
    EXPECT_EQ(depois.Nome_Operador, antes.Nome_Operador);
    EXPECT_TRUE(depois.IsCaixaAberto);
}

}  // namespace
}  // namespace pdv
