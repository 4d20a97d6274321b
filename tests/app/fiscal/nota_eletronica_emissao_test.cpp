// Issuing an NFC-e from a stored sale against a real database and the
// simulated tax authority over HTTPS with the company's client certificate:
// the fill and its refusals, authorisation, contingency, rejection, the
// offline send, the status service, the stored documents and their failures,
// and the order of the TEF steps around the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/core/fiscal/nota_eletronica_venda.h"
#include "app/core/tef/datamodule_tef.h"
#include "app/core/tef/mfe_pagamento.h"
#include "app/core/tef/tef_aguardar.h"
#include "app/core/venda/controle_venda_pagamento.h"
#include "nfe_services/web_services.h"
#include "platform/ao_sair.h"
#include "platform/texto.h"
#include "sat/viva_sat.h"
#include "tests/app/apoio/nfce_teste.h"
#include "tests/support/integrador_simulado.h"
#include "tests/tef/tefd_biblioteca_apoio.h"

namespace pdv {
namespace {

using namespace pdv::test;

// The sale screen's datasets of an open sale, as it hands them to the wizard.
struct TVendaAberta {
    // The order of the members matters: pagto's initialiser calls Ligar on cab and dtm, so both
    // must already be constructed, and on the way out cab goes before the dtm whose provider it
    // uses.
    TdtmConnection dtm;
    TClientDataSet cab{"cdsNFe"};
    TClientDataSet& pagto;
    TVendaAberta(TConfigIni& ini, int numero) : dtm(ini), pagto(Ligar(cab, dtm)) {
        // The aggregate and both parameters are set before Open, because the parameters select the
        // sale that the provider reads. VlrTotalPago is then the running sum of VALOR over the
        // payment rows of that sale.
        pagto.AddAggregate("VlrTotalPago", TAggregateKind::agSum, "VALOR");
        cab.ParamByName("PSERIE") = 1;
        cab.ParamByName("PNUMERO") = numero;
        cab.Open();
    }
    // Links the header to its provider and hands back the nested payment dataset. It is a function
    // called from the initialiser list because pagto is a reference and has to be bound there,
    // after the provider is in place.
    static TClientDataSet& Ligar(TClientDataSet& cab, TdtmConnection& dtm) {
        cab.SetProvider(dtm.dspNFe);
        return cab.Detail("cdsNFePagto");
    }
};

// The fixture adds the wizard set-up to what TNFCeTeste supplies: the database, the issuing
// module, the simulated authority, the clock, and the recorders of message boxes, status boxes and
// TEF steps. The tests compare those recorders with the stored row to prove the order of the
// steps.
class EmissaoNFCe : public TNFCeTeste {
  protected:
    // The payment wizard over the real fiscal and TEF modules, on an open sale.
    struct TAssistenteModulos {
        // The members are built in this order, so the sale numero must already be in the database
        // when the struct is created: venda opens its datasets in its constructor.
        TVendaAberta venda;
        TdtmTef modulo;
        TFiscalPagamentoNotaEletronica fiscal;
        TMFePagamentoNulo mfe;
        struct : IExportacaoVenda {
            void ExportarVenda(int, int) override {}
        } exportacao;
        EmissaoNFCe& t;
        TAssistenteModulos(EmissaoNFCe& teste, int numero)
            : venda(*teste.cfg->ini, numero),
              modulo(*teste.con, *teste.cfg->ini),
              fiscal(*teste.nota),
              t(teste) {}
        // Runs the whole wizard call. exibir takes the place of showing the screen and receives
        // the live wizard, so a test can act and look while the modules are linked to it, or throw
        // to see what remains linked afterwards. The customer record is left empty.
        void Iniciar(const std::function<void(TControleVendaPagamento&)>& exibir) {
            TControleVendaPagamento::IniciarPagamento(venda.cab, venda.pagto, TPessoaRecord(),
                                                      TServicosPagamento{fiscal, modulo, mfe, exportacao, {}},
                                                      exibir, t.msgs, t.status);
        }
    };
};

// ---- filling -----------------------------------------------------------------

TEST_F(EmissaoNFCe, FillRefusalsWriteNothing) {
    struct Caso {
        const char* ajuste;
        const char* mensagem;
    };
    // One broken column for each case, with the start of the message it must give. The two GTINs
    // fail for different reasons: 789100010010 sums to 47 with weights 1 and 3, so its check digit
    // is 3 and not 4, while 1400000000007 has the right check digit (sum 13, digit 7) and is
    // refused for its prefix.
    const Caso casos[] = {
        {"update TB_NFE set TIPO_EMISSAO = 0", "Tipo de Emissão \"0\" desconhecida."},
        {"update TB_EMPRESA set CRT = 7", "Código do regime tributário \"7\" desconhecido."},
        {"update TB_NFE_ITEM set GTIN = '7891000100104'", "GTIN inválido: "},
        {"update TB_NFE_ITEM set GTIN = '1400000000007'", "Prefixo do GTIN \"1400000000007\" é inválido!"},
        {"update TB_NFE_ITEM set ORIGEM = 12", "Origem \"12\" desconhecida."},
        {"update TB_NFE_ITEM set CST = '999'",
         "Situação tributária no simples nacional \"999\" desconhecida."},
        {"update TB_NFE_ITEM set PIS_CST = '77'", "Situação tributária do PIS \"77\" desconhecida."},
        {"update TB_NFE_ITEM set COFINS_CST = '77'", "Situação tributária do COFINS \"77\" desconhecida."},
    };
    for (const Caso& c : casos) {
        // The sale is built anew under the same number, so the old rows must go first, and
        // Empresa(1) puts back the tax regime that one of the cases changes. Without this a case
        // would fail with the message of the one before.
        db.Exec("delete from TB_NFE; delete from TB_NFE_ITEM; delete from TB_NFE_PAGAMENTO");
        Empresa(1);
        Venda(5);
        db.Exec(c.ajuste);
        // The row is read after the adjustment and before the fill, so the comparison below covers
        // what the fill itself writes and not the adjustment.
        const std::string antes = Linha(5);
        try {
            nota->PreencherNFe(1, 5);
            ADD_FAILURE() << c.ajuste;
        } catch (const std::exception& e) {
            EXPECT_TRUE(IniciaCom(e.what(), c.mensagem)) << c.ajuste << ": " << e.what();
        }
        EXPECT_EQ(Linha(5), antes) << c.ajuste;
        // A refused fill also has to leave its dataset closed, so that the next fill starts from a
        // fresh read of the sale.
        EXPECT_FALSE(nota->cdsNFe.Active()) << c.ajuste;
    }
    // Regime normal: its own CST message.
    Empresa(3);
    // The sale left by the loop still has COFINS_CST 77 from the last case. The PIS and COFINS
    // codes are therefore overwritten along with the ICMS one, so that the refusal expected here
    // is that of the ICMS code.
    db.Exec("update TB_NFE_ITEM set CST = '99', PIS_CST = '99', COFINS_CST = '99', ORIGEM = 0");
    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { nota->PreencherNFe(1, 5); }),
              "Situação tributária \"99\" desconhecida.");
    // A code that is no number fails as a conversion before its message.
    db.Exec("update TB_NFE_ITEM set CST = '00', PIS_CST = 'AB'");
    // CST was put back to a known code in the same update, so the fill gets past it and reaches
    // PIS_CST. The text of a conversion error is not fixed here; it just must not be the message
    // meant for unknown numeric codes.
    const std::string erro = MensagemErro<std::runtime_error>([&] { nota->PreencherNFe(1, 5); });
    EXPECT_EQ(erro.find("Situação tributária do PIS"), std::string::npos) << erro;
    // The number is padded to nine digits and the series to three, so sale 77 of series 1 is shown
    // as 000000077 / 001.
    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { nota->PreencherNFe(1, 77); }),
              "Nota fiscal número \"000000077 / 001\" não foi encontrada, verifique.");
}

// dhEmi is the instant of the fill in the zone of the company's state, on a
// machine in any zone.
TEST_F(EmissaoNFCe, EmissionTimeIsTheInstantInTheStatesZone) {
    relogioInstalado.reset();  // the system's clock
    Venda(5);
    struct Caso {
        const char* zona;
        int cidade;
        const char* fuso;
    };
    // The machine's zone and the company's city are crossed, so that a fill using the machine's
    // zone would fail. With the process in America/Manaus and a city of São Paulo (state code 35)
    // the offset must still be -03:00; with the process in UTC and a city of Amazonas (13) it must
    // be -04:00.
    for (const Caso& c : {Caso{"UTC", 3550308, "-03:00"}, Caso{"America/Manaus", 3550308, "-03:00"},
                          Caso{"UTC", 1302603, "-04:00"}, Caso{"America/Manaus", 1302603, "-04:00"}}) {
        SCOPED_TRACE(std::string(c.zona) + " " + std::to_string(c.cidade));
        FusoDoProcesso tz(c.zona);
        db.Exec("update TB_EMPRESA set CIDADE = " + std::to_string(c.cidade));
        const TDateTime antes = AgoraUTC();
        nota->PreencherNFe(1, 5);
        const std::string xml = nota->VIVaNFe1.NotasFiscais().Items(0).GerarXML();
        const TDateTime depois = AgoraUTC();
        // The 7 is the length of the opening tag, so i points at the first character of the date.
        // The date and time take 19 characters, as in 2026-03-10T12:00:00, and what follows from
        // position 19 is the offset compared below.
        const std::size_t i = xml.find("<dhEmi>") + 7;
        const std::string texto = xml.substr(i, xml.find("</dhEmi>") - i);
        const TDataHoraISO dhEmi = Iso8601ToDateTime(texto);
        EXPECT_EQ(texto.substr(19), c.fuso);
        const TDateTime instante = Iso8601ParaUTC(dhEmi);
        // dhEmi carries whole seconds, so a fill at 12:00:05.700 writes 12:00:05 and seems to come
        // before the instant read just ahead of it. The lower bound is therefore moved back by 999
        // ms; the upper bound needs no such slack, as cutting makes the time earlier and not
        // later.
        EXPECT_GE(instante, IncMilliSecond(antes, -999)) << texto << " " << DateTimeToIso8601(antes, 0);
        EXPECT_LE(instante, depois) << texto << " " << DateTimeToIso8601(depois, 0);
    }
}

