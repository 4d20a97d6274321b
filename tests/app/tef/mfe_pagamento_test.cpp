// The MF-e card payments: the record over TB_MFE_PAGAMENTO, the POS and TEF
// flows and the fiscal answers against the simulated Integrador, and the
// Integrador's liveness check.
#include "app/core/tef/mfe_pagamento.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/log.h"
#include "platform/relogio.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/mensagens_roteiro.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/support/integrador_simulado.h"

namespace pdv {
namespace {

using namespace test;

TEST(MFeRotinas, EstabelecimentoOrigemECDATA) {
    // The establishment is the five digits from the ninth on: 27418596 is skipped, and 00010 is
    // taken from the remaining 000109.
    EXPECT_EQ(GetMFeEstabelecimento("27418596000109"), "00010");
    // The number is filled with zeros to three digits and then with a blank to four places, so 1
    // gives " 001" and 1234 leaves no room for a blank.
    EXPECT_EQ(GetMFEOrigPagamento(1), "PDV_ 001");
    EXPECT_EQ(GetMFEOrigPagamento(12), "PDV_ 012");
    EXPECT_EQ(GetMFEOrigPagamento(1234), "PDV_1234");
    // The text is cut between "]]" and ">", the first section is closed and a second one opened.
    // Neither section then contains the end mark, and a reader joins them back into "a]]>b".
    EXPECT_EQ(ImpressaoFiscalEmCDATA("a]]>b"), "<![CDATA[a]]]]><![CDATA[>b]]>");
    EXPECT_EQ(ImpressaoFiscalEmCDATA("linha"), "<![CDATA[linha]]>");
}

// Dialogs answered by the test.
struct TDialogosTeste : IMFeDialogosPOS {
    // The terminal the operator would pick; an empty SerialPOS stands for no choice made.
    TPOSR pos;
    bool aprovado = true;
    // Left empty, the typing dialog returns a default record. digitacoes counts how often it was
    // opened, so a test can tell whether the module asked for typed data.
    std::optional<TPOSDigitado> digitado;
    int digitacoes = 0;
    TPOSR SelecionarPOS() override { return pos; }
    bool AguardarPOS(const std::string&, const std::string&, const Currency&) override { return aprovado; }
    TPOSDigitado ShowDigitacaoPOS(const Currency&) override {
        ++digitacoes;
        return digitado.value_or(TPOSDigitado{});
    }
};

// Approves or refuses at the test's word and counts the calls in crts; the other operations do
// nothing, since these tests look at what is recorded after the card's answer.
struct TTefTeste : ITefPagamento {
    bool aprovar = true;
    int crts = 0;
    TVIVaTEFDTipo ModeloTEF() override { return TVIVaTEFDTipo::gpTefDial; }
    void SetEstadoSimuladoEcf(TEstadoEcfSimulado) override {}
    bool CRT(const Currency&, const std::string&, const std::string&, int) override {
        ++crts;
        return aprovar;
    }
    void CancelarTransacoesPendentes() override {}
    void ImprimirTEF() override {}
};

// The client integ and the simulated Integrador exchange commands as files: what one writes to the
// input folder the other answers in the output folder. Both ends must therefore name the same two
// folders, which SetUp() arranges.
class MFePagamentoTeste : public ::testing::Test {
  protected:
    void SetUp() override {
        db.LoadSchema();
        integ.SetPastaInput(sim.Entrada());
        integ.SetPastaOutput(sim.Saida());
        dialogos.pos.Descricao = "POS 1";
        dialogos.pos.SerialPOS = "SERIE-1";
        dialogos.pos.Estabelecimento = "MERCH";
        dialogos.pos.ChaveRequisicao = "REQ";
        dialogos.pos.IdAquirente = 7;
    }
    // The argument is a plain SQL condition, and the default "1 = 1" counts the whole table.
    int Linhas(const std::string& onde = "1 = 1") {
        return std::stoi(db.Scalar("select count(*) from TB_MFE_PAGAMENTO where " + onde));
    }

