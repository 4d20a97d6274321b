/*
 * Drives the XML reader TLeitor with text and compares what it cuts and converts. A text goes into
 * Arquivo, rExtrai cuts a group into Grupo and the given Nivel, and rCampo, rAtributo and
 * rCampoComOffset then search Grupo, so cuts run from the outer level inward before a field is
 * read. Tests of fields and attributes assign Grupo directly and skip the cut. On the invoice
 * fixture the expected values come from an XPath query, so they don't depend on the reader.
 * Loading is checked last, from files in several encodings and from a stream.
 */
#include "fiscal_core/pcn_leitor.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fiscal_core/dfe_excecao.h"
#include "platform/errors.h"
#include "platform/texto.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using enum TpcnTipoCampo;

// The awkward content sits in one invoice: named and numeric references, outer and doubled blanks
// in xLgr, accented names, a price with more digits than a double holds, and three det groups of
// which just the second has infAdProd. The tests also count on there being no cobr group and no
// fourth det.
const std::string kNFe =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe>"
    "<infNFe Id=\"NFe35080599999090910270550010000000015180051273\" versao=\"4.00\">"
    "<ide><cUF>35</cUF><natOp>VENDA &amp; CIA</natOp><dhEmi>2019-02-15T10:20:30-03:00</dhEmi></ide>"
    "<emit><CNPJ>11222333000181</CNPJ><xNome>EMPRESA &lt;TESTE&gt; &#xE7;</xNome>"
    "<enderEmit><xLgr> RUA  A </xLgr><nro>10</nro></enderEmit></emit>"
    "<dest><CPF>11144477735</CPF><xNome>JOSÉ</xNome></dest>"
    "<det nItem=\"1\"><prod><cProd>A1</cProd><xProd>ARROZ</xProd><vUnCom>10.5000000000</vUnCom></prod>"
    "<imposto><vTotTrib>1.00</vTotTrib></imposto></det>\n"
    "<det nItem=\"2\"><prod><cProd>B2</cProd><xProd>FEIJÃO &quot;1&quot;</xProd>"
    "<vUnCom>12345678901.1234567891</vUnCom></prod><infAdProd>segundo</infAdProd></det>\n"
    "<det nItem=\"3\"><prod><cProd>C3</cProd><xProd>SAL</xProd><vUnCom>1</vUnCom></prod></det>"
    "<total><ICMSTot><vNF>123.45</vNF></ICMSTot></total>"
    "</infNFe></NFe></nfeProc>\n";

// Arguments of one rExtrai call. The item counts from 1 among groups of the same tag, so {1,
// "det", 2} cuts the det whose nItem is 2.
struct Corte {
    int nivel;
    const char* tag;
    int item;
};

// The same values cut by the reader and selected by xmllint.
TEST(Leitor, AgreesWithXPathOnAnNFeFixture) {
    struct Caso {
        std::vector<Corte> cortes;
        const char* campo;    // element of the last group, or "@attr"
        const char* caminho;  // local names from the document element
    };
    // Three rows expect an empty text on both sides: infAdProd of det 1, cobr, and det 4. The
    // first of them would read "segundo" if the cut ran past its own end tag into det 2.
    const std::vector<Caso> casos = {
        {{{1, "ide", 1}}, "cUF", "ide/cUF"},
        {{{1, "ide", 1}}, "natOp", "ide/natOp"},
        {{{1, "emit", 1}}, "xNome", "emit/xNome"},
        {{{1, "emit", 1}, {2, "enderEmit", 1}}, "xLgr", "emit/enderEmit/xLgr"},
        {{{1, "dest", 1}}, "xNome", "dest/xNome"},
        {{{1, "det", 2}}, "@nItem", "det[2]/@nItem"},
        {{{1, "det", 2}, {2, "prod", 1}}, "xProd", "det[2]/prod/xProd"},
        {{{1, "det", 2}, {2, "prod", 1}}, "vUnCom", "det[2]/prod/vUnCom"},
        {{{1, "det", 2}}, "infAdProd", "det[2]/infAdProd"},
        {{{1, "det", 1}}, "infAdProd", "det[1]/infAdProd"},
        {{{1, "det", 3}, {2, "prod", 1}}, "cProd", "det[3]/prod/cProd"},
        {{{1, "total", 1}, {2, "ICMSTot", 1}}, "vNF", "total/ICMSTot/vNF"},
        {{{1, "infNFe", 1}}, "@Id", "@Id"},
        {{{1, "cobr", 1}}, "vOrig", "cobr/fat/vOrig"},
        {{{1, "det", 4}}, "@nItem", "det[4]/@nItem"},
    };
    auto xpath = [](const std::string& caminho) {
        std::string r = "/*[local-name()='nfeProc']/*[local-name()='NFe']/*[local-name()='infNFe']";
        for (const std::string& passo : DividirTexto(caminho, "/")) {
            if (passo[0] == '@') {
                r += "/" + passo;
                continue;
            }
            // A step without an index gives npos, and substr(0, npos) then takes the whole name.
            std::size_t colchete = passo.find('[');
            r += "/*[local-name()='" + passo.substr(0, colchete) + "']" +
                 (colchete == std::string::npos ? "" : passo.substr(colchete));
        }
        return r;
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho);
        // A new reader per case, since levels keep their content after a failed cut and an earlier
        // case could leak into a row that expects nothing.
        TLeitor l;
        l.Arquivo = kNFe;
        for (const Corte& corte : c.cortes) l.rExtrai(corte.nivel, corte.tag, "", corte.item);
        // The "@" is dropped and "=" added, so "@Id" is searched as "Id=".
        std::string lido = c.campo[0] == '@' ? l.rAtributo(std::string(c.campo + 1) + "=").ComoTexto()
                                             : l.rCampo(tcStr, c.campo).ComoTexto();
        // The reader trims; xmllint keeps the blanks inside.
        EXPECT_EQ(lido, Trim(test::XPathTexto(kNFe, xpath(c.caminho))));
    }
}

