// The V&SPague client: its frames on their own, then whole exchanges against
// the simulated service (sim/tef/vespague_simulado.py) on a loopback port.
// Receive slices are real (a short TimeOut); the response-wait limit runs on
// the virtual clock.
#include "tef/tefd_vespague.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/arquivos.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tests/support/servidor_teste.h"
#include "tests/support/test_support.h"
#include "tests/tef/tefd_apoio.h"

namespace pdv {
namespace {

using test::TDonoTeste;
using Msg = TVIVaTEFDOperacaoMensagem;

// Amounts are built from text, so 12.34 doesn't pass through a binary fraction on its way to
// Currency.
Currency Valor(const char* s) { return Currency::FromString(s); }
bool Contem(const std::string& texto, const std::string& parte) {
    return texto.find(parte) != std::string::npos;
}

// ---- frames ----

TEST(VeSPagueCmd, RequestBytes) {
    // Each parameter is one line of the form name="value" ended by CR LF. SetServico opens a
    // numbered frame with return 1, and the parameters follow in the order they were added.
    TVIVaTEFDVeSPagueCmd f;
    f.SetServico("iniciar");
    f.AddParamString("aplicacao", "PDV");
    f.AddParamString("versao", "1.0");
    EXPECT_EQ(f.FrameEnvio(),
              "sequencial=\"1\"\r\nretorno=\"1\"\r\nservico=\"iniciar\"\r\naplicacao=\"PDV\"\r\nversao=\"1."
              "0\"\r\n");

    // A new frame numbers on; a parameter set again keeps its place; "\x"
    // escapes of a line become bytes, while a value's own "\" stays itself.
    f.SetServico("executar");
    f.AddParamString("transacao", "Cartao Vender");
    f.AddParamDouble("transacao_valor", Valor("12.34"));
    f.AddParamString("transacao", "Cheque \\x41");
    // This line goes straight into the list, so its escapes are decoded: \x41 becomes A and \x0d a
    // carriage return. The same four characters given to AddParamString above are a plain value
    // and leave unchanged.
    f.Params().push_back("transacao_nsu=\"\\x41\\x0d\"");
    f.SetRetorno(0);
    EXPECT_EQ(f.FrameEnvio(),
              "sequencial=\"2\"\r\nretorno=\"0\"\r\nservico=\"executar\"\r\ntransacao=\"Cheque \\x41\"\r\n"
              "transacao_valor=\"12.34\"\r\ntransacao_nsu=\"A\r\"\r\n");
    EXPECT_EQ(f.GetParamString("transacao"), "Cheque \\x41");

    // A collection answer: sequence, information, return.
    f.Clear();
    // In this mode the sequence and return change their names, the return moves to the end and
    // there is no servico line. The sequence is set by hand, since such an answer repeats a number
    // instead of taking a new one.
    f.SetIsColeta(true);
    f.SetSequencial(7);
    f.AddParamString("automacao_coleta_informacao", "x");
    f.SetRetorno(9);
    EXPECT_EQ(f.FrameEnvio(),
              "automacao_coleta_sequencial=\"7\"\r\nautomacao_coleta_informacao=\"x\"\r\n"
              "automacao_coleta_retorno=\"9\"\r\n");
}

TEST(VeSPagueCmd, ParamForms) {
    struct Caso {
        Currency valor;
        const char* texto;
    };
    TVIVaTEFDVeSPagueCmd f;
    // Amounts are written with a point and without padding: 10 stays "10" and 0.5 isn't filled up
    // to "0.50". Reusing one name also checks that the latest value replaces the one before.
    for (const Caso& c : {Caso{Valor("12.34"), "12.34"}, Caso{Valor("10"), "10"}, Caso{Valor("0.5"), "0.5"},
                          Caso{Valor("0"), "0"}}) {
        f.AddParamDouble("v", c.valor);
        EXPECT_EQ(f.GetParamString("v"), c.texto);
    }
    f.AddParamString("n", "12,5");
    // Both comma and point are read as the decimal mark. Text that is no number gives zero,
    // without an exception.
    EXPECT_EQ(f.GetParamDouble("n"), Valor("12.5"));
    f.AddParamString("n", "12.5");
    EXPECT_EQ(f.GetParamDouble("n"), Valor("12.5"));
    f.AddParamString("n", "abc");
    EXPECT_EQ(f.GetParamDouble("n"), Currency());
    EXPECT_EQ(f.GetParamInteger("n"), 0);
    // 4294967297 is 2^32 + 1, so the low 32 bits that remain hold 1.
    f.AddParamString("n", "4294967297");  // 64 bits read, 32 kept
    EXPECT_EQ(f.GetParamInteger("n"), 1);

    const TDateTime dt = EncodeDateTime(2026, 3, 4, 5, 6, 7, 89);
    // The letter picks the form: 'd' the date, 'T' the time, 'X' both. Milliseconds are padded to
    // three digits, 89 to "089", and only the combined form can be read back to the same moment.
    f.AddParamDateTime("d", 'd', dt);
    f.AddParamDateTime("h", 'T', dt);
    f.AddParamDateTime("x", 'X', dt);
    EXPECT_EQ(f.GetParamString("d"), "2026-03-04");
    EXPECT_EQ(f.GetParamString("h"), "05:06:07.089");
    EXPECT_EQ(f.GetParamString("x"), "2026-03-04 05:06:07.089");
    EXPECT_EQ(f.GetParamDateTime("x"), dt);

    // In a list each item has its own quotes and a semicolon separates the items. ValorBruto shows
    // this raw form, while GetParamStrings returns the items without quotes.
    f.AddParamStrings("l", {"a", "b c"});
    EXPECT_EQ(f.ValorBruto("l"), "\"a\";\"b c\"");
    EXPECT_EQ(f.GetParamStrings("l"), (std::vector<std::string>{"a", "b c"}));
}

TEST(VeSPagueCmd, DateTimeTexts) {
    struct Caso {
        const char* texto;
        TDateTime esperado;
    };
    // Year first and day first are both accepted, and a time part left out counts as zero. An
    // impossible date such as 30 February, letters in place of a month and an empty text all give
    // the empty TDateTime instead of an error.
    for (const Caso& c : {
             Caso{"2026-01-15 10:30:45.123", EncodeDateTime(2026, 1, 15, 10, 30, 45, 123)},
             Caso{"2026-01-15", EncodeDate(2026, 1, 15)},
             Caso{"15/01/2026 08:05", EncodeDateTime(2026, 1, 15, 8, 5, 0)},
             Caso{"15/01/2026 08:05:09", EncodeDateTime(2026, 1, 15, 8, 5, 9)},
             Caso{"2026-02-30", TDateTime()},
             Caso{"15/xx/2026", TDateTime()},
             Caso{"", TDateTime()},
         })
        EXPECT_EQ(LerDataHoraVeSPague(c.texto), c.esperado) << c.texto;
}

TEST(VeSPagueCmd, AnswerParse) {
    // The accented letters are single bytes, as the service sends them. The literals are cut after
    // \xE9 because a hex escape swallows each hex digit that follows, and the d of "dito" or the b
    // of "bito" would be taken for one. In "Cart\xE3o" the o is no hex digit, so no cut is needed.
    const std::string bytes =
        "sequencial=\"5\"\r\nretorno=\"1\"\r\nservico=\"executar\"\r\n"
        "transacao_comprovante_1via=\"LINHA 1\nLINHA 2\r\nLINHA 3\"\r\n"
        "transacao_comprovante_2via=\"\nCOM QUEBRA\"\r\n"
        "automacao_coleta_opcao=\"Cr\xE9"
        "dito\";\"D\xE9"
        "bito\"\r\n"
        "automacao_coleta_mensagem=\"Cart\xE3o\"";
    TVIVaTEFDVeSPagueCmd f;
    f.SetFrameEnvio(bytes);
    // Seven parameters come out although the text holds more line breaks, because breaks between
    // quotes don't end a parameter. The last one counts even without a closing CR LF.
    ASSERT_EQ(f.Params().size(), 7u);
    EXPECT_FALSE(f.IsColeta());
    EXPECT_EQ(f.Sequencial(), 5);
    EXPECT_EQ(f.Retorno(), 1);
    EXPECT_EQ(f.Servico(), "executar");
    // A line feed between the quotes stays inside the value, escaped.
    EXPECT_EQ(f.Params()[3], "transacao_comprovante_1via=\"LINHA 1\\x0ALINHA 2\\x0ALINHA 3\"");
    // A lone LF and a CR LF inside the value were stored alike, so both come back as one "\n".
    EXPECT_EQ(f.GetParamString("transacao_comprovante_1via"), "LINHA 1\nLINHA 2\nLINHA 3");
    EXPECT_EQ(f.GetParamString("transacao_comprovante_2via"), "\nCOM QUEBRA");
    EXPECT_EQ(f.GetParamStrings("automacao_coleta_opcao"), (std::vector<std::string>{"Cr\xE9"
                                                                                     "dito",
                                                                                     "D\xE9"
                                                                                     "bito"}));
    // The frame keeps the service's bytes as they are. The change to UTF-8 shows only in the
    // response object, tested further down.
    EXPECT_EQ(f.GetParamString("automacao_coleta_mensagem"), "Cart\xE3o");

    f.SetFrameEnvio("automacao_coleta_sequencial=\"3\"\r\nautomacao_coleta_retorno=\"0\"");
    // The sequence line decides the kind: the frame before also had automacao_coleta_ lines but a
    // plain sequencial, and so was no collection.
    EXPECT_TRUE(f.IsColeta());
    EXPECT_EQ(f.Sequencial(), 3);
    EXPECT_EQ(f.Retorno(), 0);
    // A new frame numbers on from the cached number, which a parse resets.
    f.SetServico("finalizar");
    EXPECT_EQ(f.FrameEnvio(), "sequencial=\"1\"\r\nretorno=\"1\"\r\nservico=\"finalizar\"\r\n");
}

TEST(VeSPagueResp, Mapping) {
    TVIVaTEFDRespVeSPague r;
    // The values arrive in their raw form, quotes included, just as ValorBruto returns them.
    r.GravaInformacao("transacao_nsu", "\"123\"");
    r.GravaInformacao("transacao_tipo_cartao", "\"Debito\"");
    r.GravaInformacao("transacao_valor", "\"12.34\"");
    r.GravaInformacao("transacao_comprovante_2via", "\"A\\x0AB\"");
    r.GravaInformacao("transacao_administradora", "\"Cart\xE3o\"");
    // Amounts and due dates are paired by position. The first date is empty, so 30.00 makes no
    // instalment, which leaves 10.00 on 15 February and 20.00 on 15 March.
    r.GravaInformacao("transacao_parcela_valor", "\"30.00\";\"10.00\";\"20.00\"");
    r.GravaInformacao("transacao_parcela_vencimento", "\"\";\"15/02/2026\";\"2026-03-15\"");
    r.GravaInformacao("transacao_rede", "");  // no line
    // The transaction name and its frame sequence, joined by a bar, are what a later confirmation
    // or undo needs.
    r.Conteudo.GravaInformacao(27, 0, "Cartao Vender|5");
    r.Conteudo.GravaInformacao(899, 103, "1234");
    r.ConteudoToProperty();
    EXPECT_EQ(r.NSU, "123");
    EXPECT_EQ(r.TipoTransacao, 20);
    EXPECT_EQ(r.ValorTotal, Valor("12.34"));  // the service's amount comes after 899-103
    EXPECT_EQ(r.ImagemComprovante2aVia, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(r.QtdLinhasComprovante, 2);  // the second copy when the first is empty
    // Here the service's single-byte text has become UTF-8.
    EXPECT_EQ(r.NomeAdministradora, "Cartão");
    EXPECT_EQ(r.Finalizacao, "Cartao Vender|5");
    ASSERT_EQ(r.Parcelas.Count(), 2);
    EXPECT_EQ(r.Parcelas[0].ValorParcela, Valor("10"));
    EXPECT_EQ(r.Parcelas[0].VencimentoParcela, EncodeDate(2026, 2, 15));
    EXPECT_EQ(r.Parcelas[1].VencimentoParcela, EncodeDate(2026, 3, 15));
    EXPECT_FALSE(r.Conteudo.Linhas().empty());
    for (const auto& l : r.Conteudo.Linhas()) EXPECT_FALSE(IniciaCom(l, "transacao_rede")) << l;

    r.GravaInformacao("transacao_tipo_cartao", "\"credito\"");
    // Three amounts now meet two dates. They can't be paired, so the second mapping must also drop
    // the two instalments built by the first one.
    r.GravaInformacao("transacao_parcela_vencimento", "\"\";\"15/02/2026\"");
    r.ConteudoToProperty();
    // The card type is compared without regard to case: "Debito" gave 20 and the lower-case
    // "credito" gives 10.
    EXPECT_EQ(r.TipoTransacao, 10);
    EXPECT_EQ(r.Parcelas.Count(), 0);  // lists of different lengths
}

// ---- against the simulated service ----

// The simulated service with one script; its journal read back frame by frame.
class TServicoSimulado {
  public:
    // Only writes the script. Starting is a separate step, because one test leaves it to the
    // client.
    TServicoSimulado(const std::filesystem::path& pasta, const std::string& roteiro) : pasta_(pasta) {
        std::filesystem::create_directories(pasta_);
        std::ofstream(Roteiro()) << roteiro;
    }
    ~TServicoSimulado() { Parar(); }

    std::string Roteiro() const { return (pasta_ / "roteiro.json").string(); }
    std::string Diario() const { return (pasta_ / "diario").string(); }

    // The service chooses its port and reports it in its first line as "PRONTO" and the number. If
    // that line is missing or malformed, marca or porta fails the check and the exception ends the
    // test before a client connects.
    int Iniciar() {
        const std::string linha = test::IniciarPar(
            {"python3", PDV_SIM_VESPAGUE, "--roteiro", Roteiro(), "--diario", Diario(), "--vida", "60"},
            (pasta_ / "stderr.log").string(), pid_, 15000);
        std::istringstream in(linha);
        std::string marca;
        int porta = 0;
        in >> marca >> porta;
        if (marca != "PRONTO" || porta <= 0) throw std::runtime_error("simulated service did not start");
        return porta;
    }
    // The service started by the client: its id from the journal folder.
    void Adotar() {
        // The pid file exists only once the program has come up, so this must run after the client
        // started it. Without the file nothing is adopted and Parar has nothing to signal.
        const auto arq = pasta_ / "diario" / "pid";
        if (std::filesystem::exists(arq)) pidExterno_ = std::stoi(test::ReadFile(arq));
    }
    void Parar() {
        // The process started here is a child and is waited for, so it doesn't stay behind as a
        // zombie. The adopted one is only signalled. Setting both ids to -1 makes a repeated call
        // harmless to a process that later gets the same number.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (pidExterno_ > 0) {
            kill(pidExterno_, SIGTERM);
            pidExterno_ = -1;
        }
    }

    // Returns the frames received so far, so a test has to call it again after a further exchange.
    // Later tests index this list from 0, while the scripts count their "quadro" from 1: quadro 3
    // is quadros[2].
    std::vector<std::string> Quadros() const {
        std::vector<std::string> nomes;
        if (!std::filesystem::exists(Diario())) return {};
        for (const auto& e : std::filesystem::directory_iterator(Diario()))
            if (e.path().extension() == ".quadro") nomes.push_back(e.path().string());
        // A directory is listed in no fixed order, so the file names provide the order of arrival.
        std::sort(nomes.begin(), nomes.end());
        std::vector<std::string> r;
        for (const auto& n : nomes) r.push_back(test::ReadFile(n));
        return r;
    }
    // Empty when the simulator wrote no error file, which is what the tests compare with after an
    // exchange.
    std::string Erros() const {
        const auto arq = std::filesystem::path(Diario()) / "erros.txt";
        return std::filesystem::exists(arq) ? test::ReadFile(arq) : "";
    }
    // The value of a parameter in a frame of the journal.
    static std::string Valor(const std::string& quadro, const std::string& nome) {
        // The equals sign and quote belong to the prefix, so "transacao" doesn't match the line of
        // "transacao_valor". For servico="iniciar" the line has 17 characters: less the 9 of the
        // prefix and the closing quote, 7 remain.
        const std::string prefixo = nome + "=\"";
        for (const auto& l : DividirTexto(quadro, "\r\n"))
            if (IniciaCom(l, prefixo)) return l.substr(prefixo.size(), l.size() - prefixo.size() - 1);
        // Distinguishes a parameter that isn't there from one with an empty value.
        return "<ausente>";
    }

  private:
    std::filesystem::path pasta_;
    pid_t pid_ = -1;
    pid_t pidExterno_ = -1;
};

// The script for a debit sale: the list given to a consultation, three questions with the answers
// the service expects, and the final fields. Return 0 leaves the sale waiting for a confirmation,
// whereas scripts further down use return 1 for one that is finished at once.
const char kVenda[] = R"({
  "consultar": ["Cartao Vender", "Cheque Consultar", "Administracao Reimprimir", "Administracao Cancelar", "Cart"],
  "transacoes": {
    "Cartao Vender": {
      "coleta": [
        {"mensagem": "Forma de pagamento", "opcoes": ["Credito", "Debito", "Voucher"], "espera": "Debito"},
        {"mensagem": "Digite o CPF", "tipo": "X", "mascara": "999.999.999-99", "espera": "12345678909"},
        {"mensagem": "Confirma?", "opcoes": ["Sim", "Não"], "espera": "Sim"}
      ],
      "final": [["transacao_nsu", "000123"], ["transacao_rede", "REDE1"], ["transacao_autorizacao", "A1B2"],
                ["transacao_valor", "12.34"], ["transacao_tipo_cartao", "Debito"],
                ["transacao_data", "2026-01-15 10:00:05.000"],
                ["transacao_comprovante_1via", "VIA CLIENTE\nLINHA 2\nLINHA 3"],
                ["transacao_comprovante_2via", "VIA LOJA\nLINHA 2"]],
      "retorno": 0
    }
  }
})";

