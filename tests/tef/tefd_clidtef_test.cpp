// The payment-terminal driver's client against the simulated driver: the
// arguments of the sale calls, the administrative menu and its receipts,
// the logs' fixed positions, confirmation by card type, and the approved
// transactions that must be undone when their data cannot be read.
#include "tef/tefd_clidtef.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/arquivos.h"
#include "tests/tef/tefd_biblioteca_apoio.h"

namespace pdv {
namespace {

using test::Lista;

// Tests run the client against a driver steered by a text script and check what it did from three
// sides: the driver's journal, the events recorded in `eventos`, and the files left on disk.
// `Script` writes the driver's next answers and empties the journal, the two queues feed the menu
// and card type events, and the call under test then runs. `Iniciar` comes first in most tests and
// writes a plain script of its own, so a test's special lines must be scripted after it. Pending
// responses and backups live on across scripts, so loops over cases clear them or check that they
// are gone.
class CliDTEF : public test::TEFBiblioteca {
  protected:
    CliDTEF() : TEFBiblioteca("PDV_SIM_DPOS") {
        cli = dynamic_cast<TVIVaTEFDCliDTEF*>(tef.TEFCliDTEF());
        Apontar(*cli, PDV_DPOS_SIMULADA);
        pasta = dir.str() + "/resp/";
        std::filesystem::create_directories(pasta);
        cli->SetArqResp(pasta);
        cli->NumeroTerminal = "001";
        cli->ArqLOG = dir.str() + "/dpos.log";
        // An empty queue leaves `item` as the client passed it in. The value 30 is also turned
        // into `voltar`, so a test leaves the menu just by queuing 30.
        cli->OnExibeMenu = [this](const std::string& titulo, const Lista& opcoes, int& item, bool& voltar) {
            eventos.push_back("Menu " + titulo + " " + JuntarTexto(opcoes, "|"));
            if (!escolhas.empty()) {
                item = escolhas.front();
                escolhas.pop_front();
            }
            if (item == 30) voltar = true;
        };
        // Supplies the card type. As with the menu, an empty queue leaves the client's own initial
        // value in place, so a sale needs a type queued beforehand.
        cli->OnObtemInformacao = [this](int& item) {
            if (!tipos.empty()) {
                item = tipos.front();
                tipos.pop_front();
            }
        };
        tef.Identificacao().SetNomeAplicacao("PDV");
        tef.Identificacao().SetVersaoAplicacao("1.0");
    }

    // The script with the folder, terminal and control number set.
    void Script(std::initializer_list<std::string> extra) {
        std::vector<std::string> linhas = {"pasta=" + pasta, "terminal=001", "controle=654321",
                                           "comprovante=COMPROVANTE\\nLINHA 2"};
        // The extra lines go after the defaults and the later line wins: with "controle=777"
        // added, the cancellation test sees 777 confirmed and not 654321.
        linhas.insert(linhas.end(), extra.begin(), extra.end());
        std::ofstream f(roteiro, std::ios::trunc);
        for (const auto& l : linhas) f << l << "\n";
        // Emptying the journal here lets a test compare the whole list of calls made since its
        // latest script.
        LimparDiario();
    }
    void Iniciar() {
        Script({});
        // Initialising writes its own calls to the journal; they are dropped on the next line so
        // that they don't show up in each test's expected list.
        tef.Inicializar(TVIVaTEFDTipo::gpCliDTEF);
        LimparDiario();
    }
    // The journal without the log reads.
    Lista Chamadas() const {
        Lista r;
        // Log reads are filtered out by prefix, so the expected lists don't depend on how many of
        // them a transaction makes. Tests that want no driver call at all use `Diario()` instead.
        for (const auto& l : Diario())
            if (!IniciaCom(l, "ObtemLog")) r.push_back(l);
        return r;
    }
    // Adds a response with nothing but its confirmation flag set, which is enough to make it count
    // as open or closed. The list takes ownership; the returned reference ends with the next
    // `Clear()`.
    TVIVaTEFDResp& Pendente(bool cnf) {
        auto r = std::make_unique<TVIVaTEFDRespCliDTEF>();
        r->SetCNFEnviado(cnf);
        return tef.RespostasPendentes().Add(std::move(r));
    }