TEST(Leitor, GroupsByLevelAndItem) {
    TLeitor l;
    l.Arquivo = kNFe;
    std::string det2 = l.rExtrai(1, "det", "", 2);
    EXPECT_TRUE(IniciaCom(det2, "<det nItem=\"2\">")) << det2;
    EXPECT_TRUE(TerminaCom(det2, "</infAdProd></det>")) << det2;
    EXPECT_EQ(l.Grupo, det2);
    EXPECT_EQ(l.Nivel[1], det2);
    // A cut leaves level 0, the whole document, unchanged. That is why later level 1 calls can
    // find other groups after det 2 was cut.
    EXPECT_EQ(l.Nivel[0], kNFe);

    // An absent group: empty, and the level keeps what it held.
    EXPECT_EQ(l.rExtrai(1, "cobr"), "");
    // Grupo is emptied although Nivel[1] is not, so a field read after a miss finds nothing. A cut
    // at level 2 would still work on det 2, so callers should test the result before going deeper.
    EXPECT_EQ(l.Grupo, "");
    EXPECT_EQ(l.Nivel[1], det2);
    EXPECT_EQ(l.rExtrai(1, "det", "", 4), "");

    // Names are exact: "ICMS" does not find "ICMSTot", a start with attributes is found.
    EXPECT_EQ(l.rExtrai(1, "ICMS"), "");
    EXPECT_TRUE(IniciaCom(l.rExtrai(1, "NFe"), "<NFe><infNFe"));
    EXPECT_TRUE(IniciaCom(l.rExtrai(1, "infNFe"), "<infNFe Id="));
    // Level 2 cuts inside the infNFe that the previous call left in level 1, so these two calls
    // must stay in this order.
    EXPECT_EQ(
        l.rExtrai(2, "ide"),
        "<ide><cUF>35</cUF><natOp>VENDA &amp; CIA</natOp><dhEmi>2019-02-15T10:20:30-03:00</dhEmi></ide>");
    EXPECT_EQ(l.rExtrai(1, "ns2:retorno", "ns2:retorno"), "");

    // Without "</a>" the cut ends after "</a:", whatever follows.
    l.Arquivo = "<a><b>1</b></a:x>  \r\n";
    EXPECT_EQ(l.rExtrai(1, "a"), "<a><b>1</b></a:");
    l.Arquivo = "<a><b>1</b></a>  \r\n<a>2</a>";
    // With the exact end tag present the cut stops there, and the second group and the blanks
    // between stay out.
    EXPECT_EQ(l.rExtrai(1, "a"), "<a><b>1</b></a>");
    l.Arquivo = "<soap:Body><x/></soap:Body>";
    // The start name also matches ahead of a colon, while the third argument gives the end tag in
    // full when it differs from the start name.
    EXPECT_EQ(l.rExtrai(1, "soap", "soap:Body"), "<soap:Body><x/></soap:Body>");
    // Case-sensitive.
    EXPECT_EQ(l.rExtrai(1, "SOAP", "soap:Body"), "");

    // Level 0 is the document itself and can't be the target of a cut; 11 lies past the last
    // level.
    EXPECT_THROW(l.rExtrai(0, "a"), EListError);
    EXPECT_THROW(l.rExtrai(11, "a"), EListError);
}

