// The CF-e receipt as a report, run offscreen: the bands and their conditions,
// the PDF read back by pdftotext, pdfinfo and (rendered by pdftoppm) zbarimg,
// the HTML export parsed by xmllint, printing to a queue of the private CUPS
// scheduler, and the two dialogs through their interface and for real.
#include "printing/relatorio/viva_sat_extrato_fortes.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QPrinter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/arquivos.h"
#include "platform/texto.h"
#include "printing/relatorio/codigo128c.h"
#include "printing/relatorio/relatorio_bandas.h"
#include "sat/viva_sat.h"
#include "sat/viva_sat_erro.h"
#include "tests/printing/cups_teste.h"
#include "tests/support/mensagem_teste.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using namespace pdv::test;
using Bandas = std::vector<std::string>;

// The page width in points from pdfinfo's "Page size:" line; 0 when absent.
double LarguraPaginaPontos(const std::string& info) {
    // The blank in the sscanf format matches a run of blanks, so pdfinfo's column padding does not
    // matter: "Page size:      227 x 800 pts" gives 227.
    const auto pos = info.find("Page size:");
    double largura = 0;
    if (pos == std::string::npos || std::sscanf(info.c_str() + pos, "Page size: %lf x", &largura) != 1)
        return 0;
    return largura;
}

// Both access keys have 44 digits. Each is printed as two barcodes of 22 digits, which is why the
// tests split them at position 22.
const char* const kChave = "35261211222333000181599000040190012345678903";
const char* const kChaveCanc = "35261211222333000181599000040190012351112224";

std::string Dados(const std::string& nome) {
    return ReadFile(std::filesystem::path(PDV_PRINTING_TEST_DATA) / nome);
}

// Quotes a path for the shell. The text must hold no single quote of its own, as that would end
// the quoting.
std::string Aspas(const std::string& s) { return "'" + s + "'"; }

// The layout option keeps texts of one printed line together, and the final "-" sends the result
// to standard output, where RunCommand picks it up.
std::string TextoPDF(const std::string& pdf) {
    return RunCommand("pdftotext -layout -enc UTF-8 " + Aspas(pdf) + " -");
}

