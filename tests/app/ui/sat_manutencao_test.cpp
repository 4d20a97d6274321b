// SAT maintenance on the simulated device: the CF-e list with its filter
// and buttons, cancellation with the reversal in the back-office tables,
// the reprints into the printer capture, the status memo from canned
// answers and the device's log; and the three forms as an operator uses them.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTest>

#include "app/core/fiscal/controle_sat_extrair_logs.h"
#include "app/core/fiscal/controle_sat_manutencao_cfe.h"
#include "app/core/fiscal/controle_sat_status_operacional.h"
#include "app/ui/principal.h"
#include "app/ui/sat_extrair_logs.h"
#include "app/ui/sat_manutencao_cfe.h"
#include "app/ui/sat_status_operacional.h"
#include "platform/codificacao.h"
#include "tests/app/ui/formularios_teste.h"
#include "tests/app/ui/sat_manutencao_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

using test::TSatManutencaoTeste;

bool Contem(const std::string& texto, const std::string& parte) {
    return texto.find(parte) != std::string::npos;
}

// ---- the CF-e list -----------------------------------------------------

struct SatManutencaoCFe : TSatManutencaoTeste {
    // The controller keeps working on this dataset, so it is declared first and outlives the
    // controller when the members are destroyed in reverse order.
    std::unique_ptr<TClientDataSet> busca;
    std::unique_ptr<TControleSatManutencaoCFe> c;

    void SetUp() override {
        // The base set-up has to run first: nota, exportacao and dtm, dereferenced two lines
        // below, come from it.
        TSatManutencaoTeste::SetUp();
        busca = std::make_unique<TClientDataSet>("cdsBusca");
        c = std::make_unique<TControleSatManutencaoCFe>(*busca, *nota, *exportacao, dtm->ADConexaoBD, msgs,
                                                        aguardar);
        // Creation and showing are separate steps. The list is not read here, so a test can insert
        // its rows first and then call FormShow or Selecionar.
        c->FormCreate();
    }
    void TearDown() override {
        // The controller was built on objects of the base fixture, so it goes before the base
        // tears them down.
        c.reset();
        TSatManutencaoTeste::TearDown();
    }
    // The list of today with the cursor on row 2/`numero`.
    void Selecionar(int numero) {
        // FormShow reads the list again, which is how a sale issued a moment ago gets into it. The
        // row is then located by NUMERO alone, so a test must not list the same number under two
        // series. A failed ASSERT here leaves this helper, not the calling test.
        c->FormShow();
        ASSERT_TRUE(busca->Active());
        ASSERT_TRUE(busca->Locate("NUMERO", TValor(numero)));
    }
    // Rows of the back-office movement, as "status|ID_Situacao|SituacaoNFe|ProcNFeCan set".
    std::string Movimento(const std::string& xref) {
        // The four queries are joined into one string so that a whole movement can be compared at
        // once. A last part, not named above, holds the statuses of the movimmater rows joined by
        // commas. A reversed movement with one such row reads "C|7|15|1|C": status C, situation 7,
        // SituacaoNFe 15, cancellation XML present, material row C. concat_ws leaves out NULL
        // values, so a NULL status would shorten the string.
        const std::string w = " where xref = '" + xref + "'";
        return Q("select concat_ws('|', status, ID_Situacao) from movim" + w) + "|" +
               Q("select SituacaoNFe from movimnfe" + w) + "|" +
               Q("select ProcNFeCan is not null from movimnfexml" + w) + "|" +
               Q("select group_concat(status) from movimmater" + w);
    }
};

