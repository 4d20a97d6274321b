// The demo as shipped finishes a sale. demo_venda.sh prepared the program's
// folder (PDV_DEMO_DIR) with scripts/lib/demo.sh, as scripts/run does, and
// runs this program once per terminal, the terminal chosen in config.ini.
// Each run starts the modules as the program does, from that folder alone,
// and then, with no window, opens the cash register, rings up items on the
// sale screen's controller and pays cash in the payment wizard's: terminal 1
// issues an NFC-e with the simulated tax authority, terminal 2 a CF-e with
// the SAT emulator.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "app/core/aplicacao/config_ini.h"
#include "app/core/caixa/caixa_mov_record.h"
#include "app/core/caixa/controle_caixa_abertura.h"
#include "app/core/dados/conexao.h"
#include "app/core/dados/datamodule_conexao.h"
#include "app/core/fiscal/nota_eletronica.h"
#include "app/core/fiscal/nota_eletronica_venda.h"
#include "app/core/tef/datamodule_tef.h"
#include "app/core/venda/controle_venda.h"
#include "app/core/venda/controle_venda_pagamento.h"
#include "app/core/venda/exportacao_brivo.h"
#include "app/sat_componentes/sat_componentes.h"
#include "app/ui/caixa_venda.h"
#include "app/ui/principal.h"
#include "platform/arquivos.h"
#include "tests/app/apoio/mensagens_roteiro.h"
#include "tests/app/apoio/venda_roteiro.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;

// The wizard as the sale screen starts it, the operator paying the whole
// sale with a note of 100.
struct TPagamentoEmDinheiro : IPagamentoVenda {
    std::function<TServicosPagamento()> Servicos;
    IMensagens* Msgs = nullptr;
    bool IniciarPagamento(TControleVenda& v) override {
        return TControleVendaPagamento::IniciarPagamento(
            v.cdsNFe, v.cdsNFePagto, v.FCliente, Servicos(),
            [this](TControleVendaPagamento& w) {
                w.EntrarPagina(TPaginaPagamento::pageFormasPagamento);
                w.edtValorPagamento = Currency(100);
                ExecutarProtegido([&] { w.AdicionarPagamento(1); }, *Msgs);
            },
            *Msgs);
    }
};

class DemoVenda : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* pasta = std::getenv("PDV_DEMO_DIR");
        ASSERT_TRUE(pasta && *pasta) << "run through demo_venda.sh, which prepares the demo's folder";
        var = pasta;
        DefinirPathApp(var.string());
        DefinirMensagens(&msgs);
        DefinirMensagemStatus(&status);
        IniciarBibliotecaMySQL();
        // The start-up's modules, in its order.
        conexao = std::make_unique<TdtmConnection>(ConfigIni());
        tef = std::make_unique<TdtmTef>(conexao->ADConexaoBD, ConfigIni());
        nota = std::make_unique<TdtmNotaEletronica>(conexao->ADConexaoBD, ConfigIni());
        TdtmNotaEletronica& n = *nota;
        sat = std::make_unique<TSATComponentes>([&n] { return n.VIVaSAT1GetcodigoDeAtivacao(); },
                                                [&n] { return n.VIVaSAT1GetsignAC(); });
        nota->DefinirSAT(sat.get());
        nota->DefinirTef(tef.get());
        nota->DefinirIntegrador(&sat->VIVaIntegrador1);
        nota->ConfigurarAplicativo();
        ASSERT_TRUE(msgs.Vistas.empty()) << msgs.Vistas[0].Titulo << ": " << msgs.Vistas[0].Texto;
        fiscalVenda = std::make_unique<TFiscalVendaNotaEletronica>(*nota);
        fiscalPagamento = std::make_unique<TFiscalPagamentoNotaEletronica>(*nota);
        exportacao = std::make_unique<TExportacaoBrivo>(*conexao, Mensagens(), *conexao);
        pagamento.Msgs = &msgs;
        pagamento.Servicos = [this] {
            return TServicosPagamento{*fiscalPagamento, *tef, mfe, *exportacao, [] { return 0; }};
        };
    }
    void TearDown() override {
        venda.reset();
        exportacao.reset();
        fiscalPagamento.reset();
        fiscalVenda.reset();
        nota.reset();
        sat.reset();
        tef.reset();
        conexao.reset();
        CaixaMovAtual() = TCaixaMovRecord();
        DefinirMensagemStatus(nullptr);
        DefinirMensagens(nullptr);
    }

    std::string Q(const std::string& sql) {
        TQuery q(conexao->ADConexaoBD);
        q.SetSQL(sql);
        q.Open();
        return q.IsEmpty() ? std::string() : q.Fields(0).AsString();
    }
    std::vector<std::string> Erros() const {
        std::vector<std::string> r;
        for (const auto& m : msgs.Vistas)
            if (m.Tipo == "Erro" || m.Tipo == "Avisar") r.push_back(m.Titulo + ": " + m.Texto);
        return r;
    }

    // The cash register opened by its dialog's logic, then a sale rung up
    // and paid on the sale screen; the condition that finds its rows.
    std::string Vender() {
        TControleCaixaAbertura abertura;
        abertura.IdOperador = 1;
        abertura.IdTurno = 1;
        EXPECT_TRUE(abertura.Confirmar()) << (msgs.Vistas.empty() ? "" : msgs.Vistas.back().Texto);
        abertura.Fechar();
        EXPECT_TRUE(TControleCaixaAbertura::Abrir());

        venda = std::make_unique<TControleVenda>(
            TServicosVenda{*fiscalVenda, *tef, caixa, pagamento, dialogos}, msgs, status, ConfigIni());
        venda->FormCreate();
        venda->Iniciar();
        EXPECT_TRUE(venda->actVendaAbrirFechar.Execute());  // F2
        const int numero = venda->Numero();
        for (const char* item : {"2*10001", "10002"}) {
            for (char c : std::string(item)) {
                const TResultadoTecla r = venda->Tecla(static_cast<unsigned char>(c));
                if (r.Acao == TAcaoTecla::Inserir) venda->SetDigitacao(venda->Digitacao() + r.Caractere);
            }
            venda->Tecla(U'\r');
        }
        ExecutarProtegido([&] { venda->actVendaAbrirFechar.Execute(); }, msgs);  // F2: the wizard
        EXPECT_EQ(Erros(), std::vector<std::string>{});
        return " where SERIE = " + std::to_string(ConfigIni().Caixa().NumeroCaixa()) +
               " and NUMERO = " + std::to_string(numero);
    }

    fs::path var;
    TMensagensRoteiro msgs;
    TStatusRoteiro status;
    std::unique_ptr<TdtmConnection> conexao;
    std::unique_ptr<TdtmTef> tef;
    std::unique_ptr<TSATComponentes> sat;
    std::unique_ptr<TdtmNotaEletronica> nota;
    std::unique_ptr<TFiscalVendaNotaEletronica> fiscalVenda;
    std::unique_ptr<TFiscalPagamentoNotaEletronica> fiscalPagamento;
    std::unique_ptr<TExportacaoBrivo> exportacao;
    TMFePagamentoNulo mfe;
    TCaixaVendaQt caixa{nullptr};
    TDialogosRoteiro dialogos;
    TPagamentoEmDinheiro pagamento;
    std::unique_ptr<TControleVenda> venda;
};