class VeSPague : public ::testing::Test {
  protected:
    // relogio is declared before instalado, so it exists when instalado takes it and outlives it
    // at the end. With this clock in place, waits of the client don't cost real time unless a test
    // adds some.
    VeSPague() : relogio(EncodeDateTime(2026, 1, 15, 10, 0, 0)), instalado(relogio) {
        dono.Backup = dir.str() + "/backup";
        std::filesystem::create_directories(dono.Backup);
        cliente = new TVIVaTEFDVeSPague(&dono);
        dono.Cliente = cliente;
        dono.GP = TVIVaTEFDTipo::gpVeSPague;
        cliente->ArqLOG = dir.str() + "/tef.log";
        cliente->EnderecoIP = "127.0.0.1";
        // 100 is the lowest value accepted, as the settings test shows by trying 99. It keeps each
        // receive slice brief.
        cliente->SetTimeOut(100);
        cliente->EsperaMaximaResposta = 30;
        cliente->OnExibeMenu = [this](const std::string& t, const std::vector<std::string>& o,
                                      const std::vector<std::string>&, int& item) {
            // The menu is recorded before item changes, so inicial holds what the client had
            // preselected. With no scripted choice, item keeps that value.
            menus.push_back({t, o, item});
            if (!escolhas.empty()) {
                item = escolhas.front();
                escolhas.pop_front();
            }
        };
        cliente->OnObtemCampo = [this](const std::string& t, const std::string&, char, std::string& r,
                                       bool& d) {
            campos.push_back(t);
            // Runs before the answer is taken, which lets a test make something happen while the
            // operator is still typing.
            if (aoObterCampo) aoObterCampo();
            // An empty queue means that the operator gave no value: d becomes false and r isn't
            // touched.
            d = !digitados.empty();
            if (d) {
                r = digitados.front();
                digitados.pop_front();
            }
        };
    }
    // Removes a sleep hook that a test may have installed before the members are destroyed.
    ~VeSPague() override { relogio.AoDormir(nullptr); }