TEST_F(EmissaoNFCe, FillRoundsExactlyAndSumsByRegime) {
    struct Caso {
        const char *qtd, *unitario, *vProd;
    };
    // The products that fall exactly halfway go to the even cent: 0.5 x 0.25 = 0.125 gives 0.12,
    // 0.5 x 0.75 = 0.375 gives 0.38, 2.675 gives 2.68 and 3 x 0.335 = 1.005 gives 1.00. Binary
    // floating point would miss some of them, since 2.675 has no exact binary form and lies a
    // little below.
    const Caso casos[] = {{"0.333", "3.00", "1.00"},
                          {"0.5", "0.25", "0.12"},
                          {"0.5", "0.75", "0.38"},
                          {"1", "2.675", "2.68"},
                          {"3", "0.335", "1.00"}};
    db.Exec(
        "insert into TB_NFE (SERIE, NUMERO, ID_EMPRESA, SITUACAO, TIPO_EMISSAO, OBSERVACAO, DEST_NOME, "
        "DEST_CEP) values (1, 6, 1, 'A', 1, 'OBS', '  CLIENTE\t', '12A45')");
    int item = 0;
    // Each of the five items gets an ICMS base of 10 and a tax of 1.8, although the regime of the
    // first fill must not sum them. The second half of the test uses the same values to show the
    // sums that the other regime does make.
    for (const Caso& c : casos)
        Item(6, ++item, c.qtd, c.unitario, "'500'", "ICMS_VBASE = 10, ICMS_VIMPOSTO = 1.8");
    // The dot has to be removed before the code is checked and written. The other items have no
    // GTIN, which must come out as the text SEM GTIN and not as an empty element.
    db.Exec("update TB_NFE_ITEM set GTIN = '7891000.100103' where NUMERO = 6 and ITEM = 1");
    db.Exec(
        "insert into TB_NFE_PAGAMENTO (SERIE, NUMERO, FORMA_PAGAMENTO, VALOR) values "
        "(1, 6, 1, 10.00), (1, 6, 2, 1.00), (1, 6, 3, 2.00)");

    nota->PreencherNFe(1, 6);
    const TNFe& nfe = nota->VIVaNFe1.NotasFiscais().Items(0).NFe();
    ASSERT_EQ(nfe.Det.Count(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(nfe.Det[i].Prod.vProd.ToString(2), casos[i].vProd) << casos[i].qtd;
    EXPECT_EQ(nfe.Det[0].Prod.cEAN, "7891000100103");
    EXPECT_EQ(nfe.Det[1].Prod.cEAN, "SEM GTIN");
    EXPECT_EQ(nfe.Det[1].Prod.cEANTrib, "SEM GTIN");
    // The unit price keeps its third decimal in the document. Rounding to cents belongs to the
    // product of quantity and price, otherwise 3 x 0.335 would be worked out from an already
    // rounded price.
    EXPECT_EQ(nfe.Det[3].Prod.vUnCom.ToString(), TDecimal10::FromString("2.675").ToString());
    EXPECT_EQ(nfe.Det[0].Prod.CEST, "0300700");  // CSOSN 500 carries it
    // The numeric code is still 0 after the fill. It is given when the document is signed, as the
    // check after Assinar further down shows.
    EXPECT_EQ(nfe.Ide.cNF, 0);
    EXPECT_EQ(nfe.Ide.nNF, 6);
    // The stored name has leading spaces and a trailing tab, and both are trimmed. The stored
    // postcode 12A45 is not a number and becomes 0 without refusing the sale, unlike the bad tax
    // codes.
    EXPECT_EQ(nfe.Dest.xNome, "CLIENTE");
    EXPECT_EQ(nfe.Dest.EnderDest.CEP, 0);
    EXPECT_EQ(nfe.Dest.EnderDest.xPais, "Brasil");
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(nfe.InfAdic.infCpl, "OBS");
    // Simples Nacional: no ICMS sums whatever the items hold.
    EXPECT_EQ(nfe.Total.ICMSTot.vBC, Currency());
    EXPECT_EQ(nfe.Total.ICMSTot.vICMS, Currency());
    // The total adds the rounded item values: 1.00 + 0.12 + 0.38 + 2.68 + 1.00 = 5.18. Adding the
    // exact products first and rounding afterwards could differ from the sum of the items printed
    // in the document.
    EXPECT_EQ(nfe.Total.ICMSTot.vProd.ToString(2), "5.18");
    EXPECT_EQ(nfe.Total.ICMSTot.vNF.ToString(2), "5.18");
    // The 2.50 equals the federal 1.50 plus the state 1.00 that the fill hands to the DANFE below,
    // so the document and the printed copy tell the same figure.
    EXPECT_EQ(nfe.Total.ICMSTot.vTotTrib.ToString(2), "2.50");
    EXPECT_EQ(nfe.pag[0].tPag, TpcnFormaPagamento::fpDinheiro);
    EXPECT_EQ(nfe.pag[1].tPag, TpcnFormaPagamento::fpCartaoCredito);
    EXPECT_EQ(nfe.pag[1].tpIntegra, TtpIntegra::tiPagNaoIntegrado);
    EXPECT_EQ(nfe.pag[2].tPag, TpcnFormaPagamento::fpOutro);
    // The change is the payments less the total: 10.00 + 1.00 + 2.00 = 13.00, and 13.00 - 5.18 =
    // 7.82.
    EXPECT_EQ(nfe.pag.vTroco.ToString(2), "7.82");
    const TVIVaNFeDANFEClass& danfe = *nota->VIVaNFe1.DANFE();
    EXPECT_EQ(danfe.vTribFed.ToString(2), "1.50");
    EXPECT_EQ(danfe.vTribEst.ToString(2), "1.00");
    EXPECT_EQ(danfe.vTribMun, Currency());
    NotaFiscal& n = nota->VIVaNFe1.NotasFiscais().Items(0);
    // Signing replaces the 0 left by the fill with a numeric code that is neither 0 nor the
    // document's own number 6, and the signed XML must then pass the checks of ConferirNFe.
    n.Assinar();
    EXPECT_NE(n.NFe().Ide.cNF, 0);
    EXPECT_NE(n.NFe().Ide.cNF, 6);
    ConferirNFe(n.XMLOriginal());

    // Regime normal: the sums grow with a base above 0 only.
    Empresa(3);
    // Four items keep a base of 10, so the sums are 4 x 10 = 40.00 and 4 x 1.80 = 7.20. Item 5
    // still holds a tax of 1.8, but its base of 0 keeps that out too; otherwise the tax would be
    // 9.00. Item 2 is counted although its CST is 60, and that CST is also why it carries the CEST
    // while item 1 does not.
    db.Exec("update TB_NFE_ITEM set CST = '00' where NUMERO = 6");
    db.Exec("update TB_NFE_ITEM set CST = '60' where NUMERO = 6 and ITEM = 2");
    db.Exec("update TB_NFE_ITEM set ICMS_VBASE = 0 where NUMERO = 6 and ITEM = 5");
    nota->PreencherNFe(1, 6);
    // The note is fetched again because the second fill builds the document anew. The references
    // taken after the first fill are not used past this point.
    const TNFe& normal = nota->VIVaNFe1.NotasFiscais().Items(0).NFe();
    EXPECT_EQ(normal.Total.ICMSTot.vBC.ToString(2), "40.00");
    EXPECT_EQ(normal.Total.ICMSTot.vICMS.ToString(2), "7.20");
    EXPECT_EQ(normal.Det[0].Prod.CEST, "");
    EXPECT_EQ(normal.Det[1].Prod.CEST, "0300700");
    NotaFiscal& nn = nota->VIVaNFe1.NotasFiscais().Items(0);
    nn.Assinar();
    ConferirNFe(nn.XMLOriginal());
}

// ---- issuing -----------------------------------------------------------------

TEST_F(EmissaoNFCe, AuthorisedIsStoredPrintedOnceAndTefFollowsTheStore) {
    // The offset is in minutes: -240 is four hours behind UTC. The authority gets the same
    // instant, so the two clocks agree and differ in zone alone.
    relogio.DefinirOffset(-240);  // the terminal in Manaus, the authority at -03:00
    sefaz_->DefinirRelogio(relogio.AgoraUTC());
    Venda(7);
    nota->EnviarNFCe(1, 7);

    EXPECT_TRUE(Erros().empty()) << ::testing::PrintToString(Erros());
    EXPECT_EQ(Coluna(7, "SITUACAO"), "E");
    EXPECT_EQ(Coluna(7, "CSTAT"), "100");
    EXPECT_FALSE(Coluna(7, "XMOTIVO").empty());
    const std::string chave = Coluna(7, "CHAVE_ACESSO");
    ASSERT_EQ(chave.size(), 44u);
    EXPECT_EQ(Coluna(7, "length(NPROT)"), "15");
    // In the 44 digits of the access key the numeric code takes the eight from position 35, after
    // state, month, CNPJ, model, series, number and emission type (2+4+14+2+3+9+1 = 35). The last
    // digit is the check digit.
    EXPECT_NE(chave.substr(35, 8), "00000007");  // the numeric code is not the number
    EXPECT_EQ(Q("select NFCE_ULTIMO_NUMERO from TB_CONFIGURACAO"), "7");

    const std::string xml = XML(7);
    ConferirDocumento(xml);
    const std::string dh = TextoEntre(TextoEntre(xml, "<protNFe", "</protNFe>"), "<dhRecbto>", "</dhRecbto>");
    ASSERT_EQ(dh.substr(19), "-03:00") << dh;
    // The answer's time is cut to its first 19 characters, without the offset, and one hour
    // (3600000 ms) is taken off to get the terminal's time: 12:00 at -03:00 must be stored as
    // 11:00 at -04:00. Storing the text as received would be an hour out.
    const TDateTime naResposta = Iso8601ToDateTime(dh.substr(0, 19)).DataHora;
    EXPECT_EQ(Coluna(7, "DHRECBTO"),
              FormatDateTime("yyyy-mm-dd hh:nn:ss",
                             TDateTime::DeMilissegundos(naResposta.Milissegundos() - 3600000)));

    EXPECT_EQ(Copias(), 1);
    // The letter that ends an entry is the sale's situation at the moment of the call. With E in
    // the three of them the TEF steps ran after the authorisation was stored, and a failure in the
    // store would have come before them.
    EXPECT_EQ(tef.Chamadas, (std::vector<std::string>{"Estado tpsLivre E", "MFe 1/7 E", "ImprimirTEF E"}));
    // No secret in the logs nor in the saved requests and answers.
    for (const auto& e : fs::recursive_directory_iterator(cfg->dir.path())) {
        if (!e.is_regular_file() || e.path().extension() == ".key" || e.path().filename() == "config.ini")
            continue;
        const std::string s = ReadFile(e.path());
        EXPECT_EQ(s.find(kCSC), std::string::npos) << e.path();
        EXPECT_EQ(s.find(Senha()), std::string::npos) << e.path();
    }
}

// A card paid through the simulated file-exchange manager: once the NFC-e is
// issued the card's vouchers print after the consumer copy and the manager
// has the transaction confirmed.
TEST_F(EmissaoNFCe, CardVouchersPrintAfterTheConsumerCopyAndTheCardIsConfirmed) {
    // The component's pauses take real time, so that the manager answers.
    relogio.AoDormir([](int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    db.Exec("update TB_CONFIGURACAO set TEF_TIPO = 'gpTefDial'");
    TdtmTef modulo(*con, *cfg->ini);
    modulo.DefinirMensagens(&msgs);
    // The vouchers go through the issuing module to the same printer as the DANFE. Both therefore
    // land in the one output file, which is what makes their order comparable below.
    modulo.ImprimirGerencial = [this](const std::vector<std::string>& l) { nota->ImprimirGerencial(l); };
    nota->DefinirTef(&modulo);
    const TVIVaTEFDClass& c = *modulo.VIVaTEFD1.TEFDial();
    // The folders of the request and answer files must exist before the manager is started and the
    // module begins to exchange files with it.
    for (const std::string& n : {c.ArqReq(), c.ArqResp()}) fs::create_directories(fs::path(n).parent_path());
    const std::string diario = (cfg->dir.path() / "dial.diario").string();
    TProcessoTeste gerenciador({"python3", PDV_SIM_DIR "/tef/gerenciador_simulado.py", "--req", c.ArqReq(),
                                "--resp", c.ArqResp(), "--sts", c.ArqSTS(), "--tmp", c.ArqTmp(), "--diario",
                                diario, "--tempo-maximo", "60", "--pid", diario + ".pid"});
    // Waits for the file with the manager's process number as the sign that it is running, up to
    // 600 x 50 ms = 30 seconds. Configuring the TEF earlier could find nobody to answer.
    for (int i = 0; i < 600 && !fs::exists(diario + ".pid"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    modulo.ConfigurarTEF();
    modulo.VIVaTEFD1.EsperaMinimaMensagemFinal = 0;

    Venda(9);
    // The stored payment is turned into a card payment of 3.00, so that it agrees in form and
    // amount with the card transaction made next for document 9.
    db.Exec("update TB_NFE_PAGAMENTO set FORMA_PAGAMENTO = 2, VALOR = 3.00 where NUMERO = 9");
    // The module is put in the payment state before the card transaction. The end of the test
    // expects it free again, which shows that issuing closed the cycle.
    modulo.SetEstadoSimuladoEcf(TEstadoEcfSimulado::tpsPagamento);
    ASSERT_TRUE(modulo.CRT(Currency(3), "2", "9", 0));
    nota->EnviarNFCe(1, 9);

    EXPECT_TRUE(Erros().empty()) << ::testing::PrintToString(Erros());
    EXPECT_EQ(Coluna(9, "SITUACAO"), "E");
    EXPECT_EQ(Copias(), 1);
    const std::string b = ReadFile(bobina);
    const auto danfe = b.find("Documento Auxiliar");
    const auto via = b.find("COMPROVANTE CRT");
    // This stops the test when no voucher was printed. The comparison after it would pass with
    // npos, the largest value, and say nothing about the order.
    ASSERT_NE(via, std::string::npos) << b;
    EXPECT_LT(danfe, via);
    EXPECT_NE(b.find("COMPROVANTE CRT", via + 1), std::string::npos);  // the second copy
    std::ifstream f(diario);
    // The manager adds a line for each step to its diary, so the last one tells how the
    // transaction ended. After it the module must hold no pending answers and no vouchers that
    // could be printed again.
    std::string linha, ultima;
    while (std::getline(f, linha)) ultima = linha;
    EXPECT_EQ(ultima, "CONFIRMADO 101");
    EXPECT_TRUE(modulo.VIVaTEFD1.RespostasPendentes().Empty());
    EXPECT_TRUE(modulo.ViasTEF().empty());
    EXPECT_EQ(modulo.EstadoSimuladoEcf(), TEstadoEcfSimulado::tpsLivre);
}

TEST_F(EmissaoNFCe, PrinterFailureAfterAuthorisationKeepsTheIssue) {
    // The directory of the printer's file does not exist, so printing fails when the output is
    // opened, after the authority has already answered.
    Terminal("FILE:" + (cfg->dir.path() / "nao-existe" / "x.prn").string());
    Venda(8);
    nota->EnviarNFCe(1, 8);
    EXPECT_EQ(Coluna(8, "SITUACAO"), "E");
    ASSERT_EQ(Erros().size(), 1u);
    EXPECT_TRUE(IniciaCom(Erros()[0], "Erro Impressão|Erro ao imprimir:\r\n")) << Erros()[0];
    // One entry in the authority's diary: the failed print neither sent the document again nor
    // cancelled it.
    EXPECT_EQ(sefaz_->Diario().size(), 1u);
}

TEST_F(EmissaoNFCe, RejectionRaisesAndClearsTheWriteAhead) {
    // The scripted answer refuses the document with code 225 inside an otherwise normal reply, so
    // the refusal is read from the protocol and not from the transport.
    sefaz_->Roteiro("NfeAutorizacao", {R"({"protocolos": [225]})"});
    Venda(9);
    const std::string erro = MensagemErro<std::runtime_error>([&] { nota->EnviarNFCe(1, 9); });
    EXPECT_FALSE(erro.empty());
    // The signed document is written to the row before it is sent. After a rejection that has to
    // be undone, with the XML back to null, or the sale would count as having an open document and
    // the next try would ask about it instead of signing anew.
    EXPECT_EQ(Linha(9), "A|-|-|-|-|null");
    EXPECT_EQ(Coluna(9, "coalesce(XML, 'nulo')"), "nulo");
    EXPECT_FALSE(nota->DocumentoEmAberto(1, 9));
    EXPECT_TRUE(tef.Chamadas.empty()) << ::testing::PrintToString(tef.Chamadas);
    EXPECT_EQ(Copias(), 0);
}

// An authorisation of another document, in the batch answer or in the
// query that settles a signed document, leaves the sale signed and open; the
// next try authorises it.
TEST_F(EmissaoNFCe, AnswerForAnotherKeyLeavesTheSaleSignedForTheNextTry) {
    const std::string outra = "35260399999999999999650010000000221000000220";
    const std::string roteiro = R"({"outraChave": ")" + outra + R"("})";
    // The state that both halves of the test expect after a foreign answer: situation A, no status
    // code, no protocol, the signed document still open, and nothing printed or sent to the TEF.
    // The coalesce calls are needed because concat gives null as soon as one of its parts is null.
    const auto aberta = [&](int numero, const std::string& erro, const std::string& mensagem) {
        EXPECT_NE(erro.find(mensagem), std::string::npos) << erro;
        EXPECT_EQ(Coluna(numero, "concat(SITUACAO, coalesce(CSTAT, '-'), coalesce(NPROT, '-'))"), "A--");
        EXPECT_TRUE(nota->DocumentoEmAberto(1, numero));
        EXPECT_EQ(Copias(), 0);
        EXPECT_TRUE(tef.Chamadas.empty()) << ::testing::PrintToString(tef.Chamadas);
    };

    sefaz_->Roteiro("NfeAutorizacao", {roteiro});
    Venda(22);
    aberta(22, MensagemErro<std::runtime_error>([&] { nota->EnviarNFCe(1, 22); }),
           "A resposta da SEFAZ não traz o protocolo de nenhuma das NF-e enviadas (protocolo recebido para a "
           "chave " +
               outra + ").");
    // The script served one request, so this try gets the authority's own answer and the same sale
    // ends as issued.
    nota->EnviarNFCe(1, 22);
    EXPECT_EQ(Coluna(22, "concat(SITUACAO, CSTAT)"), "E100");
    ConferirDocumento(XML(22));

    // The authority holds the document, and the settling query is answered
    // for another key: nothing is stored, no contingency.
    sefaz_->Roteiro("NfeAutorizacao", {R"({"http": 500})"});
    Venda(23);
    EXPECT_FALSE(MensagemErro<std::runtime_error>([&] { nota->EnviarNFCe(1, 23); }).empty());
    const std::string chave = Coluna(23, "CHAVE_ACESSO");
    // The printed output and the recorded TEF calls are emptied here so that the checks in aberta
    // concern the next call alone.
    fs::remove(bobina);
    tef.Chamadas.clear();
    sefaz_->Roteiro("NfeConsultaProtocolo", {roteiro});
    aberta(23, MensagemErro<std::runtime_error>([&] { nota->EnviarNFCe(1, 23); }),
           "A resposta da consulta é da chave " + outra + ", e não da chave consultada " + chave + ".");
    // The key has to stay the one first signed. A new key here could give the sale two documents
    // at the authority, as it already holds the first.
    EXPECT_EQ(Coluna(23, "CHAVE_ACESSO"), chave);
    nota->EnviarNFCe(1, 23);
    EXPECT_EQ(Coluna(23, "concat(SITUACAO, CSTAT)"), "E100");
    EXPECT_EQ(Coluna(23, "CHAVE_ACESSO"), chave);
    ConferirDocumento(XML(23));
}

TEST_F(EmissaoNFCe, StoringFailureAfterAuthorisationStopsTheRoad) {
    // The trigger refuses just the change to situation E. The write of the signed document before
    // the send leaves the situation at A and passes, so the failure strikes after the authority
    // has authorised.
    db.Exec(
        "create trigger nao_emite before update on TB_NFE for each row begin "
        "if NEW.SITUACAO = 'E' then signal sqlstate '45000' set message_text = 'gravação recusada'; end if; "
        "end");
    Venda(10);
    EXPECT_EQ(
        MensagemErro<std::runtime_error>([&] { nota->EnviarNFCe(1, 10); }),
        "A NFC-e foi autorizada, mas não foi possível gravá-la no banco de dados. Finalize a venda novamente "
        "para registrá-la.");
    // The store failure is told twice: the box with the database error comes first, then the
    // exception with the text for the operator, which ends the road before printing and TEF.
    ASSERT_EQ(Erros().size(), 1u);
    EXPECT_TRUE(IniciaCom(Erros()[0], "Erro|Ocorreu o seguinte erro ao gravar a situação da NF-e:\r\n"));
    EXPECT_EQ(Copias(), 0);
    EXPECT_EQ(std::count_if(tef.Chamadas.begin(), tef.Chamadas.end(),
                            [](const std::string& c) { return IniciaCom(c, "ImprimirTEF"); }),
              0);
    // The signed document stays in the open row; finishing again settles
    // it: the authority's document is stored, no second one is signed.
    EXPECT_EQ(Coluna(10, "SITUACAO"), "A");
    EXPECT_TRUE(nota->DocumentoEmAberto(1, 10));
    const std::string chave = Coluna(10, "CHAVE_ACESSO");
    db.Exec("drop trigger nao_emite");
    msgs.Vistas.clear();
    nota->EnviarNFCe(1, 10);
    EXPECT_TRUE(Erros().empty()) << ::testing::PrintToString(Erros());
    EXPECT_EQ(Coluna(10, "concat(SITUACAO, CSTAT)"), "E100");
    EXPECT_EQ(Coluna(10, "CHAVE_ACESSO"), chave);
    EXPECT_EQ(Coluna(10, "length(NPROT)"), "15");
    ConferirDocumento(XML(10));
    EXPECT_EQ(Copias(), 1);
    int autorizacoes = 0;
    // The comparison adds 1 for each authorisation request. One in total over the two calls proves
    // that the second settled the sale by asking about the stored document and did not send
    // another.
    for (const auto& e : sefaz_->Diario()) autorizacoes += e["servico"] == "NfeAutorizacao";
    EXPECT_EQ(autorizacoes, 1);
}

TEST_F(EmissaoNFCe, DuplicateIsStoredOnlyWhenTheQuerySaysIssued) {
    // Code 204 says that the authority already has the document, so the sale is not stored on that
    // word alone: its situation is queried. The simulator holds no such document and answers 217,
    // and that is the error raised in place of the 204.
    sefaz_->Roteiro("NfeAutorizacao", {R"({"protocolos": [204]})"});
    Venda(17);
    const std::string erro = MensagemErro<std::runtime_error>([&] { nota->EnviarNFCe(1, 17); });
    EXPECT_TRUE(IniciaCom(erro, "217 - ")) << erro;
    EXPECT_EQ(Coluna(17, "SITUACAO"), "A");
    EXPECT_EQ(Coluna(17, "coalesce(CSTAT, '-')"), "-");
    EXPECT_EQ(Copias(), 0);
    EXPECT_TRUE(tef.Chamadas.empty()) << ::testing::PrintToString(tef.Chamadas);
}

TEST_F(EmissaoNFCe, OfflineDocumentTheAuthorityHeldUnderNormalEmission) {
    // Authorised, but the answer came too late: contingency under a new key.
    sefaz_->Roteiro("NfeAutorizacao", {R"({"atraso": 4})"});
    Venda(18);
    nota->EnviarNFCe(1, 18);
    ASSERT_EQ(Coluna(18, "SITUACAO"), "O");
    // Sent later: 539, back to the very document the protocol covers.
    EXPECT_TRUE(nota->EnviarNFCeOffLine(1, 18)) << ::testing::PrintToString(Erros());
    EXPECT_EQ(Coluna(18, "SITUACAO"), "E");
    // The stored XML goes back to normal emission, so the type and both contingency fields must be
    // as they were when first signed. The digest in the protocol covers that first document; had
    // the offline one been kept, the signature's digest would differ from digVal.
    const std::string xml = XML(18);
    ConferirDocumento(xml);
    EXPECT_NE(xml.find("<tpEmis>1</tpEmis>"), std::string::npos);
    EXPECT_EQ(xml.find("<dhCont>"), std::string::npos);
    EXPECT_EQ(xml.find("<xJust>"), std::string::npos);
    const std::string digest = TextoEntre(xml, "<DigestValue>", "</DigestValue>");
    EXPECT_FALSE(digest.empty());
    EXPECT_EQ(TextoEntre(xml, "<digVal>", "</digVal>"), digest);
}

TEST_F(EmissaoNFCe, ContingencyOnRefusedConnectionAndOnSilence) {
    // The outcome shared by both ways into contingency, a refused connection and a late answer.
    // The status code is -1 because no authority gave one, and the last number used moves on all
    // the same, since the number is spent by the offline document.
    const auto conferir = [&](int numero) {
        EXPECT_EQ(Linha(numero), "O|-1|Nota Fiscal emitida em modo Off-line|||null") << numero;
        const std::string xml = XML(numero);
        EXPECT_NE(xml.find("<tpEmis>9</tpEmis>"), std::string::npos);
        EXPECT_NE(xml.find("<dhCont>"), std::string::npos);
        EXPECT_NE(xml.find("<xJust>ERRO ACESSO WEBSERVICE</xJust>"), std::string::npos);
        ConferirDocumento(xml);
        // An offline document is printed in two copies, against one for an authorised one. The
        // count is taken over the whole output file, so the caller has to remove that file between
        // two sales.
        EXPECT_EQ(Copias(), 2) << numero;
        ASSERT_FALSE(msgs.Vistas.empty());
        EXPECT_EQ(msgs.Vistas[0].Titulo, "Impressão Comprovante");
        EXPECT_EQ(Q("select NFCE_ULTIMO_NUMERO from TB_CONFIGURACAO"), std::to_string(numero));
        // The vouchers after the store (the situations of every sale so far).
        EXPECT_TRUE(IniciaCom(tef.Chamadas.back(), "ImprimirTEF") && TerminaCom(tef.Chamadas.back(), "O"))
            << tef.Chamadas.back();
    };
    AutoridadeParada();
    Venda(11);
    nota->EnviarNFCe(1, 11);
    conferir(11);

    // Sent later: a failing send leaves "O", a good one gives "E".
    Servicos(sefaz_->ArquivoServicos().string());
    sefaz_->Roteiro("NfeAutorizacao", {R"({"protocolos": [225]})"});
    msgs.Vistas.clear();
    // A failing offline send is reported by a box and a false result, not by an exception. The
    // sale stays O with its document, so the send can be tried again, as the call after it does.
    EXPECT_FALSE(nota->EnviarNFCeOffLine(1, 11));
    EXPECT_EQ(Coluna(11, "SITUACAO"), "O");
    ASSERT_EQ(Erros().size(), 1u);
    EXPECT_TRUE(IniciaCom(Erros()[0], "NFC-e OffLine|Ocorreu o seguinte erro ao enviar a NFC-e: \r\n225 - "))
        << Erros()[0];
    EXPECT_TRUE(nota->EnviarNFCeOffLine(1, 11));
    EXPECT_EQ(Coluna(11, "SITUACAO"), "E");
    EXPECT_EQ(Coluna(11, "CSTAT"), "100");
    ConferirDocumento(XML(11));

    // The authority silent past the time-out (the simulator answers late).
    sefaz_->Roteiro("NfeAutorizacao", {R"({"atraso": 4})"});
    // The boxes are cleared because conferir looks at the first one, and the output file is
    // removed because it expects exactly the two copies of this sale.
    msgs.Vistas.clear();
    fs::remove(bobina);
    Venda(12);
    nota->EnviarNFCe(1, 12);
    conferir(12);
}

// The time-out bounds the whole call: an authority that trickles its answer
// is cut at it and the sale goes offline. Only the four unreachable-service
// codes of the transport decide so: an address holding one of those numbers
// does not turn another transport error (an untrusted server) into one.
TEST_F(EmissaoNFCe, ContingencyOnlyForAnUnreachableAuthority) {
    TServidorTeste gotejando;
    gotejando.Gotejar(std::string(60, 'x'), 1);
    TServidorTeste::TOpcoes o;
    o.certificado = Cert("server-ca-desconhecida.crt");
    o.chave = Cert("server-ca-desconhecida.key");
    TServidorTeste naoConfiavel(o);
    // The second address ends in 12029, one of the numbers that mean an unreachable service, and
    // the address may appear in the error text. The real error there is 12045, so a search for the
    // bare number in the text would wrongly send that sale offline.
    const struct {
        std::string endereco;
        bool offline;
    } casos[] = {
        {"127.0.0.1:" + std::to_string(gotejando.Porta()), true},
        {"127.0.0.1:" + std::to_string(naoConfiavel.Porta()) + "/12029", false},
    };
    int numero = 30;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.endereco);
        AutoridadeEm(c.endereco);
        fs::remove(bobina);
        msgs.Vistas.clear();
        Venda(++numero);
        const auto t0 = std::chrono::steady_clock::now();
        const std::string erro = MensagemErro<std::runtime_error>([&] { nota->EnviarNFCe(1, numero); });
        // The limit is the module's own time-out plus three seconds for the remaining work. A
        // time-out that started again with each byte received would let the dripping server hold
        // the call beyond it.
        EXPECT_LT(MilissegundosDesde(t0), nota->TimeOutWebServices + 3000);
        if (c.offline) {
            // MensagemErro gives this text when nothing was thrown, so it means that going offline
            // is a normal end of EnviarNFCe.
            EXPECT_EQ(erro, "(nenhum erro)");
            EXPECT_EQ(Linha(numero), "O|-1|Nota Fiscal emitida em modo Off-line|||null");
            EXPECT_EQ(Copias(), 2);
        } else {
            EXPECT_NE(erro.find("Erro: 12045 - "), std::string::npos) << erro;
            EXPECT_EQ(Coluna(numero, "SITUACAO"), "A");
            EXPECT_EQ(Copias(), 0);
        }
    }
}

TEST_F(EmissaoNFCe, ContingencyWithAFailingPrinterStaysOffline) {
    Terminal("FILE:" + (cfg->dir.path() / "nao-existe" / "x.prn").string());
    AutoridadeParada();
    Venda(13);
    nota->EnviarNFCe(1, 13);
    EXPECT_EQ(Coluna(13, "SITUACAO"), "O");
    ASSERT_EQ(Erros().size(), 1u);
    EXPECT_TRUE(IniciaCom(Erros()[0], "Erro Impressão|Erro ao imprimir:\r\n"));
    // A sale opened offline in São Paulo is refused by the rules (712).
    msgs.Vistas.clear();
    // The second argument opens the sale with emission type 9. Its refusal comes although the
    // authority is stopped, so it is made before sending, and the row must end without a signed
    // document.
    Venda(14, 9);
    EXPECT_NE(MensagemErro<std::runtime_error>([&] { nota->EnviarNFCe(1, 14); }).find("712"),
              std::string::npos);
    EXPECT_EQ(Linha(14), "A|-|-|-|-|null");
}

TEST_F(EmissaoNFCe, NoReceiptPrinterRefusesBeforeTheFill) {
    db.Exec("update TB_CONFIGURACAO set IMPRESSORA = 'HP LaserJet'");
    Venda(16);
    // The refusal comes before anything is signed or sent, so the XML column is still null and the
    // authority's diary is empty.
    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { nota->EnviarNFCe(1, 16); }),
              kMsgImpressoraNFCeNaoSuportada);
    EXPECT_EQ(Coluna(16, "coalesce(XML, 'nulo')"), "nulo");
    EXPECT_TRUE(sefaz_->Diario().empty());
}

// The open sale's payments, as the wizard keeps them, and its cancel.
TEST_F(EmissaoNFCe, OpenDocumentTheAuthorityIssuedIsSettledBeforeACancel) {
    sefaz_->Roteiro("NfeAutorizacao", {R"({"http": 500})"});
    Venda(19);
    EXPECT_FALSE(MensagemErro<std::runtime_error>([&] { nota->EnviarNFCe(1, 19); }).empty());
    ASSERT_EQ(Coluna(19, "SITUACAO"), "A");
    ASSERT_TRUE(nota->DocumentoEmAberto(1, 19));

    TVendaAberta venda(*cfg->ini, 19);
    TClientDataSet& cab = venda.cab;
    TClientDataSet& pagto = venda.pagto;
    TFiscalPagamentoNotaEletronica fiscal(*nota);
    // Counts the cancellations of pending card transactions, which must not happen here: the
    // document is issued, so the payments that belong to it have to stand.
    struct TTefCancelamentos : TTefPagamentoNulo {
        int cancelamentos = 0;
        void CancelarTransacoesPendentes() override { ++cancelamentos; }
    } tefPagamento;
    TMFePagamentoNulo mfe;
    struct TSemExportacao : IExportacaoVenda {
        void ExportarVenda(int, int) override {}
    } exportacao;
    TControleVendaPagamento w(cab, pagto, TServicosPagamento{fiscal, tefPagamento, mfe, exportacao, {}}, msgs,
                              status);
    w.FormCreate();
    msgs.Vistas.clear();
    // The cancel first settles the open document. The authority had authorised it although its
    // answer was an HTTP 500, so the sale is stored as issued and printed, the payment row is
    // kept, and the operator is told to finish instead.
    w.Cancelar();
    ASSERT_FALSE(msgs.Vistas.empty());
    EXPECT_EQ(msgs.Vistas.back().Texto,
              "O documento fiscal desta venda já foi emitido, pressione Finalizar para concluir!");
    EXPECT_EQ(Coluna(19, "concat(SITUACAO, CSTAT)"), "E100");
    EXPECT_EQ(Coluna(19, "length(NPROT)"), "15");
    EXPECT_EQ(Copias(), 1);
    EXPECT_EQ(Q("select count(*) from TB_NFE_PAGAMENTO where NUMERO = 19"), "1");
    EXPECT_EQ(tefPagamento.cancelamentos, 0);
    EXPECT_NE(w.Resultado(), TResultadoPagamento::Cancelado);
}

TEST_F(EmissaoNFCe, OpenDocumentUnknownOrUnreachable) {
    sefaz_->Roteiro("NfeAutorizacao", {R"({"http": 500})"});
    Venda(21);
    EXPECT_FALSE(MensagemErro<std::runtime_error>([&] { nota->EnviarNFCe(1, 21); }).empty());
    ASSERT_TRUE(nota->DocumentoEmAberto(1, 21));
    // The authority cannot be asked: nothing changes.
    AutoridadeParada();
    // An authority that cannot be reached is told apart from one that does not know the document.
    // Here the signed document must stay, because it may have been authorised.
    EXPECT_EQ(nota->AcertarDocumentoEmAberto(1, 21), TAcertoDocumento::adInacessivel);
    EXPECT_TRUE(nota->DocumentoEmAberto(1, 21));
    // The authority does not know it: the signed document is let go.
    Servicos(sefaz_->ArquivoServicos().string());
    // The restart makes the simulator forget the document it had authorised, so the query now
    // answers that it is unknown. With that the row is cleared to the state of a sale that was not
    // yet signed.
    sefaz_->Reiniciar();
    EXPECT_EQ(nota->AcertarDocumentoEmAberto(1, 21), TAcertoDocumento::adDesconhecido);
    EXPECT_FALSE(nota->DocumentoEmAberto(1, 21));
    EXPECT_EQ(Linha(21), "A|-|-|-|-|null");
}

TEST_F(EmissaoNFCe, OpenDocumentIsNotCancelledWhileItsSituationIsUnknown) {
    Venda(15);
    EXPECT_FALSE(nota->DocumentoEmAberto(1, 15));
    // Without a signed document there is none whose fate is in doubt, and the result is the same
    // as for a document the authority does not know.
    EXPECT_EQ(nota->AcertarDocumentoEmAberto(1, 15), TAcertoDocumento::adDesconhecido);
    // This XML makes the sale count as open but holds no key to ask about. Its fate cannot be
    // found out, so the result is that of an unreachable authority and the row is left as it is.
    db.Exec("update TB_NFE set XML = '<NFe/>' where NUMERO = 15");
    EXPECT_TRUE(nota->DocumentoEmAberto(1, 15));
    EXPECT_EQ(nota->AcertarDocumentoEmAberto(1, 15), TAcertoDocumento::adInacessivel);
    EXPECT_EQ(Coluna(15, "concat(SITUACAO, XML)"), "A<NFe/>");
}

TEST_F(EmissaoNFCe, ServiceStatusTexts) {
    struct Caso {
        const char* resposta;
        const char* tipo;
        const char* texto;
    };
    // The code chooses the kind of box: 107 informs, 108 and 109 are errors, another code warns,
    // and 0 stands for a blank answer with a text of its own. The average time is shown for 107,
    // and xObs adds a line when it comes, so the text for 109 ends without a trailing break. Lines
    // are parted by a lone carriage return.
    const Caso casos[] = {
        {R"({"cStat": 107, "xMotivo": "Servico em Operacao", "tMed": 2})", "Informar",
         "Código:107\rMensagem: Servico em Operacao\rTempo médio: 2 segundo(s)"},
        {R"({"cStat": 108, "xMotivo": "Paralisado", "xObs": "volta logo"})", "Erro",
         "Código:108\rMotivo: Paralisado\rvolta logo"},
        {R"({"cStat": 109, "xMotivo": "Paralisado sem previsao"})", "Erro",
         "Código:109\rMotivo: Paralisado sem previsao"},
        {R"({"cStat": 113, "xMotivo": "Outro"})", "Avisar",
         "Webservice indisponível:\rCódigo:113\rMotivo: Outro"},
        {R"({"cStat": 0})", "Avisar", "Webservice indisponível e retorno em branco, tente novamente!"},
    };
    for (const Caso& c : casos) {
        msgs.Vistas.clear();
        sefaz_->Roteiro("NfeStatusServico", {c.resposta});
        nota->ConsultarStatus();
        ASSERT_EQ(msgs.Vistas.size(), 1u) << c.resposta;
        EXPECT_EQ(msgs.Vistas[0].Tipo, c.tipo);
        EXPECT_EQ(msgs.Vistas[0].Titulo, "Status Webservice");
        EXPECT_EQ(msgs.Vistas[0].Texto, c.texto);
    }
}

TEST_F(EmissaoNFCe, ProgressGoesToTheStatusBoxWithItsTitle) {
    // The handlers are called directly, with no request behind them. The idle status closes the
    // progress box, and for the mail the sent status does, so both kinds of progress must end in
    // fechar or a box would stay open over the screen.
    nota->VIVaNFe1.SetStatus(TStatusVIVaNFe::stNFeRecepcao);
    nota->VIVaNFe1.SetStatus(TStatusVIVaNFe::stIdle);
    nota->VIVaMail1MailProcess(TMailStatus::pmsLoginSMTP);
    nota->VIVaMail1MailProcess(TMailStatus::pmsSendTo);
    EXPECT_EQ(status.Vistos,
              (std::vector<std::string>{"Ambiente de Homologação: \r\n|Enviando dados da NFe...", "fechar",
                                        "E-mail|Efetuando login no servidor STMP...", "fechar"}));
}

// ---- stored documents --------------------------------------------------------

TEST_F(EmissaoNFCe, StoredDocumentsEventsAndVoidings) {
    Venda(20);
    for (int seq : {1, 2, 3})
        EXPECT_TRUE(nota->GravarEvento(1, 20, "CCE", "Carta de Correção", seq, Agora(), Agora(), "1352", 135,
                                       "Registrado", "texto " + std::to_string(seq), "<x/>"));
    // This event has the highest sequence, 9, but is of another type. The last correction must
    // still be number 3, so the search has to filter by type before it takes the highest sequence.
    EXPECT_TRUE(
        nota->GravarEvento(1, 20, "CANC", "Cancelamento", 9, Agora(), TDateTime(), "1", 135, "", "c", ""));
    const TCCeUltima u = nota->GetCCETextoUltima(1, 20);
    EXPECT_EQ(u.Sequencia, 3);
    EXPECT_EQ(u.Texto, "texto 3");
    // A sale without corrections gives sequence 0 and an empty text instead of an error, so a
    // caller can take the next number as the sequence plus one.
    EXPECT_EQ(nota->GetCCETextoUltima(1, 21).Sequencia, 0);
    EXPECT_EQ(nota->GetCCETextoUltima(1, 21).Texto, "");

    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { nota->CarregarXMLNFeFromDB(1, 99); }),
              "Nota Fiscal Eletrônica \"000000099/001\" não encontrada na base de dados!");
    // A row whose XML cannot be read gives a different message from a missing row, so the two
    // causes can be told apart.
    db.Exec("update TB_NFE set XML = 'lixo' where NUMERO = 20");
    EXPECT_EQ(MensagemErro<std::runtime_error>([&] { nota->CarregarXMLNFeFromDB(1, 20); }),
              "Não foi possível carregar o XML da Nota Eletrônica informada!");

    EXPECT_TRUE(nota->GravarCancelamento(1, 20, "<procEventoNFe/>"));
    EXPECT_EQ(Coluna(20, "concat(SITUACAO, XML_CANCELAMENTO)"), "C<procEventoNFe/>");

    // The voiding's registration time is the server's, not the terminal's
    // clock (set to March); two ranges in one second are both kept.
    EXPECT_TRUE(
        nota->GravarInutilizacao(26, 30, 31, 1, "NUMERACAO PULADA POR FALHA", "135", Agora(), "<x/>"));
    EXPECT_TRUE(
        nota->GravarInutilizacao(26, 32, 32, 1, "NUMERACAO PULADA POR FALHA", "136", Agora(), "<x/>"));
    EXPECT_EQ(
        Q("select count(*) from TB_NFE_INUTILIZACAO where abs(timestampdiff(second, DTHR_CADASTRO, NOW())) "
          "< 60"),
        "2");
    EXPECT_TRUE(Erros().empty()) << ::testing::PrintToString(Erros());

    // Database failures: the box, then false.
    db.Exec("drop table TB_NFE_EVENTO; drop table TB_NFE_INUTILIZACAO");
    // With the two tables dropped the inserts fail, and this trigger refuses updates of TB_NFE, so
    // the four methods fail for a database reason. The boxes are compared in the order of the
    // calls, and GravarOffLine shares its text with the store of an issued sale.
    db.Exec(
        "create trigger sem_gravar before update on TB_NFE for each row "
        "signal sqlstate '45000' set message_text = 'recusado'");
    EXPECT_FALSE(nota->GravarEvento(1, 20, "CCE", "", 4, Agora(), Agora(), "", 0, "", "", ""));
    EXPECT_FALSE(nota->GravarInutilizacao(26, 40, 41, 1, "J", "", Agora(), ""));
    EXPECT_FALSE(nota->GravarCancelamento(1, 20, ""));
    EXPECT_FALSE(nota->GravarOffLine(1, 20, ""));
    const auto erros = Erros();
    ASSERT_EQ(erros.size(), 4u);
    EXPECT_TRUE(IniciaCom(erros[0], "Erro|Ocorreu o seguinte erro ao gravar o evento:\r\n"));
    EXPECT_TRUE(IniciaCom(erros[1], "Erro|Ocorreu o seguinte erro ao gravar a inutilização:\r\n"));
    EXPECT_TRUE(IniciaCom(erros[2], "Erro|Ocorreu o seguinte erro ao gravar o cancelamento da NF-e:\r\n"));
    EXPECT_TRUE(IniciaCom(erros[3], "Erro|Ocorreu o seguinte erro ao gravar a situação da NF-e:\r\n"));
}