std::map<std::string, std::string> Arquivos(const fs::path& pasta) {
    std::map<std::string, std::string> r;
    std::error_code ec;
    for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
        r[it->path().filename().string()] = ReadFile(it->path());
    return r;
}

TEST_F(DemoVenda, NFCeNoCaixa1) {
    ASSERT_EQ(ConfigIni().Caixa().NumeroCaixa(), 1);
    const std::string venda = Vender();
    EXPECT_EQ(
        Q("select concat_ws('|', SITUACAO, CSTAT, length(NPROT), length(CHAVE_ACESSO)) from TB_NFE" + venda),
        "E|100|15|44");
    const std::string chave = Q("select CHAVE_ACESSO from TB_NFE" + venda);
    EXPECT_NE(Q("select XML from TB_NFE" + venda).find("<nfeProc"), std::string::npos);
    EXPECT_EQ(Q("select count(*) from TB_NFE_PAGAMENTO" + venda), "1");
    // What the authority holds, and the receipt on the capture file.
    EXPECT_NE(ReadFile(var / "sefaz" / "estado.json").find(chave), std::string::npos);
    const std::string bobina = ReadFile(var / "impressora.prn");
    EXPECT_NE(bobina.find("Documento Auxiliar"), std::string::npos);
    EXPECT_NE(bobina.find(chave), std::string::npos);

    // The schemas the demo copied are the tests' own.
    TempDir schemas;
    MontarPastaSchemas(schemas.path());
    EXPECT_EQ(Arquivos(var / "SCHEMAS"), Arquivos(schemas.path()));

    // The main window's status query, against the same authority.
    msgs.Vistas.clear();
    TfrmPrincipal principal(TTipoAplicativo::tpaNFce, ConfigIni(), msgs);
    principal.Acao("actNFeConsultaStatus")->trigger();
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Tipo + "|" + msgs.Vistas[0].Titulo, "Informar|Status Webservice");
    EXPECT_EQ(msgs.Vistas[0].Texto.rfind("Código:107\r", 0), 0u) << msgs.Vistas[0].Texto;
}

TEST_F(DemoVenda, CFeNoCaixa2) {
    ASSERT_EQ(ConfigIni().Caixa().NumeroCaixa(), 2);
    const std::string venda = Vender();
    EXPECT_EQ(Q("select concat_ws('|', SITUACAO, CSTAT, length(CHAVE_ACESSO)) from TB_NFE" + venda),
              "E|6000|44");
    const std::string chave = Q("select CHAVE_ACESSO from TB_NFE" + venda);
    EXPECT_NE(ReadFile(var / "impressora.prn").find(chave), std::string::npos);
}

}  // namespace
}  // namespace pdv
