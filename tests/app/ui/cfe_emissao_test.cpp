// Issuing the CF-e of a sale on the demo's SAT terminal (register 2): the
// sale rung up on the sale screen's controller and paid in the payment
// wizard against a real database, the fiscal module driving the real SAT
// components with the simulated SAT library loaded from SAT_DLL/ (or the
// simulated Integrador for the MF-e), the receipt on the printer's capture
// file; what the device received, the stored row, the failures, the CF-e
// held when its store fails, and the TEF steps around the store.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "app/core/fiscal/nota_eletronica.h"
#include "app/core/fiscal/nota_eletronica_venda.h"
#include "app/core/tef/datamodule_tef.h"
#include "app/core/venda/controle_venda_pagamento.h"
#include "app/sat_componentes/sat_componentes.h"
#include "platform/codificacao.h"
#include "platform/texto.h"
#include "tests/app/apoio/venda_pagamento_teste.h"
#include "tests/app/apoio/venda_teste.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/sat/sat_teste.h"
#include "tests/support/integrador_simulado.h"
#include "tests/support/mensagem_teste.h"
#include "tests/tef/tefd_biblioteca_apoio.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;

constexpr int kSerie = 2;
constexpr const char* kAtivacao = "Ativa-SAT-7731";

// The TEF steps of issuing, each with the row's situation and whether the
// receipt was printed by then.
struct TTefGravador : ITefNotaEletronica {
    // SetUp fills both callbacks before anything can reach the recorder. Gravar calls them
    // unchecked, and an empty std::function throws when called.
    std::function<std::string()> Situacao, Impresso;
    std::vector<std::string> Chamadas;
    // Each entry is a snapshot taken during the call, so comparing the vector checks order and
    // state together. "tpsLivre E -" means that the row was already E while no receipt was on the
    // capture yet.
    void Gravar(const std::string& s) { Chamadas.push_back(s + " " + Situacao() + " " + Impresso()); }
    void SetEstadoSimuladoEcf(TEstadoEcfSimulado e) override { Gravar(std::string(NomeElemento(e))); }
    void MFE_EnviarRespostaFiscalCupom(int s, int n) override {
        Gravar("MFe " + std::to_string(s) + "/" + std::to_string(n));
    }
    void ImprimirTEF() override { Gravar("ImprimirTEF"); }
};

// The wizard as the sale screen starts it; `Pagar` is what the operator does in it.
struct TPagamentoAssistente : IPagamentoVenda {
    // A factory, not a stored struct: it runs at each start of the wizard and so sees what a test
    // swapped in the fixture since the last one.
    std::function<TServicosPagamento()> Servicos;
    std::function<void(TControleVendaPagamento&)> Pagar;
    // Set by the fixture's Modulo() and dereferenced below without a check, so Modulo() has to run
    // before a sale is closed.
    IMensagens* Msgs = nullptr;
    IMensagemStatus* Status = nullptr;
    bool IniciarPagamento(TControleVenda& v) override {
        return TControleVendaPagamento::IniciarPagamento(v.cdsNFe, v.cdsNFePagto, v.FCliente, Servicos(),
                                                         Pagar, *Msgs, *Status);
    }
};

// The values of `tag` in each <det> of the text, 0 where an item has none.
std::vector<Currency> PorItem(const std::string& xml, const std::string& tag) {
    // A plain text search. The space in "<det " keeps out longer element names that begin the same
    // way.
    std::vector<Currency> r;
    for (size_t p = xml.find("<det "); p != std::string::npos; p = xml.find("<det ", p + 1)) {
        const size_t fim = xml.find("</det>", p);
        const std::string det = xml.substr(p, fim - p);
        const size_t a = det.find("<" + tag + ">");
        // An item without the tag still gets an entry, so index i means the same item in lists
        // taken from different texts. For vDesc the value starts 5 + 2 characters after the
        // opening "<" and ends where the closing tag begins.
        r.push_back(a == std::string::npos
                        ? Currency()
                        : Currency::FromString(det.substr(
                              a + tag.size() + 2, det.find("</" + tag + ">", a) - a - tag.size() - 2)));
    }
    return r;
}

// Takes the first occurrence in the whole text, which suits tags of the sale's totals but not
// those repeated per item. A missing tag counts as 0, so a CF-e without vDescSubtot compares equal
// to a sale with no prorated discount.
Currency Tag(const std::string& xml, const std::string& tag) {
    const size_t a = xml.find("<" + tag + ">");
    if (a == std::string::npos) return Currency();
    return Currency::FromString(
        xml.substr(a + tag.size() + 2, xml.find("</" + tag + ">", a) - a - tag.size() - 2));
}

class EmissaoCFe : public TVendaTeste {
  protected:
    EmissaoCFe() : TVendaTeste(kSerie) {}

    void SetUp() override {
        TVendaTeste::SetUp();
        // The same constant goes to the device here and into the terminal's row below, so that
        // both sides hold one activation code.
        estado.Preparar(std::string("codigo_ativacao=") + kAtivacao + "\n");
        const fs::path dll = fs::path(PathApp()) / "SAT_DLL/Emulador/SAT.so";
        fs::create_directories(dll.parent_path());
        // copy_file without options throws when the target exists, so each test needs a program
        // folder of its own.
        fs::copy_file(PDV_SAT_SIMULADO, dll);
        bobina = PathApp() + "bobina.prn";
        // The FILE: port sends the printer's output to the path that Extratos() and
        // ConferirEmitida() read. The row is written before Modulo() builds the module from it.
        Terminal("SAT_SH_ASSINATURA = '" + std::string(kAssinaturaAC) + "', SAT_COD_ATIVACAO = '" +
                 kAtivacao + "', IMP_PORTA = 'FILE:" + bobina + "'");

        // Joins the situations of all rows in number order: one sale gives "E", while an issued
        // and an open one would give "E,A". The expected "E" in the TEF steps therefore also says
        // that there is only one row.
        tef.Situacao = [this] { return Q("select group_concat(SITUACAO order by NUMERO) from TB_NFE"); };
        // Looks for a receipt of any sale on the capture, so it tells something about the current
        // one only while no earlier sale has printed.
        tef.Impresso = [this] { return Extratos() > 0 ? "impresso" : "-"; };
        Modulo();
    }
    void TearDown() override {
        // The order follows who refers to whom: the screen uses the fiscal adapters, these refer
        // to the module, and the module holds a raw pointer to the SAT components. All of it goes
        // before the base, whose connection the module was built on.
        v.reset();
        fiscalVenda.reset();
        fiscal.reset();
        nota.reset();
        sat.reset();
        TVendaTeste::TearDown();
    }

