// The Integrador client against the simulated Integrador (a real process on
// real folders): the MF-e through the simulated SAT library, the VFP-e, and
// NFC-e commands forwarded to the simulated tax authority.
#include "tests/support/integrador_simulado.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/codificacao.h"
#include "platform/texto.h"
#include "sat/viva_integrador.h"
#include "sat/viva_sat.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/sat/sat_teste.h"
#include "tests/support/certificados_teste.h"
#include "tests/support/sefaz_simulada.h"
#include "tests/support/servidor_teste.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;

using test::TIntegradorSimulado;

// Input and output are named from the Integrador's side: the client writes commands into the first
// folder and collects answers from the second. This has to run before the first command.
void Ligar(const TIntegradorSimulado& sim, TVIVaIntegrador& i) {
    i.SetPastaInput(sim.Entrada());
    i.SetPastaOutput(sim.Saida());
}

// Gives each test its own simulator process, a client already tied to its folders, and the
// client's log gathered in a string that tests can search.
class IntegradorSimuladoTeste : public ::testing::Test {
  protected:
    void SetUp() override {
        Ligar(sim, integ);
        integ.OnGravarLog = [this](const std::string& l, bool& t) {
            log += l + "\n";
            t = true;
        };
    }
    // Clears the client before naming the component and method, so nothing from an earlier command
    // goes along. Callers ignore the returned text and look at integ.Respostas() or
    // ErroResposta().
    std::string ConsultarMFe() {
        integ.Clear();
        integ.NomeComponente = "MF-e";
        integ.NomeMetodo = "ConsultarMFe";
        return integ.Enviar(true);
    }

    // Members are built in this order and destroyed in reverse, so the SAT state exists before the
    // simulator starts and outlasts it.
    test::TSatSimuladoTeste sat;
    // The first field is the SAT library the simulator loads. The second, empty here, takes the
    // tax authority's URL in the NFC-e test.
    TIntegradorSimulado sim{{test::BibliotecaSatSimulado(), "", ""}};
    TVIVaIntegrador integ;
    std::string log;
};

// Repeats the same query 20 times, checking each answer and collecting its duration; the times are
// reported and have no limit to meet.
TEST_F(IntegradorSimuladoTeste, ConsultarMFePeloSATSimulado) {
    std::vector<int64_t> tempos;
    for (int i = 0; i < 20; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        ConsultarMFe();
        tempos.push_back(test::MilissegundosDesde(t0));
        // Stops the test before the indexing below if the answer is short. Field 0 echoes the
        // session number and field 1 is the return code.
        ASSERT_GE(integ.Respostas().size(), 2u);
        EXPECT_EQ(integ.Respostas()[0], std::to_string(integ.NumeroSessao()));
        EXPECT_EQ(integ.Respostas()[1], "08000");
    }
    std::sort(tempos.begin(), tempos.end());
    // Sorting puts the slowest time last. With 20 samples, index 10 is the upper of the two middle
    // values.
    std::cout << "ConsultarMFe pelo Integrador simulado: mediana " << tempos[tempos.size() / 2]
              << " ms, pior " << tempos.back() << " ms\n";
    RecordProperty("mediana_ms", static_cast<int>(tempos[tempos.size() / 2]));
    RecordProperty("pior_ms", static_cast<int>(tempos.back()));
    // Both folders must be empty after the exchange: the commands were taken and the answers were
    // removed once read.
    EXPECT_TRUE(fs::is_empty(sim.Entrada()));
    EXPECT_TRUE(fs::is_empty(sim.Saida()));

    // The Integrador keeps each session's answer.
    const int sessao = integ.NumeroSessao();
    // The session number and answer are saved before the query, so the comparison does not depend
    // on what the query does to the client's state.
    const std::string guardada = JuntarTexto(integ.Respostas(), "|");
    EXPECT_EQ(integ.ConsultarNumeroSessaoIntegrador(sessao), guardada);
}

