// Cash openings, closings, supplies and withdrawals on the program's schema:
// the dialogs' logic driven headless, the rows written and the receipts
// handed to the management printing.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "app/core/caixa/controle_caixa_abertura.h"
#include "app/core/caixa/controle_suprimento_sangria.h"
#include "app/core/caixa/ss_record.h"
#include "tests/app/apoio/caixa_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

using test::MensagemDe;

Currency C(const char* v) { return Currency::FromString(v); }

// The base fixture supplies db, cfg, msgs, impressos, relogio and nota. The opening under test
// lives in the record that CaixaMovAtual() returns, shared by the dialog, the ledger calls and the
// checks, so a test imitates a restart by assigning a blank record to it.
struct Caixa : test::CaixaTeste {
    // The dialog filled and confirmed, then the opening.
    bool AbrirCom(int operador, int turno, TDateTime data, const char* fundo) {
        TControleCaixaAbertura d(msgs, *cfg->ini);
        d.IdOperador = operador;
        d.IdTurno = turno;
        d.DataAbertura = data;
        d.FundoCaixa = C(fundo);
        if (!d.Confirmar()) return false;
        // Fechar copies the dialog's fields into CaixaMovAtual(). Abrir is static and has only
        // that record to work from, so calling it first would open with whatever the record held
        // before.
        d.Fechar();
        return TControleCaixaAbertura::Abrir();
    }
    // Each row reads movement id, kind, amount, colon, note, as in 8+50.00:Fundo de Caixa, joined
    // by a bar in ID_SS order. An empty table gives an empty string. A null in one of the columns
    // makes concat null, and group_concat then drops that row without a sign.
    std::string Suprimentos() {
        return db.Scalar(
            "select coalesce(group_concat(concat(ID_CAIXA_MOVIMENTO, TIPO_EMISSAO, VL_EMISSAO, ':', "
            "ANOTACAO) "
            "order by ID_SS separator '|'), '') from TB_SUPRIMENTO_SANGRIA");
    }
};

TEST_F(Caixa, AberturaNovaRetomadaEFechada) {
    // A closed movement with id 7 makes the expected next id 8, which a numbering that counted
    // rows would miss.
    db.Exec("insert into TB_CAIXA_MOVIMENTO values (7, 2, 2, 1, '2025-12-01', '2025-12-01', 'F')");
    const TDateTime hoje = EncodeDate(2026, 1, 15);

    // New: the next id, an open row and the operator's name; the float is a supply.
    ASSERT_TRUE(AbrirCom(1, 2, hoje, "50"));
    // Holding a reference matters: the later assignments of a blank record replace the contents of
    // this same object, so atual keeps showing the live state.
    TCaixaMovRecord& atual = CaixaMovAtual();
    EXPECT_EQ(atual.Id_Caixa_Movimento, 8);
    EXPECT_TRUE(atual.IsCaixaAberto);
    EXPECT_EQ(atual.Situacao, "A");
    EXPECT_EQ(atual.Id_Caixa, 1);
    EXPECT_EQ(atual.Nome_Operador, "JOSÉ OPERADOR");
    // DATA_FECHAMENTO is null while the movement is open. concat_ws skips nulls, so without the
    // coalesce the field would vanish from the text instead of showing as a dash.
    EXPECT_EQ(
        db.Scalar(
            "select concat_ws(',', ID_OPERADOR, ID_CAIXA, ID_TURNO, DATA_ABERTURA, "
            "coalesce(DATA_FECHAMENTO, '-'), SITUACAO) from TB_CAIXA_MOVIMENTO where ID_CAIXA_MOVIMENTO = 8"),
        "1,1,2,2026-01-15,-,A");
    EXPECT_EQ(Suprimentos(), "8+50.00:Fundo de Caixa");
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_EQ(impressos[0][0], "<ce><e>SUPRIMENTO</e></ce>");
    EXPECT_EQ(impressos[0][2], "15/01/2026 10:30:05");
    EXPECT_EQ(impressos[0][5], "CAIXA.............. : 001");
    EXPECT_EQ(impressos[0][6], "OPERADOR........... : JOSÉ OPERADOR");
    EXPECT_EQ(impressos[0][7], "TURNO.............. : 02");
    EXPECT_EQ(impressos[0][9], "<n>VALOR DO SUPRIMENTO : R$ 50,00</n>");
    EXPECT_EQ(impressos[0][11], "ANOTAÇÃO........... : Fundo de Caixa");

    // After a restart the same four values resume the open row; its float is booked again.
    CaixaMovAtual() = TCaixaMovRecord();
    ASSERT_TRUE(AbrirCom(1, 2, hoje, "30"));
    EXPECT_EQ(atual.Id_Caixa_Movimento, 8);
    EXPECT_TRUE(atual.IsCaixaAberto);
    EXPECT_EQ(db.Scalar("select count(*) from TB_CAIXA_MOVIMENTO"), "2");
    EXPECT_EQ(Suprimentos(), "8+50.00:Fundo de Caixa|8+30.00:Fundo de Caixa");
    EXPECT_EQ(impressos.size(), 2u);

    // A float of 0 books and prints nothing.
    CaixaMovAtual() = TCaixaMovRecord();
    ASSERT_TRUE(AbrirCom(1, 2, hoje, "0"));
    EXPECT_EQ(Suprimentos(), "8+50.00:Fundo de Caixa|8+30.00:Fundo de Caixa");
    EXPECT_EQ(impressos.size(), 2u);

    // Closed, the same values are refused and the record stays not open.
    atual.FecharCaixaAberto();
    EXPECT_FALSE(atual.IsCaixaAberto);
    // MensagemDe runs the call and hands back the text of the expected exception. This refusal is
    // a throw, unlike the field checks of Confirmar, which show a message and return false.
    EXPECT_EQ(MensagemDe<ECaixaMovRecord>([&] { AbrirCom(1, 2, hoje, "10"); }),
              "Já exite um caixa fechado com essas informações!");
    EXPECT_FALSE(atual.IsCaixaAberto);
    EXPECT_EQ(db.Scalar("select count(*) from TB_SUPRIMENTO_SANGRIA"), "2");

    // Another shift of the same day is a new cash opening.
    ASSERT_TRUE(AbrirCom(1, 1, hoje, "0"));
    EXPECT_EQ(atual.Id_Caixa_Movimento, 9);
    EXPECT_TRUE(msgs.Vistas.empty());
}

