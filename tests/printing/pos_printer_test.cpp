/*
 * Follows tagged text through the receipt printer: tags become commands, the text is encoded in
 * the code page, and the send step puts the initialisation in front and writes to the device. The
 * fixture tests use a dialect that writes commands as readable marks such as {N+}, and a bench
 * whose device hooks record writes, openings and closings. That dialect has to be installed before
 * a printer selects its model, and the printer has to be open before Imprimir unless it controls
 * the port itself. Other tests take a pseudo-terminal, Python's codecs or a stored log as their
 * reference.
 */
#include "printing/pos_printer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include "platform/arquivos.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "printing/pagina_codigo.h"
#include "tests/printing/device_teste.h"
#include "tests/printing/pos_printer_teste.h"
#include "tests/support/dispositivos_teste.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using test::TDialetoTeste;
using M = TVIVaPosPrinterModelo;
using S = TVIVaPosTipoStatus;
using F = TVIVaPosTipoFonte;
using Linhas = std::vector<std::string>;

const std::string kInicializa = "{EP}{PC:pc850}";  // the test dialect's ComandoInicializa with the defaults

using test::MensagemDe;

// A printer with the test dialect on a hook port that records every write.
struct TBancada {
    // Declared ahead of the printer that receives it, and kept here so that a test can change the
    // list of queues later.
    std::shared_ptr<test::TSpoolerFalso> spooler = std::make_shared<test::TSpoolerFalso>();
    TVIVaPosPrinter imp{nullptr, spooler};
    Linhas escritas, eventos;

    // The hooks hold a pointer to this bench, so it must not be copied or moved. With them in
    // place nothing reaches a real port.
    TBancada() {
        imp.SetModelo(M::ppEscPosEpson);
        TVIVaDevice& d = imp.Device();
        d.HookEnviaString = [this](const std::string& s) { escritas.push_back(s); };
        d.HookAtivar = [this](const std::string&, const std::string&) { eventos.push_back("ativar"); };
        d.HookDesativar = [this](const std::string&) { eventos.push_back("desativar"); };
        imp.SetPorta("USB");
    }
    // Fetch it anew for each use: a change of model replaces the dialect and leaves an older
    // reference dangling. The cast throws when the current dialect is not the test one.
    TDialetoTeste& D() { return dynamic_cast<TDialetoTeste&>(imp.PosPrinterClass()); }
    // Opens and initialises the printer, forgetting what that wrote.
    void Abrir() {
        // Initialising right away pays the prefix that the first Imprimir would otherwise carry,
        // so later writes hold only what the test asked for.
        imp.Ativar();
        imp.Inicializar();
        escritas.clear();
        eventos.clear();
    }
    // What one Imprimir wrote: one write, or none for an empty result.
    std::string Imprimir(const std::string& texto) {
        // Cleared first, so the result belongs to this call alone. More than one write is reported
        // as a failure, because a text must leave in a single piece.
        escritas.clear();
        imp.Imprimir(texto);
        EXPECT_LE(escritas.size(), 1u) << texto;
        return escritas.empty() ? "" : escritas.back();
    }
};

class PosPrinterTest : public ::testing::Test {
  protected:
    // The order of the members matters: the dialect and the clock must be installed before the
    // bench is built, since its constructor already selects the model.
    test::TDialetoInstalado instalado{M::ppEscPosEpson, test::FabricaTeste()};
    TRelogioTeste relogio;
    TRelogioInstalado relogioInstalado{relogio};
    TBancada b;
    TVIVaPosPrinter& imp = b.imp;
    test::TempDir pasta;
};

// ---- send step ----

TEST_F(PosPrinterTest, InitialisationGoesInFrontOnceAfterEachOpening) {
    // Opening configures the dialect but writes nothing; the initialisation is only owed, and the
    // first real send pays it.
    imp.Ativar();
    EXPECT_EQ(b.D().configurados, 1);
    imp.Imprimir();  // empty buffer, default arguments: not even the initialisation
    EXPECT_TRUE(b.escritas.empty());
    EXPECT_FALSE(imp.Inicializada());
    imp.Imprimir("a");
    imp.Imprimir("b");
    EXPECT_EQ(b.escritas, (Linhas{kInicializa + "a", "b"}));

    // Closing forgets that the printer was initialised, so the next opening owes the prefix again.
    imp.Desativar();
    EXPECT_FALSE(imp.Inicializada());
    imp.Ativar();
    b.escritas.clear();
    imp.ImprimirCmd("{Z}");  // exactly Cmd.Zera: not prefixed, and the initialisation still owed
    EXPECT_FALSE(imp.Inicializada());
    imp.Imprimir("x" + kInicializa + "y");  // already holds it
    EXPECT_TRUE(imp.Inicializada());
    EXPECT_EQ(b.escritas, (Linhas{"{Z}", "x" + kInicializa + "y"}));

    imp.Desativar();
    imp.Ativar();
    b.escritas.clear();
    // Zero copies write nothing and leave the initialisation owed. The next call shows it: its
    // first copy has the prefix and its second does not.
    imp.Imprimir("c", false, true, true, 0);
    EXPECT_TRUE(b.escritas.empty());
    imp.Imprimir("c", false, true, true, 2);
    EXPECT_EQ(b.escritas, (Linhas{kInicializa + "c", "c"}));
}

