/*
 * Checks the business rules that a NotaFiscal applies to itself before it is sent, by the
 * rejection codes and texts they leave behind. A fixture pins the clock and supplies an NFC-e and
 * an NF-e that pass; tables then change a little in one of them, run ValidarRegrasdeNegocios and
 * compare the codes in order. Many values hang together, such as key, totals and payments, so a
 * row often changes several fields to leave a single rule broken. Further tests fix the whole
 * text, the item numbering and the time limits around the clock.
 */
#include "nfe_services/regras_negocio_nfe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fiscal_core/viva_dfe_util.h"
#include "platform/texto.h"
#include "tests/nfe_model/nfe_w_apoio.h"
#include "tests/nfe_services/nfe_lista_apoio.h"

namespace pdv {
namespace {

using namespace pdv::test;

// Amounts are given as text so that they are exact decimals; some rows depend on a difference of
// 0.0001.
Currency C(const char* t) { return Currency::FromString(t); }

// The Id from the document's own fields, as the writer builds it.
void Chavear(TNFe& d) {
    // Must be run again after a change to a field that goes into the key: UF, issue date, issuer,
    // series, number, emission type, code or model. Otherwise the old Id stays and the check adds
    // a 502. Rows that expect 502 leave this call out on purpose.
    d.infNFe.ID =
        "NFe" + MontarChaveAcesso(d.Ide.cUF, d.Ide.dEmi, d.Emit.CNPJCPF, d.Ide.serie, d.Ide.nNF,
                                  std::stoi(TipoEmissaoParaTexto(d.Ide.tpEmis)), d.Ide.cNF, d.Ide.modelo);
}

// The leading code of every message of the result text.
std::vector<int> Codigos(const std::string& texto) {
    // Splits the text at its line breaks and reads the number at the head of each message, so
    // "209-Rejeição: ..." gives 209, as stoi stops at the hyphen. A message that did not start
    // with a number would make stoi throw.
    std::vector<int> r;
    const std::vector<std::string> linhas = DividirTexto(texto, "\r\n");
    for (std::size_t i = 1; i < linhas.size(); ++i)
        if (!linhas[i].empty()) r.push_back(std::stoi(linhas[i]));
    return r;
}

// Holds the component and the two passing documents. Each call of NFCe or NFe adds another
// document to the same component, so a check over the whole list sees all those added so far.
class Regras : public NFeTeste {
  protected:
    Regras() {
        ConfigurarComponente(nfe_, App());
        // The check runs a minute after the fixtures' moment of issue.
        relogio_.Definir(EncodeDateTime(2026, 12, 21, 10, 31, 15));
    }

    // The POS's NFC-e: anonymous consumer in São Paulo, one item paid in cash.
    NotaFiscal& NFCe() {
        NotaFiscal& n = NovaNFCe(nfe_);
        n.NFe().Dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
        // The key is built after the fixture is complete, so that Id and fields agree from the
        // start.
        Chavear(n.NFe());
        return n;
    }
    // An NF-e to a company in Rio de Janeiro, paid by boleto, in homologation.
    NotaFiscal& NFe() {
        NotaFiscal& n = NovaNFe(nfe_);
        n.NFe().Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
        n.NFe().Dest.CNPJCPF = "11222333000181";
        Chavear(n.NFe());
        return n;
    }

    // Runs the check and returns the codes. It also holds the rule that the result is true exactly
    // when the error text is empty, for any document that passes through here.
    std::vector<int> Verificar(NotaFiscal& n) {
        const bool ok = n.ValidarRegrasdeNegocios();
        EXPECT_EQ(ok, n.ErroRegrasdeNegocios().empty());
        return Codigos(n.ErroRegrasdeNegocios());
    }