TEST_F(Caixa, ConfirmarVerificaNaOrdemEFocaOCampo) {
    using TCampo = TControleCaixaAbertura::TCampo;
    struct Caso {
        int caixa, operador, turno;
        TDateTime data;
        const char* mensagem;  // empty: accepted
        TCampo campo;
    };
    // This is the test clock's day. Only the day counts: 23:59:59 on it is accepted although the
    // clock stands at 10:30:05, while IncDay(hoje), the 16th, is refused.
    const TDateTime hoje = EncodeDate(2026, 1, 15);
    // Each refused row repairs one more field and leaves the later ones wrong, which pins the
    // order of the checks. The first row breaks all four rules, yet only the register message may
    // appear.
    const Caso casos[] = {
        {0, 0, 0, IncDay(hoje), "Favor informar o código do Caixa!", TCampo::Caixa},
        {1, 0, 0, IncDay(hoje), "Favor informar o código do Operador!", TCampo::Operador},
        {1, 1, 0, IncDay(hoje), "Favor informar o código do Turno!", TCampo::Turno},
        {1, 1, 1, IncDay(hoje), "Data de abertura deve ser menor ou igual a data do dia!",
         TCampo::DataAbertura},
        {1, 1, 1, EncodeDateTime(2026, 1, 15, 23, 59, 59), "", {}},
        {1, 1, 1, EncodeDate(2025, 12, 31), "", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        msgs.Vistas.clear();
        TControleCaixaAbertura d(msgs, *cfg->ini);
        std::vector<TCampo> focados;
        d.Focar = [&](TCampo f) { focados.push_back(f); };
        d.IdCaixa = c.caixa;
        d.IdOperador = c.operador;
        d.IdTurno = c.turno;
        d.DataAbertura = c.data;
        if (*c.mensagem == '\0') {
            EXPECT_TRUE(d.Confirmar());
            EXPECT_TRUE(msgs.Vistas.empty());
            continue;
        }
        EXPECT_FALSE(d.Confirmar());
        ASSERT_EQ(msgs.Vistas.size(), 1u);
        EXPECT_EQ(msgs.Vistas[0].Tipo, "Informar");
        EXPECT_EQ(msgs.Vistas[0].Titulo, "Obrigatório");
        EXPECT_EQ(msgs.Vistas[0].Texto, c.mensagem);
        EXPECT_EQ(focados, std::vector<TCampo>{c.campo});
    }
    EXPECT_TRUE(db.Scalar("select count(*) from TB_CAIXA_MOVIMENTO") == "0");
}

TEST_F(Caixa, ListaDeCaixasFiltradaAoDoTerminal) {
    TControleCaixaAbertura d(msgs, *cfg->ini);
    EXPECT_EQ(d.cdsCaixa.RecordCount(), 1);
    EXPECT_EQ(d.IdCaixa, 1);
    EXPECT_FALSE(d.CaixaEditavel());
    EXPECT_EQ(d.cdsOperador.RecordCount(), 2);
    EXPECT_EQ(d.cdsTurno.RecordCount(), 2);
    EXPECT_EQ(d.DataAbertura, EncodeDate(2026, 1, 15));
    EXPECT_EQ(d.FundoCaixa, Currency());

    // A terminal whose register is not registered chooses it.
    test::ConfigTeste outro(db, "", "", 9);
    TControleCaixaAbertura e(msgs, *outro.ini);
    EXPECT_TRUE(e.CaixaEditavel());
    EXPECT_EQ(e.IdCaixa, 0);

    // Cancelling copies the fields too, without opening anything.
    d.IdOperador = 2;
    d.IdTurno = 1;
    d.DataAbertura = EncodeDateTime(2026, 1, 14, 8, 0, 0);
    d.FundoCaixa = C("12.5");
    d.Fechar();
    // Fechar ran here without Confirmar or Abrir. The record takes the values, with the 8:00 cut
    // from the date, but IsCaixaAberto stays false, so filled fields alone don't mean an open
    // movement.
    const TCaixaMovRecord& atual = CaixaMovAtual();
    EXPECT_EQ(atual.Id_Caixa, 1);
    EXPECT_EQ(atual.Id_Operador, 2);
    EXPECT_EQ(atual.Id_Turno, 1);
    EXPECT_EQ(atual.Data_Abertura, EncodeDate(2026, 1, 14));
    EXPECT_EQ(atual.Vl_FundoCaixa, C("12.5"));
    EXPECT_FALSE(atual.IsCaixaAberto);
}

TEST_F(Caixa, FalhasAoGravarAberturaEFechamento) {
    db.Exec(
        "create trigger falha_abertura before insert on TB_CAIXA_MOVIMENTO for each row "
        "signal sqlstate '45000' set message_text = 'abertura recusada'");
    TCaixaMovRecord& atual = CaixaMovAtual();
    // A leftover id that the failed opening must clear: it goes from 55 to 0, so no later write
    // can refer to a movement that was not created.
    atual.Id_Caixa_Movimento = 55;
    atual.Id_Caixa = 1;
    atual.Id_Operador = 1;
    atual.Id_Turno = 1;
    atual.Data_Abertura = EncodeDate(2026, 1, 15);
    EXPECT_EQ(MensagemDe<EDatabaseError>([&] { atual.AbreNovoCaixa(); }),
              "Ocorreu o seguinte erro ao gravar a abertura de caixa:\r\nabertura recusada");
    EXPECT_EQ(atual.Id_Caixa_Movimento, 0);
    EXPECT_FALSE(atual.IsCaixaAberto);
    db.Exec("drop trigger falha_abertura");

    // Closing writes today's date, also for an opening of an earlier day.
    atual.Data_Abertura = EncodeDate(2026, 1, 14);
    atual.AbreNovoCaixa();
    // Ten minutes past midnight on the 16th differs from the opening's date, the 14th, and from
    // the clock's first day, the 15th, so the closing date can come only from the clock at closing
    // time.
    relogio.Definir(EncodeDateTime(2026, 1, 16, 0, 10, 0));
    db.Exec(
        "create trigger falha_fechamento before update on TB_CAIXA_MOVIMENTO for each row "
        "signal sqlstate '45000' set message_text = 'fechamento recusado'");
    EXPECT_EQ(MensagemDe<EDatabaseError>([&] { atual.FecharCaixaAberto(); }),
              "Ocorreu o seguinte erro ao gravar o fechamento de caixa:\r\nfechamento recusado");
    // The record changes to closed only once the update has succeeded, which is why the second
    // FecharCaixaAberto below can simply try again.
    EXPECT_TRUE(atual.IsCaixaAberto);
    EXPECT_EQ(atual.Situacao, "A");
    db.Exec("drop trigger falha_fechamento");
    atual.FecharCaixaAberto();
    EXPECT_FALSE(atual.IsCaixaAberto);
    EXPECT_EQ(
        db.Scalar(
            "select concat(DATA_ABERTURA, ' ', DATA_FECHAMENTO, ' ', SITUACAO) from TB_CAIXA_MOVIMENTO"),
        "2026-01-14 2026-01-16 F");
}

// Starts each test with movement 1 open for operator 2 on shift 1. The float of 0 books and prints
// nothing, so the ledger and impressos begin empty and ID_SS begins at 1.
struct Suprimento : Caixa {
    void SetUp() override {
        Caixa::SetUp();
        ASSERT_TRUE(AbrirCom(2, 1, EncodeDate(2026, 1, 15), "0"));
    }
};

TEST_F(Suprimento, RegistrarGravaEImprime) {
    EXPECT_EQ(TituloSuprimentoSangria("+"), "Suprimento");
    EXPECT_EQ(TituloSuprimentoSangria("-"), "Sangria");
    EXPECT_EQ(TituloSuprimentoSangria(""), "Sangria");

    RegistrarSuprimentoSangria("-", C("50"), "troco");
    EXPECT_EQ(Suprimentos(), "1-50.00:troco");
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_EQ(impressos[0][0], "<ce><e>SANGRIA</e></ce>");
    EXPECT_EQ(impressos[0][6], "OPERADOR........... : MARIA CONCEIÇÃO");
    EXPECT_EQ(impressos[0][9], "<n>VALOR DA SANGRIA... : R$ 50,00</n>");
    EXPECT_EQ(impressos[0][11], "ANOTAÇÃO........... : troco");

    // A two-line note keeps its line break; the amount is stored with the column's
    // two decimals, rounded half to even.
    RegistrarSuprimentoSangria("+", C("10.125"), "moedas\r\ndo cofre");
    // Hex compares the stored bytes, and the server builds the expected ones from an escaped
    // literal, so carriage return and line feed are both checked. The tie in 10.125 falls to
    // 10.12, whose last digit is even.
    EXPECT_EQ(
        db.Scalar("select concat(TIPO_EMISSAO, VL_EMISSAO, ':', hex(ANOTACAO)) from TB_SUPRIMENTO_SANGRIA "
                  "where ID_SS = 2"),
        "+10.12:" + db.Scalar("select hex('moedas\\r\\ndo cofre')"));
    // On the receipt printer the note's line break starts a line.
    EXPECT_EQ(impressos[1][11], "ANOTAÇÃO........... : moedas");
    EXPECT_EQ(impressos[1][12], "do cofre");
    RegistrarSuprimentoSangria("+", C("10.135"), "");
    EXPECT_EQ(db.Scalar("select VL_EMISSAO from TB_SUPRIMENTO_SANGRIA where ID_SS = 3"), "10.14");

    // An empty amount records nothing, but its receipt prints.
    RegistrarSuprimentoSangria("-", Currency(), "");
    RegistrarSuprimentoSangria("+", C("-5"), "");
    EXPECT_EQ(db.Scalar("select count(*) from TB_SUPRIMENTO_SANGRIA"), "3");
    // Three recorded calls plus the 0 and the -5, which print but add no row.
    ASSERT_EQ(impressos.size(), 5u);
    EXPECT_EQ(impressos[3][9], "<n>VALOR DA SANGRIA... : R$ 0,00</n>");
    EXPECT_EQ(impressos[4][9], "<n>VALOR DO SUPRIMENTO : -R$ 5,00</n>");
    // Any kind but "+" is a withdrawal, stored as the summary counts it.
    RegistrarSuprimentoSangria("S", C("5"), "");
    // Id 4 follows directly on 3: the two unrecorded calls used up no id.
    EXPECT_EQ(db.Scalar("select TIPO_EMISSAO from TB_SUPRIMENTO_SANGRIA where ID_SS = 4"), "-");
    EXPECT_EQ(impressos[5][0], "<ce><e>SANGRIA</e></ce>");

    TSSRecord ss;
    ss.GetSSById(1);
    EXPECT_EQ(ss.Id_Caixa_Movimento, CaixaMovAtual().Id_Caixa_Movimento);
    EXPECT_EQ(ss.Tipo_Emissao, "-");
    EXPECT_EQ(ss.Vl_Emissao, C("50"));
    EXPECT_EQ(ss.Anotacao, "troco");
    EXPECT_EQ(MensagemDe<ESSRecord>([&] { ss.GetSSById(99); }),
              "ID não encontrado na tabela SUPRIMENTO_SANGRIA!");
    ss.Clear();
    // Clear empties kind, note and amount, but Id_SS still reads 1, the row loaded before the
    // failed lookup, so the id is no sign that the record is filled.
    EXPECT_EQ(ss.Id_SS, 1);
    EXPECT_TRUE(ss.Tipo_Emissao.empty() && ss.Anotacao.empty() && ss.Vl_Emissao == Currency());
    EXPECT_TRUE(msgs.Vistas.empty());
}

// The two failures are treated differently: a ledger write that fails throws to the caller and
// stops before printing, while a print that fails leaves the row in place and becomes a message in
// msgs.
TEST_F(Suprimento, FalhaDoBancoNaoImprimeEFalhaDaImpressoraSoAvisa) {
    db.Exec(
        "create trigger falha_ss before insert on TB_SUPRIMENTO_SANGRIA for each row "
        "signal sqlstate '45000' set message_text = 'sem espaço'");
    EXPECT_EQ(MensagemDe<EDatabaseError>([&] { RegistrarSuprimentoSangria("+", C("20"), "x"); }),
              "Ocorreu o seguinte erro ao gravar o suprimento ou sangria:\r\nsem espaço");
    EXPECT_TRUE(impressos.empty());
    db.Exec("drop trigger falha_ss");

    nota->ImprimirGerencialPosPrinter = [](const std::string&) {
        throw std::runtime_error("Impressora sem papel");
    };
    RegistrarSuprimentoSangria("+", C("20"), "x");
    EXPECT_EQ(db.Scalar("select count(*) from TB_SUPRIMENTO_SANGRIA"), "1");
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Tipo, "Erro");
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Erro");
    EXPECT_EQ(msgs.Vistas[0].Texto, "Ocorreu o seguinte erro ao imprimir: Impressora sem papel");

    // The opening float's receipt failing leaves the cash opening open.
    CaixaMovAtual().FecharCaixaAberto();
    CaixaMovAtual() = TCaixaMovRecord();
    // Shift 2 is needed because the movement just closed holds operator 2, shift 1 and this date,
    // and the same values would be refused.
    ASSERT_TRUE(AbrirCom(2, 2, EncodeDate(2026, 1, 15), "75"));
    EXPECT_TRUE(CaixaMovAtual().IsCaixaAberto);
    EXPECT_EQ(msgs.Vistas.size(), 2u);
    EXPECT_EQ(db.Scalar("select count(*) from TB_SUPRIMENTO_SANGRIA"), "2");
}

