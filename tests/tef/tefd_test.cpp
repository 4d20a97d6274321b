// The TEF component: its settings, start, fiscal-printer wrappers and the
// printing and closing of the sale, with recording handlers that simulate
// the application's printer and a scripted manager behind the Dial slot.
#include "tef/tefd.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/arquivos.h"
#include "platform/formatar_numero.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tef/tefd_resp_txt.h"
#include "tests/support/test_support.h"
#include "tests/tef/tefd_apoio.h"

namespace pdv {
namespace {

using test::TGerenciadorTeste;
using Msg = TVIVaTEFDOperacaoMensagem;
using Ecf = TVIVaTEFDOperacaoECF;
using Lista = std::vector<std::string>;

Currency Valor(const char* s) { return Currency::FromString(s); }

// Points a client at the four exchange files of the simulated manager, so that the requests it
// writes are the ones the manager reads and the answers come back where it looks. A client left
// out of this, such as TEF_Disc below, has no manager to answer it.
void Configurar(TVIVaTEFDClass& c, const TGerenciadorTeste& g) {
    c.SetArqReq(g.ArqReq);
    c.SetArqTmp(g.ArqTmp);
    c.SetArqSTS(g.ArqSTS);
    c.SetArqResp(g.ArqResp);
}

// Every handler appends a line to eventos, and the tests compare those lines to prove which calls
// were made and in what order. The handlers also keep a small printer model, estado and subTotal,
// which the component reads back through OnInfoECF, so its own commands decide what it sees next.
class TEFD : public ::testing::Test {
  protected:
    TEFD() : relogio(EncodeDateTime(2026, 1, 15, 10, 0, 0)), instalado(relogio), ger(dir.str() + "/dial") {
        tef.SetPathBackup(dir.str() + "/backup");
        Configurar(*tef.TEFDial(), ger);
        // The manager advances inside the component's sleeps, so a wait for an answer is served on
        // the same thread. Without this hook no request would be answered while the component
        // waits.
        relogio.AoDormir([this](int64_t) { ger.Passo(); });

        // Takes the scripted answers in order. With none left a question gets mrNo, so a test that
        // scripts nothing exercises the refusal path. Messages of other kinds leave the result as
        // it came.
        tef.OnExibeMsg = [this](Msg op, const std::string& m, TModalResult& r) {
            Ev("ExibeMsg " + Nome(op) + " " + m);
            if (op == Msg::opmYesNo && !respostas.empty()) {
                r = respostas.front();
                respostas.pop_front();
            } else if (op == Msg::opmYesNo) {
                r = mrNo;
            }
        };
        // Answers 1 for success and 0 for an operation listed in falhasECF. A failed command is
        // still recorded but leaves estado alone, as a printer that refused it would. The closing
        // and cancelling operations go back to 'L', while others such as opePulaLinhas keep the
        // state.
        tef.OnComandaECF = [this](Ecf op, TVIVaTEFDResp&, int& ret) {
            Ev("ComandaECF " + Nome(op));
            ret = falhasECF.count(op) ? 0 : 1;
            if (ret != 1) return;
            if (op == Ecf::opeFechaCupom || op == Ecf::opeFechaGerencial || op == Ecf::opeFechaVinculado ||
                op == Ecf::opeCancelaCupom)
                estado = 'L';
            if (op == Ecf::opeAbreGerencial) estado = 'G';
        };
        tef.OnComandaECFAbreVinculado = [this](const std::string& coo, const std::string& i,
                                               const Currency& v, int& ret) {
            Ev("AbreVinculado " + coo + " " + i + " " + FormatarNumero("0.00", v));
            // The linked coupon stays open in state 'C' until opeFechaVinculado puts the printer
            // back to 'L'.
            estado = 'C';
            ret = 1;
        };
        tef.OnComandaECFImprimeVia = [this](TVIVaTEFDTipoRelatorio t, int via, const Lista& img, int& ret) {
            Ev("ImprimeVia " + Nome(t) + " " + std::to_string(via) + " " + JuntarTexto(img, "|"));
            ret = 1;
            // Counts down per copy: with 3, the calls leave 2, 1 and 0, and the third answers
            // failure. The counter then rests at 0, so a later reprint succeeds. The copy that
            // fails has already been recorded.
            if (falharVia > 0 && --falharVia == 0) ret = 0;
        };
        tef.OnInfoECF = [this](TVIVaTEFDInfoECF op, std::string& ret) {
            Ev("InfoECF " + Nome(op));
            if (op == TVIVaTEFDInfoECF::ineEstadoECF) {
                ret = std::string(1, estado);
            } else if (op == TVIVaTEFDInfoECF::ineSubTotal) {
                // Scripted subtotals take precedence over the running one. The last one taken
                // stays in subTotal, so further queries repeat it once the queue is empty.
                if (!subtotais.empty()) {
                    subTotal = subtotais.front();
                    subtotais.pop_front();
                }
                ret = FormatarNumero("0.00", subTotal);
            } else {
                ret = "0";
            }
        };
        tef.OnComandaECFPagamento = [this](const std::string& i, const Currency& v, int& ret) {
            Ev("Pagamento " + i + " " + FormatarNumero("0.00", v));
            // Registering a payment lowers what is left to pay, which is how the component finds
            // the end of the sale: 30 becomes 20 after the first card and 0 after the second.
            subTotal -= v;
            ret = 1;
        };
        tef.OnBloqueiaMouseTeclado = [this](bool b, bool&) {
            Ev(std::string("Bloqueia ") + (b ? "SIM" : "NAO"));
        };
        tef.OnLimpaTeclado = [this](bool&) { Ev("Limpa"); };
        tef.OnRestauraFocoAplicacao = [this](bool&) { Ev("Foco"); };
    }
    // The hook captures this fixture. It is removed before the members are destroyed, so a sleep
    // during their destruction no longer steps the manager.
    ~TEFD() override { relogio.AoDormir(nullptr); }