    TVIVaNFe nfe_;
};

TEST_F(Regras, ThePOSNFCeAndAnNFePass) {
    for (NotaFiscal* n : {&NFCe(), &NFe()}) {
        EXPECT_TRUE(n->ValidarRegrasdeNegocios()) << n->ErroRegrasdeNegocios();
        EXPECT_EQ(n->ErroRegrasdeNegocios(), "");
    }
    // Starts with a leftover text to prove that a passing list empties it.
    std::string erros = "x";
    EXPECT_TRUE(nfe_.NotasFiscais().ValidarRegrasdeNegocios(erros));
    EXPECT_EQ(erros, "");
}

TEST_F(Regras, AFailingDocumentGivesTheWholeText) {
    NotaFiscal& n = NFCe();
    // Four separate faults. The expected text follows the order in which the rules run, not that
    // of the numbers: 725, which belongs to an item, comes after 730.
    n.NFe().Ide.indFinal = TpcnConsumidorFinal::cfNao;
    n.NFe().Det[0].Prod.DefinirCFOP("5949");
    // The valid number ends in 114, so only its last check digit is wrong.
    n.NFe().Emit.IE = "110042490115";
    n.NFe().Dest.ISUF = "123";
    ASSERT_FALSE(n.ValidarRegrasdeNegocios());
    const std::string esperado =
        "Erro(s) nas Regras de negócios da nota: 123\r\n"
        "209-Rejeição: IE do emitente inválida \r\n"
        "716-Rejeição: NFC-e em operação não destinada a consumidor final\r\n"
        "730-Rejeição: NFC-e com Inscrição Suframa\r\n"
        "725-Rejeição: NFC-e com CFOP inválido\r\n";
    // Compared as a whole: the heading with the note's number, the space at the end of the 209
    // line and the final line break are all part of the text.
    EXPECT_EQ(n.ErroRegrasdeNegocios(), esperado);

    // The list joins the failing documents' texts, each after a line break.
    NFe();
    std::string erros;
    EXPECT_FALSE(nfe_.NotasFiscais().ValidarRegrasdeNegocios(erros));
    // The NF-e added above passes and contributes nothing, not even a line break. The reference n
    // is still used after the list has grown, so adding a document must not move the earlier ones.
    EXPECT_EQ(erros, esperado + "\r\n");

    // A later passing run clears the text.
    n.NFe().Ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
    n.NFe().Det[0].Prod.DefinirCFOP("5102");
    n.NFe().Emit.IE = "110042490114";
    n.NFe().Dest.ISUF = "";
    EXPECT_TRUE(n.ValidarRegrasdeNegocios());
    EXPECT_EQ(n.ErroRegrasdeNegocios(), "");
}

TEST_F(Regras, IrregularMessagesAreKeptAsTheAuthorityWritesThem) {
    NotaFiscal& c = NFCe();
    c.NFe().Ide.finNFe = TpcnFinalidadeNFe::fnComplementar;
    c.NFe().Ide.idDest = TpcnDestinoOperacao::doInterestadual;
    c.NFe().Ide.xJust = "Sem rede";
    c.NFe().Retirada.UF = "EX";
    c.NFe().Entrega.UF = "EX";
    EXPECT_FALSE(c.ValidarRegrasdeNegocios());
    // Each text searched for begins with a line break, which ties it to the start of a line. Some
    // of these messages lack the word "Rejeição:" and one has it twice, and both forms are
    // expected as they are.
    const std::string& t = c.ErroRegrasdeNegocios();
    for (const char* m : {"\r\n556-Justificativa de entrada em contingência não deve ser informada para tipo "
                          "de emissão normal\r\n",
                          "\r\n513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF "
                          "retirada = \"EX\"\r\n",
                          "\r\n515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF "
                          "entrega = \"EX\"\r\n",
                          "\r\n707-NFC-e para operação interestadual ou com o exterior\r\n",
                          "\r\n715-Rejeição: Rejeição: NFC-e com finalidade inválida\r\n"})
        EXPECT_NE(t.find(m), std::string::npos) << m << "\n" << t;

    NotaFiscal& e = NFe();
    e.NFe().Dest.EnderDest.UF = "EX";
    EXPECT_FALSE(e.ValidarRegrasdeNegocios());
    EXPECT_NE(e.ErroRegrasdeNegocios().find("\r\n509-Rejeição: Informado código de município diferente de "
                                            "\"9999999\" para operação com o exterior\r\n"),
              std::string::npos);
}

// One change to a fixture per row and the codes it must give, in order.
struct Mutacao {
    const char* nome;
    bool nfce;
    // Receives the document and the component's settings, because some rules compare the two.
    std::function<void(TNFe&, TConfiguracoesNFe&)> mudar;
    std::vector<int> codigos;
};

// Runs tables of small changes, each against a fresh fixture, so the rows do not build on one
// another.
class Mutacoes : public Regras {
  protected:
    // For each row, adds a new fixture, applies the change and compares the codes in order. EXPECT
    // lets the remaining rows run after a mismatch, and the row's name and the full text are
    // printed with it.
    void Rodar(const std::vector<Mutacao>& linhas) {
        TConfiguracoesNFe& c = nfe_.Configuracoes();
        for (const Mutacao& m : linhas) {
            NotaFiscal& n = m.nfce ? NFCe() : NFe();
            // The settings belong to the component and outlive the row, unlike the document. These
            // two are put back after the check; a row that changed another setting would affect
            // the rows after it.
            const TpcnTipoAmbiente ambiente = c.WebServices().Ambiente;
            const TpcnTipoEmissao forma = c.Geral().FormaEmissao;
            m.mudar(n.NFe(), c);
            EXPECT_EQ(Verificar(n), m.codigos) << m.nome << "\n" << n.ErroRegrasdeNegocios();
            c.WebServices().Ambiente = ambiente;
            c.Geral().FormaEmissao = forma;
        }
    }
};

// Named so that a row shows at a glance which fixture it starts from.
constexpr bool kNFCe = true;
constexpr bool kNFe = false;

TEST_F(Mutacoes, EveryDocument) {
    // The same moment the fixture sets on the clock. The rules allow 300 seconds beyond it as the
    // reception moment, which is 10:36:15.
    const TDateTime agora = EncodeDateTime(2026, 12, 21, 10, 31, 15);
    Rodar({
        {"version 3.00", kNFCe, [](TNFe& d, auto&) { d.infNFe.Versao = 3.0; }, {701}},
        {"number outside the key", kNFCe, [](TNFe& d, auto&) { d.Ide.nNF = 124; }, {502}},
        {"UF outside the key", kNFCe, [](TNFe& d, auto&) { d.Ide.cUF = 33; }, {502}},
        {"issuer outside the key", kNFCe, [](TNFe& d, auto&) { d.Emit.CNPJCPF = "11222333000181"; }, {502}},
        {"series outside the key", kNFCe, [](TNFe& d, auto&) { d.Ide.serie = 2; }, {502}},
        {"code outside the key", kNFCe, [](TNFe& d, auto&) { d.Ide.cNF = 30518; }, {502}},
        {"emission type outside the key",
         kNFe,
         [](TNFe& d, auto&) {
             // The justification is filled in to keep 557 away. The key is not rebuilt, so it
             // still carries the normal emission type and only 502 is left.
             d.Ide.tpEmis = TpcnTipoEmissao::teContingencia;
             d.Ide.xJust = "Falha de comunicação com a SEFAZ";
         },
         {502}},
        {"all-zero code kept as -2",
         kNFCe,
         [](TNFe& d, auto&) {
             // Once the key has been built from the same value, -2 counts as matching it and
             // brings no message.
             d.Ide.cNF = -2;
             Chavear(d);
         },
         {}},
        {"key check digit",
         kNFCe,
         [](TNFe& d, auto&) { d.infNFe.ID.back() = d.infNFe.ID.back() == '0' ? '1' : '0'; },
         {253}},
        {"issuer in RJ", kNFCe, [](TNFe& d, auto&) { d.Emit.EnderEmit.cMun = 3304557; }, {226, 273}},
        {"series 900",
         kNFCe,
         [](TNFe& d, auto&) {
             // With the key rebuilt, 502 stays quiet and only the two series rules speak.
             d.Ide.serie = 900;
             Chavear(d);
         },
         {503, 266}},
        {"avulsa, series 895",
         kNFe,
         [](TNFe& d, auto&) {
             // This row and the next two mark out the series for this kind of issue: 895 passes,
             // 100 is refused with 451, and 900 is refused with 451 and also with the general 503.
             d.Ide.procEmi = TpcnProcessoEmissao::peAvulsaFisco;
             d.Ide.serie = 895;
             Chavear(d);
         },
         {}},
        {"avulsa, series 100",
         kNFe,
         [](TNFe& d, auto&) {
             d.Ide.procEmi = TpcnProcessoEmissao::peAvulsaContribuinte;
             d.Ide.serie = 100;
             Chavear(d);
         },
         {451}},
        {"avulsa, series 900",
         kNFe,
         [](TNFe& d, auto&) {
             d.Ide.procEmi = TpcnProcessoEmissao::peAvulsaFisco;
             d.Ide.serie = 900;
             Chavear(d);
         },
         {503, 451}},
        {"avulsa in contingency",
         kNFe,
         [](TNFe& d, auto&) {
             // Series 890 is accepted for this kind of issue and the justification is present, so
             // 370 is down to the emission type alone.
             d.Ide.procEmi = TpcnProcessoEmissao::peAvulsaFisco;
             d.Ide.serie = 890;
             d.Ide.tpEmis = TpcnTipoEmissao::teContingencia;
             d.Ide.xJust = "Falha de comunicação com a SEFAZ";
             Chavear(d);
         },
         {370}},
        {"SCAN outside SCAN",
         kNFe,
         [](TNFe& d, auto&) {
             // The document says SCAN while the component is still set to normal emission. No
             // justification is given, and for SCAN none is asked, or 557 would appear too.
             d.Ide.tpEmis = TpcnTipoEmissao::teSCAN;
             Chavear(d);
         },
         {570}},
        {"normal under SCAN",
         kNFe,
         [](TNFe&, TConfiguracoesNFe& c) { c.Geral().FormaEmissao = TpcnTipoEmissao::teSCAN; },
         {571}},
        {"normal under SVC-AN",
         kNFe,
         [](TNFe&, TConfiguracoesNFe& c) { c.Geral().FormaEmissao = TpcnTipoEmissao::teSVCAN; },
         {713}},
        {"production document, homologation service",
         kNFe,
         [](TNFe&, TConfiguracoesNFe& c) { c.WebServices().Ambiente = TpcnTipoAmbiente::taProducao; },
         {252}},
        {"justification in normal emission", kNFe, [](TNFe& d, auto&) { d.Ide.xJust = "x"; }, {556}},
        {"contingency without justification",
         kNFe,
         [](TNFe& d, auto&) {
             // Unlike SCAN, this emission type does need a justification, and its absence gives
             // 557.
             d.Ide.tpEmis = TpcnTipoEmissao::teFSDA;
             Chavear(d);
         },
         {557}},
        {"contingency entered after reception",
         kNFe,
         [agora](TNFe& d, auto&) {
             d.Ide.tpEmis = TpcnTipoEmissao::teContingencia;
             d.Ide.xJust = "Falha de comunicação com a SEFAZ";
             // 301 seconds after 10:31:15 is 10:36:16, one second past the reception moment.
             d.Ide.dhCont = IncSecond(agora, 301);
             Chavear(d);
         },
         {558}},
        {"contingency entered at the reception moment",
         kNFe,
         [agora](TNFe& d, auto&) {
             d.Ide.tpEmis = TpcnTipoEmissao::teContingencia;
             d.Ide.xJust = "Falha de comunicação com a SEFAZ";
             // Exactly 300 seconds is the reception moment itself, which still passes; the limit
             // is inclusive.
             d.Ide.dhCont = IncSecond(agora, 300);
             Chavear(d);
         },
         {}},
        {"issuer CNPJ",
         kNFe,
         [](TNFe& d, auto&) {
             // Rebuilding the key avoids 502 but carries the bad number into the key, which is why
             // two codes are expected.
             d.Emit.CNPJCPF = "12345678000196";
             Chavear(d);
         },
         {253, 207}},  // the key holds the CNPJ, which the key check validates too
        {"issuer municipality digit", kNFe, [](TNFe& d, auto&) { d.Emit.EnderEmit.cMun = 3550309; }, {272}},
        {"event municipality digit", kNFe, [](TNFe& d, auto&) { d.Ide.cMunFG = 3550309; }, {270}},
        {"event municipality in RJ", kNFe, [](TNFe& d, auto&) { d.Ide.cMunFG = 3304557; }, {271}},
        {"no issuer IE", kNFe, [](TNFe& d, auto&) { d.Emit.IE = ""; }, {229, 209}},
        {"recipient CNPJ", kNFe, [](TNFe& d, auto&) { d.Dest.CNPJCPF = "11222333000182"; }, {208}},
        {"pick-up abroad", kNFe, [](TNFe& d, auto&) { d.Retirada.UF = "EX"; }, {513}},
        {"pick-up abroad at 9999999",
         kNFe,
         [](TNFe& d, auto&) {
             // With the UF set to "EX" the municipality must be 9999999. The row before leaves it
             // unset and gets 513.
             d.Retirada.UF = "EX";
             d.Retirada.cMun = 9999999;
         },
         {}},
        {"pick-up municipality digit",
         kNFe,
         [](TNFe& d, auto&) { d.Retirada = {"", "RUA A", "1", "", "", 3550309, "SAO PAULO", "SP"}; },
         {276}},
        {"pick-up municipality of another UF",
         kNFe,
         [](TNFe& d, auto&) { d.Retirada = {"", "RUA A", "1", "", "", 3550308, "SAO PAULO", "RJ"}; },
         {277}},
        {"delivery abroad", kNFe, [](TNFe& d, auto&) { d.Entrega.UF = "EX"; }, {515}},
        {"delivery abroad at 9999999",
         kNFe,
         [](TNFe& d, auto&) {
             // The same pair for the delivery address, where the UF alone gives 515.
             d.Entrega.UF = "EX";
             d.Entrega.cMun = 9999999;
         },
         {}},
        {"delivery municipality digit",
         kNFe,
         [](TNFe& d, auto&) { d.Entrega = {"", "RUA A", "1", "", "", 3304558, "RIO", "RJ"}; },
         {278}},
        {"delivery municipality of another UF",
         kNFe,
         [](TNFe& d, auto&) { d.Entrega = {"", "RUA A", "1", "", "", 3304557, "RIO", "SP"}; },
         {279}},
        {"carrier CNPJ", kNFe, [](TNFe& d, auto&) { d.Transp.Transporta.CNPJCPF = "04252011000111"; }, {542}},
        {"carrier CPF", kNFe, [](TNFe& d, auto&) { d.Transp.Transporta.CNPJCPF = "12345678901"; }, {543}},
        {"carrier IE without UF",
         kNFe,
         [](TNFe& d, auto&) { d.Transp.Transporta.IE = "110042490114"; },
         {559, 544}},
        {"carrier IE",
         kNFe,
         [](TNFe& d, auto&) {
             // Giving the UF removes the 559 of the row before, so 544 now rests on the wrong
             // check digit alone.
             d.Transp.Transporta.IE = "110042490115";
             d.Transp.Transporta.UF = "SP";
         },
         {544}},
    });
}

// Rules that apply to the consumer note. Many rows fill a group that an NFC-e may not carry, and a
// single filled field, or one added entry, is enough to count the group as present.
TEST_F(Mutacoes, NFCeOnly) {
    Rodar({
        {"exit date", kNFCe, [](TNFe& d, auto&) { d.Ide.dSaiEnt = d.Ide.dEmi; }, {705}},
        {"entry", kNFCe, [](TNFe& d, auto&) { d.Ide.tpNF = TpcnTipoNFe::tnEntrada; }, {706}},
        {"portrait DANFE", kNFCe, [](TNFe& d, auto&) { d.Ide.tpImp = TpcnTipoImpressao::tiRetrato; }, {709}},
        {"e-mail DANFE", kNFCe, [](TNFe& d, auto&) { d.Ide.tpImp = TpcnTipoImpressao::tiMsgEletronica; }, {}},
        {"SCAN",
         kNFCe,
         [](TNFe& d, auto&) {
             // Two rules answer: 570, as the component is not set to SCAN, and 782, as an NFC-e
             // may not use it. SVC-RS below gives the same 570 with its own 783.
             d.Ide.tpEmis = TpcnTipoEmissao::teSCAN;
             Chavear(d);
         },
         {570, 782}},
        {"SVC-RS",
         kNFCe,
         [](TNFe& d, auto&) {
             d.Ide.tpEmis = TpcnTipoEmissao::teSVCRS;
             Chavear(d);
         },
         {570, 783}},
        {"not for a final consumer",
         kNFCe,
         [](TNFe& d, auto&) { d.Ide.indFinal = TpcnConsumidorFinal::cfNao; },
         {716}},
        {"sold on line",
         kNFCe,
         [](TNFe& d, auto&) { d.Ide.indPres = TpcnPresencaComprador::pcInternet; },
         {717}},
        {"home delivery, nobody to deliver to",
         kNFCe,
         [](TNFe& d, auto&) { d.Ide.indPres = TpcnPresencaComprador::pcEntregaDomicilio; },
         {787, 786}},
        {"home delivery, complete",
         kNFCe,
         [](TNFe& d, auto&) {
             // With home delivery, the freight and carrier that otherwise give 753 and 754 are
             // allowed, and an address and a carrier are required. Dropping both gives the two
             // codes of the row before.
             d.Ide.indPres = TpcnPresencaComprador::pcEntregaDomicilio;
             d.Transp.modFrete = TpcnModalidadeFrete::mfContaEmitente;
             d.Entrega.xLgr = "RUA B";
             d.Transp.Transporta.CNPJCPF = "04252011000110";
             d.Transp.Transporta.xNome = "ENTREGAS LTDA";
         },
         {}},
        {"reference", kNFCe, [](TNFe& d, auto&) { d.Ide.NFref.Add().refNFe = std::string(44, '1'); }, {708}},
        {"IE of substitute", kNFCe, [](TNFe& d, auto&) { d.Emit.IEST = "123"; }, {718}},
        {"taxpayer recipient",
         kNFCe,
         [](TNFe& d, auto&) { d.Dest.indIEDest = TpcnindIEDest::inContribuinte; },
         {789}},
        {"recipient IE", kNFCe, [](TNFe& d, auto&) { d.Dest.IE = "123"; }, {729}},
        {"freight",
         kNFCe,
         [](TNFe& d, auto&) { d.Transp.modFrete = TpcnModalidadeFrete::mfContaEmitente; },
         {753}},
        {"carrier", kNFCe, [](TNFe& d, auto&) { d.Transp.Transporta.xMun = "SANTOS"; }, {754}},
        {"retained transport ICMS",
         kNFCe,
         [](TNFe& d, auto&) { d.Transp.retTransp.cMunFG = 3550308; },
         {755}},
        {"vehicle", kNFCe, [](TNFe& d, auto&) { d.Transp.veicTransp.RNTC = "1"; }, {756}},
        {"trailer", kNFCe, [](TNFe& d, auto&) { d.Transp.Reboque.Add(); }, {757}},
        {"wagon", kNFCe, [](TNFe& d, auto&) { d.Transp.vagao = "V1"; }, {758}},
        {"ferry", kNFCe, [](TNFe& d, auto&) { d.Transp.balsa = "B1"; }, {759}},
        {"instalment", kNFCe, [](TNFe& d, auto&) { d.Cobr.Dup.Add(); }, {760}},
        {"no payment", kNFCe, [](TNFe& d, auto&) { d.pag.Clear(); }, {769, 865}},
        {"purchase order", kNFCe, [](TNFe& d, auto&) { d.compra.xPed = "P1"; }, {762}},
        {"sugar cane", kNFCe, [](TNFe& d, auto&) { d.cana.deduc.Add(); }, {763}},
    });
}

TEST_F(Mutacoes, NFeOnly) {
    // The fixtures' moment of issue, a minute before the clock. Exit dates are measured from it:
    // one hour earlier gives 506, and 31 days earlier gives 505 as well.
    const TDateTime emissao = EncodeDateTime(2026, 12, 21, 10, 30, 15);
    Rodar({
        {"exit 31 days ahead",
         kNFe,
         [emissao](TNFe& d, auto&) { d.Ide.dSaiEnt = IncDay(emissao, 31); },
         {504}},
        {"exit 31 days back",
         kNFe,
         [emissao](TNFe& d, auto&) { d.Ide.dSaiEnt = IncDay(emissao, -31); },
         {505, 506}},
        {"exit before issue",
         kNFe,
         [emissao](TNFe& d, auto&) { d.Ide.dSaiEnt = IncHour(emissao, -1); },
         {506}},
        {"NFC-e DANFE", kNFe, [](TNFe& d, auto&) { d.Ide.tpImp = TpcnTipoImpressao::tiNFCe; }, {710}},
        {"offline contingency",
         kNFe,
         [](TNFe& d, auto&) {
             // The justification is present and the key rebuilt, so only 711 remains, the rule
             // against offline contingency for an NF-e.
             d.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
             d.Ide.xJust = "Falha de comunicação com a SEFAZ";
             Chavear(d);
         },
         {711}},
        {"complementary without reference",
         kNFe,
         [](TNFe& d, auto&) { d.Ide.finNFe = TpcnFinalidadeNFe::fnComplementar; },
         {254}},
        {"complementary with two references",
         kNFe,
         [](TNFe& d, auto&) {
             // Exactly one reference is wanted for this purpose: none gives 254, two give 255.
             d.Ide.finNFe = TpcnFinalidadeNFe::fnComplementar;
             d.Ide.NFref.Add();
             d.Ide.NFref.Add();
         },
         {255}},
        {"complementary of another issuer and UF",
         kNFe,
         [](TNFe& d, auto&) {
             // The referenced paper note names another CNPJ and UF 33 against the issuer's 35.
             // Both differences are reported, 269 and 678.
             d.Ide.finNFe = TpcnFinalidadeNFe::fnComplementar;
             TRefNF& r = d.Ide.NFref.Add().RefNF;
             r.CNPJ = "11222333000181";
             r.nNF = 5;
             r.cUF = 33;
         },
         {269, 678}},
        {"complementary of the issuer",
         kNFe,
         [](TNFe& d, auto&) {
             // The same reference with the issuer's own CNPJ and UF passes, which shows that the
             // two codes above come from those fields.
             d.Ide.finNFe = TpcnFinalidadeNFe::fnComplementar;
             TRefNF& r = d.Ide.NFref.Add().RefNF;
             r.CNPJ = d.Emit.CNPJCPF;
             r.nNF = 5;
             r.cUF = 35;
         },
         {}},
        {"return without reference",
         kNFe,
         [](TNFe& d, auto&) { d.Ide.finNFe = TpcnFinalidadeNFe::fnDevolucao; },
         {321, 871}},
        {"home delivery",
         kNFe,
         [](TNFe& d, auto&) { d.Ide.indPres = TpcnPresencaComprador::pcEntregaDomicilio; },
         {794}},
        {"recipient CPF", kNFe, [](TNFe& d, auto&) { d.Dest.CNPJCPF = "123.456.789-01"; }, {237}},
        {"no recipient document", kNFe, [](TNFe& d, auto&) { d.Dest.CNPJCPF = " "; }, {721}},
        {"internal, foreigner, not final",
         kNFe,
         [](TNFe& d, auto&) {
             // The operation is internal and the fixture's recipient is not a final consumer, so
             // the foreign identification is what brings 723.
             d.Ide.idDest = TpcnDestinoOperacao::doInterna;
             d.Dest.idEstrangeiro = "AB123";
         },
         {723}},
        {"no recipient name", kNFe, [](TNFe& d, auto&) { d.Dest.xNome = " "; }, {724}},
        {"no recipient street", kNFe, [](TNFe& d, auto&) { d.Dest.EnderDest.xLgr = ""; }, {726}},
        {"interstate abroad", kNFe, [](TNFe& d, auto&) { d.Dest.EnderDest.UF = "EX"; }, {509, 771}},
        {"interstate abroad at 9999999",
         kNFe,
         [](TNFe& d, auto&) {
             // The special municipality code removes 509. What is left is 771, against an
             // interstate operation with a recipient abroad.
             d.Dest.EnderDest.UF = "EX";
             d.Dest.EnderDest.cMun = 9999999;
         },
         {771}},
        {"export to RJ", kNFe, [](TNFe& d, auto&) { d.Ide.idDest = TpcnDestinoOperacao::doExterior; }, {727}},
        {"export to a taxpayer",
         kNFe,
         [](TNFe& d, auto&) {
             // UF and municipality are made right for an export, which keeps 727 and 509 away, so
             // that only the recipient's tax status is at fault.
             d.Ide.idDest = TpcnDestinoOperacao::doExterior;
             d.Dest.EnderDest.UF = "EX";
             d.Dest.EnderDest.cMun = 9999999;
             d.Dest.indIEDest = TpcnindIEDest::inIsento;
         },
         {790}},
        {"internal to RJ on line",
         kNFe,
         [](TNFe& d, auto&) {
             d.Ide.idDest = TpcnDestinoOperacao::doInterna;
             d.Ide.indPres = TpcnPresencaComprador::pcInternet;
         },
         {773}},
        {"no payment", kNFe, [](TNFe& d, auto&) { d.pag.Clear(); }, {769}},
        {"payment in layout 3.10", kNFe, [](TNFe& d, auto&) { d.infNFe.Versao = 3.1; }, {768}},
        {"present outside without reference",
         kNFe,
         [](TNFe& d, auto&) { d.Ide.indPres = TpcnPresencaComprador::pcPresencialForaEstabelecimento; },
         {864}},
        {"interstate vehicle", kNFe, [](TNFe& d, auto&) { d.Transp.veicTransp.placa = "ABC1D23"; }, {868}},
        {"invoice discount above original",
         kNFe,
         [](TNFe& d, auto&) {
             // The discount of 2 is above the original 1, and the net value 0 is not their
             // difference of -1 either, so two codes appear.
             d.Cobr.Fat = {"1", C("1"), C("2"), C("0")};
         },
         {895, 896}},
        {"invoice above the total",
         kNFe,
         [](TNFe& d, auto&) {
             // The invoice agrees with itself, 5 - 0 = 5, but exceeds the note's total of 3.
             d.Cobr.Fat = {"1", C("5"), C("0"), C("5")};
         },
         {897}},
        {"instalments short of the invoice",
         kNFe,
         [emissao](TNFe& d, auto&) {
             // The net invoice value of 3 matches the total, but the one instalment adds up to
             // only 1.
             d.Cobr.Fat = {"1", C("3"), C("0"), C("3")};
             d.Cobr.Dup.Add() = {"001", IncDay(DateOf(emissao), 30), C("1")};
         },
         {872}},
        {"instalments interleave",
         kNFe,
         [emissao](TNFe& d, auto&) {
             // All messages of one instalment come before those of the next. The first has no
             // number (857) and falls due before the issue; the second is numbered and falls due a
             // day earlier still. The pair 894 and 867 therefore appears twice, with 857 once in
             // front.
             d.Cobr.Dup.Add() = {"", IncDay(DateOf(emissao), -1), C("1")};
             d.Cobr.Dup.Add() = {"002", IncDay(DateOf(emissao), -2), C("1")};
         },
         {857, 894, 867, 894, 867}},
        {"instalments falling back in time",
         kNFe,
         [emissao](TNFe& d, auto&) {
             // Of 30, 20, 10 and 40 days, the second and third fall before the date preceding them
             // and give one 867 each; 40 is later again and gives none. Four times 0.75 makes 3,
             // so the sum matches the total.
             for (int dias : {30, 20, 10, 40})
                 d.Cobr.Dup.Add() = {"00" + std::to_string(dias), IncDay(DateOf(emissao), dias), C("0.75")};
         },
         {867, 867}},
        {"first instalment on the day of issue",
         kNFe,
         [emissao](TNFe& d, auto&) {
             // DateOf gives midnight, which is earlier than the issue at 10:30:15, yet it passes:
             // due dates are compared by day.
             d.Cobr.Dup.Add() = {"001", DateOf(emissao), C("3")};
         },
         {}},
    });
}

// An authorised entry is judged by what it holds: 14 digits as a CNPJ with code 323, while the
// shorter and the empty ones here get the CPF code 325.
TEST_F(Mutacoes, AuthorisedDownloaders) {
    Rodar({
        {"empty", kNFe, [](TNFe& d, auto&) { d.autXML.Add(); }, {325}},
        {"bad CPF", kNFe, [](TNFe& d, auto&) { d.autXML.Add().CNPJCPF = "12345678901"; }, {325}},
        {"bad CNPJ", kNFe, [](TNFe& d, auto&) { d.autXML.Add().CNPJCPF = "12345678000196"; }, {323}},
        {"one message each",
         kNFe,
         [](TNFe& d, auto&) {
             // Two good entries stand among two bad ones. The codes come in the order of the
             // entries and the good ones add none.
             d.autXML.Add().CNPJCPF = "12345678909";
             d.autXML.Add().CNPJCPF = "1";
             d.autXML.Add().CNPJCPF = "04252011000110";
             d.autXML.Add().CNPJCPF = "04252011000111";
         },
         {325, 323}},
    });
}

TEST_F(Mutacoes, Items) {
    const TDateTime emissao = EncodeDateTime(2026, 12, 21, 10, 30, 15);
    // Turns the first item into a valid LPG item and returns its fuel data, so that a row can
    // spoil one field. The shares are 60 and 40, exactly 100; the row that adds 0.0001 to them
    // gets 855, so no tolerance is allowed.
    auto glp = [](TNFe& d) -> TComb& {
        TComb& c = d.Det[0].Prod.comb;
        c.cProdANP = 210203001;
        c.vPart = C("1");
        c.pGLP = C("60");
        c.pGNn = C("40");
        d.Det[0].Prod.uTrib = "kg";
        return c;
    };
    Rodar({
        {"short NCM", kNFCe, [](TNFe& d, auto&) { d.Det[0].Prod.NCM = "2202"; }, {777}},
        {"CFOP 510", kNFCe, [](TNFe& d, auto&) { d.Det[0].Prod.DefinirCFOP("510"); }, {}},
        {"CFOP 5949", kNFCe, [](TNFe& d, auto&) { d.Det[0].Prod.DefinirCFOP("5949"); }, {725}},
        {"empty CFOP", kNFCe, [](TNFe& d, auto&) { d.Det[0].Prod.DefinirCFOP(""); }, {725}},
        {"CFOP 5949 on an NF-e", kNFe, [](TNFe& d, auto&) { d.Det[0].Prod.DefinirCFOP("5949"); }, {}},
        {"item outside the total",
         kNFCe,
         [](TNFe& d, auto&) { d.Det[0].Prod.IndTot = TpcnIndicadorTotal::itNaoSomaTotalNFe; },
         {774, 564, 610}},
        {"vehicle", kNFCe, [](TNFe& d, auto&) { d.Det[0].Prod.veicProd.chassi = "9BW"; }, {736}},
        {"medicine", kNFCe, [](TNFe& d, auto&) { d.Det[0].Prod.med.Add(); }, {737}},
        {"weapon", kNFCe, [](TNFe& d, auto&) { d.Det[0].Prod.arma.Add(); }, {738}},
        {"RECOPI", kNFCe, [](TNFe& d, auto&) { d.Det[0].Prod.nRECOPI = "1"; }, {348}},
        {"CST 50", kNFCe, [](TNFe& d, auto&) { d.Det[0].Imposto.ICMS.CST = TpcnCSTIcms::cst50; }, {766}},
        {"CST 51", kNFCe, [](TNFe& d, auto&) { d.Det[0].Imposto.ICMS.CST = TpcnCSTIcms::cst51; }, {740}},
        {"CST Part90",
         kNFCe,
         [](TNFe& d, auto&) { d.Det[0].Imposto.ICMS.CST = TpcnCSTIcms::cstPart90; },
         {741}},
        {"IPI", kNFCe, [](TNFe& d, auto&) { d.Det[0].Imposto.IPI.cEnq = "999"; }, {742}},
        {"import CFOP", kNFCe, [](TNFe& d, auto&) { d.Det[0].Prod.DefinirCFOP("3102"); }, {725, 743}},
        {"PIS-ST", kNFCe, [](TNFe& d, auto&) { d.Det[0].Imposto.PISST.pPis = C("1"); }, {746}},
        {"COFINS-ST", kNFCe, [](TNFe& d, auto&) { d.Det[0].Imposto.COFINSST.qBCProd = C("1"); }, {749}},
        {"LPG", kNFe, [glp](TNFe& d, auto&) { glp(d); }, {}},
        {"LPG without departure value", kNFe, [glp](TNFe& d, auto&) { glp(d).vPart = Currency(); }, {856}},
        {"LPG on an NFC-e without departure value",
         kNFCe,
         [glp](TNFe& d, auto&) { glp(d).vPart = Currency(); },
         {}},
        {"LPG in litres",
         kNFe,
         [glp](TNFe& d, auto&) {
             // The helper sets the unit to kilograms, so the change to litres must follow it.
             glp(d);
             d.Det[0].Prod.uTrib = "L";
         },
         {854}},
        {"LPG shares", kNFe, [glp](TNFe& d, auto&) { glp(d).pGNi = C("0.0001"); }, {855}},
        {"LPG shares on another fuel", kNFe, [](TNFe& d, auto&) { d.Det[0].Prod.comb.pGNi = C("1"); }, {461}},
        {"SUFRAMA relief",
         kNFe,
         [](TNFe& d, auto&) { d.Det[0].Imposto.ICMS.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiSuframa; },
         {625}},
        {"service list item",
         kNFe,
         [](TNFe& d, auto&) { d.Det[0].Imposto.ISSQN.cListServ = "14.01"; },
         {530}},
        {"service municipality",
         kNFe,
         [](TNFe& d, auto&) { d.Det[0].Imposto.ISSQN.cMunFG = 3550309; },
         {530, 287}},
        {"service with municipal registration",
         kNFe,
         [](TNFe& d, auto&) {
             // With a municipal registration and a valid municipality the service passes; the two
             // rows before lack the registration and get 530.
             d.Emit.IM = "123";
             d.Det[0].Imposto.ISSQN.cMunFG = 3550308;
         },
         {}},
        {"bad GTIN", kNFe, [](TNFe& d, auto&) { d.Det[0].Prod.cEAN = "7891000100104"; }, {611, 882, 885}},
        {"GTIN with a bad prefix",
         kNFe,
         [](TNFe& d, auto&) {
             // The check digit is right: 1 + 3 x 5 = 16, and 4 more make 20. So 611 stays quiet
             // and only the prefix is refused. The taxable GTIN is filled to avoid 885.
             d.Det[0].Prod.cEAN = "1500000000004";
             d.Det[0].Prod.cEANTrib = "7891000100103";
         },
         {882}},
        {"bad taxable GTIN",
         kNFe,
         [](TNFe& d, auto&) {
             // The commercial GTIN is valid, so both codes belong to the taxable one.
             d.Det[0].Prod.cEAN = "7891000100103";
             d.Det[0].Prod.cEANTrib = "7891000100104";
         },
         {612, 884}},
        {"taxable GTIN alone", kNFe, [](TNFe& d, auto&) { d.Det[0].Prod.cEANTrib = "7891000100103"; }, {886}},
        {"no GTIN", kNFe, [](TNFe& d, auto&) { d.Det[0].Prod.cEAN = " "; }, {889}},
        {"GTIN rules before 4.00",
         kNFe,
         [](TNFe& d, auto&) {
             // Payments have to go as well, because on an NF-e they give 768 in layout 3.10. The
             // empty GTIN would give 889 in 4.00.
             d.infNFe.Versao = 3.1;
             d.pag.Clear();
             d.Det[0].Prod.cEAN = "";
         },
         {}},
        {"small scale without maker",
         kNFe,
         [](TNFe& d, auto&) { d.Det[0].Prod.indEscala = TpcnIndEscala::ieNaoRelevante; },
         {879}},
        {"maker CNPJ", kNFe, [](TNFe& d, auto&) { d.Det[0].Prod.CNPJFab = "04252011000111"; }, {489}},
        {"lot made after issue and after expiry",
         kNFe,
         [emissao](TNFe& d, auto&) {
             // The first lot is made one second after the issue and expires one second before it
             // was made, breaking both date rules. The second is made at the very moment of issue,
             // which is still allowed.
             TrastroCollectionItem& l = d.Det[0].Prod.rastro.Add();
             l.dFab = IncSecond(emissao, 1);
             l.dVal = emissao;
             TrastroCollectionItem& bom = d.Det[0].Prod.rastro.Add();
             bom.dFab = emissao;
             bom.dVal = IncDay(emissao, 1);
         },
         {877, 870}},
        {"medicine without lot",
         kNFe,
         [](TNFe& d, auto&) {
             // The missing lot is reported for each medicine entry, not once for the item.
             d.Det[0].Prod.med.Add().cProdANVISA = "1234567890123";
             d.Det[0].Prod.med.Add().cProdANVISA = "1234567890124";
         },
         {873, 873}},
        {"medicine with lot",
         kNFe,
         [emissao](TNFe& d, auto&) {
             d.Det[0].Prod.med.Add().cProdANVISA = "1234567890123";
             d.Det[0].Prod.rastro.Add() = {"L1", C("1"), DateOf(emissao), IncDay(emissao, 300), ""};
         },
         {}},
    });
}

TEST_F(Regras, ItemMessagesCarryThePositionFromOne) {
    NotaFiscal& n = NFe();
    TNFe& d = n.NFe();
    AdicionarItem(d);
    d.Det[0].Prod.cEAN = "";
    d.Det[1].Prod.cEAN = "";
    // Two items of 3.00 make 6.00. Products, note total and payment all have to follow, or the
    // totals rules would add their own messages to the exact text below.
    d.Total.ICMSTot.vProd = C("6");
    d.Total.ICMSTot.vNF = C("6");
    d.pag[0].vPag = C("6");
    EXPECT_FALSE(n.ValidarRegrasdeNegocios());
    EXPECT_EQ(n.ErroRegrasdeNegocios(),
              "Erro(s) nas Regras de negócios da nota: 123\r\n"
              "889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem:1]\r\n"
              "889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem:2]\r\n");
    // Now each item breaks several rules. The text searched for runs from item 1 into item 2,
    // which proves that one item's messages are finished before the next item's begin.
    d.Det[0].Prod.cEAN = "7891000100104";
    d.Det[1].Prod.cEAN = "7891000100104";
    EXPECT_FALSE(n.ValidarRegrasdeNegocios());
    EXPECT_NE(n.ErroRegrasdeNegocios().find(
                  "\r\n611-Rejeição: GTIN (cEAN) inválido [nItem:1]\r\n"
                  "882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem:1]\r\n"
                  "885-Rejeição: GTIN informado, mas não informado o GTIN da unidade "
                  "tributável [nItem:1]\r\n611-Rejeição: GTIN (cEAN) inválido [nItem:2]\r\n"),
              std::string::npos)
        << n.ErroRegrasdeNegocios();
}

TEST_F(Mutacoes, ICMSAgainstBaseAndRate) {
    // Sets base, rate and tax on the item and copies base and tax into the totals, so that 531 and
    // 532 stay quiet and only the calculation is judged. It also sets CST 00, so a row that needs
    // another CST must set it afterwards.
    auto icms = [](TNFe& d, const char* vICMS) {
        TICMS& c = d.Det[0].Imposto.ICMS;
        c.CST = TpcnCSTIcms::cst00;
        c.vBC = C("33.33");
        // The tolerance is 0.01 against the unrounded product. 5.8427 is 0.00995 above it and
        // passes; 5.8428 is 0.01005 above and 5.8227 is 0.01005 below, and both give 528. Rounding
        // the product to 5.8328 first would let 5.8428 through.
        c.pICMS = C("17.5");  // 5.83275 exactly
        c.vICMS = C(vICMS);
        d.Total.ICMSTot.vBC = c.vBC;
        d.Total.ICMSTot.vICMS = c.vICMS;
    };
    Rodar({
        {"rounded", kNFe, [icms](TNFe& d, auto&) { icms(d, "5.83"); }, {}},
        {"one cent up, within the tolerance", kNFe, [icms](TNFe& d, auto&) { icms(d, "5.8427"); }, {}},
        {"just past the tolerance", kNFe, [icms](TNFe& d, auto&) { icms(d, "5.8428"); }, {528}},
        {"just past the tolerance below", kNFe, [icms](TNFe& d, auto&) { icms(d, "5.8227"); }, {528}},
        {"CST 20 checked",
         kNFe,
         [icms](TNFe& d, auto&) {
             // A tax of 1 is far from 5.83, so CST 20 is checked here, whereas the same figures
             // under CST 40 below bring no message.
             icms(d, "1");
             d.Det[0].Imposto.ICMS.CST = TpcnCSTIcms::cst20;
         },
         {528}},
        {"CST 40 not",
         kNFe,
         [icms](TNFe& d, auto&) {
             icms(d, "1");
             d.Det[0].Imposto.ICMS.CST = TpcnCSTIcms::cst40;
         },
         {}},
        {"complementary not",
         kNFe,
         [icms](TNFe& d, auto&) {
             // The reference keeps 254 away, so the empty result shows that a complementary note
             // skips the calculation.
             icms(d, "1");
             d.Ide.finNFe = TpcnFinalidadeNFe::fnComplementar;
             d.Ide.NFref.Add().refNFe = std::string(44, '1');
         },
         {}},
    });
}

// The fixture has one item of 3.00. The simple rows move one total, or one item value, away from
// the other, and an item value that counts towards the note, such as freight, brings 610 as well.
TEST_F(Mutacoes, Totals) {
    Rodar({
        {"BC", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vBC = C("0.01"); }, {531}},
        {"ICMS", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vICMS = C("0.01"); }, {532}},
        {"relief", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vICMSDeson = C("0.01"); }, {795}},
        {"BC ST", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vBCST = C("0.01"); }, {533}},
        {"ST", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vST = C("0.01"); }, {534}},
        {"products", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vProd = C("3.0001"); }, {564}},
        {"freight on the item", kNFe, [](TNFe& d, auto&) { d.Det[0].Prod.vFrete = C("1"); }, {535, 610}},
        {"insurance", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vSeg = C("1"); }, {536}},
        {"discount", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vDesc = C("1"); }, {537}},
        {"II", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vII = C("1"); }, {601}},
        {"IPI", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vIPI = C("1"); }, {538}},
        {"PIS", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vPIS = C("1"); }, {602}},
        {"COFINS", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vCOFINS = C("1"); }, {603}},
        {"other", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vOutro = C("1"); }, {604}},
        {"FCP", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vFCP = C("1"); }, {861}},
        {"FCP ST", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vFCPST = C("1"); }, {862}},
        {"FCP ST on an NFC-e", kNFCe, [](TNFe& d, auto&) { d.Total.ICMSTot.vFCPST = C("1"); }, {}},
        {"FCP ST withheld", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vFCPSTRet = C("1"); }, {859}},
        {"returned IPI", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vIPIDevol = C("1"); }, {863}},
        {"total", kNFe, [](TNFe& d, auto&) { d.Total.ICMSTot.vNF = C("3.01"); }, {610}},
        {"approximate taxes", kNFe, [](TNFe& d, auto&) { d.Det[0].Imposto.vTotTrib = C("0.5"); }, {685}},
        {"total with the relief added back",
         kNFe,
         [](TNFe& d, auto&) {
             // The total stays at 3 although a relief of 1 is given: a total that does not deduct
             // the relief is accepted.
             d.Det[0].Imposto.ICMS.vICMSDeson = C("1");
             d.Total.ICMSTot.vICMSDeson = C("1");
         },
         {}},
        {"total without the relief",
         kNFe,
         [](TNFe& d, auto&) {
             d.Det[0].Imposto.ICMS.vICMSDeson = C("1");
             d.Total.ICMSTot.vICMSDeson = C("1");
             // The other accepted form deducts it: 3 - 1 = 2. The payment follows the total, so
             // that no payment rule steps in.
             d.Total.ICMSTot.vNF = C("2");
             d.pag[0].vPag = C("2");
         },
         {}},
        {"total off by the relief twice",
         kNFe,
         [](TNFe& d, auto&) {
             d.Det[0].Imposto.ICMS.vICMSDeson = C("1");
             d.Total.ICMSTot.vICMSDeson = C("1");
             // 1 is neither 3 nor 3 - 1 = 2, so neither form fits and 610 appears.
             d.Total.ICMSTot.vNF = C("1");
             d.pag[0].vPag = C("1");
         },
         {610}},
        {"import item skips the total",
         kNFe,
         [](TNFe& d, auto&) {
             // The total of 5 does not match the item of 3, yet no 610 comes, because the import
             // CFOP exempts the note from that sum.
             d.Det[0].Prod.DefinirCFOP("3102");
             d.Total.ICMSTot.vNF = C("5");
             d.pag[0].vPag = C("5");
         },
         {}},
        {"NCM 00 leaves the product out", kNFe, [](TNFe& d, auto&) { d.Det[0].Prod.NCM = "00"; }, {564, 610}},
        {"NCM 00 in an adjustment",
         kNFe,
         [](TNFe& d, auto&) {
             // NCM 00 normally takes the item out of the product sum, giving 564 and 610 in the
             // row before. In an adjustment the item counts again and the totals fit.
             d.Det[0].Prod.NCM = "00";
             d.Ide.finNFe = TpcnFinalidadeNFe::fnAjuste;
         },
         {}},
        {"ST in the total",
         kNFe,
         [](TNFe& d, auto&) {
             // Item and total agree on the tax, so 534 is quiet, but the note should then come to
             // 3 + 1 = 4 and still says 3.
             d.Det[0].Imposto.ICMS.vICMSST = C("1");
             d.Total.ICMSTot.vST = C("1");
         },
         {610}},
        {"direct billing leaves ST out",
         kNFe,
         [](TNFe& d, auto&) {
             // The same amounts as above pass here, as direct billing leaves the substitution tax
             // out and the sum stays at 3.
             d.Det[0].Imposto.ICMS.vICMSST = C("1");
             d.Total.ICMSTot.vST = C("1");
             d.Det[0].Prod.veicProd.tpOP = TpcnTipoOperacao::toFaturamentoDireto;
         },
         {}},
        {"interstate to the issuer's UF", kNFe, [](TNFe& d, auto&) { d.Dest.EnderDest.UF = "SP"; }, {772}},
        {"interstate to the issuer itself",
         kNFe,
         [](TNFe& d, auto&) {
             // An interstate operation within the issuer's own UF gives 772, unless the recipient
             // is the issuer itself.
             d.Dest.EnderDest.UF = "SP";
             d.Dest.CNPJCPF = d.Emit.CNPJCPF;
         },
         {}},
        {"interstate fuel consumed elsewhere",
         kNFe,
         [](TNFe& d, auto&) {
             // The fuel is consumed in another UF, which makes an interstate operation acceptable
             // with a recipient in the issuer's UF.
             d.Dest.EnderDest.UF = "SP";
             d.Det[0].Prod.comb.UFcons = "RJ";
         },
         {}},
    });
}

