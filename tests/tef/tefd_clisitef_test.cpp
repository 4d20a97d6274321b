// The interactive card library's client against the simulated library: the
// dialogue's buffer passing and commands, function starts, configuration,
// finalisation, the response's mapping, a card sale through the component,
// and what card data never reaches the log or the backups.
#include "tef/tefd_clisitef.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/arquivos.h"
#include "tests/tef/tefd_biblioteca_apoio.h"

namespace pdv {
namespace {

using test::Lista;
using Msg = TVIVaTEFDOperacaoMensagem;

// Each test scripts the steps the simulated library will hand out, starts a function on the
// client, and compares the library's journal, the recorded events, the log and the backups with
// what is expected. A step is written as command, field kind, two lengths and text; the client
// receives it from one `Continua` call and sends its answer with the next. `Roteiro` also starts a
// fresh journal, so expectations cover only what followed it. The event handlers take their
// answers from queues and must be loaded before the function starts, since the whole dialogue runs
// inside that one call. Most tests begin with `Iniciar`, and those on configuration and loading
// control the start themselves.
class CliSiTef : public test::TEFBiblioteca {
  protected:
    CliSiTef() : TEFBiblioteca("PDV_SIM_CLISITEF") {
        cli = dynamic_cast<TVIVaTEFDCliSiTef*>(tef.TEFCliSiTef());
        Apontar(*cli, PDV_CLISITEF_SIMULADA);
        cli->ArqLOG = dir.str() + "/clisitef.log";
        cli->OnExibeMenu = [this](const std::string& titulo, const Lista& opcoes, int& item, bool& voltar) {
            eventos.push_back("Menu " + titulo + " " + JuntarTexto(opcoes, "|"));
            if (!escolhas.empty()) {
                item = escolhas.front();
                escolhas.pop_front();
            }
            // Asks to go back just once. If the flag stayed set, the menu would be offered and
            // refused again without end.
            if (voltarUmaVez) {
                voltar = true;
                voltarUmaVez = false;
            }
        };
        cli->OnObtemCampo = [this](const std::string& titulo, int, int, int tipo,
                                   TVIVaTEFDCliSiTefOperacaoCampo, std::string& resposta, bool& digitado,
                                   bool&) {
            // The answer is recorded before it is replaced, so the brackets show what the client
            // had prepared for the field.
            eventos.push_back("Campo " + std::to_string(tipo) + " " + titulo + " [" + resposta + "]");
            if (!digitados.empty()) {
                resposta = digitados.front();
                digitados.pop_front();
            }
            // The marker stands for an operator who gives up. The client must then send -1, though
            // the text itself still travels in the buffer.
            if (resposta == "<abandona>") digitado = false;
        };
    }

    void Iniciar(std::initializer_list<std::string> linhas = {}) {
        // The script has to exist before initialisation, because the result of the configuration
        // call is read from it too.
        Roteiro(linhas);
        tef.Inicializar(TVIVaTEFDTipo::gpCliSiTef);
        LimparDiario();
    }
    // The Continua value and buffer of each dialogue call.
    Lista Chamadas() const {
        Lista r;
        // Drops the buffer size, which is the same 20001 throughout, to keep the expected lists
        // short.
        for (const auto& l : Diario("Continua ")) r.push_back(SubstituirTexto(l, " Tamanho 20001", ""));
        return r;
    }
    std::string Log() const { return ArquivoExiste(cli->ArqLOG) ? LerArquivoTexto(cli->ArqLOG) : ""; }