    // Takes a raw SQL assignment list and changes the row alone. Tests that alter SAT or printer
    // columns call Modulo() afterwards to get a module built on the new values.
    void Terminal(const std::string& colunas) {
        db.Exec("update TB_CONFIGURACAO set " + colunas + " where NUMERO_CAIXA = 2");
    }
    // The fiscal module as the start-up makes it, before the sale screen.
    void Modulo(const std::string& entrada = "", const std::string& saida = "") {
        // Calling this again stands for a restart: what the module held in memory is lost, and
        // only the database and the files remain. A sale screen still open has to be reset by the
        // caller first, because it keeps a reference to the adapter destroyed here.
        fiscalVenda.reset();
        fiscal.reset();
        nota.reset();
        sat.reset();
        nota = std::make_unique<TdtmNotaEletronica>(dtm->ADConexaoBD, *cfg->ini);
        // Without arguments the module keeps its own exchange folders. A test with an Integrador
        // gives both, and they are set before ConfigurarAplicativo runs.
        if (!entrada.empty()) {
            nota->PastaInputIntegrador = entrada;
            nota->PastaOutputIntegrador = saida;
        }
        TdtmNotaEletronica& n = *nota;
        // The components get the activation code and the signature through callbacks, not as
        // copies. The captures refer to the module itself and not to the local name, so they stay
        // valid after this method returns, as long as *nota lives.
        sat = std::make_unique<TSATComponentes>([&n] { return n.VIVaSAT1GetcodigoDeAtivacao(); },
                                                [&n] { return n.VIVaSAT1GetsignAC(); });
        // The module gets raw pointers only; the fixture owns the objects behind them. They are
        // all in place before ConfigurarAplicativo and before the adapters that use the module.
        nota->DefinirSAT(sat.get());
        nota->DefinirMensagens(&msgs);
        nota->DefinirMensagemStatus(&status);
        nota->DefinirTef(&tef);
        nota->ConfigurarAplicativo();
        fiscalVenda = std::make_unique<TFiscalVendaNotaEletronica>(*nota);
        fiscal = std::make_unique<TFiscalPagamentoNotaEletronica>(*nota);
        // tefDoAssistente is dereferenced when the wizard starts, not here, so a test can point it
        // at another TEF after Modulo() and before Fechar().
        pagamento.Servicos = [this] {
            return TServicosPagamento{*fiscal, *tefDoAssistente, mfe, exportacao, [] { return 0; }};
        };
        pagamento.Msgs = &msgs;
        pagamento.Status = &status;
        // Paid in cash with a note of 100: the wizard finishes by itself.
        pagamento.Pagar = [this](TControleVendaPagamento& w) {
            assistente = &w;
            w.EntrarPagina(TPaginaPagamento::pageFormasPagamento);
            w.edtValorPagamento = Currency(100);
            // Paying the full amount makes the wizard issue inside this call. An exception becomes
            // an entry in msgs, where Erros() finds it, and does not end the test.
            ExecutarProtegido([&] { w.AdicionarPagamento(1); }, msgs);
            // Runs after the first attempt to issue, with the wizard still alive. This is where
            // the failure tests look at the state in between and press Finalizar or Cancelar.
            if (NoAssistente) NoAssistente(w);
            assistente = nullptr;
        };
    }
    // The sale screen on the real fiscal module, a sale opened.
    TControleVenda& TelaSAT() {
        // The old screen is destroyed before the new one is built, so that two never work on the
        // same sale.
        v.reset();
        // The fiscal adapter is the real one; the TEF, the cash drawer side and the dialogs of the
        // screen are the scripted ones of the base fixture.
        v = std::make_unique<TControleVenda>(
            TServicosVenda{*fiscalVenda, m.Tef, m.Caixa, pagamento, m.Dialogos}, msgs, status, *cfg->ini);
        v->FormCreate();
        v->Iniciar();
        v->AbrirVenda();
        return *v;
    }
    // Closes the sale on the screen: the wizard pays it.
    void Fechar() {
        // The wizard, the issuing, the receipt and the export all run inside this one call. On
        // return the sale is either issued or the reason is in msgs.
        ExecutarProtegido([&] { v->FecharVenda(); }, msgs);
    }

    // `coluna` goes into the select as it is, so tests can pass an SQL expression as well as a
    // name. concat_ws skips nulls, which is why those that may be null are wrapped in
    // coalesce(..., '-').
    std::string Coluna(int numero, const std::string& coluna) {
        return Q("select " + coluna + " from TB_NFE where SERIE = 2 and NUMERO = " + std::to_string(numero));
    }
    // The receipts on the capture.
    int Extratos() {
        // The capture file does not exist before the first print, which counts as no receipt.
        if (!fs::exists(bobina)) return 0;
        const std::string b = ReadFile(bobina);
        int n = 0;
        for (auto p = b.find("Extrato No. "); p != std::string::npos; p = b.find("Extrato No. ", p + 1)) ++n;
        return n;
    }
    // The sales the device was sent.
    int VendasRecebidas() {
        // No log yet means that the device was not called. The log belongs to the device's folder
        // and not to the module, so the count runs on across a Modulo() and shows a sale sent
        // twice.
        if (!fs::exists(estado.Pasta() + "/log.txt")) return 0;
        const std::string log = ReadFile(estado.Pasta() + "/log.txt");
        int n = 0;
        for (auto p = log.find("EnviarDadosVenda"); p != std::string::npos;
             p = log.find("EnviarDadosVenda", p + 1))
            ++n;
        return n;
    }
    // The sale data the device received last.
    std::string DadosVenda() {
        // Right only while the sale is the device's last call. Another call in between fails the
        // expectation here, and the caller goes on with that call's data or an empty text.
        const auto chamada = estado.UltimaChamada();
        EXPECT_EQ(chamada.first, "EnviarDadosVenda");
        for (const auto& [nome, valor] : chamada.second)
            if (nome == "dadosVenda") return valor;
        return {};
    }
    // The CF-e of the device's last answer, decoded.
    std::string CFeDoAparelho() {
        // The simulated device keeps one answer file per session, named by the session number
        // padded to six digits: session 42 is 000042.txt.
        const std::string resposta =
            ReadFile(estado.Pasta() + "/sessoes/" +
                     Int64ComZeros(sat->VIVaSAT1.Resposta().numeroSessao(), 6) + ".txt");
        const auto campos = Campos(resposta);
        // Field 6, counted from 0, holds the CF-e in Base64. A shorter answer gives an empty text,
        // which ConferirEmitida refuses before it compares anything.
        return campos.size() > 6 ? Base64Decode(campos[6]) : std::string();
    }
    // Entries read "title|text". Tests clear msgs.Vistas between steps so that errors already
    // checked do not count again.
    std::vector<std::string> Erros() const {
        std::vector<std::string> r;
        for (const auto& m : msgs.Vistas)
            if (m.Tipo == "Erro") r.push_back(m.Titulo + "|" + m.Texto);
        return r;
    }
    void Gatilho() {
        // Refuses only the update that sets the situation to E: the sale can still be rung up and
        // paid, and the failure falls exactly on storing the CF-e. It stays in force until the
        // test drops it.
        db.Exec(
            "create trigger nao_emite before update on TB_NFE for each row begin "
            "if NEW.SITUACAO = 'E' then signal sqlstate '45000' set message_text = 'gravação recusada'; end "
            "if; "
            "end");
    }