TEST_F(SatManutencaoCFe, FilterOrderAndButtonsBySituation) {
    // Seven rows, of which today's list must keep four. Number 14 falls out by its date, 15
    // because its CF-e number is 0, and 16 because that number is NULL.
    db.Exec(
        "insert into TB_NFE (SERIE, NUMERO, SITUACAO, DT_EMISSAO, SAT_NUMERO_CFE, VL_TOTAL_NF) values "
        "(2, 10, 'E', '2026-01-15', 110, 1), (2, 11, 'C', '2026-01-15', 111, 2), (2, 12, 'A', '2026-01-15', "
        "112, 3), "
        "(1, 13, 'E', '2026-01-15', 113, 4), (2, 14, 'E', '2026-01-14', 114, 5), (2, 15, 'E', '2026-01-15', "
        "0, 6), "
        "(2, 16, 'E', '2026-01-15', NULL, 7)");
    c->FormShow();
    ASSERT_TRUE(busca->Active());
    std::string ordem;
    for (busca->First(); !busca->Eof(); busca->Next())
        ordem += busca->FieldByName("SERIE").AsString() + "/" + busca->FieldByName("NUMERO").AsString() + " ";
    // Series come in descending order, then numbers in descending order. Ordering by
    // SAT_NUMERO_CFE would have put 1/13, with 113, at the front.
    EXPECT_EQ(ordem, "2/12 2/11 2/10 1/13 ");
    EXPECT_EQ(busca->FieldByName("SAT_NUMERO_CFE").DisplayLabel, "Número CF-e");
    EXPECT_FALSE(busca->FieldByName("XML").Visible);

    // An issued row (E) allows both actions, a cancelled one (C) can still be reprinted, and an A
    // row allows neither.
    struct {
        int numero;
        bool reimprimir, cancelar;
    } casos[] = {{10, true, true}, {11, true, false}, {12, false, false}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.numero);
        ASSERT_TRUE(busca->Locate("NUMERO", TValor(k.numero)));
        EXPECT_EQ(c->ReimprimirHabilitado(), k.reimprimir);
        EXPECT_EQ(c->CancelarHabilitado(), k.cancelar);
    }

    // The range of the day before, both days, an empty one that closes the list.
    c->DataInicial = c->DataFinal = EncodeDate(2026, 1, 14);
    c->Filtrar();
    // Just row 14 has this date. Widening the range to both days below adds today's four rows and
    // gives 5, so both ends of the range are inclusive.
    EXPECT_EQ(busca->RecordCount(), 1);
    c->DataInicial = EncodeDate(2026, 1, 14);
    c->DataFinal = EncodeDate(2026, 1, 15);
    c->Filtrar();
    EXPECT_EQ(busca->RecordCount(), 5);
    c->DataInicial = c->DataFinal = EncodeDate(2026, 1, 16);
    c->Filtrar();
    // An empty result leaves the dataset closed rather than open with no rows. The two button
    // checks and the three actions below therefore run without a current row and must not read its
    // fields.
    EXPECT_FALSE(busca->Active());
    EXPECT_FALSE(c->ReimprimirHabilitado());
    EXPECT_FALSE(c->CancelarHabilitado());
    c->Reimprimir();  // nothing to reprint: no question, no error
    EXPECT_TRUE(msgs.Vistas.empty());
    // Unlike the reprint, which returns silently, cancelling and exporting without a row raise an
    // exception with a message for the operator.
    EXPECT_EQ(test::MensagemDe<std::exception>([&] { c->CancelarCupom(); }),
              "Não é possível efetuar o cancelamento deste cupom eletrônico");
    EXPECT_EQ(test::MensagemDe<std::exception>([&] { c->ExportarBrivo(); }),
              "Selecione primeiramente o Cupom.");

    // Refusals focus the date to mend; day 0 of the calendar is a date.
    std::vector<TControleSatManutencaoCFe::TCampo> focos;
    c->Focar = [&](TControleSatManutencaoCFe::TCampo f) { focos.push_back(f); };
    using F = TControleSatManutencaoCFe::TCampo;
    // A missing date and a date one day before day 0 get the same refusal. With the dates
    // reversed, 16 to 15, the message speaks of the final date but the focus goes to the initial
    // one.
    struct {
        std::optional<TDateTime> de, ate;
        const char* erro;
        F foco;
    } recusas[] = {
        {std::nullopt, EncodeDate(2026, 1, 15), "Data inicial deve ser informada!", F::DataInicial},
        {TDateTime::DeMilissegundos(-TDateTime::MsPorDia), EncodeDate(2026, 1, 15),
         "Data inicial deve ser informada!", F::DataInicial},
        {EncodeDate(2026, 1, 15), std::nullopt, "Data final deve ser informada!", F::DataFinal},
        {EncodeDate(2026, 1, 16), EncodeDate(2026, 1, 15),
         "Data final deve ser maior ou igual a data inicial!", F::DataInicial},
    };
    for (const auto& r : recusas) {
        SCOPED_TRACE(r.erro);
        // Emptied for each case, so the comparison below also proves that a refusal asks for the
        // focus exactly once.
        focos.clear();
        c->DataInicial = r.de;
        c->DataFinal = r.ate;
        EXPECT_EQ(test::MensagemDe<std::exception>([&] { c->Filtrar(); }), r.erro);
        EXPECT_EQ(focos, std::vector<F>{r.foco});
    }
    // A default TDateTime is day 0 and passes as a real lower bound, so the range takes in the
    // days 14 and 15 and again finds 5 rows.
    c->DataInicial = TDateTime();
    c->DataFinal = EncodeDate(2026, 1, 15);
    c->Filtrar();
    EXPECT_EQ(busca->RecordCount(), 5);
}

TEST_F(SatManutencaoCFe, CancellationReversesTheBackOfficeMovement) {
    Emitir(501);
    const std::string xref = Exportar(501);
    ASSERT_EQ(xref.size(), 8u);
    Selecionar(501);
    // Drops what issuing the sale may have printed, so the text checked further down belongs to
    // the cancellation.
    LimparCaptura();
    msgs.Respostas = {TRespostaTripla::Sim};
    c->CancelarCupom();

    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Cancelar");
    EXPECT_EQ(msgs.Vistas[0].Texto, "Confirmar o cancelamento do documento fiscal?");
    // The question is offered with No as its default answer, so a careless Enter does not cancel a
    // fiscal document.
    EXPECT_EQ(msgs.Vistas[0].Padrao, "Nao");
    EXPECT_EQ(aguardar.Eventos,
              (std::vector<std::string>{"Mostrar Aguardade, efetuando o cancelamento...", "Fechar"}));
    // 7000 is the device's return code for the accepted cancellation; the refused one in
    // DeviceRefusalChangesNothing gives 7007.
    EXPECT_EQ(SAT().Resposta().codigoDeRetorno(), 7000);
    EXPECT_EQ(Q("select SITUACAO from TB_NFE where SERIE = 2 and NUMERO = 501"), "C");
    // The stored XML is compared with the document in the component's memory, and the same text
    // must reach movimnfexml as well. The check for "<CFeCanc" rules out that the two match merely
    // by being empty.
    EXPECT_EQ(Q("select XML_CANCELAMENTO from TB_NFE where SERIE = 2 and NUMERO = 501"),
              SAT().CFeCanc().AsXMLString());
    EXPECT_TRUE(Contem(SAT().CFeCanc().AsXMLString(), "<CFeCanc"));
    EXPECT_EQ(Movimento(xref), "C|7|15|1|C");
    EXPECT_EQ(Q("select ProcNFeCan from movimnfexml where xref = '" + xref + "'"),
              SAT().CFeCanc().AsXMLString());
    // The stock is realigned for the movement before the reservations are handled. Exportar leaves
    // no calls of its own in this list, so the pair comes from the cancellation.
    EXPECT_EQ(estoque.Chamadas, (std::vector<std::string>{"Realinhar " + xref + " 888", "Reservas 888"}));
    // The reversal writes to several tables; no transaction may remain open on the shared
    // connection once it ends.
    EXPECT_FALSE(dtm->ADConexaoBD.InTransaction());
    EXPECT_TRUE(Contem(Capturado(), "DADOS DO CUPOM FISCAL ELETR"));
    // The list was read again: the row shows its new situation.
    EXPECT_EQ(busca->FieldByName("NUMERO").AsInteger(), 501);
    EXPECT_EQ(busca->FieldByName("SITUACAO").AsString(), "C");
    EXPECT_FALSE(c->CancelarHabilitado());
    EXPECT_TRUE(c->ReimprimirHabilitado());

    // "Não" changes nothing, asks the device nothing.
    Emitir(502);
    Selecionar(502);
    msgs.Respostas = {TRespostaTripla::Nao};
    c->CancelarCupom();
    // The count is still 1 from sale 501: the second cancellation stopped at the question.
    EXPECT_EQ(ComandosRecebidos("CancelarUltimaVenda"), 1);
    EXPECT_EQ(Q("select SITUACAO from TB_NFE where NUMERO = 502"), "E");
}