TEST_F(PosPrinterTest, PortControlOpensAndClosesForEachCopy) {
    // Nobody calls Ativar here. With port control on, Imprimir opens and closes the device around
    // each copy, so each copy meets a fresh opening and carries its own prefix.
    imp.ControlePorta = true;
    imp.Imprimir("c", false, true, true, 2);
    EXPECT_EQ(b.escritas, (Linhas{kInicializa + "c", kInicializa + "c"}));
    EXPECT_EQ(b.eventos, (Linhas{"ativar", "desativar", "ativar", "desativar"}));
    EXPECT_FALSE(imp.Ativo());
    EXPECT_FALSE(imp.Inicializada());

    // A file port is emptied at each opening: with port control only the
    // last copy stays, prefixed; without it the copies follow one prefix.
    const std::string arquivo = (pasta.path() / "cupom.txt").string();
    imp.SetPorta(arquivo);
    imp.Imprimir("c", false, true, true, 2);
    EXPECT_EQ(test::ReadFile(arquivo), kInicializa + "c");
    imp.ControlePorta = false;
    imp.Ativar();
    imp.Imprimir("c", false, true, true, 2);
    EXPECT_EQ(test::ReadFile(arquivo), kInicializa + "cc");
}

TEST_F(PosPrinterTest, HandledSendWritesNothingButCountsAsInitialised) {
    Linhas tomados;
    imp.OnEnviarStringDevice = [&](const std::string& s, bool& tratado) {
        tomados.push_back(s);
        // Marking the send as handled keeps it from the device. The printer still counts as
        // initialised, so the later b goes out bare.
        tratado = true;
    };
    imp.Ativar();
    imp.Imprimir("a");
    EXPECT_TRUE(b.escritas.empty());
    EXPECT_EQ(tomados, (Linhas{kInicializa + "a"}));
    imp.OnEnviarStringDevice = nullptr;
    imp.Imprimir("b");
    EXPECT_EQ(b.escritas, (Linhas{"b"}));
}

TEST_F(PosPrinterTest, ClosedPrinterRefusesToPrintAndDropsTheBuffer) {
    // A pending line shows that a refused Imprimir also empties the buffer; otherwise it would
    // turn up on the next receipt.
    imp.Buffer.Add("linha");
    EXPECT_EQ(MensagemDe<EPosPrinterException>([&] { imp.Imprimir("x"); }), "Não está Ativo");
    EXPECT_EQ(imp.Buffer.Count(), 0);
    EXPECT_TRUE(b.escritas.empty());
    // A command reaches the send step, which opens the device itself.
    imp.ImprimirCmd("{X}");
    EXPECT_TRUE(imp.Ativo());
    EXPECT_EQ(b.escritas, (Linhas{kInicializa + "{X}"}));
}

// ---- tag translation ----

TEST_F(PosPrinterTest, TranslatesTheTagLanguage) {
    // TOTAL centred in 48 columns leaves 43 blanks; the odd one goes to the right, hence 21 and
    // 22.
    const std::string b21(21, ' '), b22(22, ' ');
    // The adjustment runs on a closed printer, before it is opened and initialised, as an
    // application would set it up.
    struct Caso {
        std::string texto;
        std::function<void(TVIVaPosPrinter&)> ajuste;
        std::string esperado;
    };
    const auto nada = [](TVIVaPosPrinter&) {};
    // Alignment counts bytes after the inner tags are translated. Condensed text has 64 columns:
    // {C+}TOTAL takes 9, which leaves 55, split into 27 and 28. A line feed mark counts as well,
    // so L1{LF}L2 takes 8 of 48. In the QR marks the numbers are type, module width and error
    // level; a width of 20 is limited to 16, and an error level that is no number keeps the
    // earlier one.
    const Caso casos[] = {
        {"<ce>TOTAL</ce>", nada, b21 + "TOTAL" + b22},
        {"<c><ce>TOTAL</ce>", nada, "{C+}" + std::string(29, ' ') + "TOTAL" + std::string(30, ' ')},
        // Inner tags are translated first: their bytes count, in the columns they set.
        {"<ce><c>TOTAL</ce>", nada, std::string(27, ' ') + "{C+}TOTAL" + std::string(28, ' ')},
        {"<e><ae>AB</ae>", nada, "{E+}AB" + std::string(22, ' ')},
        {"<ad>AB</ad>", nada, std::string(46, ' ') + "AB"},
        {"<ae>" + std::string(50, 'x') + "</ae>", nada, std::string(48, 'x')},
        {"<ce>L1\nL2</ce>", nada, std::string(20, ' ') + "L1{LF}L2" + std::string(20, ' ')},
        {"</linha_dupla>", nada, std::string(48, '=')},
        {"<c></linha_simples>", nada, "{C+}" + std::string(64, '-')},
        {"<e></linha_simples>", nada, "{E+}" + std::string(24, '-')},
        {"</corte_total>", [](TVIVaPosPrinter& p) { p.LinhasEntreCupons = 2; }, " {LF} {LF}{CT}"},
        {"</corte_parcial>", [](TVIVaPosPrinter& p) { p.LinhasEntreCupons = 1; }, " {LF}{CP}"},
        {"</corte_total>",
         [](TVIVaPosPrinter& p) {
             // Without the cutter the closing tag still feeds the lines between receipts, so the
             // paper can be torn by hand.
             p.LinhasEntreCupons = 2;
             p.CortaPapel = false;
         },
         " {LF} {LF}"},
        {"</pular_linhas>", [](TVIVaPosPrinter& p) { p.LinhasEntreCupons = 3; }, " {LF} {LF} {LF}"},
        {"</lf></cr>", nada, " {LF}\r"},
        {"</zera>", nada, "{Z}" + kInicializa},
        {"</reset>", nada, "{Z}"},
        {"<n>a</n><a>b</a><s>c</s><i>d</i><in>e</in></fb>f</fa></fn>", nada,
         "{N+}a{N-}{A+}b{A-}{S+}c{S-}{I+}d{I-}{IN+}e{IN-}{FB}f{FA}{FN}"},
        {"</ae></ce></ad></beep>", nada, "{AE}{AC}{AD}{BEEP}"},
        {"</logo>", nada, "{LOGO}"},
        {"</logo>", [](TVIVaPosPrinter& p) { p.ConfigLogo.IgnorarLogo = true; }, ""},
        {"</abre_gaveta><abre_gaveta>2</abre_gaveta><abre_gaveta>x</abre_gaveta>", nada,
         "{GAV1}{GAV2}{GAV1}"},
        {"<mp>p</mp></mp_imprimir></mp_configurar>", nada, "{MP+}p{MPI}{MP-}{MPI}{MPC}"},
        {"<ean13>12345678901</ean13>", nada, "{BAR<ean13>012345678901}"},
        {"<ean13>123456789012</ean13>", nada, "{BAR<ean13>123456789012}"},
        {"<ean13>1234567890128</ean13>", nada, "{BAR<ean13>123456789012}"},
        {"<inter>12345</inter>", nada, "{BAR<inter>012345}"},
        {"<EAN8>1234567</EAN8>", nada, "{BAR<ean8>1234567}"},
        {"<qrcode>abc</qrcode>", nada, "{QR2,4,0:abc}"},
        {"<qrcode_largura>20</qrcode_largura><qrcode_tipo>1</qrcode_tipo><qrcode>a</qrcode>", nada,
         "{QR1,16,0:a}"},
        {"<qrcode_error>x</qrcode_error><qrcode>a</qrcode>",
         [](TVIVaPosPrinter& p) { p.ConfigQRCode.SetErrorLevel(2); }, "{QR2,4,2:a}"},
        {"<XyZ>a<b", nada, "<XyZ>a<b"},                               // unregistered tags stay as written
        {"<ignorar_tags><n>x</n></ignorar_tags>", nada, "<n>x</n>"},  // taken literally
        {"<msi>12a3</msi>", nada, "{BAR<msi>123}"},                   // unsupported, still translated
    };
    for (const Caso& c : casos) {
        // A new printer for each row, because tags leave fonts, alignment and QR settings behind
        // that would change the next result.
        TBancada bancada;
        c.ajuste(bancada.imp);
        bancada.Abrir();
        EXPECT_EQ(bancada.Imprimir(c.texto), c.esperado) << c.texto;
    }
}

