// The payment wizard's controller against the test's MariaDB database: the
// payment-method record, payments and change, the method keys, the page
// checks, TEF, finishing and cancelling with scripted modules.
#include <gtest/gtest.h>

#include "app/core/cadastros/forma_pagamento_record.h"
#include "fiscal_core/viva_validador.h"
#include "platform/log.h"
#include "tests/app/apoio/venda_pagamento_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

using test::MensagemDe;
using Pagina = TPaginaPagamento;

// GoogleTest builds a new fixture object for each test, so the scripted modules, recorded messages
// and wizard of one test do not carry over. Preparar has to run before anything touches the
// database or the wizard.
struct VendaPagamento : ::testing::Test, test::VendaPagamentoBase {
    void SetUp() override { Preparar(); }
};

// Breakdown of 12.65, largest piece first: 10 + 2 + 0.50 + 0.10 + 0.05. The empty second entry is
// part of the expected text.
const std::vector<std::string> kTroco1265 = {"**** DEMONSTRATIVO DE TROCO ****",
                                             "",
                                             "1 Cédula de Dez Reais",
                                             "1 Cédula de Dois Reais",
                                             "1 Moeda de Cinquenta Centavos",
                                             "1 Moeda de Dez Centavos",
                                             "1 Moeda de Cinco Centavos"};

// Payment methods ---------------------------------------------------------------

TEST_F(VendaPagamento, FormaPagamentoRecordLoadsItsRowAndRefusesUnknownOnes) {
    // Row 7 sets both device flags and pads its description; row 8 has a TIPO without an enum
    // value, so loading it must fail even though the row exists.
    db.Exec(
        "insert into TB_FORMA_PAGAMENTO (ID, ATIVO, TIPO, TEF, POS, DESCRICAO, ID_NFE, ID_SAT) values "
        "(7, 'N', 9, 'S', 'S', '  VALE POS  ', 99, 10), (8, 'S', 6, 'N', 'N', 'ESTRANHA', 1, 1)");
    // One record object is reused for all the loads, so values left over from an earlier row would
    // show up in the later checks.
    TFormaPagamentoRecord f;
    f.GetById(3);
    EXPECT_EQ(f.Id, 3);
    EXPECT_TRUE(f.Ativo);
    EXPECT_EQ(f.Tipo, TTipoFormaPagamento::fpCartao);
    EXPECT_TRUE(f.UsaTEF);
    EXPECT_FALSE(f.UsaPOS);
    EXPECT_EQ(f.Descricao, "CARTÃO DE CRÉDITO");
    EXPECT_EQ(f.CodigoNFe, 3);

    f.GetById(7);  // POS wins over TEF
    EXPECT_FALSE(f.Ativo);
    EXPECT_EQ(f.Tipo, TTipoFormaPagamento::fpOutros);
    EXPECT_TRUE(f.UsaPOS);
    EXPECT_FALSE(f.UsaTEF);
    // The surrounding blanks of the stored description are trimmed on load.
    EXPECT_EQ(f.Descricao, "VALE POS");
    EXPECT_EQ(f.CodigoNFe, 99);
    EXPECT_EQ(f.CodigoSAT, 10);

    EXPECT_EQ(MensagemDe<EFormaPagamento>([&] { f.GetById(8); }),
              "Tipo de forma de pagamento \"6\" desconhecido!");
    EXPECT_EQ(MensagemDe<EFormaPagamento>([&] { f.GetById(42); }), "Forma de pagamento não encontrada!");
    EXPECT_EQ(f.Id, -1);  // cleared first
    EXPECT_EQ(f.CodigoNFe, -1);
    EXPECT_EQ(f.CodigoSAT, -1);
    EXPECT_TRUE(f.Descricao.empty());

    // The valid numbers are not contiguous: after 5 comes 9. A plain cast from the integer would
    // therefore let 6 or 8 through.
    const std::pair<int, TTipoFormaPagamento> tipos[] = {
        {1, TTipoFormaPagamento::fpDinheiro},  {2, TTipoFormaPagamento::fpCheque},
        {3, TTipoFormaPagamento::fpCartao},    {4, TTipoFormaPagamento::fpVale},
        {5, TTipoFormaPagamento::fpCrediario}, {9, TTipoFormaPagamento::fpOutros}};
    for (const auto& [n, t] : tipos) EXPECT_EQ(IntToTipoFormaPagamento(n), t) << n;
    for (int n : {0, 6, 8, 10, -1})
        EXPECT_EQ(MensagemDe<EFormaPagamento>([&] { IntToTipoFormaPagamento(n); }),
                  "Tipo de forma de pagamento \"" + std::to_string(n) + "\" desconhecido!");
}