    TVIVaTEFDCliSiTef* cli = nullptr;
    std::deque<int> escolhas;
    std::deque<std::string> digitados;
    bool voltarUmaVez = false;
};

TEST_F(CliSiTef, MenuAnswersTravelInTheNextCallsBuffer) {
    // Two steps take three calls: one fetches the title, one the menu, and the third carries the
    // answer. Item 1 sends "20", the code before the colon in the second option. Item -1 and item
    // 2, which is past the end of a two-line menu, both abandon with -1.
    struct Caso {
        int item;
        bool voltar;
        Lista chamadas;
    } casos[] = {
        {1, false, {"Continua 0 Buffer ", "Continua 0 Buffer ", "Continua 0 Buffer 20"}},
        {-1, false, {"Continua 0 Buffer ", "Continua 0 Buffer ", "Continua -1 Buffer "}},
        {2, false, {"Continua 0 Buffer ", "Continua 0 Buffer ", "Continua -1 Buffer "}},
        // Back one step: the title and the menu come again; then "10".
        {0,
         true,
         {"Continua 0 Buffer ", "Continua 0 Buffer ", "Continua 1 Buffer ", "Continua 0 Buffer ",
          "Continua 0 Buffer 10"}},
    };
    Iniciar();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.item);
        // The library's text is in Latin-1, where byte E9 is é; the menu event must receive it
        // converted, as "Crédito".
        Roteiro({"passo=4|0|0|0|Forma", "passo=21|0|0|0|10:Cr\\xE9dito;20:D\\xE9bito"});
        eventos.clear();
        escolhas = {c.item};
        voltarUmaVez = c.voltar;
        // Going back uses up the first queued answer, so the menu shown again needs a second one:
        // 0, the first option, which sends "10".
        if (c.voltar) escolhas.push_back(0);
        cli->ADM();
        EXPECT_EQ(Chamadas(), c.chamadas);
        EXPECT_EQ(Eventos("Menu ").front(), "Menu Forma 10:Crédito|20:Débito");
        const bool removeu =
            !Eventos("Msg opmRemoverMsgOperador").empty() && !Eventos("Msg opmRemoverMsgCliente").empty();
        // Operator and customer messages are removed when the menu is abandoned or stepped back
        // from, but not when an option is chosen.
        EXPECT_EQ(removeu, c.item != 1);
    }
    // Each answer is logged in the line before the call that carries it.
    const std::string log = Log();
    EXPECT_NE(log.find("Chamando: Continua = 0 Buffer = 20\r\n"), std::string::npos) << log;
}

TEST_F(CliSiTef, QuestionsFieldsAndMoney) {
    // Yes is sent as 0 and no as 1. Money is sent with two decimals and thousands separators, so
    // "12,5" becomes 12,50 and "1000,5" becomes 1.000,50. Steps without text get a default
    // question or prompt, and both "@" and "/n" in a message become line breaks.
    struct Caso {
        const char* passo;
        std::deque<bool> sims;
        std::string digitado;
        std::string chamada;  // the call after the step
        std::string evento;
    } casos[] = {
        {"passo=20|0|0|0|", {true}, "", "Continua 0 Buffer 0", "Msg opmYesNo CONFIRMA ?"},
        {"passo=20|0|0|0|Imprime?", {false}, "", "Continua 0 Buffer 1", "Msg opmYesNo Imprime?"},
        {"passo=30|500|1|10|Codigo",
         {},
         "<abandona>",
         "Continua -1 Buffer <abandona>",
         "Campo 500 Codigo []"},
        {"passo=34|504|1|10|Taxa", {}, "12,5", "Continua 0 Buffer 12,50", "Campo 504 Taxa []"},
        {"passo=34|504|1|10|Taxa", {}, "1000,5", "Continua 0 Buffer 1.000,50", "Campo 504 Taxa []"},
        {"passo=22|0|0|0|", {}, "", "Continua 0 Buffer ", "Msg opmOK PRESSIONE <ENTER>"},
        {"passo=3|0|0|0|Passe@o cartao/nagora",
         {},
         "",
         "Continua 0 Buffer ",
         "Msg opmExibirMsgOperador Passe\r\no cartao\r\nagora"},
    };
    Iniciar();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.passo);
        Roteiro({c.passo});
        eventos.clear();
        sims = c.sims;
        digitados.clear();
        // An empty `digitado` queues nothing, so the handler leaves the client's prepared answer
        // untouched.
        if (!c.digitado.empty()) digitados.push_back(c.digitado);
        cli->ADM();
        const Lista chamadas = Chamadas();
        // One call fetches the step and the other answers it; the second is the one compared.
        ASSERT_EQ(chamadas.size(), 2u);
        EXPECT_EQ(chamadas[1], c.chamada);
        EXPECT_NE(std::find(eventos.begin(), eventos.end(), c.evento), eventos.end())
            << JuntarTexto(eventos, "\n");
    }
}

TEST_F(CliSiTef, WaitingPointInterruptionAbandons) {
    Iniciar();
    // The second step must never be fetched: the interruption at command 23 makes the next call
    // carry -1, and the dialogue ends there.
    Roteiro({"passo=23|0|0|0|", "passo=1|0|0|0|Aguarde"});
    interromperEspera = true;
    EXPECT_FALSE(cli->ADM());
    EXPECT_EQ(Chamadas(), (Lista{"Continua 0 Buffer ", "Continua -1 Buffer "}));
    EXPECT_EQ(Eventos("Aguarda 23"), (Lista{"Aguarda 23 0"}));
}

