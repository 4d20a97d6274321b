// The issued NFC-e list and its dialogs against a real database and the
// simulated tax authority: the date filter, the display and the enabling of
// the actions, the situation query, reprint and offline send, the
// cancellation, the correction letter, the voiding, and the e-mail to a
// loopback SMTP sink with STARTTLS.
#include <gtest/gtest.h>

#include "app/core/dados/datamodule_buscas.h"
#include "app/core/fiscal/controle_nfe_enviar_email.h"
#include "app/core/fiscal/controle_nfe_eventos.h"
#include "app/core/fiscal/controle_nfe_inutilizar.h"
#include "app/core/fiscal/controle_nfe_manutencao.h"
#include "fiscal_core/viva_dfe_util.h"
#include "tests/app/apoio/nfce_teste.h"
#include "tests/support/smtp_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

// Comfortably longer than the minimum of 15 characters that the dialogs demand.
constexpr const char* kJustificativa = "Venda registrada em duplicidade";
// The day on which the list opens. Sales are moved to this date so that the default filter shows
// them.
const std::string kHoje = "2026-03-09";

// Shared base for the list and its dialogs. Sales go through the simulated authority, the
// questions are answered from a queue and the message boxes are recorded, so a test can drive a
// whole dialog and then compare what was shown, sent and stored.
class NFeManutencao : public TNFCeTeste {
  protected:
    void SetUp() override {
        TNFCeTeste::SetUp();
        nota->ConfigurarNFe();
    }
    void TearDown() override {
        // The list was built over the base fixture's objects, so it is released before the base
        // takes those down.
        lista.reset();
        TNFCeTeste::TearDown();
    }

    // An issued sale of today (authorised by the simulator).
    void Emitida(int numero) {
        // Creates the sale, sends it and requires that it ended as issued, then moves its date to
        // the list's day. A failed ASSERT returns from this helper alone; the calling test goes
        // on.
        Venda(numero);
        nota->EnviarNFCe(1, numero);
        ASSERT_EQ(Coluna(numero, "SITUACAO"), "E") << ::testing::PrintToString(Erros());
        db.Exec("update TB_NFE set DT_EMISSAO = '" + kHoje + "' where NUMERO = " + std::to_string(numero));
    }
    TControleNFeManutencao& Lista() {
        // The list is created on first use, so a test can insert its rows before the first read.
        // Later calls return the same object without reading again, so rows added afterwards need
        // Filtrar.
        if (!lista) lista = std::make_unique<TControleNFeManutencao>(registros, msgs, *nota, *con);
        return *lista;
    }
    // Puts the cursor on the row and then refreshes the actions by hand, since no window is there
    // to react to the cursor moving.
    void Em(int numero) {
        ASSERT_TRUE(registros.Locate("SERIE;NUMERO", {TValor(1), TValor(numero)})) << numero;
        Lista().AtualizarAcoes();
    }
    std::string Texto(const char* campo) { return registros.FieldByName(campo).DisplayText(); }
    // The last box of that kind: "caption|text".
    std::string Ultima(const std::string& tipo) const {
        // Searches backwards, so the newest box of the kind wins. An empty result means no such
        // box was shown, which some tests use as their expectation.
        for (auto it = msgs.Vistas.rbegin(); it != msgs.Vistas.rend(); ++it)
            if (it->Tipo == tipo) return it->Titulo + "|" + it->Texto;
        return {};
    }
    // Queues answers for the questions to come. With none queued, the tests count on a question
    // taking its preselected button, which is Não.
    void Sim(int n = 1) {
        for (int i = 0; i < n; ++i) msgs.Respostas.push_back(TRespostaTripla::Sim);
    }
    // The last request of a service and the schema file it was checked with.
    TEntradaDiario Pedido(const std::string& servico) const {
        // Walks the authority's log from the newest entry back. If the service was not called, the
        // entry returned is empty, and a test can check that nothing was sent.
        const auto d = sefaz_->Diario();
        for (auto it = d.rbegin(); it != d.rend(); ++it)
            if ((*it)["servico"] == servico) return *it;
        return {};
    }
    // The checks of a request are stored as pairs of keys. The key ending in ".nome" whose value
    // is "schema" gives the prefix, and the same prefix with ".detalhe" holds the file name. The
    // size test keeps the subtraction of those 5 characters from going below zero.
    static std::string Schema(const TEntradaDiario& e) {
        for (const auto& [k, v] : e.valores)
            if (v == "schema" && k.size() > 5 && k.substr(k.size() - 5) == ".nome")
                return e[k.substr(0, k.size() - 5) + ".detalhe"];
        return {};
    }
    static std::string Entre(const std::string& s, const std::string& de, const std::string& ate) {
        return TextoEntre(s, de, ate);
    }

    // Declared before the list that works on it, so it would also be destroyed after it.
    TClientDataSet registros{"cdsRegistros"};
    std::unique_ptr<TControleNFeManutencao> lista;
};

// ---- the list ---------------------------------------------------------------

TEST_F(NFeManutencao, FilterIncludesBothDatesAndRefusesAReversedRange) {
    // The rows lie on both sides of the list's day, from the 8th to the 11th, in two series and
    // several situations. A wrong bound or sort order therefore changes the expected text.
    const char* linhas[] = {
        "(1, 5, 'A', '2026-03-08', 1)", "(1, 6, 'E', '2026-03-09', 1)", "(1, 7, 'O', '2026-03-09', 9)",
        "(2, 3, 'C', '2026-03-09', 1)", "(1, 8, 'D', '2026-03-10', 1)", "(1, 9, 'E', '2026-03-11', 1)",
    };
    for (const char* l : linhas)
        db.Exec(
            std::string("insert into TB_NFE (SERIE, NUMERO, SITUACAO, DT_EMISSAO, TIPO_EMISSAO) values ") +
            l);
    TControleNFeManutencao& c = Lista();
    std::vector<TControleNFeManutencao::TCampo> focos;
    c.Focar = [&](TControleNFeManutencao::TCampo f) { focos.push_back(f); };
    // Walks the whole list and writes each row as series and number, such as "001/7 ". It leaves
    // the cursor past the last row.
    auto numeros = [&] {
        std::string r;
        for (registros.First(); !registros.Eof(); registros.Next())
            r += Texto("SERIE") + "/" + std::to_string(registros.FieldByName("NUMERO").AsInteger()) + " ";
        return r;
    };
    // Created on today, every situation, highest series and number first.
    EXPECT_EQ(numeros(), "002/3 001/7 001/6 ");

    // Both ends count: 001/5 of the 8th and 001/8 of the 10th come in, while 001/9 of the 11th
    // stays out.
    c.DataInicial = EncodeDate(2026, 3, 8);
    c.DataFinal = EncodeDate(2026, 3, 10);
    c.Filtrar();
    EXPECT_EQ(numeros(), "002/3 001/8 001/7 001/6 001/5 ");

    c.DataFinal = EncodeDate(2026, 3, 7);
    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { c.Filtrar(); }),
              "A data inicial não pode ser maior que a final!");
    EXPECT_EQ(numeros(), "002/3 001/8 001/7 001/6 001/5 ");  // the list as it was
    c.DataFinal.reset();
    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { c.Filtrar(); }),
              "Informe a data final antes de continuar!");
    // Now both dates are missing. The message names the first one, so the initial date is checked
    // before the final one.
    c.DataInicial.reset();
    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { c.Filtrar(); }),
              "Informe a data inicial antes de continuar!");
    // The three refusals in turn: a reversed range points to the initial date, a missing final
    // date to the final one, and a missing initial date to the initial one.
    EXPECT_EQ(focos,
              (std::vector<TControleNFeManutencao::TCampo>{TControleNFeManutencao::TCampo::DataInicial,
                                                           TControleNFeManutencao::TCampo::DataFinal,
                                                           TControleNFeManutencao::TCampo::DataInicial}));
    // Equal dates are a valid range of one day, not a reversed one.
    c.DataInicial = c.DataFinal = EncodeDate(2026, 3, 11);
    c.Filtrar();
    EXPECT_EQ(numeros(), "001/9 ");
}