    // The order is fixed: the service must be running to tell its port, and the client needs that
    // port before Inicializar connects. This already produces the first "iniciar" in the journal.
    void Iniciar(const std::string& roteiro) {
        servico = std::make_unique<TServicoSimulado>(dir.path() / "servico", roteiro);
        cliente->Porta = std::to_string(servico->Iniciar());
        cliente->Inicializar();
    }
    std::vector<std::string> Servicos() const {
        std::vector<std::string> r;
        // Answers to collections carry no servico line, so they are listed as "coleta" with their
        // return: "coleta 0" for a given answer, "coleta 9" for a cancelled one.
        for (const auto& q : servico->Quadros()) {
            const std::string s = TServicoSimulado::Valor(q, "servico");
            r.push_back(
                s != "<ausente>" ? s : "coleta " + TServicoSimulado::Valor(q, "automacao_coleta_retorno"));
        }
        return r;
    }
    std::string Log() const {
        return std::filesystem::exists(cliente->ArqLOG) ? test::ReadFile(cliente->ArqLOG) : "";
    }

    struct Menu {
        std::string titulo;
        std::vector<std::string> opcoes;
        int inicial;
    };

    // Declared first and so destroyed last, after servico has stopped the process that works
    // inside this folder.
    test::TempDir dir;
    TRelogioTeste relogio;
    TRelogioInstalado instalado;
    TDonoTeste dono;
    TVIVaTEFDVeSPague* cliente = nullptr;
    std::unique_ptr<TServicoSimulado> servico;
    std::vector<Menu> menus;
    std::deque<int> escolhas;
    std::vector<std::string> campos;
    std::deque<std::string> digitados;
    std::function<void()> aoObterCampo;
};

