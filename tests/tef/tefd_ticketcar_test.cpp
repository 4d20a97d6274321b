// The TicketCar program's client against its simulated program, which the
// client starts for every request: the sale's fields, the price update,
// refusals, a missing answer, a silent program and what it cannot undo.
#include "tef/tefd_ticketcar.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/arquivos.h"
#include "tests/tef/tefd_biblioteca_apoio.h"

namespace pdv {
namespace {

using test::Lista;
namespace fs = std::filesystem;

class TicketCar : public test::TEFBiblioteca {
  protected:
    // SetEsperaSleep(10) and a zero EsperaMinimaMensagemFinal keep the client's polling and
    // closing message short, so a test doesn't sit through the waits an operator would see.
    TicketCar() : TEFBiblioteca(nullptr) {
        tef.SetEsperaSleep(10);
        tef.EsperaMinimaMensagemFinal = 0;
        cli = dynamic_cast<TVIVaTEFDTicketCar*>(tef.TEFTicketCar());
        // Both sides write into these folders, so they must exist before the first request.
        // create_directories accepts a folder that is already there, which matters when both names
        // share one parent.
        for (const std::string& n : {cli->ArqReq(), cli->ArqResp()})
            fs::create_directories(fs::path(n).parent_path());
        cli->SetGPExeName(PDV_SIM_TEF "/ticketcar_simulado.py");
        cli->NumCaixa = 3;
        cli->NumLoja = 12;
        // One fixed sale answers each request for data. Quantity 5 at unit price 5.0 makes 25, the
        // amount the tests pass to CRT, and the line break in the description is there to be
        // flattened: the request must carry two blanks in its place.
        cli->OnObtemDadosVenda = [](int& gnf, int& coo, int& cnf, int& produto, int& prodServ, int& iss,
                                    int& totalizador, std::string& codTCS, std::string& descricao,
                                    double& quantidade, double& desconto, double& unitario) {
            gnf = 1, coo = 4567, cnf = 2, produto = 77, prodServ = 0, iss = 0, totalizador = 5;
            codTCS = "G01";
            descricao = "GASOLINA\r\nCOMUM";
            quantidade = 5;
            desconto = 0;
            unitario = 5.0;
        };
        diario = dir.str() + "/ticketcar.diario";
        Configurar("");
    }
    // Rewrites the simulator's settings and deletes the journal, so Registro then sees only what
    // was requested after the latest call. The settings travel in an environment variable that the
    // started program inherits, which leaves its argument list free to be checked.
    void Configurar(const std::string& extra) {
        const std::string conf = dir.str() + "/ticketcar.conf";
        GravarArquivo(conf, "req=" + cli->ArqReq() + "\nsts=" + cli->ArqSTS() + "\nresp=" + cli->ArqResp() +
                                "\ndiario=" + diario + "\n" + extra);
        ::setenv("PDV_SIM_TICKETCAR", conf.c_str(), 1);
        std::filesystem::remove(diario);
    }
    // Keeps the journal lines that start with the prefix and cuts it off, so "LINHA 502-000 = 3"
    // becomes "502-000 = 3". A journal that doesn't exist yet yields an empty list, because the
    // first getline fails.
    Lista Registro(const std::string& prefixo) const {
        Lista r;
        std::ifstream f(diario);
        for (std::string l; std::getline(f, l);)
            if (IniciaCom(l, prefixo)) r.push_back(l.substr(prefixo.size()));
        return r;
    }

