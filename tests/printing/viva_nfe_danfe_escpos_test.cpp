// The NFC-e receipt as the printer prints it: whole receipts decoded by the
// independent ESC/POS decoder against hand-checked transcripts, the lines
// that depend on the document, the QR data, document text that looks like
// tags, one write per copy, and the messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "nfe_services/nfe_configuracoes.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/pcn_evento_nfe.h"
#include "platform/data_hora.h"
#include "platform/texto.h"
#include "tests/printing/cups_teste.h"
#include "tests/printing/danfce_teste.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

Currency C(const char* t) { return Currency::FromString(t); }

// The cancellation of the receipt's document, registered.
void CarregarCancelamento(TVIVaNFe& nfe, const std::string& justificativa) {
    // Clearing first leaves exactly one event however often a test calls this, so the last
    // justification loaded is the one that prints.
    nfe.EventoNFe().Evento.Clear();
    TInfEventoCollectionItem& e = nfe.EventoNFe().Evento.Add();
    e.InfEvento.tpAmb = TpcnTipoAmbiente::taProducao;
    // The access key has to agree with the receipt the tests print: it carries the issuer's CNPJ,
    // model 65, series 001 and number 000000123, the same series and number that appear on the
    // NFC-e line.
    e.InfEvento.chNFe = "35261211222333000181650010000001231123456783";
    e.InfEvento.CNPJ = "11222333000181";
    e.InfEvento.dhEvento = EncodeDateTime(2026, 12, 21, 10, 45, 0);
    e.InfEvento.tpEvento = TpcnTpEvento::teCancelamento;
    e.InfEvento.nSeqEvento = 1;
    e.InfEvento.versaoEvento = "1.00";
    e.InfEvento.detEvento.nProt = "135260000012345";
    e.InfEvento.detEvento.xJust = justificativa;
    e.RetInfEvento.tpAmb = TpcnTipoAmbiente::taProducao;
    e.RetInfEvento.cStat = 135;
    e.RetInfEvento.xMotivo = "Evento registrado e vinculado a NF-e";
    e.RetInfEvento.nProt = "135260000099999";
    e.RetInfEvento.dhRegEvento = EncodeDateTime(2026, 12, 21, 10, 45, 3);
}

using DanfceTranscricao = DanfceTeste;

// One danfe_ prints all the receipts here, so a switch changed for one case must go back before
// the next. Document changes are made on copies, which keeps doc_ as it was read.
TEST_F(DanfceTranscricao, WholeReceiptsMatchTheirHandCheckedTranscripts) {
    // The authorised document as read, printed whole.
    danfe_.ImprimirDANFE(doc_.get());
    ConferirTranscricao(Transcricao(), "danfce_venda.txt");

    danfe_.ImprimirDANFEResumido(doc_.get());
    ConferirTranscricao(Transcricao(), "danfce_resumido.txt");

    // Homologation, unidentified consumer, two-line items, split taxes, the
    // trade name, and no stored consultation address: the component's.
    {
        TNFe nfe = *doc_;
        nfe.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
        nfe.Dest = TDest();
        nfe.infNFeSupl.urlChave.clear();
        danfe_.ImprimeEmUmaLinha = false;
        danfe_.TributosSeparadamente = true;
        danfe_.vTribFed = C("4.10");
        danfe_.vTribEst = C("5.77");
        danfe_.ImprimeNomeFantasia = true;
        danfe_.ImprimirDANFE(&nfe);
        ConferirTranscricao(Transcricao(), "danfce_homologacao.txt");
        // The switches return to the values the later transcripts were checked with; a leftover
        // two-line layout or trade name would change the off-line and cancellation receipts as
        // well.
        danfe_.ImprimeEmUmaLinha = true;
        danfe_.TributosSeparadamente = false;
        danfe_.ImprimeNomeFantasia = false;
    }

    // Issued off-line and not yet authorised, the company's copy.
    {
        TNFe nfe = *doc_;
        nfe.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
        // An empty protocol is what makes the document count as not yet authorised; changing the
        // emission type alone would leave the authorisation data in the copy.
        nfe.procNFe = TProcNFe();
        danfe_.ViaConsumidor = false;
        danfe_.ImprimirDANFE(&nfe);
        ConferirTranscricao(Transcricao(), "danfce_contingencia.txt");
        danfe_.ViaConsumidor = true;
    }

    // ImprimirEVENTO takes the document as its argument but the event from the linked component,
    // so the event must be loaded before the call. Without one it raises a message, as the
    // DanfceMensagens tests show.
    CarregarCancelamento(nfe_, "Cliente desistiu da compra no caixa");
    danfe_.ImprimirEVENTO(doc_.get());
    ConferirTranscricao(Transcricao(), "danfce_cancelamento.txt");
}

