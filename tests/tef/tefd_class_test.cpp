// The client base's transaction cycle against a recording owner and a
// scripted payment manager, all waits in virtual time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/arquivos.h"
#include "platform/relogio.h"
#include "tests/support/test_support.h"
#include "tests/tef/tefd_apoio.h"

namespace pdv {
namespace {

using test::TClienteTeste;
using test::TDonoTeste;
using test::TGerenciadorTeste;
using Msg = TVIVaTEFDOperacaoMensagem;

// Drives one client through start, sale, confirmation, undo and recovery, and checks the requests
// it writes, the messages it shows and the files it leaves. The fixture ties three parts together:
// the owner records commands and messages and supplies the answers, the manager reads requests and
// writes responses, and the clock lets the manager take a step at each virtual sleep. The start
// sends pending transactions to confirmation or cancellation, so tests place backups or a leftover
// response before Inicializar. The last test is the exception in timing: it starts a real process
// and waits in real time.
Currency Valor(const char* s) { return Currency::FromString(s); }

bool Contem(const std::string& texto, const std::string& parte) {
    return texto.find(parte) != std::string::npos;
}

class TEFDClass : public ::testing::Test {
  protected:
    // Members are built in the order they are declared, so the folder has to come before the
    // manager that uses its path, and the clock before the object that installs it.
    TEFDClass() : relogio(EncodeDateTime(2026, 1, 15, 10, 0, 0)), instalado(relogio), ger(dir.str() + "/gp") {
        dono.Backup = dir.str() + "/backup";
        std::filesystem::create_directories(dono.Backup);
        // The owner is passed to the constructor and the fixture does not delete the client
        // itself; the pointer is a plain handle for the tests.
        cliente = new TClienteTeste(&dono, ger);
        dono.Cliente = cliente;
        // Nothing runs in parallel here: the manager moves on just when the client sleeps. Without
        // this hook a wait would run to its limit with no answer.
        relogio.AoDormir([this](int64_t) { ger.Passo(); });
    }
    // The hook captures the fixture and uses the manager, which is destroyed before the clock.
    // Removing it first keeps a late sleep from reaching a destroyed object.
    ~TEFDClass() override { relogio.AoDormir(nullptr); }

    // The two zeros are fixed text, so n has to be a single digit for the name to match the
    // client's numbering.
    std::string Backup(int n) const { return dono.Backup + "/VIVa_TEF_DIAL_00" + std::to_string(n) + ".tef"; }
    void EscreverBackup(int n, const std::string& nsu, bool confirmado) {
        TVIVaTEFDArquivo a;
        for (const char* l :
             {"000-000 = CRT", "003-000 = 1000", "010-000 = REDE1", "027-000 = FIN", "999-999 = 0"})
            a.AdicionarLinha(l);
        a.GravaInformacao(1, 0, std::to_string(n));
        a.GravaInformacao(12, 0, nsu);
        // This mark steers recovery with an open sale: S leads to a cancellation (CNC), N to an
        // undo (NCN).
        a.GravaInformacao(899, 1, confirmado ? "S" : "N");
        a.GravarArquivo(Backup(n));
    }
    // The requests other than ATV, as "HEADER NSU".
    std::vector<std::string> Transacoes() const {
        std::vector<std::string> r;
        for (const auto& p : ger.Pedidos)
            if (p.header != "ATV") r.push_back(p.header + (p.nsu.empty() ? "" : " " + p.nsu));
        return r;
    }