TEST_F(PosPrinterTest, FontStatusFollowsTheTagsAfterTheDialectWasAsked) {
    b.Abrir();
    // Three tags, three questions to the dialect. Each one sees the font as it was before its own
    // tag: normal for the first, normal and bold for the second.
    b.Imprimir("<n><c></fb>");
    const TVIVaPosFonte normal{F::ftNormal};
    ASSERT_EQ(b.D().statusVistos.size(), 3u);
    EXPECT_EQ(b.D().statusVistos[0], normal);
    EXPECT_EQ(b.D().statusVistos[1], (TVIVaPosFonte{F::ftNormal, F::ftNegrito}));
    EXPECT_EQ(imp.FonteStatus(), (TVIVaPosFonte{F::ftNormal, F::ftNegrito, F::ftCondensado, F::ftFonteB}));
    EXPECT_EQ(imp.Colunas(), 64);
    // Back to the normal font: bold and condensed go, but the choice between fonts A and B is
    // separate and stays.
    b.Imprimir("</fn>");  // keeps font B
    EXPECT_EQ(imp.FonteStatus(), (TVIVaPosFonte{F::ftNormal, F::ftFonteB}));
    b.Imprimir("<e></fa>");
    EXPECT_EQ(imp.Colunas(), 24);
    // A reset clears the font status and also the initialised mark, because the printer has lost
    // its settings; the next send has to restore them.
    b.Imprimir("</reset>");
    EXPECT_EQ(imp.FonteStatus(), normal);
    EXPECT_FALSE(imp.Inicializada());
    b.escritas.clear();
    imp.Imprimir("</zera>x");
    EXPECT_EQ(b.escritas, (Linhas{"{Z}" + kInicializa + "x"}));  // the tag initialised: no second prefix
    EXPECT_TRUE(imp.Inicializada());
    b.Imprimir("</ad><mp>");
    EXPECT_EQ(imp.Alinhamento(), TVIVaPosTipoAlinhamento::alDireita);
    EXPECT_TRUE(imp.ModoPagina());
}