TEST_F(SatManutencaoCFe, BlockedReversalLeavesTheCFeCancelledAndTheBackOfficeUntouched) {
    // Each case blocks the reversal at a different check. The expected order is that the device
    // cancels and TB_NFE stores it first, and then the back office is examined, so the refusal
    // arrives when the CF-e is already cancelled.
    struct Caso {
        const char* mensagem;
        bool exportar;
        std::string ajuste;  // run on the movement's reference
    } casos[] = {
        {"CFe sem movimento no Brivo!", false, ""},
        {"Movimento não encontrado no Brivo!", true, "update TB_NFE set XRef = '99999999' where XRef = '%'"},
        {"CFe não encontra-se aprovado no Brivo!", true, "update movim set ID_Situacao = 5 where xref = '%'"},
        {"CFe encontra-se Quitado no Brivo!", true,
         "update movimdupls set ValorPago = 9.18 where xref = '%'"},
        {"Boleto encontra-se Gerado no Brivo!", true,
         "update movimdupls set bol_gerada = 'Sim' where xref = '%'"},
    };
    int numero = 600;
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.mensagem);
        ++numero;
        Emitir(numero);
        std::string xref;
        if (k.exportar) {
            xref = Exportar(numero);
            std::string sql = k.ajuste;
            // The % is a placeholder of this test, not an SQL wildcard. It is replaced once, by
            // the reference that Exportar has just returned.
            sql.replace(sql.find('%'), 1, xref);
            db.Exec(sql);
        }
        // Read after the adjustment, so the later comparison shows what the cancellation did and
        // not what the test itself changed. In the case with XRef 99999999 the movement still
        // exists under its old reference, which is the one read here.
        const std::string antes = k.exportar ? Movimento(xref) : "";
        Selecionar(numero);
        msgs.Respostas = {TRespostaTripla::Sim};
        aguardar.Eventos.clear();
        // The message comes out as an exception, yet the checks after it expect the cancellation
        // to be stored, the wait window closed and the list read again. Those steps must therefore
        // not depend on the reversal succeeding.
        EXPECT_EQ(test::MensagemDe<std::exception>([&] { c->CancelarCupom(); }), k.mensagem);
        const std::string w = " where SERIE = 2 and NUMERO = " + std::to_string(numero);
        EXPECT_EQ(Q("select SITUACAO from TB_NFE" + w), "C");
        EXPECT_EQ(Q("select XML_CANCELAMENTO from TB_NFE" + w), SAT().CFeCanc().AsXMLString());
        if (k.exportar) {
            EXPECT_EQ(Movimento(xref), antes);
            // Shows that the two equal strings describe a real movement still in status N, not two
            // empty results.
            EXPECT_EQ(antes.substr(0, 2), "N|");
        }
        EXPECT_TRUE(estoque.Chamadas.empty());
        EXPECT_FALSE(dtm->ADConexaoBD.InTransaction());
        EXPECT_EQ(aguardar.Eventos.back(), "Fechar");
        EXPECT_EQ(busca->FieldByName("SITUACAO").AsString(), "C");
    }
}

TEST_F(SatManutencaoCFe, DeviceRefusalChangesNothing) {
    // Only the last sale can be cancelled: the device refuses the one before.
    Emitir(701);
    const std::string xref = Exportar(701);
    Emitir(702);
    Selecionar(701);
    const std::string antes = Movimento(xref);
    msgs.Respostas = {TRespostaTripla::Sim};
    const std::string e = test::MensagemDe<std::exception>([&] { c->CancelarCupom(); });
    ASSERT_EQ(SAT().Resposta().codigoDeRetorno(), 7007);
    EXPECT_EQ(SAT().Resposta().codigoDeErro(), 1020);
    EXPECT_FALSE(SAT().Resposta().mensagemRetorno().empty());
    // The operator sees the device's error code followed by its text, joined as "1020 - " plus the
    // message, and not the return code 7007.
    EXPECT_EQ(e, "1020 - " + SAT().Resposta().mensagemRetorno());
    // "E|1" means that the sale is still issued and that its cancellation XML is NULL.
    EXPECT_EQ(Q("select concat(SITUACAO, '|', XML_CANCELAMENTO is null) from TB_NFE where NUMERO = 701"),
              "E|1");
    EXPECT_EQ(Movimento(xref), antes);
    // Nothing is held for a later try, because the device did not cancel anything. This is the
    // difference from a cancellation that was accepted but could not be stored.
    EXPECT_EQ(nota->CancelamentoCFeRetido(2, 701), "");
    EXPECT_TRUE(estoque.Chamadas.empty());
    EXPECT_EQ(aguardar.Eventos.back(), "Fechar");
}