TEST_F(CliSiTef, FunctionStartsWithRestrictionsDocumentAndValue) {
    Iniciar();
    // Ends the function at once with a refusal, so only its start is exercised and the call
    // returns false.
    Roteiro({"fim=-2"});
    EXPECT_FALSE(cli->CRT(Currency::FromString("12.34"), "01"));
    Roteiro({"fim=-2"});
    cli->Operador = "CAIXA1";
    cli->Restricoes = "[27]";
    cli->SetDocumentoFiscal("555");
    EXPECT_FALSE(cli->PRE(Currency::FromString("1000.5"), "999"));
    // Only the PRE start is listed, since the script written after the first sale cleared that
    // one's entry. The document is 555, as set on the client, and the "999" passed to PRE does not
    // appear.
    EXPECT_EQ(Diario("Inicia "), (Lista{"Inicia 115 1.000,50 555 20260115 100000 CAIXA1 [27]"}));
    // The first: "[10]" and the current time as the document.
    cli->Operador.clear();
    cli->Restricoes.clear();
    cli->SetDocumentoFiscal("");
    // Repeats the first sale with operator, restrictions and document emptied again, to show that
    // the defaults return once the properties are blank.
    Roteiro({"fim=-2"});
    cli->CRT(Currency::FromString("12.34"), "01");
    EXPECT_EQ(Diario("Inicia "), (Lista{"Inicia 0 12,34 100000 20260115 100000  [10]"}));
}

TEST_F(CliSiTef, ConfigurationParametersAndResults) {
    // The pin pad port property wins over an entry of the same name in the additional parameters:
    // "PortaPinPad=1" is replaced by 3 in its place and the other entry is kept after it.
    struct Parametros {
        Lista antes;
        std::string enviado;
    } parametros[] = {
        {{}, "[PortaPinPad=3]"},
        {{"PortaPinPad=1", "Outro=x"}, "[PortaPinPad=3;Outro=x]"},
    };
    for (const auto& p : parametros) {
        Roteiro({});
        cli->PortaPinPad = 3;
        cli->ParametrosAdicionais = p.antes;
        cli->Inicializar();
        EXPECT_EQ(Diario("Configura "), (Lista{"Configura    0 " + p.enviado}));
        // Without this the client would still count as initialised when the next case begins.
        cli->DesInicializar();
    }

    // Code 5 is accepted just like 0. The other codes listed raise their text and must leave the
    // client uninitialised.
    struct Resultado {
        int codigo;
        std::string erro;
    } resultados[] = {
        {0, ""},
        {5, ""},
        {1, "Endereço IP inválido ou não resolvido"},
        {8, "Não encontrou a CliSiTef ou ela está com problemas"},
        {10,
         "Erro de acesso na pasta CliSiTef (possível falta de permissão para escrita) \r\nou o PinPad não "
         "está "
         "devidamente configurado no arquivo CliSiTef.ini \r\nou parâmetros IdLoja e IdTerminal inválidos"},
        {13, "Caminho da DLL inválido (o caminho completo das bibliotecas está muito grande)."},
    };
    for (const auto& r : resultados) {
        SCOPED_TRACE(r.codigo);
        Roteiro({"configura=" + std::to_string(r.codigo)});
        EXPECT_EQ(Erro([&] { cli->Inicializar(); }), r.erro);
        EXPECT_EQ(cli->Inicializado(), r.erro.empty());
        cli->DesInicializar();
    }
}

