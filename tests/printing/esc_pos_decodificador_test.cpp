// What each dialect prints, read back by the independent ESC/POS decoder of
// sim/escpos: whole streams must split into known commands with exact length
// fields, and barcode and QR data must arrive as they were handed over.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/texto.h"
#include "printing/pos_printer.h"
#include "tests/printing/device_teste.h"
#include "tests/support/escpos_sim.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using M = TVIVaPosPrinterModelo;

// The seven models the transcript test walks through. Adding one here also calls for a golden file
// named after it, because that test builds the file name from NomeElemento.
const M kModelos[] = {M::ppTexto,  M::ppEscPosEpson, M::ppEscDiebold, M::ppEscBematech,
                      M::ppEscVox, M::ppEscDaruma,   M::ppEscEpsonP2};

// Every tag of the printer's language, in a receipt-like order.
const char* const kTodasAsTags =
    "</zera></ce><e>LOJA EXEMPLO</e>\n"
    "</ae><a>alta</a> <n>negrito</n> <s>sublinhado</s> <i>itálico</i> <in>invertido</in>\n"
    "<c>condensado</c> </fb>fonte B</fa> </fn>normal\n"
    "<ad>direita</ad>\n<ae>esquerda</ae>\n<ce>Ação: R$ 1,99</ce>\n"
    "</linha_simples>\n</linha_dupla>\n"
    "<barra_mostrar>1</barra_mostrar><barra_largura>3</barra_largura><barra_altura>80</barra_altura>"
    "<ean8>1234567</ean8>\n<ean13>789123456789</ean13>\n<std>1234</std>\n<inter>12345</inter>\n"
    "<code11>123</code11>\n<code39>ABC-1</code39>\n<code93>ABC</code93>\n<code128>ABC123</code128>\n"
    "<upca>12345678901</upca>\n<upce>123456</upce>\n<codabar>A123B</codabar>\n<msi>1234</msi>\n"
    "<code128a>ABC</code128a>\n<code128b>abc</code128b>\n<code128c>123456</code128c>\n"
    "<qrcode_tipo>2</qrcode_tipo><qrcode_largura>5</qrcode_largura><qrcode_error>1</qrcode_error>"
    "<qrcode>https://exemplo.com.br/qr?p=1</qrcode>\n"
    "<abre_gaveta>2</abre_gaveta></abre_gaveta></beep>\n"
    "<logo_imprimir>1</logo_imprimir><logo_kc1>48</logo_kc1><logo_kc2>49</logo_kc2>"
    "<logo_fatorx>2</logo_fatorx><logo_fatory>1</logo_fatory></logo>\n"
    "<mp><mp_direcao>1</mp_direcao><mp_esquerda>8</mp_esquerda><mp_topo>16</mp_topo>"
    "<mp_largura>400</mp_largura><mp_altura>200</mp_altura><mp_espaco>30</mp_espaco></mp_configurar>"
    "página</mp_imprimir></mp>\n"
    "</lf>linha</cr>\n<ignorar_tags><n>literal</n></ignorar_tags>\n"
    "</pular_linhas></corte_parcial></reset>fim</corte_total>";

// A printer of the model on a file port; returns what reached the file.
std::string Capturar(M modelo, const std::string& texto, void (*ajuste)(TVIVaPosPrinter&) = nullptr) {
    // Declared before the printer, so it is destroyed after it: the folder object outlives the
    // port that writes into it. The return value is read from the file before either destructor
    // runs.
    test::TempDir pasta;
    TVIVaPosPrinter imp{nullptr, std::make_shared<test::TSpoolerFalso>()};
    imp.SetModelo(modelo);
    const std::string arquivo = (pasta.path() / "captura.prn").string();
    imp.SetPorta(arquivo);
    imp.LinhasEntreCupons = 2;
    // The adjustment comes after the defaults and before Ativar, so it can override the 2 lines
    // between receipts and is in place when the port opens. A null pointer leaves the defaults
    // alone.
    if (ajuste) ajuste(imp);
    imp.Ativar();
    imp.Imprimir(texto);
    return test::ReadFile(arquivo);
}