TEST_F(SatManutencaoCFe, FailedStoringHoldsTheCancellationForTheNextTry) {
    Emitir(801);
    const std::string xref = Exportar(801);
    const std::string antes = Movimento(xref);
    Selecionar(801);
    // The column cannot take the cancellation: the update fails.
    db.Exec("alter table TB_NFE modify XML_CANCELAMENTO varchar(10)");
    msgs.Respostas = {TRespostaTripla::Sim};
    EXPECT_EQ(test::MensagemDe<std::exception>([&] { c->CancelarCupom(); }),
              TControleSatManutencaoCFe::kMsgCancelamentoNaoGravado);
    // The first message is the confirmation and the second reports the database error. The
    // exception caught above comes in addition to them and tells the operator that the
    // cancellation was not stored.
    ASSERT_EQ(msgs.Vistas.size(), 2u);
    EXPECT_EQ(msgs.Vistas[1].Tipo, "Erro");
    EXPECT_TRUE(
        Contem(msgs.Vistas[1].Texto, "Ocorreu o seguinte erro ao gravar o cancelamento da NF-e:\r\n"));
    const std::string retido = nota->CancelamentoCFeRetido(2, 801);
    // The held text is the device's own cancellation document. It is the proof that the device has
    // already cancelled the sale while TB_NFE still says E, so losing it would leave the two in
    // disagreement.
    EXPECT_EQ(retido, SAT().CFeCanc().AsXMLString());
    EXPECT_EQ(Q("select concat(SITUACAO, '|', XML_CANCELAMENTO is null) from TB_NFE where NUMERO = 801"),
              "E|1");
    EXPECT_EQ(Movimento(xref), antes);
    EXPECT_TRUE(estoque.Chamadas.empty());
    EXPECT_EQ(ComandosRecebidos("CancelarUltimaVenda"), 1);
    // The row still offers the cancellation.
    EXPECT_TRUE(c->CancelarHabilitado());
    // A restart still has it, for that button: the start does not store it
    // without the reversal.
    {
        // A second data module on the same connection and ini stands for the restarted program. It
        // finds the held cancellation although it shares no memory with nota, so the copy has to
        // be kept outside the object.
        TdtmNotaEletronica reiniciado(dtm->ADConexaoBD, *cfg->ini);
        EXPECT_TRUE(reiniciado.GravarCFePendentes().empty());
        EXPECT_EQ(reiniciado.CancelamentoCFeRetido(2, 801), retido);
    }

    // Once the database takes it, the second try stores the held one
    // without asking the device again, and the reversal follows.
    db.Exec("alter table TB_NFE modify XML_CANCELAMENTO longtext");
    // Empties the component's copy, so the XML stored by the second try can come from the held one
    // alone.
    SAT().CFeCanc().Clear();
    msgs.Respostas = {TRespostaTripla::Sim};
    c->CancelarCupom();
    EXPECT_EQ(ComandosRecebidos("CancelarUltimaVenda"), 1);
    EXPECT_EQ(Q("select SITUACAO from TB_NFE where NUMERO = 801"), "C");
    EXPECT_EQ(Q("select XML_CANCELAMENTO from TB_NFE where NUMERO = 801"), retido);
    EXPECT_EQ(Movimento(xref), "C|7|15|1|C");
    // Exactly one pair of stock calls after two tries: the first attempt stopped before the
    // reversal, and the second ran it once.
    EXPECT_EQ(estoque.Chamadas, (std::vector<std::string>{"Realinhar " + xref + " 888", "Reservas 888"}));
    EXPECT_EQ(nota->CancelamentoCFeRetido(2, 801), "");
    // A fresh data module finds nothing either, so the held copy was removed from where it
    // outlives the program and not just from the memory of nota.
    EXPECT_EQ(TdtmNotaEletronica(dtm->ADConexaoBD, *cfg->ini).CancelamentoCFeRetido(2, 801), "");
}

TEST_F(SatManutencaoCFe, ReprintOfASaleAndOfACancellation) {
    Emitir(901);
    const std::string chave = Q("select CHAVE_ACESSO from TB_NFE where NUMERO = 901");
    ASSERT_EQ(chave.size(), 44u);
    Selecionar(901);
    LimparCaptura();
    msgs.Respostas = {TRespostaTripla::Nao};
    c->Reimprimir();
    EXPECT_EQ(Capturado(), "");
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Reimprimir");
    EXPECT_EQ(msgs.Vistas[0].Texto, "Confirmar reimpressão do comprovante?");
    EXPECT_EQ(msgs.Vistas[0].Padrao, "Nao");
    // Another CF-e in the component's memory does not matter.
    SAT().CFe().Clear();
    msgs.Respostas = {TRespostaTripla::Sim};
    c->Reimprimir();
    const std::string venda = Capturado();
    EXPECT_TRUE(Contem(venda, "Extrato No.")) << venda;
    EXPECT_FALSE(Contem(venda, "DADOS DO CUPOM FISCAL ELETR"));
    // The document's ID carries more than digits, so it is reduced to them before it is compared
    // with the 44-digit key in the database.
    EXPECT_EQ(ExtrairDigitos(SAT().CFe().infCFe.ID), chave);

    // Cancelled (without a back-office movement), then reprinted from the row.
    msgs.Respostas = {TRespostaTripla::Sim};
    EXPECT_EQ(test::MensagemDe<std::exception>([&] { c->CancelarCupom(); }), "CFe sem movimento no Brivo!");
    // Kept before the component is cleared, to recognise the same cancellation after the reprint
    // has loaded it again.
    const std::string chaveCanc = SAT().CFeCanc().infCFe.ID;
    ASSERT_EQ(busca->FieldByName("SITUACAO").AsString(), "C");
    // A cancellation receipt needs both documents, the sale and its cancellation. Both are emptied
    // here, and both IDs are checked after the reprint.
    SAT().CFe().Clear();
    SAT().CFeCanc().Clear();
    // Text left from the cancellation itself would contain the same heading, so the capture is
    // emptied to let the reprint alone satisfy the check.
    LimparCaptura();
    msgs.Respostas = {TRespostaTripla::Sim};
    c->Reimprimir();
    const std::string cancelamento = Capturado();
    EXPECT_TRUE(Contem(cancelamento, "DADOS DO CUPOM FISCAL ELETR")) << cancelamento;
    EXPECT_EQ(ExtrairDigitos(SAT().CFe().infCFe.ID), chave);
    EXPECT_EQ(SAT().CFeCanc().infCFe.ID, chaveCanc);
}