TEST_F(VeSPague, CardSaleThenConfirmation) {
    Iniciar(kVenda);
    // Positions count from 0, so 1 picks "Debito", the answer the script expects.
    escolhas = {1};
    digitados = {"12345678909"};
    dono.Respostas = {mrYes};
    ASSERT_TRUE(cliente->CRT(Valor("12.34"), "01", "123"));
    EXPECT_EQ(servico->Erros(), "");

    // Three questions were asked but only one as a menu: the free text went to OnObtemCampo, and
    // the Sim/Não choice became the owner's yes/no message.
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].opcoes, (std::vector<std::string>{"Credito", "Debito", "Voucher"}));
    EXPECT_EQ(campos, (std::vector<std::string>{"Digite o CPF"}));
    EXPECT_EQ(dono.TextosMensagens(Msg::opmYesNo), (std::vector<std::string>{"Confirma?"}));

    ASSERT_EQ(dono.Pendentes.Count(), 1);
    const TVIVaTEFDResp& p = dono.Pendentes[0];
    EXPECT_EQ(p.NSU, "000123");
    EXPECT_EQ(p.Rede, "REDE1");
    EXPECT_EQ(p.CodigoAutorizacaoTransacao, "A1B2");
    EXPECT_EQ(p.ValorTotal, Valor("12.34"));
    EXPECT_EQ(p.TipoTransacao, 20);
    EXPECT_EQ(p.DataHoraTransacaoComprovante, EncodeDateTime(2026, 1, 15, 10, 0, 5));
    EXPECT_EQ(p.ImagemComprovante1aVia, (std::vector<std::string>{"VIA CLIENTE", "LINHA 2", "LINHA 3"}));
    EXPECT_EQ(p.QtdLinhasComprovante, 3);
    EXPECT_EQ(p.Header, "CRT");
    EXPECT_EQ(p.IndiceFPG_ECF(), "01");
    EXPECT_EQ(p.DocumentoVinculado, "123");

    auto quadros = servico->Quadros();
    // The first "iniciar" comes from Inicializar and the second from the sale. No "finalizar"
    // follows yet, since the session stays open until the sale is confirmed or undone.
    ASSERT_EQ(Servicos(), (std::vector<std::string>{"iniciar", "iniciar", "executar", "coleta 0", "coleta 0",
                                                    "coleta 0"}));
    const std::string executar = quadros[2];
    EXPECT_EQ(TServicoSimulado::Valor(executar, "transacao_valor"), "12.34");
    EXPECT_EQ(TServicoSimulado::Valor(executar, "transacao_valor_ajuste"), "0");
    // The answer carries the text of the chosen option, not its position.
    EXPECT_EQ(quadros[3],
              "automacao_coleta_sequencial=\"1\"\r\nautomacao_coleta_informacao=\"Debito\"\r\n"
              "automacao_coleta_retorno=\"0\"\r\n");
    const std::string seq = TServicoSimulado::Valor(executar, "sequencial");
    // The sequence of the executar frame is kept with the sale, because the confirmation must
    // repeat it for the service to know which sale is meant.
    EXPECT_EQ(p.Finalizacao, "Cartao Vender|" + seq);
    // A backup waits for the confirmation.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dono.Backup), {}), 1);

    cliente->CNF(p.Rede, p.NSU, p.Finalizacao, p.DocumentoVinculado);
    quadros = servico->Quadros();
    // The six frames of the sale plus two: the executar frame that confirms it with return 0, and
    // the finalizar that closes the session.
    ASSERT_EQ(quadros.size(), 8u);
    EXPECT_EQ(quadros[6], "sequencial=\"" + seq +
                              "\"\r\nretorno=\"0\"\r\nservico=\"executar\"\r\n"
                              "transacao=\"Cartao Vender\"\r\n");
    EXPECT_EQ(TServicoSimulado::Valor(quadros[7], "servico"), "finalizar");
    EXPECT_EQ(dono.TextosMensagens(Msg::opmOK), (std::vector<std::string>{"Transação confirmada"}));
    EXPECT_EQ(servico->Erros(), "");
}