// Buttons are ordered by TIPO and, within the same TIPO, the lower ID comes first here: DINHEIRO
// (2) before DOLAR (8). Ten keys are filled, so the eleventh method in that order, ONZE, gets
// none. The inactive card still takes F4.
TEST_F(VendaPagamento, TenButtonsInTipoOrderInactiveIncludedAndAKeyOffThePaymentPage) {
    db.Exec("delete from TB_FORMA_PAGAMENTO");
    db.Exec(
        "insert into TB_FORMA_PAGAMENTO (ID, ATIVO, TIPO, TEF, POS, DESCRICAO, ID_NFE, ID_SAT) values "
        "(1, 'S', 9, 'N', 'N', 'OUTROS', 99, 99), (2, 'S', 1, 'N', 'N', 'DINHEIRO', 1, 1), "
        "(3, 'N', 3, 'N', 'N', 'CARTAO INATIVO', 3, 3), (4, 'S', 2, 'N', 'N', 'CHEQUE', 2, 2), "
        "(5, 'S', 4, 'N', 'N', 'VALE', 10, 10), (6, 'S', 5, 'N', 'N', 'CREDIARIO', 5, 5), "
        "(7, 'S', 3, 'N', 'N', 'DEBITO', 4, 4), (8, 'S', 1, 'N', 'N', 'DOLAR', 1, 1), "
        "(9, 'S', 9, 'N', 'N', 'PIX', 17, 17), (10, 'S', 4, 'N', 'N', 'TICKET', 11, 11), "
        "(11, 'S', 9, 'N', 'N', 'ONZE', 99, 99)");
    // The methods are replaced before the wizard is opened, since the buttons are a list loaded
    // then and not a live view of the table.
    TControleVendaPagamento& c = Assistente(Pagina::pageCliente);
    std::vector<std::string> captions, atalhos;
    std::vector<int> tags;
    for (const auto& a : c.actFormaPagamento()) {
        captions.push_back(a.Acao->Caption);
        atalhos.push_back(a.Acao->Atalho);
        // The tag carries the method's ID, which is what ties a key to its row once sorting has
        // separated key number from ID.
        tags.push_back(a.Tag);
    }
    EXPECT_EQ(captions,
              (std::vector<std::string>{"F1 - DINHEIRO", "F2 - DOLAR", "F3 - CHEQUE", "F4 - CARTAO INATIVO",
                                        "F5 - DEBITO", "F6 - VALE", "F7 - TICKET", "F8 - CREDIARIO",
                                        "F9 - OUTROS", "F10 - PIX"}));
    EXPECT_EQ(atalhos,
              (std::vector<std::string>{"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"}));
    EXPECT_EQ(tags, (std::vector<int>{2, 8, 4, 3, 7, 5, 10, 6, 1, 9}));

    // On the customer page the key only tells TEF the payment has begun.
    EXPECT_TRUE(Acao([&] { c.actFormaPagamento()[0].Acao->Execute(); }));
    EXPECT_EQ(tef.Estado, TEstadoEcfSimulado::tpsPagamento);
    EXPECT_EQ(Pagamentos(), "");
    EXPECT_TRUE(msgs.Vistas.empty());

    // A method deleted since the wizard opened.
    c.EntrarPagina(Pagina::pageFormasPagamento);
    db.Exec("delete from TB_FORMA_PAGAMENTO where ID = 2");
    // The button still exists after the delete, but pressing it reads the row again by ID, so the
    // stale key ends in an error and not in a payment.
    EXPECT_FALSE(Acao([&] { c.actFormaPagamento()[0].Acao->Execute(); }));
    EXPECT_EQ(UltimaMensagem(), "Forma de pagamento não encontrada!");
}

// Payments and change ------------------------------------------------------------