TEST_F(SatManutencaoCFe, ExportAndFiscalAnswers) {
    Emitir(950);
    Selecionar(950);
    msgs.Respostas = {TRespostaTripla::Nao};
    c->ExportarBrivo();
    EXPECT_EQ(msgs.Vistas.back().Titulo, "Gerar Lançamento");
    EXPECT_EQ(msgs.Vistas.back().Texto, "Lançar upom no Brivo?");
    // coalesce turns the NULL reference into "-", which tells a sale that was not exported from a
    // query that returned an empty text.
    EXPECT_EQ(Q("select coalesce(XRef, '-') from TB_NFE where NUMERO = 950"), "-");

    // The figures agree with each other: 2 x 4.59 = 9.18, PIS at 0.65% gives 0.0597, rounded to
    // 0.06, and COFINS at 3% gives 0.2754, rounded to 0.28. The payment inserted below covers the
    // same 9.18.
    db.Exec(
        "insert into TB_NFE_ITEM (SERIE, NUMERO, ITEM, ID_PRODUTO, CodigoBrivo, GTIN, CFOP, QUANTIDADE, "
        "VL_UNITARIO, VL_DESCONTO_RATEIO, VL_PRODUTO, VL_TOTAL, ORIGEM, PIS_CST, PIS_VBASE, PIS_ALIQUOTA, "
        "PIS_VIMPOSTO, COFINS_CST, COFINS_VBASE, COFINS_ALIQUOTA, COFINS_VIMPOSTO) values (2, 950, 1, 2, "
        "'10002', "
        "'7891000100028', 5102, 2, 4.59, 0, 9.18, 9.18, 0, '49', 9.18, 0.65, 0.06, '49', 9.18, 3.00, 0.28)");
    db.Exec("insert into TB_NFE_PAGAMENTO (SERIE, NUMERO, FORMA_PAGAMENTO, VALOR) values (2, 950, 1, 9.18)");
    msgs.Respostas = {TRespostaTripla::Sim};
    c->ExportarBrivo();
    const std::string xref = Q("select XRef from TB_NFE where NUMERO = 950");
    ASSERT_EQ(xref.size(), 8u);
    EXPECT_EQ(Q("select concat_ws('|', status, ID_Situacao) from movim where xref = '" + xref + "'"), "N|22");
    EXPECT_EQ(estoque.Chamadas, (std::vector<std::string>{"Realinhar " + xref + " 888", "Reservas 888"}));
    // The row shows the new reference without another call to FormShow, so the export refreshes
    // the list itself. The second attempt is then refused because the sale already has a
    // reference.
    EXPECT_EQ(busca->FieldByName("XREF").AsString(), xref);
    EXPECT_EQ(test::MensagemDe<std::exception>([&] { c->ExportarBrivo(); }), "Cupom já lançado no Brivo.");
    // The CF-e number 5 lets this row pass the filter of the list, so the refusal comes from its
    // situation A.
    db.Exec(
        "insert into TB_NFE (SERIE, NUMERO, SITUACAO, DT_EMISSAO, SAT_NUMERO_CFE) values (2, 951, 'A', "
        "'2026-01-15', 5)");
    Selecionar(951);
    EXPECT_EQ(test::MensagemDe<std::exception>([&] { c->ExportarBrivo(); }),
              "Não é possível efetuar o lançamento deste cupom.");

    // The MF-e answers of the chosen CF-e, through the TEF data module.
    msgs.Vistas.clear();
    msgs.Respostas = {TRespostaTripla::Sim};
    c->EnviarPagamentoVFPe();
    // The call names the chosen row as series/number. The current row is 951, in situation A, so
    // this action does not share the export's restriction.
    EXPECT_EQ(tef.Chamadas, std::vector<std::string>{"MFE 2/951"});
    ASSERT_EQ(msgs.Vistas.size(), 2u);
    EXPECT_EQ(msgs.Vistas[0].Texto, "Confirmar envio de resposta fiscal para o cupom escolhido?");
    EXPECT_EQ(msgs.Vistas[1].Texto, "Envio terminado!");
}

// ---- the status memo -----------------------------------------------------

struct SatStatus : TSatManutencaoTeste {
    // A status answer of code 10000; `lan` is the network type field.
    static std::string Resposta(const std::string& lan) {
        // The fields are positional and separated by bars, and the network type sits right after
        // the serial number. Date fields are written as year, month, day and time without
        // separators, so 20260115103000 appears in the memo as 15/01/2026 10:30:00.
        return "1|10000|Resposta com Sucesso|||900004019|" + lan +
               "|192.168.0.20|00:11:22:33:44:55|255.255.255.0|192.168.0.1|8.8.8.8|8.8.4.4|CONECTADO|ALTO|"
               "4 Gbytes|26 Mbytes|20260115103000|01.00.00|00.07|000123|000001|999999|20260115102000|"
               "20260115090000|20250101000000|20300101000000|DESBLOQUEADO";
    }
    std::string Memo(const std::string& resposta) {
        // The answer is captured by value, so the callback stays valid after this helper returns;
        // it remains installed on the component until another one replaces it.
        SAT().OnConsultaStatusOperacional = [resposta](std::string& r) { r = resposta; };
        TControleSatStatusOperacional s(SAT(), aguardar);
        aguardar.Eventos.clear();
        s.FormShow();
        // Checked in each test that goes through this helper: one wait window is shown for the
        // query and closed again.
        EXPECT_EQ(aguardar.Eventos, (std::vector<std::string>{"Mostrar Consultando SAT...", "Fechar"}));
        return s.Texto();
    }
    // From the "CONECTIVIDADE" heading on.
    std::string Rede(const std::string& resposta) {
        const std::string m = Memo(resposta);
        // If the heading were missing, find would give npos and substr would throw, so the calling
        // test fails instead of comparing a wrong part.
        return m.substr(m.find("CONECTIVIDADE"));
    }
};