TEST_F(Suprimento, TerminaisAoMesmoTempoTemIdsDistintos) {
    // Real pauses between retries: every link waits on the server, not on a test clock.
    relogioInstalado.reset();
    constexpr int kTerminais = 8, kPorTerminal = 10;
    std::atomic<int> prontos{0};
    // One slot per thread, sized before the threads start, lets each write its own error without a
    // lock; the checks run on the main thread after the joins.
    std::vector<std::string> erros(kTerminais);
    std::vector<std::thread> threads;
    for (int t = 0; t < kTerminais; ++t)
        threads.emplace_back([&, t] {
            try {
                PrepararThreadMySQL();
                test::TConexaoTeste c(db);
                // Counted only after connecting, so the inserts of all threads start together and
                // collide, instead of running one after another as connections come up.
                ++prontos;
                while (prontos < kTerminais) std::this_thread::yield();
                for (int i = 0; i < kPorTerminal; ++i) {
                    TSSRecord ss;
                    ss.GerarSuprimentoSangria(c, 1, "+", C("1"), "terminal " + std::to_string(t));
                }
            } catch (const std::exception& e) {
                erros[static_cast<size_t>(t)] = e.what();
            }
        });
    for (auto& th : threads) th.join();
    for (const std::string& e : erros) EXPECT_EQ(e, "");
    // With 80 distinct ids and a maximum of 80, the ids are exactly 1 to 80: no duplicate, no gap
    // and no lost row.
    EXPECT_EQ(db.Scalar("select count(distinct ID_SS) from TB_SUPRIMENTO_SANGRIA"),
              std::to_string(kTerminais * kPorTerminal));
    EXPECT_EQ(db.Scalar("select max(ID_SS) from TB_SUPRIMENTO_SANGRIA"),
              std::to_string(kTerminais * kPorTerminal));
}

}  // namespace
}  // namespace pdv