    // Gives the enum element's own name, so the expected events can be written as they appear in
    // the code, such as opeFechaCupom.
    template <class E>
    static std::string Nome(E e) {
        return std::string(NomeElemento(e));
    }
    void Ev(const std::string& e) { eventos.push_back(e); }
    // The recorded events that start with one of the prefixes.
    Lista Filtrar(std::initializer_list<const char*> prefixos) const {
        Lista r;
        for (const auto& e : eventos)
            for (const char* p : prefixos)
                if (IniciaCom(e, p)) {
                    r.push_back(e);
                    // Stops at the first match, so an event that fits two of the prefixes is
                    // listed once.
                    break;
                }
        return r;
    }
    // The requests that reached the manager, as header and NSU, for example "CNF 11". The ATV ones
    // are left out because they concern no transaction. Repeated attempts stay in the list, which
    // lets a test count retries.
    Lista Transacoes() const {
        Lista r;
        for (const auto& p : ger.Pedidos)
            if (p.header != "ATV") r.push_back(p.header + (p.nsu.empty() ? "" : " " + p.nsu));
        return r;
    }
    // Puts a hand-made approved response straight into the pending list, without a CRT exchange.
    // The index and the payment order decide how receipts are grouped: the same pair shares a
    // coupon, and order 999 goes to the management report. The list owns the object, so the
    // returned reference is valid only while the response stays there.
    TVIVaTEFDResp& Pendente(const char* indice, int ordem, const char* valor, Lista via1, Lista via2,
                            const std::string& nsu) {
        auto r = std::make_unique<TVIVaTEFDRespTXT>();
        r->Header = "CRT";
        r->TipoGP = TVIVaTEFDTipo::gpTefDial;
        r->Rede = "REDE1";
        r->NSU = nsu;
        r->DocumentoVinculado = "123";
        r->ValorTotal = Valor(valor);
        r->SetIndiceFPG_ECF(indice);
        r->SetOrdemPagamento(ordem);
        r->ImagemComprovante1aVia = std::move(via1);
        r->ImagemComprovante2aVia = std::move(via2);
        return tef.RespostasPendentes().Add(std::move(r));
    }
    std::vector<std::string> Backups() const {
        std::vector<std::string> r;
        for (const auto& e : std::filesystem::directory_iterator(dir.path() / "backup"))
            r.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted before they are
        // compared. The folder must exist already, as it does once the component is initialised,
        // or the iterator throws.
        std::sort(r.begin(), r.end());
        return r;
    }
    // Two approved cards of a sale of 30,00 through the component.
    void DuasVendas() {
        // Keeps the approved cards pending until the test itself prints or confirms them. It has
        // to come before the sales, because this setter raises once a response is pending.
        tef.SetAutoFinalizarCupom(false);
        tef.Inicializar(TVIVaTEFDTipo::gpTefDial);
        // The sale is in its payment stage with 30 to pay, exactly the 10 and 20 of the two cards,
        // so registering both brings the subtotal to zero.
        estado = 'P';
        subTotal = Valor("30");
        // One scripted answer per CRT, used in order. Field 012-000 becomes the NSU seen later in
        // "CNF 11", and 029-001 is the single receipt line, printed on both copies.
        ger.Roteiros["CRT"].push_back({{"009-000 = 0", "010-000 = REDE1", "012-000 = 11", "027-000 = F",
                                        "028-000 = 1", "029-001 = CARTAO 1"}});
        ger.Roteiros["CRT"].push_back({{"009-000 = 0", "010-000 = REDE1", "012-000 = 22", "027-000 = F",
                                        "028-000 = 1", "029-001 = CARTAO 2"}});
        // A failed ASSERT returns from this helper, not from the test that called it.
        ASSERT_TRUE(tef.CRT(Valor("10"), "01", "123"));
        ASSERT_TRUE(tef.CRT(Valor("20"), "02", "123"));
        // Drops what the sales themselves recorded, so expectations begin with the step under
        // test. The pending responses and their two backup files remain.
        eventos.clear();
        ger.Pedidos.clear();
    }