TEST_F(PosPrinterTest, BlocksSetTheSettings) {
    b.Abrir();
    // Each block stores a setting and prints nothing, so the whole text must translate to an empty
    // string without any write.
    const std::string texto =
        "<qrcode_largura>0</qrcode_largura><qrcode_error>7</qrcode_error><qrcode_tipo>0</qrcode_tipo>"
        "<barra_mostrar>True</barra_mostrar><barra_largura>3</barra_largura><barra_altura>x</barra_altura>"
        "<logo_imprimir>0</logo_imprimir><logo_kc1>304</logo_kc1><logo_kc2>49</logo_kc2>"
        "<logo_fatorx>2</logo_fatorx><logo_fatory>z</logo_fatory>"
        "<mp_direcao>2</mp_direcao><mp_esquerda>10</mp_esquerda><mp_topo>20</mp_topo>"
        "<mp_largura>500</mp_largura><mp_altura>x</mp_altura><mp_espaco>30</mp_espaco>";
    EXPECT_EQ(b.Imprimir(texto), "");
    // Values out of range are pulled to the nearest limit instead of being refused: width 0
    // becomes 1, error level 7 becomes 3 and type 0 becomes 1.
    EXPECT_EQ(imp.ConfigQRCode.LarguraModulo(), 1);
    EXPECT_EQ(imp.ConfigQRCode.ErrorLevel(), 3);
    EXPECT_EQ(imp.ConfigQRCode.Tipo(), 1);
    EXPECT_TRUE(imp.ConfigBarras.MostrarCodigo);
    EXPECT_EQ(imp.ConfigBarras.LarguraLinha, 3);
    // An unreadable number gives 0 here, unlike the logo factor further down, which ends as 1.
    EXPECT_EQ(imp.ConfigBarras.Altura, 0);
    // The tag and the field have opposite senses: a 0 for printing the logo turns ignoring it on.
    EXPECT_TRUE(imp.ConfigLogo.IgnorarLogo);
    EXPECT_EQ(imp.ConfigLogo.KeyCode1, 48);  // the low byte of 304
    EXPECT_EQ(imp.ConfigLogo.KeyCode2, 49);
    EXPECT_EQ(imp.ConfigLogo.FatorX, 2);
    EXPECT_EQ(imp.ConfigLogo.FatorY, 1);
    EXPECT_EQ(imp.ConfigModoPagina.Direcao, TVIVaPosDirecao::dirDireitaParaEsquerda);
    EXPECT_EQ(imp.ConfigModoPagina.Esquerda, 10);
    EXPECT_EQ(imp.ConfigModoPagina.Topo, 20);
    EXPECT_EQ(imp.ConfigModoPagina.Largura, 500);
    EXPECT_EQ(imp.ConfigModoPagina.Altura, 0);
    EXPECT_EQ(imp.ConfigModoPagina.EspacoEntreLinhas, 30);

    // Unreadable values differ by setting: the logo switch keeps its state, while the direction
    // falls back to left to right.
    b.Imprimir("<barra_mostrar>0</barra_mostrar><logo_imprimir>x</logo_imprimir><mp_direcao>x</mp_direcao>");
    EXPECT_FALSE(imp.ConfigBarras.MostrarCodigo);
    EXPECT_TRUE(imp.ConfigLogo.IgnorarLogo);  // not a Boolean: kept
    EXPECT_EQ(imp.ConfigModoPagina.Direcao, TVIVaPosDirecao::dirEsquerdaParaDireita);
    // The word TRUE is accepted in capitals, and a number other than zero, here 5, counts as true.
    b.Imprimir("<logo_imprimir>TRUE</logo_imprimir><barra_mostrar>5</barra_mostrar>");
    EXPECT_FALSE(imp.ConfigLogo.IgnorarLogo);
    EXPECT_TRUE(imp.ConfigBarras.MostrarCodigo);
}

TEST(PosPrinterBarcodeTest, PreparesTheCodeForItsSymbology) {
    // Longer than the limit of 255 characters, so that the cut can be seen.
    const std::string longo(300, '7');
    struct Caso {
        const char* tag;
        std::string codigo, esperado;
    };
    // EAN codes keep only digits and are brought to their length without the check digit:
    // 789-1234-5678 has 11 digits and gets a zero in front, while 14 digits are cut to the first
    // 12. Interleaved codes need pairs, so 123 becomes 0123, but UPC-E gets no padding. The
    // alphanumeric kinds drop what they cannot show, such as lower case in code 39. The code 93
    // literal is split because the b would otherwise be read as part of the hex escape before it.
    const Caso casos[] = {
        {"<ean13>", "789-1234-5678", "078912345678"},
        {"<ean13>", "78912345678951", "789123456789"},
        {"<ean8>", "123", "0000123"},
        {"<ean8>", "12345670", "1234567"},
        {"<upca>", "12345678901", "12345678901"},
        {"<upca>", "1234", "00000001234"},
        {"<upce>", "12a34", "1234"},
        {"<code128c>", "12 345", "12345"},
        {"<std>", "x1y2", "12"},
        {"<code11>", "1-2", "12"},
        {"<msi>", "9.9", "99"},
        {"<inter>", "1234", "1234"},
        {"<inter>", "123", "0123"},
        {"<code39>", "abc ABC-12.$/+%*#", " ABC-12.$/+%*"},
        {"<code93>",
         "A\xc3\xa7"
         "b\x7f",
         "Ab\x7f"},
        {"<codabar>", "A12:b-e$Z", "A12:b-$"},
        {"<code128>", "Ab{C\x01", "Ab{C\x01"},
        {"<code128b>", longo, std::string(255, '7')},
        {"<ean13>", longo, std::string(12, '7')},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(PrepararCodBarras(c.tag, c.codigo), c.esperado) << c.tag << c.codigo;
}

TEST_F(PosPrinterTest, ListsAndPrintsTheTags) {
    Linhas tags;
    imp.RetornarTags(tags, false);
    // Stops here on another count, since the fixed positions below would then be meaningless or
    // out of range.
    ASSERT_EQ(tags.size(), 75u);
    EXPECT_EQ(tags.front(), "<e>");
    EXPECT_EQ(tags.back(), "<ignorar_tags>");
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "<qrcode>"), 2);
    // The list is filled anew and not extended: position 29 now holds a tag with its description.
    // Position and wording are both fixed by this test.
    imp.RetornarTags(tags, true);
    EXPECT_EQ(tags[29], "</lf> - Pula para a própxima linha");
    EXPECT_EQ(tags[34], "<ce> - Bloco - Texto Centralizado");
    EXPECT_EQ(tags[46], "<msi> - Bloco - Cod.Barra MSI - Apenas números, 1 dígito verificador");

    imp.LinhasEntreCupons = 1;
    imp.Ativar();
    imp.ImprimirTags();
    ASSERT_EQ(b.escritas.size(), 1u);
    // The search from the end limited to position 0 is a test for what the text starts with. The
    // printout resets the printer, switches to condensed and lists the tags untranslated.
    const std::string& s = b.escritas[0];
    // Condensed, its tags literal (accents in the code page), and cut.
    EXPECT_EQ(
        s.rfind("{Z}" + kInicializa + "{C+}{LF}<e> - Liga Expandido{LF}</e> - Desliga Expandido{LF}", 0), 0u)
        << s.substr(0, 120);
    // In page 850 the byte A0 is the accented a, so the descriptions are encoded although their
    // tags are left alone.
    EXPECT_NE(s.find("</logo> - Imprime Logotipo j\xa0 gravado"), std::string::npos);
    EXPECT_TRUE(
        TerminaCom(s, "<ignorar_tags> - Bloco - Ignora todas as Tags contidas no Bloco{LF}{LF} {LF}{CT}{LF}"))
        << s.substr(s.size() - 120);
}

