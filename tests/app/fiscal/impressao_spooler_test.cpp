// Plain-text printing on the default printer and the management printing's
// choice of printer: against a fake spooler, then end to end through the
// private CUPS scheduler of scripts/test (raw queues whose backend delivers
// each job to a loopback listener, and a queue whose text filter makes PDF).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/core/caixa/controle_suprimento_sangria.h"
#include "app/core/caixa/textos_caixa.h"
#include "app/core/fiscal/imprimir_spooler.h"
#include "tests/app/apoio/caixa_teste.h"
#include "tests/printing/cups_teste.h"
#include "tests/printing/device_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

using test::AdminCups;
using test::MensagemDe;
using test::ServidorCups;

TEST(ImprimirSpooler, UmTrabalhoDeTextoComAsLinhasInalteradas) {
    test::TSpoolerFalso spooler;
    spooler.padrao = "FILA_PADRAO";
    ImprimirSpooler({"<ce><e>SANGRIA</e></ce>", "ANOTAÇÃO : a\r\nb\nc", "", " "}, "", spooler);
    ASSERT_EQ(spooler.jobs.size(), 1u);
    const auto& job = spooler.jobs[0];
    EXPECT_EQ(job.impressora, "FILA_PADRAO");
    EXPECT_TRUE(job.texto);
    // A line holding a line break is still one line.
    EXPECT_EQ(job.dados, "<ce><e>SANGRIA</e></ce>\nANOTAÇÃO : a  b c\n\n \n");
    EXPECT_EQ(job.opcoes, (std::vector<std::pair<std::string, std::string>>{{"cpi", "15"}, {"lpi", "8"}}));

    // A named printer is used as named; an empty list is an empty page.
    ImprimirSpooler({}, "OUTRA", spooler);
    EXPECT_EQ(spooler.jobs[1].impressora, "OUTRA");
    EXPECT_EQ(spooler.jobs[1].dados, "\f");

    spooler.padrao.clear();
    EXPECT_EQ(MensagemDe<EImprimirSpooler>([&] { ImprimirSpooler({"x"}, "", spooler); }),
              "Nenhuma impressora padrão definida!");
    spooler.padrao = "FILA_PADRAO";
    spooler.resposta = {TSpoolerResultado::Falha, "Printer \"FILA_PADRAO\" is not accepting jobs."};
    EXPECT_EQ(MensagemDe<EImprimirSpooler>([&] { ImprimirSpooler({"x"}, "", spooler); }),
              "Printer \"FILA_PADRAO\" is not accepting jobs.");
    EXPECT_EQ(spooler.jobs.size(), 3u);  // none without a destination
}

// A raw queue of the private scheduler that is this process's default
// destination (PRINTER names it, so parallel tests that change the
// scheduler's own default do not disturb it).
struct ImpressaoCups : test::CaixaTeste {
    test::TOuvinteTCP ouvinte;
    std::string fila;
    std::vector<std::string> filas;

