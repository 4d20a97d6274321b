// The CF-e receipt as the POS printer prints it: whole receipts decoded by
// the independent ESC/POS decoder against hand-checked transcripts at 48 and
// 42 columns, the lines that depend on the document and the settings, the
// barcode and QR data, document text that looks like tags, one write per
// copy, the SAT component's print call, and the MF-e's tag-free text.
#include "printing/viva_sat_extrato_escpos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "platform/arquivos.h"
#include "platform/texto.h"
#include "printing/pos_printer.h"
#include "sat/viva_sat.h"
#include "sat/viva_sat_erro.h"
#include "tests/printing/danfce_teste.h"
#include "tests/printing/device_teste.h"
#include "tests/support/escpos_sim.h"
#include "tests/support/mensagem_teste.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using namespace pdv::test;

// The sale's 44-digit access key. The six digits 001234 inside it are the number that the receipts
// print as "Extrato No. 001234", and its 22-digit halves are 3526121122233300018159 and
// 9000040190012345678903.
const char* const kChave = "35261211222333000181599000040190012345678903";
// The cancellation's own key, the same as the sale's up to the document number 001235, so a test
// can tell which of the two documents a barcode or heading came from.
const char* const kChaveCanc = "35261211222333000181599000040190012351112224";

// PDV_PRINTING_TEST_DATA is a directory supplied by the build, so the sample files are found
// whatever the working directory is.
std::string Dados(const std::string& nome) {
    return ReadFile(std::filesystem::path(PDV_PRINTING_TEST_DATA) / nome);
}

// Every suite here is an alias of this fixture: the aliases only give the tests separate suite
// names. Google Test builds a new object for each test, so a setting changed in one test does not
// reach the next. Within a single test, changes to the receipt and printer do persist.
class SatExtratoTeste : public ReciboTeste {
  protected:
    SatExtratoTeste() {
        // The link has to come before any print call; without it printing throws "Componente
        // PosPrinter não associado", as the last test checks.
        extrato_.DefinirPosPrinter(&impressora_);
        extrato_.Site = "www.exemplo.com.br";
        cfe_.SetXMLString(Dados("cfe_extrato.xml"));
        canc_.SetXMLString(Dados("canc_extrato.xml"));
    }

    TVIVaSATExtratoESCPOS extrato_;
    pcnCFe::TCFe cfe_;
    pcnCFeCanc::TCFeCanc canc_;
};

// Matches a whole line, padding included, so an expected text also fixes the column layout.
bool TemLinha(const std::vector<std::string>& linhas, const std::string& linha) {
    return std::find(linhas.begin(), linhas.end(), linha) != linhas.end();
}

// Matches a fragment anywhere in a line. It serves the "must not appear" checks, where an exact
// comparison would pass merely because the surrounding text differed.
bool Contem(const std::vector<std::string>& linhas, const std::string& trecho) {
    return std::any_of(linhas.begin(), linhas.end(),
                       [&](const std::string& l) { return l.find(trecho) != std::string::npos; });
}

// The data of each barcode of a transcript.
std::vector<std::string> Barras(const std::string& t) {
    std::vector<std::string> r;
    for (const std::string& l : LinhasDoComando(t, "CODIGO_BARRAS")) r.push_back(ValorCitado(l, "dados="));
    return r;
}

// Returns the QR contents in print order, so comparing the vector checks both how many there are
// and their sequence.
std::vector<std::string> QRCodes(const std::string& t) {
    std::vector<std::string> r;
    for (const std::string& l : LinhasDoComando(t, "QRCODE")) r.push_back(ValorCitado(l, "dados="));
    return r;
}

using SatExtratoTranscricao = SatExtratoTeste;