    TVIVaTEFDCliDTEF* cli = nullptr;
    std::string pasta;
    std::deque<int> escolhas;
    std::deque<int> tipos;
};

TEST_F(CliDTEF, StartsIdentifiesAndNeedsItsEvents) {
    Script({});
    cli->OnObtemInformacao = nullptr;
    EXPECT_EQ(Erro([&] { cli->Inicializar(); }), "Evento \"OnObtemInformacao\" não programado");
    cli->OnObtemInformacao = [](int&) {};
    tef.Inicializar(TVIVaTEFDTipo::gpCliDTEF);
    // The journal was not cleared after the refused attempt above, so this exact list also proves
    // that a missing event stops the start before any driver function is called.
    EXPECT_EQ(Diario(), (Lista{"InicializaDPOS", "IdentificacaoAutomacaoComercial PDV 1.0 10"}));
    EXPECT_EQ(Erro([&] { cli->AtivarGP(); }), "CliDTEF não pode ser ativado localmente");

    Apontar(*cli, dir.str() + "/nada/libDPOSDRV.so");
    cli->DesInicializar();
    TVIVaTEFD outro;
    auto* novo = dynamic_cast<TVIVaTEFDCliDTEF*>(outro.TEFCliDTEF());
    Apontar(*novo, dir.str() + "/nada/libDPOSDRV.so");
    // Both events are set on the second client so that the missing library is the error that
    // surfaces, not a missing event. The folder "nada" is never created.
    novo->OnExibeMenu = cli->OnExibeMenu;
    novo->OnObtemInformacao = [](int&) {};
    EXPECT_EQ(
        Erro([&] { novo->Inicializar(); }),
        "Erro ao carregar a função:IdentificacaoAutomacaoComercial de: " + dir.str() + "/nada/libDPOSDRV.so");
}

TEST_F(CliDTEF, DebitSaleArgumentsResponseAndWithdrawal) {
    Iniciar();
    // Types -1 and 0 are both refused for a sale, before the driver is reached. For a confirmation
    // 0 is valid and leads to `ConfirmaCartao`, as the table of card types shows.
    tipos = {-1};
    EXPECT_EQ(Erro([&] { tef.CRT(Currency::FromString("12.34"), "01", "123"); }),
              "Tipo de cartão não informado");
    tipos = {0};
    EXPECT_EQ(Erro([&] { tef.CRT(Currency::FromString("12.34"), "01", "123"); }),
              "Tipo de cartão não informado");
    EXPECT_TRUE(Diario().empty());

    Script(
        {"log_tipo=CDB", "log_plano=AV", "log_data=14122025", "log_hora=093015", "log_saque=000000000500"});
    tipos = {2};
    ASSERT_TRUE(tef.CRT(Currency::FromString("12.34"), "01", "123"));
    // The value travels as cents in twelve digits, 12.34 becoming 000000001234, and the document
    // is padded to six, 123 becoming 000123. The client's own log shows both without padding.
    EXPECT_EQ(Chamadas(), (Lista{"TransacaoCartaoDebito 000000001234 000123 Controle 100000"}));
    EXPECT_NE(LerArquivoTexto(cli->ArqLOG)
                  .find("*** IniciaFuncaoDPOS. Modalidade: CRT Valor: 1234 Documento: 123 Data: 20260115 "
                        "Hora: 100000"),
              std::string::npos);

    ASSERT_EQ(tef.RespostasPendentes().Count(), 1);
    const TVIVaTEFDResp& r = tef.RespostasPendentes()[0];
    EXPECT_EQ(r.NSU, "654321");
    // The network is the card type chosen in the event, and `CNF` is later given the same "2".
    EXPECT_EQ(r.Rede, "2");
    EXPECT_EQ(r.Header, "CRT");
    EXPECT_EQ(r.DocumentoVinculado, "123");
    // Two digits for the kind and two for the plan: CDB gives 01 and AV gives 00.
    EXPECT_EQ(r.ModalidadePagto, "0100");
    EXPECT_EQ(r.ModalidadePagtoExtenso, "Cartão de Débito");
    EXPECT_EQ(r.Saque, Currency(5));
    // The withdrawal is added to the sale: 000000000500 in the log is 5.00, and 12.34 + 5.00 =
    // 17.34.
    EXPECT_EQ(r.ValorTotal, Currency::FromString("17.34"));
    // Date and time come from the driver's log, 14122025 and 093015, and not from the test clock,
    // which stands at 20260115 100000.
    EXPECT_EQ(r.DataHoraTransacaoHost, EncodeDateTime(2025, 12, 14, 9, 30, 15));
    EXPECT_EQ(r.ImagemComprovante1aVia, (Lista{"COMPROVANTE", "LINHA 2"}));
    EXPECT_EQ(r.TextoEspecialOperador, "IMPRIMINDO...");
    EXPECT_EQ(Backups().size(), 1u);
}

TEST_F(CliDTEF, LogPositionsGiveKindPlanAndDiscount) {
    // Kind and plan are mapped apart and joined: CCR 02 with PS 02 gives 0202, CCV 03 with PC 03
    // gives 0303. The unknown kind gives just "99", with no plan digits after it.
    struct Caso {
        const char* tipo;
        const char* plano;
        const char* modalidade;
        const char* extenso;
    } casos[] = {
        {"CCR", "PS", "0202", "Cartão de Crédito"},
        {"CHQ", "AV", "0000", "Cheque"},
        {"CCV", "PC", "0303", "Cartão tipo Voucher"},
        {"XYZ", "QQ", "99", "Outros Cartões"},
    };
    Iniciar();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        // Without this, index 0 below would still be the first case's response.
        tef.RespostasPendentes().Clear();
        Script({std::string("log_tipo=") + c.tipo, std::string("log_plano=") + c.plano,
                "log_desconto=000000000150"});
        // The type stays 1 for all the cases, so the differing results can come only from the
        // scripted log.
        tipos = {1};
        ASSERT_TRUE(tef.CRT(Currency(10), "01", "55"));
        const TVIVaTEFDResp& r = tef.RespostasPendentes()[0];
        EXPECT_EQ(r.ModalidadePagto, c.modalidade);
        EXPECT_EQ(r.ModalidadePagtoExtenso, c.extenso);
        EXPECT_EQ(r.Desconto, Currency::FromString("1.50"));
        // The discount is taken off: 000000000150 is 1.50, and 10.00 - 1.50 = 8.50.
        EXPECT_EQ(r.ValorTotal, Currency::FromString("8.50"));
        EXPECT_EQ(r.Saque, Currency());
    }
}

TEST_F(CliDTEF, AdministrativeMenuReprintAndLeaving) {
    Iniciar();
    // Reprint: "ULTIMO.PRN" printed and gone, then confirmed at once.
    Script({"ultimo=ULTIMA VENDA\\nFIM"});
    // Menu answers count from zero, so 2 is "Reimpressão" and the 0 used further down is
    // "Cancelamento".
    escolhas = {2};
    eventos.clear();
    EXPECT_TRUE(cli->ADM());
    EXPECT_EQ(Eventos("Menu "), (Lista{"Menu Selecione a operação desejada Cancelamento|Consulta de Parcelas|"
                                       "Reimpressão|Resumo das Vendas|Resgate de Prêmios"}));
    EXPECT_EQ(Chamadas(),
              (Lista{"TransacaoReimpressaoCupom", "ConfirmaCartaoCredito 100000", "FinalizaTransacao"}));
    EXPECT_EQ(Eventos("Via "), (Lista{"Via 1 ULTIMA VENDA|FIM"}));
    EXPECT_FALSE(ArquivoExiste(pasta + "ULTIMO.PRN"));
    EXPECT_TRUE(Backups().empty());
    EXPECT_GT(relogio.TotalDormido(), 4000);

    // No line chosen; and the menu left with 30.
    Script({});
    // Choosing no line is an error carrying the code, while leaving with 30 is a quiet false.
    // Neither reaches the driver, and the single empty list after both covers the two.
    escolhas = {-1};
    EXPECT_EQ(Erro([&] { cli->ADM(); }), "Retorno DTEF -> -1");
    escolhas = {30};
    EXPECT_FALSE(cli->ADM());
    EXPECT_TRUE(Chamadas().empty());

    // Cancellation: the library names the control number; receipt printed.
    Script({"controle=777"});
    escolhas = {0};
    eventos.clear();
    EXPECT_TRUE(cli->ADM());
    EXPECT_EQ(Chamadas(), (Lista{"TransacaoCancelamentoPagamento  Controle ", "ConfirmaCartaoCredito 777",
                                 "FinalizaTransacao"}));
    EXPECT_EQ(Eventos("Via "), (Lista{"Via 1 COMPROVANTE|LINHA 2"}));
    // The receipt file is named after the control number plus ".001" and must be gone once
    // printed.
    EXPECT_FALSE(ArquivoExiste(pasta + "777.001"));
}

TEST_F(CliDTEF, ConfirmationByCardTypeAndOpenResponses) {
    Iniciar();
    // `abertas` counts the responses still without confirmation. With three open, the driver's
    // transaction stays open after the confirmation; with one, `FinalizaTransacao` follows. Type 4
    // makes no driver call at all.
    struct Caso {
        int abertas;
        int tipo;
        const char* confirma;  // the driver's answer
        Lista chamadas;
        // True when the operator must be told that the transaction failed. A driver answer of 11
        // causes this, yet the transaction is still finalised.
        bool desfeita;
    } casos[] = {
        {3, 2, "0", {"ConfirmaCartaoDebito 654321"}, false},
        {1, 2, "0", {"ConfirmaCartaoDebito 654321", "FinalizaTransacao"}, false},
        {1, 0, "0", {"ConfirmaCartao 654321", "FinalizaTransacao"}, false},
        {1, 10, "0", {"ConfirmaCartaoFrota 654321", "FinalizaTransacao"}, false},
        {1, 4, "0", {}, false},
        {1, 1, "11", {"ConfirmaCartaoCredito 654321", "FinalizaTransacao"}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.abertas) + " " + std::to_string(c.tipo));
        tef.RespostasPendentes().Clear();
        for (int i = 0; i < c.abertas; ++i) Pendente(false);
        // An already confirmed response is added to each case. It must not count as open, or the
        // cases with one open response would not be finalised.
        Pendente(true);
        Script({std::string("confirma=") + c.confirma});
        eventos.clear();
        tipos = {c.tipo};
        cli->CNF("2", "654321", "", "123");
        EXPECT_EQ(Chamadas(), c.chamadas);
        EXPECT_EQ(!Eventos("Msg opmOK Transação não efetuada.").empty(), c.desfeita);
    }
    // NCN ends the library transaction only.
    Script({});
    cli->NCN("2", "654321", "", Currency(), "123");
    EXPECT_EQ(Chamadas(), (Lista{"FinalizaTransacao"}));
}