TEST_F(VendaPagamento, PaymentsRowsAndChangeAfterEachStep) {
    // A second cash method whose description differs from the first in letter case alone; payments
    // must still be told apart by ID.
    db.Exec(
        "insert into TB_FORMA_PAGAMENTO (ID, ATIVO, TIPO, TEF, POS, DESCRICAO, ID_NFE, ID_SAT) values "
        "(5, 'S', 1, 'N', 'N', 'dinheiro', 1, 1)");
    TControleVendaPagamento& c = Assistente();
    EXPECT_EQ(c.edtValorPagamento, Currency::FromString("87.35"));
    EXPECT_EQ(c.edtValorRestante(), Currency::FromString("87.35"));
    // The steps build on each other: each row's expected payments and change include all accepted
    // rows above it, so they cannot be reordered or run alone.
    struct Passo {
        int forma;
        const char* valor;
        const char* erro;  // empty when accepted
        const char* pagamentos;
        const char* troco;
        const char* campoValor;  // edtValorPagamento afterwards
        const char* restante;
    };
    const char* kLimite =
        "Para finalizadoras que não são dinheiro o valor pago não pode ultrapassar o valor restante a pagar!";
    // Change is paid minus due and stays negative while the sale is open: 10.00 - 87.35 = -77.35.
    // A refused step leaves the typed amount in the field, as with 70.01, while an accepted one
    // refills it with the remainder. Before the first accepted payment there is no change text at
    // all.
    const Passo passos[] = {
        {1, "0", "Digite o valor do pagamento!", "", "", "0", "87.35"},
        {1, "-1", "Digite o valor do pagamento!", "", "", "-1", "87.35"},
        {1, "10.00", "", "1=10.00", "-77.35", "77.35", "77.35"},
        {1, "5.00", "", "1=15.00", "-72.35", "72.35", "72.35"},   // one row per method, with the sum
        {5, "2.35", "", "1=15.00,5=2.35", "-70.00", "70", "70"},  // same description, its own row
        {3, "70.01", kLimite, "1=15.00,5=2.35", "-70.00", "70.01", "70"},
        {4, "30.00", "", "1=15.00,4=30.00,5=2.35", "-40.00", "40", "40"},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(std::string(p.valor) + " em " + std::to_string(p.forma));
        msgs.Vistas.clear();
        // Pagar must report success exactly for the rows without an error text.
        EXPECT_EQ(Pagar(p.forma, p.valor), std::string(p.erro).empty());
        EXPECT_EQ(UltimaMensagem(), p.erro);
        EXPECT_EQ(Pagamentos(), p.pagamentos);
        EXPECT_EQ(Troco(), p.troco);
        EXPECT_EQ(c.edtValorPagamento, Currency::FromString(p.campoValor));
        EXPECT_EQ(c.edtValorRestante(), Currency::FromString(p.restante));
        EXPECT_TRUE(c.lstDescricaoTroco().empty());  // partly paid: no breakdown
    }
    // 15.00 + 2.35 + 30.00 is 47.35, leaving the 40.00 that the card pays next. Nothing may have
    // been sent to the fiscal module up to this point.
    EXPECT_EQ(c.edtValorTotalPago(), Currency::FromString("47.35"));
    EXPECT_EQ(c.Resultado(), TResultadoPagamento::Aberto);
    EXPECT_TRUE(fiscal.Chamadas.empty());

    // A card amount equal to the remainder is accepted, and it finishes the sale.
    EXPECT_TRUE(Pagar(3, "40.00"));
    EXPECT_EQ(Pagamentos(), "1=15.00,3=40.00,4=30.00,5=2.35");
    EXPECT_EQ(Troco(), "0.00");
    EXPECT_TRUE(c.lstDescricaoTroco().empty());
    EXPECT_EQ(c.Resultado(), TResultadoPagamento::OK);
    EXPECT_EQ(fiscal.Chamadas, std::vector<std::string>{"EnviarNFCe 2 1"});
}

// A payment that covers the total runs finishing inside the same call, so the callbacks have to be
// set before Pagar. Page change, status texts, issue, export and close have all happened when it
// returns.
TEST_F(VendaPagamento, CashAboveTheTotalFinishesByItselfWithTheChangeBreakdown) {
    TControleVendaPagamento& c = Assistente();
    std::vector<std::string> paginas, status;
    c.OnPagina = [&](Pagina p) { paginas.push_back(p == Pagina::pageFinalizar ? "Finalizar" : "?"); };
    c.OnMensagemStatus = [&](const std::string& s) { status.push_back(s); };
    TResultadoPagamento fechou = TResultadoPagamento::Aberto;
    // The order check sits inside the callback because afterwards it would be too late to tell
    // whether the export came before or after the close.
    c.OnFechar = [&](TResultadoPagamento r) {
        fechou = r;
        EXPECT_EQ(exportacao.Vezes, 1);  // accepted only after the export ran
    };
    EXPECT_TRUE(Pagar(1, "100.00"));
    EXPECT_EQ(Pagamentos(), "1=100.00");
    EXPECT_EQ(Troco(), "12.65");
    EXPECT_EQ(c.lstDescricaoTroco(), kTroco1265);
    // With nothing left to pay, the amount field goes back to the whole sale total, not to zero
    // and not to the 100.00 typed.
    EXPECT_EQ(c.edtValorPagamento, Currency::FromString("87.35"));
    EXPECT_EQ(c.edtValorRestante(), Currency());
    EXPECT_EQ(paginas, std::vector<std::string>{"Finalizar"});
    // The status first is emptied, then tells of the sending and the end; the last text is set on
    // the way out and also appears when the issue fails.
    EXPECT_EQ(status, (std::vector<std::string>{"", "Preparando o envio do documento eletrônico...",
                                                "Terminado.", "Terminado.TryFinally"}));
    EXPECT_EQ(fechou, TResultadoPagamento::OK);
    EXPECT_EQ(statusBox.Fechamentos, 1);
    // The header post of finishing keeps the cash opening and the seller.
    EXPECT_EQ(db.Scalar("select concat(ID_CAIXA_MOVIMENTO, ' ', VendedorBrivo) from TB_NFE"), "7 001");
}