TEST_F(VeSPague, AbandonedSaleIsUndoneWithTheKeptSequence) {
    Iniciar(kVenda);
    escolhas = {1};
    digitados = {"12345678909"};
    dono.Respostas = {mrYes};
    ASSERT_TRUE(cliente->CRT(Valor("12.34"), "01", "123"));
    const TVIVaTEFDResp& p = dono.Pendentes[0];
    cliente->NCN(p.Rede, p.NSU, p.Finalizacao, p.ValorTotal, p.DocumentoVinculado);
    const auto quadros = servico->Quadros();
    ASSERT_EQ(quadros.size(), 8u);
    // An undo has the same shape as a confirmation but with return 9, and it too repeats the
    // sequence of the original executar.
    EXPECT_EQ(TServicoSimulado::Valor(quadros[6], "retorno"), "9");
    EXPECT_EQ(TServicoSimulado::Valor(quadros[6], "sequencial"),
              TServicoSimulado::Valor(quadros[2], "sequencial"));
    EXPECT_EQ(servico->Erros(), "");
}

TEST_F(VeSPague, ReturnCodesOfTheService) {
    // Quadro 3 is the executar of the first ADM. Quadro 7 falls in the second ADM, the one that is
    // expected to throw.
    Iniciar(R"({"eventos": [{"quadro": 3, "acao": "retorno2", "sequencial": 50},
                            {"quadro": 7, "acao": "retorno5", "mensagem": "Operação não permitida"}],
               "transacoes": {"Administracao Reimprimir": {"final": [["mensagem", "Nada a reimprimir"]],
                                                          "retorno": 1}}})");
    // Return 2: the service's sequence adopted and the frame sent again.
    cliente->TransacaoADM = "Administracao Reimprimir";
    EXPECT_TRUE(cliente->ADM());
    auto quadros = servico->Quadros();
    ASSERT_GE(quadros.size(), 5u);
    EXPECT_EQ(TServicoSimulado::Valor(quadros[3], "sequencial"), "50");
    // The first line, with the sequence, differs on purpose, so the comparison starts at
    // "retorno=". The rest of the repeated frame must be identical.
    EXPECT_EQ(quadros[3].substr(quadros[3].find("retorno=")), quadros[2].substr(quadros[2].find("retorno=")));
    EXPECT_EQ(dono.TextosMensagens(Msg::opmOK), (std::vector<std::string>{"Nada a reimprimir"}));

    // Return 5 with a message raises it.
    try {
        cliente->ADM();
        FAIL();
    } catch (const EVIVaTEFDSTSInvalido& e) {
        EXPECT_STREQ(e.what(), "Operação não permitida");
    }
    EXPECT_EQ(servico->Erros(), "");
}