    TVIVaTEFDTicketCar* cli = nullptr;
    std::string diario;
};

TEST_F(TicketCar, SaleSendsTheItemAndMapsTheAnswer) {
    tef.Inicializar(TVIVaTEFDTipo::gpTicketCar);
    estado = 'V';
    subTotal = Currency(25);
    ASSERT_TRUE(tef.CRT(Currency(25), "01", "123"));
    // One entry means one start for the whole sale, with no argument besides the script.
    EXPECT_EQ(Registro("ARGS "), (Lista{PDV_SIM_TEF "/ticketcar_simulado.py"}));
    Lista linhas = Registro("LINHA ");
    ASSERT_EQ(linhas.size(), 18u);
    // Only the name of field 501-000 is checked, as its value isn't fixed by the test. Removing
    // that line leaves 17 of the 18 to compare exactly.
    EXPECT_TRUE(IniciaCom(linhas[1], "501-000 = "));
    linhas.erase(linhas.begin() + 1);
    EXPECT_EQ(linhas, (Lista{"500-000 = CRT", "502-000 = 3", "503-000 = 1", "504-000 = 4567", "505-000 = 12",
                             "506-000 = G01", "507-000 = 500", "508-000 = 0", "509-000 = 77",
                             "509-001 = GASOLINA  COMUM", "510-000 = 2500", "518-000 = 0", "519-000 = 5000",
                             "520-000 = 0", "521-000 = 2", "522-000 = 5", "999-999 = 0"}));

    ASSERT_EQ(tef.RespostasPendentes().Count(), 1);
    const TVIVaTEFDResp& r = tef.RespostasPendentes()[0];
    EXPECT_EQ(r.NSU.size(), 6u);
    EXPECT_EQ(r.Rede, "CRT");
    EXPECT_EQ(r.Header, "CRT");
    EXPECT_EQ(r.ValorTotal, Currency(25));
    EXPECT_EQ(r.ImagemComprovante1aVia, (Lista{"COMPROVANTE TICKET", "TOTAL 25,00"}));
    EXPECT_EQ(r.ImagemComprovante2aVia, r.ImagemComprovante1aVia);
    EXPECT_EQ(r.QtdParcelas, 0);
    EXPECT_TRUE(r.Parcelas.Empty());
    EXPECT_FALSE(ArquivoExiste(cli->ArqReq()));

    eventos.clear();
    // NCN and CNC both run, yet a single notice is expected between them, and CNC still returns
    // true although the sale stays as it was.
    tef.NCN(r.Rede, r.NSU, "", r.ValorTotal);
    EXPECT_TRUE(tef.CNC(r.Rede, r.NSU, TDateTime(), r.ValorTotal));
    EXPECT_EQ(Eventos("Msg opmOK Transação TEF não pode ser desfeita automaticamente.").size(), 1u);

    CancelarBackupConfirmado();
    EXPECT_EQ(Erro([&] { cli->AtivarGP(); }), "TicketCar não pode ser ativado localmente");
}

TEST_F(TicketCar, RefusalAndMissingAnswer) {
    tef.Inicializar(TVIVaTEFDTipo::gpTicketCar);
    estado = 'V';
    Configurar("erro=CARTAO SEM SALDO\n");
    eventos.clear();
    // An empty text from Erro means that nothing was thrown: a refusal reaches the operator as a
    // message and leaves no pending answer, while a missing answer below is raised as an error.
    EXPECT_EQ(Erro([&] { tef.CRT(Currency(25), "01", "123"); }), "");
    EXPECT_EQ(Eventos("Msg opmOK"), (Lista{"Msg opmOK CARTAO SEM SALDO"}));
    EXPECT_TRUE(tef.RespostasPendentes().Empty());

    Configurar("sem_resposta=1\n");
    EXPECT_EQ(Erro([&] { tef.CRT(Currency(25), "01", "123"); }),
              "Arquivo: \r\n" + cli->ArqResp() + "\r\nnão encontrado");
    EXPECT_FALSE(ArquivoExiste(cli->ArqReq()));
}

TEST_F(TicketCar, PriceUpdateSendsTheListAndStartsWithA) {
    tef.Inicializar(TVIVaTEFDTipo::gpTicketCar);
    cli->AtualizaPrecos = true;
    EXPECT_EQ(Erro([&] { tef.ADM(); }), "Evento \"OnObtemListaProdutos\" não programado");
    cli->OnObtemListaProdutos = [](Lista& lista) {
        lista = {"600-000 = G01", "601-000 = 589", "999-999 = 0"};
    };
    estado = 'L';
    eventos.clear();
    EXPECT_TRUE(tef.ADM());
    // There is no Configurar between the two ADM calls, so this single entry also shows that the
    // first one, stopped by the missing event, never started the program.
    EXPECT_EQ(Registro("ARGS "), (Lista{PDV_SIM_TEF "/ticketcar_simulado.py|/A"}));
    EXPECT_EQ(Registro("LINHA "), (Lista{"600-000 = G01", "601-000 = 589", "999-999 = 0"}));
    EXPECT_EQ(Eventos("Via "), (Lista{"Via 1 COMPROVANTE TICKET|TOTAL 25,00"}));
    // This program's receipt neither shows "IMPRIMINDO..." nor locks the keyboard.
    EXPECT_TRUE(Eventos("Msg opmExibirMsgOperador").empty());
}

TEST_F(TicketCar, SilentProgramEndsAtTheWaitsQuestion) {
    tef.Inicializar(TVIVaTEFDTipo::gpTicketCar);
    // /bin/true ends at once and writes nothing, so the error names the status file. In the
    // missing answer test above it names the response file instead.
    cli->SetGPExeName("/bin/true");
    cli->EsperaMaximaResposta = 1;
    estado = 'V';
    // The one scripted answer is a no, which ends the wait instead of prolonging it.
    sims = {false};
    EXPECT_EQ(Erro([&] { tef.CRT(Currency(25), "01", "123"); }),
              "Arquivo: \r\n" + cli->ArqSTS() + "\r\nnão encontrado");
    EXPECT_FALSE(ArquivoExiste(cli->ArqReq()));
    cli->OnObtemDadosVenda = nullptr;
    EXPECT_EQ(Erro([&] { tef.CRT(Currency(25), "01", "123"); }),
              "Evento \"OnObtemDadosVenda\" não programado");
}

}  // namespace
}  // namespace pdv