TEST(Leitor, FieldSearchRules) {
    TLeitor l;
    l.Grupo = "<a><b>1</b></a><b>2</b><Cx>caixa</cX><d x=\"1\">attr</d>";
    EXPECT_EQ(l.rCampo(tcStr, "b").ComoTexto(), "1");
    // The third argument can suppress a field: a opens before b here and the result is empty. A
    // tag that the group lacks, such as zz, has no effect.
    EXPECT_EQ(l.rCampo(tcStr, "b", "a").ComoTexto(), "");
    EXPECT_EQ(l.rCampo(tcStr, "b", "zz").ComoTexto(), "1");
    // The name is trimmed and compared without regard to case, at the start tag as well as at the
    // end tag.
    EXPECT_EQ(l.rCampo(tcStr, " cx ").ComoTexto(), "caixa");
    // Unlike rExtrai, a field search does not accept a start tag with attributes.
    EXPECT_EQ(l.rCampo(tcStr, "d").ComoTexto(), "");
    // The first end tag of the group counts, even before the start.
    l.Grupo = "</e><e>x</e>";
    EXPECT_EQ(l.rCampo(tcStr, "e").ComoTexto(), "");
    l.Grupo = "<e>sem fim";
    // A missing end tag gives an empty text, not the rest of the group.
    EXPECT_EQ(l.rCampo(tcStr, "e").ComoTexto(), "");
    // Upper-casing stays byte for byte beside multi-byte text.
    l.Grupo = "<xNome>ção</xNome><ç>1</ç><uf>sp</uf>";
    EXPECT_EQ(l.rCampo(tcStr, "UF").ComoTexto(), "sp");
    EXPECT_EQ(l.rCampo(tcStr, "xnome").ComoTexto(), "ção");

    l.Grupo = "<CPF>11144477735</CPF>";
    EXPECT_EQ(l.rCampoCNPJCPF(), "11144477735");
    // A CNPJ of blanks is empty once trimmed and gives way to the CPF; with both filled in, as
    // below, the CNPJ wins.
    l.Grupo = "<CNPJ> </CNPJ><CPF>1</CPF>";
    EXPECT_EQ(l.rCampoCNPJCPF(), "1");
    l.Grupo = "<CNPJ>11222333000181</CNPJ><CPF>1</CPF>";
    EXPECT_EQ(l.rCampoCNPJCPF(), "11222333000181");
}