// ---- code pages ----

// The bytes Python's own codecs give for the text reduced to Windows-1252.
std::string PorPython(const std::string& utf8, const std::string& codec) {
    test::TempDir d;
    const auto script = d.path() / "cp.py";
    // The script reduces the text to Windows-1252 first and only then encodes it in the wanted
    // page, putting a question mark for what either step lacks. An omega is therefore lost even
    // for pages that contain it.
    GravarArquivo(script.string(),
                  "import sys\n"
                  "t = bytes.fromhex(sys.argv[1]).decode('utf-8')\n"
                  "t = t.encode('cp1252', 'replace').decode('cp1252')\n"
                  "print(t.encode(sys.argv[2], 'replace').hex())\n");
    std::string hex;
    // The text travels as hex digits, so quotes, control bytes and accents cannot be changed by
    // the shell. The unsigned type matters: a negative char would index outside the digit table.
    for (unsigned char c : utf8) {
        static const char* const h = "0123456789abcdef";
        hex += h[c >> 4];
        hex += h[c & 15];
    }
    const std::string saida = Trim(test::RunCommand("python3 " + script.string() + " " + hex + " " + codec));
    std::string r;
    // Takes the output two digits at a time. If Python fails and prints nothing, the result is
    // empty, which the caller checks for.
    for (std::size_t i = 0; i + 1 < saida.size(); i += 2)
        r += static_cast<char>(std::stoi(saida.substr(i, 2), nullptr, 16));
    return r;
}

TEST(PosPrinterCodePageTest, MatchesPythonCodecsOnTheReducedText) {
    const std::string texto =
        "Ação Pão Café Açúcar à é í ó ú â ê ô ã õ ü ç Ç Ñ Ê Õ º ª ° ± € “aspas” – … ‰ Œ ¿¡ ½ £ ¥ ß Æ ø µ ÿ Ω "
        "日本 "
        "\x1b\x0d\x0a~";
    using P = TVIVaPosPaginaCodigo;
    const std::pair<P, const char*> paginas[] = {{P::pc437, "cp437"},   {P::pc850, "cp850"},
                                                 {P::pc852, "cp852"},   {P::pc860, "cp860"},
                                                 {P::pc1252, "cp1252"}, {P::pcUTF8, "utf-8"}};
    for (const auto& [pagina, codec] : paginas) {
        const std::string esperado = PorPython(texto, codec);
        // Without this check a missing Python would look like a difference in the encoding.
        ASSERT_FALSE(esperado.empty()) << codec;
        EXPECT_EQ(CodificarPaginaCodigo(texto, pagina), esperado) << codec;
    }
}

TEST(PosPrinterCodePageTest, NoCodePageGivesPlainAscii) {
    // One blank per character, not per UTF-8 byte.
    EXPECT_EQ(CodificarPaginaCodigo("Ação €Ω\tª\x1b\n\r\b!", TVIVaPosPaginaCodigo::pcNone),
              "Acao    a \n\r\b!");
    EXPECT_EQ(CodificarPaginaCodigo("ÉRRO º Ç", TVIVaPosPaginaCodigo::pcNone), "ERRO o C");
}

TEST_F(PosPrinterTest, PrintsTextInTheCodePageAndTagsAsCommands) {
    imp.PaginaDeCodigo = TVIVaPosPaginaCodigo::pc437;
    b.Abrir();
    // Page 437 has no a with tilde, so that letter becomes a question mark, while the c with
    // cedilla is byte 87. A CR LF pair and a lone CR each become one line feed.
    EXPECT_EQ(b.Imprimir("<n>Ação</n>\r\nFim\r"), "{N+}A\x87?o{N-}{LF}Fim{LF}");
    b.escritas.clear();
    // The three flags after the text are an extra line feed, tag translation and code page
    // encoding. Here the encoding is off, so the accents leave as UTF-8; in the next call the tag
    // stays literal and a second line feed follows.
    imp.Imprimir("<n>Ação</n>\n", false, true, false);
    EXPECT_EQ(b.escritas.back(), "{N+}Ação{N-}{LF}");
    imp.Imprimir("<n>a\n", true, false, true);
    EXPECT_EQ(b.escritas.back(), "<n>a{LF}{LF}");
    imp.Imprimir("\n");  // a blank text keeps its line ends
    EXPECT_EQ(b.escritas.back(), "\n");

    // UTF-8 counts a column per character.
    imp.PaginaDeCodigo = TVIVaPosPaginaCodigo::pcUTF8;
    // The word has four characters in six bytes: 48 less 4 leaves 22 on each side, where counting
    // bytes would give 21.
    EXPECT_EQ(b.Imprimir("<ce>Ação</ce>"), std::string(22, ' ') + "Ação" + std::string(22, ' '));
}

// ---- buffer and commands ----

TEST_F(PosPrinterTest, BufferPrintsItselfPastItsLimit) {
    imp.LinhasBuffer = 5;
    imp.Ativar();
    // Five lines only fill the limit. The sixth addition goes past it and sends everything at
    // once, leaving the buffer empty.
    for (int i = 1; i <= 5; ++i) imp.Buffer.Add("L" + std::to_string(i));
    EXPECT_TRUE(b.escritas.empty());
    imp.Buffer.Add("L6\r\nL6b");
    EXPECT_EQ(b.escritas, (Linhas{kInicializa + "L1{LF}L2{LF}L3{LF}L4{LF}L5{LF}L6{LF}L6b{LF}"}));
    EXPECT_EQ(imp.Buffer.Count(), 0);

    b.escritas.clear();
    imp.Buffer.Add("<n>A");
    imp.Buffer.Add("B");
    // A direct command must not overtake text that is still waiting, so the buffer is printed
    // first, in a write of its own and with its tags translated.
    imp.ImprimirCmd("{CMD}");
    EXPECT_EQ(b.escritas, (Linhas{"{N+}A{LF}B{LF}", "{CMD}"}));
}