    test::TempDir dir;
    TRelogioTeste relogio;
    TRelogioInstalado instalado;
    TGerenciadorTeste ger;
    TDonoTeste dono;
    TClienteTeste* cliente = nullptr;
};

TEST_F(TEFDClass, OnlyTheComponentMayOwnAClient) {
    TVIVaComponent outro;
    try {
        TClienteTeste c(&outro, ger);
        FAIL();
    } catch (const EVIVaTEFDErro& e) {
        EXPECT_STREQ(e.what(), "TVIVaTEFDClass deve ser criado por TVIVaTEFD");
    }
    // The refused client has left no trace in the other owner's list of components.
    EXPECT_EQ(outro.ComponentCount(), 0);
    // Requests are refused until Inicializar has run.
    EXPECT_THROW(cliente->ATV(), EVIVaTEFDGPNaoInicializado);
}

TEST_F(TEFDClass, ExchangesWriteTheirRequestBytes) {
    dono.Ident.SetNomeAplicacao("PDV");
    dono.Ident.SetVersaoAplicacao("1.0");
    cliente->Inicializar();
    ger.Pedidos.clear();

    // The counter is raised before use, so the next request carries 101.
    cliente->Sequencia() = 100;
    cliente->ATV();
    ASSERT_EQ(ger.Pedidos.size(), 1u);
    EXPECT_EQ(ger.Pedidos[0].bytes, "000-000 = ATV\r\n001-000 = 101\r\n999-999 = 0\r\n");

    ASSERT_TRUE(cliente->CRT(Valor("10"), "01", "55"));
    // A sale first asks whether the manager is active. That ATV takes number 102 and the CRT 103,
    // and for the same reason the CNF and NCN below have 105 and 107.
    ASSERT_EQ(ger.Headers(), (std::vector<std::string>{"ATV", "ATV", "CRT"}));
    // The amount of 10 is written as 1000 cents. The currency line appears although its value is
    // 0, and name and version are joined into one field.
    EXPECT_EQ(ger.Pedidos[2].bytes,
              "000-000 = CRT\r\n001-000 = 103\r\n002-000 = 55\r\n003-000 = 1000\r\n004-000 = 0\r\n"
              "701-000 = PDV 1.0\r\n706-000 = 3\r\n999-999 = 0\r\n");

    cliente->CNF("REDE1", "101", "FIN", "55");
    EXPECT_EQ(ger.Pedidos.back().bytes,
              "000-000 = CNF\r\n001-000 = 105\r\n002-000 = 55\r\n010-000 = REDE1\r\n012-000 = 101\r\n"
              "027-000 = FIN\r\n999-999 = 0\r\n");
    cliente->NCN("REDE1", "101", "FIN", Valor("10"), "55");
    EXPECT_EQ(ger.Pedidos.back().bytes,
              "000-000 = NCN\r\n001-000 = 107\r\n002-000 = 55\r\n010-000 = REDE1\r\n012-000 = 101\r\n"
              "027-000 = FIN\r\n999-999 = 0\r\n");
    // The value passed to NCN is not in the request above; it is used for this message to the
    // operator.
    EXPECT_EQ(dono.TextosMensagens(Msg::opmOK).back(),
              "Última Transação TEF foi cancelada\r\n\r\nRede: REDE1\r\nNSU: 101\r\nValor: 10,00");

    // An ID given explicitly also resets the counter: after 5 the next request is 6.
    cliente->IniciarRequisicao("ATV", 5);
    cliente->FinalizarRequisicao();
    EXPECT_EQ(ger.Pedidos.back().id, 5);
    cliente->ATV();
    EXPECT_EQ(ger.Pedidos.back().id, 6);
}

TEST_F(TEFDClass, StatusOfAnotherRequestFailsTheExchange) {
    cliente->Inicializar();
    ger.Ativo = false;
    // The manager is switched off, so the status the client finds is the one written by this hook,
    // whose ID 1 belongs to another request.
    dono.AntesFinalizar = [&](TVIVaTEFDReq&) {
        std::ofstream(ger.ArqSTS, std::ios::binary) << "000-000 = ATV\r\n001-000 = 1\r\n999-999 = 0\r\n";
    };
    try {
        cliente->ATV();
        FAIL();
    } catch (const EVIVaTEFDSTSInvalido& e) {
        EXPECT_STREQ(e.what(), "Falha na comunicação com o Gereciador Padrão: TEF_DIAL");
    }
    // The status that did not match is removed, so it cannot be taken for the answer to the next
    // request.
    EXPECT_FALSE(ArquivoExiste(ger.ArqSTS));
}

TEST_F(TEFDClass, ManagerNotRunningIsStartedAndAskedAgain) {
    cliente->SetGPExeName("/bin/true");
    ger.Ativo = false;
    // This replaces the fixture's hook, so it has to call Passo itself. The manager is switched on
    // before the step and can answer within that same sleep.
    relogio.AoDormir([this](int64_t ms) {
        if (ms == 2000) ger.Ativo = true;  // the program started answers
        ger.Passo();
    });
    cliente->Inicializar();
    EXPECT_EQ(
        dono.TextosMensagens(Msg::opmOK),
        std::vector<std::string>{"O Gerenciador Padrão não está ativo e será ativado automaticamente!"});
    // The first ATV got no answer and is repeated once the program has been started.
    EXPECT_EQ(ger.Headers(), (std::vector<std::string>{"ATV", "ATV"}));
    EXPECT_TRUE(cliente->Inicializado());
}

TEST_F(TEFDClass, NoticeForATransactionThatCannotBeUndone) {
    cliente->AvisarTransacaoNaoDesfeita("REDE1", "123", Valor("25.5"));
    EXPECT_EQ(dono.TextosMensagens(Msg::opmOK),
              std::vector<std::string>{
                  "Transação TEF não pode ser desfeita automaticamente.\r\nEfetue o cancelamento "
                  "no gerenciador.\r\n\r\nRede: REDE1\r\nNSU: 123\r\nValor: 25,50"});
}

TEST_F(TEFDClass, AdministrativeReceiptPrintedAsReportThenConfirmed) {
    cliente->Inicializar();
    dono.Estado = 'L';
    ger.Roteiros["ADM"].push_back({{"009-000 = 0", "010-000 = REDE1", "012-000 = 900", "027-000 = F",
                                    "028-000 = 2", "029-001 = \"LINHA 1\"", "029-002 = \"LINHA 2\""}});
    EXPECT_TRUE(cliente->ADM());
    // The report is opened once for both copies. The response has just the common image, so the
    // same two lines are printed twice, with a paper feed and the tear-off message between them.
    EXPECT_EQ(dono.Comandos,
              (std::vector<std::string>{"opeAbreGerencial", "ECFImprimeVia trGerencial 1 LINHA 1|LINHA 2",
                                        "opePulaLinhas", "ECFImprimeVia trGerencial 2 LINHA 1|LINHA 2",
                                        "opeFechaGerencial"}));
    EXPECT_EQ(dono.TextosMensagens(Msg::opmDestaqueVia), std::vector<std::string>{"Destaque a 2ª Via"});
    // With both copies printed the transaction is confirmed, and nothing is left for recovery: no
    // backup, no response file and no pending entry.
    EXPECT_EQ(Transacoes(), (std::vector<std::string>{"ADM", "CNF 900"}));
    EXPECT_TRUE(std::filesystem::is_empty(dono.Backup));
    EXPECT_FALSE(ArquivoExiste(ger.ArqResp));
    EXPECT_TRUE(dono.Pendentes.Empty());
}

// A printer failure asks whether to try again: Yes prints the whole report
// again and confirms it, No undoes it and fails; either way the messages
// to the operator and the customer come off and the keyboard is released.
TEST_F(TEFDClass, ReportPrintFailureRetriesOrUndoes) {
    struct Caso {
        std::deque<TModalResult> respostas;
        bool falha;
        const char* transacao;
        std::vector<std::string> comandos;
    };
    // A retry starts again from opening the report, so copy 1 appears twice in the first case.
    // With no scripted answer the question counts as No, and the transaction is undone with NCN
    // instead of confirmed.
    const std::vector<Caso> casos = {
        {{mrYes},
         false,
         "CNF 900",
         {"opeAbreGerencial", "ECFImprimeVia trGerencial 1 LINHA 1", "opeAbreGerencial",
          "ECFImprimeVia trGerencial 1 LINHA 1", "opePulaLinhas", "ECFImprimeVia trGerencial 2 LINHA 1",
          "opeFechaGerencial"}},
        {{}, true, "NCN 900", {"opeAbreGerencial", "ECFImprimeVia trGerencial 1 LINHA 1"}},
    };
    for (const Caso& c : casos) {
        // Both cases share one fixture, so the records of the first must be cleared or they would
        // show up in the comparison for the second.
        ger.Pedidos.clear();
        dono.Comandos.clear();
        dono.Mensagens.clear();
        dono.Respostas = c.respostas;
        // Just one print fails, which lets the second attempt succeed.
        dono.FalhasImpressao = 1;
        cliente->Inicializar();
        dono.Estado = 'L';
        ger.Roteiros["ADM"].push_back(
            {{"009-000 = 0", "010-000 = REDE1", "012-000 = 900", "027-000 = F", "028-000 = 1",
              "029-001 = \"LINHA 1\"", "030-000 = Retire o cartao"}});
        bool falhou = false;
        try {
            cliente->ADM();
        } catch (const EVIVaTEFDECF& e) {
            EXPECT_STREQ(e.what(), "Impressão de Relatório Falhou");
            falhou = true;
        }
        EXPECT_EQ(falhou, c.falha);
        EXPECT_EQ(dono.Comandos, c.comandos);
        EXPECT_EQ(dono.TextosMensagens(Msg::opmYesNo),
                  std::vector<std::string>{"Erro na impressão.\r\nDeseja tentar novamente ?"});
        // The operator's message is taken off once per attempt, hence twice when the report is
        // printed again.
        EXPECT_EQ(dono.TextosMensagens(Msg::opmRemoverMsgOperador).size(), c.falha ? 1u : 2u);
        EXPECT_EQ(Transacoes(), (std::vector<std::string>{"ADM", c.transacao}));
        EXPECT_TRUE(std::filesystem::is_empty(dono.Backup));
        EXPECT_FALSE(dono.Bloqueado);
        cliente->DesInicializar();
    }
}

TEST_F(TEFDClass, NoStatusWithinEsperaSTSCountsDownThenFails) {
    // With automatic activation on, the client would try to start the manager instead of giving
    // up.
    cliente->AutoAtivarGP = false;
    cliente->Inicializar();
    ger.Ativo = false;
    dono.Esperas.clear();
    const int64_t antes = relogio.TotalDormido();
    try {
        cliente->ATV();
        FAIL();
    } catch (const EVIVaTEFDGPNaoResponde& e) {
        EXPECT_STREQ(e.what(), "O gerenciador padrão TEF_DIAL não está ativo !");
    }
    // There are 29 polls, each followed by a sleep of 250 ms, 7250 ms in total, and then one
    // closing call with -1. That last call tells the application that the wait is over, so a
    // handler must not take it for remaining seconds.
    ASSERT_EQ(dono.Esperas.size(), 30u);
    EXPECT_EQ(dono.Esperas.front(), std::make_pair(ger.ArqSTS, 6));
    for (size_t i = 1; i < 29; ++i) EXPECT_LE(dono.Esperas[i].second, dono.Esperas[i - 1].second);
    EXPECT_EQ(dono.Esperas[28].second, 0);
    EXPECT_EQ(dono.Esperas.back(), std::make_pair(ger.ArqSTS, -1));
    EXPECT_EQ(relogio.TotalDormido() - antes, 29 * 250);
    EXPECT_FALSE(cliente->AguardandoResposta());
    // Without AutoAtivarGP a silent manager does not stop the start.
    cliente->DesInicializar();
    EXPECT_NO_THROW(cliente->Inicializar());
}

TEST_F(TEFDClass, StaleResponseThrownAwayAndSecondRequestRefusedWhileWaiting) {
    cliente->ArqLOG = dir.str() + "/tef.log";
    cliente->Inicializar();
    ger.Roteiros["CRT"].push_back(
        {{"009-000 = 0", "010-000 = REDE1", "012-000 = 777", "027-000 = F", "300-002 = FULANO DE TAL"},
         false,
         true});
    std::string erro;
    // The handler runs inside the wait of the first sale. Requiring s >= 0 leaves out the closing
    // call, and the empty text limits it to one attempt. The exception is caught here so that it
    // does not break off the outer sale.
    dono.AoAguardar = [&](const std::string& arq, int s, bool&) {
        if (arq == ger.ArqResp && s >= 0 && erro.empty()) {
            try {
                cliente->CRT(Valor("5"), "01");
            } catch (const EVIVaTEFDErro& e) {
                erro = e.what();
            }
        }
    };
    EXPECT_TRUE(cliente->CRT(Valor("10"), "01"));
    EXPECT_EQ(erro, "Requisição anterior não concluida");
    // The refused second sale has left nothing behind, and the first still receives its own
    // answer, 777.
    ASSERT_EQ(dono.Pendentes.Count(), 1);
    EXPECT_EQ(dono.Pendentes[0].NSU, "777");
    const std::string log = test::ReadFile(cliente->ArqLOG);
    EXPECT_TRUE(
        Contem(log, "TEF_DIAL LerRespostaRequisicao: CRT, Arquivo inválido desprezado: \"" + ger.ArqResp));
    // The name came in field 300-002 of the answer and must not reach the log.
    EXPECT_FALSE(Contem(log, "FULANO"));
}

TEST_F(TEFDClass, ApprovedCardsKeepResponseFileAndNumberedBackups) {
    cliente->Inicializar();
    ASSERT_TRUE(cliente->CRT(Valor("10"), "01"));
    // An approved sale keeps both the manager's response file and a numbered backup. They are what
    // a later start works from if the till stops before the confirmation.
    EXPECT_TRUE(ArquivoExiste(ger.ArqResp));
    ASSERT_TRUE(ArquivoExiste(Backup(1)));
    const TVIVaTEFDResp& p = dono.Pendentes[0];
    EXPECT_EQ(p.ArqBackup(), Backup(1));
    EXPECT_EQ(p.ArqRespPendente, ger.ArqResp);
    EXPECT_EQ(p.IndiceFPG_ECF(), "01");
    // Order 0 means not yet registered as a payment, which is why the balance below deducts both
    // cards: 100 - 10 - 20 = 70.
    EXPECT_EQ(p.OrdemPagamento(), 0);
    // The payment form index is stored with the backup, so it is still known after a restart.
    EXPECT_TRUE(Contem(test::ReadFile(Backup(1)), "899-002 = 01\r\n"));

    ASSERT_TRUE(cliente->CRT(Valor("20"), "02"));
    EXPECT_TRUE(ArquivoExiste(Backup(2)));
    EXPECT_EQ(dono.Pendentes.Count(), 2);
    EXPECT_EQ(dono.Pendentes.SaldoRestante(), Valor("70"));
}

TEST_F(TEFDClass, AutoPaymentRegistersAtOnceAndClosesWhenPaid) {
    dono.AutoPagamento = true;
    dono.AutoFinalizar = true;
    // The sale owes exactly the card's value, so this one payment brings the balance to zero and
    // triggers the closing.
    dono.SubTotal = Valor("10");
    cliente->Inicializar();
    ASSERT_TRUE(cliente->CRT(Valor("10"), "01"));
    EXPECT_EQ(dono.Comandos, (std::vector<std::string>{"ECFPagamento 01 10,00", "FinalizarCupom",
                                                       "ImprimirTransacoesPendentes"}));
    EXPECT_EQ(dono.Pendentes[0].OrdemPagamento(), 2);  // pending count plus one
    EXPECT_EQ(dono.Pendentes.SaldoAPagar, Currency());
    EXPECT_TRUE(ArquivoExiste(ger.ArqResp));
}

TEST_F(TEFDClass, RefusedCardAfterApprovedOneAsksAndNoUndoes) {
    dono.SubTotal = Valor("30");
    cliente->Inicializar();
    ASSERT_TRUE(cliente->CRT(Valor("10"), "01"));
    // Copied as text, because the pending entry is gone by the time it is compared.
    const std::string nsu = dono.Pendentes[0].NSU;

    ger.Roteiros["CRT"].push_back({{"009-000 = FF", "030-000 = Cartão recusado"}});
    dono.Respostas = {mrNo};
    EXPECT_FALSE(cliente->CRT(Valor("20"), "02"));
    EXPECT_EQ(dono.TextosMensagens(Msg::opmOK).front(), "Cartão recusado");
    EXPECT_EQ(
        dono.TextosMensagens(Msg::opmYesNo),
        std::vector<std::string>{"Gostaria de continuar a transação com outra(s) forma(s) de pagamento ?"});
    // The receipt is cancelled before the card transactions are undone.
    EXPECT_EQ(dono.Comandos, (std::vector<std::string>{"opeCancelaCupom", "CancelarTransacoesPendentes"}));
    // The refused card needs no undo, so the one NCN carries the NSU of the approved card.
    EXPECT_EQ(Transacoes(), (std::vector<std::string>{"CRT", "CRT", "NCN " + nsu}));
    EXPECT_TRUE(std::filesystem::is_empty(dono.Backup));
    EXPECT_TRUE(dono.Pendentes.Empty());
}

TEST_F(TEFDClass, RefusalReceiptLeavesTheApprovedCardsPending) {
    dono.SubTotal = Valor("30");
    cliente->Inicializar();
    ASSERT_TRUE(cliente->CRT(Valor("10"), "01"));
    // This refusal carries receipt lines of its own, so it is a response with something to print,
    // yet it must not join the approved ones.
    ger.Roteiros["CRT"].push_back({{"009-000 = 5", "028-000 = 1", "029-001 = NEGADA"}});
    dono.Respostas = {mrYes};
    EXPECT_FALSE(cliente->CRT(Valor("20"), "02"));
    ASSERT_EQ(dono.Pendentes.Count(), 1);
    // Checking the index as well as the count shows that the survivor is the first card and not
    // the refused one, which had "02".
    EXPECT_EQ(dono.Pendentes[0].IndiceFPG_ECF(), "01");
}

TEST_F(TEFDClass, PaymentValueRules) {
    struct Caso {
        const char* troco;
        const char* subTotal;
        bool multiplos;
        int maximo;
        int pendentes;
        char estado;
        const char* valor;
        const char* erro;
    };
    const std::string limite2 = "Multiplos Cartões Limitado a 2 operações.";
    // With change of up to 10 on a balance of 50 the limit is 60.00, and one cent more is refused.
    // An amount below one cent is invalid. With a limit of two cards and one pending card of 10,
    // the next is the last one allowed and has to cover the remaining 90, so 50 fails and 90
    // passes. When multiple cards are not enabled, the limit is ignored.
    const Caso casos[] = {
        {"10", "50", false, 0, 0, 'V', "60.00", ""},
        {"10", "50", false, 0, 0, 'P', "60.01", ""},
        {"10", "50", false, 0, 0, 'N', "60.02", "Operação TEF permite Troco Máximo de R$ 10,00"},
        {"0", "50", false, 0, 0, 'V', "50.00", ""},
        {"0", "50", false, 0, 0, 'V', "50.01", "Operação TEF deve ser limitada ao Saldo restante a Pagar"},
        {"0", "50", false, 0, 0, 'V', "0.004", "Valor inválido"},
        {"0", "50", false, 0, 0, 'L', "10",
         "ECF deve estar em Estado de \"Venda\", \"Pagamento\" ou \"Não Fiscal\""},
        {"0", "100", true, 2, 1, 'V', "50",
         "Multiplos Cartões Limitado a 2 operações.\r\n"
         "Esta Operação TEF deve ser igual ao Saldo a Pagar"},
        {"0", "100", true, 2, 1, 'V', "90", ""},
        {"0", "100", true, 2, 2, 'V', "10", "Multiplos Cartões Limitado a 2 operações."},
        {"0", "100", false, 2, 2, 'V', "10", ""},
    };
    for (const auto& c : casos) {
        dono.Troco = Valor(c.troco);
        dono.SubTotal = Valor(c.subTotal);
        dono.Multiplos = c.multiplos;
        dono.MaximoCartoes = c.maximo;
        dono.Estado = c.estado;
        // Each row counts its own pending cards, so those of the previous row have to go first.
        dono.Pendentes.Clear();
        for (int i = 0; i < c.pendentes; ++i)
            dono.Pendentes.Add(std::make_unique<TVIVaTEFDRespTXT>()).ValorTotal = 10;
        std::string erro;
        try {
            cliente->ValidarValorPagamento(Valor(c.valor));
        } catch (const EVIVaTEFDErro& e) {
            erro = e.what();
        }
        EXPECT_EQ(erro, c.erro) << c.valor << " troco " << c.troco;
        if (erro.empty()) {
            // An accepted value also has the side effect of setting the balance to pay from the
            // printer's subtotal.
            EXPECT_EQ(dono.Pendentes.SaldoAPagar, Valor(c.subTotal));
        }
    }
}

TEST_F(TEFDClass, RecoveryWithOpenSaleUndoesUnconfirmedFirst) {
    dono.ConfirmarAntes = true;  // the printer state decides
    dono.Estado = 'V';
    EscreverBackup(1, "111", true);
    EscreverBackup(2, "222", false);
    EscreverBackup(3, "333", false);
    int desfeitas = 0;
    dono.DepoisCancelar = [&](TVIVaTEFDRespostasPendentes& l) { desfeitas = l.Count(); };
    cliente->Inicializar();
    // The undos go first although the confirmed backup has the lowest number, then the confirmed
    // one is cancelled by a request of its own.
    EXPECT_EQ(Transacoes(), (std::vector<std::string>{"NCN 222", "NCN 333", "CNC 111"}));
    // The cancelled transaction 111 adds no message here; just the two undos are announced.
    EXPECT_EQ(dono.TextosMensagens(Msg::opmOK),
              (std::vector<std::string>{
                  "Última Transação TEF foi cancelada\r\n\r\nRede: REDE1\r\nNSU: 222\r\nValor: 10,00",
                  "Última Transação TEF foi cancelada\r\n\r\nRede: REDE1\r\nNSU: 333\r\nValor: 10,00"}));
    // The hook after the cancellation receives the three entries together, the confirmed one
    // included.
    EXPECT_EQ(desfeitas, 3);
    EXPECT_TRUE(std::filesystem::is_empty(dono.Backup));
}

TEST_F(TEFDClass, RecoveryWithClosedSaleConfirmsAndListsTheNSUs) {
    dono.ConfirmarAntes = true;
    dono.Estado = 'L';
    EscreverBackup(1, "111", false);
    EscreverBackup(2, "222", true);
    int confirmadas = 0;
    dono.DepoisConfirmar = [&](TVIVaTEFDRespostasPendentes& l) { confirmadas = l.Count(); };
    cliente->Inicializar();
    // With the sale closed, 222 is confirmed again although its backup already carries the mark.
    EXPECT_EQ(Transacoes(), (std::vector<std::string>{"CNF 111", "CNF 222"}));
    EXPECT_EQ(confirmadas, 2);
    EXPECT_TRUE(dono.Pendentes.Empty());
    // One message covers both transactions, so the operator is interrupted once.
    EXPECT_EQ(
        dono.TextosMensagens(Msg::opmOK),
        std::vector<std::string>{"Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\nNSU: 111\r\n"
                                 "NSU: 222\r\n\r\n(Para Cielo utilizar os 6 últimos dígitos.)"});
    EXPECT_TRUE(std::filesystem::is_empty(dono.Backup));
}

TEST_F(TEFDClass, LeftoverResponseAtStart) {
    auto deixar = [&](const std::string& status) {
        std::ofstream(ger.ArqResp, std::ios::binary) << "000-000 = CRT\r\n001-000 = 9\r\n009-000 = " << status
                                                     << "\r\n012-000 = 444\r\n999-999 = 0\r\n";
    };
    // A refused response, here with the status in lower case, is deleted without any request,
    // since there is nothing to undo.
    deixar("ff");
    cliente->Inicializar();
    EXPECT_FALSE(ArquivoExiste(ger.ArqResp));
    EXPECT_TRUE(Transacoes().empty());

    // Leftovers are handled during the start, so the client has to be stopped and started again to
    // meet the second file.
    cliente->DesInicializar();
    deixar("0");
    cliente->Inicializar();
    // An approved leftover was never confirmed, so the start undoes it with the NSU found in the
    // file.
    EXPECT_EQ(Transacoes(), std::vector<std::string>{"NCN 444"});
    EXPECT_FALSE(ArquivoExiste(ger.ArqResp));
}

TEST_F(TEFDClass, SilentManagerEndsAtTheBoundedWaitWithFilesForRecovery) {
    cliente->Inicializar();
    // The flag keeps the manager silent for this sale, while it still answers the ATV before it.
    ger.Roteiros["CRT"].push_back({{}, true});
    dono.Respostas = {mrYes, mrNo};
    const int64_t antes = relogio.TotalDormido();
    try {
        cliente->CRT(Valor("10"), "01");
        FAIL();
    } catch (const EVIVaTEFDArquivo& e) {
        EXPECT_EQ(std::string(e.what()), "Arquivo: \r\n" + ger.ArqResp + "\r\nnão encontrado");
    }
    const std::string pergunta =
        "O gerenciador padrão TEF_DIAL não respondeu.\r\nDeseja continuar aguardando ?";
    EXPECT_EQ(dono.TextosMensagens(Msg::opmYesNo), (std::vector<std::string>{pergunta, pergunta}));
    // Yes and then No make two full waits of 120 seconds, 240000 ms of virtual time, with less
    // than 2000 ms on top for the rest of the exchange.
    EXPECT_GE(relogio.TotalDormido() - antes, 240000);
    EXPECT_LT(relogio.TotalDormido() - antes, 242000);
    EXPECT_FALSE(cliente->AguardandoResposta());
    // The request is withdrawn when the wait is given up, so the manager cannot pick it up
    // afterwards.
    EXPECT_FALSE(ArquivoExiste(ger.ArqReq));
    EXPECT_TRUE(std::filesystem::is_empty(dono.Backup));
    EXPECT_TRUE(dono.Pendentes.Empty());

    // The manager answers late; the next start undoes that card.
    std::ofstream(ger.ArqResp, std::ios::binary)
        << "000-000 = CRT\r\n001-000 = 1\r\n009-000 = 0\r\n012-000 = 555\r\n999-999 = 0\r\n";
    cliente->DesInicializar();
    cliente->Inicializar();
    EXPECT_EQ(Transacoes().back(), "NCN 555");
}

TEST_F(TEFDClass, EntryThatKeepsFailingInRecoveryIsLeftForTheNextStart) {
    EscreverBackup(1, "111", false);
    EscreverBackup(2, "222", false);
    // The manager withholds the status for this NSU, so undoing it fails each time while the other
    // backup can still be processed.
    ger.NSUsSemStatus = {"111"};
    dono.Respostas = {mrNo};
    cliente->Inicializar();
    // Three attempts are made for 111 with a single question to the operator, and then recovery
    // goes on to 222 instead of stopping.
    EXPECT_EQ(Transacoes(), (std::vector<std::string>{"NCN 111", "NCN 111", "NCN 111", "NCN 222"}));
    EXPECT_EQ(dono.TextosMensagens(Msg::opmYesNo),
              std::vector<std::string>{
                  "O gerenciador padrão TEF_DIAL não está ativo !\r\n\r\nDeseja tentar novamente ?"});
    // The file of the failed entry remains, so the next start tries it again, while the entry that
    // succeeded has been removed.
    EXPECT_TRUE(ArquivoExiste(Backup(1)));
    EXPECT_FALSE(ArquivoExiste(Backup(2)));
}

TEST_F(TEFDClass, CardDataNeitherLoggedNorKeptInBackups) {
    cliente->ArqLOG = dir.str() + "/tef.log";
    cliente->LogDebug = true;
    cliente->Inicializar();
    ger.Roteiros["CRT"].push_back({{"009-000 = 0", "010-000 = REDE1", "012-000 = 321", "027-000 = F",
                                    "300-001 = 12/30", "300-002 = FULANO DE TAL"}});
    ASSERT_TRUE(cliente->CRT(Valor("10"), "01"));
    const std::string log = test::ReadFile(cliente->ArqLOG);
    // The log keeps the key and masks the value, so the exchange can still be followed by its
    // other fields, such as the NSU.
    EXPECT_TRUE(Contem(log, "300-002 = ******"));
    EXPECT_TRUE(Contem(log, "012-000 = 321"));
    EXPECT_FALSE(Contem(log, "12/30"));
    EXPECT_FALSE(Contem(log, "FULANO"));
    const std::string backup = test::ReadFile(Backup(1));
    EXPECT_TRUE(Contem(backup, "012-000 = 321\r\n"));
    // The backup leaves these lines out entirely instead of masking them. A response restored from
    // it therefore has no card holder or expiry.
    EXPECT_FALSE(Contem(backup, "300-00"));
    struct stat st {};
    ASSERT_EQ(::stat(Backup(1).c_str(), &st), 0);
    // The mask removes the file type bits; what remains is read and write for the owner and
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The response in memory still has the card data, which the running sale can use.
    EXPECT_EQ(dono.Pendentes[0].NFCeSAT.DonoCartao, "FULANO DE TAL");
    EXPECT_EQ(dono.Pendentes[0].NFCeSAT.DataExpiracao, "12/30");
}

// Zombie children of this process.
int Zumbis() {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::ifstream f(e.path() / "stat");
        std::string s;
        // Entries of /proc that are no processes have no readable stat, and a process may end
        // between the listing and the reading. Both are skipped.
        if (!std::getline(f, s)) continue;
        // The program name stands in parentheses and may itself contain spaces or a closing one,
        // so the fields are read from after the last parenthesis: first the state, then the
        // parent's ID.
        const auto fecha = s.rfind(')');
        if (fecha == std::string::npos || fecha + 4 >= s.size()) continue;
        std::istringstream resto(s.substr(fecha + 2));
        char estado = 0;
        long ppid = 0;
        resto >> estado >> ppid;
        if (estado == 'Z' && ppid == ::getpid()) ++n;
    }
    return n;
}

TEST_F(TEFDClass, AtivarGPStartsExactlyTheConfiguredProgram) {
    EXPECT_THROW(cliente->AtivarGP(), EVIVaTEFDErro);  // no program set
    // The space and the semicolon would split the path if a shell interpreted it. The check near
    // the end makes sure nothing was created under the first half of the name.
    const std::string pasta = dir.str() + "/ger ente;x";
    std::filesystem::create_directories(pasta);
    const std::string programa = pasta + "/gp.sh";
    // The script records its own path and its argument count in a temporary file and renames that
    // at the end, so the loop below cannot find a half-written record.
    std::ofstream(programa) << "#!/bin/sh\n"
                               "d=$(dirname \"$0\")\n"
                               "printf '%s\\n' \"$0\" \"$#\" > \"$d/argv.tmp\"\n"
                               "mv \"$d/argv.tmp\" \"$d/argv.txt\"\n";
    std::filesystem::permissions(programa, std::filesystem::perms::owner_all);
    // The surrounding spaces have to be trimmed, otherwise no such program would be found.
    cliente->SetGPExeName("  " + programa + " ");
    cliente->Inicializar();
    cliente->AtivarGP();

    const std::string registro = pasta + "/argv.txt";
    // The started program lives outside the virtual clock, so this sleeps for real, at most 200
    // times 25 ms, or 5 seconds.
    for (int i = 0; i < 200 && !ArquivoExiste(registro); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(test::ReadFile(registro), programa + "\n0\n");
    int zumbis = Zumbis();
    // A child that has ended stays a zombie until it is waited for, and that may happen a little
    // later than the exit, hence a second bounded wait before the final count.
    for (int i = 0; i < 200 && zumbis > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        zumbis = Zumbis();
    }
    EXPECT_EQ(zumbis, 0);
    EXPECT_FALSE(ArquivoExiste(dir.str() + "/ger ente"));

    cliente->SetGPExeName(dir.str() + "/nao_existe");
    try {
        cliente->AtivarGP();
        FAIL();
    } catch (const EVIVaTEFDErro& e) {
        // The message has to name both the path and the system's reason, so the person at the till
        // can see which setting is wrong.
        EXPECT_TRUE(Contem(e.what(), dir.str() + "/nao_existe")) << e.what();
        EXPECT_TRUE(Contem(e.what(), "No such file")) << e.what();
    }
}

}  // namespace
}  // namespace pdv