// Which device is called depends on the method's flags together with the terminal's setup, so one
// sale walks through the setups in turn: no device, MF-e with POS, then MF-e with TEF.
TEST_F(VendaPagamento, PosFlowMayLowerTheAmountAndDevicesAreSkippedWhenNotConfigured) {
    db.Exec(
        "insert into TB_FORMA_PAGAMENTO (ID, ATIVO, TIPO, TEF, POS, DESCRICAO, ID_NFE, ID_SAT) values "
        "(6, 'S', 3, 'N', 'S', 'CARTAO POS', 3, 3)");
    Assistente();
    // Neither a TEF client nor the MF-e: the card methods are recorded as typed.
    EXPECT_TRUE(Pagar(3, "10.00"));
    EXPECT_TRUE(Pagar(6, "10.00"));
    EXPECT_TRUE(tef.Chamadas.empty());
    EXPECT_TRUE(mfe.Chamadas.empty());

    fiscal.Integrador = true;
    // The flow receives the amount by reference, and what it leaves there is what gets recorded:
    // 10.00 already paid plus 7.50, not 8.00, makes 17.50.
    mfe.POS = [](Currency& v) { v = Currency::FromString("7.50"); };
    EXPECT_TRUE(Pagar(6, "8.00"));
    // The last figure passed is the sale total of 87.35, not the remainder, which is 67.35 at this
    // point.
    EXPECT_EQ(mfe.Chamadas, std::vector<std::string>{"POS 6 8.00 87.35"});
    EXPECT_EQ(Pagamentos(), "3=10.00,6=17.50");

    // TEF with the MF-e goes through its own flow, not CRT.
    tef.Modelo = TVIVaTEFDTipo::gpTefDial;
    // The integrator is still on from the POS step, and that is what diverts this TEF method away
    // from the CRT call.
    EXPECT_TRUE(Pagar(4, "5.00"));
    EXPECT_EQ(mfe.Chamadas.back(), "TEF 4 5.00");
    EXPECT_TRUE(tef.Chamadas.empty());
    EXPECT_EQ(Pagamentos(), "3=10.00,4=5.00,6=17.50");

    // A POS flow that fails records nothing.
    mfe.POS = [](Currency&) { throw std::runtime_error("Pagamento em POS cancelado pelo usuário"); };
    EXPECT_FALSE(Pagar(6, "1.00"));
    EXPECT_EQ(UltimaMensagem(), "Pagamento em POS cancelado pelo usuário");
    EXPECT_EQ(Pagamentos(), "3=10.00,4=5.00,6=17.50");
}

// Page checks ----------------------------------------------------------------------

TEST_F(VendaPagamento, PageChecksKeepThePage) {
    // Each refusal must show one box, move the focus to the field to correct and keep the page;
    // each acceptance must do neither.
    TControleVendaPagamento& c = Assistente(Pagina::pageCliente);
    std::vector<TCampoPagamento> focos;
    c.OnFoco = [&](TCampoPagamento f) { focos.push_back(f); };
    // With its punctuation the CPF has 14 characters, the length of a CNPJ, so it goes to the CNPJ
    // check and fails there.
    const std::string cpfPontuado = "318.046.250-78";
    struct Caso {
        const char* nome;
        int cidade;  // 0: none
        std::string documento;
        bool avanca;
        std::string tipo, texto;  // the box shown
        TCampoPagamento foco;
    };
    // The length picks the check: 11 characters go to the CPF check, 14 to the CNPJ check, and
    // other lengths are refused outright except an empty document, which passes. The digit errors
    // take their expected text from the validator itself, so a change of its wording does not
    // break the cases.
    const Caso casos[] = {
        {"sem cidade", 0, "31804625078", false, "Avisar", "Selecione a cidade!", TCampoPagamento::cbxCidade},
        {"sem documento", 3550308, "", true, "", "", {}},
        {"CPF válido", 3550308, "31804625078", true, "", "", {}},
        {"CNPJ válido", 3550308, "11222333000181", true, "", "", {}},
        {"13 caracteres", 3550308, "3180462507812", false, "Avisar", "CPF/CNPJ incorreto!",
         TCampoPagamento::edtCnpjCpf},
        {"10 caracteres", 3550308, "3180462507", false, "Avisar", "CPF/CNPJ incorreto!",
         TCampoPagamento::edtCnpjCpf},
        {"CPF errado", 3550308, "31804625079", false, "Erro", ChecarCPF("31804625079"),
         TCampoPagamento::edtCnpjCpf},
        {"CPF pontuado é CNPJ", 3550308, cpfPontuado, false, "Erro", ChecarCNPJ(cpfPontuado),
         TCampoPagamento::edtCnpjCpf},
        {"CNPJ errado", 3550308, "11222333000182", false, "Erro", ChecarCNPJ("11222333000182"),
         TCampoPagamento::edtCnpjCpf},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        msgs.Vistas.clear();
        focos.clear();
        if (k.cidade)
            c.SelecionarCidade(k.cidade);
        else {
            // A dataset must be in edit state before a field is changed; it is switched only from
            // browse, so an edit already under way goes on.
            if (nfe->State() == TDataSetState::dsBrowse) nfe->Edit();
            nfe->FieldByName("DEST_CIDADE").Clear();
        }
        nfe->FieldByName("DEST_CNPJ_CPF").SetAsString(k.documento);
        // Starts false so that an exception inside Acao, which would skip the assignment, counts
        // as not advancing.
        bool avancou = false;
        Acao([&] { avancou = c.PodeAvancar(); });
        EXPECT_EQ(avancou, k.avanca);
        if (k.avanca) {
            EXPECT_TRUE(msgs.Vistas.empty());
            EXPECT_TRUE(focos.empty());
        } else {
            // An assertion, not an expectation, because the lines below index the first message
            // and would read past the end of an empty list.
            ASSERT_EQ(msgs.Vistas.size(), 1u);
            // Guards the cases whose text comes from the validator: if it returned nothing,
            // comparing two empty texts would prove nothing.
            EXPECT_FALSE(k.texto.empty());
            EXPECT_EQ(msgs.Vistas[0].Tipo, k.tipo);
            EXPECT_EQ(msgs.Vistas[0].Texto, k.texto);
            EXPECT_EQ(focos, std::vector<TCampoPagamento>{k.foco});
        }
    }
    // Choosing a city by its code also fills in the description and the state, which the test has
    // not set itself.
    EXPECT_EQ(nfe->FieldByName("DEST_CIDADE_DESCRICAO").AsString(), "São Paulo");
    EXPECT_EQ(nfe->FieldByName("DEST_UF").AsString(), "SP");

    // PodeAvancar checks the current page, so the page is entered first; the missing seller is an
    // information box here, unlike the warnings and errors of the customer page.
    c.EntrarPagina(Pagina::pageVendedor);
    nfe->FieldByName("VendedorBrivo").SetAsString("");
    msgs.Vistas.clear();
    focos.clear();
    EXPECT_FALSE(c.PodeAvancar());
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Tipo, "Informar");
    EXPECT_EQ(msgs.Vistas[0].Texto, "Selecione o Vendedor!");
    EXPECT_EQ(focos, std::vector<TCampoPagamento>{TCampoPagamento::listVendedor});
    nfe->FieldByName("VendedorBrivo").SetAsString("002");
    EXPECT_TRUE(c.PodeAvancar());

    c.EntrarPagina(Pagina::pageFormasPagamento);
    msgs.Vistas.clear();
    // One cent short: the payment itself is accepted, but it neither finishes the sale nor lets
    // the page advance.
    EXPECT_TRUE(Pagar(1, "87.34"));
    EXPECT_FALSE(c.PodeAvancar());
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Tipo, "Erro");
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Formas de pagamento");
    EXPECT_EQ(msgs.Vistas[0].Texto, "Total pago informado é inferior ao valor total da nota!");
    // The seller and city typed on the pages went to the database with the payment.
    EXPECT_EQ(db.Scalar("select concat(VendedorBrivo, ' ', DEST_CIDADE, ' ', DEST_UF) from TB_NFE"),
              "002 3550308 SP");
}