    // The row, the stored CF-e and the receipt of an issued sale: the CF-e
    // and the message of the device's last answer, or those given.
    void ConferirEmitida(int numero) {
        // Reads the answer from the current components, so it fits only while they are the ones
        // that sent the sale. After a Modulo() use the overload with the values saved beforehand.
        ConferirEmitida(numero, CFeDoAparelho(), sat->VIVaSAT1.Resposta().mensagemRetorno());
    }
    void ConferirEmitida(int numero, const std::string& doAparelho, const std::string& mensagem) {
        // The bar at the end matters: concat_ws skips a null, so "E|6000|" says that NPROT is
        // stored as an empty text and not as null.
        EXPECT_EQ(Coluna(numero, "concat_ws('|', SITUACAO, CSTAT, NPROT)"), "E|6000|");
        const std::string xml = Coluna(numero, "XML");
        ASSERT_FALSE(doAparelho.empty());
        // The device's CF-e, after the declaration the component puts before it.
        ASSERT_GE(xml.size(), doAparelho.size());
        // The stored text is compared from its end, byte for byte. The size check just before
        // keeps this unsigned subtraction from wrapping round.
        EXPECT_EQ(xml.substr(xml.size() - doAparelho.size()), doAparelho);
        EXPECT_TRUE(IniciaCom(xml, "<?xml")) << xml.substr(0, 80);
        const std::string chave = XPathTexto(xml, "//*[local-name()='infCFe']/@Id");
        // The Id is a three-character prefix and the 44 characters of the key, 47 in all;
        // substr(3) leaves the key as the row and the receipt carry it.
        ASSERT_EQ(chave.size(), 47u);
        EXPECT_EQ(Coluna(numero, "CHAVE_ACESSO"), chave.substr(3));
        // The CF-e has date and time as plain digits: 20260115 and 103000 have to be stored as
        // "2026-01-15 10:30:00".
        const std::string d = XPathTexto(xml, "//*[local-name()='dEmi']"),
                          h = XPathTexto(xml, "//*[local-name()='hEmi']");
        EXPECT_EQ(Coluna(numero, "DHRECBTO"), d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) +
                                                  " " + h.substr(0, 2) + ":" + h.substr(2, 2) + ":" +
                                                  h.substr(4, 2));
        // stoi drops the leading zeros, since the column is compared as a plain number: "000123"
        // becomes "123".
        EXPECT_EQ(Coluna(numero, "SAT_NUMERO_CFE"),
                  std::to_string(std::stoi(XPathTexto(xml, "//*[local-name()='nCFe']"))));
        EXPECT_EQ(Coluna(numero, "SAT_NUMERO_SERIE"), kSerieSAT);
        EXPECT_EQ(Coluna(numero, "XMOTIVO"), mensagem);
        EXPECT_EQ(Q("select NFCE_ULTIMO_NUMERO from TB_CONFIGURACAO where NUMERO_CAIXA = 2"),
                  std::to_string(numero));
        // The receipt, its QR code carrying the key.
        EXPECT_NE(ReadFile(bobina).find(chave.substr(3)), std::string::npos);
    }

    // The device's settings, log and session files. It outlives every Modulo(), as a real device
    // outlives a restart of the program.
    TSatSimuladoTeste estado;
    std::string bobina;
    TTefGravador tef;
    std::unique_ptr<TSATComponentes> sat;
    std::unique_ptr<TdtmNotaEletronica> nota;
    std::unique_ptr<TFiscalVendaNotaEletronica> fiscalVenda;
    std::unique_ptr<TFiscalPagamentoNotaEletronica> fiscal;
    TTefRoteiro tefPagamento;
    // The TEF the wizard pays with, which is separate from `tef`, the one the fiscal module
    // reports its issuing steps to. The card test puts one real module in both places.
    ITefPagamento* tefDoAssistente = &tefPagamento;
    TMFeRoteiro mfe;
    TExportacaoRoteiro exportacao;
    TPagamentoAssistente pagamento;
    TControleVendaPagamento* assistente = nullptr;
    // Empty by default. It is called by the cash payment of Modulo() only, so a test that replaces
    // pagamento.Pagar does not get it.
    std::function<void(TControleVendaPagamento&)> NoAssistente;
};

// ---- end to end ----------------------------------------------------------------

TEST_F(EmissaoCFe, SaleRungUpAndPaidIsIssuedStoredAndPrinted) {
    // Checks during the export that the row is already E. The count of exports below makes sure
    // that this check ran at all.
    exportacao.Acao = [this] { EXPECT_EQ(Coluna(1, "SITUACAO"), "E"); };
    TelaSAT();
    Vender("2*10001");
    Vender("10004");
    Fechar();
    EXPECT_TRUE(Erros().empty()) << ::testing::PrintToString(Erros());
    EXPECT_FALSE(v->VendaAberta());
    ConferirEmitida(1);
    EXPECT_EQ(Extratos(), 1);
    EXPECT_EQ(VendasRecebidas(), 1);
    EXPECT_EQ(exportacao.Vezes, 1);
    // Stored, then the printer state and the MF-e answers, the receipt, and
    // the TEF vouchers last.
    EXPECT_EQ(tef.Chamadas,
              (std::vector<std::string>{"tpsLivre E -", "MFe 2/1 E -", "ImprimirTEF E impresso"}));
    // The device's change is the one given.
    EXPECT_EQ(Tag(Coluna(1, "XML"), "vTroco"), Currency(100) - Currency::FromString("22.29"));
    // 100.00 paid less 22.29 for the sale gives 77.71, the same in the device's CF-e and in the
    // row.
    EXPECT_EQ(Coluna(1, "VL_TROCO"), "77.71");
    // The component saved the device's CF-e as it is stored.
    std::string salvo;
    // Keeps the last .xml met. With one sale there is one file to find, so the unspecified order
    // of the iteration does not matter.
    for (const auto& e : fs::recursive_directory_iterator(fs::path(PathApp()) / "DOCUMENTOS/ARQUIVOS"))
        if (e.is_regular_file() && e.path().extension() == ".xml") salvo = ReadFile(e.path());
    EXPECT_EQ(salvo, Coluna(1, "XML"));
    // No clear activation code in the program's logs.
    for (const auto& e : fs::recursive_directory_iterator(fs::path(PathApp()) / "LOG")) {
        // The iterator throws if there is no LOG folder, so the check cannot pass merely because
        // nothing was logged.
        if (!e.is_regular_file()) continue;
        EXPECT_EQ(ReadFile(e.path()).find(kAtivacao), std::string::npos) << e.path();
    }
}