// ---- management printing -------------------------------------------------------

TEST_F(EmissaoNFCe, ManagementTextOnTheEscPosPrinterInItsCodePage) {
    // The module writes to the slave side as if to a serial printer, and the test reads the raw
    // bytes from the other side.
    TPseudoTerminal pty;
    Terminal(pty.SlavePath());
    db.Exec("update TB_CONFIGURACAO set IMP_MODELO = 'ppEscPosEpson', IMP_PAGINA_CODIGO = 'pc850'");
    // The printer model and code page are read from the configuration again here; without this
    // call the changes just made to the table would not reach the printer.
    nota->ConfigurarAplicativo();
    nota->ImprimirGerencial({"<n>SUPRIMENTO AÇÃO</n>", "VALOR: R$ 10,00"});
    const std::string bytes = pty.Ler(4096, 500);
    // Code page 850: Ç is 0x80 and Ã is 0xC7; no tag is printed as text.
    EXPECT_NE(bytes.find("A\x80\xC7O"), std::string::npos);
    EXPECT_EQ(bytes.find("<n>"), std::string::npos);
    // The bytes also hold printer commands, so they are decoded to plain lines before the texts
    // are compared. That checks what would be on paper without tying the test to the exact
    // commands.
    const TDecodificacao d = DecodificarEscPos(bytes, "ppEscPosEpson", "pc850");
    ASSERT_EQ(d.status, 0) << d.erro;
    const auto linhas = LinhasImpressas(d.transcricao);
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), "SUPRIMENTO AÇÃO"), linhas.end()) << d.transcricao;
    EXPECT_NE(std::find(linhas.begin(), linhas.end(), "VALOR: R$ 10,00"), linhas.end()) << d.transcricao;
}

