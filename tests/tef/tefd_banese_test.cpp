// The Banese card program's client against its simulated program: the
// request lines, the answer's code and receipt pieces, the administrative
// functions, and the transactions it cannot undo.
#include "tef/tefd_banese.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/arquivos.h"
#include "tests/tef/tefd_biblioteca_apoio.h"

namespace pdv {
namespace {

using test::Lista;
namespace fs = std::filesystem;

// Runs real sales and administrative functions through the component while a separate script plays
// the card program. The client writes a request file, the script answers through status and
// response files and notes each order and confirmation in its journal, and the tests compare that
// journal with the events shown to the operator. The base gets no script variable, so the clock is
// the real one, which the outside process needs. Each test must keep the object returned by
// Programa for as long as answers are expected, since its destruction ends the process.
class Banese : public test::TEFBiblioteca {
  protected:
    Banese() : TEFBiblioteca(nullptr) {
        // The waits run in real time here, so a short polling pause and no minimum time for the
        // final message keep the suite quick.
        tef.SetEsperaSleep(10);
        tef.EsperaMinimaMensagemFinal = 0;
        cli = dynamic_cast<TVIVaTEFDBanese*>(tef.TEFBanese());
        // The folders must exist before either side writes, as the exchange files lie below the
        // temporary drive C.
        for (const std::string& n : {cli->ArqReq(), cli->ArqResp(), cli->ArqRespBkp()})
            fs::create_directories(fs::path(n).parent_path());
        // Takes the place of the operator's menu: a test sets funcao before calling ADM, and the
        // handler reads it at the moment of the call.
        cli->OnObtemInformacao = [this](int& item) { item = funcao; };
        diario = dir.str() + "/banese.diario";
    }
    // The simulated program, answering with the receipt or with the error.
    std::unique_ptr<test::TProcessoTeste> Programa(const std::string& recibo, const std::string& erro = "") {
        return std::make_unique<test::TProcessoTeste>(
            std::vector<std::string>{"python3", PDV_SIM_TEF "/banese_simulado.py", "--req", cli->ArqReq(),
                                     "--sts", cli->ArqSTS(), "--resp", cli->ArqResp(), "--diario", diario,
                                     "--recibo", recibo, "--erro", erro, "--tempo-maximo", "60"});
    }
    Lista Registro() const {
        Lista r;
        std::ifstream f(diario);
        for (std::string l; std::getline(f, l);) r.push_back(l);
        return r;
    }