TEST_F(EmissaoCFe, TheMfeThroughTheIntegradorGivesTheSameOutcome) {
    TIntegradorSimulado integrador({PDV_SAT_SIMULADO, "", ""});
    // The exchange waits in real time for the other process.
    relogio.AoDormir([](int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    Terminal("SAT_MODELO = 'MF-e Integrador', MFE_CHAVE_ACESSO = 'chave-validador'");
    Modulo(integrador.Entrada() + "/", integrador.Saida() + "/");
    // SetUp has also put the SAT library in place, so without this check the sale could go through
    // the direct path and the test would still pass.
    ASSERT_TRUE(nota->UsaIntegradorCE());
    TelaSAT();
    Vender("10003");
    Fechar();
    EXPECT_TRUE(Erros().empty()) << ::testing::PrintToString(Erros());
    ConferirEmitida(1);
    EXPECT_EQ(Extratos(), 1);
    EXPECT_EQ(VendasRecebidas(), 1);
    EXPECT_EQ(tef.Chamadas,
              (std::vector<std::string>{"tpsLivre E -", "MFe 2/1 E -", "ImprimirTEF E impresso"}));
}

// ---- what the device received ---------------------------------------------------

TEST_F(EmissaoCFe, TheDiscountIsCountedOnceWhateverTheSale) {
    struct Caso {
        const char* nome;
        // Runs after TelaSAT() has opened the case's sale. The captures are by reference, so `v`
        // is the screen of that moment.
        std::function<void()> itens;
    };
    TProdutoRecord cafe;
    cafe.GetProdutoById("3");
    TProdutoRecord queijo;
    queijo.GetProdutoById("5");
    const Caso casos[] = {
        {"item discounts",
         [&] {
             // The scripted answer has to be set before the call that asks for it, and the
             // discount or addition is asked for before the item is sold.
             m.Dialogos.Desconto = {TTipoDescAcresc::tpValor, Currency::FromString("0.50")};
             v->Desconto();
             Vender("2*10001");
             m.Dialogos.Desconto = {TTipoDescAcresc::tpPercentual, Currency::FromString("10")};
             v->Desconto();
             Vender("3*10002");
             m.Dialogos.Acrescimo = {TTipoDescAcresc::tpValor, Currency::FromString("0.25")};
             v->Acrescimo();
             Vender("10004");
         }},
        {"order items with the order's discount",
         [&] {
             m.Dialogos.Desconto = {TTipoDescAcresc::tpValor, Currency::FromString("0.50")};
             v->Desconto();
             v->AdicionarItemPedidoOS(cafe, "P0000042", Currency(2), TDecimal10::FromString("17.95"),
                                      Currency(1), 7);
             v->AdicionarItemPedidoOS(cafe, "P0000042", Currency(1), TDecimal10::FromString("18.9"),
                                      Currency::FromString("0.37"), 8);
             Vender("10002");
         }},
        {"fractional quantities",
         [&] {
             // A quantity with three decimals gives item values that need rounding to cents, where
             // adding rounded items and rounding the sum can differ.
             v->VenderProduto(queijo, Currency::FromString("0.755"));
             m.Dialogos.Desconto = {TTipoDescAcresc::tpPercentual, Currency::FromString("3")};
             v->Desconto();
             v->VenderProduto(queijo, Currency::FromString("1.333"));
         }},
    };
    int numero = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case opens a new sale because the one before was issued, so the numbers run 1, 2, 3
        // with the cases.
        ++numero;
        TelaSAT();
        c.itens();
        // Read before the sale is closed: it is the total the operator saw, independent of what
        // issuing computes.
        const Currency total = Currency::FromString(Coluna(numero, "VL_TOTAL_NF"));
        Fechar();
        ASSERT_TRUE(Erros().empty()) << ::testing::PrintToString(Erros());
        ASSERT_EQ(Coluna(numero, "SITUACAO"), "E");
        const std::string enviado = DadosVenda();
        const std::string cfe = Coluna(numero, "XML");
        // The item values are the ones the device put in its CF-e, while discounts and additions
        // are taken from what the program sent.
        const std::vector<Currency> vProd = PorItem(cfe, "vProd"), vDesc = PorItem(enviado, "vDesc"),
                                    vOutro = PorItem(enviado, "vOutro");
        ASSERT_EQ(vProd.size(), vDesc.size());
        Currency soma;
        // An item of 20.00 with a discount of 2.00 and an addition of 0.25 adds 18.25. Taking off
        // the subtotal discount must then give the sale's total, which fails if one discount is
        // sent both on the item and in vDescSubtot.
        for (size_t i = 0; i < vProd.size(); ++i) soma = soma + vProd[i] - vDesc[i] + vOutro[i];
        EXPECT_EQ(soma - Tag(enviado, "vDescSubtot"), total);
        EXPECT_EQ(Tag(cfe, "vCFe"), total);
        // The prorated share stored on the items goes to the device once, as the discount on the
        // subtotal.
        EXPECT_EQ(
            Tag(enviado, "vDescSubtot"),
            Currency::FromString(Q("select sum(VL_DESCONTO_RATEIO) from TB_NFE_ITEM where SERIE = 2 and "
                                   "NUMERO = " +
                                   std::to_string(numero))));
        msgs.Vistas.clear();
    }
}

// Sales written straight into the tables, each issued as the wizard does.
struct FillCFe : EmissaoCFe {
    // The number of the sale Venda() wrote last; the tests read it back for their checks.
    int numero = 0;
    // Takes effect on the next EnviarCFe without a new Modulo(), which the tests below rely on
    // when they change it between sales.
    void Empresa(int crt) { db.Exec("update TB_EMPRESA set CRT = " + std::to_string(crt)); }
    // One sale of the items given as value lists (PIS and COFINS codes,
    // bases and rates, approximate taxes), paid by the payments given.
    int Venda(const std::vector<std::string>& itens, const std::string& pagamentos = "(1, 100)") {
        // Each item text gives the eleven values from ORIGEM to IN_VL_MUNICIPAL, in column order.
        // Everything else is fixed: product 7, one unit at 10.
        const std::string n = std::to_string(++numero);
        db.Exec(
            "insert into TB_NFE (SERIE, NUMERO, ID_EMPRESA, SITUACAO, VL_DESCONTO, VL_TOTAL_NF) values (2, " +
            n + ", 1, 'A', 0, 0)");
        int item = 0;
        for (const std::string& i : itens)
            db.Exec(
                "insert into TB_NFE_ITEM (SERIE, NUMERO, ITEM, ID_PRODUTO, CodigoBrivo, DESCRICAO, CFOP, "
                "UND, "
                "QUANTIDADE, VL_UNITARIO, VL_DESCONTO, VL_OUTROS, NCM, ICMS_ALIQUOTA, ORIGEM, CST, PIS_CST, "
                "PIS_VBASE, PIS_ALIQUOTA, COFINS_CST, COFINS_VBASE, COFINS_ALIQUOTA, IN_VL_FEDERAL, "
                "IN_VL_ESTADUAL, IN_VL_MUNICIPAL) values (2, " +
                n + ", " + std::to_string(++item) +
                ", 7, '10001', 'REFRIGERANTE', 5102, 'UN', 1, 10, 0, 0, " + "'22021000', 18, " + i + ")");
        std::string p = pagamentos;
        // Puts series and number into every tuple: for sale 1, "(3, 5), (7, 10)" becomes "(2, 1,
        // 3, 5), (2, 1, 7, 10)". The inserted text has no parenthesis, so the search moves on to
        // the next tuple.
        for (size_t a = p.find('('); a != std::string::npos; a = p.find('(', a + 1))
            p.insert(a + 1, "2, " + n + ", ");
        db.Exec("insert into TB_NFE_PAGAMENTO (SERIE, NUMERO, FORMA_PAGAMENTO, VALOR) values " + p);
        return numero;
    }
    std::string Enviado(int item, const std::string& caminho) {
        // The path is relative to the item's det. Tests write PIS//CST because the group element
        // between the two depends on the code. A missing element reads as an empty text.
        return XPathTexto(DadosVenda(), "//det[@nItem='" + std::to_string(item) + "']/" + caminho);
    }
};

TEST_F(FillCFe, TaxCodesRatesApproximateTaxesAndPaymentMeans) {
    db.Exec(
        "insert into TB_FORMA_PAGAMENTO (ID, ATIVO, TIPO, DESCRICAO, ID_SAT) values "
        "(7, 'S', 9, 'VALE', 0), (8, 'S', 9, 'PIX', 7)");
    // Simples Nacional: PIS and COFINS 49 whatever is stored.
    nota->EnviarCFe(kSerie, Venda({"0, '102', '01', 10, 1.65, '01', 10, 7.60, 1.23, 0.50, 0.00",
                                   "0, '500', '02', 10, 2, '04', 0, 0, 0, 0, 0.10"},
                                  "(3, 5), (7, 10), (8, 10)"));
    EXPECT_EQ(Coluna(numero, "SITUACAO"), "E");
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Enviado(i, "imposto/PIS//CST"), "49");
        EXPECT_EQ(Enviado(i, "imposto/COFINS//CST"), "49");
    }
    // The CST column holds the CSOSN under Simples Nacional and the CST under the normal regime;
    // the company's CRT decides which element it goes to.
    EXPECT_EQ(Enviado(1, "imposto/ICMS//CSOSN"), "102");
    EXPECT_EQ(Enviado(2, "imposto/ICMS//CSOSN"), "500");
    // The three approximate taxes, the municipal one included.
    EXPECT_EQ(Enviado(1, "imposto/vItem12741"), "1.73");
    EXPECT_EQ(Enviado(2, "imposto/vItem12741"), "0.10");
    // Item 1 has 1.23 + 0.50 + 0.00 = 1.73 and item 2 has 0.10, so the sale has 1.83.
    EXPECT_EQ(XPathTexto(DadosVenda(), "//total/vCFeLei12741"), "1.83");
    // cEAN never goes; cProd is the back-office code.
    EXPECT_EQ(Enviado(1, "prod/cEAN"), "");
    EXPECT_EQ(Enviado(1, "prod/cProd"), "10001");
    // ID_SAT 3 is "03"; 0 and 7 have no element: "99".
    EXPECT_EQ(XPathTexto(DadosVenda(), "//pgto/MP[1]/cMP"), "03");
    EXPECT_EQ(XPathTexto(DadosVenda(), "//pgto/MP[2]/cMP"), "99");
    EXPECT_EQ(XPathTexto(DadosVenda(), "//pgto/MP[3]/cMP"), "99");

    // Regime normal: the stored codes, the rates as fractions, 0 or less
    // sends base and rate 0.
    Empresa(3);
    nota->EnviarCFe(kSerie, Venda({"0, '00', '01', 10, 1.65, '01', 10, 7.60, 0, 0, 0",
                                   "0, '00', '01', 10, 0, '01', 10, -1, 0, 0, 0"}));
    EXPECT_EQ(Coluna(numero, "SITUACAO"), "E");
    EXPECT_EQ(Enviado(1, "imposto/ICMS//CST"), "00");
    EXPECT_EQ(Enviado(1, "imposto/PIS//CST"), "01");
    // The stored 1.65 percent divided by 100, with four decimals.
    EXPECT_EQ(Enviado(1, "imposto/PIS//pPIS"), "0.0165");
    EXPECT_EQ(Enviado(1, "imposto/PIS//vBC"), "10.00");
    EXPECT_EQ(Enviado(1, "imposto/COFINS//pCOFINS"), "0.0760");
    EXPECT_EQ(Enviado(2, "imposto/PIS//pPIS"), "0.0000");
    // The row has a base of 10, but with a rate of 0 the base goes as 0.00 too. The COFINS rate of
    // -1 is treated the same way below.
    EXPECT_EQ(Enviado(2, "imposto/PIS//vBC"), "0.00");
    EXPECT_EQ(Enviado(2, "imposto/COFINS//pCOFINS"), "0.0000");
    EXPECT_EQ(Enviado(2, "imposto/COFINS//vBC"), "0.00");
}