// ---- figures (run by hand: --gtest_also_run_disabled_tests) ------------------------

TEST_F(EmissaoNFCe, DISABLED_BenchmarkSaleOf100Items) {
    const auto ms = [](auto inicio) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
    };
    // Builds a sale of 100 items at 2.50, paid with exactly 250.00 in cash, so there is no change
    // to work out.
    const auto vender = [&](int numero) {
        db.Exec("insert into TB_NFE (SERIE, NUMERO, ID_EMPRESA, SITUACAO, TIPO_EMISSAO) values (1, " +
                std::to_string(numero) + ", 1, 'A', 1)");
        for (int i = 1; i <= 100; ++i) Item(numero, i, "1", "2.5", "'102'");
        db.Exec("insert into TB_NFE_PAGAMENTO (SERIE, NUMERO, FORMA_PAGAMENTO, VALOR) values (1, " +
                std::to_string(numero) + ", 1, 250.00)");
    };
    vender(40);
    auto t0 = std::chrono::steady_clock::now();
    nota->PreencherNFe(1, 40);
    const double preencher = ms(t0);
    t0 = std::chrono::steady_clock::now();
    nota->VIVaNFe1.NotasFiscais().Assinar();
    nota->VIVaNFe1.NotasFiscais().Validar();
    const double assinar = ms(t0);
    t0 = std::chrono::steady_clock::now();
    // Repeats by hand the write that comes before the send, a large XML in one update, to time it
    // apart from the signing and the network.
    TQuery q(*con);
    q.SetSQL("update TB_NFE set XML = :XML, CHAVE_ACESSO = :CHAVE where SERIE = 1 and NUMERO = 40");
    q.ParamByName("XML") = nota->VIVaNFe1.NotasFiscais().Items(0).XMLOriginal();
    q.ParamByName("CHAVE") = nota->VIVaNFe1.NotasFiscais().Items(0).NumID();
    q.ExecSQL();
    const double gravar = ms(t0);
    // A second sale is used because EnviarNFCe does its own fill, signing and storing, so its
    // figure holds the whole road and is not to be added to the others.
    vender(41);
    t0 = std::chrono::steady_clock::now();
    nota->EnviarNFCe(1, 41);
    const double enviar = ms(t0);
    ASSERT_EQ(Coluna(41, "SITUACAO"), "E");
    std::cout << "100 itens: preencher " << preencher << " ms, assinar e validar " << assinar
              << " ms, gravar antes do envio " << gravar << " ms; EnviarNFCe inteiro " << enviar << " ms\n";
}