TEST_F(VeSPague, MenuAnsweredOutOfRangeCancels) {
    Iniciar(kVenda);
    // The menu has three options, 0 to 2, so 3 chooses none of them. The client answers the
    // collection with 9 and closes the session, and nothing stays pending.
    escolhas = {3};
    EXPECT_FALSE(cliente->CRT(Valor("12.34"), "01", "123"));
    EXPECT_EQ(Servicos(),
              (std::vector<std::string>{"iniciar", "iniciar", "executar", "coleta 9", "finalizar"}));
    EXPECT_EQ(dono.TextosMensagens(Msg::opmOK), (std::vector<std::string>{"Transação cancelada"}));
    EXPECT_TRUE(dono.Pendentes.Empty());
    EXPECT_EQ(servico->Erros(), "");
}

TEST_F(VeSPague, FinalisationGivesUpUnderTheRetryRule) {
    // Replacing zero characters inserts the events in front of "transacoes" in a copy of the sale
    // script. They make frames 5, 6 and 7, the three finalizar attempts, come back with return 0.
    Iniciar(std::string(kVenda).replace(std::string(kVenda).find("\"transacoes\""), 0,
                                        R"("eventos": [{"quadro": 5, "acao": "retorno", "valor": 0},
                                                       {"quadro": 6, "acao": "retorno", "valor": 0},
                                                       {"quadro": 7, "acao": "retorno", "valor": 0}],
                                           )"));
    escolhas = {3};
    try {
        cliente->CRT(Valor("12.34"), "01", "123");
        FAIL();
    } catch (const EVIVaTEFDErro& e) {
        EXPECT_STREQ(e.what(), "V&SPague não finalizou a sessão (retorno 0)");
    }
    EXPECT_EQ(Servicos(), (std::vector<std::string>{"iniciar", "iniciar", "executar", "coleta 9", "finalizar",
                                                    "finalizar", "finalizar"}));
    const auto perguntas = dono.TextosMensagens(Msg::opmYesNo);
    // Three attempts lead to only one question. Once it doesn't bring another try, the same text
    // is raised as the error.
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(perguntas[0], "V&SPague não finalizou a sessão (retorno 0)\r\n\r\nDeseja tentar novamente ?");
}