TEST_F(FillCFe, RefusalsNameTheItemWriteNothingAndSendNothing) {
    struct Caso {
        int crt;
        const char* item;
        const char* mensagem;
    };
    // Each case has one invalid value. The PIS and COFINS cases need CRT 3, because under CRT 1
    // the stored codes are replaced by 49. The 7 in the messages is the product's ID; the item's
    // number is 1.
    const Caso casos[] = {
        {1, "9, '102', '01', 0, 0, '01', 0, 0, 0, 0, 0",
         "Código origem \"9\" inválida para o item \"7 - REFRIGERANTE\""},
        {1, "0, '999', '01', 0, 0, '01', 0, 0, 0, 0, 0",
         "Código do CSOSN \"999\" inválido para o item \"7 - REFRIGERANTE\""},
        {3, "0, '77', '01', 0, 0, '01', 0, 0, 0, 0, 0",
         "Código do CST \"77\" inválido para o item \"7 - REFRIGERANTE\""},
        {3, "0, '00', '88', 0, 0, '01', 0, 0, 0, 0, 0",
         "Código CST do Pis \"88\" inválido para o item \"7 - REFRIGERANTE\""},
        {3, "0, '00', '01', 0, 0, '87', 0, 0, 0, 0, 0",
         "Código CST do Cofins \"87\" inválido para o item \"7 - REFRIGERANTE\""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        Empresa(c.crt);
        const int n = Venda({c.item});
        EXPECT_EQ(MensagemDe<std::runtime_error>([&] { nota->EnviarCFe(kSerie, n); }), c.mensagem);
        EXPECT_EQ(Coluna(n, "concat_ws('|', SITUACAO, coalesce(XML, '-'), coalesce(SAT_NUMERO_CFE, '-'))"),
                  "A|-|-");
        // No CF-e came into being, so the module must hold nothing for this sale and it can be
        // corrected and sent again.
        EXPECT_FALSE(nota->DocumentoEmAberto(kSerie, n));
    }
    // Counted after the loop, so it covers all the cases: the codes are checked before the device
    // is called.
    EXPECT_EQ(VendasRecebidas(), 0);
    EXPECT_TRUE(tef.Chamadas.empty());
}

// ---- outcomes --------------------------------------------------------------------

TEST_F(FillCFe, AnotherCodeOrARaiseInsideTheSatLeavesTheSaleOpen) {
    // A signature the device does not hold: refused with its error code.
    Terminal("SAT_SH_ASSINATURA = 'OUTRA-ASSINATURA'");
    Modulo();
    const int n = Venda({"0, '102', '01', 0, 0, '01', 0, 0, 0, 0, 0"});
    const std::string erro = MensagemDe<std::runtime_error>([&] { nota->EnviarCFe(kSerie, n); });
    const TVIVaSATResposta& r = sat->VIVaSAT1.Resposta();
    EXPECT_EQ(r.codigoDeRetorno(), 6004);
    // The return code tells that the sale was refused, the error code why. The message to the
    // operator starts with the error code, as in "1004 - ...".
    EXPECT_EQ(r.codigoDeErro(), 1004);
    EXPECT_FALSE(r.mensagemRetorno().empty());
    EXPECT_EQ(erro, "1004 - " + r.mensagemRetorno());
    EXPECT_EQ(Coluna(n, "concat_ws('|', SITUACAO, coalesce(CSTAT, '-'), coalesce(XML, '-'))"), "A|-|-");

    // An authorisation whose answer lacks the CF-e: the component raises.
    Terminal("SAT_SH_ASSINATURA = '" + std::string(kAssinaturaAC) + "'");
    Modulo();
    estado.Controle("relogio=20260115103000\nsem_cfe=1\n");
    // Sends the same sale again, which also shows that the refusal before left it open and free to
    // be sent.
    const std::string falha = MensagemDe<std::runtime_error>([&] { nota->EnviarCFe(kSerie, n); });
    EXPECT_EQ(falha,
              "Ocorreu o seguinte erro ao tentar enviar o CF-e:\r\nResposta do SAT incompleta: campo 6 "
              "ausente\r\n\r\n" +
                  std::to_string(sat->VIVaSAT1.Resposta().codigoDeErro()) + " - " +
                  sat->VIVaSAT1.Resposta().mensagemRetorno());
    EXPECT_EQ(Coluna(n, "SITUACAO"), "A");
    EXPECT_TRUE(tef.Chamadas.empty());
    EXPECT_EQ(Extratos(), 0);
}

TEST_F(FillCFe, APrinterSwitchedOffStillGivesE) {
    Terminal("IMP_PORTA = 'FILE:" + PathApp() + "nao-existe/bobina.prn'");
    Modulo();
    const int n = Venda({"0, '102', '01', 0, 0, '01', 0, 0, 0, 0, 0"});
    nota->EnviarCFe(kSerie, n);
    // The folder of the printer port does not exist, so printing fails, but by then the CF-e is
    // authorised and stored and the sale must not fall back to open.
    EXPECT_EQ(Coluna(n, "concat(SITUACAO, CSTAT)"), "E6000");
    EXPECT_TRUE(Erros().empty()) << ::testing::PrintToString(Erros());
    // The voucher step still comes last, with no receipt on the capture.
    EXPECT_EQ(tef.Chamadas.back(), "ImprimirTEF E -");
}

TEST_F(EmissaoCFe, AFailedStoreHoldsTheCFeAndFinishingAgainStoresIt) {
    Gatilho();
    TelaSAT();
    Vender("10001");
    NoAssistente = [this](TControleVendaPagamento& w) {
        // Two messages: the database's reason first, then the notice that the CF-e was not stored.
        // A failed ASSERT in here leaves only this callback; the test goes on after Fechar().
        ASSERT_EQ(Erros().size(), 2u) << ::testing::PrintToString(Erros());
        EXPECT_TRUE(IniciaCom(Erros()[0], "Erro|Ocorreu o seguinte erro ao gravar a situação da NF-e:\r\n"));
        EXPECT_EQ(Erros()[1], std::string("Erro|") + TdtmNotaEletronica::kMsgCFeNaoGravado);
        EXPECT_EQ(Coluna(1, "concat_ws('|', SITUACAO, coalesce(SAT_NUMERO_CFE, '-'))"), "A|-");
        // The row still says A, yet the document counts as open because the module holds an
        // authorised CF-e for it.
        EXPECT_TRUE(nota->DocumentoEmAberto(kSerie, 1));
        EXPECT_EQ(Extratos(), 0);
        EXPECT_TRUE(tef.Chamadas.empty());
        // Finishing again stores the held CF-e: the device is not asked.
        db.Exec("drop trigger nao_emite");
        msgs.Vistas.clear();
        ExecutarProtegido([&] { w.Finalizar(); }, msgs);
        EXPECT_EQ(w.Resultado(), TResultadoPagamento::OK);
    };
    Fechar();
    EXPECT_TRUE(Erros().empty()) << ::testing::PrintToString(Erros());
    ConferirEmitida(1);
    EXPECT_FALSE(nota->DocumentoEmAberto(kSerie, 1));
    // One call to the device over both attempts, and below each TEF step once: the steps wait for
    // a store that succeeds.
    EXPECT_EQ(VendasRecebidas(), 1);
    EXPECT_EQ(Extratos(), 1);
    EXPECT_EQ(tef.Chamadas,
              (std::vector<std::string>{"tpsLivre E -", "MFe 2/1 E -", "ImprimirTEF E impresso"}));
    EXPECT_EQ(exportacao.Vezes, 1);
}

// The link to the database breaks while the device authorises the CF-e and
// stays down: the CF-e waits in its pending file; while the database still
// refuses it the sale can be neither sent again nor cancelled, also after a
// restart; the start after the database takes it again stores it.
TEST_F(FillCFe, ACFeTheDatabaseLostWaitsOnDiskAndTheNextStartStoresIt) {
    const int n = Venda({"0, '102', '01', 0, 0, '01', 0, 0, 0, 0, 0"});
    // The program's own connection. `db` is a separate one, which is how the test can cut this one
    // on the server and still read the tables.
    TConexao& link = dtm->ADConexaoBD;
    const auto conectar = link.BeforeConnect;
    const auto ativacao = sat->VIVaSAT1.OnGetcodigoDeAtivacao;
    // The component asks for the activation code on its way to the device, so cutting the link
    // here leaves the sale already read and its CF-e not yet stored.
    sat->VIVaSAT1.OnGetcodigoDeAtivacao = [&](std::string& chave) {
        // Reconnecting is blocked before the connection is killed; the other way round the program
        // could get a new link and store the CF-e after all.
        link.BeforeConnect = [](TParametrosConexao&) { throw EDatabaseError("servidor parado (teste)"); };
        db.Exec("KILL CONNECTION " + std::to_string(link.IdServidor()));
        // The original callback still gives the code, so the device authorises the sale although
        // the database is gone.
        ativacao(chave);
    };
    EXPECT_EQ(MensagemDe<std::exception>([&] { nota->EnviarCFe(kSerie, n); }),
              TdtmNotaEletronica::kMsgCFeNaoGravado);
    // Puts back both callbacks before the module is used again; the replacement refers to locals
    // of this test.
    sat->VIVaSAT1.OnGetcodigoDeAtivacao = ativacao;
    link.BeforeConnect = conectar;
    const std::string pendente = PathApp() + "DOCUMENTOS/PENDENTES/CFe-2-" + std::to_string(n) + ".pendente";
    ASSERT_TRUE(fs::exists(pendente));
    // Saved now, because the components built by the later Modulo() have no answer of the device
    // to read them from.
    const std::string doAparelho = CFeDoAparelho(), mensagem = sat->VIVaSAT1.Resposta().mensagemRetorno();
    ASSERT_FALSE(doAparelho.empty());
    EXPECT_NE(ReadFile(pendente).find(Base64Encode(sat->VIVaSAT1.CFe().AsXMLString())), std::string::npos);
    EXPECT_EQ(Coluna(n, "SITUACAO"), "A");
    EXPECT_EQ(Extratos(), 0);

    // The link is back but the database still refuses the CF-e.
    Gatilho();
    const std::string motivo = kMsgCFeAguardandoGravacao;
    // In the first round the module still has the CF-e in memory; in the second it can know of it
    // only from the pending file. Both must refuse in the same way.
    for (bool reiniciar : {false, true}) {
        SCOPED_TRACE(reiniciar ? "after a restart" : "same run");
        if (reiniciar) {
            v.reset();
            Modulo();
            EXPECT_TRUE(nota->GravarCFePendentes().empty());
        }
        EXPECT_TRUE(nota->DocumentoEmAberto(kSerie, n));
        // Refused before the device is reached, which the count of one sale at the end of the
        // round confirms.
        EXPECT_EQ(MensagemDe<std::exception>([&] { nota->EnviarCFe(kSerie, n); }), motivo);
        EXPECT_EQ(nota->AcertarDocumentoEmAberto(kSerie, n), TAcertoDocumento::adAguardandoGravacao);
        TControleVenda& tela = TelaSAT();
        // With a sale still open, the screen takes that one up and does not start a new number.
        ASSERT_EQ(tela.Numero(), n);
        msgs.Vistas.clear();
        // The operator confirms the cancellation, so the refusal checked next comes from the
        // waiting CF-e and not from the answer.
        msgs.Respostas = {TRespostaTripla::Sim};
        tela.CancelarVenda();
        ASSERT_FALSE(msgs.Vistas.empty());
        EXPECT_EQ(msgs.Vistas.back().Texto, motivo);
        EXPECT_EQ(Coluna(n, "SITUACAO"), "A");
        EXPECT_EQ(Q("select count(*) from TB_NFE_ITEM where SERIE = 2 and NUMERO = " + std::to_string(n)),
                  "1");
        EXPECT_EQ(VendasRecebidas(), 1);
        EXPECT_TRUE(fs::exists(pendente));
    }

    // The next start stores it: the sale is closed and the file gone.
    const std::string conteudo = ReadFile(pendente);
    db.Exec("drop trigger nao_emite");
    v.reset();
    Modulo();
    tef.Chamadas.clear();
    msgs.Vistas.clear();
    // Returns the series and number of each sale it stored; in the round above the trigger made
    // that list empty.
    EXPECT_EQ(nota->GravarCFePendentes(), (std::vector<std::pair<int, int>>{{kSerie, n}}));
    EXPECT_TRUE(Erros().empty()) << ::testing::PrintToString(Erros());
    ConferirEmitida(n, doAparelho, mensagem);
    EXPECT_FALSE(fs::exists(pendente));
    EXPECT_FALSE(nota->DocumentoEmAberto(kSerie, n));
    // The start repeats the printer state and the MF-e answer and prints the receipt, but has no
    // ImprimirTEF step.
    EXPECT_EQ(tef.Chamadas,
              (std::vector<std::string>{"tpsLivre E -", "MFe 2/" + std::to_string(n) + " E -"}));
    EXPECT_EQ(Extratos(), 1);
    EXPECT_EQ(VendasRecebidas(), 1);

    // A file left by a program stopped right after the commit goes without
    // closing the sale a second time.
    fs::create_directories(fs::path(pendente).parent_path());
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the next line reads it.
    std::ofstream(pendente) << conteudo;
    // The row is already E, so nothing is reported as stored, printed or sent to the TEF again;
    // only the file is removed.
    EXPECT_TRUE(nota->GravarCFePendentes().empty());
    EXPECT_FALSE(fs::exists(pendente));
    EXPECT_EQ(Extratos(), 1);
    EXPECT_EQ(tef.Chamadas.size(), 2u);
}

TEST_F(EmissaoCFe, TheWizardsCancelAfterAFailedStoreStoresTheHeldCFe) {
    Gatilho();
    TelaSAT();
    Vender("10001");
    NoAssistente = [this](TControleVendaPagamento& w) {
        ASSERT_EQ(Coluna(1, "SITUACAO"), "A");
        db.Exec("drop trigger nao_emite");
        msgs.Vistas.clear();
        // Cancelling first stores the held CF-e, which works now that the trigger is gone, and
        // then refuses because the sale is issued.
        w.Cancelar();
        ASSERT_FALSE(msgs.Vistas.empty());
        EXPECT_EQ(msgs.Vistas.back().Texto,
                  "O documento fiscal desta venda já foi emitido, pressione Finalizar para concluir!");
        EXPECT_NE(w.Resultado(), TResultadoPagamento::Cancelado);
        // The payment stays in the table and, as checked next, the payment TEF was not asked to
        // undo anything.
        EXPECT_EQ(Q("select count(*) from TB_NFE_PAGAMENTO where SERIE = 2 and NUMERO = 1"), "1");
        EXPECT_TRUE(tefPagamento.Chamadas.empty()) << ::testing::PrintToString(tefPagamento.Chamadas);
        // Checked inside the wizard, so the store and the receipt come from Cancelar itself and
        // not from a later Finalizar.
        ConferirEmitida(1);
        EXPECT_EQ(Extratos(), 1);
    };
    Fechar();
    EXPECT_EQ(VendasRecebidas(), 1);
    EXPECT_FALSE(nota->DocumentoEmAberto(kSerie, 1));
    // The sale stands, issued; the screen shows it again for Finalizar.
    EXPECT_EQ(Coluna(1, "SITUACAO"), "E");
    EXPECT_EQ(Q("select count(*) from TB_NFE_ITEM where SERIE = 2 and NUMERO = 1"), "1");
}

// ---- TEF on a SAT terminal ---------------------------------------------------------

// A card paid in the wizard through the simulated file-exchange manager: its
// vouchers print after the CF-e's receipt and the manager has it confirmed.
TEST_F(EmissaoCFe, CardVouchersPrintAfterTheCFeAndTheCardIsConfirmed) {
    // The component's pauses take real time, so that the manager answers.
    relogio.AoDormir([](int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    Terminal("TEF_TIPO = 'gpTefDial'");
    TdtmTef modulo(dtm->ADConexaoBD, *cfg->ini);
    modulo.DefinirMensagens(&msgs);
    // The vouchers go through the fiscal module to the same capture as the receipt, which lets the
    // test compare their positions in one file.
    modulo.ImprimirGerencial = [this](const std::vector<std::string>& l) { nota->ImprimirGerencial(l); };
    nota->DefinirTef(&modulo);
    tefDoAssistente = &modulo;
    const TVIVaTEFDClass& c = *modulo.VIVaTEFD1.TEFDial();
    // The exchange folders have to exist before the manager starts to watch them.
    for (const std::string& n : {c.ArqReq(), c.ArqResp()}) fs::create_directories(fs::path(n).parent_path());
    const std::string diario = PathApp() + "dial.diario";
    TProcessoTeste gerenciador({"python3", PDV_SIM_DIR "/tef/gerenciador_simulado.py", "--req", c.ArqReq(),
                                "--resp", c.ArqResp(), "--sts", c.ArqSTS(), "--tmp", c.ArqTmp(), "--diario",
                                diario, "--tempo-maximo", "60", "--pid", diario + ".pid"});
    // Waits up to 600 times 50 ms, 30 seconds, for the manager's pid file, so that ConfigurarTEF
    // finds it running.
    for (int i = 0; i < 600 && !fs::exists(diario + ".pid"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    modulo.ConfigurarTEF();
    modulo.VIVaTEFD1.EsperaMinimaMensagemFinal = 0;

    TelaSAT();
    Vender("10003");
    // Replaces the cash payment of Modulo(): form 3 is added without setting an amount.
    pagamento.Pagar = [this](TControleVendaPagamento& w) {
        w.EntrarPagina(TPaginaPagamento::pageFormasPagamento);
        ExecutarProtegido([&] { w.AdicionarPagamento(3); }, msgs);
    };
    Fechar();
    EXPECT_TRUE(Erros().empty()) << ::testing::PrintToString(Erros());
    ConferirEmitida(1);
    const std::string b = ReadFile(bobina);
    const auto extrato = b.find(Coluna(1, "CHAVE_ACESSO"));
    const auto via = b.find("COMPROVANTE CRT");
    ASSERT_NE(via, std::string::npos) << b;
    // If the key were not on the capture, find would give npos, the largest value, and this
    // comparison would fail too.
    EXPECT_LT(extrato, via);
    // The manager writes its diary in order, so the last line shows that the card ended confirmed
    // and was not undone afterwards.
    std::ifstream f(diario);
    std::string linha, ultima;
    while (std::getline(f, linha)) ultima = linha;
    EXPECT_TRUE(IniciaCom(ultima, "CONFIRMADO")) << ultima;
    EXPECT_TRUE(modulo.VIVaTEFD1.RespostasPendentes().Empty());
    EXPECT_EQ(modulo.EstadoSimuladoEcf(), TEstadoEcfSimulado::tpsLivre);
    // `modulo` is a local and dies before TearDown takes down the fiscal module, so the module
    // gets the fixture's recorder back first.
    nota->DefinirTef(&tef);
}

}  // namespace
}  // namespace pdv