// ---- through the payment wizard ------------------------------------------------

// While the wizard is shown the TEF operator messages go to its status line,
// and closing them clears it.
TEST_F(EmissaoNFCe, TefMessagesGoToTheWizardsStatusLine) {
    Venda(32);
    TAssistenteModulos a(*this, 32);
    TdtmTef& modulo = a.modulo;
    std::vector<std::string> vistos;
    a.Iniciar([&](TControleVendaPagamento& w) {
        // The message handler takes a result by reference, as it also serves questions to the
        // operator. These two messages just need a variable to pass.
        TModalResult r = mrNone;
        modulo.VIVaTEFD1ExibeMsg(TVIVaTEFDOperacaoMensagem::opmExibirMsgOperador, "INSIRA O CARTAO", r);
        vistos.push_back(w.MensagemStatusNFe());
        modulo.VIVaTEFD1ExibeMsg(TVIVaTEFDOperacaoMensagem::opmRemoverMsgOperador, "", r);
        vistos.push_back(w.MensagemStatusNFe());
    });
    EXPECT_EQ(vistos, (std::vector<std::string>{"INSIRA O CARTAO", ""}));
}

// The wizard is the modules' status sink only while it is shown, also when
// showing it ends in an error: afterwards the fiscal progress goes to the
// status box and the TEF messages to the TEF window again.
TEST_F(EmissaoNFCe, ModulesWriteIntoTheWizardOnlyWhileItIsShown) {
    Venda(33);
    TAssistenteModulos a(*this, 33);
    TdtmTef& modulo = a.modulo;
    // Records the texts that would open the TEF waiting window, so the test can tell whether a
    // message went there or to the wizard.
    struct TJanela : ITEFAguardar {
        std::vector<std::string> Vistas;
        void ShowAguardar(const std::string& m) override { Vistas.push_back(m); }
        void FecharAguardar() override {}
        void SetMensagem(const std::string&) override {}
        void SetPermiteCancelar(bool) override {}
    } janela;
    DefinirTEFAguardar(&janela);
    // The window is registered by a raw pointer to a local object. This guard is declared after
    // janela and so runs before it is destroyed, also when the test ends early.
    TAoSair semJanela([] { DefinirTEFAguardar(nullptr); });
    const auto progresso = [&](TStatusVIVaNFe s) {
        nota->VIVaNFe1.SetStatus(s);
        nota->VIVaNFe1.SetStatus(TStatusVIVaNFe::stIdle);
    };
    // The recorded entries have the form title, bar, text. Comparing the end of the entry with the
    // bar and the text makes the count independent of the title.
    const auto mostrados = [&](const std::string& texto) {
        return std::count_if(status.Vistos.begin(), status.Vistos.end(),
                             [&](const std::string& v) { return TerminaCom(v, "|" + texto); });
    };
    std::vector<std::string> vistos;
    const auto exibir = [&](TControleVendaPagamento& w) {
        progresso(TStatusVIVaNFe::stNFeRecepcao);
        vistos.push_back(w.MensagemStatusNFe());
        TModalResult r = mrNone;
        modulo.VIVaTEFD1ExibeMsg(TVIVaTEFDOperacaoMensagem::opmExibirMsgCliente, "AGUARDE", r);
        vistos.push_back(w.MensagemStatusNFe());
        // Leaves the wizard by an exception, to show that the modules are unlinked on that way out
        // too. Were they still linked, the calls after it would write into a wizard that no longer
        // exists.
        throw std::runtime_error("falha na tela");
    };
    EXPECT_THROW(a.Iniciar(exibir), std::runtime_error);
    EXPECT_EQ(vistos, (std::vector<std::string>{"Enviando dados da NFe...", "AGUARDE"}));
    EXPECT_EQ(mostrados("Enviando dados da NFe..."), 0);
    EXPECT_TRUE(janela.Vistas.empty()) << ::testing::PrintToString(janela.Vistas);

    // The same two kinds of message as inside the wizard, now outside it: the progress must show
    // up once in the status box and the TEF text in the waiting window.
    progresso(TStatusVIVaNFe::stNFeConsulta);
    EXPECT_EQ(mostrados("Consultando NFe..."), 1) << ::testing::PrintToString(status.Vistos);
    TModalResult r = mrNone;
    modulo.VIVaTEFD1ExibeMsg(TVIVaTEFDOperacaoMensagem::opmExibirMsgOperador, "RETIRE O CARTAO", r);
    EXPECT_EQ(janela.Vistas, std::vector<std::string>{"RETIRE O CARTAO"});
}