TEST_F(VeSPague, CancellationSummaryAskedOnceNoCancels) {
    Iniciar(R"({"transacoes": {"Administracao Cancelar": {"coleta": [
        {"mensagem": "Rede", "tipo": "X"}, {"mensagem": "NSU", "tipo": "X"},
        {"mensagem": "Data", "tipo": "X"}, {"mensagem": "Docto", "tipo": "X"},
        {"mensagem": "Valor", "tipo": "X"}, {"mensagem": "Solicitando cancelamento", "tipo": "X"},
        {"mensagem": "Valor Cancelamento", "tipo": "X"}]}}})");
    cliente->TransacaoADM = "Administracao Cancelar";
    // Five answers for seven questions: the sixth, "Solicitando cancelamento", isn't typed but
    // turned into a summary of the date, amount and document collected before. The No to it also
    // keeps the seventh from being asked.
    digitados = {"REDE1", "123", "15/01/2026", "456", "12,34"};
    dono.Respostas = {mrNo};
    EXPECT_FALSE(cliente->ADM());
    EXPECT_EQ(
        dono.TextosMensagens(Msg::opmYesNo),
        (std::vector<std::string>{"Data da Venda: 15/01/2026\r\nValor da Venda: 12,34\r\nDocto: 456\r\n\r\n"
                                  "Confirma o cancelamento desta transação?"}));
    EXPECT_EQ(campos.size(), 5u);  // nothing asked after the No
    const auto s = Servicos();
    ASSERT_GE(s.size(), 9u);
    // Two iniciar, one executar and five answered collections fill positions 0 to 7, so position 8
    // is the refusal.
    EXPECT_EQ(s[8], "coleta 9");
    EXPECT_EQ(servico->Erros(), "");
}

TEST_F(VeSPague, AdministrativeMenuFromConsultar) {
    Iniciar(kVenda);
    EXPECT_TRUE(cliente->ADM());  // nothing chosen
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].titulo, "Escolha a Transação");
    // Of the five transactions in the service's list only those beginning with "Administracao" are
    // offered, and in sorted order, not in the service's.
    EXPECT_EQ(menus[0].opcoes,
              (std::vector<std::string>{"Administracao Cancelar", "Administracao Reimprimir"}));
    // No choice is scripted, so item stays at 5, which is no valid position. The client takes this
    // as nothing chosen and sends no executar.
    EXPECT_EQ(menus[0].inicial, 5);  // past the last option of the service's list
    EXPECT_EQ(Servicos(), (std::vector<std::string>{"iniciar", "iniciar", "consultar"}));
}

TEST_F(VeSPague, ReceiveSlicesAndInterruption) {
    Iniciar(R"({"eventos": [{"quadro": 3, "acao": "silencio"}], "transacoes": {}})");
    int slices = 0;
    // Called for each receive slice that passes without an answer. Comparing with exactly 3
    // interrupts once and lets any later wait, such as the one after the cancellation, run
    // normally.
    dono.AoAguardar = [&](const std::string& arq, int s, bool& interromper) {
        EXPECT_EQ(arq, "23");
        EXPECT_EQ(s, 0);
        interromper = ++slices == 3;
    };
    EXPECT_FALSE(cliente->CRT(Valor("5"), "01", "1"));
    EXPECT_GE(slices, 3);
    const auto quadros = servico->Quadros();
    ASSERT_EQ(quadros.size(), 5u);
    const int seq = std::stoi(TServicoSimulado::Valor(quadros[2], "sequencial"));
    // The interruption is sent as a collection answer with return 9, numbered one above the
    // executar that got no reply and without any information line.
    EXPECT_EQ(quadros[3], "automacao_coleta_sequencial=\"" + std::to_string(seq + 1) +
                              "\"\r\nautomacao_coleta_retorno=\"9\"\r\n");
    EXPECT_TRUE(Contem(Log(), "** Interrompido pelo usuário **"));
    EXPECT_EQ(dono.TextosMensagens(Msg::opmOK), (std::vector<std::string>{"Operação interrompida"}));
}

TEST_F(VeSPague, SilentServiceEndsAtTheBoundedWait) {
    // Neither the sale nor the cancellation that follows it is answered, so the client has to find
    // its own way out of both waits.
    Iniciar(R"({"eventos": [{"quadro": 3, "acao": "silencio"}, {"quadro": 4, "acao": "silencio"}],
               "transacoes": {}})");
    cliente->EsperaMaximaResposta = 1;
    // The limit is measured on the virtual clock, which the real receive slices don't move. Each
    // slice therefore pushes it on, or the limit would not be reached.
    dono.AoAguardar = [&](const std::string&, int, bool&) { relogio.Avancar(400); };
    try {
        cliente->CRT(Valor("5"), "01", "1");
        FAIL();
    } catch (const EVIVaTEFDErro& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Erro ao Receber resposta do V&SPague\r\nEndereço: 127.0.0.1\r\nPorta: " + cliente->Porta +
                      "\r\nErro: " + std::to_string(ETIMEDOUT) + "-" + std::strerror(ETIMEDOUT));
    }
    const auto perguntas = dono.TextosMensagens(Msg::opmYesNo);
    // Only one question is asked although two frames went unanswered.
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_TRUE(Contem(perguntas[0], "não respondeu")) << perguntas[0];
    const auto quadros = servico->Quadros();
    ASSERT_EQ(quadros.size(), 4u);
    EXPECT_EQ(TServicoSimulado::Valor(quadros[3], "automacao_coleta_retorno"), "9");
}