// Five rows cover filled columns, nulls, the two lengths of taxpayer number and a situation
// without a text of its own.
TEST_F(NFeManutencao, ColumnsShowTheirDisplayRulesAndNullsEmpty) {
    db.Exec(
        "insert into TB_NFE (SERIE, NUMERO, SITUACAO, DT_EMISSAO, TIPO_EMISSAO, CHAVE_ACESSO, VL_PRODUTOS, "
        "VL_DESCONTO, VL_TOTAL_NF, DEST_NOME, DEST_CNPJ_CPF) values "
        "(1, 1234567, 'E', '2026-03-09', 1, '35260312345678000195650010012345671123456780', 1234.5, 0, "
        "1234.5, "
        "'CLIENTE', '12345678000195'), "
        "(1, 12, 'O', '2026-03-09', 9, null, null, null, null, null, '12345678909'), "
        "(1, 11, 'D', '2026-03-09', null, null, null, null, null, null, null), "
        "(1, 10, 'C', '2026-03-09', 1, null, 2, 1, 1, null, null), "
        "(1, 9, 'A', '2026-03-09', 1, null, null, null, null, null, null)");
    // Called for its effect: creating the list fills the shared dataset that Em and Texto read.
    Lista();
    struct Caso {
        int numero;
        std::vector<std::pair<const char*, const char*>> colunas;
    };
    // The number is padded to nine digits and grouped, and the access key is split into groups of
    // four. Fourteen digits are shown as a CNPJ and eleven as a CPF. Zero appears as "0,00" while
    // null stays empty, and the situation "D" is shown as its raw letter.
    const Caso casos[] = {
        {1234567,
         {{"SERIE", "001"},
          {"NUMERO", "001.234.567"},
          {"SITUACAO", "Emitida"},
          {"CHAVE_ACESSO", "3526 0312 3456 7800 0195 6500 1001 2345 6711 2345 6780"},
          {"DT_EMISSAO", "09/03/2026"},
          {"TIPO_EMISSAO", "Normal"},
          {"VL_PRODUTOS", "1.234,50"},
          {"VL_DESCONTO", "0,00"},
          {"PESSOA_NOME", "CLIENTE"},
          {"PESSOA_CNPJ_CPF", "12.345.678/0001-95"}}},
        {12,
         {{"SITUACAO", "Off-Line"},
          {"TIPO_EMISSAO", "Off-Line"},
          {"CHAVE_ACESSO", ""},
          {"VL_TOTAL_NF", ""},
          {"PESSOA_CNPJ_CPF", "123.456.789-09"}}},
        {11, {{"SITUACAO", "D"}, {"TIPO_EMISSAO", ""}, {"PESSOA_NOME", ""}, {"PESSOA_CNPJ_CPF", ""}}},
        {10, {{"SITUACAO", "Cancelada"}, {"VL_TOTAL_NF", "1,00"}}},
        {9, {{"SITUACAO", "Aberta"}}},
    };
    for (const Caso& c : casos) {
        Em(c.numero);
        for (const auto& [campo, texto] : c.colunas)
            EXPECT_EQ(Texto(campo), texto) << c.numero << " " << campo;
    }
    std::vector<std::string> titulos;
    for (int i = 0; i < registros.FieldCount(); ++i)
        if (registros.Fields(i).Visible) titulos.push_back(registros.Fields(i).DisplayName());
    // Fixes the order of the visible columns as well as their titles. The last four show their
    // field names as titles.
    EXPECT_EQ(titulos, (std::vector<std::string>{"Série", "Número", "Sit.", "Chave de Acesso", "Emissão",
                                                 "Tipo", "Produtos", "Descontos", "Total", "Cliente",
                                                 "CPF/CNPJ", "DHRECBTO", "NPROT", "CSTAT", "XMOTIVO"}));
}

// Sets up one row per combination and writes the enabled actions as five letters, with a dot for a
// disabled one, so a table row reads like the toolbar.
TEST_F(NFeManutencao, ActionsFollowTheSituationTheXMLAndTheExport) {
    struct Caso {
        const char* situacao;
        bool xml, xref;
        const char* habilitadas;  // Reimprimir, Off-Line, e-mail, Consultar, Brivo
    };
    // Reprinting is enabled throughout. Offline sending needs "O" and e-mail needs "E". The query
    // works for "E", and for "A" when an XML is stored. The export needs "E" or "O" without an
    // export reference.
    const Caso casos[] = {
        {"A", false, false, "R...."}, {"A", true, false, "R..C."},  {"E", true, false, "R.ECL"},
        {"E", true, true, "R.EC."},   {"E", false, false, "R.ECL"}, {"O", true, false, "RO..L"},
        {"O", true, true, "RO..."},   {"C", true, false, "R...."},  {"D", true, false, "R...."},
    };
    int n = 0;
    for (const Caso& c : casos) {
        ++n;
        // Numbers start at 1 while the table starts at 0, so the case at index i becomes sale i +
        // 1; the loop below uses the same shift.
        db.Exec("insert into TB_NFE (SERIE, NUMERO, SITUACAO, DT_EMISSAO, XML, XRef) values (1, " +
                std::to_string(n) + ", '" + c.situacao + "', '" + kHoje + "', " +
                (c.xml ? "'<NFe/>'" : "null") + ", " + (c.xref ? "'00000001'" : "null") + ")");
    }
    TControleNFeManutencao& l = Lista();
    for (int i = 0; i < n; ++i) {
        Em(i + 1);
        std::string s;
        s += l.actReimprimir.Enabled() ? "R" : ".";
        s += l.actEnviarOffLine.Enabled() ? "O" : ".";
        s += l.actEnviarPorEmail.Enabled() ? "E" : ".";
        s += l.actConsultarSituacao.Enabled() ? "C" : ".";
        s += l.actLancarBrivo.Enabled() ? "L" : ".";
        EXPECT_EQ(s, casos[i].habilitadas)
            << casos[i].situacao << " xml " << casos[i].xml << " xref " << casos[i].xref;
        // The base's commands as the correction letter and the cancellation.
        EXPECT_TRUE(l.actCadastroAlterar.Enabled());
        EXPECT_TRUE(l.actCadastroExcluir.Enabled());
        EXPECT_FALSE(l.actCadastroNovo.Enabled());
    }
    EXPECT_FALSE(l.actCadastroNovo.Visible());
    EXPECT_EQ(l.actCadastroAlterar.Caption, "Carta de Correção");
    EXPECT_EQ(l.actCadastroExcluir.Caption, "Cancelar");

    // "Lançar no Brivo": asks (Não preselected), exports and comes back to the row.
    std::vector<std::string> lancadas;
    // Stands in for the export and fills the reference column as a successful one would. The
    // action can then turn disabled only if the list reads the row again.
    l.Relancar = [&](int s, int num) {
        lancadas.push_back(std::to_string(s) + "/" + std::to_string(num));
        db.Exec("update TB_NFE set XRef = '00000009' where NUMERO = " + std::to_string(num));
    };
    // Sale 3 is the case of an issued note with XML and no reference, where the export is enabled.
    // The first Execute has no queued answer, so the question is shown and nothing is exported.
    Em(3);
    EXPECT_TRUE(l.actLancarBrivo.Execute());
    EXPECT_TRUE(lancadas.empty());
    EXPECT_EQ(Ultima("Confirmar"), "Gerar Lançamento|Lançar a venda no Brivo?");
    EXPECT_EQ(msgs.Vistas.back().Padrao, "Nao");
    Sim();
    l.actLancarBrivo.Execute();
    EXPECT_EQ(lancadas, std::vector<std::string>{"1/3"});
    EXPECT_EQ(registros.FieldByName("NUMERO").AsInteger(), 3);
    EXPECT_FALSE(l.actLancarBrivo.Enabled());
}