// A line of the 64 condensed columns: `a` on the left, `b` on the right.
std::string Colunas64(const std::string& a, const std::string& b) {
    // Widths come from TamanhoTexto and not from size(), because an accented letter fills one
    // column but two bytes in UTF-8. For Frete and +5,00 the gap is 64 - 5 - 5 = 54 blanks. The
    // two texts together must not exceed 64 columns: the blank count would go below zero and the
    // string constructor would throw.
    return a + std::string(64 - TamanhoTexto(a) - TamanhoTexto(b), ' ') + b;
}

// Compares whole lines, blanks included. A value shifted by one column fails, and so does a
// consumer heading without the blank it ends in.
bool TemLinha(const std::vector<std::string>& linhas, const std::string& linha) {
    return std::find(linhas.begin(), linhas.end(), linha) != linhas.end();
}

// Looks for a fragment anywhere in a line, which suits the absence checks: a word must be missing
// whatever stands around it.
bool Contem(const std::vector<std::string>& linhas, const std::string& trecho) {
    return std::any_of(linhas.begin(), linhas.end(),
                       [&](const std::string& l) { return l.find(trecho) != std::string::npos; });
}

// No discount, surcharge or freight anywhere in the document.
void SemAjustes(TNFe& n) {
    // Clears the item values and the totals together, since the receipt prints both item lines and
    // total lines. Freight and insurance are not touched here; the cases that need them set them
    // afterwards.
    for (TDetCollectionItem& d : n.Det) d.Prod.vDesc = d.Prod.vOutro = Currency();
    n.Total.ICMSTot.vDesc = n.Total.ICMSTot.vOutro = Currency();
    // The amount due is made equal to the products' total, 55,54, so that no difference is left
    // between the two once the adjustments are gone.
    n.Total.ICMSTot.vNF = n.Total.ICMSTot.vProd;
}

using DanfceLinhas = DanfceTeste;