TEST_F(VeSPague, ResetWhileSendingReconnectsOnce) {
    Iniciar(R"({"eventos": [{"quadro": 3, "acao": "reset"}], "transacoes": {"Cartao Vender": {"coleta": [
        {"mensagem": "CPF", "tipo": "X", "espera": "1"}],
        "final": [["transacao_nsu", "9"], ["transacao_comprovante_1via", "X"]], "retorno": 1}}})");
    digitados = {"1"};
    // The reset reaches the client while the operator types.
    aoObterCampo = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
    EXPECT_TRUE(cliente->CRT(Valor("5"), "01", "1"));
    // The answer arrives over the new connection without another "iniciar": the session goes on
    // where it was and only the interrupted frame is repeated.
    EXPECT_EQ(Servicos(), (std::vector<std::string>{"iniciar", "iniciar", "executar", "coleta 0"}));
    EXPECT_EQ(servico->Erros(), "");
    const std::string log = Log();
    EXPECT_TRUE(Contem(log, "** Tentando Re-conexao"));
    ASSERT_EQ(dono.Pendentes.Count(), 1);
    // Done at once (a receipt and return 1): nothing left to confirm.
    EXPECT_EQ(dono.Pendentes[0].Finalizacao, "");
}

TEST_F(VeSPague, TypedAnswerCannotAddParameters) {
    Iniciar(R"({"transacoes": {"Cartao Vender": {"coleta": [{"mensagem": "Senha", "tipo": "X"}],
        "final": [["transacao_nsu", "9"]], "retorno": 1}}})");
    // What is typed holds escapes written out as text, a real CR LF and quotes. Any of them could
    // end the value and begin a second transacao_valor.
    digitados = {"1\\x0D\\x0Atransacao_valor=\"999\"\r\nsegredo\"z"};
    cliente->CRT(Valor("5"), "01", "1");
    const auto quadros = servico->Quadros();
    ASSERT_GE(quadros.size(), 4u);
    // Quotes, CR and LF are taken out, while the written escapes stay as ordinary characters. The
    // whole input thus remains one value on one line.
    EXPECT_EQ(quadros[3],
              "automacao_coleta_sequencial=\"1\"\r\n"
              "automacao_coleta_informacao=\"1\\x0D\\x0Atransacao_valor=999segredoz\"\r\n"
              "automacao_coleta_retorno=\"0\"\r\n");
    EXPECT_EQ(servico->Erros(), "");
    const std::string log = Log();
    EXPECT_FALSE(Contem(log, "segredo"));
    // The log masks the typed value with one asterisk per character: "1" and the two escapes make
    // 9, "transacao_valor=" 16, "999" 3 and "segredoz" 8, together 36.
    EXPECT_TRUE(Contem(log, "automacao_coleta_informacao=\"" + std::string(36, '*') + "\""));
}

TEST_F(VeSPague, ServiceDownIsStartedAndReached) {
    // A port nobody listens on, for the service program the client starts.
    const unsigned livre = test::PortaLivre();
    // Iniciar isn't called here: the object only provides the script and later reads the journal,
    // whose paths are handed to the client in GPExeParams.
    servico = std::make_unique<TServicoSimulado>(dir.path() / "servico", R"({"transacoes": {}})");
    cliente->Porta = std::to_string(livre);
    cliente->SetGPExeName(PDV_SIM_VESPAGUE);
    cliente->GPExeParams = "--roteiro " + servico->Roteiro() + " --diario " + servico->Diario() +
                           " --vida 30 127.0.0.1 " + cliente->Porta;
    // Each pause of the client lasts a little in real time too, for the
    // program to come up.
    relogio.AoDormir([](int64_t) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
    cliente->Inicializar();
    // Hands the process to the fixture, so that it ends with the test and not only when its own
    // lifetime runs out.
    servico->Adotar();
    EXPECT_TRUE(cliente->Inicializado());
    EXPECT_EQ(Servicos(), (std::vector<std::string>{"iniciar"}));
    EXPECT_TRUE(Contem(Log(), "Ativando V&SPague Client: "));
}

TEST_F(VeSPague, SettingsAndMissingEvents) {
    EXPECT_EQ(cliente->Porta, "60906");
    EXPECT_EQ(cliente->TransacaoCRT, "Cartao Vender");
    // A number of copies above the limit is lowered to 2 without an error, unlike a TimeOut below
    // the minimum, which is refused.
    cliente->SetNumVias(3);
    EXPECT_EQ(cliente->NumVias(), 2);
    EXPECT_THROW(cliente->SetTimeOut(99), EVIVaTEFDErro);
    cliente->SetTimeOut(100);                     // unchanged
    EXPECT_THROW(cliente->ATV(), EVIVaTEFDErro);  // not connected
    // A second client without any handlers or settings of the fixture. Inicializar must name the
    // missing event instead of failing at the connection.
    TVIVaTEFDVeSPague outro(&dono);
    EXPECT_FALSE(outro.EnderecoIP.empty());
    try {
        outro.Inicializar();
        FAIL();
    } catch (const EVIVaTEFDErro& e) {
        EXPECT_STREQ(e.what(), "Evento \"OnExibeMenu\" não programado");
    }
    try {
        // No program name was set for this client, so there is no command line to run.
        outro.AtivarGP();
        FAIL();
    } catch (const EVIVaTEFDErro& e) {
        EXPECT_STREQ(e.what(), "Linha de comando de execuçao do V&SPague Cliente não definida");
    }
}

}  // namespace
}  // namespace pdv