TEST_F(SatStatus, WiredDhcpWithoutProxyInFull) {
    // The memo has its own order: the MAC address follows the serial number although the answer
    // has the IP between them, and the certificate dates lose their time. The interface type ETHE
    // comes from the component's network settings, while DHCP and the addresses come from the
    // answer.
    EXPECT_EQ(Memo(Resposta("DHCP")),
              "DADOS GERAIS\n"
              "---------------------------------------------------------\n"
              "Número de Série..: 900004019\n"
              "MAC..............: 00:11:22:33:44:55\n"
              "Status Rede......: CONECTADO\n"
              "Nível Bateria....: ALTO\n"
              "Memoria Total....: 4 Gbytes\n"
              "Memoria Usada....: 26 Mbytes\n"
              "Data/Hora Atual..: 15/01/2026 10:30:00\n"
              "Versao SB........: 01.00.00\n"
              "Versao Layout....: 00.07\n"
              "Ultimo CFe.......: 000123\n"
              "Lista Inicial....: 000001\n"
              "Lista Final......: 999999\n"
              "Data/Hora CFe....: 15/01/2026 10:20:00\n"
              "Data/Hora Ult....: 15/01/2026 09:00:00\n"
              "DH Emissao Cert..: 01/01/2025\n"
              "DH Vencim Cert...: 01/01/2030\n"
              "Estado Operacao..: DESBLOQUEADO\n"
              "\n"
              "\n"
              "CONECTIVIDADE\n"
              "---------------------------------------------------------\n"
              "Tipo de Interface: ETHE\n"
              "Tipo.............: DHCP\n"
              "IP...............: 192.168.0.20\n"
              "Mascara..........: 255.255.255.0\n"
              "Gateway..........: 192.168.0.1\n"
              "DNS 1............: 8.8.8.8\n"
              "DNS 2............: 8.8.4.4\n"
              "\n"
              "\n"
              "PROXY\n"
              "---------------------------------------------------------\n"
              "Utiliza Proxy....: Não");
}

TEST_F(SatStatus, SecretsAreMaskedAndTheProxyShownWhenUsed) {
    // A reference to the component's own settings, so what is set here stays for both queries of
    // this test and adds up.
    TRede& r = SAT().Rede();
    r.usuario = "loja01";
    r.senha = "segredo-pppoe";
    // PPPoE adds the user and the password to the lines of the wired interface; both come from the
    // settings, not from the answer.
    EXPECT_EQ(Rede(Resposta("PPPoE")),
              "CONECTIVIDADE\n"
              "---------------------------------------------------------\n"
              "Tipo de Interface: ETHE\n"
              "Tipo.............: PPPoE\n"
              "IP...............: 192.168.0.20\n"
              "Mascara..........: 255.255.255.0\n"
              "Gateway..........: 192.168.0.1\n"
              "DNS 1............: 8.8.8.8\n"
              "DNS 2............: 8.8.4.4\n"
              "Usuário..........: loja01\n"
              "Senha............: ********\n"
              "\n"
              "\n"
              "PROXY\n"
              "---------------------------------------------------------\n"
              "Utiliza Proxy....: Não");

    // Wi-Fi replaces the address lines with SSID, security and code, even though the answer is the
    // same DHCP one as in the wired test. With proxy set to 1, the proxy block grows from a single
    // line to five.
    r.tipoInter = TTipoInterface::infWIFI;
    r.SSID = "LOJA-WIFI";
    r.seg = TSegSemFio::segWPA2;
    r.codigo = "k";
    r.proxy = 1;
    r.proxy_ip = "10.0.0.5";
    r.proxy_porta = 3128;
    r.proxy_user = "proxyuser";
    r.proxy_senha = "senha-do-proxy-bem-longa";
    const std::string m = Rede(Resposta("DHCP"));
    // The mask has eight stars for a code of 1 character and for a password of 24, so it does not
    // give away the length.
    EXPECT_EQ(m,
              "CONECTIVIDADE\n"
              "---------------------------------------------------------\n"
              "Tipo de Interface: WIFI\n"
              "SSID.............: LOJA-WIFI\n"
              "Segurança........: WPA2\n"
              "Código...........: ********\n"
              "\n"
              "\n"
              "PROXY\n"
              "---------------------------------------------------------\n"
              "Utiliza Proxy....: Sim\n"
              "Host.............: 10.0.0.5\n"
              "Porta............: 3128\n"
              "Usuário..........: proxyuser\n"
              "Senha............: ********");
    // Names the leaked secret if a mask is lost. The one-letter code is searched together with its
    // label, since a lone "k" could turn up elsewhere in the memo.
    for (const char* segredo : {"segredo-pppoe", "senha-do-proxy", "Código...........: k"})
        EXPECT_FALSE(Contem(m, segredo)) << segredo;
}

TEST_F(SatStatus, AnotherCodeShowsTheRawAnswerAndAFailureClosesTheWindow) {
    const std::string recusa = "1|10001|Código de ativação inválido|||";
    // Compared with the text kept by the component after the query, not with the string fed in,
    // since the memo shows the former.
    EXPECT_EQ(Memo(recusa), SAT().Resposta().RetornoStr());
    EXPECT_EQ(SAT().Resposta().codigoDeRetorno(), 10001);
    // Makes sure that the equality above did not hold between two empty texts.
    EXPECT_TRUE(Contem(SAT().Resposta().RetornoStr(), "10001|C"));

    // Here the failure is an exception from the query itself. It must reach the caller unchanged,
    // with the wait window closed on the way and no lines left in the memo.
    SAT().OnConsultaStatusOperacional = [](std::string&) { throw std::runtime_error("SAT desligado"); };
    TControleSatStatusOperacional s(SAT(), aguardar);
    aguardar.Eventos.clear();
    EXPECT_EQ(test::MensagemDe<std::exception>([&] { s.FormShow(); }), "SAT desligado");
    EXPECT_EQ(aguardar.Eventos, (std::vector<std::string>{"Mostrar Consultando SAT...", "Fechar"}));
    EXPECT_TRUE(s.Linhas().empty());
}