TEST_F(CliSiTef, LoadErrorsAndDirectCalls) {
    EXPECT_EQ(Erro([&] { cli->DefineMensagemPermanentePinPad("OLA"); }), "CliSiTEF não inicializado");
    // This library lacks one of the functions looked up. A single missing one is enough to refuse
    // the start, and the message names both the function and the library's path.
    Apontar(*cli, PDV_CLISITEF_SIMULADA_INCOMPLETA);
    EXPECT_EQ(Erro([&] { cli->Inicializar(); }),
              std::string("Erro ao carregar a função:VerificaPresencaPinPad de: ") +
                  PDV_CLISITEF_SIMULADA_INCOMPLETA);
    EXPECT_FALSE(cli->Inicializado());
    // Resets the client after the failed load, before it is pointed at the complete library.
    cli->DesInicializar();

    Apontar(*cli, PDV_CLISITEF_SIMULADA);
    Iniciar({"mensagem=7", "pendentes=2", "codbarras=1", "codbarras_tipo=4", "presenca=1",
             "envia_rx=RESPOSTA  ", "envia_codigo=12"});
    cli->Operador = "OP";
    EXPECT_EQ(cli->DefineMensagemPermanentePinPad("OLA"), 7);
    EXPECT_EQ(cli->ObtemQuantidadeTransacoesPendentes(EncodeDate(2026, 1, 14), "123"), 2);
    int16_t tipo = 0;
    EXPECT_EQ(cli->ValidaCampoCodigoEmBarras("8969", tipo), 1);
    EXPECT_EQ(tipo, 4);
    EXPECT_TRUE(cli->VerificaPresencaPinPad());
    std::string rx;
    int16_t codigo = 0;
    // The return value 10 is the length of the scripted answer with its two trailing blanks, while
    // `rx` comes back trimmed to the eight letters. The journal shows 17 as the size sent, one
    // more than the 16 characters of the text.
    EXPECT_EQ(cli->EnviaRecebeSiTefDireto(1, 2, 3, "4111111111111111", rx, codigo, 30, "123", true), 10);
    EXPECT_EQ(rx, "RESPOSTA");
    EXPECT_EQ(codigo, 12);
    EXPECT_EQ(Diario(),
              (Lista{"MensagemPinPad OLA", "Pendentes 20260114 123", "CodigoEmBarras 8969", "PresencaPinPad",
                     "EnviaRecebe 1 2 3 4111111111111111 17 20001 30 123 20260115 100000 OP 1"}));
    // What is sent to the server may be card data: only its size is logged.
    const std::string log = Log();
    EXPECT_EQ(log.find("4111111111111111"), std::string::npos);
    EXPECT_NE(log.find("DadosTX:16 bytes"), std::string::npos);
    EXPECT_EQ(Erro([&] { cli->AtivarGP(); }), "CliSiTef não pode ser ativado localmente");
}

TEST_F(CliSiTef, ChequePreparedAnswersReachTheFields) {
    Iniciar();
    estado = 'V';
    Roteiro({"passo=30|501|0|1|Pessoa", "passo=30|517|0|40|Cheque", "fim=-2"});
    // The cheque field is built from these arguments, zero padded, after "0:": the last "1" gives
    // 001, then 341, 12 as 0012, a blank digit as 0, "123456-7" without its dash as 0001234567, 8,
    // cheque 12 as 000012, and a blank digit as 0.
    cli->CHQ(Currency::FromString("10"), "02", "", "", 'J', "", TDateTime(), "341", "12", "", "123456-7", "8",
             "12", "", "1");
    // Nothing is queued in `digitados`, so the prepared answers pass through the event unchanged.
    // Person 'J' is offered as 1.
    EXPECT_EQ(Eventos("Campo "),
              (Lista{"Campo 501 Pessoa [1]", "Campo 517 Cheque [0:00134100120000123456780000120]"}));
    EXPECT_EQ(Chamadas().back(), "Continua 0 Buffer 0:00134100120000123456780000120");
    EXPECT_EQ(Diario("Inicia ").front(), "Inicia 1 10,00 100000 20260115 100000  [15;25]");
    // Typed and prepared answers are logged masked.
    EXPECT_NE(Log().find("Buffer = " + std::string(31, '*') + "\r\n"), std::string::npos);
    EXPECT_EQ(Log().find("0:0013410012"), std::string::npos);
}