    void SetUp() override {
        ASSERT_FALSE(ServidorCups().empty()) << "PDV_TEST_CUPS_SERVER is not set: run the tests through "
                                                "scripts/test, which starts a private CUPS scheduler";
        test::CaixaTeste::SetUp();
        ::setenv("CUPS_SERVER", ServidorCups().c_str(), 1);
        ::unsetenv("LPDEST");
        fila = NovaFila("-v socket://127.0.0.1:" + std::to_string(ouvinte.Porta()));
        ::setenv("PRINTER", fila.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("PRINTER");
        for (const std::string& f : filas) AdminCups("lpadmin -x " + f);
        test::CaixaTeste::TearDown();
    }
    std::string NovaFila(const std::string& argumentos) {
        static int seq = 0;
        const std::string nome = "pdv_texto_" + std::to_string(::getpid()) + "_" + std::to_string(seq++);
        AdminCups("lpadmin -p " + nome + " -E " + argumentos);
        filas.push_back(nome);
        return nome;
    }
    std::string Recebido(test::TOuvinteTCP& o) {
        o.Aceitar(20000);
        std::string r = o.LerAteFechar(20000);
        o.FecharConexao();
        return r;
    }
    void ImpressoraDoTerminal(const std::string& nome) {
        db.Exec("update TB_CONFIGURACAO set IMPRESSORA = '" + nome + "' where NUMERO_CAIXA = 1");
    }
};

TEST_F(ImpressaoCups, LinhasEmOrdemComTagsEAcentos) {
    const std::vector<std::string> linhas = {"<e><ce>RESUMO DO PERÍODO</ce></e>", "</linha_dupla>",
                                             "OPERADOR........... : MARIA CONCEIÇÃO", "nota\r\nem duas", " "};
    ImprimirSpooler(linhas, "");
    EXPECT_EQ(Recebido(ouvinte),
              "<e><ce>RESUMO DO PERÍODO</ce></e>\n</linha_dupla>\n"
              "OPERADOR........... : MARIA CONCEIÇÃO\nnota  em duas\n \n");

    std::vector<std::string> longa;
    std::string esperado;
    for (int i = 1; i <= 300; ++i) {
        longa.push_back("VIA " + std::to_string(i) + " ÇÃO <n>R$ 1,00</n>");
        esperado += longa.back() + "\n";
    }
    // A destination named in the call is used even while another is the default.
    ::setenv("PRINTER", "fila_que_nao_existe", 1);
    ImprimirSpooler(longa, fila);
    EXPECT_EQ(Recebido(ouvinte), esperado);
}

TEST_F(ImpressaoCups, ReciboDoTerminalComOutraImpressoraVaiAoPadrao) {
    ImpressoraDoTerminal("EPSON TM-T20 RECEPCAO");
    CaixaMovAtual().Id_Caixa = 1;
    CaixaMovAtual().Nome_Operador = "JOSÉ OPERADOR";
    CaixaMovAtual().Id_Turno = 2;
    RegistrarSuprimentoSangria("+", Currency(25), "troco <abre_gaveta>");
    std::string esperado;
    for (const std::string& l :
         TextoSuprimentoSangria(true, Agora(), {1, "JOSÉ OPERADOR", 2}, Currency(25), "troco <abre_gaveta>"))
        esperado += l + "\n";
    EXPECT_EQ(Recebido(ouvinte), esperado);
    EXPECT_TRUE(impressos.empty());
    EXPECT_TRUE(msgs.Vistas.empty());

    // No default destination, and a queue that refuses jobs: the caller shows either.
    ::setenv("PRINTER", "fila_que_nao_existe", 1);
    RegistrarSuprimentoSangria("-", Currency(), "");
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Erro");
    EXPECT_EQ(msgs.Vistas[0].Texto,
              "Ocorreu o seguinte erro ao imprimir: Nenhuma impressora padrão definida!");
    ::setenv("PRINTER", fila.c_str(), 1);
    AdminCups("cupsreject " + fila);
    RegistrarSuprimentoSangria("-", Currency(), "");
    ASSERT_EQ(msgs.Vistas.size(), 2u);
    const std::string& m = msgs.Vistas[1].Texto;
    EXPECT_EQ(m.rfind("Ocorreu o seguinte erro ao imprimir: ", 0), 0u) << m;
    EXPECT_GT(m.size(), std::string("Ocorreu o seguinte erro ao imprimir: ").size()) << m;
}

TEST_F(ImpressaoCups, FiltroDeTextoPaginaSemPerderLinhas) {
    // A queue whose text filter writes PDF; 300 lines at the 8 lines per inch
    // asked for fill four A4 pages (at the filter's default 6 they fill five).
    test::TOuvinteTCP ouvintePdf;
    const std::string pdf = NovaFila("-v socket://127.0.0.1:" + std::to_string(ouvintePdf.Porta()) + " -P " +
                                     PDV_APP_TEST_DATA "/texto_pdf.ppd");
    std::vector<std::string> linhas;
    for (int i = 1; i <= 300; ++i) linhas.push_back("LINHA " + std::to_string(i));
    ImprimirSpooler(linhas, pdf);
    const std::string documento = Recebido(ouvintePdf);
    ASSERT_EQ(documento.rfind("%PDF-", 0), 0u) << documento.substr(0, 40);
    test::TempDir dir;
    const auto arquivo = dir.path() / "texto.pdf";
    std::ofstream(arquivo, std::ios::binary) << documento;
    EXPECT_NE(test::RunCommand("pdfinfo '" + arquivo.string() + "'").find("Pages:           4"),
              std::string::npos);
}

}  // namespace
}  // namespace pdv