// ---- situation query --------------------------------------------------------

TEST_F(NFeManutencao, ConsultationStoresWhatTheRowLacksAndComesBackToIt) {
    // An open row holding the signed document the authority authorised: the
    // store of the answer failed.
    db.Exec(
        "create trigger nao_emite before update on TB_NFE for each row begin "
        "if NEW.SITUACAO = 'E' then signal sqlstate '45000' set message_text = 'gravação recusada'; end if; "
        "end");
    // The trigger refuses the update to "E". The authority authorises the note, the store fails
    // and the send throws, which leaves an open row that still holds its signed document.
    Venda(20);
    EXPECT_THROW(nota->EnviarNFCe(1, 20), std::runtime_error);
    db.Exec("drop trigger nao_emite");
    Emitida(21);
    Emitida(22);
    // Sale 20 did not go through Emitida, so its date is still to be moved. The statement has no
    // condition and covers the three sales.
    db.Exec("update TB_NFE set DT_EMISSAO = '" + kHoje + "'");
    // A marker text. If the query stored anything on this already issued row, the marker would be
    // overwritten.
    db.Exec("update TB_NFE set XMOTIVO = 'guardado' where NUMERO = 21");
    TControleNFeManutencao& l = Lista();
    msgs.Vistas.clear();

    Em(20);
    ASSERT_TRUE(l.actConsultarSituacao.Enabled());
    // With no answer queued the question falls to Não, and the row must stay open.
    l.actConsultarSituacao.Execute();  // Não preselected: nothing asked of the authority
    EXPECT_EQ(Ultima("Confirmar"),
              "Consultar NFC-e|Deseja realmente consultar a situação da NFC-e junto a SEFAZ?");
    EXPECT_EQ(Coluna(20, "SITUACAO"), "A");
    Sim();
    // Puts the terminal at four hours behind UTC, while the authority answers at three hours
    // behind. A conversion left out or done twice would show in the stored time.
    relogio.DefinirOffset(-240);
    l.actConsultarSituacao.Execute();
    const std::string chave = Coluna(20, "CHAVE_ACESSO");
    // Situation and status are joined in one value: "E" and "100" give "E100".
    EXPECT_EQ(Coluna(20, "concat(SITUACAO, CSTAT)"), "E100");
    EXPECT_EQ(Coluna(20, "length(NPROT)"), "15");
    ConferirDocumento(XML(20));
    EXPECT_EQ(Ultima("Informar"), "Autorizada|Nota fiscal autorizada para uso.\r\rChave de acesso: \r" +
                                      AgruparChaveAcesso(chave));
    const std::string dh = TextoEntre(XML(20), "<dhRecbto>", "</dhRecbto>");
    ASSERT_EQ(dh.substr(19), "-03:00");
    // The first 19 characters are date and time without the offset. Going from -03:00 to the
    // terminal's -04:00 takes one hour off, so 15:30 at the authority is stored as 14:30.
    EXPECT_EQ(
        Coluna(20, "DHRECBTO"),
        FormatDateTime("yyyy-mm-dd hh:nn:ss", IncHour(Iso8601ToDateTime(dh.substr(0, 19)).DataHora, -1)));
    EXPECT_EQ(registros.FieldByName("NUMERO").AsInteger(), 20);
    EXPECT_EQ(registros.FieldByName("SITUACAO").AsString(), "E");

    // 100 on an issued row stores nothing.
    Em(21);
    Sim();
    l.actConsultarSituacao.Execute();
    // Both the situation and the marker are as before, so an authorised answer about an issued row
    // changed neither.
    EXPECT_EQ(Coluna(21, "concat(SITUACAO, XMOTIVO)"), "Eguardado");
    EXPECT_TRUE(IniciaCom(Ultima("Informar"), "Autorizada|"));
    EXPECT_EQ(registros.FieldByName("NUMERO").AsInteger(), 21);

    // Cancelled at the authority (also out of time): stored unless already "C".
    struct Caso {
        int cStat;
        const char* antes;
        const char* depois;
    };
    // Statuses 101, 151 and 155 each turn the row into a cancelled one. The fourth case starts as
    // "C" and must keep the cancellation XML it already has.
    for (const Caso& c :
         {Caso{101, "E", "C"}, Caso{151, "A", "C"}, Caso{155, "E", "C"}, Caso{101, "C", "C"}}) {
        db.Exec(std::string("update TB_NFE set SITUACAO = '") + c.antes +
                "', XML_CANCELAMENTO = 'antes' where NUMERO = 22");
        // The row was changed behind the list's back, so the list is read again before the query
        // looks at the situation.
        l.Filtrar();
        Em(22);
        // Scripts the next answer of this service in the simulator, which gives the note a status
        // that it did not earn by being sent.
        sefaz_->Roteiro("NfeConsultaProtocolo", {"{\"cStat\": " + std::to_string(c.cStat) + "}"});
        Sim();
        // Called directly rather than through the action, because the action is disabled for a row
        // that is already cancelled.
        l.ConsultarSituacao();
        EXPECT_EQ(Coluna(22, "SITUACAO"), c.depois) << c.cStat;
        const std::string xmlCanc = Coluna(22, "XML_CANCELAMENTO");
        // Compares two conditions: the placeholder must survive exactly when the row was already
        // "C", and must be replaced in the other cases.
        EXPECT_EQ(xmlCanc == "antes", std::string(c.antes) == "C") << c.cStat;
        EXPECT_TRUE(IniciaCom(Ultima("Informar"), "Cancelada|Nota fiscal cancelada.\r\rChave de acesso: \r"))
            << c.cStat;
        EXPECT_EQ(registros.FieldByName("NUMERO").AsInteger(), 22);
    }

    // Any other answer: the error box with the query's text, nothing stored.
    db.Exec("update TB_NFE set SITUACAO = 'E' where NUMERO = 22");
    l.Filtrar();
    Em(22);
    sefaz_->Roteiro("NfeConsultaProtocolo",
                    {R"({"cStat": 217, "xMotivo": "Rejeição: NF-e não consta na base"})"});
    Sim();
    l.ConsultarSituacao();
    const std::string erro = Ultima("Erro");
    EXPECT_TRUE(IniciaCom(erro, "Erro|Ocorreu o seguinte erro ao consultar a nota fiscal eletrônica\r\n"))
        << erro;
    EXPECT_NE(erro.find("não consta na base"), std::string::npos) << erro;
    // The message ends with the grouped access key, so the operator can tell which note the error
    // is about.
    EXPECT_TRUE(erro.ends_with("\r\nChave de acesso: \r\n" + AgruparChaveAcesso(Coluna(22, "CHAVE_ACESSO"))))
        << erro;
    EXPECT_EQ(Coluna(22, "SITUACAO"), "E");
    EXPECT_EQ(registros.FieldByName("NUMERO").AsInteger(), 22);

    // The authority out of reach: the failure goes on, the row is read again.
    AutoridadeParada();
    Sim();
    // The exception reaches the caller, yet the dataset must still end on sale 22, so the reread
    // has to happen on the failing path too.
    EXPECT_THROW(l.ConsultarSituacao(), std::exception);
    EXPECT_EQ(registros.FieldByName("NUMERO").AsInteger(), 22);
}