TEST(Leitor, ConversionsByFormat) {
    TLeitor l;
    // Puts the content into an x element and reads it back. Grupo keeps the last content, which is
    // the group that the search for "ausente" below runs on.
    auto campo = [&](TpcnTipoCampo tipo, const std::string& conteudo) {
        l.Grupo = "<x>" + conteudo + "</x>";
        return l.rCampo(tipo, "x");
    };
    EXPECT_EQ(campo(tcStr, " a &amp; b ").ComoTexto(), "a & b");
    // References are decoded in one pass: the result is the text "&lt;", not "<".
    EXPECT_EQ(campo(tcStr, "&amp;lt;").ComoTexto(), "&lt;");
    EXPECT_EQ(campo(tcEsp, "a &amp; b").ComoTexto(), "a &amp; b");
    // Integers keep just the digits, so the sign is dropped and "12a3" reads as 123. Without
    // digits the value is 0.
    EXPECT_EQ(campo(tcInt, "-5"), TValorCampo(5));
    EXPECT_EQ(campo(tcInt, "12a3"), TValorCampo(123));
    EXPECT_EQ(campo(tcInt, ""), TValorCampo(0));
    EXPECT_EQ(campo(tcInt, "abc"), TValorCampo(0));
    // Comma and point both serve as decimal separator, and the text form has a point. Content that
    // is no number, including one with a thousands separator, gives 0 and no exception.
    EXPECT_EQ(campo(tcDe2, "10,50").ComoCurrency(), Currency::FromString("10.5"));
    EXPECT_EQ(campo(tcDe2, "10.50").ComoCurrency(), Currency::FromString("10.5"));
    EXPECT_EQ(campo(tcDe2, "10,50").ComoTexto(), "10.50");
    EXPECT_EQ(campo(tcDe2, "abc"), TValorCampo(0));
    EXPECT_EQ(campo(tcDe2, "1.234,56"), TValorCampo(0));
    EXPECT_EQ(campo(tcDe4, ""), TValorCampo(0));
    EXPECT_EQ(l.rCampo(tcDe2, "ausente"), TValorCampo(0));

    // Exact: no double on the way.
    EXPECT_EQ(campo(tcDe10, "12345678901.1234567891").ComoDecimal10(),
              TDecimal10::FromString("12345678901.1234567891"));
    EXPECT_EQ(campo(tcDe10, "12345678901.1234567891").ComoDecimal10().ToString(), "12345678901.1234567891");
    // Ties at the fourth decimal go to the even digit: 12.34565 lies between ...56 and ...57 and
    // gives 12.3456, 12.34575 gives 12.3458.
    EXPECT_EQ(campo(tcDe4, "12.34565").ComoCurrency(), Currency::FromString("12.3456"));
    EXPECT_EQ(campo(tcDe4, "12.34575").ComoCurrency(), Currency::FromString("12.3458"));
    // The amount is too large for Currency, and the failure comes from ComoCurrency, not from
    // rCampo: the same field reads well as a TDecimal10.
    EXPECT_THROW(campo(tcDe2, "9999999999999999.99").ComoCurrency(), EConvertError);
    EXPECT_NO_THROW(campo(tcDe2, "9999999999999999.99").ComoDecimal10());
    EXPECT_DOUBLE_EQ(campo(tcDe2, "10.5").ComoDouble(), 10.5);

    EXPECT_EQ(campo(tcDat, "2019-02-15").ComoDataHora(), EncodeDate(2019, 2, 15));
    // The clock time is kept as written and the offset is dropped, with no change of zone.
    EXPECT_EQ(campo(tcDatHor, "2019-02-15T10:20:30-03:00").ComoDataHora(),
              EncodeDateTime(2019, 2, 15, 10, 20, 30));
    EXPECT_EQ(campo(tcDatHor, ""), TValorCampo(0));
    EXPECT_EQ(campo(tcHor, "10:20:30").ComoDataHora(), EncodeTime(10, 20, 30));
    EXPECT_EQ(campo(tcDatCFe, "20190215").ComoDataHora(), EncodeDate(2019, 2, 15));
    EXPECT_EQ(campo(tcHorCFe, "102030").ComoDataHora(), EncodeTime(10, 20, 30));
    EXPECT_EQ(campo(tcDatVcto, "15/02/2019").ComoDataHora(), EncodeDate(2019, 2, 15));
    EXPECT_EQ(campo(tcDatHorCFe, "20190215102030").ComoDataHora(), EncodeDateTime(2019, 2, 15, 10, 20, 30));
    // Malformed dates and times raise, unlike malformed numbers. Empty content is no error and
    // gives 0, as shown above.
    EXPECT_THROW(campo(tcDat, "2019-13-01"), EConvertError);
    EXPECT_THROW(campo(tcDat, "2019-02-3x"), EConvertError);
    // A date alone is not enough for tcDatHor; the time part is required.
    EXPECT_THROW(campo(tcDatHor, "2019-02-15"), EConvertError);
    // Cut short by one character: a malformed time, not 10:20:03.
    EXPECT_THROW(campo(tcDatHor, "2019-02-15T10:20:3"), EConvertError);
    EXPECT_THROW(campo(tcHorCFe, "10203"), EConvertError);
    EXPECT_THROW(campo(tcHor, "25:00:00"), EConvertError);

    // These formats are refused even for plain content. The message shows the tag in upper case
    // followed by what it held.
    for (TpcnTipoCampo t : {tcBoolStr, tcStrOrig, tcNumStr}) {
        try {
            l.Grupo = "<vProd>1</vProd>";
            l.rCampo(t, "vProd");
            ADD_FAILURE() << "no exception";
        } catch (const DOREvEZaRererevoz& e) {
            EXPECT_STREQ(e.what(), "Tag <VPROD> com conteúdo inválido. 1");
        }
    }
}

TEST(Leitor, DateTimesKeepTheirOffsetOnRequest) {
    TLeitor l;
    struct Caso {
        const char* texto;
        // Signed minutes from UTC: +05:30 is 5 * 60 + 30 = 330. Z gives 0, while nullopt says that
        // no offset could be read, so the two must stay distinct.
        std::optional<int> offset;
    };
    for (const Caso& c : std::vector<Caso>{{"2019-02-15T10:20:30-03:00", -180},
                                           {"2019-02-15T10:20:30+05:30", 330},
                                           {"2019-02-15T10:20:30-0200", -120},
                                           {"2019-02-15T10:20:30Z", 0},
                                           {"2019-02-15T10:20:30.123-04:00", -240},
                                           {"2019-02-15T10:20:30", std::nullopt},
                                           {"2019-02-15T10:20:30 lixo", std::nullopt}}) {
        SCOPED_TRACE(c.texto);
        l.Grupo = std::string("<dhRecbto>") + c.texto + "</dhRecbto>";
        TDataHoraISO v = l.rCampoComOffset(tcDatHor, "dhRecbto");
        // The same clock time is expected in each row: the offset is reported beside it and not
        // applied, and a fraction or trailing text does not disturb it.
        EXPECT_EQ(v.DataHora, EncodeDateTime(2019, 2, 15, 10, 20, 30));
        EXPECT_EQ(v.OffsetMinutos, c.offset);
    }
    l.Grupo = "";
    TDataHoraISO vazio = l.rCampoComOffset(tcDatHor, "dhRecbto");
    EXPECT_TRUE(vazio.DataHora.Vazio());
    EXPECT_FALSE(vazio.OffsetMinutos.has_value());
    l.Grupo = "<d>2019-02-15</d>";
    EXPECT_EQ(l.rCampoComOffset(tcDat, "d").DataHora, EncodeDate(2019, 2, 15));
}

