/*
 * Checks the escaping, decoding and preparation of text for XML against fixed pairs of input and
 * expected result. Where the question is whether the output is real XML, the text goes through
 * xmllint by way of the shared helpers, so a parser independent of the program gives the verdict.
 */
#include "fiscal_core/entidades_xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "tests/fiscal_core/ferramentas_xml.h"

namespace pdv {
namespace {

TEST(EntidadesXml, EscapedTextParsesBackUnchanged) {
    const std::string hostil = "a&b<c>\"d\"'e'";
    EXPECT_EQ(EscaparXML(hostil), "a&amp;b&lt;c&gt;&quot;d&quot;&#39;e&#39;");
    EXPECT_EQ(DecodificarEntidadesXML(EscaparXML(hostil)), hostil);
    EXPECT_EQ(EscaparXML("MIIB+/=="), "MIIB+/==");
    // The same text serves as attribute value and as content, since a bare quote would break only
    // the attribute.
    test::ConferirXml("<a b=\"" + EscaparXML(hostil) + "\">" + EscaparXML(hostil) + "</a>", "");

    // A CDATA section holding its own end mark still reads back as the text.
    for (const std::string texto : {"linha", "a]]>b", "]]>]]>", "<&>"})
        EXPECT_EQ(test::XPathTexto("<a>" + SecaoCDATA(texto) + "</a>", "/a"), texto) << texto;
    // The end mark is split between two sections: the first ends after "a]]", the second starts
    // with ">b", so neither contains "]]>" as text.
    EXPECT_EQ(SecaoCDATA("a]]>b"), "<![CDATA[a]]]]><![CDATA[>b]]>");
}

TEST(EntidadesXml, DecodificarEntidadesXML) {
    // Named references outside the XML five and decimal ones, except &#39;, stay as written. A
    // hexadecimal reference without digits vanishes.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"a &amp; b", "a & b"},
        {"&amp;lt;", "&lt;"},  // one pass: the decoded "&" starts nothing
        {"&#xE7;", "ç"},
        {"&#x20AC;", "€"},
        {"&#x00E7;", "ç"},
        {"a&#xe7", "aç"},  // a reference without ";" runs to the end
        {"  &lt;b&gt; &quot;x&quot; &#39;y&#39;  ", "<b> \"x\" 'y'"},
        {"&copy; &#231;", "&copy; &#231;"},
        {"&#x;x", "x"},
    };
    for (const auto& [entrada, esperado] : casos)
        EXPECT_EQ(DecodificarEntidadesXML(entrada), esperado) << entrada;
    // Digits that are not hexadecimal raise an error, and so does D800, half of a surrogate pair
    // and no character by itself.
    EXPECT_THROW(DecodificarEntidadesXML("&#xZZ;"), EConvertError);
    EXPECT_THROW(DecodificarEntidadesXML("&#xD800;"), EConvertError);
}

TEST(EntidadesXml, PrepararTextoXML) {
    // The first five fields follow the parameter order of PrepararTextoXML.
    struct C {
        bool espacos;
        std::string texto;
        bool acentos;
        bool quebras;
        std::string quebra;
        std::string esperado;
    };
    const std::vector<C> casos = {
        {true, "  Ação  &  <b>  ", true, true, ";", "Acao &amp; &lt;b&gt;"},
        {false, "Ação  \"x\" 'y'", false, true, ";", "Ação  &quot;x&quot; &#39;y&#39;"},
        {true, "a     b", false, false, ";", "a b"},  // until no double blank remains
        {true, "Nº 5, 1ª via, 20°C, € 5", true, true, ";", "N 5, 1 via, 20 C, 5"},
        {false, "€ 5 ő", false, true, ";", "€ 5 ?"},  // through Windows-1252
        {false, "l1\r\nl2\rl3\nl4", false, true, " | ", "l1 | l2 | l3 | l4"},
        {false, "l1\r\nl2", false, false, ";", "l1\r\nl2"},
        {false, "a\tb\bc", true, true, ";", "a b\bc"},
        {true, "a\t\t b", true, true, ";", "a b"},  // blanks made first, then one
        {false, "ÀÉ ß Œ", true, true, ";", "AE ss OE"},
        {true, "e\xCC\x81 x\xE9y", true, true, ";", "e x y"},  // a combining accent, a stray byte
        {true, "a \r\n b", false, true, "; ", "a ;  b"},       // blanks joined before the breaks
    };
    for (const auto& c : casos)
        EXPECT_EQ(PrepararTextoXML(c.espacos, c.texto, c.acentos, c.quebras, c.quebra), c.esperado)
            << c.texto;
    // Left out, the last two arguments turn line breaks into ";".
    EXPECT_EQ(PrepararTextoXML(false, "a\nb", false), "a;b");  // the defaults
}

}  // namespace
}  // namespace pdv