TEST_F(PosPrinterTest, CommandOperations) {
    imp.LinhasEntreCupons = 2;
    imp.CortaPapel = false;
    imp.Ativar();
    // Zeroing sends the reset and the initialisation as two writes, which is why the printer
    // counts as initialised afterwards, unlike after Reset.
    imp.Zerar();
    EXPECT_TRUE(imp.Inicializada());
    // Zero stands for the configured number of lines between receipts, here 2; the next call asks
    // for exactly one.
    imp.PularLinhas(0);
    imp.PularLinhas(1);
    // An explicit cut goes out although CortaPapel is off: that setting governs the closing tags,
    // not this call.
    imp.CortarPapel();
    imp.CortarPapel(true);
    imp.AbrirGaveta(2);
    imp.Reset();
    EXPECT_FALSE(imp.Inicializada());
    EXPECT_EQ(b.escritas,
              (Linhas{"{Z}", kInicializa, " {LF} {LF}", " {LF}", "{CT}", "{CP}", "{GAV2}", "{Z}"}));
    // The pauses are taken from the fake clock, so the 1500 ms are checked without being waited
    // for.
    EXPECT_EQ(relogio.TotalDormido(), 3 * 500);
}

// ---- status and identification ----

TEST_F(PosPrinterTest, StatusOfASpoolerPortIsNotSerialWithoutOpeningIt) {
    // The queue exists in the list, so the answer comes from the kind of port and not from a
    // missing printer. The dialect must not be asked at all.
    b.spooler->lista = {"Caixa"};
    imp.SetPorta("RAW:Caixa");
    EXPECT_EQ(imp.LerStatusImpressora(3), (TVIVaPosPrinterStatus{S::stNaoSerial}));
    EXPECT_FALSE(imp.Ativo());
    EXPECT_EQ(b.D().leiturasStatus, 0);
    imp.SetPorta("FILE:cupom.prn");
    EXPECT_EQ(imp.LerStatusImpressora(), (TVIVaPosPrinterStatus{S::stNaoSerial}));
}

TEST_F(PosPrinterTest, StatusRetriesWhileTheReadFails) {
    const TVIVaPosPrinterStatus erro{S::stErroLeitura};
    // The queue holds one answer for each reading, and leituras tells how many of them must be
    // used up.
    struct Caso {
        int tentativas;
        std::deque<TVIVaPosPrinterStatus> respostas;
        bool invertido;
        TVIVaPosPrinterStatus esperado;
        int leituras;
    };
    // In the first row two errors are followed by a good answer, so the third reading is returned
    // and the fourth never made. Two attempts that both fail return the error, and zero attempts
    // still read once. An inverted drawer signal flips just the drawer state: an open drawer
    // disappears from the set, and a missing one is added.
    const Caso casos[] = {
        {5, {erro, erro, {S::stPoucoPapel}, {S::stSemPapel}}, false, {S::stPoucoPapel}, 3},
        {2, {erro, erro, {S::stPoucoPapel}}, false, erro, 2},
        {0, {erro, {S::stPoucoPapel}}, false, erro, 1},
        {1, {{S::stGavetaAberta, S::stImprimindo}}, false, {S::stGavetaAberta, S::stImprimindo}, 1},
        {1, {{S::stGavetaAberta, S::stImprimindo}}, true, {S::stImprimindo}, 1},
        {1, {{S::stPoucoPapel}}, true, {S::stPoucoPapel, S::stGavetaAberta}, 1},
    };
    for (const Caso& c : casos) {
        TBancada bancada;
        bancada.D().respostasStatus = c.respostas;
        bancada.imp.ConfigGaveta.SinalInvertido = c.invertido;
        EXPECT_EQ(NomesStatus(bancada.imp.LerStatusImpressora(c.tentativas)), NomesStatus(c.esperado));
        EXPECT_EQ(bancada.D().leiturasStatus, c.leituras);
        // The device was closed and is closed again.
        EXPECT_EQ(bancada.eventos, (Linhas{"ativar", "desativar"}));
    }
    // The counterpart of the rows above: a printer that was open before the reading stays open
    // after it.
    imp.Ativar();
    imp.LerStatusImpressora();
    EXPECT_TRUE(imp.Ativo());
}

TEST_F(PosPrinterTest, CheckedPrinterRefusesOnItsFirstProblem) {
    imp.VerificarImpressora = true;
    imp.Ativar();
    struct Caso {
        TVIVaPosPrinterStatus status;
        const char* mensagem;
    };
    // The checks have a fixed order, with the most specific cause first: open cover, no paper,
    // off-line, then general error. The first row has three problems at once and reports only the
    // cover.
    const Caso casos[] = {
        {{S::stSemPapel, S::stTampaAberta, S::stErro}, "Impressora com Tampa Aberta"},
        {{S::stOffLine, S::stSemPapel}, "Impressora Sem Papel"},
        {{S::stErro, S::stOffLine}, "Impressora Desligada"},
        {{S::stErro, S::stPoucoPapel}, "Impressora em Erro"},
    };
    for (const Caso& c : casos) {
        b.D().respostasStatus = {c.status};
        // The pending line must be gone after the refusal, just as when the printer is closed.
        imp.Buffer.Add("pendente");
        EXPECT_EQ(MensagemDe<EPosPrinterException>([&] { imp.Imprimir("x"); }), c.mensagem);
        EXPECT_EQ(imp.Buffer.Count(), 0);
    }
    EXPECT_TRUE(b.escritas.empty());
    // Low paper and an open drawer are only warnings, so printing goes on.
    b.D().respostasStatus = {{S::stPoucoPapel, S::stGavetaAberta}};
    imp.Imprimir("x");
    EXPECT_EQ(b.escritas, (Linhas{kInicializa + "x"}));
}