// Customer page buttons ------------------------------------------------------------

TEST_F(VendaPagamento, CustomerSearchWritesTheCustomerAndClearingKeepsItsCode) {
    TControleVendaPagamento& c = Assistente(Pagina::pageCliente);
    // Zero stands for a search closed without a choice, which must leave the customer column NULL.
    pessoaEscolhida = 0;
    c.PesquisarCliente();
    EXPECT_EQ(db.Scalar("select ifnull(ID_PESSOA, 'null') from TB_NFE"), "null");
    pessoaEscolhida = 2;
    c.PesquisarCliente();
    // Each column goes through ifnull because concat_ws skips NULL arguments; without the dash a
    // cleared column would vanish and the rest would shift one place.
    const char* kSql =
        "select concat_ws('|', ifnull(ID_PESSOA, '-'), ifnull(DEST_NOME, '-'), ifnull(DEST_CNPJ_CPF, '-'), "
        "ifnull(DEST_FONE, '-'), ifnull(DEST_ENDERECO, '-'), ifnull(DEST_NUMERO, '-'), "
        "ifnull(DEST_COMPLEMENTO, '-'), ifnull(DEST_BAIRRO, '-'), ifnull(DEST_CIDADE, '-'), "
        "ifnull(DEST_CIDADE_DESCRICAO, '-'), ifnull(DEST_UF, '-'), ifnull(DEST_CEP, '-'), "
        "ifnull(CodigoBrivo, '-')) from TB_NFE";
    EXPECT_EQ(db.Scalar(kSql),
              "2|JOÃO DA CONCEIÇÃO|31804625078|11987654321|AVENIDA PAULISTA|900|APTO 12|BELA VISTA|3550308|"
              "São Paulo|SP|01310100|000002");

    c.LimparCliente();  // No is preselected
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Remover Cliente");
    EXPECT_EQ(msgs.Vistas[0].Texto, "Deseja realmente remover os dados do cliente digitado!");
    EXPECT_EQ(msgs.Vistas[0].Padrao, "Nao");
    EXPECT_EQ(db.Scalar("select ID_PESSOA from TB_NFE"), "2");
    // Queues a Yes for the next question. The call before it had no queued answer, and the
    // customer was kept.
    msgs.Respostas.push_back(TRespostaTripla::Sim);
    c.LimparCliente();
    // Clearing empties the first twelve columns to NULL but leaves the last one, CodigoBrivo, as
    // the search wrote it.
    EXPECT_EQ(db.Scalar(kSql), "-|-|-|-|-|-|-|-|-|-|-|-|000002");
}