TEST_F(CliDTEF, ApprovedTransactionsThatCannotBeReadAreUndone) {
    Iniciar();
    // `erro` is only the start of the message, since the first case goes on with text that is not
    // pinned here. The control number is refused for its characters in one case and for its seven
    // digits in another; the six of 654321 pass.
    struct Caso {
        std::string script;
        std::string erro;
    } casos[] = {
        {"log_saque=00000000ABCD", "Transação não efetuada.\r\n"},
        {"controle=../x", "Transação não efetuada.\r\nNúmero de controle inválido"},
        {"controle=1234567", "Transação não efetuada.\r\nNúmero de controle inválido"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.script);
        Script({"log_tipo=CDB", c.script});
        tipos = {2};
        const std::string erro = Erro([&] { tef.CRT(Currency(5), "01", "9"); });
        EXPECT_TRUE(IniciaCom(erro, c.erro)) << erro;
        // The driver had already approved the sale, so it must be finalised even though no
        // response can be built; no pending entry or backup may remain.
        EXPECT_EQ(Chamadas().back(), "FinalizaTransacao");
        EXPECT_TRUE(tef.RespostasPendentes().Empty());
        EXPECT_TRUE(Backups().empty());
    }
    // Joined to the receipts folder, "../x" plus ".001" would name this file, one level above it.
    EXPECT_FALSE(ArquivoExiste(dir.str() + "/x.001"));

    // Cancelling an earlier card is left to the administrative menu.
    Script({});
    eventos.clear();
    EXPECT_FALSE(tef.CNC("2", "654321", TDateTime(), Currency(5)));
    // The full journal is checked here, so not even a log read is allowed.
    EXPECT_TRUE(Diario().empty());
    const Lista avisos = Eventos("Msg opmOK");
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_TRUE(IniciaCom(avisos[0], "Msg opmOK Transação TEF não pode ser desfeita automaticamente."))
        << avisos[0];
}