TEST_F(PosPrinterTest, IdentificationOnlyOnSerialTcpOrHookPorts) {
    // The printer is closed, so the call opens the port, asks the dialect and closes it again.
    EXPECT_EQ(imp.LerInfoImpressora(), "Fabricante=Teste\r\nModelo=T1\r\n");
    EXPECT_FALSE(imp.Ativo());
    // A file can be opened but cannot answer. The refusal comes after the opening, so the port has
    // to be closed on that path as well.
    imp.SetPorta((pasta.path() / "cupom.txt").string());
    EXPECT_EQ(MensagemDe<EPosPrinterException>([&] { imp.LerInfoImpressora(); }),
              "Leitura de Informações só disponivel em Portas Seriais ou TCP");
    EXPECT_FALSE(imp.Ativo());
    // The port is opened before its kind is checked: a missing queue speaks first.
    imp.SetPorta("RAW:Sumida");
    EXPECT_EQ(MensagemDe<EVIVaDeviceErro>([&] { imp.LerInfoImpressora(); }),
              "Impressora não encontrada [Sumida]");
}

// ---- model ----

TEST_F(PosPrinterTest, ModelChangeClosesThePrinterAndReplacesTheDialect) {
    Linhas log;
    imp.OnGravarLog = [&](const std::string& linha, bool& tratado) {
        log.push_back(linha);
        tratado = true;
    };
    EXPECT_EQ(imp.TagsNaoSuportadas(), (Linhas{"<msi>"}));
    imp.Ativar();
    imp.SetModelo(M::ppEscDiebold);
    EXPECT_FALSE(imp.Ativo());
    // The change is logged last and the closing just before it, which shows that the printer is
    // closed before its dialect is replaced.
    EXPECT_EQ(log.back(), "SetModelo(ppEscDiebold)");
    EXPECT_EQ(log[log.size() - 2].rfind("\r\n" + std::string(80, '-') + "\r\nDESATIVAR - ", 0), 0u);
    // The plain-text dialect lists no unsupported tags, unlike the test dialect, which lists msi.
    imp.SetModelo(M::ppTexto);
    EXPECT_EQ(imp.PosPrinterClass().ModeloStr, "Texto");
    EXPECT_TRUE(imp.TagsNaoSuportadas().empty());
    const std::size_t linhas = log.size();
    imp.SetModelo(M::ppTexto);
    EXPECT_EQ(log.size(), linhas);  // unchanged: nothing happens

    // A stored name that names no model reads as -1: the plain-text dialect.
    imp.SetModelo(static_cast<M>(-1));
    EXPECT_EQ(imp.PosPrinterClass().ModeloStr, "Texto");
    EXPECT_EQ(log.back(), "SetModelo()");
    imp.Ativar();
    b.escritas.clear();
    // With no command for bold or cutting, those marks vanish. Only the feed of the closing tag
    // remains, 21 lines by default, each a blank followed by CR LF.
    imp.Imprimir("<n>A\nB</corte_total>");
    std::string pulos;
    for (int i = 0; i < 21; ++i) pulos += " \r\n";
    EXPECT_EQ(b.escritas.back(), "A\r\nB" + pulos);  // no commands, CR LF line ends
}

TEST(PosPrinterDefaultsTest, CreatedClosedWithThePlainTextDialect) {
    TVIVaPosPrinter imp{nullptr, std::make_shared<test::TSpoolerFalso>()};
    EXPECT_EQ(imp.Modelo(), M::ppTexto);
    EXPECT_EQ(imp.PosPrinterClass().ModeloStr, "Texto");
    EXPECT_EQ(imp.Device().Name(), "VIVaDevice");
    EXPECT_EQ(imp.Device().Owner(), &imp);
    EXPECT_EQ(imp.PaginaDeCodigo, TVIVaPosPaginaCodigo::pc850);
    EXPECT_EQ(imp.ColunasFonteNormal, 48);
    // Column counts in proportion to the 48 normal ones: 64 condensed and 24 expanded, the widths
    // the tag tests align to.
    EXPECT_EQ(imp.ColunasFonteCondensada(), 64);
    EXPECT_EQ(imp.ColunasFonteExpandida(), 24);
    EXPECT_EQ(imp.LinhasEntreCupons, 21);
    EXPECT_TRUE(imp.CortaPapel);
    EXPECT_TRUE(imp.TraduzirTags());
    EXPECT_FALSE(imp.IgnorarTags());
    EXPECT_EQ(imp.ConfigQRCode.Tipo(), 2);
    EXPECT_EQ(imp.ConfigQRCode.LarguraModulo(), 4);
    EXPECT_EQ(imp.ConfigLogo.KeyCode1, 32);
    EXPECT_EQ(imp.ConfigGaveta.TempoOFF, 200);
    EXPECT_EQ(imp.FonteStatus(), TVIVaPosFonte{TVIVaPosTipoFonte::ftNormal});
    EXPECT_FALSE(imp.Ativo());
    // The element names are stored in the configuration: their order is data.
    EXPECT_EQ(NomeElemento(M::ppEscVox), "ppEscVox");
    // Configured models and code pages depend on these positions, so a new element in the middle
    // would shift them.
    EXPECT_EQ(Ordinal(M::ppEscEpsonP2), 6);
    EXPECT_EQ(ElementoPorNome<TVIVaPosPaginaCodigo>("pc1252"), TVIVaPosPaginaCodigo::pc1252);
    EXPECT_EQ(Ordinal(TVIVaPosPaginaCodigo::pcUTF8), 5);
}

// ---- serial exchanges ----