TEST_F(CliSiTef, FinalisationOncePerDocumentAndLibraryCancellation) {
    Iniciar();
    // Leaves two values in the response: 999888 under kind 134, quoted in the message further
    // down, and kind 110, which marks the cancellation.
    Roteiro({"passo=0|134|0|0|999888", "passo=0|110|0|0|1"});
    ASSERT_TRUE(cli->ADM());
    cli->FinalizarTransacao(true, "123");
    cli->FinalizarTransacao(true, "123");
    // "12" is the beginning of "123" but a different document, so it must still be sent: documents
    // already finalised are matched whole.
    cli->FinalizarTransacao(true, "12");
    EXPECT_EQ(Diario("Confirma "), (Lista{"Confirma 123 20260115 100000", "Confirma 12 20260115 100000"}));

    // Undoing after the library cancelled sends 1 and asks for the reprint.
    LimparDiario();
    eventos.clear();
    // With kind 110 present in the last response the library is told to confirm, not to undo, even
    // though the call asks for an undo.
    cli->NCN("", "", "", Currency(), "777");
    EXPECT_EQ(Diario(), (Lista{"Confirma 777 20260115 100000"}));
    EXPECT_EQ(
        Eventos("Msg opmOK"),
        (Lista{"Msg opmOK Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\n999888\r\n(Para Cielo "
               "utilizar os 6 últimos dígitos.)"}));

    // A plain undo tells by the printer's state.
    Roteiro({});
    // A new function starts with a new response, so the cancellation mark from the earlier one no
    // longer applies and the undo is really sent.
    ASSERT_TRUE(cli->ADM());
    eventos.clear();
    estado = 'V';
    cli->NCN("", "", "", Currency(), "321");
    EXPECT_EQ(Diario("Desfaz "), (Lista{"Desfaz 321 20260115 100000"}));
    EXPECT_EQ(Eventos("Msg opmOK"), (Lista{"Msg opmOK Transação não efetuada.\r\nFavor reter o Cupom"}));
}

TEST_F(CliSiTef, ResponseMappingAndInstalments) {
    TVIVaTEFDRespCliSiTef r;
    // The total is stored directly in the content in cents, 10000 being 100.00; the instalments
    // below are divided from it.
    r.Conteudo.GravaInformacao(899, 103, "10000");
    r.GravaInformacao(505, "3");
    r.GravaInformacao(134, "NSU77");
    r.GravaInformacao(105, "20260115101500");
    r.GravaInformacao(100, "0203");
    r.GravaInformacao(121, "LINHA 1\nLINHA 2\nLINHA 3");
    r.GravaInformacao(122, "VIA\nLOJA");
    // Byte E3 is ã in Latin-1. The content keeps it escaped as plain text, and only the mapped
    // property holds the converted letter.
    r.GravaInformacao(131, "Cart\xE3o");
    r.GravaInformacao(141, "A");
    // A repeated kind is added beside the first and does not overwrite it: "B" is read back at
    // sequence 2.
    r.GravaInformacao(141, "B");
    // Must come after all the values are stored, since the properties are filled from the content
    // as it stands at this moment.
    r.ConteudoToProperty();
    EXPECT_EQ(r.ImagemComprovante1aVia, (Lista{"LINHA 1", "LINHA 2", "LINHA 3"}));
    // Counts the three lines of the customer's copy, not the two of the shop's copy in kind 122.
    EXPECT_EQ(r.QtdLinhasComprovante, 3);
    EXPECT_EQ(r.Instituicao, "Cartão");
    EXPECT_EQ(r.Conteudo.LeInformacao(131, 0).AsString(), "Cart\\xE3o");
    EXPECT_EQ(r.Conteudo.LeInformacao(141, 2).AsString(), "B");
    EXPECT_TRUE(r.Credito);
    EXPECT_EQ(r.TipoOperacao, TVIVaTEFDRespTipoOperacao::opParcelado);
    EXPECT_EQ(r.ParceladoPor, TVIVaTEFDRespParceladoPor::parcADM);
    ASSERT_EQ(r.Parcelas.Count(), 3);
    // 100.00 in three parts leaves a cent over, and the last instalment takes it: 33.33 + 33.33 +
    // 33.34.
    const char* valores[] = {"33.33", "33.33", "33.34"};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(r.Parcelas[n].ValorParcela, Currency::FromString(valores[n]));
        // Due dates run in steps of 30 days, not months, from the transaction's own time in kind
        // 105: 14 February, 16 March and 15 April 2026, all at 10:15.
        EXPECT_EQ(r.Parcelas[n].VencimentoParcela,
                  IncDay(EncodeDateTime(2026, 1, 15, 10, 15, 0), 30 * (n + 1)));
        EXPECT_EQ(r.Parcelas[n].NSUParcela, "NSU77");
    }
}