TEST_F(EmissaoNFCe, WizardFinishIssuesThenExports) {
    Venda(30);
    // The sale starts without payments so that the one added in the wizard settles it.
    db.Exec("delete from TB_NFE_PAGAMENTO");
    TVendaAberta venda(*cfg->ini, 30);
    TClientDataSet& cab = venda.cab;
    TClientDataSet& pagto = venda.pagto;

    TFiscalPagamentoNotaEletronica fiscal(*nota);
    TTefPagamentoNulo tefPagamento;
    TMFePagamentoNulo mfe;
    // Notes the sale's stored situation at the moment of the export. A single E shows that the
    // export ran once and after the issue was stored.
    struct TExportacao : IExportacaoVenda {
        std::function<std::string()> situacao;
        std::vector<std::string> vistas;
        void ExportarVenda(int, int) override { vistas.push_back(situacao()); }
    } exportacao;
    exportacao.situacao = [&] { return Coluna(30, "SITUACAO"); };
    TControleVendaPagamento w(cab, pagto, TServicosPagamento{fiscal, tefPagamento, mfe, exportacao, {}}, msgs,
                              status);
    w.FormCreate();
    w.EntrarPagina(TPaginaPagamento::pageFormasPagamento);
    // The sale is worth 3.00, so paying 5.00 covers it and leaves the change of 2.00 that is read
    // from the stored XML at the end.
    w.edtValorPagamento = Currency::FromString("5.00");
    ASSERT_TRUE(ExecutarProtegido([&] { w.AdicionarPagamento(1); }, msgs))
        << ::testing::PrintToString(Erros());
    // Paid in full: the wizard finishes by itself.
    EXPECT_EQ(w.Resultado(), TResultadoPagamento::OK);
    EXPECT_EQ(Coluna(30, "SITUACAO"), "E");
    EXPECT_EQ(exportacao.vistas, std::vector<std::string>{"E"});
    EXPECT_EQ(Copias(), 1);
    EXPECT_EQ(XPathTexto(XML(30), "//*[local-name()='pag']/*[local-name()='vTroco']"), "2.00");
}