    TVIVaTEFDBanese* cli = nullptr;
    std::string diario;
    int funcao = -1;
};

TEST_F(Banese, ReceiptPiecesOf40Characters) {
    const std::string inicio(24, '0');
    // The first 24 characters are skipped and the rest is cut every 40. In the next case 81
    // characters give pieces of 40, 40 and 1, and a text with nothing after the prefix gives no
    // piece at all.
    EXPECT_EQ(TVIVaTEFDBanese::LinhasComprovante(inicio + std::string(40, 'A') + std::string(40, 'B')),
              (Lista{std::string(40, 'A'), std::string(40, 'B')}));
    EXPECT_EQ(TVIVaTEFDBanese::LinhasComprovante(inicio + std::string(80, 'A') + "C"),
              (Lista{std::string(40, 'A'), std::string(40, 'A'), "C"}));
    EXPECT_TRUE(TVIVaTEFDBanese::LinhasComprovante(inicio).empty());
    EXPECT_EQ(cli->ArqReq(), dir.str() + "/C/bcard/req/pergunta.txt");
    cli->SetArqRespMovBkp(" /tmp/mov.txt ");
    // This name is kept with its spaces, exactly as given.
    EXPECT_EQ(cli->ArqRespMovBkp(), " /tmp/mov.txt ");
    EXPECT_EQ(Erro([&] { cli->AtivarGP(); }), "CliBanese não pode ser ativado localmente");
}

TEST_F(Banese, SaleIsConfirmedWhenItsAnswerArrives) {
    const std::string recibo = std::string(40, 'X') + std::string(40, 'Y');
    auto programa = Programa(recibo);
    tef.Inicializar(TVIVaTEFDTipo::gpBanese);
    estado = 'V';
    subTotal = Currency::FromString("10.50");
    ASSERT_TRUE(tef.CRT(Currency::FromString("10.50"), "01", "123"));
    // The amount is sent as twelve digits of cents after the letter C, so 10.50 becomes
    // 000000001050. The confirmation is already in the journal when CRT returns, which is why the
    // sale cannot be undone later.
    EXPECT_EQ(Registro(), (Lista{"PEDIDO SP0001TTTTC000000001050", "CONFIRMACAO"}));
    ASSERT_EQ(tef.RespostasPendentes().Count(), 1);
    const TVIVaTEFDResp& r = tef.RespostasPendentes()[0];
    EXPECT_EQ(r.NSU.size(), 6u);
    EXPECT_EQ(r.Rede, "CRT");
    EXPECT_EQ(r.Header, "CRT");
    EXPECT_EQ(r.ModalidadePagtoDescrita, "T.E.F.");
    EXPECT_EQ(r.ValorTotal, Currency::FromString("10.50"));
    EXPECT_EQ(r.ImagemComprovante1aVia, (Lista{std::string(40, 'X'), std::string(40, 'Y')}));
    // The answer brings one receipt, which serves for both copies.
    EXPECT_EQ(r.ImagemComprovante2aVia, r.ImagemComprovante1aVia);
    EXPECT_TRUE(ArquivoExiste(cli->ArqRespBkp()));
    EXPECT_FALSE(ArquivoExiste(cli->ArqReq()));

    // The program confirmed it already: undoing only tells, cancelling does
    // nothing and succeeds.
    eventos.clear();
    tef.NCN(r.Rede, r.NSU, "", r.ValorTotal);
    EXPECT_TRUE(tef.CNC(r.Rede, r.NSU, TDateTime(), r.ValorTotal));
    const Lista avisos = Eventos("Msg opmOK");
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_TRUE(IniciaCom(avisos[0], "Msg opmOK Transação TEF não pode ser desfeita automaticamente."))
        << avisos[0];
    // Still the order and its confirmation: neither the undo nor the cancellation reached the
    // program.
    EXPECT_EQ(Registro().size(), 2u);

    CancelarBackupConfirmado();
    EXPECT_EQ(Registro().size(), 2u);  // nothing sent to the program
}

TEST_F(Banese, RefusedSaleShowsItsTextAndKeepsNoCopy) {
    auto programa = Programa("", "CARTAO BLOQUEADO");
    tef.Inicializar(TVIVaTEFDTipo::gpBanese);
    estado = 'V';
    eventos.clear();
    EXPECT_FALSE(tef.CRT(Currency(10), "01", "123"));
    EXPECT_EQ(Eventos("Msg opmOK"), (Lista{"Msg opmOK CARTAO BLOQUEADO"}));
    EXPECT_FALSE(ArquivoExiste(cli->ArqRespBkp()));
    EXPECT_TRUE(tef.RespostasPendentes().Empty());
    // A refusal is not confirmed, so the journal ends with the order.
    EXPECT_EQ(Registro(), (Lista{"PEDIDO SP0001TTTTC000000001000"}));
}

TEST_F(Banese, AdministrativeFunctionsAndReprint) {
    auto programa = Programa(std::string(40, 'R') + "FIM");
    tef.Inicializar(TVIVaTEFDTipo::gpBanese);
    estado = 'L';
    funcao = 1;
    eventos.clear();
    EXPECT_TRUE(tef.ADM());
    // Function 1 reprints the saved answer. None exists yet, so the operator gets a notice, and
    // the journal check after the next function shows that no order was sent for it.
    EXPECT_EQ(Eventos("Msg opmOK"), (Lista{"Msg opmOK Não existe arquivo de resposta para imprimir"}));
    EXPECT_TRUE(Eventos("Via ").empty());

    // Function 3 keeps its answer apart and sends no confirmation.
    funcao = 3;
    EXPECT_TRUE(tef.ADM());
    EXPECT_EQ(Registro(), (Lista{"PEDIDO SP0001TTTTM"}));
    EXPECT_TRUE(ArquivoExiste(cli->ArqRespMovBkp()));
    EXPECT_FALSE(ArquivoExiste(cli->ArqRespBkp()));
    // The receipt is 43 characters long, so it is cut into a line of 40 and the remaining "FIM",
    // joined by the bar in the event.
    EXPECT_EQ(Eventos("Via "), (Lista{"Via 1 " + std::string(40, 'R') + "|FIM"}));

    // Function 2 keeps it for the reprint and confirms.
    funcao = 2;
    eventos.clear();
    EXPECT_TRUE(tef.ADM());
    EXPECT_EQ(Registro(), (Lista{"PEDIDO SP0001TTTTM", "PEDIDO SP0001TTTTL", "CONFIRMACAO"}));
    EXPECT_TRUE(ArquivoExiste(cli->ArqRespBkp()));
    funcao = 1;
    eventos.clear();
    EXPECT_TRUE(tef.ADM());
    EXPECT_EQ(Eventos("Via "), (Lista{"Via 1 " + std::string(40, 'R') + "|FIM"}));
    // The reprint came from the saved file, so the journal has not grown.
    EXPECT_EQ(Registro().size(), 3u);
}

TEST_F(Banese, SilentProgramEndsAtTheWaitsQuestion) {
    tef.Inicializar(TVIVaTEFDTipo::gpBanese);
    // No program is started in this test. The short limit brings the question about waiting on
    // quickly, and the answer No ends the wait.
    cli->EsperaMaximaResposta = 1;
    estado = 'V';
    sims = {false};
    EXPECT_EQ(Erro([&] { tef.CRT(Currency(10), "01", "123"); }),
              "Arquivo: \r\n" + cli->ArqResp() + "\r\nnão encontrado");
    // The request is withdrawn, so a program started later does not find an order the till has
    // given up.
    EXPECT_FALSE(ArquivoExiste(cli->ArqReq()));
    EXPECT_TRUE(tef.RespostasPendentes().Empty());

    // Without the handler the function cannot be chosen, so ADM fails with a message instead of
    // assuming one.
    cli->OnObtemInformacao = nullptr;
    EXPECT_EQ(Erro([&] { tef.ADM(); }), "Evento \"OnObtemInformacao\" não programado");
}

}  // namespace
}  // namespace pdv