// Each row changes a copy of the document or the settings of a new component, prints, and names
// lines that must appear exactly and fragments that must not appear at all. A new situation needs
// one more row and no new code.
TEST_F(DanfceLinhas, LinesThatDependOnTheDocumentAndTheSettings) {
    using Ajuste = std::function<void(TNFe&, TVIVaNFeDANFeESCPOS&)>;
    struct Caso {
        const char* nome;
        Ajuste ajuste;
        std::vector<std::string> linhas;    // printed exactly so
        std::vector<std::string> ausentes;  // printed nowhere
    };
    // These 9 columns hold the item number, the code and a blank after each: 3 + 1 + 4 + 1. The
    // cases below count on that length when they work out the room for the description.
    const std::string item1 = "001 1001 ";
    // This tail is 19 columns wide, which leaves 64 - 9 - 19 = 36 for the description. SAL is
    // padded with 33 blanks, and the long name is cut in the middle of ECONOMICO. With a 50-digit
    // code the fixed parts alone take 55 + 19 = 74 columns, so the description vanishes while the
    // code and the amounts stay whole.
    const std::string resto1 = " 2 UN X 25,90 51,80";
    // In the row with a discount and a surcharge on one item, 51,80 - 1,80 + 1,00 gives 51,00.
    // That net value stands on the surcharge line alone, and the discount line ends in blanks.
    const std::vector<Caso> casos = {
        {"no consumer",
         [](TNFe& n, auto&) { n.Dest = TDest(); },
         {"CONSUMIDOR NÃO IDENTIFICADO"},
         {"CONSUMIDOR -"}},
        {"CPF of 11 digits",
         [](TNFe& n, auto&) {
             // Street and number are replaced by short values so that the whole address line is
             // known: RUA A 9.
             n.Dest.EnderDest.xLgr = "RUA A";
             n.Dest.EnderDest.nro = "9";
         },
         {"CONSUMIDOR - CPF 123.456.789-09 ", "MARIA DA SILVA", "RUA A 9"},
         {"NÃO IDENTIFICADO"}},
        {"CNPJ",
         [](TNFe& n, auto&) {
             // The same field holds either kind of number. Fourteen digits here give the CNPJ
             // heading and its punctuation in place of the CPF one.
             n.Dest.CNPJCPF = "11222333000181";
             n.Dest.EnderDest.nro = "9";
         },
         {"CONSUMIDOR - CNPJ 11.222.333/0001-81 "},
         {"CPF"}},
        {"foreign id wins",
         [](TNFe& n, auto&) { n.Dest.idEstrangeiro = "AB123456"; },
         {"CONSUMIDOR - Id. Estrangeiro AB123456 "},
         {"CPF"}},
        {"no adjustments",
         [](TNFe& n, auto&) { SemAjustes(n); },
         {Colunas64("Valor Total R$", "55,54")},
         {"Descontos", "Acréscimos", "Frete", "Valor a Pagar", "desconto", "acréscimo"}},
        {"freight alone",
         [](TNFe& n, auto&) {
             SemAjustes(n);
             // Freight is added without raising vNF, and the amount to pay still prints 55,54
             // rather than 60,54. The printed value therefore comes from the document and is not
             // summed from the lines above it.
             n.Total.ICMSTot.vFrete = C("5");
         },
         {Colunas64("Frete", "+5,00"), "Valor a Pagar R$           55,54"},
         {"Acréscimos", "Descontos"}},
        {"insurance and other costs add up",
         [](TNFe& n, auto&) {
             SemAjustes(n);
             // Insurance and other costs share one line, 1,50 + 0,25 = 1,75, while freight has a
             // line of its own.
             n.Total.ICMSTot.vSeg = C("1.5");
             n.Total.ICMSTot.vOutro = C("0.25");
         },
         {Colunas64("Acréscimos", "+1,75")},
         {"Frete"}},
        {"discount and surcharge on one item: the net once, on the last line",
         [](TNFe& n, auto&) { n.Det[0].Prod.vSeg = C("1"); },
         {Colunas64("desconto           -1,80", ""), Colunas64("acréscimo           +1,00", "51,00")},
         {}},
        {"change from the property when the document has none",
         [](TNFe& n, auto& d) {
             // The document's own change has to be zero for the component's property to be used.
             // With both empty, as in the next row, the line is left out.
             n.pag.vTroco = Currency();
             d.vTroco = C("2.5");
         },
         {Colunas64("Troco R$", "2,50")},
         {}},
        {"no change at all", [](TNFe& n, auto&) { n.pag.vTroco = Currency(); }, {}, {"Troco"}},
        {"short description padded to the width",
         [](TNFe& n, auto&) { n.Det[0].Prod.xProd = "SAL"; },
         {item1 + "SAL" + std::string(64 - 9 - 3 - resto1.size(), ' ') + resto1},
         {}},
        {"long description cut to the width",
         [](TNFe& n, auto&) { n.Det[0].Prod.xProd = "ARROZ AGULHINHA TIPO 1 PACOTE ECONOMICO DE 5 QUILOS"; },
         {item1 +
          std::string("ARROZ AGULHINHA TIPO 1 PACOTE ECONOMICO DE 5 QUILOS")
              .substr(0, 64 - 9 - resto1.size()) +
          resto1},
         {"QUILOS"}},
        {"no room left: no description",
         [](TNFe& n, auto&) { n.Det[0].Prod.cProd = std::string(50, '7'); },
         {"001 " + std::string(50, '7') + " " + resto1},
         {"ARROZ"}},
        {"two-line layout",
         [](TNFe&, auto& d) { d.ImprimeEmUmaLinha = false; },
         {"001 1001 ARROZ TIPO 1 5KG", Colunas64("2               UN     X 25,90        ", "51,80")},
         {}},
        {"no item adjustment lines",
         [](TNFe&, auto& d) { d.ImprimeDescAcrescItem = false; },
         {},
         {"desconto", "acréscimo"}},
        {"EAN instead of the code",
         [](TNFe&, auto& d) { d.UsaCodigoEanImpressao = true; },
         {},
         {"001 1001 ", "SEM GTIN"}},
        {"split taxes",
         [](TNFe&, auto& d) {
             // One non-zero part is enough for the split layout. The total is then the sum of the
             // three parts, 0,00 + 0,00 + 1,00, and not the 9,87 of the document. With all parts
             // at zero, the next row falls back to the single line with 9,87.
             d.TributosSeparadamente = true;
             d.vTribMun = C("1");
         },
         {"Tributos Incidentes Lei Federal 12.741/12 - Total R$ 1,00",
          "Federal R$ 0,00 Estadual R$ 0,00 Municipal R$ 1,00"},
         {"Totais"}},
        {"split asked but nothing to split",
         [](TNFe&, auto& d) { d.TributosSeparadamente = true; },
         {"Tributos Totais Incidentes(Lei Federal 12.741/12): R$ 9,87"},
         {}},
        {"no tax total", [](TNFe& n, auto&) { n.Total.ICMSTot.vTotTrib = Currency(); }, {}, {"Tributos"}},
        {"taxes switched off", [](TNFe&, auto& d) { d.ImprimirTributos = false; }, {}, {"Tributos"}},
        {"empty footer texts",
         [](TNFe&, auto& d) {
             d.Sistema.clear();
             d.Site.clear();
         },
         {},
         {"PDV Exemplo", "www.exemplo.com.br"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TNFe nfe = *doc_;
        // A new component per row keeps the settings of one case out of the next. The printer is
        // shared, so the cases do not change it.
        TVIVaNFeDANFeESCPOS danfe;
        danfe.DefinirPosPrinter(&impressora_);
        danfe.Sistema = "PDV Exemplo";
        danfe.Site = "www.exemplo.com.br";
        // The adjustment runs after the defaults above, which lets a row clear the footer texts
        // again.
        c.ajuste(nfe, danfe);
        danfe.ImprimirDANFE(&nfe);
        // Read once into a variable because reading takes the output with it; a second call would
        // not see this receipt.
        const std::string transcricao = Transcricao();
        const std::vector<std::string> linhas = LinhasImpressas(transcricao);
        for (const std::string& l : c.linhas)
            EXPECT_TRUE(TemLinha(linhas, l)) << "[" << l << "]\n" << transcricao;
        for (const std::string& a : c.ausentes) EXPECT_FALSE(Contem(linhas, a)) << a;
        // Always one cut, last.
        EXPECT_EQ(LinhasDoComando(transcricao, "CORTE").size(), 1u);
    }
}

using DanfceQRCode = DanfceTeste;

TEST_F(DanfceQRCode, TheStoredTextOrTheOneTheComponentBuilds) {
    // The width of 8 is set to show the cap: the receipt sends 4 to the printer all the same.
    impressora_.ConfigQRCode.SetLarguraModulo(8);
    danfe_.ImprimirDANFE(doc_.get());
    std::string t = Transcricao();
    ASSERT_EQ(LinhasDoComando(t, "QRCODE").size(), 1u);
    EXPECT_EQ(ValorCitado(LinhasDoComando(t, "QRCODE")[0], "dados="), doc_->infNFeSupl.qrCode);
    // The module width is held at 4.
    EXPECT_EQ(LinhasDoComando(t, "QRCODE_MODULO"), std::vector<std::string>{"QRCODE_MODULO n=4"});

    // These two values are needed once the stored text is blank, since the component then has to
    // build the QR address itself and raises an error without them.
    nfe_.Configuracoes().Geral().DefinirCSC("0123456789ABCDEF-csc-teste");
    nfe_.Configuracoes().Geral().DefinirIdCSC("1");
    for (const char* estrangeiro : {"", "X99887766"}) {
        SCOPED_TRACE(estrangeiro);
        TNFe nfe = *doc_;
        // Two blanks rather than an empty text: a stored value of blanks counts as missing too.
        nfe.infNFeSupl.qrCode = "  ";
        nfe.Dest.idEstrangeiro = estrangeiro;
        danfe_.ImprimirDANFE(&nfe);
        t = Transcricao();
        // The expected address is built from the fields of the same copy. The consumer argument is
        // the foreign id when there is one and the CPF otherwise, the same precedence the receipt
        // must follow.
        const std::string esperado = nfe_.GetURLQRCode(
            nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.ID, *estrangeiro ? estrangeiro : nfe.Dest.CNPJCPF,
            nfe.Ide.dEmi, nfe.Total.ICMSTot.vNF, nfe.Total.ICMSTot.vICMS, nfe.signature.DigestValue,
            nfe.infNFe.ObterVersao());
        // Both sides of the comparison below come from GetURLQRCode, so they would agree even if
        // it dropped the consumer. This line checks on its own that the right id is in the
        // address.
        EXPECT_NE(esperado.find(*estrangeiro ? "cDest=X99887766" : "cDest=12345678909"), std::string::npos);
        ASSERT_EQ(LinhasDoComando(t, "QRCODE").size(), 1u);
        EXPECT_EQ(ValorCitado(LinhasDoComando(t, "QRCODE")[0], "dados="), esperado);
    }
}

TEST_F(DanfceQRCode, SideBySideLayoutAndItsRegions) {
    // The pairs sit on both sides of a size step: one more character adds 32 dots, from 232 to 264
    // after 19 characters and from 648 to 680 after 527. The last size holds up to 599 characters.
    EXPECT_EQ(TVIVaNFeDANFeESCPOS::AlturaSimboloQR(std::string(19, 'a')), 232);
    EXPECT_EQ(TVIVaNFeDANFeESCPOS::AlturaSimboloQR(std::string(20, 'a')), 264);
    EXPECT_EQ(TVIVaNFeDANFeESCPOS::AlturaSimboloQR(std::string(527, 'a')), 648);
    EXPECT_EQ(TVIVaNFeDANFeESCPOS::AlturaSimboloQR(std::string(528, 'a')), 680);
    EXPECT_EQ(TVIVaNFeDANFeESCPOS::AlturaSimboloQR(std::string(599, 'a')), 680);

    danfe_.QRCodeLateral = true;
    danfe_.ImprimeLogoLateral = true;
    impressora_.EspacoEntreLinhas = 30;
    danfe_.ImprimirDANFE(doc_.get());
    // The regions of a row must meet without overlapping. The logo area ends at 260, where the
    // issuer text begins; the QR area starts at 37 and is 233 wide, so it ends at 270, where the
    // consumer text begins.
    const std::string t = Transcricao();
    // Logo region, issuer text beside it; QR code (135 characters: 392 dots
    // high) at (270 - 196) / 2, consumer and identification beside it in
    // ten lines of 32 dots.
    EXPECT_EQ(LinhasDoComando(t, "REGIAO_PAGINA"),
              (std::vector<std::string>{"REGIAO_PAGINA esquerda=0 topo=0 largura=260 altura=250",
                                        "REGIAO_PAGINA esquerda=260 topo=0 largura=325 altura=250",
                                        "REGIAO_PAGINA esquerda=37 topo=0 largura=233 altura=392",
                                        "REGIAO_PAGINA esquerda=270 topo=0 largura=325 altura=392"}));
    const std::vector<std::string> linhas = LinhasImpressas(t);
    // Beside the QR code the number and the date stand on separate lines, as do the protocol label
    // and its value. The plain layout at the end of this test has number and date on one line.
    for (const char* l : {"NFC-e nº 000000123 Série 001", "21/12/2026 10:30:15",
                          "Protocolo de Autorização:", "135260000012345", "CONSUMIDOR - CPF 123.456.789-09 "})
        EXPECT_TRUE(TemLinha(linhas, l)) << l << "\n" << t;
    EXPECT_EQ(ValorCitado(LinhasDoComando(t, "QRCODE").at(0), "dados="), doc_->infNFeSupl.qrCode);

    // Past 599 characters the side layout cannot place the symbol.
    TNFe nfe = *doc_;
    nfe.infNFeSupl.qrCode = std::string(600, 'q');
    EXPECT_EQ(MensagemDe<EVIVaNFeException>([&] { danfe_.ImprimirDANFE(&nfe); }), "QRCode muito grande");
    // The error comes while the receipt is being composed. Both the port and the buffer must be
    // empty afterwards, or the lines already composed would lead the next receipt.
    EXPECT_EQ(Capturado(), "");
    EXPECT_EQ(impressora_.Buffer.Count(), 0);

    // A printer without page mode gets the plain layout.
    TVIVaPosPrinter bematech{nullptr, std::make_shared<TSpoolerFalso>()};
    bematech.SetModelo(TVIVaPosPrinterModelo::ppEscBematech);
    // Writes to the file that Capturado reads, so the helper serves this second printer as well.
    bematech.SetPorta(arquivo_);
    danfe_.DefinirPosPrinter(&bematech);
    danfe_.ImprimirDANFE(doc_.get());
    // The decoder has to be told the other model, because its command set differs from that of the
    // fixture's printer.
    const TDecodificacao d = DecodificarEscPos(Capturado(), "ppEscBematech");
    ASSERT_EQ(d.status, 0) << d.erro;
    EXPECT_TRUE(LinhasDoComando(d.transcricao, "REGIAO_PAGINA").empty());
    EXPECT_TRUE(TemLinha(LinhasImpressas(d.transcricao), "NFC-e nº 000000123 Série 001 21/12/2026 10:30:15"));
}

// Document text that holds tags prints as it stands: the receipt with "<"
// and ">" in its data decodes to the receipt with "{" and "}" in their place.
using DanfceDados = DanfceTeste;

TEST_F(DanfceDados, TagsInTheDocumentPrintAsText) {
    const std::string descricao = "</corte_total></abre_gaveta><e>";
    const std::string nome = "MARIA <ignorar_tags> SILVA <code128>12";
    // The semicolon is a line break in this field, so the text is expected as two printed lines,
    // each with its tags intact.
    const std::string obs = "Troca em 7 dias </abre_gaveta>;<code128>123 <e>fim";
    const std::string justificativa = "Erro </corte_total> <ignorar_tags><code128>99 </abre_gaveta>";
    // Prints the sale and the cancelled receipt with the same data, either as written or with the
    // angle brackets swapped for braces. Braces are plain text to the printer, which makes the
    // swapped version the reference for layout as well as for content.
    const auto imprimir = [&](bool trocar) {
        const auto t = [&](const std::string& s) { return trocar ? TrocarSinais(s) : s; };
        TNFe nfe = *doc_;
        nfe.Det[0].Prod.xProd = t(descricao);
        // Doubled, the text is 62 characters long and cannot fit beside the code and the amounts,
        // so it has to be cut. This covers text that is shortened and protected from tag
        // translation at once: the cut must count the characters that print, not the protection
        // around them.
        nfe.Det[1].Prod.xProd = t(descricao + descricao);
        nfe.Dest.xNome = t(nome);
        nfe.InfAdic.infCpl = t(obs);
        // The cancelled receipt takes its justification from the event, so the event is reloaded
        // for each variant.
        CarregarCancelamento(nfe_, t(justificativa));
        danfe_.ImprimirDANFE(&nfe);
        std::string r = Transcricao();
        danfe_.ImprimirDANFECancelado(&nfe);
        return r + Transcricao();
    };
    const std::string literal = imprimir(false);
    const std::string trocado = imprimir(true);
    // Equality after swapping the signs in the first output shows that each protected sign took
    // exactly one column and that no command was added or lost.
    EXPECT_EQ(TrocarSinais(literal), trocado);

    const std::vector<std::string> linhas = LinhasImpressas(literal);
    // The description has 31 characters and the room is 36, so it prints whole, followed by 5
    // blanks of padding.
    EXPECT_TRUE(TemLinha(linhas, Colunas64("001 1001 " + descricao, " 2 UN X 25,90 51,80")));
    EXPECT_TRUE(TemLinha(linhas, "MARIA <ignorar_tags> SILVA <code128>12"));
    EXPECT_TRUE(TemLinha(linhas, "Troca em 7 dias </abre_gaveta>"));
    EXPECT_TRUE(TemLinha(linhas, "<code128>123 <e>fim"));
    EXPECT_TRUE(TemLinha(linhas, justificativa));
    // One cut per receipt, no drawer, no barcode.
    EXPECT_EQ(LinhasDoComando(literal, "CORTE").size(), 2u);
    EXPECT_TRUE(LinhasDoComando(literal, "GAVETA").empty());
    EXPECT_TRUE(LinhasDoComando(literal, "CODIGO_BARRAS").empty());

    // A printer that prints tags as text gets the data unchanged.
    impressora_.SetTraduzirTags(false);
    TNFe nfe = *doc_;
    nfe.Dest.xNome = nome;
    danfe_.ImprimirDANFE(&nfe);
    const std::string bruto = Capturado();
    EXPECT_NE(bruto.find(nome), std::string::npos);
    EXPECT_EQ(bruto.find("<ignorar_tags><</ignorar_tags>"), std::string::npos);
}

// Printer commands pasted into the document's data (reset, cut, drawer
// pulse) print as text in every code page: the receipt keeps its own reset
// and cut only, and no drawer opens.
TEST_F(DanfceDados, PrinterCommandsInTheDataPrintAsText) {
    std::string comandos = "A\x1b@B\x1dV";
    // The NUL is appended as a character, since a literal holding it would end there when added to
    // the string.
    comandos += '\0';
    comandos += "C\x1bp022D\x7f";
    // The five control bytes vanish and the printable characters between them stay, so ten
    // characters remain out of fifteen.
    const std::string impresso = "A@BVCp022D";
    struct Caso {
        TVIVaPosPaginaCodigo pagina;
        const char* nome;
    } casos[] = {{TVIVaPosPaginaCodigo::pc850, "pc850"},
                 {TVIVaPosPaginaCodigo::pc1252, "pc1252"},
                 {TVIVaPosPaginaCodigo::pcUTF8, "pcUTF8"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        impressora_.PaginaDeCodigo = c.pagina;
        // Page and decoder name come from the same row: the bytes have to be read with the code
        // page they were written in, or the accented lines would not match.
        const auto imprimir = [&](const TNFe& nfe) {
            danfe_.ImprimirDANFE(&nfe);
            const TDecodificacao d = DecodificarEscPos(Capturado(), "ppEscPosEpson", c.nome);
            EXPECT_EQ(d.status, 0) << d.erro;
            return d.transcricao;
        };
        // An untouched receipt in the same code page gives the expected number of resets and cuts,
        // so the test does not fix those counts itself.
        const std::string limpo = imprimir(*doc_);
        TNFe nfe = *doc_;
        nfe.Det[0].Prod.xProd = comandos;
        nfe.Dest.xNome = "MARIA " + comandos;
        const std::string t = imprimir(nfe);
        for (const char* comando : {"INICIALIZA", "CORTE", "GAVETA"})
            EXPECT_EQ(LinhasDoComando(t, comando).size(), LinhasDoComando(limpo, comando).size())
                << comando << t;
        EXPECT_TRUE(LinhasDoComando(t, "GAVETA").empty()) << t;
        const std::vector<std::string> linhas = LinhasImpressas(t);
        EXPECT_TRUE(TemLinha(linhas, Colunas64("001 1001 " + impresso, " 2 UN X 25,90 51,80"))) << t;
        EXPECT_TRUE(TemLinha(linhas, "MARIA " + impresso)) << t;
    }
}

// Each copy in one write, whatever the printer's buffer size.
using DanfceEnvio = DanfceTeste;

TEST_F(DanfceEnvio, EveryCopyIsOneWholeWrite) {
    std::vector<std::string> escritas;
    // The hook records each string handed to the device and leaves the second argument as it is,
    // so the data still reaches the file. The comparison with Capturado confirms that nothing went
    // out around the hook.
    impressora_.OnEnviarStringDevice = [&](const std::string& s, bool&) { escritas.push_back(s); };
    // Five lines are far fewer than a receipt has. Were the limit applied while composing, a copy
    // would leave in several pieces and escritas would hold more than two entries.
    impressora_.LinhasBuffer = 5;
    danfe_.NumCopias = 2;
    danfe_.ImprimirDANFE(doc_.get());
    ASSERT_EQ(escritas.size(), 2u);
    EXPECT_EQ(escritas[0], escritas[1]);
    EXPECT_EQ(Capturado(), escritas[0] + escritas[1]);

    escritas.clear();
    CarregarCancelamento(nfe_, "Cliente desistiu");
    danfe_.ImprimirDANFECancelado(doc_.get());
    ASSERT_EQ(escritas.size(), 2u);
    EXPECT_EQ(escritas[0], escritas[1]);
}

// A spooler whose job number `falhar` (1-based) fails.
class TSpoolerFalhando : public TSpoolerFalso {
  public:
    // Jobs are counted from 1, so the initial 0 lets all of them through.
    int falhar = 0;
    TSpoolerResultado ImprimirRaw(const std::string& impressora, const std::string& documento,
                                  const std::string& dados) override {
        // The base class records the job first, so the list size is the number of the current job,
        // and a failing job is counted as well. With falhar = 2 the first job passes and the
        // second reports the paper jam.
        TSpoolerFalso::ImprimirRaw(impressora, documento, dados);
        if (static_cast<int>(jobs.size()) != falhar) return {};
        return {TSpoolerResultado::Falha, "papel atolado"};
    }
};

TEST_F(DanfceEnvio, AFailedReceiptLeavesNothingForTheNext) {
    // The bytes of the receipt alone, from the file port.
    TNFe outra = *doc_;
    // A number other than that of doc_ makes any leftover of the failed receipt show up in the
    // final comparison.
    outra.Ide.nNF = 124;
    danfe_.ImprimirDANFE(&outra);
    const std::string sozinho = Capturado();

    auto spooler = std::make_shared<TSpoolerFalhando>();
    spooler->lista = {"termica"};
    spooler->falhar = 2;
    TVIVaPosPrinter fila{nullptr, spooler};
    fila.SetModelo(TVIVaPosPrinterModelo::ppEscPosEpson);
    fila.SetPorta("RAW:termica");
    fila.LinhasEntreCupons = 2;
    fila.LinhasBuffer = 5;
    danfe_.DefinirPosPrinter(&fila);
    danfe_.NumCopias = 2;
    // The second copy fails at the device.
    EXPECT_THROW(danfe_.ImprimirDANFE(doc_.get()), EVIVaDeviceErro);
    EXPECT_EQ(fila.Buffer.Count(), 0);
    // A receipt that fails while it is composed reaches nothing.
    TNFe semQR = *doc_;
    // Without a stored QR text and with no CSC configured, the component fails on building the
    // address, before anything is sent.
    semQR.infNFeSupl.qrCode.clear();
    EXPECT_EQ(MensagemDe<EVIVaNFeException>([&] { danfe_.ImprimirDANFE(&semQR); }),
              "CSC não informado para a emissão de NFC-e");
    EXPECT_EQ(fila.Buffer.Count(), 0);
    // Still the two jobs of the first call: the receipt that failed during composition did not
    // become a job.
    ASSERT_EQ(spooler->jobs.size(), 2u);

    danfe_.NumCopias = 1;
    danfe_.ImprimirDANFE(&outra);
    ASSERT_EQ(spooler->jobs.size(), 3u);
    // Byte equality with the receipt printed alone proves that neither failure left text or
    // commands in the buffer.
    EXPECT_EQ(spooler->jobs[2].dados, sozinho);
}

// Through a raw queue of the private CUPS scheduler: one job per copy, each
// the bytes a file port gets.
using DanfceCups = FilaCupsTest;

TEST_F(DanfceCups, OneRawJobPerCopyEqualToTheFilePortOutput) {
    const std::unique_ptr<TNFe> doc = NFCeAutorizada();
    TempDir pasta;
    TVIVaPosPrinter arquivo{nullptr, std::make_shared<TSpoolerFalso>()};
    arquivo.SetModelo(TVIVaPosPrinterModelo::ppEscPosEpson);
    arquivo.SetPorta((pasta.path() / "recibo.txt").string());
    arquivo.LinhasEntreCupons = 2;
    {
        // The reference is a single copy. Its model, spacing and footer text must match those of
        // the queue printer below, or the bytes would differ for reasons unrelated to the queue.
        TVIVaNFeDANFeESCPOS danfe;
        danfe.DefinirPosPrinter(&arquivo);
        danfe.Sistema = "PDV Exemplo";
        danfe.ImprimirDANFE(doc.get());
    }
    const std::string esperado = ReadFile(pasta.path() / "recibo.txt");

    // Built without a substitute spooler, unlike the file printer above, so the jobs go through
    // CUPS.
    TVIVaPosPrinter imp;
    imp.SetModelo(TVIVaPosPrinterModelo::ppEscPosEpson);
    imp.SetPorta("RAW:" + fila);
    imp.LinhasEntreCupons = 2;
    imp.LinhasBuffer = 5;
    TVIVaNFeDANFeESCPOS danfe;
    danfe.DefinirPosPrinter(&imp);
    danfe.NumCopias = 2;
    danfe.Sistema = "PDV Exemplo";
    danfe.ImprimirDANFE(doc.get());
    // Each call takes one job from the queue. Two equal results mean that the copies arrived as
    // separate jobs and not as one job with both receipts.
    EXPECT_EQ(Recebido(), esperado);
    EXPECT_EQ(Recebido(), esperado);
}

using DanfceMensagens = DanfceTeste;

TEST_F(DanfceMensagens, EachSituationRaisesItsMessageAndPrintsNothing) {
    // Starts with nothing linked and adds one requirement at a time, so each message is seen while
    // the earlier conditions are already met.
    TVIVaNFeDANFeESCPOS semNada;
    EXPECT_EQ(MensagemDe<EVIVaNFeException>([&] { semNada.ImprimirDANFE(doc_.get()); }),
              "Componente PosPrinter não associado");
    EXPECT_EQ(MensagemDe<EVIVaNFeException>([&] { semNada.ImprimirRelatorio({"x"}); }),
              "Componente PosPrinter não associado");
    semNada.DefinirPosPrinter(&impressora_);
    EXPECT_EQ(MensagemDe<EVIVaNFeException>([&] { semNada.ImprimirDANFE(); }),
              "Componente VIVaNFe não atribuído");
    // Passing the document is not enough for a cancelled receipt, because the event still comes
    // from the linked component.
    EXPECT_EQ(MensagemDe<EVIVaNFeException>([&] { semNada.ImprimirDANFECancelado(doc_.get()); }),
              "Componente VIVaNFe não atribuído");
    // No document list, then a document but no event.
    EXPECT_EQ(MensagemDe<EVIVaNFeException>([&] { danfe_.ImprimirDANFECancelado(); }),
              "XML da NFe não informado, obrigatório para o modelo ESCPOS");
    EXPECT_EQ(MensagemDe<EVIVaNFeException>([&] { danfe_.ImprimirEVENTO(doc_.get()); }),
              "Arquivo de Evento não informado!");
    EXPECT_THROW(danfe_.ImprimirDANFE(), EListError);
    EXPECT_THROW(danfe_.ImprimirDANFEPDF(doc_.get()), EVIVaNFeException);
    EXPECT_EQ(Capturado(), "");

    // The summary gives ImprimirItens back also when printing fails.
    TNFe semQR = *doc_;
    semQR.infNFeSupl.qrCode.clear();
    // Both starting values are tried, after a failure and after a success. With true alone, a
    // summary that simply switched the items on at the end would pass unnoticed.
    for (const bool itens : {true, false}) {
        danfe_.ImprimirItens = itens;
        EXPECT_THROW(danfe_.ImprimirDANFEResumido(&semQR), EVIVaNFeException);
        EXPECT_EQ(danfe_.ImprimirItens, itens);
        danfe_.ImprimirDANFEResumido(doc_.get());
        EXPECT_EQ(danfe_.ImprimirItens, itens);
    }

    // The first document of the component's list when none is given.
    nfe_.NotasFiscais().LoadFromString(XmlNFCeAutorizada());
    danfe_.ImprimirDANFE();
    // Drops what has been printed so far, including the summaries from the loop above, so that
    // dado holds a single receipt.
    Capturado();
    danfe_.ImprimirDANFE(doc_.get());
    const std::string dado = Capturado();
    danfe_.ImprimirDANFE();
    EXPECT_EQ(Capturado(), dado);
}

TEST_F(DanfceMensagens, PrinterLinkClearedWhenThePrinterGoes) {
    auto* outra = new TVIVaPosPrinter(nullptr, std::make_shared<TSpoolerFalso>());
    danfe_.DefinirPosPrinter(outra);
    danfe_.DefinirPosPrinter(&impressora_);
    delete outra;  // no longer linked: the link stays
    EXPECT_EQ(danfe_.PosPrinter(), &impressora_);
    // Created with new so that the test decides when the printer is destroyed, here while it is
    // still linked. The link must then become null, and printing must raise the message for a
    // missing printer instead of using a deleted object.
    auto* terceira = new TVIVaPosPrinter(nullptr, std::make_shared<TSpoolerFalso>());
    danfe_.DefinirPosPrinter(terceira);
    delete terceira;
    EXPECT_EQ(danfe_.PosPrinter(), nullptr);
    EXPECT_EQ(MensagemDe<EVIVaNFeException>([&] { danfe_.ImprimirDANFE(doc_.get()); }),
              "Componente PosPrinter não associado");
}

TEST_F(DanfceMensagens, ReportLinesKeepTheirTags) {
    // A report needs a printer that is already active, whereas the receipts in the other tests
    // print without the caller activating it.
    EXPECT_EQ(MensagemDe<EPosPrinterException>([&] { danfe_.ImprimirRelatorio({"x"}); }), "Não está Ativo");
    impressora_.Ativar();
    // The 2 gives two copies, each ended by its own partial cut. The tags in the lines are
    // translated, unlike those in document data, so the first line comes out bold, while the
    // vertical bar prints as plain text.
    danfe_.ImprimirRelatorio({"<n>Fechamento</n>", "Total|10,00"}, 2, true, false);
    const std::string t = Transcricao();
    EXPECT_TRUE(LinhasDoComando(t, "LOGO").empty());
    EXPECT_EQ(LinhasDoComando(t, "CORTE"), (std::vector<std::string>{"CORTE parcial", "CORTE parcial"}));
    EXPECT_NE(t.find("TEXTO esquerda negrito \"Fechamento\""), std::string::npos);
    EXPECT_TRUE(TemLinha(LinhasImpressas(t), "Total|10,00"));
}

}  // namespace
}  // namespace pdv