// ---- the log -------------------------------------------------------------

TEST_F(SatStatus, LogOfTheDeviceAndItsEightBitText) {
    // Gives the simulated device a command to record, so its log has the entry searched for below.
    SAT().ConsultarSAT();
    TControleSATExtrairLogs l(SAT(), aguardar);
    // Building the controller does not fetch the log; the lines come with ExtrairLogs.
    EXPECT_TRUE(l.Linhas().empty());
    aguardar.Eventos.clear();
    l.ExtrairLogs();
    EXPECT_EQ(aguardar.Eventos, (std::vector<std::string>{"Mostrar Aguarde, obtendo logs...", "Fechar"}));
    EXPECT_TRUE(Contem(l.Texto(), " ConsultarSAT -> 08000")) << l.Texto();

    // Windows-1252 bytes read as such, UTF-8 as UTF-8.
    for (const auto& [bytes, texto] :
         {std::pair<std::string, std::string>{"Opera\xE7\xE3o ok\r\nfim", "Operação ok\nfim"},
          {"Opera\xC3\xA7\xC3\xA3o ok", "Operação ok"}}) {
        // The text is copied into the callback under a new name, because it comes from a
        // structured binding and the callback outlives this turn of the loop.
        SAT().OnExtrairLogs = [b = bytes](std::string& r) {
            r = "1|15000|Transferência completa|||" + Base64Encode(b);
        };
        l.ExtrairLogs();
        // The whole text is compared, so each extraction has to replace the previous lines rather
        // than append to them. CR LF in the device's log counts as one line break.
        EXPECT_EQ(l.Texto(), texto);
    }

    const std::string arquivo = cfg->dir.str() + "/log_sat.txt";
    l.EscolherArquivo = [] { return std::string(); };
    // An empty path means that the file dialog was cancelled, and then no file is written.
    l.Salvar();
    EXPECT_FALSE(ArquivoExiste(arquivo));
    l.EscolherArquivo = [&] { return arquivo; };
    l.Salvar();
    // The text saved is that of the last extraction, a single line. The file uses CR LF and ends
    // with it, although Texto joins lines with LF and has no final break.
    EXPECT_EQ(test::ReadFile(arquivo), "Operação ok\r\n");
}

// ---- the forms -----------------------------------------------------------

struct SatFormularios : TSatManutencaoTeste {};

TEST_F(SatFormularios, CFeListAsAnOperatorUsesIt) {
    db.Exec(
        "insert into TB_NFE (SERIE, NUMERO, SITUACAO, DT_EMISSAO, SAT_NUMERO_CFE, VL_TOTAL_NF, DEST_NOME) "
        "values "
        "(2, 10, 'E', '2026-01-15', 110, 1234.5, 'ANA'), (2, 11, 'C', '2026-01-15', 111, 2, 'BIA'), "
        "(2, 12, 'A', '2026-01-15', 112, 3, 'CAU')");
    TfrmSatManutencaoCFe f(nullptr, *nota, *exportacao, dtm->ADConexaoBD, msgs, aguardar);
    test::Mostrar(f);
    EXPECT_EQ(f.windowTitle(), "Manutenção de Cupons Eletrônicos");
    // A child widget counts as visible in Qt just while its window is shown, so this check means
    // something because the form is already open.
    EXPECT_FALSE(f.btnEnviarPagamentoVPFe->isVisible());
    EXPECT_TRUE(f.btnExportarBrivo->isVisible());
    EXPECT_EQ(f.btnCancelar->text(), "Fechar");
    EXPECT_EQ(f.edtDataInicial->text(), "15/01/2026");
    EXPECT_EQ(f.edtDataFinal->text(), "15/01/2026");
    QAbstractItemModel* m = f.grdBusca->model();
    ASSERT_EQ(m->rowCount(), 3);
    std::vector<std::string> colunas;
    for (int i = 0; i < m->columnCount(); ++i)
        colunas.push_back(m->headerData(i, Qt::Horizontal).toString().toStdString());
    EXPECT_EQ(colunas, (std::vector<std::string>{"Número CF-e", "Data Emissão", "Valor Total", "CNPJ/CPF",
                                                 "Nome", "Situação", "XREF", "CHAVE_ACESSO"}));
    // Row 2 is number 10, as the list runs 12, 11, 10. The amount 1234.5 is shown in Brazilian
    // format with two decimals.
    EXPECT_EQ(m->data(m->index(2, 2)).toString(), "1.234,50");
    EXPECT_EQ(m->data(m->index(2, 1)).toString(), "15/01/2026");

    // The first row comes back at the end to see both buttons go off again after the issued row
    // has turned them on.
    struct {
        int linha;
        const char* situacao;
        bool reimprimir, cancelar;
    } casos[] = {{0, "A", false, false}, {1, "C", true, false}, {2, "E", true, true}, {0, "A", false, false}};
    for (const auto& k : casos) {
        SCOPED_TRACE(k.situacao);
        // Moving in the grid moves the dataset's cursor, which the next line confirms; the buttons
        // depend on the dataset's row.
        f.grdBusca->setCurrentIndex(m->index(k.linha, 0));
        ASSERT_EQ(f.cdsBusca.FieldByName("SITUACAO").AsString(), k.situacao);
        EXPECT_EQ(f.btnOK->isEnabled(), k.reimprimir);
        EXPECT_EQ(f.btnCancelarCupom->isEnabled(), k.cancelar);
    }

    // An empty range closes the list; both row buttons go off.
    f.grdBusca->setCurrentIndex(m->index(2, 0));
    test::Digitar(f.edtDataInicial, "16/01/2026");
    test::Digitar(f.edtDataFinal, "16/01/2026");
    QTest::mouseClick(f.btnFiltrarCFes, Qt::LeftButton);
    EXPECT_FALSE(f.cdsBusca.Active());
    EXPECT_FALSE(f.btnOK->isEnabled());
    EXPECT_FALSE(f.btnCancelarCupom->isEnabled());
    // An empty period is an ordinary result for the operator: the list closes without a message.
    EXPECT_TRUE(msgs.Vistas.empty());

    // A blank date is refused with the message, the box focused.
    f.edtDataInicial->clear();
    QTest::mouseClick(f.btnFiltrarCFes, Qt::LeftButton);
    // The controller raises an exception for this; the form turns it into an error message through
    // msgs.
    EXPECT_EQ(UltimoErro(), "Data inicial deve ser informada!");
    EXPECT_TRUE(f.edtDataInicial->hasFocus());

    // Enter in a date box filters again.
    test::Digitar(f.edtDataInicial, "15/01/2026");
    test::Digitar(f.edtDataFinal, "15/01/2026");
    QTest::keyClick(f.edtDataFinal, Qt::Key_Return);
    EXPECT_TRUE(f.cdsBusca.Active());
    // In a dialog, Enter normally presses the default button. The form must stay open and filter
    // instead.
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.grdBusca->model()->rowCount(), 3);
}