// The steps depend on each other: the simulator numbers payments from 1, and the status, payment
// status and fiscal answer that follow all refer to payment 1.
TEST_F(IntegradorSimuladoTeste, ChavesDoValidador) {
    TEnviarPagamento p;
    p.ChaveAcessoValidador = std::string(kChaveTesteValidador);
    p.ChaveRequisicao = "REQ-1";
    p.CNPJ = test::kCnpjContribuinteSAT;
    p.ValorTotalVenda = Currency::FromString("12.5");
    auto pag = integ.EnviarPagamento(p);
    EXPECT_EQ(integ.ErroResposta(), "");
    EXPECT_EQ(pag->IDPagamento, 1);
    EXPECT_EQ(pag->StatusPagamento, "EnviadoAoValidador");
    EXPECT_EQ(pag->IntegradorResposta.Identificador, p.Identificador);
    // Sending the same request again, with the same ChaveRequisicao, is registered as a new
    // payment and gets the next number.
    EXPECT_EQ(integ.EnviarPagamento(p)->IDPagamento, 2);

    TVerificarStatusValidador v;
    v.ChaveAcessoValidador = p.ChaveAcessoValidador;
    v.IDFila = pag->IDPagamento;
    v.CNPJ = p.CNPJ;
    auto st = integ.VerificarStatusValidador(v);
    EXPECT_EQ(st->IDFila, 1);
    EXPECT_EQ(st->ValorPagamento, Currency::FromString("12.5"));
    EXPECT_EQ(st->UltimosQuatroDigitos, 1111);
    EXPECT_EQ(st->Bin, "411111");
    // The simulator now answers with queue number 0, and the client has to hand that 0 on instead
    // of repeating the 1 that was asked for.
    sim.Controle("fila_zero=1\n");
    EXPECT_EQ(integ.VerificarStatusValidador(v)->IDFila, 0);
    sim.Controle("");

    TStatusPagamento sp;
    sp.ChaveAcessoValidador = p.ChaveAcessoValidador;
    sp.IDFila = 1;
    EXPECT_EQ(integ.EnviarStatusPagamento(sp)->Retorno, "Status do pagamento 1 registrado");

    TRespostaFiscal rf;
    rf.ChaveAcessoValidador = p.ChaveAcessoValidador;
    rf.IDFila = 1;
    EXPECT_EQ(integ.RespostaFiscal(rf)->IdRespostaFiscal, "1");
    EXPECT_EQ(integ.ErroResposta(), "");

    // A wrong key: the Integrador refuses, and the caller sees an error.
    p.ChaveAcessoValidador = "00000000-0000-0000-0000-000000000000";
    // A refusal still returns an object: its code is EE, its payment number stays 0, and the
    // reason goes to ErroResposta().
    auto recusa = integ.EnviarPagamento(p);
    EXPECT_EQ(recusa->IntegradorResposta.Codigo, "EE");
    EXPECT_EQ(recusa->IDPagamento, 0);
    EXPECT_NE(integ.ErroResposta().find("Chave de acesso do validador"), std::string::npos)
        << integ.ErroResposta();
    // The log covers every command of this test, including those sent with the real key, which
    // must not appear in it.
    EXPECT_EQ(log.find(kChaveTesteValidador), std::string::npos);
}