// The note comes to 3.00. Payments above it need a matching change, while a shortfall is refused
// on an NFC-e (865) and accepted on an NF-e.
TEST_F(Mutacoes, Payments) {
    Rodar({
        {"overpaid without change", kNFe, [](TNFe& d, auto&) { d.pag[0].vPag = C("5"); }, {866}},
        {"overpaid with the right change",
         kNFe,
         [](TNFe& d, auto&) {
             // The change is exactly the surplus: 5 - 3 = 2. A change of 1 in the next row gives
             // 869.
             d.pag[0].vPag = C("5");
             d.pag.vTroco = C("2");
         },
         {}},
        {"overpaid with the wrong change",
         kNFe,
         [](TNFe& d, auto&) {
             d.pag[0].vPag = C("5");
             d.pag.vTroco = C("1");
         },
         {869}},
        {"NFC-e underpaid", kNFCe, [](TNFe& d, auto&) { d.pag[0].vPag = C("2.99"); }, {865}},
        {"NF-e underpaid", kNFe, [](TNFe& d, auto&) { d.pag[0].vPag = C("2.99"); }, {}},
        {"NFC-e without payment means",
         kNFCe,
         [](TNFe& d, auto&) {
             // Two entries of 1.50 make up the total and keep 865 away. Both lack a means of
             // payment, yet 899 is reported once for the note.
             d.pag[0].tPag = TpcnFormaPagamento::fpSemPagamento;
             d.pag[0].vPag = C("1.5");
             TpagCollectionItem& p = d.pag.Add();
             p.tPag = TpcnFormaPagamento::fpSemPagamento;
             p.vPag = C("1.5");
         },
         {899}},
        {"NFC-e of 3.10 underpaid",
         kNFCe,
         [](TNFe& d, auto&) {
             // In layout 3.10 the same shortfall of one cent has its own code, 767 instead of 865.
             d.infNFe.Versao = 3.1;
             d.pag[0].vPag = C("2.99");
         },
         {767}},
        {"return paid",
         kNFe,
         [](TNFe& d, auto&) {
             // Of three payments on a return, the one marked as without payment is accepted; the
             // fixture's own and the cash one give 871 each. The reference keeps 321 away.
             d.Ide.finNFe = TpcnFinalidadeNFe::fnDevolucao;
             d.Ide.NFref.Add().refNFe = std::string(44, '1');
             d.pag.Add().tPag = TpcnFormaPagamento::fpSemPagamento;
             d.pag.Add().tPag = TpcnFormaPagamento::fpDinheiro;
         },
         {871, 871}},
        {"adjustment gets no payment rule",
         kNFe,
         [](TNFe& d, auto&) {
             // Overpaid without change, which would give 866 on an ordinary note.
             d.Ide.finNFe = TpcnFinalidadeNFe::fnAjuste;
             d.pag[0].vPag = C("5");
         },
         {}},
    });
}

