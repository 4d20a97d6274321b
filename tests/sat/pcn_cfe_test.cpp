// The CF-e sale model: what Clear and ClearSessao keep, the emission date and
// time, the document text it caches, its files and its text encoding.
#include "sat/pcn_cfe.h"

#include <gtest/gtest.h>

#include "cfe_fixture.h"
#include "platform/arquivos.h"
#include "platform/texto.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using pcnCFe::TCFe;

// UTF-16LE with its byte-order mark (the characters of the fixtures are all
// in the basic plane).
std::string Utf16LE(const std::string& utf8) {
    // The mark FF FE tells a reader that the low byte of each unit comes first.
    std::string r = "\xFF\xFE";
    for (char32_t c : DecodificarUtf8(utf8)) {
        // Low byte, then high byte: ã is U+00E3 and becomes E3 00.
        r += static_cast<char>(c & 0xFF);
        r += static_cast<char>((c >> 8) & 0xFF);
    }
    return r;
}

TEST(CFeModelo, ClearGivesTheLayoutDefaults) {
    TCFe cfe;
    test::PreencherCFeCompleto(cfe);
    // The call is made for its side effect. It fills the cached text, without which the check that
    // Clear empties it would prove nothing.
    cfe.GerarXML(false);
    cfe.NomeArquivo = "x.xml";
    cfe.Clear();

    const TCFe novo;
    EXPECT_EQ(cfe.infCFe, novo.infCFe);
    EXPECT_EQ(cfe.ide, novo.ide);
    EXPECT_EQ(cfe.Emit, novo.Emit);
    EXPECT_EQ(cfe.XMLOriginal(), "");
    EXPECT_EQ(cfe.NomeArquivo, "");
    EXPECT_EQ(cfe.Det.Count(), 0);
    EXPECT_EQ(cfe.Pagto.Count(), 0);
    // The change is a field of the collection itself, so an empty list does not show that it was
    // reset.
    EXPECT_EQ(cfe.Pagto.vTroco, Currency());
    EXPECT_EQ(cfe.InfAdic, novo.InfAdic);
    EXPECT_EQ(cfe.signature, novo.signature);

    // The values are spelled out because the comparison with a new model would still pass if the
    // defaults changed in both places.
    EXPECT_EQ(cfe.ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(cfe.Emit.cRegTrib, TpcnRegTrib::RTSimplesNacional);
    EXPECT_EQ(cfe.Emit.cRegTribISSQN, TpcnRegTribISSQN::RTISSNenhum);
    EXPECT_EQ(cfe.Emit.indRatISSQN, TpcnindRatISSQN::irSim);
    const pcnCFe::TDetCollectionItem& item = cfe.Det.Add();
    // Add does not number the item. Whoever fills the model by hand has to set nItem; the INI and
    // XML readers do it themselves.
    EXPECT_EQ(item.nItem, 0);
    EXPECT_EQ(item.Prod.indRegra, TpcnindRegra::irArredondamento);
    EXPECT_FALSE(item.Prod.EhCombustivel);
    EXPECT_EQ(item.Imposto.ICMS.orig, TpcnOrigemMercadoria::oeNacional);
    EXPECT_EQ(item.Imposto.ICMS.CST, TpcnCSTIcms::cst00);
    EXPECT_EQ(item.Imposto.ICMS.CSOSN, TpcnCSOSNIcms::csosnVazio);
    EXPECT_EQ(item.Imposto.PIS.CST, TpcnCstPis::pis01);
    EXPECT_EQ(item.Imposto.COFINS.CST, TpcnCstCofins::cof01);
    EXPECT_EQ(item.Imposto.ISSQN.indIncFisc, TpcnindIncentivo::iiNao);
    const pcnCFe::TMPCollectionItem& mp = cfe.Pagto.Add();
    EXPECT_EQ(mp.cMP, TpcnCodigoMP::mpDinheiro);
    EXPECT_EQ(mp.cAdmC, 0);
    // The writer's options are no part of the document.
    EXPECT_TRUE(cfe.RetirarAcentos && cfe.RetirarEspacos && cfe.AjustarTagNro && !cfe.IdentarXML);
    EXPECT_EQ(cfe.TamanhoIdentacao, 3);
}

TEST(CFeModelo, ClearSessaoKeepsTheTerminalsData) {
    TCFe cfe;
    test::PreencherCFeCompleto(cfe);
    cfe.signature.DigestValue = "d";
    cfe.GerarXML(false);
    cfe.NomeArquivo = "x.xml";
    // The copy is taken after everything is filled and before the call, so the kept parts can be
    // compared whole.
    const TCFe antes = cfe;
    // Between two sales the terminal calls for less than Clear: its own identification and the
    // emitter stay, and the sale goes.
    cfe.ClearSessao();

    // Kept: versions, the terminal's part of ide, the emitter.
    EXPECT_EQ(cfe.infCFe, antes.infCFe);
    EXPECT_EQ(cfe.Emit, antes.Emit);
    EXPECT_EQ(cfe.ide.cUF, 35);
    EXPECT_EQ(cfe.ide.modelo, 59);
    EXPECT_EQ(cfe.ide.nserieSAT, 123);
    EXPECT_EQ(cfe.ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(cfe.ide.CNPJ, test::kCNPJSoftwareHouse);
    EXPECT_EQ(cfe.ide.signAC, antes.ide.signAC);
    EXPECT_EQ(cfe.ide.numeroCaixa, 12);
    // Cleared: the sale.
    EXPECT_EQ(cfe.ide.cNF, 0);
    EXPECT_EQ(cfe.ide.nCFe, 0);
    EXPECT_EQ(cfe.ide.DataHoraEmissao(), TDateTime());
    EXPECT_EQ(cfe.ide.cDV, 0);
    EXPECT_EQ(cfe.ide.assinaturaQRCODE, "");
    EXPECT_EQ(cfe.Dest, pcnCFe::TDest());
    EXPECT_EQ(cfe.Entrega, pcnCFe::TEntrega());
    EXPECT_EQ(cfe.Det.Count(), 0);
    EXPECT_EQ(cfe.Total, pcnCFe::TTotal());
    EXPECT_EQ(cfe.Pagto, pcnCFe::TMPCollection());
    EXPECT_EQ(cfe.InfAdic, pcnCFe::TInfAdic());
    EXPECT_EQ(cfe.signature.DigestValue, "");
    EXPECT_EQ(cfe.XMLOriginal(), "");
    EXPECT_EQ(cfe.NomeArquivo, "");
}

TEST(CFeModelo, DateAndTimeOfEmissionAreSetApart) {
    pcnCFe::Tide ide;
    // The time in the argument, 23:59:58, is dropped, and the moment is midnight of that day.
    ide.SetdEmi(EncodeDateTime(2020, 5, 4, 23, 59, 58));
    EXPECT_EQ(ide.DataHoraEmissao(), EncodeDate(2020, 5, 4));
    // The 1999 date is dropped in the same way. Each setter changes its own half and keeps the
    // other, so they can be called in either order.
    ide.SethEmi(EncodeDateTime(1999, 1, 1, 10, 11, 12));
    EXPECT_EQ(ide.DataHoraEmissao(), EncodeDateTime(2020, 5, 4, 10, 11, 12));
    ide.SetdEmi(EncodeDateTime(2021, 6, 7, 1, 2, 3));
    EXPECT_EQ(ide.DataHoraEmissao(), EncodeDateTime(2021, 6, 7, 10, 11, 12));
    EXPECT_EQ(ide.dEmi(), EncodeDate(2021, 6, 7));
    EXPECT_EQ(ide.hEmi(), EncodeTime(10, 11, 12));

    // The time first, then the date.
    pcnCFe::Tide outro;
    outro.SethEmi(EncodeTime(8, 0, 0));
    outro.SetdEmi(EncodeDate(2015, 8, 20));
    EXPECT_EQ(outro.DataHoraEmissao(), EncodeDateTime(2015, 8, 20, 8, 0, 0));
}

TEST(CFeModelo, CollectionsCopyIntoTheOwnedOnesAndKeepAddresses) {
    TCFe cfe;
    pcnCFe::TDetCollectionItem& primeiro = cfe.Det.Add();
    primeiro.Prod.cProd = "A";
    // Six hundred more items would make a plain vector move its elements and leave the reference
    // dangling. Code that holds the result of Add relies on the address staying the same.
    for (int i = 0; i < 600; ++i) cfe.Det.Add();
    EXPECT_EQ(&cfe.Det[0], &primeiro);

    TCFe outra;
    test::PreencherCFeCompleto(outra);
    const pcnCFe::TDetCollection* antes = &cfe.Det;
    // The 601 items give way to copies of the three in outra. The reference primeiro is not used
    // after this.
    cfe.Det = outra.Det;
    cfe.InfAdic.obsFisco = outra.InfAdic.obsFisco;
    cfe.Det[0].Prod.obsFiscoDet = outra.Det[0].Prod.obsFiscoDet;
    EXPECT_EQ(&cfe.Det, antes);
    ASSERT_EQ(cfe.Det.Count(), 3);
    cfe.Det[0].Prod.cProd = "mudou";
    // The copy is deep: a change to the copied item does not reach the source.
    EXPECT_EQ(outra.Det[0].Prod.cProd, "0001");
    EXPECT_EQ(cfe.InfAdic.obsFisco, outra.InfAdic.obsFisco);
}

TEST(CFeModelo, AsXMLStringKeepsTheGivenBytesUntilCleared) {
    const std::string bytes = test::LerDados("cfe_autorizado.xml");
    TCFe cfe;
    cfe.SetXMLString(bytes);
    // Two fields are changed after reading, and the text is still the device's. Edits show up once
    // GerarXML is called.
    cfe.Emit.xNome = "Outro nome";
    cfe.Det[0].Prod.qCom = Currency(9);
    EXPECT_EQ(cfe.AsXMLString(), bytes);

    // GerarXML replaces the cached text; Clear empties it and the next read
    // regenerates the whole document.
    const std::string gerado = cfe.GerarXML(false);
    EXPECT_NE(gerado.find("<xNome>Outro nome</xNome>"), std::string::npos);
    EXPECT_EQ(cfe.AsXMLString(), gerado);
    cfe.Clear();
    EXPECT_EQ(cfe.XMLOriginal(), "");
    // The versions of 0.00 show that the text was generated from the cleared model and is not the
    // old document.
    EXPECT_NE(cfe.AsXMLString().find("<infCFe versao=\"0.00\" versaoDadosEnt=\"0.00\""), std::string::npos);
}

TEST(CFeModelo, SaveToFileWritesTheBytesAsGiven) {
    test::TempDir pasta;
    // The device's bytes, LF line ends and an accent in Windows-1252 included.
    const std::string bytes = Utf8ParaWin1252(test::LerDados("cfe_autorizado.xml"));
    const std::string esperado = pasta.str() + "/esperado.xml";
    const std::string gravado = pasta.str() + "/gravado.xml";
    GravarArquivo(esperado, bytes);
    TCFe cfe;
    cfe.SetXMLString(bytes);
    EXPECT_TRUE(cfe.SaveToFile(gravado));
    // Saving also records the name in the model.
    EXPECT_EQ(cfe.NomeArquivo, gravado);
    // Starting at -1 keeps a command that never ran from looking like a match.
    int status = -1;
    // cmp compares byte by byte, so a changed line end counts as a difference. Its message goes
    // into the test's output.
    const std::string saida = test::RunCommand("cmp '" + esperado + "' '" + gravado + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << saida;

    // A model without a text saves the whole document generated.
    TCFe novo;
    test::PreencherCFeCompleto(novo);
    // The same file is written again with another document, so nothing of the first may remain in
    // it.
    novo.SaveToFile(gravado);
    EXPECT_EQ(test::ReadFile(gravado), test::LerGabarito("cfe_completo.xml"));
    // The folder does not exist. The failure reaches the caller as an exception and not as a false
    // result.
    EXPECT_THROW(novo.SaveToFile(pasta.str() + "/nao/existe.xml"), std::exception);
}

TEST(CFeModelo, LoadFromFileJoinsLinesWithCrLfAndDropsAByteOrderMark) {
    test::TempDir pasta;
    const std::string lf = test::LerDados("cfe_autorizado.xml");
    std::string crlf;
    // The expected text is built line by line, and the last line gets a CRLF too.
    for (const std::string& linha : DividirLinhas(lf)) crlf += linha + "\r\n";
    struct {
        const char* nome;
        std::string bytes;
        std::string original;
    } casos[] = {
        {"LF", lf, crlf},
        {"marca UTF-8", "\xEF\xBB\xBF" + lf, crlf},
        {"Windows-1252", Utf8ParaWin1252(lf), Utf8ParaWin1252(crlf)},
        {"UTF-16 com marca", Utf16LE(lf), crlf},
    };
    // Line ends become CRLF in all four cases, so the text kept after loading need not equal the
    // file. SetXMLString, in contrast, keeps its argument as given. Windows-1252 stays in its code
    // page, while UTF-16 is turned into UTF-8 and loses its mark.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string arquivo = pasta.str() + "/cfe.xml";
        GravarArquivo(arquivo, c.bytes);
        TCFe cfe;
        EXPECT_TRUE(cfe.LoadFromFile(arquivo));
        EXPECT_EQ(cfe.NomeArquivo, arquivo);
        EXPECT_EQ(cfe.XMLOriginal(), c.original);
        // Whatever the file's encoding, the fields hold UTF-8.
        EXPECT_EQ(cfe.Emit.xNome, "Padaria Pão & Açúcar");
        EXPECT_EQ(cfe.Det.Count(), 2);
    }
    TCFe cfe;
    EXPECT_THROW(cfe.LoadFromFile(pasta.str() + "/nenhum.xml"), std::exception);
}

TEST(CFeModelo, GeneratedTextIsUtf8ThroughTheEightBitCodePage) {
    TCFe cfe;
    test::PreencherCFeCompleto(cfe);
    // The name mixes characters inside and outside Windows-1252. The euro sign and ó exist there
    // and survive, while Ł and ź do not and become question marks, so Łódź is written as ?ód?.
    cfe.Emit.xNome = "Açúcar € Łódź";
    // With accents stripped, the loss in the code page could not be seen on its own.
    cfe.RetirarAcentos = false;
    std::string xml = cfe.GerarXML(false);
    EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe>"));
    EXPECT_NE(xml.find("<xNome>Açúcar € ?ód?</xNome>"), std::string::npos);
    // The text passes through an eight-bit page, but what comes out must match the UTF-8 of its
    // declaration.
    EXPECT_TRUE(Utf8Valido(xml));
    cfe.RetirarAcentos = true;
    xml = cfe.GerarXML(false);
    EXPECT_NE(xml.find("<xMun>Sao Paulo</xMun>"), std::string::npos);
}

}  // namespace
}  // namespace pdv