// ---- an NFC-e terminal in Ceará -----------------------------------------------

// The SAT component and its Integrador client, without receipts: the SAT side
// of an NFC-e terminal, which never sets the SAT up.
struct TSATIntegrador : ISATNotaEletronica {
    TVIVaIntegrador integrador;
    TVIVaSAT sat;
    TSATIntegrador() { sat.Config().infCFe_versaoDadosEnt = 0.07; }
    // The component is shut down and unlinked while the Integrador client still exists. The
    // members are destroyed in reverse order, so sat goes before integrador, but its shutdown may
    // still use the link.
    ~TSATIntegrador() override {
        sat.DesInicializar();
        sat.SetIntegrador(nullptr);
    }
    void IntegradorPastas(const std::string& in, const std::string& out) override {
        integrador.SetPastaInput(in);
        integrador.SetPastaOutput(out);
    }
    void IntegradorArqLOG(const std::string& a) override { integrador.ArqLOG = a; }
    void ArqLOG(const std::string& a) override { sat.ArqLOG = a; }
    void MAIL(TVIVaMail* m) override { sat.SetMAIL(m); }
    void DesInicializar() override { sat.DesInicializar(); }
    // The flag links the component to the client held here, or unlinks it. The caller does not see
    // the client itself, so both objects must live as long as the module that uses this adapter.
    void Integrador(bool ligado) override { sat.SetIntegrador(ligado ? &integrador : nullptr); }
    void Modelo(TVIVaSATModelo m) override { sat.SetModelo(m); }
    void NomeDLL(const std::string& n) override { sat.SetNomeDLL(n); }
    void Config(const TAjustesSAT&) override {}
    void ConfigArquivos(const TAjustesSAT&) override {}
    void Inicializar() override { sat.Inicializar(); }
    void ExtratoESCPOS(TVIVaPosPrinter&, bool) override {}
    void ExtratoFortes(const std::string&, const std::string&) override {}
    void LimparSoftwareHouseSite() override {}
    TVIVaSAT& VIVaSAT() override { return sat; }
};