// --- the clock ---------------------------------------------------------------

TEST_F(Regras, DatesRunFromOneReadingOfTheClock) {
    NotaFiscal& n = NFCe();
    TNFe& d = n.NFe();
    const TDateTime agora = EncodeDateTime(2026, 12, 21, 10, 31, 15);
    struct Caso {
        TDateTime dEmi;
        std::vector<int> codigos;
    };
    // The reading is 10:31:15, so issue times from 10:26:15 to 10:36:15 pass, both ends included.
    // One millisecond before gives 704, and one second after gives 703.
    const Caso casos[] = {
        {IncMinute(agora, -5), {}},                         // 704 boundary: exactly five minutes
        {IncMilliSecond(IncMinute(agora, -5), -1), {704}},  // a moment earlier
        {IncMinute(agora, 4), {}},                          // ahead, within the reception moment
        {IncSecond(agora, 300), {}},
        {IncSecond(agora, 301), {703}},
    };
    for (const Caso& c : casos) {
        d.Ide.dEmi = c.dEmi;
        Chavear(d);
        EXPECT_EQ(Verificar(n), c.codigos) << FormatDateTime("hh:nn:ss.zzz", c.dEmi);
    }

    // A time written with another offset is the instant it names: the
    // check moment is 13:31:15 UTC.
    struct CasoFuso {
        TDateTime dEmi;
        int offset;
        std::vector<int> codigos;
    };
    // In UTC the first three all name 13:31:15, for instance 11:31:15 at -02:00, and pass. The
    // fourth is 13:41:15, ten minutes ahead; the last is 13:21:15, ten minutes behind. Comparing
    // the written times alone would refuse the first three.
    const CasoFuso fusos[] = {
        {EncodeDateTime(2026, 12, 21, 11, 31, 15), -120, {}},
        {EncodeDateTime(2026, 12, 21, 9, 31, 15), -240, {}},
        {EncodeDateTime(2026, 12, 21, 14, 31, 15), 60, {}},
        {EncodeDateTime(2026, 12, 21, 9, 41, 15), -240, {703}},
        {EncodeDateTime(2026, 12, 21, 11, 21, 15), -120, {704}},
    };
    for (const CasoFuso& c : fusos) {
        d.Ide.dEmi = c.dEmi;
        d.Ide.dEmiOffsetMinutos = c.offset;
        Chavear(d);
        EXPECT_EQ(Verificar(n), c.codigos) << DateTimeToIso8601(c.dEmi, c.offset);
    }
    // Without an offset of its own, the issue time is read again in the clock's local time, as the
    // steps below need.
    d.Ide.dEmiOffsetMinutos.reset();

    // Offline contingency in SP: 712, not 704.
    d.Ide.dEmi = IncHour(agora, -2);
    d.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
    d.Ide.xJust = "Falha de comunicação com a SEFAZ";
    // Contingency and issue share one moment here and below, so the dates do not contradict each
    // other.
    d.Ide.dhCont = IncHour(agora, -2);
    Chavear(d);
    EXPECT_EQ(Verificar(n), std::vector<int>{712});
    d.Emit.EnderEmit.UF = "sp";  // exact comparison
    const std::vector<int> minusculas = Verificar(n);
    // Only 712 is counted, because the lower-case UF may set off other rules whose codes do not
    // matter here.
    EXPECT_EQ(std::count(minusculas.begin(), minusculas.end(), 712), 0);
    d.Emit.EnderEmit.UF = "SP";

    // Contingency and issue more than 30 days before the reception moment.
    d.Ide.dhCont = IncDay(IncSecond(agora, 300), -30);  // exactly 30 days before the reception
    d.Ide.dEmi = d.Ide.dhCont;
    // The issue moves from December to November, and the key holds year and month, so it has to be
    // rebuilt.
    Chavear(d);
    EXPECT_EQ(Verificar(n), std::vector<int>{712});
    // One millisecond beyond the 30 days is enough for both lateness rules, 228 for the issue and
    // 569 for the contingency.
    d.Ide.dhCont = IncMilliSecond(d.Ide.dhCont, -1);
    d.Ide.dEmi = d.Ide.dhCont;
    Chavear(d);
    EXPECT_EQ(Verificar(n), (std::vector<int>{228, 569, 712}));
    EXPECT_NE(
        n.ErroRegrasdeNegocios().find("\r\n569-Rejeição: Data de entrada em contingência muito atrasada\r\n"),
        std::string::npos);

    // The clock moves: the same document is judged from the new reading.
    relogio_.Definir(IncDay(agora, -30));
    EXPECT_EQ(Verificar(n), std::vector<int>{712});
}

}  // namespace
}  // namespace pdv