TEST(PosPrinterSerialTest, TxRxReadsAnAnswerAndRestoresTheTimeOut) {
    test::TPseudoTerminal pty;
    TVIVaPosPrinter imp{nullptr, std::make_shared<test::TSpoolerFalso>()};
    Linhas log;
    imp.OnGravarLog = [&](const std::string& linha, bool&) { log.push_back(linha); };
    imp.SetPorta(pty.SlavePath());
    imp.Ativar();
    EXPECT_NE(
        log.front().find("\r\n  - Serial.: " + pty.SlavePath() +
                         " - BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE= MAXBANDWIDTH=0 SENDBYTESCOUNT=0 "
                         "SENDBYTESINTERVAL=0\r\n"),
        std::string::npos)
        << log.front();
    // Each exchange sets its own time-out on the device; this value must be back after good
    // answers and after a failure.
    const int anterior = imp.Device().TimeOutMilissegundos();

    // TxRx blocks until the answer comes, so the other end of the terminal needs its own thread.
    // It waits for the whole command before writing, so the answer cannot arrive early and be
    // discarded. Size and answer are copied, but the terminal is shared, so each thread must be
    // joined before the test ends.
    const auto responder = [&](std::size_t tamanhoCmd, std::string resposta) {
        return std::thread([&pty, tamanhoCmd, resposta] {
            pty.Ler(tamanhoCmd);
            pty.Escrever(resposta);
        });
    };
    // The length is given because the text contains a NUL, at which a plain literal would end. The
    // exchange asks for no fixed size and stops at that NUL, leaving resto unread for the next
    // exchange to discard.
    std::thread t = responder(3, std::string("_Fab\0resto", 10));
    EXPECT_EQ(imp.TxRx("\x1d"
                       "IB",
                       0, 1000, true),
              "_Fab");
    t.join();
    t = responder(2, "ABCDE");
    EXPECT_EQ(imp.TxRx("\x10\x04", 3, 1000), "ABC");  // what came before the command was discarded
    t.join();
    EXPECT_EQ(imp.Device().TimeOutMilissegundos(), anterior);

    t = responder(1, "");
    const auto inicio = std::chrono::steady_clock::now();
    // The thread takes the command and stays silent. The 100 ms pass, the call throws, and the
    // upper limit of two seconds shows that the short time-out was really used.
    EXPECT_THROW(imp.TxRx("\x05", 1, 100), EVIVaDeviceComunicacao);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(2));
    t.join();
    EXPECT_EQ(imp.Device().TimeOutMilissegundos(), anterior);
    // The log shows control bytes by name, GS for 1D, and records both directions of the exchange.
    EXPECT_NE(std::find(log.begin(), log.end(), "TX -> [GS]IB"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "RX <- _Fab"), log.end());
}

// ---- log ----

TEST(PosPrinterLogTest, LogMatchesGoldenFile) {
    // A fixed start time makes each time stamp in the log repeatable. The clock has to be
    // installed before the printer writes its first entry.
    TRelogioTeste relogio(EncodeDateTime(2026, 3, 7, 9, 5, 4, 21));
    TRelogioInstalado instalado(relogio);
    test::TDialetoInstalado vox{M::ppEscVox, test::FabricaTeste()};
    test::TempDir pasta;
    TVIVaPosPrinter imp{nullptr, std::make_shared<test::TSpoolerFalso>()};
    imp.ArqLOG = (pasta.path() / "pos.log").string();
    // Swallows the writes, so the log file is the only output that matters here.
    imp.Device().HookEnviaString = [](const std::string&) {};
    imp.SetPorta("DLL");
    imp.Ativar();
    // Moves the clock by 1.234 seconds, so that entries before and after it carry different times.
    relogio.Avancar(1234);
    imp.Imprimir("<n>Olá</n>\n<ce>R$</ce>", true);
    // The first part ran with the plain-text dialect. Changing the model closes the printer, so it
    // has to be opened again before printing.
    imp.SetModelo(M::ppEscVox);
    imp.Ativar();
    imp.LinhasEntreCupons = 1;
    imp.Imprimir("</corte_total>");
    imp.LerStatusImpressora(2);
    imp.Desativar();

    // The golden file keeps the log's CR LF line ends byte for byte (.gitattributes).
    EXPECT_EQ(test::ReadFile(imp.ArqLOG),
              test::ReadFile(std::filesystem::path(PDV_PRINTING_TEST_DATA) / "pos_printer.log"));
}

// ---- benchmark (reported, not timed) ----

TEST_F(PosPrinterTest, BenchmarkOfA500ItemReceipt) {
    // The receipt mixes what costs most to translate: nested alignment and fonts, two tagged lines
    // for each of 500 items, and a QR code at the end.
    std::string t = "</zera><ce><e><n>SUPERMERCADO EXEMPLO LTDA</n></e></ce>\n</linha_dupla>\n";
    for (int i = 1; i <= 500; ++i) {
        const std::string n = std::to_string(i);
        t += "<c><ae>" + n + " 7891234567895 Produto de número " + n + " açúcar</ae></c>\n";
        t += "<ad>2,000 UN x 10,00 = <n>20,00</n></ad>\n";
    }
    t += "</linha_simples>\n<ce><qrcode>https://www.sefaz.exemplo.gov.br/nfce/qrcode?p=" +
         std::string(44, '1') + "|2|1|1|" + std::string(40, 'A') + "</qrcode></ce>\n</corte_total>";
    imp.Ativar();
    // The real steady clock is used, since the fixture has replaced the application's clock with a
    // fake one.
    const auto inicio = std::chrono::steady_clock::now();
    imp.Imprimir(t);
    const auto ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
    // Even a receipt of this size must leave as a single write; the size printed below relies on
    // it.
    ASSERT_EQ(b.escritas.size(), 1u);
    std::cout << "500-item receipt: " << t.size() << " bytes of tagged text -> " << b.escritas[0].size()
              << " bytes in " << ms << " ms\n";
    // Stored with the test's results for comparison between runs. No limit is checked, so a slow
    // machine cannot fail the test.
    RecordProperty("milliseconds", std::to_string(ms));
}

}  // namespace
}  // namespace pdv