TEST_F(CliDTEF, BackupsOfAnInterruptedRunAreConfirmed) {
    Iniciar();
    for (const char* tipo : {"CCR", "CDB"}) {
        // The second letter picks the control number: CCR has C and gets 111, CDB has D and gets
        // 222.
        Script(
            {std::string("log_tipo=") + tipo, std::string("controle=") + (tipo[1] == 'C' ? "111" : "222")});
        tipos = {1};
        ASSERT_TRUE(tef.CRT(Currency(5), "01", "9"));
    }
    // Dropping the responses from memory while their backup files stay on disk reproduces a
    // program that stopped before confirming.
    tef.RespostasPendentes().Clear();
    ASSERT_EQ(Backups().size(), 2u);
    Script({});
    eventos.clear();
    // One type is asked for per backup. Both answers are 1, so the second, though its log said
    // CDB, is confirmed as credit too: the type is taken from the event and not from the backup.
    tipos = {1, 1};
    cli->ConfirmarEReimprimirTransacoesPendentes();
    EXPECT_EQ(Chamadas(), (Lista{"ConfirmaCartaoCredito 111", "FinalizaTransacao",
                                 "ConfirmaCartaoCredito 222", "FinalizaTransacao"}));
    EXPECT_TRUE(Backups().empty());
    // The operator gets one message listing both numbers, not one per transaction.
    EXPECT_EQ(
        Eventos("Msg opmOK"),
        (Lista{
            "Msg opmOK Transação TEF efetuada.\r\nFavor Re-Imprimir Ultimo Cupom \r\nNSU: 111\r\nNSU: 222"}));
}

}  // namespace
}  // namespace pdv