// Sorting has to come first, since unique drops only neighbouring repeats: b, a, b becomes a, b.
// Expected and decoded lists both pass through here, so neither order nor repeats affect the
// comparison.
std::vector<std::string> Ordenado(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// The decoded symbols of the PDF rendered at 300 dpi, sorted, each data once
// (the reader reports two symbols of the same data as one).
std::vector<std::string> Simbolos(const std::string& pdf, const std::string& pasta) {
    // Writes one PNG per page. The loop below reads every PNG in the folder, so the caller must
    // pass one that holds no images from another document.
    RunCommand("pdftoppm -r 300 -gray -png " + Aspas(pdf) + " " + Aspas(pasta + "/pagina"));
    std::vector<std::string> r;
    for (const auto& f : std::filesystem::directory_iterator(pasta)) {
        if (f.path().extension() != ".png") continue;
        int status = 0;
        const std::string saida = RunCommand("zbarimg --quiet --raw " + Aspas(f.path().string()), &status);
        // In raw mode zbarimg prints the bare data of each symbol on its own line, without the
        // symbol type. A page with no symbol adds nothing.
        for (const std::string& l : DividirLinhas(saida))
            if (!l.empty()) r.push_back(l);
    }
    return Ordenado(r);
}

// Each text appears after the one before it.
void EmOrdem(const std::string& texto, const std::vector<std::string>& trechos) {
    // The search position moves past each match, so a text listed twice must also occur twice.
    // With "5,10" listed again later, the first occurrence cannot satisfy both.
    size_t pos = 0;
    for (const std::string& t : trechos) {
        const size_t achado = texto.find(t, pos);
        // A fatal assertion leaves only this helper; the calling test is marked as failed but goes
        // on.
        ASSERT_NE(achado, std::string::npos) << "[" << t << "] after position " << pos << " in\n" << texto;
        pos = achado + t.size();
    }
}

// Each test gets its own temporary folder, component and pair of parsed documents, so changes do
// not leak between tests. The folder is declared first and is therefore removed last, after the
// component is gone.
class ExtratoFortesTeste : public ::testing::Test {
  protected:
    ExtratoFortesTeste() {
        DefinirPathApp(app_.str() + "/");
        cfe_.SetXMLString(Dados("cfe_extrato.xml"));
        canc_.SetXMLString(Dados("canc_extrato.xml"));
        // Both footer texts are fixed here, so the expected output does not depend on the
        // component's defaults.
        extrato_.SoftwareHouse.clear();
        extrato_.Site = "www.exemplo.com.br";
    }

    // The bands of a receipt written as a PDF.
    Bandas Impressas(const std::function<void()>& imprimir) {
        // The print call must come first: MontarRelatorio takes no document and lays out the one
        // that call left in the component.
        PDF(imprimir, "bandas.pdf");
        return extrato_.MontarRelatorio()->BandasImpressas();
    }
    std::string PDF(const std::function<void()>& imprimir, const std::string& nome) {
        // The filter returns to fiNenhum afterwards, but the file name stays set. A later print
        // without a filter in the same test would go to a printer.
        extrato_.Filtro = TVIVaSATExtratoFiltro::fiPDF;
        extrato_.SetNomeArquivo(app_.str() + "/" + nome);
        imprimir();
        extrato_.Filtro = TVIVaSATExtratoFiltro::fiNenhum;
        return app_.str() + "/" + nome;
    }

    TempDir app_;
    TVIVaSATExtratoFortes extrato_;
    pcnCFe::TCFe cfe_;
    pcnCFeCanc::TCFeCanc canc_;
};

// The bands that print, in order, as the document and the settings ask.
TEST_F(ExtratoFortesTeste, BandsAndTheirConditions) {
    // The full and the summary receipts share these opening bands; the cancellation has a set of
    // its own.
    const Bandas cabecalho = {"rlLogo", "rlbDadosCliche", "rlbNumExtrato", "rlbConsumidor"};
    const auto juntar = [](std::initializer_list<Bandas> partes) {
        Bandas r;
        for (const Bandas& p : partes) r.insert(r.end(), p.begin(), p.end());
        return r;
    };
    // The three rlbDetItem entries are the three items of the sample: the first is followed by its
    // discount and surcharge lines, the second has none, and the third carries the ISSQN
    // deduction. The two rlbPagamento entries are cash and credit card.
    const Bandas completo = juntar({cabecalho,
                                    {"rlbLegenda", "rlbDetItem", "rlbDescItem", "rlbOutroItem", "rlbDetItem",
                                     "rlbDetItem", "rlbDeducISSQN", "rlbGap", "rlbSubTotal", "rlbDescontos",
                                     "rlbAcrescimos", "rlbTotal", "rlbPagamento", "rlbPagamento", "rlbTroco",
                                     "rlbObsFisco", "rlDadosEntrega", "rlObsContrib", "rlbRodape"}});
    EXPECT_EQ(Impressas([&] { extrato_.ImprimirExtrato(&cfe_); }), completo);
    // The summary goes from the consumer straight to the total, leaving out the legend, the items,
    // the subtotal and the adjustment bands.
    EXPECT_EQ(Impressas([&] { extrato_.ImprimirExtratoResumido(&cfe_); }),
              juntar({cabecalho,
                      {"rlbTotal", "rlbPagamento", "rlbPagamento", "rlbTroco", "rlbObsFisco",
                       "rlDadosEntrega", "rlObsContrib", "rlbRodape"}}));
    EXPECT_EQ(Impressas([&] { extrato_.ImprimirExtratoCancelamento(&cfe_, &canc_); }),
              (Bandas{"rlLogoCanc", "rlbCabecalhoCan", "rlbDadosCupomCancelado", "rlbCanRodape"}));

    // One change to the document or the settings, with the bands that must then appear or be
    // missing. Only membership is checked, as the exact order is pinned above.
    struct Caso {
        const char* nome;
        std::function<void(pcnCFe::TCFe&, TVIVaSATExtratoFortes&)> ajuste;
        std::vector<std::string> presentes, ausentes;
        bool cancelamento = false;
    };
    const std::vector<Caso> casos = {
        {"homologation",
         [](auto& c, auto&) { c.ide.tpAmb = TpcnTipoAmbiente::taHomologacao; },
         {"rlbTeste"},
         {}},
        {"homologation of the sale on the cancellation",
         [](auto& c, auto&) { c.ide.tpAmb = TpcnTipoAmbiente::taHomologacao; },
         {"rlbTesteCan"},
         {},
         true},
        {"no logo", [](auto&, auto& e) { e.LogoVisible = false; }, {}, {"rlLogo"}},
        {"no consumer and not asked",
         [](auto& c, auto& e) {
             // Both settings matter: the summary test further down clears the number alone, and
             // the consumer band still prints there with its "not identified" text.
             c.Dest.CNPJCPF.clear();
             e.ImprimeCPFNaoInformado = false;
         },
         {},
         {"rlbConsumidor"}},
        {"no delivery", [](auto& c, auto&) { c.Entrega = {}; }, {}, {"rlDadosEntrega"}},
        {"no observations and no tax lines",
         [](auto& c, auto& e) {
             // The band has two sources, the observations and the tax lines, and both are off
             // here. The next case clears only the observations, and the band must stay.
             c.InfAdic.infCpl.clear();
             e.ImprimeMsgOlhoNoImposto = false;
         },
         {},
         {"rlObsContrib"}},
        {"tax lines alone", [](auto& c, auto&) { c.InfAdic.infCpl.clear(); }, {"rlObsContrib"}, {}},
        {"no change, no adjustments",
         [](auto& c, auto&) {
             // The discount, the surcharge and the adjustment on the total are all cleared,
             // because the subtotal band is expected to vanish together with the two adjustment
             // bands.
             c.Pagto.vTroco = Currency();
             c.Total.ICMSTot.vDesc = c.Total.ICMSTot.vOutro = Currency();
             c.Total.DescAcrEntr = {};
         },
         {},
         {"rlbTroco", "rlbSubTotal", "rlbDescontos", "rlbAcrescimos"}},
        {"no item adjustment lines",
         [](auto&, auto& e) { e.ImprimeDescAcrescItem = false; },
         {"rlbDeducISSQN"},
         {"rlbDescItem", "rlbOutroItem"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh copy of the sale and a fresh component per case keep one adjustment from
        // reaching the next. The cancellation document is shared, as no case changes it.
        pcnCFe::TCFe cfe = cfe_;
        TVIVaSATExtratoFortes e;
        c.ajuste(cfe, e);
        e.Filtro = TVIVaSATExtratoFiltro::fiPDF;
        e.SetNomeArquivo(app_.str() + "/caso.pdf");
        if (c.cancelamento)
            e.ImprimirExtratoCancelamento(&cfe, &canc_);
        else
            e.ImprimirExtrato(&cfe);
        const Bandas b = e.MontarRelatorio()->BandasImpressas();
        for (const std::string& p : c.presentes) EXPECT_NE(std::find(b.begin(), b.end(), p), b.end()) << p;
        for (const std::string& a : c.ausentes) EXPECT_EQ(std::find(b.begin(), b.end(), a), b.end()) << a;
    }
}

TEST_F(ExtratoFortesTeste, TheCompleteReceiptAsPDF) {
    extrato_.Site = "www.exemplo.com.br";
    extrato_.SoftwareHouse = "Casa do Software";
    const std::string pdf = PDF([&] { extrato_.ImprimirExtrato(&cfe_); }, "completo.pdf");
    const std::string texto = TextoPDF(pdf);
    // The amounts tie together. Item 1 is 2 x 25,90 = 51,80, less 1,80 is 50,00, plus 0,50 is
    // 50,50. The items add up to 51,80 + 61,93 + 5,00 = 118,73, and 118,73 - 2,53 + 0,50 = 116,70.
    // Payments of 120,00 leave 3,30 in change.
    EmOrdem(texto, {"MERCADO EXEMPLO",
                    "MERCADO EXEMPLO LTDA",
                    "RUA DAS FLORES, 100 - LOJA 2",
                    "CENTRO - SAO PAULO - 01001-000",
                    "CNPJ:11222333000181 IE:110042490114 IM:12345",
                    "Extrato N°: 1234",
                    "CUPOM FISCAL ELETRÔNICO - SAT",
                    "CPF/CNPJ Consumidor: 123.456.789-09",
                    "Razão Social/Nome: MARIA DA SILVA",
                    "#|COD|DESC|QTD|UN| VL UN R$|(VLTR R$)*| VL ITEM R$",
                    "001",
                    "1001 ARROZ TIPO 1 5KG",
                    "2 UN X 25,900",
                    "51,80",
                    "(5,10)",
                    "Desconto",
                    "-1,80",
                    "Valor Líquido",
                    "50,00",
                    "Acréscimo",
                    "+0,50",
                    "50,50",
                    "002",
                    "2002 GASOLINA COMUM",
                    "10,5000 L X",
                    "61,93",
                    "5,899",
                    "Dedução para ISSQN",
                    "-1,00",
                    "Base de cálculo ISSQN",
                    "4,00",
                    "Subtotal",
                    "118,73",
                    "Descontos",
                    "2,53",
                    "Acréscimos",
                    "0,50",
                    "TOTAL R$",
                    "116,70",
                    "Dinheiro",
                    "100,00",
                    "Cartão de Crédito",
                    "20,00",
                    "Troco R$",
                    "3,30",
                    "xCampo1-xTexto1",
                    "DADOS PARA ENTREGA",
                    "Endereço: RUA B, 20 - JARDIM - SAO PAULO",
                    "Destinatário: MARIA DA SILVA",
                    "OBSERVAÇÕES DO CONTRIBUINTE",
                    "Obrigado pela preferência",
                    "Volte sempre",
                    "Valor aproximado dos Tributos deste Cupom",
                    "5,10",
                    "(Conforme Lei Fed. 12.741/2012)",
                    "* Valor Aproximado dos Tributos dos Itens",
                    "SAT N°:",
                    "900004019",
                    "21/12/2026 14:30:05",
                    "3526 1211 2223 3300 0181 5990 0004 0190 0123 4567 8903",
                    "Consulte o QR Code",
                    "Casa do Software",
                    "www.exemplo.com.br"});

    // The receipt must come out as one continuous page, however long, and not be cut into sheets.
    const std::string info = RunCommand("pdfinfo " + Aspas(pdf));
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    const double largura = LarguraPaginaPontos(info);
    ASSERT_GT(largura, 0) << info;
    // Whole points: 227 pt for 80 mm.
    EXPECT_NEAR(largura / 72 * 25.4, 80, 0.2);

    TempDir png;
    // Three symbols are expected: the two halves of the key, and the QR code with key, date and
    // time, total, consumer number and signature joined by bars.
    EXPECT_EQ(Simbolos(pdf, png.str()),
              Ordenado({std::string(kChave).substr(0, 22), std::string(kChave).substr(22),
                        std::string(kChave) + "|20261221143005|116.70|12345678909|QRSIG1234=="}));
}

TEST_F(ExtratoFortesTeste, SummaryHomologationSimplesAnd60mm) {
    pcnCFe::TCFe cfe = cfe_;
    cfe.ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    cfe.Emit.cRegTrib = TpcnRegTrib::RTSimplesNacional;
    cfe.Dest.CNPJCPF.clear();
    // Roll widths are in units of 1/96 inch: 226 x 25.4 / 96 is about 59.8 mm, hence the tolerance
    // in the width check below.
    extrato_.LarguraBobina = 226;
    const std::string pdf = PDF([&] { extrato_.ImprimirExtratoResumido(&cfe); }, "resumido.pdf");
    const std::string texto = TextoPDF(pdf);
    // pdftotext closes up the spaced letters; the ">" lines are wider than
    // the 60 mm roll, as they are on paper.
    const std::string maiores(30, '>');
    // A homologation receipt shows 000000 in place of the real number 1234, together with the test
    // notice and its lines of ">".
    EmOrdem(texto, {"Extrato N°: 000000", "TESTE", maiores, maiores, maiores, "IDENTIFICADO", "TOTAL R$",
                    "xCampo1-xTexto1", "ICMS a ser recolhido conforme LC 123/2006", "Simples Nacional",
                    "DADOS PARA ENTREGA", "Valor aproximado dos Tributos deste Cupom", "SAT N°:"});
    // These texts belong to the item list, the subtotal and the footnote on item taxes, which the
    // summary leaves out.
    for (const char* ausente : {"ARROZ", "#|COD", "Subtotal", "* Valor Aproximado"})
        EXPECT_EQ(texto.find(ausente), std::string::npos) << ausente;
    const std::string info = RunCommand("pdfinfo " + Aspas(pdf));
    const double largura = LarguraPaginaPontos(info);
    ASSERT_GT(largura, 0) << info;
    EXPECT_NEAR(largura / 72 * 25.4, 60, 0.2);
    TempDir png;
    // Two key halves and the QR code; a missing consumer number empties one QR field but does not
    // drop the symbol.
    EXPECT_EQ(Simbolos(pdf, png.str()).size(), 3u);
}

TEST_F(ExtratoFortesTeste, TheCancellationReportHasBothParts) {
    pcnCFe::TCFe cfe = cfe_;
    // Only the sale loses its consumer number. The cancellation document keeps its own, which the
    // QR codes checked below tell apart.
    cfe.Dest.CNPJCPF.clear();
    const std::string pdf = PDF([&] { extrato_.ImprimirExtratoCancelamento(&cfe, &canc_); }, "canc.pdf");
    const std::string texto = TextoPDF(pdf);
    // The two keys share their first 22 digits: one symbol's data for both.
    EmOrdem(texto, {"MERCADO EXEMPLO", "Extrato N°: 1235", "CUPOM FISCAL ELETRÔNICO - SAT", "CANCELAMENTO",
                    "DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO", "CPF/CNPJ Consumidor:", "TOTAL R$",
                    "116,70", "SAT N°:", "900004019", "21/12/2026 14:30:05",
                    "3526 1211 2223 3300 0181 5990 0004 0190 0123 4567 8903",
                    "DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO", "21/12/2026 14:45:10",
                    "3526 1211 2223 3300 0181 5990 0004 0190 0123 5111 2224"});
    // Unlike the sale receipt, the cancellation prints the consumer label with nothing after it
    // when the number is missing.
    EXPECT_EQ(texto.find("NÃO IDENTIFICADO"), std::string::npos);
    TempDir png;
    // Six entries become five, because both keys start with the same 22 digits. The sale's QR code
    // has an empty field between two bars where the consumer number would be.
    EXPECT_EQ(Simbolos(pdf, png.str()),
              Ordenado({std::string(kChave).substr(0, 22), std::string(kChave).substr(22),
                        std::string(kChaveCanc).substr(0, 22), std::string(kChaveCanc).substr(22),
                        std::string(kChave) + "|20261221143005|116.70||QRSIG1234==",
                        std::string(kChaveCanc) + "|20261221144510|116.70|12345678909|QRCANC99=="}));
}

TEST_F(ExtratoFortesTeste, BarcodeOfEveryPairOfDigits) {
    // Every symbol value of subset C, read back by an independent reader.
    TRelatorioBandas r;
    std::string todos;
    // Builds "000102...99", 200 digits holding each pair once. The leading zero keeps values below
    // 10 two digits wide, so the pairs stay aligned.
    for (int i = 0; i < 100; ++i) todos += (i < 10 ? "0" : "") + std::to_string(i);
    TBandaRelatorio b{"b", TTipoBanda::Detalhe, {}, {}, {}, {}};
    for (int k = 0; k < 10; ++k) {
        TControleRelatorio c = TControleRelatorio::Barras("c");
        // Twenty digits per barcode make ten pairs: for k = 1 the slice starts at position 20 and
        // covers the pairs 10 to 19.
        c.Texto = todos.substr(static_cast<size_t>(k) * 20, 20);
        b.Controles.push_back(c);
        b.Controles.push_back(TControleRelatorio::Espaco(10));
    }
    r.Bandas.push_back(b);
    r.Preparar();
    TempDir pasta;
    r.GravarPDF(pasta.str() + "/barras.pdf");
    std::vector<std::string> esperado;
    for (int k = 0; k < 10; ++k) esperado.push_back(todos.substr(static_cast<size_t>(k) * 20, 20));
    // The PDF shares the folder with the rendered pages, which works because Simbolos skips files
    // that are not PNGs.
    EXPECT_EQ(Simbolos(pasta.str() + "/barras.pdf", pasta.str()), Ordenado(esperado));
    // Subset C encodes digits two at a time, so an odd length and a character that is not a digit
    // are both refused.
    EXPECT_THROW(Codigo128CLarguras("123"), std::invalid_argument);
    EXPECT_THROW(Codigo128CLarguras("12a4"), std::invalid_argument);
}

TEST_F(ExtratoFortesTeste, PinnedFontAndMemoColumns) {
    // QFontInfo names the font really in use after matching, so this fails when Qt substitutes
    // another one. Line breaks and column counts depend on that font.
    EXPECT_EQ(QFontInfo(FonteRelatorio(9, false)).family(), QStringLiteral("Liberation Sans"));
    // The item memo of an 80 mm roll and of a 60 mm roll.
    EXPECT_EQ(TRelatorioBandas::ColunasDoMemo(0.72 * (302 - 4 * 96 / 25.4), 9), 58);
    // The memo takes 0.72 of the roll less 4 mm. For 302 that is 0.72 x (302 - 15.1), about 206.6,
    // and for 226 about 151.8.
    EXPECT_EQ(TRelatorioBandas::ColunasDoMemo(0.72 * (226 - 4 * 96 / 25.4), 9), 42);
}

TEST_F(ExtratoFortesTeste, HtmlShowsDocumentTextVerbatim) {
    pcnCFe::TCFe cfe = cfe_;
    // The names carry real tags, quotes and an ampersand, so unescaped output would change the
    // structure of the page.
    cfe.Emit.xNome = "<script>alert('x')</script> & Cia";
    cfe.Dest.xNome = "ARROZ <b>\"5KG\"</b> & FEIJÃO";
    extrato_.Filtro = TVIVaSATExtratoFiltro::fiHTML;
    extrato_.SetNomeArquivo(app_.str() + "/extrato.html");
    extrato_.ImprimirExtrato(&cfe);
    const std::string arquivo = app_.str() + "/extrato.html";
    // Counts elements, not text: a tag from the data that was parsed as markup would make this
    // more than 0. The error stream is dropped because xmllint writes its parser warnings there.
    EXPECT_EQ(
        Trim(RunCommand("xmllint --html --xpath 'count(//script|//b)' " + Aspas(arquivo) + " 2>/dev/null")),
        "0");
    // The string value of the body has its entities decoded, so the names must read exactly as
    // they were set.
    const std::string texto =
        RunCommand("xmllint --html --xpath 'string(//body)' " + Aspas(arquivo) + " 2>/dev/null");
    EXPECT_NE(texto.find("<script>alert('x')</script> & Cia"), std::string::npos) << texto;
    EXPECT_NE(texto.find("ARROZ <b>\"5KG\"</b> & FEIJÃO"), std::string::npos) << texto;
    // At least one image is embedded in the page itself, so it does not rely on a file beside the
    // HTML.
    EXPECT_NE(ReadFile(arquivo).find("src=\"data:image/png;base64,"), std::string::npos);
}

TEST_F(ExtratoFortesTeste, OutputNameAndErrors) {
    TVIVaSAT sat;
    extrato_.DefinirVIVaSAT(&sat);
    sat.CFe().SetXMLString(Dados("cfe_extrato.xml"));
    extrato_.Filtro = TVIVaSATExtratoFiltro::fiPDF;
    extrato_.PrinterName = "não existe";  // only for printing
    sat.ImprimirExtrato();
    // No file name was set in this test, so it is built from the application path, which ends in a
    // slash, and the digits of the access key.
    EXPECT_TRUE(std::filesystem::exists(PathApp() + kChave + ".pdf"));

    // Used as a file name, this ID would lead out of the application folder. It must be refused
    // with a message that quotes it.
    sat.CFe().infCFe.ID = "../../x";
    EXPECT_EQ(MensagemDe<EVIVaSATErro>([&] { sat.ImprimirExtrato(); }),
              "Chave de acesso inválida para o nome do arquivo: \"../../x\"");
}

TEST_F(ExtratoFortesTeste, TheLogoFromItsFileBytes) {
    // The size is chosen so that width and height differ, and it is checked again on the placed
    // image below.
    QImage logo(60, 30, QImage::Format_RGB32);
    logo.fill(Qt::black);
    const std::string arquivo = app_.str() + "/logomarca.bmp";
    ASSERT_TRUE(logo.save(QString::fromStdString(arquivo), "BMP"));
    extrato_.SetPictureLogo(TVIVaSATExtratoLogo::DoArquivo(arquivo));
    extrato_.Filtro = TVIVaSATExtratoFiltro::fiPDF;
    extrato_.SetNomeArquivo(app_.str() + "/logo.pdf");
    extrato_.ImprimirExtrato(&cfe_);
    const std::unique_ptr<TRelatorioBandas> r = extrato_.MontarRelatorio();
    // Looks for the placed piece by its control's name. The assertion must come before the
    // iterator is used, since a missing logo gives the end position.
    const auto peca = std::find_if(r->Pecas().begin(), r->Pecas().end(),
                                   [](const TPecaRelatorio& p) { return p.Controle->Nome == "imgLogo"; });
    ASSERT_NE(peca, r->Pecas().end());
    EXPECT_EQ(peca->Controle->Imagem.size(), QSize(60, 30));
    // Auto-sized and centred in the band.
    EXPECT_DOUBLE_EQ(peca->L, 60);
    // The band is the 80 mm roll less 4 mm, about 287.2 units wide, so the logo's middle must lie
    // near 143.6.
    EXPECT_NEAR(peca->X + peca->L / 2, (80 - 4) * 96 / 25.4 / 2, 1);

    // No new print is needed: the setting is read when the report is built, and the first band is
    // then the one after the logo.
    extrato_.LogoVisible = false;
    EXPECT_EQ(extrato_.MontarRelatorio()->BandasImpressas().front(), "rlbDadosCliche");
}

// Dialogs through their interface: what the component asks of them.
class TDialogosGravador : public IDialogosRelatorio {
  public:
    // Answers as the user would: true accepts the setup, false cancels the print.
    bool ConfigurarImpressao(QPrinter&) override {
        chamadas.push_back("setup");
        return aceitar;
    }
    void Visualizar(QPrinter& impressora, const std::function<void(QPrinter&)>& pintar) override {
        chamadas.push_back("preview");
        // The printer is pointed at a PDF file before painting starts, since QPrinter's output
        // cannot be changed while a painter is active on it. The test can then read what the
        // preview would have shown.
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(QString::fromStdString(arquivo));
        pintar(impressora);
    }
    std::vector<std::string> chamadas;
    bool aceitar = true;
    std::string arquivo;
};

TEST_F(ExtratoFortesTeste, SetupAndPreviewThroughTheirInterface) {
    auto dialogos = std::make_unique<TDialogosGravador>();
    // Ownership moves to the component below; this plain pointer keeps access to the recorder and
    // is valid while the component holds it.
    TDialogosGravador* d = dialogos.get();
    d->arquivo = app_.str() + "/previa.pdf";
    extrato_.DefinirDialogos(std::move(dialogos));
    extrato_.MostrarSetup = true;
    extrato_.MostrarPreview = true;
    d->aceitar = false;
    extrato_.ImprimirExtrato(&cfe_);
    // A cancelled setup ends the run, so the preview is neither asked for nor painted.
    EXPECT_EQ(d->chamadas, std::vector<std::string>{"setup"});
    EXPECT_FALSE(std::filesystem::exists(d->arquivo));
    d->aceitar = true;
    extrato_.ImprimirExtrato(&cfe_);
    // The log is not cleared between the runs: its first entry comes from the cancelled one, the
    // other two from the accepted one.
    EXPECT_EQ(d->chamadas, (std::vector<std::string>{"setup", "setup", "preview"}));
    EXPECT_NE(TextoPDF(d->arquivo).find("TOTAL R$"), std::string::npos);
}

// Printing by name on a queue of the private scheduler.
using ExtratoFortesCups = FilaCupsTest;

// This fixture supplies the print queue, not the documents, so the application path, the sale and
// the component are set up here.
TEST_F(ExtratoFortesCups, ThePrintedJobHoldsTheTextOfThePDF) {
    TempDir app;
    DefinirPathApp(app.str() + "/");
    pcnCFe::TCFe cfe;
    cfe.SetXMLString(Dados("cfe_extrato.xml"));
    TVIVaSATExtratoFortes extrato;
    extrato.Filtro = TVIVaSATExtratoFiltro::fiPDF;
    extrato.SetNomeArquivo(app.str() + "/extrato.pdf");
    extrato.ImprimirExtrato(&cfe);
    const std::string esperado = TextoPDF(app.str() + "/extrato.pdf");

    // With no filter the same document goes to the named printer, and its text must match that of
    // the PDF written before.
    extrato.Filtro = TVIVaSATExtratoFiltro::fiNenhum;
    extrato.PrinterName = fila;
    extrato.ImprimirExtrato(&cfe);
    const std::string job = Recebido();
    // The job is saved to a file because pdftotext is given a path. Texts are compared rather than
    // bytes, as the two PDFs need not be identical.
    GravarArquivo(app.str() + "/job.pdf", job);
    EXPECT_EQ(TextoPDF(app.str() + "/job.pdf"), esperado);

    // The Qt dialogs open and close offscreen.
    int fechados = 0;
    // Must be called before the print, because a modal dialog blocks the caller and runs its own
    // event loop, in which the timer fires. If no modal window is open after 200 ms, nothing is
    // closed or counted.
    const auto fecharAoAbrir = [&] {
        QTimer::singleShot(200, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                w->close();
                ++fechados;
            }
        });
    };
    extrato.DefinirDialogos(CriarDialogosQt());
    extrato.MostrarPreview = true;
    fecharAoAbrir();
    extrato.ImprimirExtrato(&cfe);
    extrato.MostrarPreview = false;
    extrato.MostrarSetup = true;
    fecharAoAbrir();
    extrato.ImprimirExtrato(&cfe);  // closed: cancelled, nothing printed
    // One for the preview and one for the setup, which shows that both dialogs really opened.
    EXPECT_EQ(fechados, 2);
}

}  // namespace
}  // namespace pdv

int main(int argc, char** argv) {
    // Qt chooses its platform plugin while QApplication is constructed, so the variable has to be
    // set before that. Offscreen lets the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created before the tests run and kept until they end, because the fonts, the printer and the
    // dialogs need it.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