// IniciarPagamento owns the wizard for the length of the show callback, so everything about the
// live wizard is checked inside it and the return value is examined afterwards.
TEST_F(VendaPagamento, StartCopiesTheScreensCustomerAndNamesTheWizardWhileShown) {
    TPessoaRecord cliente;
    cliente.GetPessoaById(2);
    TControleVendaPagamento* visto = nullptr;
    const bool ok = TControleVendaPagamento::IniciarPagamento(
        *nfe, *pagto, cliente, Servicos(),
        [&](TControleVendaPagamento& c) {
            // The global lookup must yield this same wizard while it is shown and null once the
            // call has returned. The saved pointer is later just compared with null, as its target
            // may be gone.
            visto = VendaPagamentoEmExibicao();
            EXPECT_EQ(visto, &c);
            EXPECT_TRUE(c.cdsCidades.Active());
            EXPECT_EQ(c.actFormaPagamento().size(), 3u);
            // Read from the database and not from the dataset, to show that the customer was
            // already posted before the wizard appears.
            EXPECT_EQ(db.Scalar("select concat(ID_PESSOA, ' ', DEST_CIDADE) from TB_NFE"), "2 3550308");
            c.EntrarPagina(Pagina::pageFormasPagamento);
            // Paying the full 87.35 in cash finishes the sale inside the callback, which is why
            // the call returns true; the second run cancels and gets false.
            c.edtValorPagamento = Currency::FromString("87.35");
            c.AdicionarPagamento(1);
        },
        msgs, statusBox);
    EXPECT_TRUE(ok);
    EXPECT_NE(visto, nullptr);
    EXPECT_EQ(VendaPagamentoEmExibicao(), nullptr);

    AbrirVenda();
    db.Exec("update TB_NFE set SITUACAO = 'A'");
    // A cancelled wizard must also be withdrawn from the global lookup, so the null check is
    // repeated on this path.
    EXPECT_FALSE(TControleVendaPagamento::IniciarPagamento(
        *nfe, *pagto, TPessoaRecord(), Servicos(), [](TControleVendaPagamento& c) { c.Cancelar(); }, msgs,
        statusBox));
    EXPECT_EQ(VendaPagamentoEmExibicao(), nullptr);
}

// TEF ----------------------------------------------------------------------------------