// ---- reprint and offline send -----------------------------------------------

TEST_F(NFeManutencao, ReprintPrintsIssuedDocumentsOnlyAndOfflineSendReportsItsOutcome) {
    Emitida(30);
    Venda(31);
    // Sale 31 was not sent and gets a stub document by hand. Having some XML must not be enough to
    // print it.
    db.Exec("update TB_NFE set DT_EMISSAO = '" + kHoje + "', XML = '<NFe/>' where NUMERO = 31");
    TControleNFeManutencao& l = Lista();
    const int antes = Copias();

    Em(31);
    // No answer is queued, so this refusal is expected without one. The action is enabled for the
    // row, which leaves the check to the method itself.
    EXPECT_EQ(MensagemErro<EDatabaseError>([&] { l.Reimprimir(); }),
              "Nota fiscal não selecionada ou não possui um XML válido para reimpressão!");
    Em(30);
    l.actReimprimir.Execute();
    EXPECT_EQ(Ultima("Confirmar"), "Reimprimir|Deseja reimprimir a nota fiscal selecionada?");
    EXPECT_EQ(Copias(), antes);
    Sim();
    // Remembers the preview setting so that the check after printing can show that the reprint
    // left it as it was.
    const bool preview = nota->VIVaNFe1.DANFE()->MostrarPreview;
    l.actReimprimir.Execute();
    EXPECT_EQ(Copias(), antes + 1);
    EXPECT_EQ(nota->VIVaNFe1.DANFE()->MostrarPreview, preview);

    // Offline: the authority out of reach while issuing, then sent from the list.
    AutoridadeParada();
    Venda(32);
    nota->EnviarNFCe(1, 32);
    // With the authority out of reach the sale is issued offline and kept as "O", the one
    // situation that enables the offline send.
    ASSERT_EQ(Coluna(32, "SITUACAO"), "O");
    db.Exec("update TB_NFE set DT_EMISSAO = '" + kHoje + "' where NUMERO = 32");
    l.Filtrar();
    Em(32);
    ASSERT_TRUE(l.actEnviarOffLine.Enabled());
    // Clears the recorded boxes, so that an empty "Avisar" below means the failed send showed no
    // success message.
    msgs.Vistas.clear();
    Sim();
    l.actEnviarOffLine.Execute();  // still out of reach: the send's own box only
    EXPECT_EQ(Coluna(32, "SITUACAO"), "O");
    EXPECT_EQ(Ultima("Avisar"), "");
    EXPECT_TRUE(IniciaCom(Ultima("Erro"), "NFC-e OffLine|")) << Ultima("Erro");
    EXPECT_EQ(registros.FieldByName("NUMERO").AsInteger(), 32);

    // Points the services back at the simulator, so the same sale can now be sent and the success
    // path is tested on the row that failed.
    Servicos(sefaz_->ArquivoServicos().string());
    Sim();
    l.actEnviarOffLine.Execute();
    EXPECT_EQ(Coluna(32, "SITUACAO"), "E");
    EXPECT_EQ(Ultima("Avisar"), "Enviar|Nota fiscal transmitida com sucesso!");
    EXPECT_EQ(registros.FieldByName("NUMERO").AsInteger(), 32);
    EXPECT_EQ(registros.FieldByName("SITUACAO").AsString(), "E");
}

// ---- cancellation -----------------------------------------------------------

TEST_F(NFeManutencao, CancellationRegisteredIsStoredWithLocalTimes) {
    Emitida(40);
    relogio.DefinirOffset(-240);  // the terminal in Manaus, the authority at -03:00
    TControleNfeCancelar c(*nota, *con, 1, 40, msgs);
    // Series and number are padded to three and nine digits, as on the printed note.
    EXPECT_EQ(c.SerieTexto(), "001");
    EXPECT_EQ(c.NumeroTexto(), "000000040");
    // The blanks around the text must be gone both in the signed event and in the table; each is
    // compared below with the plain text.
    c.Justificativa = std::string("  ") + kJustificativa + " ";
    EXPECT_FALSE(c.Confirmar());  // Não preselected
    EXPECT_EQ(Ultima("Confirmar"), "Cancelamento|Deseja realmente cancelar a nota fiscal escolhida?");
    EXPECT_EQ(msgs.Vistas.back().Padrao, "Nao");
    // The unanswered question ended the cancellation before anything was sent, so the authority's
    // log holds no event request.
    EXPECT_TRUE(Pedido("RecepcaoEvento").valores.empty());
    Sim();
    ASSERT_TRUE(c.Confirmar()) << ::testing::PrintToString(Erros());

    const TEntradaDiario pedido = Pedido("RecepcaoEvento");
    EXPECT_TRUE(pedido.TudoOk()) << ::testing::PrintToString(pedido.Verificacoes());
    EXPECT_EQ(Schema(pedido), "envEventoCancNFe_v1.00.xsd");
    EXPECT_EQ(Ultima("Informar"), "Cancelamento|Cancelamento efetuado com sucesso!");
    EXPECT_EQ(Coluna(40, "SITUACAO"), "C");
    const std::string prova = Coluna(40, "XML_CANCELAMENTO");
    EXPECT_NE(prova.find("<procEventoNFe"), std::string::npos);
    // Status 135 means that the event was registered and linked to the note. Finding it here shows
    // that the stored document includes the answer and not just the request.
    EXPECT_NE(prova.find("<cStat>135</cStat>"), std::string::npos);
    EXPECT_NE(prova.find(std::string("<xJust>") + kJustificativa + "</xJust>"), std::string::npos) << prova;
    // concat_ws skips nulls, so a column left empty would shorten the joined text and fail the
    // comparison. The protocol number is checked by its length of 15.
    EXPECT_EQ(Q("select concat_ws('|', TIPO, DESCRICAO, SEQUENCIA, CSTAT, OBSERVACAO, length(PROTOCOLO)) "
                "from TB_NFE_EVENTO where NUMERO = 40"),
              std::string("CANC|Cancelamento|1|135|") + kJustificativa + "|15");
    EXPECT_EQ(Q("select XML from TB_NFE_EVENTO where NUMERO = 40"), prova);
    // The protocol is looked for inside the answer part, because a cancellation request also
    // carries an nProt, the one of the note's authorisation.
    EXPECT_EQ(Q("select PROTOCOLO from TB_NFE_EVENTO where NUMERO = 40"),
              Entre(Entre(prova, "<retEvento", "</retEvento>"), "<nProt>", "</nProt>"));
    // Event and registration times as the terminal's wall time.
    for (const auto& [coluna, tag] :
         {std::pair{"DTHR_EVENTO", "dhEvento"}, std::pair{"DTHRRECBTO", "dhRegEvento"}}) {
        const std::string dh = Entre(prova, std::string("<") + tag + ">", std::string("</") + tag + ">");
        ASSERT_EQ(dh.substr(19), "-03:00") << tag << " " << dh;
        // The document keeps the authority's offset while the table gets the terminal's wall time,
        // one hour less for both the event and its registration.
        EXPECT_EQ(
            Q(std::string("select ") + coluna + " from TB_NFE_EVENTO where NUMERO = 40"),
            FormatDateTime("yyyy-mm-dd hh:nn:ss", IncHour(Iso8601ToDateTime(dh.substr(0, 19)).DataHora, -1)))
            << tag;
    }
    // With the one-hour difference, the document carries 15:30 at -03:00 and the table 14:30. The
    // literal also pins the value, in case the calculation above were wrong in the same way as the
    // code.
    EXPECT_EQ(Q("select DTHR_EVENTO from TB_NFE_EVENTO where NUMERO = 40"), "2026-03-09 14:30:00");
    // The batch id: "yymmddhhnn" of the send, whole.
    EXPECT_EQ(LoteEvento(EncodeDateTime(2026, 3, 9, 14, 30, 0)), 2603091430LL);
}