TEST_F(CliSiTef, CardSaleThroughTheComponentConfirmsOncePerDocument) {
    Iniciar();
    estado = 'V';
    // Two cards of 10 pay this total, both on document 123, which is what makes the single
    // confirmation below meaningful.
    subTotal = Currency(20);
    const std::string aprovada = "passo=0|121|0|0|CUPOM CLIENTE\\nLINHA 2";
    for (const char* nsu : {"111", "222"}) {
        Roteiro({aprovada, "passo=0|122|0|0|CUPOM LOJA", std::string("passo=0|134|0|0|") + nsu,
                 "passo=0|105|0|0|20260115100000"});
        ASSERT_TRUE(tef.CRT(Currency::FromString("10"), "01", "123"));
    }
    ASSERT_EQ(tef.RespostasPendentes().Count(), 2);
    EXPECT_EQ(tef.RespostasPendentes()[1].NSU, "222");
    EXPECT_EQ(tef.RespostasPendentes()[1].ImagemComprovante1aVia, (Lista{"CUPOM CLIENTE", "LINHA 2"}));
    EXPECT_EQ(Backups().size(), 2u);
    // Approval alone confirms nothing. Until the receipts are printed, both sales exist only as
    // pending responses and backups.
    EXPECT_TRUE(Diario("Confirma ").empty());

    eventos.clear();
    tef.ImprimirTransacoesPendentes();
    EXPECT_EQ(Eventos("Via 1"), (Lista{"Via 1 CUPOM CLIENTE|LINHA 2", "Via 1 CUPOM CLIENTE|LINHA 2"}));
    // Both receipts are printed, but the library is confirmed by document and not by card, so 123
    // is sent once.
    EXPECT_EQ(Diario("Confirma "), (Lista{"Confirma 123 20260115 100000"}));
    EXPECT_TRUE(Diario("Desfaz ").empty());
    EXPECT_TRUE(Backups().empty());

    // An abandoned sale undoes its card.
    estado = 'V';
    subTotal = Currency(10);
    Roteiro({aprovada, "passo=0|134|0|0|333"});
    ASSERT_TRUE(tef.CRT(Currency::FromString("10"), "01", "124"));
    // Cancelling takes the other path: the pending card is undone under its document, with no
    // confirmation, and its backup is removed too.
    tef.CancelarTransacoesPendentes();
    EXPECT_EQ(Diario("Desfaz "), (Lista{"Desfaz 124 20260115 100000"}));
    EXPECT_TRUE(Diario("Confirma ").empty());
    EXPECT_TRUE(Backups().empty());
}

TEST_F(CliSiTef, CardDataStaysOutOfTheLogAndTheBackups) {
    Iniciar();
    // Debug logging is switched on because the secrets must stay out of the log at that level of
    // detail as well.
    cli->LogDebug = true;
    estado = 'V';
    // Covers both sources of card data: kinds 512 and 513 are typed by the operator, while 1002
    // and 1003 are delivered by the library.
    Roteiro({"passo=30|512|13|19|Digite o cartao", "passo=30|513|4|4|Validade", "passo=0|1002|0|0|1228",
             "passo=0|1003|0|0|FULANO DE TAL", "passo=0|134|0|0|444", "passo=0|121|0|0|CUPOM"});
    digitados = {"4111111111111111", "0931"};
    ASSERT_TRUE(tef.CRT(Currency::FromString("10"), "01", "123"));
    // The library must still receive the real number; masking applies only to what is written to
    // disk.
    EXPECT_EQ(Chamadas()[1], "Continua 0 Buffer 4111111111111111");

    const Lista backups = Backups();
    ASSERT_EQ(backups.size(), 1u);
    const std::string backup = LerArquivoTexto(backups[0]);
    const std::string log = Log();
    for (const char* segredo : {"4111111111111111", "0931", "1228", "FULANO"}) {
        EXPECT_EQ(log.find(segredo), std::string::npos) << segredo << "\n" << log;
        EXPECT_EQ(backup.find(segredo), std::string::npos) << segredo;
    }
    // Shows that the backup does hold the transaction's number, so the absence of the secrets
    // above is not due to an empty file.
    EXPECT_NE(backup.find("134-000 = 444"), std::string::npos);
    // Typed kinds the response does not read are not kept.
    EXPECT_EQ(cli->Resp().Conteudo.LeInformacao(512, 0).AsString(), " ");
    // The holder's name stays available in memory to the rest of the sale, although neither the
    // log nor the backup contains it.
    EXPECT_EQ(cli->Resp().NFCeSAT.DonoCartao, "FULANO DE TAL");
}

}  // namespace
}  // namespace pdv