TEST_F(SatFormularios, FiscalAnswersButtonOnlyWithTheMfe) {
    // The MF-e: the Integrador is in use.
    Terminal("MF-e Integrador");
    TfrmSatManutencaoCFe f(nullptr, *nota, *exportacao, dtm->ADConexaoBD, msgs, aguardar);
    test::Mostrar(f);
    // Confirms that the terminal set above really switches the module to the Integrador, so the
    // visible button is due to it. The first form test shows the button hidden without it.
    EXPECT_TRUE(nota->UsaIntegradorCE());
    EXPECT_TRUE(f.btnEnviarPagamentoVPFe->isVisible());
    EXPECT_EQ(f.btnEnviarPagamentoVPFe->text(), "Enviar Resposta Fsical");
}

TEST_F(SatFormularios, StatusAndLogDialogs) {
    SAT().OnConsultaStatusOperacional = [](std::string& r) { r = "1|10001|Código de ativação inválido|||"; };
    {
        TfrmSatStatusOperacional f(nullptr, SAT(), aguardar);
        test::Mostrar(f);
        EXPECT_EQ(f.windowTitle(), "Status Operacional");
        EXPECT_FALSE(f.btnOK->isVisible());
        EXPECT_TRUE(f.btnCancelar->isVisible());
        // The memo is filled without a click, so this form queries the device when it is shown.
        EXPECT_EQ(f.mmoLog->toPlainText().toStdString(), SAT().Resposta().RetornoStr());
    }

    SAT().OnExtrairLogs = [](std::string& r) {
        r = "1|15000|Transferência completa|||" + Base64Encode("linha 1\r\nconfigura\xE7\xE3o\r\n");
    };
    TfrmSATExtrairLogs f(nullptr, SAT(), aguardar);
    test::Mostrar(f);
    EXPECT_EQ(f.windowTitle(), "Extrair Logs do S@T");
    // Unlike the status form, this one waits for its button before it asks the device for the log.
    EXPECT_TRUE(f.mmoLog->toPlainText().isEmpty());
    EXPECT_TRUE(f.mmoLog->isReadOnly());
    QTest::mouseClick(f.btnExtrairLogs, Qt::LeftButton);
    EXPECT_EQ(f.mmoLog->toPlainText(), QString::fromUtf8("linha 1\nconfiguração"));

    const std::string arquivo = cfg->dir.str() + "/salvo.txt";
    // Has to be prepared before the click, because the modal dialog blocks inside it until
    // somebody closes it.
    test::NoModal<QFileDialog>([&](QFileDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Salvar arquivo");
        d.selectFile(QString::fromStdString(arquivo));
        // QFileDialog declares accept as protected, so it is called by name through the
        // meta-object; the direct connection runs it at once.
        QMetaObject::invokeMethod(&d, "accept", Qt::DirectConnection);
    });
    QTest::mouseClick(f.btnSalvar, Qt::LeftButton);
    // The Windows-1252 log from the device ends up in the file as UTF-8 with CR LF.
    EXPECT_EQ(test::ReadFile(arquivo), "linha 1\r\nconfiguração\r\n");
    EXPECT_TRUE(msgs.Vistas.empty());
}

TEST_F(SatFormularios, TheSatMenuOpensEachForm) {
    SAT().OnConsultaStatusOperacional = [](std::string& r) { r = "1|10001|Código de ativação inválido|||"; };
    TfrmPrincipal p(TTipoAplicativo::tpaSAT, *cfg->ini, msgs);
    test::Mostrar(p);
    ASSERT_TRUE(p.Menu("mnuSAT")->menuAction()->isVisible());
    std::vector<std::string> abertas;
    // Each handler must be set before its action is triggered, since trigger does not return while
    // the modal form is open. It records the title and rejects the form, which lets the test go
    // on.
    test::NoModal<TfrmSatStatusOperacional>([&](TfrmSatStatusOperacional& f) {
        abertas.push_back(f.windowTitle().toStdString());
        f.reject();
    });
    p.Acao("actSATConsultarStatusOperacional")->trigger();
    test::NoModal<TfrmSATExtrairLogs>([&](TfrmSATExtrairLogs& f) {
        abertas.push_back(f.windowTitle().toStdString());
        f.reject();
    });
    p.Acao("actSATExtrairLogs")->trigger();
    test::NoModal<TfrmSatManutencaoCFe>([&](TfrmSatManutencaoCFe& f) {
        abertas.push_back(f.windowTitle().toStdString());
        f.reject();
    });
    p.Acao("actSATManutencao")->trigger();
    // A form that did not open would leave its title out, and a wrong form behind an action would
    // not match its handler's type.
    EXPECT_EQ(abertas, (std::vector<std::string>{"Status Operacional", "Extrair Logs do S@T",
                                                 "Manutenção de Cupons Eletrônicos"}));
    EXPECT_TRUE(msgs.Vistas.empty()) << UltimoErro();
}

}  // namespace
}  // namespace pdv