// Goes through four ways in which a cancellation can fail, from a rejected event to no answer at
// all. The same dialog object is used throughout, so a failure must also leave it able to try
// again.
TEST_F(NFeManutencao, CancellationRefusalsStoreNothing) {
    Emitida(41);
    TControleNfeCancelar c(*nota, *con, 1, 41, msgs);
    c.Justificativa = kJustificativa;
    // The event table is counted without a condition. It starts empty, so a single row stored by
    // one of the failures would show, whichever note it names.
    auto nada = [&](const char* caso) {
        EXPECT_EQ(Coluna(41, "SITUACAO"), "E") << caso;
        EXPECT_EQ(Q("select count(*) from TB_NFE_EVENTO"), "0") << caso;
    };

    // The answer comes with a rejected event inside it, which gives the message with the event's
    // own code and reason.
    sefaz_->Roteiro("RecepcaoEvento",
                    {R"({"eventos": [{"cStat": 573, "xMotivo": "Rejeição: Duplicidade de evento"}]})"});
    Sim();
    EXPECT_EQ(
        MensagemErro<std::runtime_error>([&] { c.Confirmar(); }),
        "Ocorreu o seguinte erro ao cancelar a nota fiscal eletrônica:\r\nCódigo:573\r\nMotivo: Rejeição: "
        "Duplicidade de evento");
    nada("573");

    // The batch refused: the answer's own fields, line by line.
    sefaz_->Roteiro("RecepcaoEvento", {R"({"cStat": 489, "xMotivo": "Rejeição: lote recusado"})"});
    Sim();
    // Here the batch itself is refused and no event result exists, so the message uses the batch's
    // fields. Its number is made of year, month, day, hour and minute with two digits each, ten in
    // all, which is more than 32 bits can hold.
    EXPECT_EQ(
        MensagemErro<std::runtime_error>([&] { c.Confirmar(); }),
        "Ocorreram erros ao tentar efetuar o cancelamento:\r\nLote: 2603091430\r\nAmbiente: 2\r\nOrgao: "
        "35\r\n\r\nStatus: 489\r\nMotivo: Rejeição: lote recusado");
    nada("lote");

    // A registration of another document's event is no answer about this one.
    sefaz_->Roteiro("RecepcaoEvento", {R"({"outraChave": "35260399999999999999650010000000411000000410"})"});
    Sim();
    const std::string alheio = MensagemErro<std::runtime_error>([&] { c.Confirmar(); });
    // The message names the key, event type and sequence that came back, so the mismatch can be
    // seen from the text alone.
    EXPECT_NE(
        alheio.find("A resposta da SEFAZ não traz o retorno de nenhum dos eventos enviados (retorno recebido "
                    "para a chave 35260399999999999999650010000000411000000410, evento 110111, sequência 1)"),
        std::string::npos)
        << alheio;
    nada("outra chave");

    // No answer at all: the transport's own message.
    AutoridadeParada();
    Sim();
    const std::string transporte = MensagemErro<std::runtime_error>([&] { c.Confirmar(); });
    EXPECT_FALSE(transporte.empty());
    // The transport error must not be wrapped in the text for refusals, which would suggest that
    // the authority had answered.
    EXPECT_EQ(transporte.find("Ocorreram erros"), std::string::npos) << transporte;
    nada("transporte");
}

TEST_F(NFeManutencao, CancellationOutOfTimeIsStoredAndAFailedStoreIsMendedByTheQuery) {
    Emitida(42);
    Emitida(43);
    sefaz_->Roteiro("RecepcaoEvento", {R"({"eventos": [155]})"});
    TControleNfeCancelar fora(*nota, *con, 1, 42, msgs);
    fora.Justificativa = kJustificativa;
    Sim();
    // Status 155, a cancellation registered after the deadline, counts as success just as 135
    // does, and is stored with its own code.
    ASSERT_TRUE(fora.Confirmar());
    EXPECT_EQ(Coluna(42, "SITUACAO"), "C");
    EXPECT_EQ(Q("select CSTAT from TB_NFE_EVENTO where NUMERO = 42"), "155");

    // The trigger refuses the update to "C". The authority thus registers the cancellation while
    // the local store fails, which leaves the two sides in disagreement.
    db.Exec(
        "create trigger nao_cancela before update on TB_NFE for each row begin "
        "if NEW.SITUACAO = 'C' then signal sqlstate '45000' set message_text = 'gravação recusada'; end if; "
        "end");
    TControleNfeCancelar c(*nota, *con, 1, 43, msgs);
    c.Justificativa = kJustificativa;
    Sim();
    // The failure is reported twice: as a box about storing the cancellation and as an exception
    // for the caller. The row stays "E", so the query action remains enabled for it.
    const std::string erro = MensagemErro<std::runtime_error>([&] { c.Confirmar(); });
    EXPECT_TRUE(IniciaCom(erro, "Ocorreram erros ao gravar o evento no banco de dados\r\n")) << erro;
    EXPECT_TRUE(
        IniciaCom(Ultima("Erro"), "Erro|Ocorreu o seguinte erro ao gravar o cancelamento da NF-e:\r\n"));
    EXPECT_EQ(Coluna(43, "SITUACAO"), "E");
    db.Exec("drop trigger nao_cancela");

    TControleNFeManutencao& l = Lista();
    Em(43);
    ASSERT_TRUE(l.actConsultarSituacao.Enabled());
    Sim();
    // The simulator knows that the note was cancelled. The query brings that answer back and the
    // row finally becomes "C", without sending a second cancellation.
    l.actConsultarSituacao.Execute();
    EXPECT_EQ(Coluna(43, "SITUACAO"), "C");
    EXPECT_TRUE(IniciaCom(Ultima("Informar"), "Cancelada|"));

    // From the list: the delete command opens the cancellation; after it the
    // base's refresh asks.
    Emitida(44);
    // The list object already exists, so it has to be read again before sale 44 can be found in
    // it.
    l.Filtrar();
    Em(44);
    // Plays the part of the cancellation window: the list passes series and number and receives
    // whether the cancellation was made.
    l.Cancelar = [&](int s, int n) {
        TControleNfeCancelar d(*nota, *con, s, n, msgs);
        d.Justificativa = kJustificativa;
        Sim();
        return d.Confirmar();
    };
    msgs.Vistas.clear();
    l.actCadastroExcluir.Execute();
    EXPECT_EQ(Coluna(44, "SITUACAO"), "C");
    // After a successful cancellation the inherited command asks whether to refresh. No answer is
    // queued for it, so the cancellation itself must already be stored.
    EXPECT_EQ(Ultima("Confirmar"), "Atualizar|Deseja realmente atualizar a tela?");
}

