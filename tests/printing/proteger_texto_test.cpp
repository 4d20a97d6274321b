// Data escaped by ProtegerTexto prints as text on the receipt printer, read
// back by the independent ESC/POS decoder: a tag in a note neither opens the
// drawer, cuts the paper nor swallows what follows.
#include "printing/proteger_texto.h"

#include <gtest/gtest.h>

#include "printing/pos_printer.h"
#include "tests/printing/device_teste.h"
#include "tests/support/escpos_sim.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

std::string Transcricao(const std::string& texto) {
    test::TempDir pasta;
    TVIVaPosPrinter imp{nullptr, std::make_shared<test::TSpoolerFalso>()};
    imp.SetModelo(TVIVaPosPrinterModelo::ppEscPosEpson);
    const std::string arquivo = (pasta.path() / "captura.prn").string();
    imp.SetPorta(arquivo);
    imp.Ativar();
    imp.Imprimir(texto);
    const test::TDecodificacao d = test::DecodificarEscPos(test::ReadFile(arquivo), "ppEscPosEpson");
    EXPECT_EQ(d.status, 0) << d.erro;
    return d.transcricao;
}

TEST(ProtegerTexto, DadosComTagsSaemComoTexto) {
    const std::string nota = "troco </abre_gaveta></corte_total> <code128>1 <ignorar_tags>x";
    EXPECT_EQ(ProtegerTexto("a<b"), "a<ignorar_tags><</ignorar_tags>b");
    EXPECT_EQ(ProtegerTexto(nota, false), nota);

    const std::string t = Transcricao("<n>ANOTAÇÃO : " + ProtegerTexto(nota) + "</n>\nFIM");
    EXPECT_EQ(t.find("GAVETA"), std::string::npos) << t;
    EXPECT_EQ(t.find("CORTE"), std::string::npos) << t;
    EXPECT_EQ(t.find("CODIGO_BARRAS"), std::string::npos) << t;
    EXPECT_NE(t.find(nota), std::string::npos) << t;
    EXPECT_NE(t.find("\"FIM\""), std::string::npos) << t;

    // Control characters never reach the printer; line breaks only where asked.
    EXPECT_EQ(ProtegerTexto("a\x1b@\x1dV\x01\tb\r\n\x7f<", false), "a@Vb<");
    EXPECT_EQ(MarcarDado("x\x1bp0\r\ny", true), "xp0\r\ny");

    // Unescaped, the same note drives the printer.
    EXPECT_NE(Transcricao("ANOTAÇÃO : troco </abre_gaveta>").find("GAVETA"), std::string::npos);
}

}  // namespace
}  // namespace pdv