TEST(EscPosDecodificadorTest, EveryTagDecodesToTheHandCheckedTranscript) {
    for (const M modelo : kModelos) {
        const std::string nome(NomeElemento(modelo));
        // The decoder is told the model name as well as the bytes, since the same bytes can mean
        // different things in different dialects: 1B 70 opens drawer 2 on Daruma but starts a
        // longer drawer command on Epson.
        const test::TDecodificacao d = test::DecodificarEscPos(Capturar(modelo, kTodasAsTags), nome);
        EXPECT_EQ(d.status, 0) << nome << ": " << d.erro;
        const auto golden = std::filesystem::path(PDV_PRINTING_TEST_DATA) / ("transcricao_" + nome + ".txt");
        // The whole transcript is compared, so a change to kTodasAsTags, or to how one tag prints,
        // touches the golden files of the models concerned. EXPECT rather than ASSERT lets the
        // remaining models still report.
        EXPECT_EQ(d.transcricao, test::ReadFile(golden)) << nome;
    }
}

using test::ValorCitado;

// Leaves out ppTexto and ppEscEpsonP2, which print the digits of a barcode as plain text and so
// give the decoder no CODIGO_BARRAS command to list.
const M kComCodBarras[] = {M::ppEscPosEpson, M::ppEscDiebold, M::ppEscBematech, M::ppEscVox, M::ppEscDaruma};

TEST(EscPosDecodificadorTest, BarcodeDataArriveAsPrepared) {
    struct Caso {
        const char* tag;
        std::string codigo;
    };
    // Some codes already carry their check digit (12345670 ends in its own 0), and the five-digit
    // interleaved code has an odd length. The expected value is whatever PrepararCodBarras makes
    // of each, so this test covers the journey to the decoder and not the preparation itself.
    const Caso casos[] = {
        {"<ean8>", "12345670"},      {"<ean13>", "7891234567895"},  {"<upca>", "036000291452"},
        {"<upce>", "0425261"},       {"<code39>", "CUPOM-42 $/+%"}, {"<code93>", "Cupom 93"},
        {"<code128>", "Cupom #128"}, {"<code128a>", "CUPOM"},       {"<code128b>", "cupom"},
        {"<code128c>", "12345678"},  {"<inter>", "12345"},          {"<codabar>", "A40156B"},
    };
    for (const M modelo : kComCodBarras) {
        const std::string nome(NomeElemento(modelo));
        std::string texto;
        std::vector<std::string> esperados;
        for (const Caso& c : casos) {
            // The closing tag is derived from the opening one: "<ean8>" without its first
            // character is "ean8>", which gives "</ean8>".
            texto += c.tag + c.codigo + "</" + std::string(c.tag).substr(1) + "\n";
            // UPC-E prints as text on Daruma.
            if (modelo != M::ppEscDaruma || std::string(c.tag) != "<upce>")
                esperados.push_back(PrepararCodBarras(c.tag, c.codigo));
        }
        const test::TDecodificacao d = test::DecodificarEscPos(Capturar(modelo, texto), nome);
        ASSERT_EQ(d.status, 0) << nome << ": " << d.erro;
        std::vector<std::string> dados;
        for (const std::string& l : test::LinhasDoComando(d.transcricao, "CODIGO_BARRAS"))
            dados.push_back(ValorCitado(l, "dados="));
        // Comparing whole vectors checks order and number too: twelve codes are expected, eleven
        // on Daruma. A code that swallowed its neighbour would shorten the list.
        EXPECT_EQ(dados, esperados) << nome << "\n" << d.transcricao;
    }
}