    // The declaration order matters: dir must exist before ger takes its path and relogio before
    // instalado refers to it. Destruction runs in reverse, so tef goes before the manager, the
    // clock and the folder it works with.
    test::TempDir dir;
    TRelogioTeste relogio;
    TRelogioInstalado instalado;
    TGerenciadorTeste ger;
    TVIVaTEFD tef;

    Lista eventos;
    std::deque<TModalResult> respostas;
    char estado = 'L';
    Currency subTotal;
    std::deque<Currency> subtotais;
    std::set<Ecf> falhasECF;
    int falharVia = 0;  // the n-th copy printed fails
};

TEST_F(TEFD, DefaultsClientsAndSettingRules) {
    EXPECT_EQ(tef.GPAtual(), TVIVaTEFDTipo::gpTefDial);
    const std::vector<std::string> nomes = {"TEF_DIAL", "TEFAuttar", "TEF_Disc",  "HiperTEF",  "CliSiTef",
                                            "VeSPague", "TEF_GPU",   "Banese",    "GoodCard",  "FwTEF",
                                            "CliDTEF",  "PetroCard", "CrediShop", "TicketCar", "ConvCard"};
    ASSERT_EQ(tef.Clientes().size(), nomes.size());
    // The clients are checked by position here and by type below, where types 1 to 15 must each
    // find a client that reports the same type.
    for (size_t i = 0; i < nomes.size(); ++i) EXPECT_EQ(tef.Clientes()[i]->Name(), nomes[i]);
    for (int t = 1; t < 16; ++t)
        EXPECT_EQ(tef.Cliente(static_cast<TVIVaTEFDTipo>(t))->Tipo(), static_cast<TVIVaTEFDTipo>(t));
    // With no manager chosen, the component still works through the Dial client.
    tef.SetGPAtual(TVIVaTEFDTipo::gpNenhum);
    EXPECT_EQ(&tef.TEF(), tef.TEFDial());
    EXPECT_EQ(tef.ArqResp(), ger.ArqResp);

    // The accepted range is 10 to 500 with both ends included, so the test tries 9 and 501 as well
    // as the limits themselves.
    EXPECT_THROW(tef.SetEsperaSleep(9), EVIVaTEFDErro);
    EXPECT_THROW(tef.SetEsperaSleep(501), EVIVaTEFDErro);
    tef.SetEsperaSleep(10);
    tef.SetEsperaSleep(500);
    EXPECT_EQ(tef.EsperaSleep(), 500);

    // Values set on a client beforehand must survive the component-wide setters that follow. Dial,
    // left at its defaults, takes NumVias 1, while Disc keeps its 3.
    tef.TEFDisc()->SetNumVias(3);
    tef.TEFDisc()->EsperaSTS = 9;
    tef.TEFHiper()->ArqLOG = "proprio.log";
    tef.SetNumVias(1);
    tef.SetEsperaSTS(4);
    tef.SetArqLOG("tef.log");
    EXPECT_EQ(tef.TEFDial()->NumVias(), 1);
    EXPECT_EQ(tef.TEFDisc()->NumVias(), 3);
    EXPECT_EQ(tef.TEFDial()->EsperaSTS, 4);
    EXPECT_EQ(tef.TEFDisc()->EsperaSTS, 9);
    EXPECT_EQ(tef.TEFDial()->ArqLOG, "tef.log");
    EXPECT_EQ(tef.TEFHiper()->ArqLOG, "proprio.log");
    tef.SetEsperaMaximaResposta(30);
    EXPECT_EQ(tef.TEFBanese()->EsperaMaximaResposta, 30);

    tef.SetNumeroMaximoCartoes(-3);
    EXPECT_EQ(tef.NumeroMaximoCartoes(), 0);
    // Trimmed first and cut to eight characters afterwards. Cutting first would use two places on
    // the leading spaces and leave "ABCDEF".
    tef.Identificacao().SetSoftwareHouse("  ABCDEFGHIJ ");
    EXPECT_EQ(tef.Identificacao().SoftwareHouse(), "ABCDEFGH");
    EXPECT_STREQ(TVIVaTEFD::About, "VIVaTEFD Ver: 4.3.9");

    // One pending response is enough to lock the settings that decide how a sale is paid and
    // closed, since changing them halfway would treat its cards differently.
    Pendente("01", 0, "10", {}, {}, "1");
    try {
        tef.SetMultiplosCartoes(true);
        // FAIL returns from the test instead of throwing, so the catch below cannot hide a missing
        // exception.
        FAIL();
    } catch (const EVIVaTEFDErro& e) {
        EXPECT_STREQ(e.what(), "Existem Respostas Pendentes. Não é possível alterar \"MultiplosCartoes\"");
    }
    EXPECT_THROW(tef.SetAutoEfetuarPagamento(true), EVIVaTEFDErro);
    EXPECT_THROW(tef.SetAutoFinalizarCupom(false), EVIVaTEFDErro);
    tef.SetAutoFinalizarCupom(true);  // unchanged: allowed
}

TEST_F(TEFD, PathBackupRulesAndFolderCreatedPrivate) {
    // A blank path falls back to the TEF folder beside the application. Otherwise outer spaces and
    // one trailing separator, slash or backslash, are removed.
    tef.SetPathBackup("   ");
    EXPECT_EQ(tef.PathBackup(), PathApp() + "TEF");
    tef.SetPathBackup(" " + dir.str() + "/novo/tef/ ");
    EXPECT_EQ(tef.PathBackup(), dir.str() + "/novo/tef");
    tef.SetPathBackup(dir.str() + "/novo/tef\\");
    EXPECT_EQ(tef.PathBackup(), dir.str() + "/novo/tef");
    // Neither "novo" nor "tef" exists yet, so initialising has to create both levels. The final
    // folder must be open to its owner alone, and from then on the path is fixed.
    tef.Inicializar(TVIVaTEFDTipo::gpTefDial);
    struct stat st {};
    ASSERT_EQ(::stat(tef.PathBackup().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    try {
        tef.SetPathBackup(dir.str() + "/outro");
        FAIL();
    } catch (const EVIVaTEFDErro& e) {
        EXPECT_STREQ(e.what(), "PathBackup não pode ser modificado com o VIVaTEFD Inicializado");
    }
    EXPECT_TRUE(tef.TEFDial()->Habilitado);
    EXPECT_TRUE(tef.Inicializado());
}

TEST_F(TEFD, InicializarChecksEventsAndCollectsClientErrors) {
    // Starts without handlers and gains one per step, so each message names the next one missing
    // and pins the order of the checks.
    TVIVaTEFD vazio;
    auto erro = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const EVIVaTEFDErro& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(erro([&] { vazio.Inicializar(); }), "Evento \"OnExibeMsg\" não programado");
    vazio.OnExibeMsg = tef.OnExibeMsg;
    EXPECT_EQ(erro([&] { vazio.Inicializar(); }), "Evento \"OnComandaECF\" não programado");
    vazio.OnComandaECF = tef.OnComandaECF;
    // This client also needs OnAguardaResp, and that is checked before the coupon handlers, which
    // are missing too at this point. The default client, tried next in the same state, passes on
    // to OnComandaECFAbreVinculado.
    EXPECT_EQ(erro([&] { vazio.Inicializar(TVIVaTEFDTipo::gpCliSiTef); }),
              "Evento \"OnAguardaResp\" não programado");
    EXPECT_EQ(erro([&] { vazio.Inicializar(); }), "Evento \"OnComandaECFAbreVinculado\" não programado");
    vazio.OnComandaECFAbreVinculado = tef.OnComandaECFAbreVinculado;
    EXPECT_EQ(erro([&] { vazio.Inicializar(); }), "Evento \"OnComandaECFImprimeVia\" não programado");
    vazio.OnComandaECFImprimeVia = tef.OnComandaECFImprimeVia;
    EXPECT_EQ(erro([&] { vazio.Inicializar(); }), "Evento \"OnInfoECF\" não programado");

    // Two enabled clients, one without a manager behind it.
    tef.TEFDial()->Habilitado = true;
    tef.TEFDisc()->Habilitado = true;
    // Without a type, every enabled client is tried. The failure of one is gathered as a line
    // ending in CR LF and raised at the end, so Dial is ready although Disc is not.
    const std::string msg = erro([&] { tef.Inicializar(); });
    EXPECT_TRUE(IniciaCom(msg, "Erro ao gravar o arquivo:")) << msg;
    EXPECT_TRUE(TerminaCom(msg, "\r\n")) << msg;
    EXPECT_TRUE(tef.TEFDial()->Inicializado());
    EXPECT_FALSE(tef.TEFDisc()->Inicializado());

    // A single client that fails is de-initialised and its error goes on.
    EXPECT_THROW(tef.Inicializar(TVIVaTEFDTipo::gpTefGpu), EVIVaTEFDArquivo);
    EXPECT_FALSE(tef.TEFGPU()->Inicializado());
    EXPECT_FALSE(tef.TEFGPU()->Habilitado);
}

TEST_F(TEFD, EstadoECFLettersAndTheAnswerRules) {
    std::deque<std::string> respostasInfo;
    std::string falha;
    // Replaces the fixture's handler. The queue is read without an emptiness check, so each case
    // must script as many answers as the component will ask for.
    tef.OnInfoECF = [&](TVIVaTEFDInfoECF, std::string& r) {
        if (!falha.empty()) throw std::runtime_error(falha);
        r = respostasInfo.front();
        respostasInfo.pop_front();
    };
    const std::string oito =
        "Retorno de \"OnInfoEcf( ineEstadoECF, Retorno )\" deve ser:\r\n\"L\" = Livre\r\n\"V\" = Venda de "
        "Itens\r\n"
        "\"P\" - Pagamento (ou SubTotal efetuado)\r\n\"C\" ou \"R\" - CDC ou Cupom Vinculado\r\n"
        "\"G\" ou \"R\" - Relatório Gerencial\r\n\"N\" - Recebimento Não Fiscal\r\n\"O\" - Outro";
    // The first letter counts, in either case: "Venda" is read as 'V' and "l" as 'L'.
    for (const auto& [r, esperado] :
         std::vector<std::pair<std::string, char>>{{"l", 'L'}, {"Venda", 'V'}, {"r", 'R'}}) {
        respostasInfo = {r};
        EXPECT_EQ(tef.EstadoECF(), esperado) << r;
    }
    // A space is a wrong answer, not an empty one: it raises at once, without the retries that an
    // empty string gets.
    for (const char* r : {"X", " "}) {
        respostasInfo = {r};
        try {
            tef.EstadoECF();
            FAIL() << r;
        } catch (const EVIVaTEFDECF& e) {
            EXPECT_EQ(e.what(), oito);
        }
    }

    // Empty answers: asked three times, then the operator decides.
    const std::string pergunta = "ExibeMsg opmYesNo Impressora não responde.\r\nDeseja continuar ?";
    // Three empty answers use up the attempts, mrYes starts a new round, and the fourth answer "g"
    // gives 'G'. The next case has no scripted reply, so the question gets mrNo and the error is
    // raised.
    respostasInfo = {"", "", "", "g"};
    respostas = {mrYes};
    EXPECT_EQ(tef.EstadoECF(), 'G');
    respostasInfo = {"", "", ""};
    try {
        tef.EstadoECF();
        FAIL();
    } catch (const EVIVaTEFDECF& e) {
        EXPECT_STREQ(e.what(), "Impressora não responde.");
    }
    // A handler that raises is offered the same question.
    falha = "sem impressora";
    try {
        tef.EstadoECF();
        FAIL();
    } catch (const EVIVaTEFDECF& e) {
        EXPECT_STREQ(e.what(), "sem impressora");
    }
    falha.clear();
    // One question from each of the three cases. The operator sees the same text even when the
    // handler raised, while the exception that comes out carries the handler's own message.
    EXPECT_EQ(Filtrar({"ExibeMsg opmYesNo"}), (Lista{pergunta, pergunta, pergunta}));

    respostasInfo = {"abc"};
    try {
        tef.InfoECFAsDouble(TVIVaTEFDInfoECF::ineSubTotal);
        FAIL();
    } catch (const EVIVaTEFDErro& e) {
        EXPECT_STREQ(e.what(), "Erro na conversão do Valor Retornado de: OnInfoECF( ineSubTotal)");
    }
    // Unreadable text raises unless a default is passed, in which case the default is returned.
    // Comma and point both serve as decimal mark, outer spaces are ignored, and 12,345 is rounded
    // to 12.35.
    respostasInfo = {"abc", " 12,345 ", "7.5"};
    EXPECT_EQ(tef.InfoECFAsDouble(TVIVaTEFDInfoECF::ineTotalAPagar, 0), Currency());
    EXPECT_EQ(tef.InfoECFAsDouble(TVIVaTEFDInfoECF::ineSubTotal), Valor("12.35"));
    EXPECT_EQ(tef.InfoECFAsDouble(TVIVaTEFDInfoECF::ineSubTotal), Valor("7.5"));
}

TEST_F(TEFD, PrinterWrappersRaiseWithTheirMessages) {
    auto erro = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const EVIVaTEFDECF& e) {
            return std::string(e.what());
        }
        return std::string("ok");
    };
    falhasECF = {Ecf::opeFechaCupom};
    EXPECT_EQ(erro([&] { tef.ComandarECF(Ecf::opeFechaCupom); }),
              "Erro ao executar Operação: [opeFechaCupom]");
    // This handler leaves the result untouched, which must be reported as not handled and kept
    // apart from the 0 of an operation that was tried and failed.
    tef.OnComandaECF = [](Ecf, TVIVaTEFDResp&, int&) {};
    EXPECT_EQ(erro([&] { tef.ComandarECF(Ecf::opePulaLinhas); }),
              "Operação [opePulaLinhas] não tratada em \"OnComandaECF\"");
    tef.OnComandaECFPagamento = nullptr;
    EXPECT_EQ(erro([&] { tef.ECFPagamento("01", Valor("1")); }), "\"OnComandaECFPagamento\" não tratada");
    tef.OnComandaECFAbreVinculado = [](const std::string&, const std::string&, const Currency&, int& r) {
        r = 0;
    };
    EXPECT_EQ(erro([&] { tef.ECFAbreVinculado("1", "01", Valor("1")); }),
              "Erro ao executar \"OnComandaECFAbreVinculado\"");
    tef.OnComandaECFImprimeVia = [](TVIVaTEFDTipoRelatorio, int, const Lista&, int&) {};
    EXPECT_EQ(erro([&] { tef.ECFImprimeVia(TVIVaTEFDTipoRelatorio::trGerencial, 1, {"x"}); }),
              "\"OnComandaECFImprimeVia\" não tratado");
    tef.OnComandaECFSubtotaliza = [](const Currency&, int& r) { r = 0; };
    EXPECT_EQ(erro([&] { tef.ECFSubtotaliza(Valor("-2")); }), "Erro ao executar \"OnComandaECFSubtotaliza\"");
}

TEST_F(TEFD, MessagesMinimumTimeAndKeyboardAroundQuestions) {
    tef.DoExibeMsg(Msg::opmExibirMsgOperador, "Aguarde", true);
    const int64_t antes = relogio.TotalDormido();
    tef.DoExibeMsg(Msg::opmRemoverMsgOperador, "");
    EXPECT_GE(relogio.TotalDormido() - antes, 5000);
    const int64_t depois = relogio.TotalDormido();
    // Minimum times are kept separately for customer and operator, so the operator message that
    // follows does not wait for this one.
    tef.DoExibeMsg(Msg::opmExibirMsgCliente, "Cliente", true);
    tef.DoExibeMsg(Msg::opmExibirMsgOperador, "Outro");  // the operator's time was not kept
    EXPECT_EQ(relogio.TotalDormido(), depois);

    eventos.clear();
    // Starts as true so that the check below also fails if the handler is not called.
    bool bloqueadoNaMensagem = true;
    tef.OnExibeMsg = [&](Msg, const std::string&, TModalResult& r) {
        bloqueadoNaMensagem = tef.TecladoBloqueado();
        r = mrYes;
    };
    tef.BloquearMouseTeclado(true);
    EXPECT_EQ(tef.DoExibeMsg(Msg::opmYesNo, "?"), mrYes);
    EXPECT_FALSE(bloqueadoNaMensagem);
    EXPECT_TRUE(tef.TecladoBloqueado());
    // The first lock comes from the test. The question then restores the focus, unlocks and clears
    // the keyboard so the operator can answer, and locks again afterwards.
    EXPECT_EQ(eventos, (Lista{"Bloqueia SIM", "Foco", "Bloqueia NAO", "Limpa", "Bloqueia SIM"}));
}

// Two cards of one sale under two payment indexes: the sale is walked to
// its end, each card's coupon printed and both confirmed.
TEST_F(TEFD, TwoCardsTwoGroupsExactVoucherSequence) {
    DuasVendas();
    tef.ImprimirTransacoesPendentes();
    // The payments bring the subtotal from 30 to 0 and only then is the sale coupon closed, before
    // any linked one opens. Line feed and tear-off message follow each copy except the very last,
    // as nothing more will be printed on that paper.
    const Lista esperado = {
        "InfoECF ineEstadoECF",
        "Bloqueia SIM",
        "InfoECF ineEstadoECF",
        "InfoECF ineSubTotal",
        "Pagamento 01 10,00",
        "InfoECF ineSubTotal",
        "Pagamento 02 20,00",
        "InfoECF ineSubTotal",
        "ComandaECF opeFechaCupom",
        "InfoECF ineEstadoECF",
        "InfoECF ineEstadoECF",
        "Bloqueia SIM",
        "AbreVinculado 123 01 10,00",
        "ImprimeVia trVinculado 1 CARTAO 1",
        "ComandaECF opePulaLinhas",
        "Foco",
        "ExibeMsg opmDestaqueVia Destaque a 1ª Via",
        "ImprimeVia trVinculado 2 CARTAO 1",
        "ComandaECF opePulaLinhas",
        "Foco",
        "ExibeMsg opmDestaqueVia Destaque a 2ª Via",
        "ComandaECF opeFechaVinculado",
        "AbreVinculado 123 02 20,00",
        "ImprimeVia trVinculado 1 CARTAO 2",
        "ComandaECF opePulaLinhas",
        "Foco",
        "ExibeMsg opmDestaqueVia Destaque a 1ª Via",
        "ImprimeVia trVinculado 2 CARTAO 2",
        "ComandaECF opeFechaVinculado",
        "Bloqueia NAO",
        "Limpa",
    };
    EXPECT_EQ(eventos, esperado);
    EXPECT_EQ(Transacoes(), (Lista{"CNF 11", "CNF 22"}));
    EXPECT_TRUE(tef.RespostasPendentes().Empty());
    EXPECT_TRUE(Backups().empty());
    EXPECT_FALSE(ArquivoExiste(ger.ArqResp));
}

TEST_F(TEFD, ChequeInReportModeAndSharedCoupon) {
    tef.Inicializar(TVIVaTEFDTipo::gpTefDial);
    tef.SetNumVias(1);
    // The first two share index and order, so one coupon is opened for 10 + 20 = 30,00 and holds
    // both receipts. The third, with order 999, is printed in the management report after that
    // coupon is closed.
    Pendente("01", 1, "10", {"A"}, {"a"}, "1");
    Pendente("01", 1, "20", {"B"}, {"b"}, "2");
    Pendente("02", 999, "5", {"C"}, {"c"}, "3");
    tef.ImprimirTransacoesPendentes();
    EXPECT_EQ(
        Filtrar({"AbreVinculado", "ImprimeVia", "ComandaECF"}),
        (Lista{"AbreVinculado 123 01 30,00", "ImprimeVia trVinculado 1 A", "ComandaECF opePulaLinhas",
               "ImprimeVia trVinculado 1 B", "ComandaECF opePulaLinhas", "ComandaECF opeFechaVinculado",
               "ComandaECF opeAbreGerencial", "ImprimeVia trGerencial 1 C", "ComandaECF opeFechaGerencial"}));
    EXPECT_EQ(Transacoes(), (Lista{"CNF 1", "CNF 2", "CNF 3"}));
}

TEST_F(TEFD, UnregisteredPaymentsUnderTwoIndexesPrintOnceEach) {
    tef.Inicializar(TVIVaTEFDTipo::gpTefDial);
    tef.SetNumVias(1);
    // Both have order 0, so the index alone must separate them: two coupons, each with its own
    // value and receipt.
    Pendente("01", 0, "10", {"A"}, {"a"}, "1");
    Pendente("02", 0, "20", {"B"}, {"b"}, "2");
    tef.ImprimirTransacoesPendentes();
    EXPECT_EQ(
        Filtrar({"AbreVinculado", "ImprimeVia", "ComandaECF opeFecha"}),
        (Lista{"AbreVinculado 123 01 10,00", "ImprimeVia trVinculado 1 A", "ComandaECF opeFechaVinculado",
               "AbreVinculado 123 02 20,00", "ImprimeVia trVinculado 1 B", "ComandaECF opeFechaVinculado"}));
}

TEST_F(TEFD, CopiesFollowTheImagesAndTextsWithoutReceipt) {
    tef.Inicializar(TVIVaTEFDTipo::gpTefDial);
    // The second copy has no image, so a single copy is printed.
    Pendente("01", 1, "10", {"A"}, {}, "1");
    // An empty first image means no receipt at all, even though the second one has text: "b" is
    // not printed. The two special texts are shown instead in one message, split by a blank line,
    // and the 20 still counts in the coupon's 30,00.
    TVIVaTEFDResp& semVia = Pendente("01", 1, "20", {}, {"b"}, "2");
    semVia.TextoEspecialOperador = "Operador";
    semVia.TextoEspecialCliente = "Cliente";
    tef.ImprimirTransacoesPendentes();
    EXPECT_EQ(Filtrar({"AbreVinculado", "ImprimeVia", "ExibeMsg"}),
              (Lista{"AbreVinculado 123 01 30,00", "ImprimeVia trVinculado 1 A",
                     "ExibeMsg opmDestaqueVia Destaque a 1ª Via", "ExibeMsg opmOK Operador\r\n\r\nCliente"}));
}

TEST_F(TEFD, PrintFailureAnsweredYesPrintsEverythingInOneReport) {
    DuasVendas();
    respostas = {mrYes};
    // The retry does not resume at the failed copy. The open coupon is closed and all four copies,
    // the first card's included, go into a single management report.
    falharVia = 3;  // the first copy of the second card
    tef.ImprimirTransacoesPendentes();
    EXPECT_EQ(
        Filtrar({"AbreVinculado", "ImprimeVia", "ComandaECF opeFecha", "ComandaECF opeAbre",
                 "ExibeMsg opmYesNo"}),
        (Lista{"ComandaECF opeFechaCupom", "AbreVinculado 123 01 10,00", "ImprimeVia trVinculado 1 CARTAO 1",
               "ImprimeVia trVinculado 2 CARTAO 1", "ComandaECF opeFechaVinculado",
               "AbreVinculado 123 02 20,00", "ImprimeVia trVinculado 1 CARTAO 2",
               "ExibeMsg opmYesNo Erro na impressão.\r\nDeseja tentar novamente ?",
               "ComandaECF opeFechaVinculado", "ComandaECF opeAbreGerencial",
               "ImprimeVia trGerencial 1 CARTAO 1", "ImprimeVia trGerencial 2 CARTAO 1",
               "ImprimeVia trGerencial 1 CARTAO 2", "ImprimeVia trGerencial 2 CARTAO 2",
               "ComandaECF opeFechaGerencial"}));
    EXPECT_EQ(Transacoes(), (Lista{"CNF 11", "CNF 22"}));
    EXPECT_TRUE(Backups().empty());
}

TEST_F(TEFD, PrintFailureAnsweredNoCancelsAndUndoesAll) {
    DuasVendas();
    ASSERT_EQ(Backups(), (Lista{"VIVa_TEF_DIAL_001.tef", "VIVa_TEF_DIAL_002.tef"}));
    tef.TEFDial()->Habilitado = true;
    // No answer is scripted, so the retry question gets mrNo. The sale coupon is cancelled and
    // both cards are undone with NCN, including the second, whose receipt was not reached.
    falharVia = 1;
    tef.ImprimirTransacoesPendentes();
    EXPECT_EQ(Filtrar({"ComandaECF opeCancelaCupom"}), Lista{"ComandaECF opeCancelaCupom"});
    EXPECT_EQ(Transacoes(), (Lista{"NCN 11", "NCN 22"}));
    EXPECT_TRUE(tef.RespostasPendentes().Empty());
    EXPECT_TRUE(Backups().empty());
    EXPECT_FALSE(ArquivoExiste(ger.ArqResp));
}

TEST_F(TEFD, ConfirmedBeforeReceiptsStaysConfirmedWhenPrintingFails) {
    tef.SetConfirmarAntesDosComprovantes(true);
    DuasVendas();
    // The confirmations have already been sent when the first copy fails, so refusing the retry
    // must send no NCN and leave the sale coupon standing.
    falharVia = 1;
    tef.ImprimirTransacoesPendentes();
    EXPECT_EQ(Transacoes(), (Lista{"CNF 11", "CNF 22"}));
    EXPECT_TRUE(Filtrar({"ComandaECF opeCancelaCupom"}).empty());
    EXPECT_TRUE(tef.RespostasPendentes().Empty());
    EXPECT_TRUE(Backups().empty());
    EXPECT_FALSE(ArquivoExiste(ger.ArqResp));
}

TEST_F(TEFD, ConfirmationThatKeepsFailingLeavesItsFiles) {
    DuasVendas();
    estado = 'L';
    // The manager gives no status for NSU 11, so its confirmation is sent three times before the
    // operator is asked, and the default mrNo ends the attempts. The second card is still
    // confirmed. The first one's backup file stays on disk although the pending list is emptied.
    ger.NSUsSemStatus = {"11"};
    tef.ConfirmarTransacoesPendentes(true);
    EXPECT_EQ(Transacoes(), (Lista{"CNF 11", "CNF 11", "CNF 11", "CNF 22"}));
    EXPECT_EQ(Filtrar({"ExibeMsg opmYesNo"}), Lista{"ExibeMsg opmYesNo O gerenciador padrão TEF_DIAL não "
                                                    "está ativo !\r\n\r\nDeseja tentar novamente ?"});
    EXPECT_EQ(Backups(), Lista{"VIVa_TEF_DIAL_001.tef"});
    EXPECT_TRUE(tef.RespostasPendentes().Empty());
}

TEST_F(TEFD, FinalizarCupomWalksANonFiscalReceipt) {
    tef.Inicializar(TVIVaTEFDTipo::gpTefDial);
    Pendente("01", 0, "10", {"A"}, {}, "1");
    estado = 'N';
    // The printer refuses to subtotal. The walk must go on to read the subtotal, without a message
    // to the operator.
    falhasECF = {Ecf::opeSubTotalizaCupom};
    // Registering a payment without this handler raises, so reaching the end proves that a receipt
    // in state 'N' is closed without one.
    tef.OnComandaECFPagamento = nullptr;
    // The first reading still shows 10 to pay, so the state is asked again. The second shows 0,
    // which lets the receipt be closed and the state return to 'L'.
    subtotais = {Valor("10"), Valor("0")};
    tef.FinalizarCupom();
    EXPECT_EQ(Filtrar({"InfoECF", "ComandaECF"}),
              (Lista{"InfoECF ineEstadoECF", "ComandaECF opeSubTotalizaCupom", "InfoECF ineEstadoECF",
                     "InfoECF ineSubTotal", "InfoECF ineEstadoECF", "InfoECF ineSubTotal",
                     "ComandaECF opeFechaCupom", "InfoECF ineEstadoECF"}));
    EXPECT_TRUE(Filtrar({"ExibeMsg"}).empty());
    // Finalising closes the receipt but neither prints nor confirms the card, whose response is
    // still pending.
    EXPECT_EQ(tef.RespostasPendentes().Count(), 1);
    EXPECT_FALSE(tef.TecladoBloqueado());
}

}  // namespace
}  // namespace pdv