// Each print is followed by a Transcricao() call, which yields only what was printed since the
// previous call. Skipping one would mix two receipts in the next comparison.
TEST_F(SatExtratoTranscricao, WholeReceiptsMatchTheirHandCheckedTranscripts) {
    for (const int colunas : {48, 42}) {
        SCOPED_TRACE(colunas);
        impressora_.ColunasFonteNormal = colunas;
        // The column count selects the expected file, for example "satextrato_resumido_42.txt" for
        // the short receipt at 42 columns.
        const std::string sufixo = "_" + std::to_string(colunas) + ".txt";
        extrato_.ImprimirExtrato(&cfe_);
        ConferirTranscricao(Transcricao(), "satextrato_completo" + sufixo);
        extrato_.ImprimirExtratoResumido(&cfe_);
        ConferirTranscricao(Transcricao(), "satextrato_resumido" + sufixo);
        extrato_.ImprimirExtratoCancelamento(&cfe_, &canc_);
        ConferirTranscricao(Transcricao(), "satextrato_cancelamento" + sufixo);
    }

    // Homologation, two-line items, EAN codes, no consumer document.
    impressora_.ColunasFonteNormal = 48;
    // Changing a copy keeps the fixture's document as loaded. The two flags set on extrato_ below
    // are not restored, so this block has to stay after the loop.
    pcnCFe::TCFe cfe = cfe_;
    cfe.ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    cfe.Dest.CNPJCPF.clear();
    extrato_.ImprimeEmUmaLinha = false;
    extrato_.UsaCodigoEanImpressao = true;
    extrato_.ImprimirExtrato(&cfe);
    ConferirTranscricao(Transcricao(), "satextrato_homologacao_48.txt");
}

TEST_F(SatExtratoTranscricao, BarcodesAndQRCodesCarryTheKeys) {
    // The expected content is built through the public call and then pinned to a literal: key,
    // date and time as yyyymmddhhmmss, total with a decimal point, consumer document and
    // signature, joined by "|". The loop below can then compare the printed codes with it.
    const std::string qrVenda = extrato_.CalcularConteudoQRCode(
        kChave, cfe_.ide.DataHoraEmissao(), cfe_.Total.vCFe, cfe_.Dest.CNPJCPF, cfe_.ide.assinaturaQRCODE);
    EXPECT_EQ(qrVenda, std::string(kChave) + "|20261221143005|116.70|12345678909|QRSIG1234==");
    const std::string qrCanc =
        extrato_.CalcularConteudoQRCode(kChaveCanc, canc_.ide.DataHoraEmissao(), canc_.Total.vCFe,
                                        canc_.Dest.CNPJCPF, canc_.ide.assinaturaQRCODE);
    // When the key does not go in one barcode it is printed as two of 22 digits each, first half
    // first.
    const std::vector<std::string> metades = {std::string(kChave).substr(0, 22),
                                              std::string(kChave).substr(22)};
    const std::vector<std::string> metadesCanc = {std::string(kChaveCanc).substr(0, 22),
                                                  std::string(kChaveCanc).substr(22)};
    struct Caso {
        const char* nome;
        int colunas;
        // The single-line setting: rSim forces one barcode, rNao forces two, and rAuto lets the
        // receipt decide from the width and from Code 128 C support.
        TAutoSimNao umaLinha;
        bool semCode128c;
        std::vector<std::string> venda;  // the sale's barcodes
        std::vector<std::string> canc;   // the cancellation block's
    };
    // Under rAuto the sale's key is split at 42 columns, while the cancellation's stays whole
    // there. Losing Code 128 C splits both, even at 48 columns.
    const std::vector<Caso> casos = {
        {"auto, 48 columns hold the key", 48, TAutoSimNao::rAuto, false, {kChave}, {kChaveCanc}},
        {"auto, 42 columns do not; the cancellation ignores the width",
         42,
         TAutoSimNao::rAuto,
         false,
         metades,
         {kChaveCanc}},
        {"always one", 42, TAutoSimNao::rSim, false, {kChave}, {kChaveCanc}},
        {"never one", 48, TAutoSimNao::rNao, false, metades, metadesCanc},
        {"auto without Code 128 C", 48, TAutoSimNao::rAuto, true, metades, metadesCanc},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        impressora_.ColunasFonteNormal = c.colunas;
        extrato_.ImprimeChaveEmUmaLinha = c.umaLinha;
        // The printer class is shared by all cases, so the list is edited by reference: the tag is
        // first removed and then added only where the case asks for it. Without the removal, a
        // case placed after the last one would inherit its missing support.
        std::vector<std::string>& nao = impressora_.PosPrinterClass().TagsNaoSuportadas;
        nao.erase(std::remove(nao.begin(), nao.end(), "<code128c>"), nao.end());
        if (c.semCode128c) nao.push_back("<code128c>");

        extrato_.ImprimirExtrato(&cfe_);
        std::string t = Transcricao();
        EXPECT_EQ(Barras(t), c.venda) << t;
        // The symbology is checked per barcode: the decoder reports character set C when the tag
        // is supported, and plain CODE128 when it is not.
        for (const std::string& l : LinhasDoComando(t, "CODIGO_BARRAS"))
            EXPECT_NE(l.find(c.semCode128c ? "CODE128" : "conjunto=C"), std::string::npos) << l;
        EXPECT_EQ(QRCodes(t), std::vector<std::string>{qrVenda});

        extrato_.ImprimirExtratoCancelamento(&cfe_, &canc_);
        t = Transcricao();
        // A cancellation receipt repeats the sale's barcodes and then adds the cancellation's. At
        // 42 columns under rAuto that makes three: two halves of the sale's key and one whole
        // cancellation key.
        std::vector<std::string> ambos = c.venda;
        ambos.insert(ambos.end(), c.canc.begin(), c.canc.end());
        EXPECT_EQ(Barras(t), ambos) << t;
        EXPECT_EQ(QRCodes(t), (std::vector<std::string>{qrVenda, qrCanc}));
    }
}