TEST(EscPosDecodificadorTest, LongAndNulHoldingBarcodesKeepTheirFraming) {
    // 255 is the largest count a one-byte length field can hold, so a prefix added without
    // shortening the data would overflow it.
    const std::string x255(255, 'x'), d255(255, '7');
    for (const M modelo : kComCodBarras) {
        const std::string nome(NomeElemento(modelo));
        const std::string texto = "<code128>" + x255 + "</code128>\n<code128>{B" + x255.substr(2) +
                                  "</code128>\n<code128c>" + d255 + "</code128c>\nfim";
        const test::TDecodificacao d = test::DecodificarEscPos(Capturar(modelo, texto), nome);
        ASSERT_EQ(d.status, 0) << nome << ": " << d.erro;
        const auto barras = test::LinhasDoComando(d.transcricao, "CODIGO_BARRAS");
        // Stops here when a code is missing or split, because the checks below index the list up
        // to 2.
        ASSERT_EQ(barras.size(), 3u) << nome << "\n" << d.transcricao;
        // The text after the codes is still text: no code ran into it.
        EXPECT_NE(d.transcricao.find("TEXTO esquerda normal \"fim\""), std::string::npos) << nome;
        if (modelo == M::ppEscPosEpson) {
            // With its "{B" the code keeps 253 characters, so its length byte stays right.
            EXPECT_EQ(ValorCitado(barras[0], "dados="), x255.substr(0, 253));
            EXPECT_NE(barras[0].find("tamanho=255 "), std::string::npos) << barras[0];
            // 255 digits are odd, so a 0 goes in front to make 256. These pack two to a byte into
            // 128 bytes, and the two bytes of "{C" bring the length to 130.
            EXPECT_NE(barras[2].find("conjunto=C tamanho=130 "), std::string::npos) << barras[2];
            EXPECT_EQ(ValorCitado(barras[2], "dados="), "0" + d255);
        } else {
            // The other dialects add no subset prefix and do not pack digits in pairs, so all 255
            // characters arrive with nothing cut and no leading 0.
            EXPECT_EQ(ValorCitado(barras[0], "dados="), x255) << nome;
            EXPECT_EQ(ValorCitado(barras[2], "dados="), d255) << nome;
        }
        // A code that opens with its own subset goes as it is, 255 bytes.
        EXPECT_NE(barras[1].find("conjunto=B tamanho=255 "), std::string::npos) << barras[1];
        // The decoder takes the leading "{B" as the subset, so 253 of the 255 bytes sent count as
        // data.
        EXPECT_EQ(ValorCitado(barras[1], "dados="), x255.substr(2)) << nome;
    }
    // Daruma ends a code at its 00: a NUL inside is left out, and what follows stays text.
    const std::string nul = "<code128>AB" + std::string(1, '\0') + "CD</code128>fim";
    const test::TDecodificacao d = test::DecodificarEscPos(Capturar(M::ppEscDaruma, nul), "ppEscDaruma");
    ASSERT_EQ(d.status, 0) << d.erro;
    // Using at(0) makes an empty list throw and fail the test instead of reading past its end.
    EXPECT_EQ(ValorCitado(test::LinhasDoComando(d.transcricao, "CODIGO_BARRAS").at(0), "dados="), "ABCD");
    EXPECT_NE(d.transcricao.find("TEXTO esquerda normal \"fim\""), std::string::npos) << d.transcricao;
}

TEST(EscPosDecodificadorTest, QrCodeDataArriveWhole) {
    const std::string nfce = "https://www.sefaz.exemplo.gov.br/nfce/qrcode?p=" + std::string(44, '3') +
                             "|2|1|1|" + std::string(40, 'F');
    // Starts at 138 characters and grows by 10 a lap ("&campo=138", then "&campo=148"), ending at
    // 608. Since each piece differs, a lost or repeated stretch would show in the comparison.
    std::string seiscentos = nfce;
    while (seiscentos.size() < 600) seiscentos += "&campo=" + std::to_string(seiscentos.size());
    // Ten bytes fit a single length byte, while 300 and 608 need the high byte of a two-byte
    // length as well.
    const std::string conteudos[] = {"0123456789", std::string(300, 'Q'), seiscentos};
    for (const M modelo :
         {M::ppEscPosEpson, M::ppEscDiebold, M::ppEscBematech, M::ppEscVox, M::ppEscDaruma}) {
        const std::string nome(NomeElemento(modelo));
        std::string texto = "</ce>";
        for (const std::string& c : conteudos) texto += "<qrcode>" + c + "</qrcode>\n";
        const test::TDecodificacao d = test::DecodificarEscPos(Capturar(modelo, texto + "fim"), nome);
        ASSERT_EQ(d.status, 0) << nome << ": " << d.erro;
        std::vector<std::string> dados;
        // One QR code can take several commands, as on Epson, where size, error level, data and
        // print are sent apart. Only lines with a dados field count towards the list.
        for (const std::string& l : test::LinhasDoComando(d.transcricao, "QRCODE"))
            if (l.find("dados=") != std::string::npos) dados.push_back(ValorCitado(l, "dados="));
        EXPECT_EQ(dados, std::vector<std::string>(std::begin(conteudos), std::end(conteudos))) << nome;
    }
    // A NUL would end the Elgin command early: it is left out of the data.
    const test::TDecodificacao d = test::DecodificarEscPos(
        Capturar(M::ppEscVox, "<qrcode>A" + std::string(1, '\0') + "B</qrcode>fim"), "ppEscVox");
    ASSERT_EQ(d.status, 0) << d.erro;
    EXPECT_EQ(ValorCitado(test::LinhasDoComando(d.transcricao, "QRCODE").at(0), "dados="), "AB");
}

}  // namespace
}  // namespace pdv