TEST(Leitor, Attributes) {
    TLeitor l;
    // Either quote character, blanks around "=", and a value that needs trimming and decoding.
    l.Grupo = "<infNFe versao='4.00' Id='NFe1'><x a=\"\" b = \" v &amp; w \">";
    EXPECT_EQ(l.rAtributo("versao").ComoTexto(), "4.00");
    EXPECT_DOUBLE_EQ(l.rAtributo("versao").ComoDouble(), 4.0);
    EXPECT_EQ(l.rAtributo("Id=").ComoTexto(), "NFe1");
    EXPECT_EQ(l.rAtributo("a=").ComoTexto(), "");
    EXPECT_EQ(l.rAtributo("b").ComoTexto(), "v & w");
    EXPECT_EQ(l.rAtributo("zz").ComoTexto(), "");
    l.Grupo = "<a Id=\"1\"><b Id=\"2\">";
    // The second argument is a text to start from. When the group lacks it, the search runs from
    // the beginning and finds the first Id.
    EXPECT_EQ(l.rAtributo("Id=", "<b").ComoTexto(), "2");
    EXPECT_EQ(l.rAtributo("Id=", "<c").ComoTexto(), "1");
    l.Grupo = "<a Id=semaspas>";
    // A value without quotes counts as empty.
    EXPECT_EQ(l.rAtributo("Id=").ComoTexto(), "");

    // PosLast counts from 1, accepts overlapping matches ("aa" in "aaa" is at 2) and returns 0 for
    // no match. It counts characters, not bytes: "ab" starts at 5 in "ção ab", though its first
    // byte is the seventh.
    EXPECT_EQ(l.PosLast("ab", "xabyabz"), 5);
    EXPECT_EQ(l.PosLast("aa", "aaa"), 2);
    EXPECT_EQ(l.PosLast("ab", "ção ab"), 5);
    EXPECT_EQ(l.PosLast("q", "abc"), 0);
}

TEST(Leitor, LoadingGivesOneTextWhateverTheEncoding) {
    const std::string utf8 = "<a>ação € ç</a>\n<b>x</b>";
    const std::string esperado = "<a>ação € ç</a>\r\n<b>x</b>\r\n";
    // Writes the byte order mark FF FE and then the low byte first, so the euro sign U+20AC
    // becomes AC 20. Two bytes per character are enough because the sample has nothing above
    // U+FFFF.
    auto utf16 = [](const std::string& s) {
        std::string r = "\xFF\xFE";
        for (char32_t c : DecodificarUtf8(s)) {
            r += static_cast<char>(c & 0xFF);
            r += static_cast<char>(c >> 8);
        }
        return r;
    };
    test::TempDir dir;
    // The last form already has CRLF and a final break, and must not gain a second one. The euro
    // sign tells Windows-1252 from ISO 8859-1, which lacks it.
    for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8, utf16(utf8), Utf8ParaWin1252(utf8),
                                     SubstituirTexto(utf8, "\n", "\r\n") + "\r\n"}) {
        TLeitor l;
        ASSERT_TRUE(l.CarregarArquivo(test::GravarXml(dir, "a.xml", bytes)));
        EXPECT_EQ(l.Arquivo, esperado);
    }
    TLeitor l;
    // A missing file raises instead of returning false.
    EXPECT_THROW(l.CarregarArquivo(dir.str() + "/nao-existe.xml"), std::exception);
    std::istringstream fluxo("<a>\n1</a>");
    ASSERT_TRUE(l.CarregarArquivo(fluxo));
    // From a stream the text stays as it is: no CRLF and no final break are added.
    EXPECT_EQ(l.Arquivo, "<a>\n1</a>");
}

}  // namespace
}  // namespace pdv