    TestDatabase db;
    TConexaoTeste conexao{db};
    TIntegradorSimulado sim{{}};
    TVIVaIntegrador integ;
    TMensagensRoteiro mensagens;
    TDialogosTeste dialogos;
    TTefTeste tef;
    TContextoMFe contexto{std::string(kChaveTesteValidador), "27418596000109", 1};
    // The context comes from a function that returns the member contexto as it stands at the call.
    // A test can therefore change the key or a switch after mfe has been built.
    TMFePagamentos mfe{conexao, integ, mensagens, dialogos, tef, [this] { return contexto; }};
    TFormaPagamentoRecord forma;
};

TEST_F(MFePagamentoTeste, RegistroGravadoELido) {
    TMFEPagamentoR r;
    r.IDPAGAMENTO = 15;
    r.CFE_SERIE = 1;
    r.CFE_NUMERO = 99;
    r.NSU = "N1";
    r.VALORPAGAMENTO = Currency::FromString("49.9");
    r.TIPO = "VISA";
    r.Gravar(conexao);
    TMFEPagamentoR lido;
    lido.GetByID(conexao, "15");
    EXPECT_EQ(lido.CFE_NUMERO, 99);
    EXPECT_EQ(lido.VALORPAGAMENTO, Currency::FromString("49.9"));
    lido.GetByCFe(conexao, 1, 99);
    EXPECT_EQ(lido.TIPO, "VISA");
    // An answer id that was never set is stored as a database null and not as an empty text; null
    // is what marks a payment as still waiting for its fiscal answer.
    EXPECT_EQ(db.Scalar("select ifnull(ID_RESPOSTA_FISCAL, 'nulo') from TB_MFE_PAGAMENTO"), "nulo");
    try {
        lido.GetByID(conexao, "16");
        // Reached only if no exception came, so that a silent miss fails the test.
        ADD_FAILURE();
    } catch (const EMFePagamento& e) {
        EXPECT_STREQ(e.what(), "Pagamento MFe de número \"16\" não encontrado!");
    }
    try {
        lido.GetByCFe(conexao, 1, 98);
        ADD_FAILURE();
    } catch (const EMFePagamento& e) {
        // The message pads the series to three digits and the number to nine, so 1 and 98 appear
        // as 001 and 000000098.
        EXPECT_STREQ(e.what(), "Pagamento MFe não encontrado para o cupom informado (001, 000000098)!");
    }
}

TEST_F(MFePagamentoTeste, PagamentoNoPOS) {
    Currency valor(50);
    mfe.PagamentoPOS(forma, valor, 1, 10, Currency(80));
    // The amount is passed by reference and may come back changed; here the Integrador confirms
    // the same 50.
    EXPECT_EQ(valor, Currency(50));
    TMFEPagamentoR r;
    r.GetByCFe(conexao, 1, 10);
    EXPECT_EQ(r.IDPAGAMENTO, 1);
    EXPECT_EQ(r.ID_ADQUIRENTE, 7);
    // The row goes back to what the validator reported: the queue number, the BIN and the codes
    // come from the simulator, while the acquirer 7 comes from the chosen terminal.
    EXPECT_EQ(r.STATUSPAGAMENTO, "EnviadoAoValidador");
    EXPECT_EQ(r.VALORPAGAMENTO, Currency(50));
    EXPECT_EQ(r.IDFILA, 1);
    EXPECT_EQ(r.BIN, "411111");
    EXPECT_EQ(r.NSU, "CP1");
    EXPECT_EQ(r.CODIGOPAGAMENTO, "CP1");
    EXPECT_EQ(r.MFE_CODIGO, "AP");
    EXPECT_EQ(mensagens.Vistas.size(), 1u);
    // The validator supplied the card's data, so the operator was not asked to type them.
    EXPECT_EQ(dialogos.digitacoes, 0);
}

TEST_F(MFePagamentoTeste, PagamentoNoPOSRecusas) {
    struct Caso {
        std::string nome, controle, erro;
        std::function<void()> preparar;
    };
    // Each case spoils one thing: the terminal, the operator's approval, the returned amount or
    // the validator key. The amount case returns 50.10 for a payment of 50.00, and a larger amount
    // is refused, not adjusted.
    const Caso casos[] = {
        {"sem POS", "", "POS não foi selecionado, não é possível continuar com está forma de pgamento!",
         [&] { dialogos.pos.SerialPOS.clear(); }},
        {"cancelado", "", "Pagamento em POS cancelado pelo usuário", [&] { dialogos.aprovado = false; }},
        {"valor maior", "valor_pagamento=50.10\n",
         "Valor retornado pelo integrador \"50,10\" difere do valor informado no aplicativo \"50,00\", não é "
         "possível continuar!",
         [] {}},
        {"chave errada", "", "Chave de acesso do validador inválida",
         [&] { contexto.ChaveAcessoValidador = "outra"; }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share one fixture, so these settings are restored on each pass and preparar
        // runs afterwards; otherwise the fault of one case would decide the next.
        dialogos.pos.SerialPOS = "SERIE-1";
        dialogos.aprovado = true;
        contexto.ChaveAcessoValidador = std::string(kChaveTesteValidador);
        sim.Controle(c.controle);
        c.preparar();
        Currency valor(50);
        try {
            mfe.PagamentoPOS(forma, valor, 1, 11, Currency(80));
            ADD_FAILURE();
        } catch (const EMFePagamento& e) {
            EXPECT_EQ(e.what(), c.erro);
        }
        // A refusal at whatever step must leave no row behind, or a later fiscal answer would be
        // sent for a payment that did not take place.
        EXPECT_EQ(Linhas(), 0);
    }
}

TEST_F(MFePagamentoTeste, ValorMenorEDigitacao) {
    sim.Controle("valor_pagamento=49.90\n");
    Currency valor(50);
    mfe.PagamentoPOS(forma, valor, 1, 12, Currency(80));
    // A smaller amount is accepted, unlike the larger one in the refusals: 49.90 replaces the 50
    // in the caller's variable, so the rest can still be charged, and the same value goes into the
    // row.
    EXPECT_EQ(valor, Currency::FromString("49.9"));
    EXPECT_EQ(db.Scalar("select VALORPAGAMENTO from TB_MFE_PAGAMENTO where CFE_NUMERO = 12"), "49.90");

    // With a queue number of zero the validator has no card data to give, and the module falls
    // back on the typing dialog.
    sim.Controle("fila_zero=1\n");
    TPOSDigitado d;
    d.Tipo = "MASTERCARD";
    d.InstituicaoFinanceira = "ADQ";
    d.ValorPagamento = Currency(30);
    d.CodigoPagamento = "NSU77";
    d.CodigoAutorizacao = "AUT9";
    dialogos.digitado = d;
    Currency v2(30);
    mfe.PagamentoPOS(forma, v2, 1, 13, Currency(80));
    EXPECT_EQ(dialogos.digitacoes, 1);
    TMFEPagamentoR r;
    r.GetByCFe(conexao, 1, 13);
    EXPECT_EQ(r.NSU, "NSU77");
    // The one code typed by the operator fills both the NSU and the payment code.
    EXPECT_EQ(r.CODIGOPAGAMENTO, "NSU77");
    EXPECT_EQ(r.TIPO, "MASTERCARD");
    EXPECT_EQ(r.CODIGOAUTORIZACAO, "AUT9");
}

TEST_F(MFePagamentoTeste, PagamentoTEFComOMFe) {
    TVIVaTEFDResp resp;
    resp.NSU = "123456";
    resp.CodigoAutorizacaoTransacao = "A1";
    resp.Bin = "522222";
    resp.NomeAdministradora = "REDE X";
    resp.QtdParcelas = 2;
    resp.ValorOriginal = Currency(20);
    resp.Rede = "VISA";
    // The module asks for the last TEF answer through this function and gets a pointer to the
    // local resp, which has to stay alive while payments run.
    mfe.UltimaRespostaTEF = [&]() -> const TVIVaTEFDResp* { return &resp; };
    mfe.NovoGUID = [] { return std::string("{GUID}"); };
    mfe.PagamentoTEF(forma, Currency(20), 1, 20, Currency(20));
    EXPECT_EQ(tef.crts, 1);
    TMFEPagamentoR r;
    r.GetByCFe(conexao, 1, 20);
    EXPECT_EQ(r.NSU, "123456");
    EXPECT_EQ(r.CODIGOPAGAMENTO, "123456");
    EXPECT_EQ(r.CODIGOAUTORIZACAO, "A1");
    EXPECT_EQ(r.INSTITUICAOFINANCEIRA, "REDE X");
    EXPECT_EQ(r.PARCELAS, 2);
    EXPECT_EQ(r.TIPO, "VISA");
    // This payment did not pass through the validator's queue, so its own id takes the place of
    // the queue number; with no POS chosen, the acquirer is 0.
    EXPECT_EQ(r.IDFILA, r.IDPAGAMENTO);
    EXPECT_EQ(r.ID_ADQUIRENTE, 0);

    tef.aprovar = false;
    // The refusal comes before anything is stored, so document 21 has no row even though resp
    // still holds the data of the earlier approval.
    EXPECT_THROW(mfe.PagamentoTEF(forma, Currency(20), 1, 21, Currency(20)), EMFePagamento);
    EXPECT_EQ(Linhas("CFE_NUMERO = 21"), 0);
}

TEST_F(MFePagamentoTeste, RespostasFiscaisDoCupom) {
    db.Exec(
        "insert into TB_NFE (SERIE, NUMERO, CHAVE_ACESSO) values (1, 30, "
        "'23260127418596000109650010000000301000000306')");
    // Two payments on one document, the first of which is then marked as answered. One call has to
    // walk through both and send an answer for payment 6 alone.
    for (int id : {5, 6}) {
        TMFEPagamentoR r;
        r.IDPAGAMENTO = id;
        r.CFE_SERIE = 1;
        r.CFE_NUMERO = 30;
        r.NSU = "N" + std::to_string(id);
        r.Gravar(conexao);
    }
    db.Exec("update TB_MFE_PAGAMENTO set ID_RESPOSTA_FISCAL = 'antiga' where IDPAGAMENTO = 5");
    std::string impressa;
    mfe.ImpressaoFiscalMFe = [&] { return impressa; };
    mfe.MFE_EnviarRespostaFiscalCupom(1, 30);
    // The old id must survive; overwriting it would mean that the same payment had been answered
    // twice.
    EXPECT_EQ(db.Scalar("select ID_RESPOSTA_FISCAL from TB_MFE_PAGAMENTO where IDPAGAMENTO = 5"), "antiga");
    EXPECT_EQ(db.Scalar("select ID_RESPOSTA_FISCAL from TB_MFE_PAGAMENTO where IDPAGAMENTO = 6"), "1");
    EXPECT_TRUE(mensagens.Vistas.empty());

    // A refused answer is shown and the payment stays pending.
    db.Exec(
        "insert into TB_NFE (SERIE, NUMERO, CHAVE_ACESSO) values (1, 31, "
        "'23260127418596000109650010000000311000000311')");
    TMFEPagamentoR r;
    r.IDPAGAMENTO = 7;
    r.CFE_SERIE = 1;
    r.CFE_NUMERO = 31;
    r.Gravar(conexao);
    contexto.ChaveAcessoValidador = "outra";
    // No exception is expected here: the refusal becomes a message, so a document already issued
    // is not disturbed by it.
    mfe.MFE_EnviarRespostaFiscalCupom(1, 31);
    ASSERT_EQ(mensagens.Vistas.size(), 1u);
    EXPECT_EQ(mensagens.Vistas[0].Titulo, "Resposta Fiscal");
    EXPECT_EQ(
        db.Scalar("select ifnull(ID_RESPOSTA_FISCAL, 'nulo') from TB_MFE_PAGAMENTO where IDPAGAMENTO = 7"),
        "nulo");

    // The answer's id that cannot be stored: the box, and the row stays
    // pending for the next try.
    contexto.ChaveAcessoValidador = std::string(kChaveTesteValidador);
    mensagens.Vistas.clear();
    // The trigger makes each update of the table fail, so the Integrador accepts the answer and
    // only the storing of its id goes wrong.
    db.Exec(
        "create trigger TR_FALHA before update on TB_MFE_PAGAMENTO for each row "
        "signal sqlstate '45000' set message_text = 'falha simulada'");
    mfe.MFE_EnviarRespostaFiscalCupom(1, 31);
    ASSERT_EQ(mensagens.Vistas.size(), 1u);
    EXPECT_EQ(mensagens.Vistas[0].Tipo, "Erro");
    EXPECT_EQ(mensagens.Vistas[0].Titulo, "Resposta Fiscal");
    EXPECT_TRUE(
        IniciaCom(mensagens.Vistas[0].Texto, "Ocorreu o seguinte erro ao gravar a resposta fiscal:\r\n"))
        << mensagens.Vistas[0].Texto;
    // The database's own text follows the fixed introduction, so the cause can be read in the box.
    EXPECT_NE(mensagens.Vistas[0].Texto.find("falha simulada"), std::string::npos)
        << mensagens.Vistas[0].Texto;
    EXPECT_EQ(
        db.Scalar("select ifnull(ID_RESPOSTA_FISCAL, 'nulo') from TB_MFE_PAGAMENTO where IDPAGAMENTO = 7"),
        "nulo");
    // Removed so that the next step is decided by the switch alone and not by a failing update.
    db.Exec("drop trigger TR_FALHA");

    // Without the Integrador in the fiscal calls nothing is sent.
    contexto.UsaIntegradorCE = false;
    mensagens.Vistas.clear();
    // The key is valid and the row is still pending, so without the switch this call would have
    // stored an id.
    mfe.MFE_EnviarRespostaFiscalCupom(1, 31);
    EXPECT_TRUE(mensagens.Vistas.empty());
    EXPECT_EQ(
        db.Scalar("select ifnull(ID_RESPOSTA_FISCAL, 'nulo') from TB_MFE_PAGAMENTO where IDPAGAMENTO = 7"),
        "nulo");
}

// A receipt line holding "]]>" cannot end the CDATA section: the command
// stays well-formed and the Integrador reads the text exactly as printed.
TEST_F(MFePagamentoTeste, ImpressaoFiscalComFimDeCDATA) {
    db.Exec(
        "insert into TB_NFE (SERIE, NUMERO, CHAVE_ACESSO) values (1, 40, "
        "'23260127418596000109590010000000401000000409')");
    TMFEPagamentoR r;
    r.IDPAGAMENTO = 9;
    r.CFE_SERIE = 1;
    r.CFE_NUMERO = 40;
    r.Gravar(conexao);
    // Makes the simulator keep the commands it receives, which the loop below reads back.
    sim.Controle("guardar_comandos=1\n");
    // Holds the end mark followed by what looks like an element, an ampersand, tags and a line
    // break, and also "]]]>", where an extra bracket stands before the end mark.
    const std::string impressa = "REFRIGERANTE ]]><Parametro>x</Parametro> & <b>1</b>\nTOTAL ]]]> 5,00";
    mfe.ImpressaoFiscalMFe = [&] { return impressa; };
    mfe.MFE_EnviarRespostaFiscalCupom(1, 40);
    EXPECT_TRUE(mensagens.Vistas.empty());
    EXPECT_EQ(
        db.Scalar("select ifnull(ID_RESPOSTA_FISCAL, 'nulo') from TB_MFE_PAGAMENTO where IDPAGAMENTO = 9"),
        "1");
    EXPECT_EQ(sim.ImpressaoFiscalLida(), impressa);
    int comandos = 0;
    for (const auto& e : std::filesystem::directory_iterator(sim.PastaComandos())) {
        // rfind with position 0 tests just the beginning of the name, so commands of other kinds
        // are skipped.
        if (e.path().filename().string().rfind("respostafiscal-", 0) != 0) continue;
        ++comandos;
        ConferirXml(ReadFile(e.path()), "");
    }
    // Also proves that the loop found a command to check.
    EXPECT_EQ(comandos, 1);
}

// Neither the validator key nor the card data reach our logs.
TEST_F(MFePagamentoTeste, ChaveECartaoForaDosLogs) {
    TempDir pasta;
    integ.ArqLOG = pasta.str() + "/INTEGRADOR_20260309.TXT";
    Currency valor(50);
    // A POS and a TEF payment on the same document, followed by its fiscal answers, send the
    // different kinds of command that could carry the key or card data into the log.
    mfe.PagamentoPOS(forma, valor, 1, 50, Currency(80));
    TVIVaTEFDResp resp;
    resp.NSU = "987654";
    resp.CodigoAutorizacaoTransacao = "A7";
    resp.Bin = "522233";
    resp.NomeAdministradora = "REDE X";
    resp.QtdParcelas = 1;
    resp.ValorOriginal = Currency(20);
    resp.Rede = "VISA";
    mfe.UltimaRespostaTEF = [&]() -> const TVIVaTEFDResp* { return &resp; };
    mfe.PagamentoTEF(forma, Currency(20), 1, 50, Currency(70));
    db.Exec(
        "insert into TB_NFE (SERIE, NUMERO, CHAVE_ACESSO) values (1, 50, "
        "'23260127418596000109650010000000501000000505')");
    mfe.MFE_EnviarRespostaFiscalCupom(1, 50);
    // Both payments must be answered first; a flow that stopped early would leave less in the log
    // to search.
    ASSERT_EQ(Linhas("ID_RESPOSTA_FISCAL is not null"), 2);

    const std::string log = ReadFile(integ.ArqLOG);
    // The command names have to be present, or an empty log would pass the search below without
    // proving anything.
    ASSERT_NE(log.find("VerificarStatusValidador"), std::string::npos) << log;
    ASSERT_NE(log.find("EnviarStatusPagamento"), std::string::npos) << log;
    // The simulated validator's card: BIN 411111, "CLIENTE TESTE", 12/30, last four 1111.
    for (std::string_view s :
         {kChaveTesteValidador, std::string_view("411111"), std::string_view("522233"),
          std::string_view("CLIENTE TESTE"), std::string_view("12/30"),
          std::string_view("UltimosQuatroDigitos>1111"), std::string_view("<Valor>1111<")})
        EXPECT_EQ(log.find(s), std::string::npos) << s << "\n" << log;
    // The program's own log folder need not exist, as it may be that nothing was written there.
    // The four last digits are left out of this search, because a bare 1111 could match an
    // unrelated number.
    if (std::filesystem::exists(PastaLog()))
        for (const auto& e : std::filesystem::recursive_directory_iterator(PastaLog())) {
            if (!e.is_regular_file()) continue;
            const std::string s = ReadFile(e.path());
            for (std::string_view d : {kChaveTesteValidador, std::string_view("411111"),
                                       std::string_view("522233"), std::string_view("CLIENTE TESTE")})
                EXPECT_EQ(s.find(d), std::string::npos) << d << " " << e.path();
        }
}

TEST_F(MFePagamentoTeste, IntegradorAtivo) {
    TempDir estado;
    // Set before the simulator with the SAT library is created, so that the library finds its
    // state folder, and removed at the end so that later tests do not inherit it.
    setenv("PDV_SAT_SIMULADO_DIR", estado.str().c_str(), 1);
    TIntegradorSimulado comSAT({PDV_SAT_SIMULADO_LIB, "", ""});
    TVIVaIntegrador i;
    i.SetPastaInput(comSAT.Entrada());
    i.SetPastaOutput(comSAT.Saida());
    // The check receives the query as a function and judges it by how it ends, so the same lambda
    // serves both simulators through i's current folders.
    auto consultar = [&] {
        i.Clear();
        i.NomeComponente = "MF-e";
        i.NomeMetodo = "ConsultarMFe";
        i.Enviar(true);
    };
    EXPECT_TRUE(IsIntegradorAtivo(consultar, i));
    // An Integrador without the MF-e refuses the command.
    i.SetPastaInput(sim.Entrada());
    i.SetPastaOutput(sim.Saida());
    // A refusal is an answer, yet the result is false and not an exception: the Integrador runs
    // but cannot serve the MF-e.
    EXPECT_FALSE(IsIntegradorAtivo(consultar, i));
    EXPECT_FALSE(IsIntegradorAtivo([] { throw std::runtime_error("outro erro"); }, i));
    try {
        // Silence is the one case here that raises an error: the client's "Sem Resposta do
        // Integrador" is turned into an EMFePagamento with a text for the operator, while the
        // unrelated error above just gave false.
        IsIntegradorAtivo([] { throw EIntegradorException("Sem Resposta do Integrador"); }, i);
        ADD_FAILURE();
    } catch (const EMFePagamento& e) {
        EXPECT_STREQ(
            e.what(),
            "Sem reposta do Integrador, aplicativo pode não estar ativo ou não respondeu no tempo esperado.");
    }
    unsetenv("PDV_SAT_SIMULADO_DIR");
}

}  // namespace
}  // namespace pdv