TEST_F(VendaPagamento, TefApprovedRefusedOrRaisingAndCancelUndoesIt) {
    // A TEF client without the MF-e integrator: card payments now go through the CRT call and are
    // recorded when it returns true.
    tef.Modelo = TVIVaTEFDTipo::gpTefDial;
    TControleVendaPagamento& c = Assistente();
    std::vector<bool> janela;
    c.OnHabilitarJanela = [&](bool h) { janela.push_back(h); };
    bool ocupadoDurante = false;
    // The scripted answer runs in the middle of the CRT call, so it can observe the busy state and
    // try to cancel from within. If that cancel took effect, the payment of 40.00 would not be
    // there afterwards.
    tef.Resposta = [&] {
        ocupadoDurante = c.Ocupado();
        c.Cancelar();  // Esc meanwhile does nothing
        return true;
    };
    EXPECT_TRUE(Pagar(3, "40.00"));
    EXPECT_TRUE(ocupadoDurante);
    // The window is disabled during the transaction and enabled after it; the failing cases below
    // expect the same pair, so it cannot stay locked after an error.
    EXPECT_EQ(janela, (std::vector<bool>{false, true}));
    EXPECT_EQ(tef.Chamadas, std::vector<std::string>{"CRT 40.00 3 1 0"});
    EXPECT_EQ(Pagamentos(), "3=40.00");
    EXPECT_FALSE(c.Ocupado());

    struct Caso {
        const char* nome;
        std::function<bool()> resposta;
        const char* mensagem;
    };
    // A refusal is a false return and a fault is an exception; both must leave the approved 40.00
    // alone and add nothing. The second lambda spells out its return type because a body that just
    // throws would be deduced as void.
    const Caso casos[] = {
        {"recusada", [] { return false; }, "Transação TEF não realizada!"},
        {"com erro", []() -> bool { throw std::runtime_error("Gerenciador Padrão não está ativo!"); },
         "Gerenciador Padrão não está ativo!"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        janela.clear();
        msgs.Vistas.clear();
        tef.Resposta = k.resposta;
        EXPECT_FALSE(Pagar(4, "10.00"));
        EXPECT_EQ(UltimaMensagem(), k.mensagem);
        EXPECT_EQ(janela, (std::vector<bool>{false, true}));
        EXPECT_EQ(Pagamentos(), "3=40.00");
        EXPECT_FALSE(c.Ocupado());
    }

    TResultadoPagamento fechou = TResultadoPagamento::Aberto;
    c.OnFechar = [&](TResultadoPagamento r) { fechou = r; };
    // Drops the calls recorded so far, so that what remains belongs to the cancel alone.
    tef.Chamadas.clear();
    // Cancelling with an approved card has to undo the pending transactions, delete the payment
    // rows and put the simulated printer back to the sale state.
    c.Cancelar();
    EXPECT_EQ(fechou, TResultadoPagamento::Cancelado);
    EXPECT_EQ(tef.Chamadas, std::vector<std::string>{"CancelarTransacoesPendentes"});
    EXPECT_EQ(tef.Estado, TEstadoEcfSimulado::tpsVenda);
    EXPECT_EQ(Pagamentos(), "");
}

// Finishing ------------------------------------------------------------------------------

TEST_F(VendaPagamento, AnIssueThatRaisesKeepsTheWizardAndNoExportRuns) {
    TControleVendaPagamento& c = Assistente();
    std::vector<bool> botoes;
    c.OnBotoes = [&](bool h) { botoes.push_back(h); };
    int reentradas = 0;
    // Runs while finishing is under way and stands for a user pressing keys meanwhile. The nested
    // calls must be ignored; then the exception plays a rejection by the authority.
    fiscal.Enviar = [&](int, int) {
        EXPECT_FALSE(c.BotoesHabilitados());
        // A second Finish, a method key and Esc while the issue runs do nothing.
        c.Finalizar();
        c.edtValorPagamento = Currency::FromString("5");
        c.AdicionarPagamento(1);
        c.Cancelar();
        ++reentradas;
        throw std::runtime_error("Rejeição: Duplicidade de NF-e");
    };
    EXPECT_FALSE(Pagar(1, "87.35"));
    // A count of one shows that the nested Finalizar did not start a second issue, which would
    // have entered this function again.
    EXPECT_EQ(reentradas, 1);
    EXPECT_EQ(UltimaMensagem(), "Rejeição: Duplicidade de NF-e");
    EXPECT_EQ(c.Resultado(), TResultadoPagamento::Aberto);
    // The wizard stays on the last page with its buttons enabled again, so the user can press
    // Finish once more; the payment is kept for that.
    EXPECT_EQ(c.Pagina(), Pagina::pageFinalizar);
    EXPECT_EQ(c.MensagemStatusNFe(), "Terminado.TryFinally");
    EXPECT_TRUE(c.BotoesHabilitados());
    EXPECT_EQ(botoes, (std::vector<bool>{false, true}));
    EXPECT_EQ(exportacao.Vezes, 0);
    EXPECT_EQ(Pagamentos(), "1=87.35");
    EXPECT_TRUE(tef.Chamadas.empty());
    // The status box must be closed on the failing path too.
    EXPECT_EQ(statusBox.Fechamentos, 1);

    // Finish again: this time it is issued, the export runs once.
    fiscal.Enviar = nullptr;
    // The export fails after the document is already issued. The error is shown, but the sale
    // still closes as OK, since the document cannot be taken back by leaving the wizard open.
    exportacao.Acao = [] { throw std::runtime_error("Falha ao gravar o movimento"); };
    EXPECT_TRUE(Acao([&] { c.Finalizar(); }));
    // Two entries in all: the rejected attempt and the successful one. The nested Finalizar added
    // none.
    EXPECT_EQ(fiscal.Chamadas, (std::vector<std::string>{"EnviarNFCe 2 1", "EnviarNFCe 2 1"}));
    EXPECT_EQ(exportacao.Vezes, 1);
    EXPECT_EQ(msgs.Vistas.back().Tipo, "Erro");
    EXPECT_EQ(UltimaMensagem(), "Falha ao gravar o movimento");
    EXPECT_EQ(c.Resultado(), TResultadoPagamento::OK);
}

// The application type decides which document is sent: here the CF-e call replaces the NFC-e one,
// and the export and the result stay the same.
TEST_F(VendaPagamento, SatTerminalIssuesTheCfe) {
    fiscal.Tipo = TTipoAplicativo::tpaSAT;
    Assistente();
    EXPECT_TRUE(Pagar(1, "90"));
    EXPECT_EQ(fiscal.Chamadas, std::vector<std::string>{"EnviarCFe 2 1"});
    EXPECT_EQ(exportacao.Vezes, 1);
    EXPECT_EQ(w->Resultado(), TResultadoPagamento::OK);
}

TEST_F(VendaPagamento, AStoredDocumentIsNotIssuedAgainNorCancelled) {
    TControleVendaPagamento& c = Assistente();
    // Marks the sale as issued before raising, as when printing fails after the document was
    // stored. The wizard must judge by the stored state and not by the exception.
    fiscal.Enviar = [&](int, int) {
        db.Exec("update TB_NFE set SITUACAO = 'E'");
        throw std::runtime_error("Erro ao imprimir o DANFE");
    };
    EXPECT_FALSE(Pagar(1, "87.35"));
    EXPECT_EQ(exportacao.Vezes, 0);

    // "Cancelar" and Esc now keep the payments.
    msgs.Vistas.clear();
    // Cancelling now would delete the payments of an issued document, so it is refused with a
    // message and leaves payments, TEF and result untouched.
    c.Cancelar();
    EXPECT_EQ(UltimaMensagem(),
              "O documento fiscal desta venda já foi emitido, pressione Finalizar para concluir!");
    EXPECT_EQ(Pagamentos(), "1=87.35");
    EXPECT_EQ(c.Resultado(), TResultadoPagamento::Aberto);
    EXPECT_TRUE(tef.Chamadas.empty());

    // Finishing again must skip the issue, which is why the list still has one entry, and go on
    // with the remaining steps: the TEF receipt, the export and the close.
    EXPECT_TRUE(Acao([&] { c.Finalizar(); }));
    EXPECT_EQ(fiscal.Chamadas, std::vector<std::string>{"EnviarNFCe 2 1"});
    EXPECT_EQ(tef.Chamadas, std::vector<std::string>{"ImprimirTEF"});
    EXPECT_EQ(exportacao.Vezes, 1);
    EXPECT_EQ(c.Resultado(), TResultadoPagamento::OK);
}

// Cancelling -------------------------------------------------------------------------------

TEST_F(VendaPagamento, CancelSettlesAnOpenDocumentFirst) {
    tef.Modelo = TVIVaTEFDTipo::gpTefDial;
    fiscal.EmAberto = true;
    // Two rows belong to this sale's document 2/1 and one to another, 2/9, so a delete or
    // renumbering of either group would be noticed.
    const char* kMFe =
        "insert into TB_MFE_PAGAMENTO (IDPAGAMENTO, CFE_SERIE, CFE_NUMERO, IDFILA, VALORPAGAMENTO, "
        "CODIGOAUTORIZACAO, BIN, ULTIMOSQUATRODIGITOS) values (9001, 2, 1, 77, 20.00, 'AUT123', '411111', "
        "1234), "
        "(9002, 2, 1, 78, 5.50, 'AUT456', '555555', 4444), (9100, 2, 9, 79, 1.00, 'OUTRA', '', 0)";
    db.Exec(kMFe);
    TControleVendaPagamento& c = Assistente();
    EXPECT_TRUE(Pagar(3, "20.00"));
    struct Caso {
        TAcertoDocumento acerto;
        const char* mensagem;
    };
    // Three answers that forbid cancelling: already issued, state cannot be read, and authorized
    // but not yet stored. An unreachable authority counts as a refusal because the document might
    // exist.
    const Caso recusas[] = {
        {TAcertoDocumento::adEmitido,
         "O documento fiscal desta venda já foi emitido, pressione Finalizar para concluir!"},
        {TAcertoDocumento::adInacessivel,
         "Não foi possível consultar a situação do documento fiscal desta venda, tente novamente!"},
        {TAcertoDocumento::adAguardandoGravacao,
         "CF-e autorizado aguardando gravação no banco de dados; a venda não pode ser cancelada nem enviada "
         "novamente."},
    };
    // After each refusal nothing may have moved: the card payment, the three MF-e rows and the
    // open result stay, and no TEF call has been made, which shows that settling comes first.
    for (const Caso& k : recusas) {
        msgs.Vistas.clear();
        tef.Chamadas.clear();
        fiscal.Acerto = k.acerto;
        c.Cancelar();
        ASSERT_EQ(msgs.Vistas.size(), 1u);
        EXPECT_EQ(UltimaMensagem(), k.mensagem);
        EXPECT_EQ(Pagamentos(), "3=20.00");
        EXPECT_EQ(db.Scalar("select count(*) from TB_MFE_PAGAMENTO"), "3");
        EXPECT_TRUE(tef.Chamadas.empty());
        EXPECT_EQ(c.Resultado(), TResultadoPagamento::Aberto);
    }

    // Unknown at the authority: the payments are cancelled; the MF-e payments
    // stay with the sale for their fiscal answers.
    msgs.Vistas.clear();
    fiscal.Acerto = TAcertoDocumento::adDesconhecido;
    c.Cancelar();
    EXPECT_EQ(c.Resultado(), TResultadoPagamento::Cancelado);
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(
        UltimaMensagem(),
        "Os pagamentos feitos no POS nesta venda não são desfeitos automaticamente: estorne-os no próprio "
        "terminal POS!");
    EXPECT_EQ(Pagamentos(), "");
    // Joined in ID order into one string, so a single comparison covers which rows remain and
    // which document each is tied to.
    EXPECT_EQ(db.Scalar("select group_concat(concat(IDPAGAMENTO, ' ', CFE_SERIE, '/', CFE_NUMERO) "
                        "order by IDPAGAMENTO) from TB_MFE_PAGAMENTO"),
              "9001 2/1,9002 2/1,9100 2/9");
    EXPECT_EQ(tef.Chamadas, std::vector<std::string>{"CancelarTransacoesPendentes"});
    // One settlement per cancel attempt: the three refusals and the one that went through. Earlier
    // answers are not reused.
    EXPECT_EQ(fiscal.Chamadas, (std::vector<std::string>{"Acertar", "Acertar", "Acertar", "Acertar"}));
}

// Without an open document there is nothing to ask the fiscal module, so the partial payment is
// deleted straight away, without a message, and the printer returns to the sale state.
TEST_F(VendaPagamento, CancelWithoutOpenDocumentDeletesThePayments) {
    TControleVendaPagamento& c = Assistente();
    EXPECT_TRUE(Pagar(1, "10.00"));
    c.Cancelar();
    EXPECT_TRUE(msgs.Vistas.empty());
    EXPECT_TRUE(fiscal.Chamadas.empty());  // nothing to settle
    EXPECT_EQ(Pagamentos(), "");
    EXPECT_EQ(c.Resultado(), TResultadoPagamento::Cancelado);
    EXPECT_EQ(tef.Estado, TEstadoEcfSimulado::tpsVenda);
}

}  // namespace
}  // namespace pdv