using SatExtratoLinhas = SatExtratoTeste;

// Each case changes one aspect of a fresh document, receipt or printer setting, prints, and then
// looks for lines that must be there exactly and fragments that must be nowhere.
TEST_F(SatExtratoLinhas, LinesThatDependOnTheDocumentAndTheSettings) {
    using Ajuste = std::function<void(pcnCFe::TCFe&, TVIVaSATExtratoESCPOS&, TVIVaPosPrinter&)>;
    struct Caso {
        const char* nome;
        Ajuste ajuste;
        std::vector<std::string> linhas;    // printed exactly so
        std::vector<std::string> ausentes;  // printed nowhere
        bool cancelamento = false;
    };
    // 64 condensed columns: `a` on the left, `b` on the right.
    const auto L = [](const std::string& a, const std::string& b) {
        // TamanhoTexto is used because size() would count bytes, and an accented letter takes two
        // in UTF-8. For "Subtotal" and "118,73" the gap is 64 - 8 - 6 = 50 spaces. The two texts
        // must fit in 64, since the unsigned subtraction would otherwise wrap to a huge count.
        return a + std::string(64 - TamanhoTexto(a) - TamanhoTexto(b), ' ') + b;
    };
    // The amounts follow from the sample document. The item starts at 51,80, so the discount of
    // 1,80 leaves 50,00 and the surcharge of 0,50 gives 50,50. In the totals, 118,73 - 2,53 + 0,50
    // is the 116.70 carried by the QR code.
    const std::vector<Caso> casos = {
        {"IM 0 left out",
         [](auto& c, auto&, auto&) { c.Emit.IM = "0"; },
         {"CNPJ:11.222.333/0001-81 IE:110042490114"},
         {"IM:"}},
        {"IM printed", [](auto&, auto&, auto&) {}, {"CNPJ:11.222.333/0001-81 IE:110042490114 IM:12345"}, {}},
        {"Simples Nacional without tax notes",
         [](auto& c, auto&, auto&) {
             // The legal notice depends on the tax regime, not on the notes: with the notes
             // cleared it still prints here, and the next case clears them under the normal regime
             // and expects no notice.
             c.Emit.cRegTrib = TpcnRegTrib::RTSimplesNacional;
             c.InfAdic.obsFisco.Clear();
         },
         {" ", "ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional"},
         {"xCampo1"}},
        {"no tax notes, regime normal",
         [](auto& c, auto&, auto&) { c.InfAdic.obsFisco.Clear(); },
         {},
         {"LC 123/2006", "xCampo1"}},
        {"no CPF, shown as unidentified",
         [](auto& c, auto&, auto&) { c.Dest.CNPJCPF = " "; },
         {"CPF/CNPJ do Consumidor: CONSUMIDOR NÃO IDENTIFICADO"},
         {}},
        {"no CPF and not asked",
         [](auto& c, auto& e, auto&) {
             // The flag alone decides between silence and the "unidentified" text of the earlier
             // case. The name is cleared too because it would print a line of its own.
             c.Dest.CNPJCPF.clear();
             c.Dest.xNome.clear();
             e.ImprimeCPFNaoInformado = false;
         },
         {},
         {"CPF/CNPJ", "Razão Social"}},
        {"a CNPJ consumer",
         [](auto& c, auto&, auto&) { c.Dest.CNPJCPF = "99888777000100"; },
         {"CPF/CNPJ do Consumidor: 99.888.777/0001-00", "Razão Social/Nome: MARIA DA SILVA"},
         {}},
        {"discount then surcharge on the running amount",
         [](auto&, auto&, auto&) {},
         {L("desconto           -1,80", "50,00"), L("acréscimo           +0,50", "50,50")},
         {}},
        {"no item adjustment lines",
         [](auto&, auto& e, auto&) { e.ImprimeDescAcrescItem = false; },
         {},
         {"desconto", "acréscimo"}},
        {"no totals adjustments",
         [](auto& c, auto&, auto&) {
             // All the sources of an adjustment are zeroed together; the subtotal line is expected
             // to vanish along with the discount and surcharge lines.
             c.Total.ICMSTot.vDesc = c.Total.ICMSTot.vOutro = Currency();
             c.Total.DescAcrEntr = {};
         },
         {},
         {"Subtotal", "Descontos", "Acréscimos"}},
        {"totals adjustments",
         [](auto&, auto&, auto&) {},
         {L("Subtotal", "118,73"), L("Descontos", "-2,53"), L("Acréscimos", "+0,50")},
         {}},
        {"no delivery", [](auto& c, auto&, auto&) { c.Entrega = {}; }, {}, {"DADOS PARA ENTREGA"}},
        {"delivery",
         [](auto&, auto&, auto&) {},
         {"DADOS PARA ENTREGA", "RUA B 20  JARDIM SAO PAULO", "MARIA DA SILVA"},
         {}},
        {"no change", [](auto& c, auto&, auto&) { c.Pagto.vTroco = Currency(); }, {}, {"Troco"}},
        {"tax lines off, observations still printed",
         [](auto&, auto& e, auto&) { e.ImprimeMsgOlhoNoImposto = false; },
         {"OBSERVAÇÕES DO CONTRIBUINTE", "Obrigado pela preferência"},
         {"Valor aproximado"}},
        {"tax lines without observations: the heading once",
         [](auto& c, auto&, auto&) { c.InfAdic.infCpl.clear(); },
         {"OBSERVAÇÕES DO CONTRIBUINTE", "*Valor aproximado dos tributos do item"},
         {"Obrigado"}},
        {"neither: no heading",
         [](auto& c, auto&, auto&) {
             // The heading is shared by the observations and the tax lines, and either one is
             // enough to print it, so both have to be emptied for it to disappear.
             c.InfAdic.infCpl.clear();
             c.Total.vCFeLei12741 = Currency();
         },
         {},
         {"OBSERVAÇÕES", "Valor aproximado"}},
        {"no QR code", [](auto&, auto& e, auto&) { e.ImprimeQRCode = false; }, {}, {}},
        {"human-readable key by the printer",
         [](auto&, auto&, auto& p) { p.ConfigBarras.MostrarCodigo = true; },
         {},
         {"3526 1211"}},
        {"empty footer texts",
         [](auto&, auto& e, auto&) {
             e.SoftwareHouse.clear();
             e.Site.clear();
             e.MsgAppQRCode.clear();
         },
         {},
         {"Zidizaz", "www.exemplo", "Consulte o QR Code"}},
        {"the cancellation's number and its block",
         [](auto&, auto&, auto&) {},
         {"Extrato No. 001235", "DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO",
          "DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO", "21/12/2026 14:45:10"},
         {"Extrato No. 001234", "ARROZ", "Dinheiro", "Zidizaz"},
         true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Document and receipt are new for each case, so an adjustment ends with its case. The
        // printer is the fixture's and is reused.
        pcnCFe::TCFe cfe = cfe_;
        TVIVaSATExtratoESCPOS extrato;
        extrato.DefinirPosPrinter(&impressora_);
        extrato.Site = "www.exemplo.com.br";
        // Reset by hand because one case turns it on. It has to precede the adjustment, which
        // would otherwise be undone.
        impressora_.ConfigBarras.MostrarCodigo = false;
        c.ajuste(cfe, extrato, impressora_);
        if (c.cancelamento)
            extrato.ImprimirExtratoCancelamento(&cfe, &canc_);
        else
            extrato.ImprimirExtrato(&cfe);
        const std::string t = Transcricao();
        const std::vector<std::string> linhas = LinhasImpressas(t);
        for (const std::string& l : c.linhas) EXPECT_TRUE(TemLinha(linhas, l)) << "[" << l << "]\n" << t;
        for (const std::string& a : c.ausentes) EXPECT_FALSE(Contem(linhas, a)) << a;
        // The expected count is read from the receipt after the adjustment, so this is the real
        // check of the "no QR code" case, whose line lists are empty. A cancellation carries two
        // codes, one per document.
        EXPECT_EQ(QRCodes(t).size(), extrato.ImprimeQRCode ? (c.cancelamento ? 2u : 1u) : 0u);
        // One cut, also on the cancellation receipt.
        EXPECT_EQ(LinhasDoComando(t, "CORTE").size(), 1u);
    }
}

// Tags in the document print as text: the receipt with "<" and ">" in its
// data decodes to the receipt with "{" and "}" in their place.
using SatExtratoDados = SatExtratoTeste;

TEST_F(SatExtratoDados, TagsInTheDocumentPrintAsText) {
    // Prints the same receipt with tag-like data, either as it stands or with the signs swapped
    // beforehand. The tags cover a cut, the cash drawer, a barcode, a style and the switch that
    // turns tags off, spread over header, consumer, items, delivery and notes.
    const auto imprimir = [&](bool trocar) {
        const auto t = [&](const std::string& s) { return trocar ? TrocarSinais(s) : s; };
        pcnCFe::TCFe cfe = cfe_;
        cfe.Emit.xFant = t("LOJA </corte_total>");
        cfe.Emit.xNome = t("<ignorar_tags>MERCADO");
        cfe.Dest.xNome = t("MARIA </abre_gaveta> | SILVA");
        cfe.Det[0].Prod.xProd = t("</abre_gaveta>ARROZ");
        cfe.Det[1].Prod.xProd = t("<code128>12");
        cfe.Entrega.xLgr = t("RUA <e>B");
        // The ";" splits the observations into lines, which is why the two parts are looked for
        // separately below.
        cfe.InfAdic.infCpl = t("Troca </corte_total>;<ignorar_tags>fim");
        cfe.InfAdic.obsFisco[0].xTexto = t("</abre_gaveta>");
        extrato_.ImprimirExtrato(&cfe);
        return Transcricao();
    };
    const std::string literal = imprimir(false);
    // Swapping the signs after decoding must equal swapping them before printing. The replacement
    // is one character for one, so wrapping and padding agree, and any tag that was obeyed would
    // show up as a difference.
    EXPECT_EQ(TrocarSinais(literal), imprimir(true));
    EXPECT_EQ(LinhasDoComando(literal, "CORTE").size(), 1u);
    EXPECT_TRUE(LinhasDoComando(literal, "GAVETA").empty());
    // The key is still the only barcode: the <code128> in the second item's name made none.
    EXPECT_EQ(Barras(literal), std::vector<std::string>{kChave});
    const std::vector<std::string> linhas = LinhasImpressas(literal);
    EXPECT_TRUE(TemLinha(linhas, "LOJA </corte_total>")) << literal;
    EXPECT_TRUE(TemLinha(linhas, "Razão Social/Nome: MARIA </abre_gaveta> | SILVA")) << literal;
    EXPECT_TRUE(TemLinha(linhas, "Troca </corte_total>"));
    EXPECT_TRUE(TemLinha(linhas, "<ignorar_tags>fim"));
    EXPECT_TRUE(TemLinha(linhas, "xCampo1-</abre_gaveta>"));
}

using SatExtratoEnvio = SatExtratoTeste;

// Counts the writes through the printer's send event rather than from the captured bytes, which
// could not show where one write ends and the next begins.
TEST_F(SatExtratoEnvio, EveryCopyIsOneWholeWrite) {
    std::vector<std::string> escritas;
    impressora_.OnEnviarStringDevice = [&](const std::string& s, bool&) { escritas.push_back(s); };
    // Five lines is far fewer than a receipt has, yet each copy is still expected to arrive in a
    // single call.
    impressora_.LinhasBuffer = 5;
    extrato_.NumCopias = 2;
    extrato_.ImprimirExtrato(&cfe_);
    // An assertion that stops the test, since the next lines index both elements.
    ASSERT_EQ(escritas.size(), 2u);
    EXPECT_EQ(escritas[0], escritas[1]);
    // The captured output also holds both copies, so observing the event did not keep the data
    // from the device.
    EXPECT_EQ(Capturado(), escritas[0] + escritas[1]);

    escritas.clear();
    // With zero copies nothing is sent, and the buffer must also end empty; otherwise the
    // cancellation's lines would come out with the next receipt.
    extrato_.NumCopias = 0;
    extrato_.ImprimirExtratoCancelamento(&cfe_, &canc_);
    EXPECT_TRUE(escritas.empty());
    EXPECT_EQ(impressora_.Buffer.Count(), 0);
    extrato_.NumCopias = 1;
    extrato_.ImprimirExtratoResumido(&cfe_);
    ASSERT_EQ(escritas.size(), 1u);
    // Nothing of the receipt that printed no copy is left for the next.
    EXPECT_EQ(escritas[0].find("CANCELAMENTO"), std::string::npos);
}

// Covers the route where the component supplies its own loaded documents, and compares it with
// printing the same document directly.
TEST_F(SatExtratoEnvio, TheSatComponentPrintsThroughTheLinkedReceipt) {
    TVIVaSAT sat;
    // One call sets the link in both directions: the component then reports this receipt as its
    // own.
    extrato_.DefinirVIVaSAT(&sat);
    EXPECT_EQ(sat.Extrato(), &extrato_);
    sat.CFe().SetXMLString(Dados("cfe_extrato.xml"));
    sat.CFeCanc().SetXMLString(Dados("canc_extrato.xml"));
    sat.ImprimirExtrato();
    const std::string completo = Transcricao();
    extrato_.ImprimirExtrato(&cfe_);
    EXPECT_EQ(completo, Transcricao());
    sat.ImprimirExtratoCancelamento();
    const std::string t = Transcricao();
    EXPECT_EQ(Barras(t), (std::vector<std::string>{kChave, kChaveCanc}));

    // The printer going clears the link.
    auto* outra = new TVIVaPosPrinter(nullptr, std::make_shared<TSpoolerFalso>());
    extrato_.DefinirPosPrinter(outra);
    delete outra;
    EXPECT_EQ(extrato_.PosPrinter(), nullptr);
    // With the link cleared, printing ends in the ordinary error message instead of reaching a
    // destroyed printer.
    EXPECT_EQ(MensagemDe<EVIVaSATErro>([&] { sat.ImprimirExtrato(); }),
              "Componente PosPrinter não associado");
}

using SatExtratoMFe = SatExtratoTeste;

TEST_F(SatExtratoMFe, FiscalPrintWithoutTagsOrQRCode) {
    // The text is returned, not printed: the printer stays inactive and nothing is captured. A
    // printer must still be linked, as the checks on semNada show.
    const std::string texto = extrato_.GerarImpressaoFiscalMFe(&cfe_);
    EXPECT_FALSE(impressora_.Ativo());
    EXPECT_EQ(Capturado(), "");
    // The QR code is left out of this text without leaving the receipt's own setting switched off
    // for later prints.
    EXPECT_TRUE(extrato_.ImprimeQRCode);
    const std::vector<std::string> linhas = DividirTexto(texto, "\r\n");
    // The header's and the separators' tag-only entries are empty lines.
    ASSERT_GE(linhas.size(), 8u);
    EXPECT_EQ(linhas[0], "");
    EXPECT_EQ(linhas[1], "MERCADO EXEMPLO");
    EXPECT_EQ(linhas[2], "MERCADO EXEMPLO LTDA");
    EXPECT_EQ(linhas[5], "");
    EXPECT_EQ(linhas[6], "Extrato No. 001234");
    // This works as a test for leftover tags because the sample document has no angle brackets of
    // its own; the case below adds some and expects them kept.
    EXPECT_EQ(texto.find('<'), std::string::npos);
    EXPECT_EQ(texto.find('>'), std::string::npos);
    // The signature is the last field of the QR content, so its absence shows that the code's data
    // was dropped too, not just its tag.
    EXPECT_EQ(texto.find("QRSIG1234=="), std::string::npos);
    EXPECT_NE(texto.find("TOTAL R$"), std::string::npos);
    // Without a barcode command the key has to be readable, so it appears as eleven groups of four
    // digits.
    EXPECT_NE(texto.find("3526 1211 2223 3300 0181 5990 0004 0190 0123 4567 8903"), std::string::npos);
    EXPECT_TRUE(TerminaCom(texto, "\r\n"));  // the cut tag's line

    // Data that looks like tags stays in the text.
    pcnCFe::TCFe cfe = cfe_;
    cfe.InfAdic.infCpl = "Promo <b>hoje</b>";
    EXPECT_NE(extrato_.GerarImpressaoFiscalMFe(&cfe).find("Promo <b>hoje</b>"), std::string::npos);

    // The SAT component's CF-e when none is given; the messages.
    TVIVaSATExtratoESCPOS semNada;
    // Neither component is linked here, so this also fixes the order of the checks: with no
    // document given, the SAT component is looked for first. When one is given, as below, only the
    // printer is required.
    EXPECT_EQ(MensagemDe<EVIVaSATErro>([&] { semNada.GerarImpressaoFiscalMFe(); }),
              "Componente VIVaSAT não atribuído");
    EXPECT_EQ(MensagemDe<EVIVaSATErro>([&] { semNada.GerarImpressaoFiscalMFe(&cfe_); }),
              "Componente PosPrinter não associado");
    EXPECT_EQ(MensagemDe<EVIVaSATErro>([&] { semNada.ImprimirExtrato(&cfe_); }),
              "Componente PosPrinter não associado");
    TVIVaSAT sat;
    extrato_.DefinirVIVaSAT(&sat);
    // A linked component is not enough; its CF-e must be loaded. Once it is, the call without
    // arguments gives the same text as passing the document.
    EXPECT_EQ(MensagemDe<EVIVaSATErro>([&] { extrato_.GerarImpressaoFiscalMFe(); }),
              "Nenhum CFe carregado na memória");
    sat.CFe().SetXMLString(Dados("cfe_extrato.xml"));
    EXPECT_EQ(extrato_.GerarImpressaoFiscalMFe(), texto);
    EXPECT_FALSE(impressora_.Ativo());
}

}  // namespace
}  // namespace pdv