// ---- correction letter --------------------------------------------------------

TEST_F(NFeManutencao, CorrectionLetterProposesTheNextSequenceAndIsSent) {
    // Sends a first letter, then opens a second one that must continue from it. A new letter
    // replaces the earlier text, which is why the dialog proposes the last correction together
    // with the next sequence.
    Emitida(50);
    TControleNfeCartaCorrecao c(*nota, *con, 1, 50, msgs);
    c.Preparar();
    EXPECT_EQ(c.Sequencia, 1);
    EXPECT_EQ(c.Correcao, "");

    c.Correcao = " Endereco do destinatario: Rua B, 20 ";
    Sim();
    ASSERT_TRUE(c.Confirmar()) << ::testing::PrintToString(Erros());
    const TEntradaDiario pedido = Pedido("RecepcaoEvento");
    EXPECT_TRUE(pedido.TudoOk()) << ::testing::PrintToString(pedido.Verificacoes());
    EXPECT_EQ(Schema(pedido), "envCCe_v1.00.xsd");
    EXPECT_EQ(Ultima("Informar"), "Carta de Correção|Carta de Correção efetuada com sucesso!");
    EXPECT_EQ(Q("select concat_ws('|', TIPO, DESCRICAO, SEQUENCIA, CSTAT, OBSERVACAO) from TB_NFE_EVENTO"),
              "CCE|Carta de Correção|1|135|Endereco do destinatario: Rua B, 20");
    EXPECT_NE(
        Q("select XML from TB_NFE_EVENTO").find("<xCorrecao>Endereco do destinatario: Rua B, 20</xCorrecao>"),
        std::string::npos);
    // Unlike a cancellation, a correction leaves the note issued.
    EXPECT_EQ(Coluna(50, "SITUACAO"), "E");

    TControleNfeCartaCorrecao segunda(*nota, *con, 1, 50, msgs);
    segunda.Preparar();
    EXPECT_EQ(segunda.Sequencia, 2);
    EXPECT_EQ(segunda.Correcao, "Endereco do destinatario: Rua B, 20");
    // 20 is the highest sequence accepted. No answer is queued, so the refusal is expected without
    // one.
    segunda.Sequencia = 21;
    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { segunda.Confirmar(); }),
              "Sequência da Carta de Correção não pode ser maior que 20, não é possível continuar!");

    // Back to a valid sequence, as 21 would stop the dialog before it reached the authority. The
    // text proposed by Preparar is still in place and long enough.
    segunda.Sequencia = 2;
    sefaz_->Roteiro("RecepcaoEvento", {R"({"cStat": 489, "xMotivo": "Rejeição: lote recusado"})"});
    Sim();
    EXPECT_EQ(
        MensagemErro<std::runtime_error>([&] { segunda.Confirmar(); }),
        "Ocorreram erros ao tentar efetuar a Carta de Correção:\r\nLote: 2603091430\r\nAmbiente: 2\r\nOrgao: "
        "35\r\n\r\nStatus: 489\r\nMotivo: Rejeição: lote recusado");
    sefaz_->Roteiro("RecepcaoEvento", {R"({"eventos": [{"cStat": 501, "xMotivo": "Rejeição: prazo"}]})"});
    Sim();
    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { segunda.Confirmar(); }),
              "Ocorreu o seguinte erro enviar a correção da nota fiscal eletrônica:\r\nCódigo:501\r\nMotivo: "
              "Rejeição: prazo");
    // Only the first letter is recorded; neither the refused batch nor the rejected event left a
    // row.
    EXPECT_EQ(Q("select count(*) from TB_NFE_EVENTO"), "1");
}

// ---- texts and bounds -----------------------------------------------------------

TEST_F(NFeManutencao, TextsOfFifteenCharactersTrimmedInAllThreeDialogs) {
    // With its blanks this text has 17 characters, so a check that counted before trimming would
    // let it through. The next one has exactly 15 inside its blanks, the shortest text accepted.
    const std::string curto = "  12345678901234 ";   // 14 inside the blanks
    const std::string exato = " 123456789012345  ";  // 15 inside the blanks
    Emitida(60);
    TControleNfeCancelar cancelar(*nota, *con, 1, 60, msgs);
    TControleNfeCartaCorrecao carta(*nota, *con, 1, 60, msgs);
    // The voiding dialog reads its list through a provider of the search module, so it needs a
    // data module of its own beside the fixture's connection.
    TdtmConnection dtm(*cfg->ini);
    TdtmBuscas buscas(dtm);
    TControleNfeInutilizar inutilizar(*nota, *con, buscas.dspInutilizacao, msgs);
    int focos = 0;
    cancelar.FocarTexto = carta.FocarTexto = [&] { ++focos; };
    inutilizar.Focar = [&](TControleNfeInutilizar::TCampo) { ++focos; };
    inutilizar.Ano = "26";
    inutilizar.NumInicial = "100";
    inutilizar.NumFinal = "110";
    inutilizar.Serie = "1";

    cancelar.Justificativa = carta.Correcao = inutilizar.Justificativa = curto;
    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { cancelar.Confirmar(); }),
              "A justificativa deve ter ao menos 15 caracteres!");
    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { carta.Confirmar(); }),
              "A correção deve ter ao menos 15 caracteres!");
    // Just the voiding gets a queued answer here. The other two dialogs refuse the short text with
    // none.
    Sim();
    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { inutilizar.Confirmar(); }),
              "Digite ao menos 15 caracteres para a justificativa!");
    EXPECT_EQ(focos, 3);
    // The journal still holds a single request, the sending of the sale, so none of the three
    // short texts reached the authority.
    EXPECT_TRUE(sefaz_->Diario().size() == 1u);  // the authorisation only

    cancelar.Justificativa = carta.Correcao = inutilizar.Justificativa = exato;
    // The letter goes first, while the note is still issued. Cancelling afterwards leaves both
    // events in the table for the query below.
    Sim();
    ASSERT_TRUE(carta.Confirmar()) << ::testing::PrintToString(Erros());
    Sim();
    ASSERT_TRUE(cancelar.Confirmar()) << ::testing::PrintToString(Erros());
    Sim();
    ASSERT_TRUE(inutilizar.Confirmar()) << ::testing::PrintToString(Erros());
    EXPECT_NE(Coluna(60, "XML_CANCELAMENTO").find("<xJust>123456789012345</xJust>"), std::string::npos);
    EXPECT_NE(
        Q("select XML from TB_NFE_EVENTO where TIPO = 'CCE'").find("<xCorrecao>123456789012345</xCorrecao>"),
        std::string::npos);
    // Ordered by type, the cancellation comes before the letter. Both observations hold the
    // trimmed text.
    EXPECT_EQ(Q("select group_concat(OBSERVACAO order by TIPO) from TB_NFE_EVENTO"),
              "123456789012345,123456789012345");
    EXPECT_NE(Q("select XML from TB_NFE_INUTILIZACAO").find("<xJust>123456789012345</xJust>"),
              std::string::npos);
    EXPECT_EQ(Q("select JUSTIFICATIVA from TB_NFE_INUTILIZACAO"), "123456789012345");
}