// Issuing hands the fiscal answers to the MF-e card flows.
struct TTefRespostaFiscal : TTefNotaEletronicaNulo {
    TMFePagamentos* mfe = nullptr;
    void MFE_EnviarRespostaFiscalCupom(int s, int n) override { mfe->MFE_EnviarRespostaFiscalCupom(s, n); }
};

// Stands for an operator who chooses no terminal and types nothing. The test does not depend on a
// dialog, since its payment is already stored.
struct TDialogosPOSNenhum : IMFeDialogosPOS {
    TPOSR SelecionarPOS() override { return {}; }
    bool AguardarPOS(const std::string&, const std::string&, const Currency&) override { return false; }
    TPOSDigitado ShowDigitacaoPOS(const Currency&) override { return {}; }
};

// A company of Fortaleza on an NFC-e terminal: the liveness check starts the
// SAT component on the MF-e through the Integrador, so a sale can open; its
// NFC-e goes through the Integrador that the set-up linked, which hands it
// to the authority; then the card payment gets its fiscal answer.
TEST_F(EmissaoNFCe, CearaOpensTheSaleAndIssuesThroughTheIntegrador) {
    db.Exec("update TB_EMPRESA set CIDADE = 2304400, IE = '060000015'");
    TQuery q(*con);
    q.SetSQL("update TB_CONFIGURACAO set WS_UF_DESTINO = 'CE', MFE_CHAVE_ACESSO = :chave");
    q.ParamByName("chave") = ProtegerSegredo(std::string(kChaveTesteValidador));
    q.ExecSQL();
    // The Integrador's waits for its answer files pass in real time too, so
    // that the simulated Integrador has the time it is given.
    relogio.AoDormir([](int64_t ms) {
        // The real pause is cut to 200 ms, so a wait of 1000 ms on the simulated clock takes a
        // fifth of that time and the test stays short.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(ms, 200)));
    });
    TempDir estadoSAT;
    // The directory for the SAT simulator's state is set before the simulated Integrador is
    // started, so that a process started from here inherits it. It is unset at the end to leave
    // the later tests alone.
    setenv("PDV_SAT_SIMULADO_DIR", estadoSAT.str().c_str(), 1);
    TIntegradorSimulado integ({PDV_SAT_SIMULADO_LIB, sefaz_->Url(""), ""});
    // Tells the simulator to keep the command files, which the test reads at the end to find the
    // fiscal answer.
    integ.Controle("guardar_comandos=1\n");
    TSATIntegrador satCE;
    // Folders, SAT adapter and client are handed over before ConfigurarAplicativo, which passes
    // the folders on and makes the link between them.
    nota->PastaInputIntegrador = integ.Entrada();
    nota->PastaOutputIntegrador = integ.Saida();
    nota->DefinirSAT(&satCE);
    nota->DefinirIntegrador(&satCE.integrador);

    TFiscalVendaNotaEletronica venda(*nota);
    venda.ConfigurarAplicativo();
    ASSERT_TRUE(venda.UsaIntegradorCE());
    // Configuring alone does not start the component; the first liveness check does. The second
    // check then meets a component already started and must succeed as well.
    EXPECT_FALSE(satCE.sat.Inicializado());
    EXPECT_TRUE(venda.IsIntegradorAtivo());
    EXPECT_TRUE(satCE.sat.Inicializado());
    EXPECT_EQ(satCE.sat.Modelo(), TVIVaSATModelo::mfe_Integrador_XML);
    EXPECT_TRUE(venda.IsIntegradorAtivo());

    TDialogosPOSNenhum dialogos;
    TTefPagamentoNulo tefPagamento;
    // The function gives the context from nota when the payment flows ask for it, so they work
    // with the values in force at that time and not with those of their construction.
    TMFePagamentos mfe(*con, satCE.integrador, msgs, dialogos, tefPagamento, [this] {
        return TContextoMFe{nota->ChaveAcessoValidador(), nota->CNPJEstabelecimento(), kCaixa,
                            nota->UsaIntegradorCE()};
    });
    TTefRespostaFiscal tefMFe;
    tefMFe.mfe = &mfe;
    // The TEF module is replaced before the issue, since it is EnviarNFCe that makes the call
    // leading to the fiscal answer.
    nota->DefinirTef(&tefMFe);
    Venda(7);
    // The payment is tied to the sale by series 1 and number 7, the same pair that EnviarNFCe
    // gets. With another number the answer would find no payment to go with.
    TMFEPagamentoR pagamento;
    pagamento.IDPAGAMENTO = 31;
    pagamento.CFE_SERIE = 1;
    pagamento.CFE_NUMERO = 7;
    pagamento.NSU = "NSU31";
    pagamento.Gravar(*con);

    nota->EnviarNFCe(1, 7);
    EXPECT_TRUE(Erros().empty()) << ::testing::PrintToString(Erros());
    EXPECT_EQ(Coluna(7, "SITUACAO"), "E");
    EXPECT_EQ(Coluna(7, "CSTAT"), "100");
    const std::string chave = Coluna(7, "CHAVE_ACESSO");
    // The key starts with the state code, 23 for Ceará, which shows that the company's changed
    // city reached the document.
    EXPECT_EQ(chave.substr(0, 2), "23");
    ConferirDocumento(XML(7));
    // The path in the authority's last entry is the one used by the Integrador, so the document
    // did not go out over the direct connection.
    const TEntradaDiario e = sefaz_->Diario().back();
    EXPECT_EQ(e["caminho"], "/integrador/HNfeAutorizacaoLote12");
    EXPECT_TRUE(e.TudoOk()) << ::testing::PrintToString(e.Verificacoes());

    // The fiscal answer went with the document's key and no fiscal print.
    EXPECT_EQ(Q("select ID_RESPOSTA_FISCAL from TB_MFE_PAGAMENTO where IDPAGAMENTO = 31"), "1");
    EXPECT_EQ(integ.ImpressaoFiscalLida(), "");
    bool respondido = false;
    // Searching backwards from position 0 is a test for a name that begins with the prefix. The
    // kept command has to hold the key of this document, which ties the answer to the sale.
    for (const auto& f : fs::directory_iterator(integ.PastaComandos()))
        if (f.path().filename().string().rfind("respostafiscal-", 0) == 0)
            respondido = ReadFile(f.path()).find(chave) != std::string::npos;
    EXPECT_TRUE(respondido);

    // An Integrador that does not answer in time, through the SAT component.
    relogio.AoDormir(nullptr);
    // From here the simulator leaves the commands unanswered. The check then ends in the time-out
    // error, which must reach the caller as an exception and not as a plain false.
    integ.Controle("nunca_responder=1\n");
    EXPECT_EQ(
        MensagemErro<std::runtime_error>([&] { venda.IsIntegradorAtivo(); }),
        "Sem reposta do Integrador, aplicativo pode não estar ativo ou não respondeu no tempo esperado.");
    // nota belongs to the fixture and holds pointers to objects local to this test: the SAT
    // adapter, its client and the TEF module. It is destroyed here, while they still exist, and
    // not later with the fixture.
    nota.reset();
    unsetenv("PDV_SAT_SIMULADO_DIR");
}

}  // namespace
}  // namespace pdv