// Each row switches on one simulator behaviour, sends the same query and checks how the client
// copes. The checks capture by reference, so they see the state left by the query just made.
TEST_F(IntegradorSimuladoTeste, ChavesDeFalhaDoSimulador) {
    struct Caso {
        std::string controle;
        std::function<void()> conferir;
    };
    const Caso casos[] = {
        {"outra_sessao=1\n", [&] { EXPECT_EQ(integ.Respostas()[1], "08000"); }},
        {"barra_aspas=1\n", [&] { EXPECT_EQ(integ.Respostas()[0], std::to_string(integ.NumeroSessao())); }},
        {"maiusculas=1\n", [&] { EXPECT_EQ(integ.Respostas()[1], "08000"); }},
        {"ee=1\n",
         [&] {
             // The error text is extracted into ErroResposta(), while the first answer field keeps
             // the whole Integrador document. In the next row the error is itself markup and is
             // handed on unchanged.
             EXPECT_EQ(integ.ErroResposta(), "Erro simulado do Integrador");
             EXPECT_TRUE(integ.Respostas()[0].starts_with("<Integrador>"));
         }},
        {"ee=erro\n", [&] { EXPECT_EQ(integ.ErroResposta(), "<Erro>Erro simulado</Erro>"); }},
        {"ilegivel=1\n", [&] { EXPECT_EQ(integ.Respostas()[1], "08000"); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.controle);
        sim.Controle(c.controle);
        ConsultarMFe();
        c.conferir();
        std::error_code ec;
        // The error_code overload does not throw, so rounds that leave no x.xml pass through here
        // as well.
        fs::remove(fs::path(sim.Saida()) / "x.xml", ec);
    }
    // Another session's answer stays in the folder.
    int outras = 0;
    // Counts names starting with "outra", each true adding 1. Exactly one must remain after all
    // the rounds, so no later query removed it.
    for (const auto& e : fs::directory_iterator(sim.Saida()))
        outras += e.path().filename().string().starts_with("outra");
    EXPECT_EQ(outras, 1);

    sim.Controle("erro_puro=1\n");
    // Here the client throws, whereas the ee rows above report through ErroResposta() without an
    // exception.
    EXPECT_EQ(test::MensagemErro<EIntegradorException>([&] { ConsultarMFe(); }), "Erro simulado");

    // Taken only after 6 s: the command was written anew under another name.
    sim.Controle("demora_s=6\n");
    ConsultarMFe();
    EXPECT_EQ(integ.Respostas()[1], "08000");
    EXPECT_NE(log.find("Apagando arquivo não processado: "), std::string::npos);
    EXPECT_TRUE(fs::is_empty(sim.Entrada()));
}

// Takes a sale through the SAT component with the Integrador as its transport: configure,
// initialise, query, send, then check the saved file's signature and the log.
TEST(IntegradorSimuladoMFe, VendaPeloComponenteSAT) {
    test::TSatSimuladoTeste estado;
    TIntegradorSimulado sim({test::BibliotecaSatSimulado(), "", ""});
    TVIVaIntegrador integ;
    Ligar(sim, integ);
    test::TempDir pasta;
    TVIVaSAT sat;
    // The component is given a pointer, so integ is declared before sat and therefore outlives it.
    sat.SetIntegrador(&integ);
    sat.SetModelo(TVIVaSATModelo::mfe_Integrador_XML);
    sat.OnGetcodigoDeAtivacao = [](std::string& c) { c = test::kCodigoAtivacao; };
    sat.OnGetsignAC = [](std::string& c) { c = test::kAssinaturaAC; };
    sat.ArqLOG = pasta.str() + "/sat.log";
    sat.Config().ide_CNPJ = test::kCnpjSoftwareHouseSAT;
    sat.Config().ide_numeroCaixa = 2;
    sat.Config().emit_CNPJ = test::kCnpjContribuinteSAT;
    sat.Config().emit_IE = "110120231018";
    sat.ConfigArquivos().SalvarCFe = true;
    sat.ConfigArquivos().SetPastaCFeVenda(pasta.str() + "/vendas");
    sat.Inicializar();

    sat.ConsultarSAT();
    ASSERT_GE(integ.Respostas().size(), 2u);
    EXPECT_EQ(integ.Respostas()[1], "08000");
    // The component and the Integrador client must agree on one session number, since the answer
    // is matched by it.
    EXPECT_EQ(integ.Respostas()[0], std::to_string(sat.numeroSessao()));

    sat.InicializaCFe();
    sat.CFe().SetXMLString(test::ReadFile(std::string(PDV_SAT_TEST_DATA) + "/venda_sat_simulado.xml"));
    const std::string r = sat.EnviarDadosVenda();
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << r;
    const std::string chave = sat.CFe().infCFe.ID;
    std::string salvo;
    // Searches subfolders too, so the test does not depend on how deep the sale is stored. The
    // file name must contain the key of the document in memory.
    for (const auto& e : fs::recursive_directory_iterator(pasta.str() + "/vendas"))
        if (e.is_regular_file()) salvo = e.path().string();
    ASSERT_NE(salvo.find(chave), std::string::npos) << salvo;
    std::string saida;
    // Exit status 0 means the signature verified against the simulated SAT's certificate. The
    // id-attr option declares Id of infCFe as an XML ID; without it xmlsec1 could not resolve the
    // signature's reference to that element.
    EXPECT_EQ(
        test::RodarSobreXml(
            test::ReadFile(salvo),
            "xmlsec1 --verify --trusted-pem '" + estado.Certificado() + "' --id-attr:Id infCFe", "", &saida),
        0)
        << saida;
    const std::string log = test::ReadFile(sat.ArqLOG);
    // The Integrador's lines went to the SAT log, the code masked.
    EXPECT_NE(log.find("<Nome>codigoDeAtivacao</Nome><Valor>******</Valor>"), std::string::npos);
    EXPECT_EQ(log.find(std::string("<Valor>") + test::kCodigoAtivacao), std::string::npos);
}

// Sends one NFC-e status query twice, first with the simulated tax authority running and then with
// it gone.
TEST(IntegradorSimuladoNFCe, EncaminhaAoAutorizadorSimulado) {
    // A proxy set in the environment could divert requests meant for the local server, so this
    // comes first.
    test::IsolarDoProxyDoAmbiente();
    test::TSatSimuladoTeste sat;
    // Held by pointer so that the server can be destroyed halfway through the test.
    auto sefaz = std::make_unique<test::TSefazSimulada>();
    TIntegradorSimulado sim({test::BibliotecaSatSimulado(), sefaz->Url(""), ""});
    TVIVaIntegrador integ;
    Ligar(sim, integ);

    const std::string envelope =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope "
        "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
        "<soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
        "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
        "versao=\"4.00\"><tpAmb>2</tpAmb><cUF>23</cUF>"
        "<xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>";
    // As the web-service template builds it.
    auto enviar = [&] {
        integ.Clear();
        integ.SetNomeComponente("NFCE");
        integ.SetNomeMetodo("NfeStatusServico2Soap12", true);
        integ.DefinirParametro("versaoDados", "4.00");
        integ.DefinirParametro("cUF", "23");
        // Base64 keeps the envelope's own markup from mixing with the XML of the command that
        // carries it.
        integ.DefinirParametro("dados", Base64Encode(envelope));
        integ.Enviar(true);
    };
    enviar();
    // The authority's reply sits in field 6, also in Base64, hence at least seven fields.
    ASSERT_GE(integ.Respostas().size(), 7u) << integ.UltimaResposta();
    const std::string soap = Base64Decode(integ.Respostas()[6]);
    EXPECT_NE(soap.find("retConsStatServ"), std::string::npos) << soap;
    EXPECT_NE(soap.find("<cStat>107</cStat>"), std::string::npos) << soap;
    const auto diario = sefaz->Diario();
    // One command must reach the authority exactly once; its record shows the method name with an
    // H in front.
    ASSERT_EQ(diario.size(), 1u);
    EXPECT_EQ(diario[0]["integrador"], "HNfeStatusServico2Soap12");
    EXPECT_TRUE(diario[0].TudoOk()) << diario[0].Falha();

    // With the server gone, the same command yields three fields, the last with the failure
    // message, and no exception.
    sefaz.reset();
    enviar();
    ASSERT_EQ(integ.Respostas().size(), 3u) << integ.UltimaResposta();
    EXPECT_NE(integ.Respostas()[2].find("Falha ao acessar a SEFAZ"), std::string::npos);
}

}  // namespace
}  // namespace pdv