// ---- voiding --------------------------------------------------------------------

TEST_F(NFeManutencao, VoidingStoresTheRangeWithTheServerTimeAndTheTerminalsModel) {
    TdtmConnection dtm(*cfg->ini);
    TdtmBuscas buscas(dtm);
    // The second row has the earlier time and the lower numbers, so finding it first below shows
    // that the list is sorted and does not follow the order of insertion.
    db.Exec(
        "insert into TB_NFE_INUTILIZACAO (DTHR_CADASTRO, ANO, NUM_INICIAL, NUM_FINAL, SERIE, PROTOCOLO, "
        "JUSTIFICATIVA) values ('2025-05-06 07:08:09', 25, 7, 9, 2, '135250000000001', 'ANTERIOR A ESTA'), "
        "('2025-01-02 03:04:05', 25, 1, 3, 2, '135250000000002', 'PRIMEIRA DE TODAS')");
    TControleNfeInutilizar c(*nota, *con, buscas.dspInutilizacao, msgs);
    TClientDataSet& lista = c.cdsInutilizacao;
    ASSERT_EQ(lista.RecordCount(), 2);
    lista.First();
    auto texto = [&](const char* campo) { return lista.FieldByName(campo).DisplayText(); };
    // Numbers are padded to the width of their column: four digits for the year, nine for the
    // limits and three for the series. Seconds are left out of the time.
    EXPECT_EQ(texto("DTHR_CADASTRO") + "|" + texto("ANO") + "|" + texto("NUM_INICIAL") + "|" +
                  texto("NUM_FINAL") + "|" + texto("SERIE") + "|" + texto("JUSTIFICATIVA"),
              "02/01/2025 03:04|0025|000000001|000000003|002|PRIMEIRA DE TODAS");
    EXPECT_EQ(lista.FieldByName("NUM_INICIAL").DisplayName(), "Número Inicial");

    // Counts the calls that bring the voidings into view. Declining the question must cause none,
    // and success exactly one.
    int abas = 0;
    c.MostrarInutilizacao = [&] { ++abas; };
    c.Ano = "26";
    c.NumInicial = "5";
    c.NumFinal = "8";
    c.Serie = "1";
    c.Justificativa = "Quebra de sequência na numeração";
    EXPECT_FALSE(c.Confirmar());
    EXPECT_EQ(Ultima("Confirmar"),
              "Inutilização|Deseja realmente inutilizar a numeração de nota fiscal informada?");
    EXPECT_EQ(abas, 0);
    Sim();
    ASSERT_TRUE(c.Confirmar()) << ::testing::PrintToString(Erros());
    EXPECT_EQ(abas, 1);
    const TEntradaDiario pedido = Pedido("NfeInutilizacao");
    EXPECT_TRUE(pedido.TudoOk()) << ::testing::PrintToString(pedido.Verificacoes());
    EXPECT_EQ(Schema(pedido), "inutNFe_v4.00.xsd");
    EXPECT_EQ(Ultima("Informar"), "Sucesso|Inutilização da numeração efetuada com sucesso.");
    EXPECT_EQ(Q("select concat_ws('|', ANO, NUM_INICIAL, NUM_FINAL, SERIE, JUSTIFICATIVA, length(PROTOCOLO)) "
                "from TB_NFE_INUTILIZACAO where ANO = 26"),
              "26|5|8|1|Quebra de sequência na numeração|15");
    // The time must come from the database server. The ten-minute margin allows for a slow run,
    // but not for the test's own clock, which is fixed on another moment.
    EXPECT_EQ(Q("select abs(timestampdiff(second, DTHR_CADASTRO, now())) < 600 from TB_NFE_INUTILIZACAO "
                "where ANO = 26"),
              "1");
    const std::string xml = Q("select XML from TB_NFE_INUTILIZACAO where ANO = 26");
    // Model 65 is the consumer note, so the range is voided for the model that this terminal
    // issues.
    EXPECT_NE(xml.find("<mod>65</mod>"), std::string::npos) << xml;
    // Two earlier rows plus the new one: the open dialog has read its list again.
    EXPECT_EQ(lista.RecordCount(), 3);

    // A refusal: the dialog's own error box, the dialog stays open, nothing stored.
    sefaz_->Roteiro("NfeInutilizacao",
                    {R"({"cStat": 241, "xMotivo": "Rejeição: Um número da faixa já foi utilizado"})"});
    c.NumInicial = "20";
    c.NumFinal = "21";
    Sim();
    // The refusal comes back as false with a box already shown. The event dialogs throw in the
    // same situation, so callers have to treat the two differently.
    EXPECT_FALSE(c.Confirmar());
    EXPECT_EQ(
        Ultima("Erro"),
        "Erro|Ocorreu o seguinte erro ao tentar inutilizar a númeração informada:\r\nCódigo:241\r\nMotivo: "
        "Rejeição: Um número da faixa já foi utilizado");
    EXPECT_EQ(Q("select count(*) from TB_NFE_INUTILIZACAO"), "3");
}

// Runs the dialog at and just beyond its limits. A refused value must give its own message and put
// the focus on the field concerned.
TEST_F(NFeManutencao, VoidingBoundsAreCheckedInOrder) {
    TdtmConnection dtm(*cfg->ini);
    TdtmBuscas buscas(dtm);
    TControleNfeInutilizar c(*nota, *con, buscas.dspInutilizacao, msgs);
    std::vector<TControleNfeInutilizar::TCampo> focos;
    c.Focar = [&](TControleNfeInutilizar::TCampo f) { focos.push_back(f); };
    using C = TControleNfeInutilizar::TCampo;
    struct Caso {
        const char *ano, *inicial, *final, *serie;
        const char* erro;  // "" when the checks pass
        C campo;
    };
    // The accepted ranges are 1 to 9998 for the year, 1 to 999999998 for the numbers and 1 to 998
    // for the series. An empty text is refused like a number out of range. In the last two rows
    // the field is a filler, as they must pass.
    const Caso casos[] = {
        {"", "1", "1", "1", "Ano informado inválido!", C::Ano},
        {"9999", "1", "1", "1", "Ano informado inválido!", C::Ano},
        {"26", "0", "1", "1", "Número Inicial informado inválido!", C::NumInicial},
        {"26", "999999999", "1", "1", "Número Inicial informado inválido!", C::NumInicial},
        {"26", "1", "999999999", "1", "Número Final informado inválido!", C::NumFinal},
        {"26", "1", "", "1", "Número Final informado inválido!", C::NumFinal},
        {"26", "1", "2", "999", "Série informada inválido!", C::Serie},
        {"26", "1", "2", "0", "Série informada inválido!", C::Serie},
        {"9998", "1", "999999998", "998", "", C::Ano},
        {"1", "999999998", "999999998", "1", "", C::Ano},
    };
    c.Justificativa = "Quebra de sequência na numeração";
    for (const Caso& k : casos) {
        c.Ano = k.ano;
        c.NumInicial = k.inicial;
        c.NumFinal = k.final;
        c.Serie = k.serie;
        // Cleared for each case, so the comparison below sees just this case's focus and would
        // notice a second one.
        focos.clear();
        Sim();
        std::string erro;
        // A refused value arrives as an exception. For the last two rows the text stays empty,
        // whatever the authority then answers about the range.
        try {
            c.Confirmar();
        } catch (const std::exception& e) {
            erro = e.what();
        }
        EXPECT_EQ(erro, k.erro) << k.ano << " " << k.inicial << " " << k.final << " " << k.serie;
        if (*k.erro) {
            EXPECT_EQ(focos, std::vector<C>{k.campo}) << k.erro;
        }
    }
}

// ---- e-mail -----------------------------------------------------------------------

class NFeEmail : public NFeManutencao {
  protected:
    // Starts a local mail server that asks for STARTTLS and a login, then writes matching
    // settings. They are stored after the base has run ConfigurarNFe, so the sending must pick
    // them up later than that.
    void SetUp() override {
        NFeManutencao::SetUp();
        TServidorSMTPTeste::TOpcoes o;
        o.modo = "starttls";
        o.usuario = "loja";
        o.senha = kSenhaSMTP;
        sink = std::make_unique<TServidorSMTPTeste>(o);
        TQuery q(*con);
        q.SetSQL(
            "update TB_CONFIGURACAO set EMAIL = 'loja@exemplo.com.br', SMTP_SERVIDOR = '127.0.0.1', "
            "SMTP_PORTA = :porta, SMTP_USUARIO = 'loja', SMTP_SENHA = :senha, SMTP_SSL = 'N', SMTP_TLS = "
            "'S'");
        q.ParamByName("porta") = sink->Porta();
        // The password is stored in its protected form, so the sending code has to recover it
        // before the login.
        q.ParamByName("senha") = ProtegerSegredo(kSenhaSMTP);
        q.ExecSQL();
        // Gives the company a phone number, which the last line of the mail shows in its formatted
        // form.
        db.Exec("update TB_EMPRESA set FONE = '1133334444'");
    }
    // An unusual text on purpose: the search through the files at the end of the test could not
    // match it by chance.
    static constexpr const char* kSenhaSMTP = "senha-smtp-9f3a";
    std::unique_ptr<TServidorSMTPTeste> sink;
};

TEST_F(NFeEmail, SubjectBodyAndXMLArriveAndBadAddressesSendNothing) {
    Emitida(70);
    // A line break in the company's name would begin a new header line in the mail, so CR and LF
    // are dropped and "LOJA\r\nX" becomes "LOJAX".
    EXPECT_EQ(TControleNFeEnviarEmail::Assunto(123, 1, "LOJA\r\nX"), "Nota Eletrônica 000000123/001 - LOJAX");

    // The first two addresses contain a control character and are refused as invalid. The third is
    // empty once trimmed and gets the message for a missing address.
    for (const char* ruim :
         {"cliente@exemplo.com\r\nBcc: outro@exemplo.com", "cliente\t@exemplo.com", " \t "}) {
        TControleNFeEnviarEmail e(*nota, 1, 70, ruim);
        int focos = 0;
        e.FocarEmail = [&] { ++focos; };
        const std::string erro = MensagemErro<std::runtime_error>([&] { e.Confirmar(); });
        EXPECT_EQ(erro, Trim(ruim).empty() ? "Informe o e-mail do destinatário!"
                                           : "E-mail do destinatário inválido!")
            << ruim;
        EXPECT_EQ(focos, 1);
    }
    // The receipt has no PDF form: the printer's error, nothing sent.
    TControleNFeEnviarEmail pdf(*nota, 1, 70, "cliente@exemplo.com");
    pdf.EnviarPDF = true;
    const std::string erroPdf = MensagemErro<std::runtime_error>([&] { pdf.Confirmar(); });
    EXPECT_NE(erroPdf.find("não implementado"), std::string::npos) << erroPdf;
    // Covers the attempts made so far: three bad addresses and one PDF, none of which reached the
    // mail server.
    EXPECT_EQ(sink->Quantas(), 0);

    TControleNFeEnviarEmail e(*nota, 1, 70, "  cliente@exemplo.com ");
    EXPECT_EQ(e.EmailDest, "cliente@exemplo.com");
    ASSERT_TRUE(e.Confirmar());
    const TMensagemSMTP m = sink->Mensagem();
    EXPECT_EQ(m.Um("tls"), "1");
    // A single recipient, with the blanks around the address gone.
    EXPECT_EQ(m.Todos("rcpt"), std::vector<std::string>{"cliente@exemplo.com"});
    // The sending has loaded the note into the component. The expected names and dates are read
    // from that document, so they do not repeat the demo data.
    const TNFe& nfe = nota->VIVaNFe1.NotasFiscais().Items(0).NFe();
    const std::string emitente = nfe.Emit.xNome;
    EXPECT_EQ(m.Cabecalho("subject"), "Nota Eletrônica 000000070/001 - " + emitente);
    const auto partes = m.Partes();
    ASSERT_EQ(partes.size(), 2u);
    const std::string chave = Coluna(70, "CHAVE_ACESSO");
    // Mail lines end in CR LF. They are reduced to LF so that the expected text can be written
    // plainly.
    const std::string corpo = SubstituirTexto(partes[0].conteudo, "\r\n", "\n");
    const std::string esperado =
        "Prezado,\n\nVocê está recebendo o arquivo XML referente a seguinte nota fiscal "
        "eletrônica:\nNúmero:000000070\nSérie: 001\nData de Emissão: 09/03/2026\nEmitente: " +
        emitente + "\nDestinatário: " + nfe.Dest.xNome +
        "\n\nAutorizada em: " + FormatDateTime("dd/mm/yyyy", nfe.procNFe.dhRecbto) +
        "\nNúmero do protocolo: " + Coluna(70, "NPROT") + "\nChave de acesso: " + chave +
        "\n\n\nAtenciosamente,\n\n" + emitente + "\n" + nfe.Emit.EnderEmit.xMun + "/SP\n" + "(11)3333-4444";
    // Compares just the beginning, so whatever follows the signature in the received part does not
    // matter.
    EXPECT_EQ(corpo.substr(0, esperado.size()), esperado);
    EXPECT_EQ(partes[1].nome, chave + "-nfe.xml");
    EXPECT_NE(partes[1].conteudo.find("Id=\"NFe" + chave + "\""), std::string::npos);

    // The SMTP password in no log and no saved file.
    for (const auto& f : fs::recursive_directory_iterator(cfg->dir.path())) {
        // Reads the remaining regular files under the settings folder, logs included, and skips
        // key files and config.ini.
        if (!f.is_regular_file() || f.path().extension() == ".key" || f.path().filename() == "config.ini")
            continue;
        EXPECT_EQ(ReadFile(f.path()).find(kSenhaSMTP), std::string::npos) << f.path();
    }
}

}  // namespace
}  // namespace pdv
