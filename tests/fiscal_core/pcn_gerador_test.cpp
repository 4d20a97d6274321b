/*
 * Pins the text TGerador produces: the XML, the TXT records and the alerts, compared largely as
 * whole literals so that one changed space or digit shows. Options are set before the calls they
 * affect, groups give the context for the fields that follow, and the results pile up in
 * ArquivoFormatoXML, ArquivoFormatoTXT and ListaDeAlertas. They are kept between calls, so a test
 * takes a fresh writer or clears the text before comparing again. TXT output also needs
 * LayoutArquivoTXT filled before the first group and gtAjustarRegistros called after the last one.
 */
#include "fiscal_core/pcn_gerador.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/arquivos.h"
#include "platform/data_hora.h"
#include "platform/errors.h"
#include "platform/texto.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using enum TpcnTipoCampo;

// One row of the field table: a single wCampo call with its expected element and at most one
// alert. The two options come last with defaults, so a row names them only when it needs other
// values.
struct CasoCampo {
    const char* nome;
    TpcnTipoCampo tipo;
    int min, max, ocorrencias;
    TValorCampo valor;
    const char* xml;     // the element written ("" for nothing)
    const char* alerta;  // the alert's message ("" for none)
    std::string decimal = ".";
    bool suprimir = false;
};

TEST(Gerador, FieldFormatsTable) {
    // The half second checks that the date and time formats drop the milliseconds: 10:20:30 is
    // expected, not 10:20:31.
    const TDateTime momento = EncodeDateTime(2019, 2, 15, 10, 20, 30, 500);
    // Width limits of decimal fields leave the separator out: with a minimum of 7, 1.5 becomes
    // 00001.50, eight characters. Text that does not convert to a number counts as zero, so an
    // optional field vanishes and a required decimal one gives 0.00, whatever its number of
    // decimals or DecimalChar. One character below the minimum length passes without an alert, two
    // do not, and when both limits fail only the maximum is reported. Zero is left out of an
    // optional number, but an optional false is still written.
    const std::vector<CasoCampo> casos = {
        {"de2", tcDe2, 1, 15, 1, 12.5, "<x>12.50</x>", ""},
        {"de2 virgula", tcDe2, 1, 15, 1, 12.5, "<x>12,50</x>", "", ","},
        {"de2 suprimido inteiro", tcDe2, 1, 15, 1, 12.0, "<x>12</x>", "", ".", true},
        {"de2 suprimido fracao", tcDe2, 1, 15, 1, 12.5, "<x>12.50</x>", "", ".", true},
        {"de2 suprimido moeda", tcDe2, 1, 15, 1, Currency(12), "<x>12</x>", "", ".", true},
        // Ties away from zero on the exact digits; a double on its 15 digits.
        {"double 1.005", tcDe2, 1, 15, 1, 1.005, "<x>1.01</x>", ""},
        {"double 12.345", tcDe2, 1, 15, 1, 12.345, "<x>12.35</x>", ""},
        {"double -1.005", tcDe2, 1, 15, 1, -1.005, "<x>-1.01</x>", ""},
        {"moeda 12.345", tcDe2, 1, 15, 1, Currency::FromString("12.345"), "<x>12.35</x>", ""},
        {"moeda 0.125", tcDe2, 1, 15, 1, Currency::FromString("0.125"), "<x>0.13</x>", ""},
        {"moeda de4", tcDe4, 1, 15, 1, Currency::FromString("3.1416"), "<x>3.1416</x>", ""},
        {"moeda de10", tcDe10, 1, 21, 1, Currency::FromString("3.1416"), "<x>3.1416000000</x>", ""},
        {"dez casas", tcDe10, 1, 21, 1, TDecimal10::FromString("12345678901.1234567891"),
         "<x>12345678901.1234567891</x>", ""},
        {"dez casas para 6", tcDe6, 1, 21, 1, TDecimal10::FromString("0.0000005"), "<x>0.000001</x>", ""},
        {"inteiro de3", tcDe3, 1, 15, 1, 7, "<x>7.000</x>", ""},
        {"texto de2", tcDe2, 1, 15, 1, "12,5", "<x>12.50</x>", ""},
        {"opcional zero", tcDe2, 1, 15, 0, 0, "", ""},
        {"obrigatorio zero", tcDe2, 1, 15, 1, Currency(), "<x>0.00</x>", ""},
        {"sem conversao", tcDe3, 1, 15, 1, "abc", "<x>0.00</x>", "", ","},
        {"sem conversao opcional", tcDe3, 1, 15, 0, "abc", "", "", ","},
        {"zeros a esquerda", tcDe2, 7, 15, 1, 1.5, "<x>00001.50</x>", ""},
        {"numero longo", tcDe2, 1, 4, 1, 123.45, "<x>123.45</x>",
         "Tamanho maior que o máximo permitido [123.45]"},
        // With SuprimirDecimais the limits do not grow, even when decimals are written.
        {"suprimido limite", tcDe2, 1, 4, 1, 12.5, "<x>12.50</x>",
         "Tamanho maior que o máximo permitido [12.5]", ".", true},
        {"texto", tcStr, 1, 10, 1, "  a  b  ", "<x>a b</x>", ""},
        {"texto vazio obrigatorio", tcStr, 1, 10, 1, "", "<x/>", "Nenhum valor informado"},
        {"texto vazio minimo 0", tcStr, 0, 10, 1, "", "<x/>", ""},
        {"texto vazio opcional", tcStr, 1, 10, 0, "", "", ""},
        {"texto longo", tcStr, 1, 3, 1, "abcd", "<x>abcd</x>", "Tamanho maior que o máximo permitido [abcd]"},
        {"um caractere curto", tcStr, 3, 10, 1, "a", "<x>a</x>", ""},
        {"dois caracteres curtos", tcStr, 3, 10, 1, "ab", "<x>ab</x>",
         "Tamanho menor que o mínimo permitido [ab]"},
        {"curto e longo", tcStr, 5, 1, 1, "abc", "<x>abc</x>", "Tamanho maior que o máximo permitido [abc]"},
        // Lengths count characters of the content before escaping.
        {"acentos contam 1", tcStr, 1, 4, 1, "ação", "<x>acao</x>", ""},
        {"escape nao conta", tcStr, 1, 3, 1, "a&b", "<x>a&amp;b</x>", ""},
        {"quebra de linha", tcStr, 1, 10, 1, "a\r\nb\nc", "<x>a;b;c</x>", ""},
        {"original", tcStrOrig, 1, 10, 1, " a ", "<x>a</x>", ""},
        {"numero em texto", tcNumStr, 5, 10, 1, " 12 ", "<x>00012</x>", ""},
        {"int", tcInt, 3, 3, 1, 7, "<x>007</x>", ""},
        {"int de texto", tcInt, 2, 2, 1, "35", "<x>35</x>", ""},
        {"int sem conversao", tcInt, 3, 3, 1, "abc", "<x>000</x>", ""},
        {"int sem conversao opcional", tcInt, 3, 3, 0, "abc", "", ""},
        {"int zero obrigatorio", tcInt, 1, 3, 1, 0, "<x>0</x>", ""},
        {"int longo", tcInt, 1, 2, 1, 12345, "<x>12345</x>", "Tamanho maior que o máximo permitido [12345]"},
        {"esp", tcEsp, 1, 10, 1, "0123", "<x>0123</x>", ""},
        {"esp letra", tcEsp, 1, 10, 1, "12a", "<x>12a</x>", "Conteúdo inválido"},
        {"esp vazio opcional", tcEsp, 0, 10, 0, "", "", "Conteúdo inválido"},
        {"data", tcDat, 10, 10, 1, momento, "<x>2019-02-15</x>", ""},
        {"data cfe", tcDatCFe, 8, 8, 1, momento, "<x>20190215</x>", ""},
        {"data vencimento", tcDatVcto, 10, 10, 1, momento, "<x>15/02/2019</x>", ""},
        {"data hora", tcDatHor, 19, 19, 1, momento, "<x>2019-02-15T10:20:30</x>", ""},
        {"data hora cfe", tcDatHorCFe, 14, 14, 1, momento, "<x>20190215102030</x>", ""},
        {"hora", tcHor, 8, 8, 1, momento, "<x>10:20:30</x>", ""},
        {"hora cfe", tcHorCFe, 6, 6, 1, momento, "<x>102030</x>", ""},
        {"data nula opcional", tcDatHor, 19, 19, 0, TDateTime(), "", ""},
        {"data nula obrigatoria", tcDat, 10, 10, 1, TDateTime(), "<x/>", "Nenhum valor informado"},
        {"meia-noite", tcHor, 8, 8, 1, EncodeDateTime(2019, 2, 15, 0, 0, 0), "<x/>",
         "Nenhum valor informado"},
        {"bool", tcBoolStr, 1, 5, 1, true, "<x>true</x>", ""},
        {"bool falso", tcBoolStr, 1, 5, 0, false, "<x>false</x>", ""},
    };
    for (const CasoCampo& c : casos) {
        SCOPED_TRACE(c.nome);
        TGerador g;
        g.Opcoes.FormatoAlerta = "%MSG%";
        g.Opcoes.DecimalChar = c.decimal;
        g.Opcoes.SuprimirDecimais = c.suprimir;
        g.wCampo(c.tipo, "ID", "x", c.min, c.max, c.ocorrencias, c.valor);
        EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
        if (*c.alerta) {
            EXPECT_EQ(g.ListaDeAlertas, std::vector<std::string>{c.alerta});
        } else {
            // gtest evaluates the streamed part only on failure, so the index is not applied to an
            // empty list.
            EXPECT_TRUE(g.ListaDeAlertas.empty()) << g.ListaDeAlertas[0];
        }
    }
}

TEST(Gerador, FieldOptionsAndConversionErrors) {
    TGerador g;
    // With the option off, an empty field is written as an opening and a closing tag instead of
    // the short self-closed form. The attribute text is trimmed and set off by one space.
    g.Opcoes.TagVaziaNoFormatoResumido = false;
    g.wCampo(tcStr, "B03", "cNF", 1, 8, 1, "", "", true, " nItem=\"1\" ");
    EXPECT_EQ(g.ArquivoFormatoXML, "<cNF nItem=\"1\"></cNF>");

    g.ArquivoFormatoXML.clear();
    // The final false turns the content treatment off: markup characters and the line break reach
    // the XML as given, which leaves the caller to supply valid content.
    g.wCampo(tcStr, "ID", "x", 0, 10, 1, "<a &\r\nb>", "", false);
    EXPECT_EQ(g.ArquivoFormatoXML, "<x><a &\r\nb></x>");
    // The line-break option is the web services'; fields always get ";".
    g.ArquivoFormatoXML.clear();
    g.Opcoes.QuebraLinha = "|";
    g.wCampo(tcStr, "ID", "x", 0, 10, 1, "a\nb");
    EXPECT_EQ(g.ArquivoFormatoXML, "<x>a;b</x>");

    g.ArquivoFormatoXML.clear();
    g.Opcoes.RetirarAcentos = false;
    g.Opcoes.RetirarEspacos = false;
    g.wCampo(tcStr, "ID", "x", 0, 20, 1, "ação  \"x\" 'y'");
    EXPECT_EQ(g.ArquivoFormatoXML, "<x>ação  &quot;x&quot; &#39;y&#39;</x>");

    // A value that is no date-time raises the platform's conversion error.
    EXPECT_THROW(g.wCampo(tcDat, "ID", "x", 0, 10, 1, "não é data"), EConvertError);

    // Checks only: alerts, but nothing written.
    TGerador v;
    v.Opcoes.SomenteValidar = true;
    // A layout for this group is loaded so that the empty TXT below comes from SomenteValidar and
    // not from a lack of layout.
    v.LayoutArquivoTXT = {"<B01>   B|X¨"};
    v.wGrupo("ide", "B01");
    v.wCampo(tcStr, "B03", "x", 1, 8, 1, "");
    v.wTexto("<a/>");
    v.wGrupo("/ide");
    EXPECT_EQ(v.ArquivoFormatoXML, "");
    EXPECT_EQ(v.ArquivoFormatoTXT, "");
    ASSERT_EQ(v.ListaDeAlertas.size(), 1u);
    // The group path is kept although no tag is written, so the alert still tells where the field
    // belongs.
    EXPECT_NE(v.ListaDeAlertas[0].find("<ide>"), std::string::npos);
}

TEST(Gerador, GroupsAndIndentation) {
    TGerador g;
    g.wGrupo("ide", "B01");
    g.wCampo(tcInt, "B02", "cUF", 2, 2, 1, 35);
    g.wGrupo("/ide");
    EXPECT_EQ(g.ArquivoFormatoXML, "<ide><cUF>35</cUF></ide>");

    TGerador i;
    i.Opcoes.IdentarXML = true;
    i.wGrupo("ide", "B01");
    i.wCampo(tcInt, "B02", "cUF", 2, 2, 1, 35);
    i.wGrupo("/ide");
    EXPECT_EQ(i.ArquivoFormatoXML, "<ide>\r\n   <cUF>35</cUF>\r\n</ide>\r\n");
    EXPECT_EQ(i.Opcoes.NivelIdentacao, 0);

    // Clearing the text does not touch the level; the reuse works because the level is back at 0.
    i.ArquivoFormatoXML.clear();
    i.wGrupo("NFe");
    i.wGrupo("infNFe");
    i.wCampo(tcStr, "B04", "natOp", 1, 60, 1, "VENDA");
    i.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
    i.wGrupo("/infNFe");
    i.wGrupo("/NFe");
    EXPECT_EQ(i.ArquivoFormatoXML,
              "<NFe>\r\n   <infNFe>\r\n      <natOp>VENDA</natOp>\r\n      <?xml version=\"1.0\" "
              "encoding=\"UTF-8\"?>\r\n   </infNFe>\r\n</NFe>\r\n");

    // A self-closing tag raises the level unless the writer lists it.
    TGerador s;
    s.Opcoes.IdentarXML = true;
    // With two spaces per level, c lands at four because b raised the level. The listed d is set
    // one step back, at two, and e returns to four.
    s.Opcoes.TamanhoIdentacao = 2;
    s.wGrupo("a");
    s.wGrupo("b x=\"1\"/");
    s.wCampo(tcStr, "", "c", 0, 1, 1, "1");
    s.IgnorarTagIdentacao = "|d|";
    s.wGrupo("d/");
    s.wCampo(tcStr, "", "e", 0, 1, 1, "2");
    EXPECT_EQ(s.ArquivoFormatoXML, "<a>\r\n  <b x=\"1\"/>\r\n    <c>1</c>\r\n  <d/>\r\n    <e>2</e>\r\n");
}

TEST(Gerador, AlertPathAndTemplates) {
    auto abrir = [](TGerador& g) {
        g.wGrupo("NFe");
        g.wGrupo("infNFe");
        g.wGrupo("ide", "B01");
        g.wCampo(tcStr, "B03", "cNF", 8, 8, 1, "", "Número da Nota Fiscal Eletrônica");
    };
    TGerador g;
    abrir(g);
    EXPECT_EQ(g.ListaDeAlertas,
              std::vector<std::string>{"TAG:<NFe><infNFe><ide> ID:B03/cNF(Número da Nota Fiscal "
                                       "Eletrônica) - Nenhum valor informado."});
    TGerador a;
    a.Opcoes.FormatoAlerta = "[ %TAGNIVEL%%TAG% ] %DESCRICAO% - %MSG%";
    abrir(a);
    EXPECT_EQ(
        a.ListaDeAlertas,
        std::vector<std::string>{"[ <NFe><infNFe><ide>cNF ] Número da Nota Fiscal Eletrônica - Nenhum valor "
                                 "informado"});
    // A blank message adds nothing to the list, so the size stays at 1. The description is trimmed
    // when an alert is added.
    a.wAlerta("X", "y", "  desc  ", " ");
    EXPECT_EQ(a.ListaDeAlertas.size(), 1u);
    a.wAlerta("X", "y", "  desc  ", "msg");
    EXPECT_EQ(a.ListaDeAlertas.back(), "[ <NFe><infNFe><ide>y ] desc - msg");

    // The path: attributes stay after their group closes, items cut back to "<det".
    TGerador p;
    p.wGrupo("NFe");
    p.wGrupo("infNFe Id=\"NFe1\"");
    p.wGrupo("det nItem=\"1\"");
    p.wGrupo("prod");
    EXPECT_EQ(p.TagNivel(), "<NFe><infNFe Id=\"NFe1\"><det nItem=\"1\"><prod>");
    p.wGrupo("/prod");
    p.wGrupo("/det");
    p.wGrupo("pag");
    p.wGrupo("detPag");
    p.wGrupo("/detPag");
    EXPECT_EQ(p.TagNivel(), "<NFe><infNFe Id=\"NFe1\"><pag>");
    p.wGrupo("/infNFe");
    EXPECT_EQ(p.TagNivel(), "<NFe><infNFe Id=\"NFe1\"><pag>");
    // Closing a group that is not on the path differs from the case above: with detPag already
    // gone, the whole path is emptied instead of staying as it was.
    p.wGrupo("/detPag");
    EXPECT_EQ(p.TagNivel(), "");

    TGerador n;
    // Names are listed between bars and matched without their attributes, so infCFe is left out of
    // the path although it opens with one.
    n.IgnorarTagNivel = "|CFe|infCFe|";
    n.wGrupo("CFe");
    n.wGrupo("infCFe versaoDadosEnt=\"0.07\"");
    n.wGrupo("ide");
    EXPECT_EQ(n.TagNivel(), "<ide>");
}

TEST(Gerador, CnpjCpfDecisionTable) {
    struct Caso {
        const char* valor;
        bool obrigatorio, zeros;
        const char* xml;
        std::vector<std::string> alertas;
    };
    // The count of digits, after punctuation is removed, picks the element: up to 11 give CPF,
    // more give CNPJ, and so does none. Without padding 12345 draws two alerts, one for the
    // content and one under both IDs; padded to 00000012345 it has the right length and keeps only
    // the first. Digits beyond 14 are cut, so 112223330001819 becomes 11222333000181. An empty
    // required value without padding writes an empty CNPJ and no alert.
    const std::vector<Caso> casos = {
        {"111.444.777-35", true, true, "<CPF>11144477735</CPF>", {}},
        {"12345", true, true, "<CPF>00000012345</CPF>", {"C2|CPF|CPF|Conteúdo inválido"}},
        {"12345",
         true,
         false,
         "<CPF>12345</CPF>",
         {"C2|CPF|CPF|Conteúdo inválido", "C1-C2|CNPJ-CPF|CNPJ/CPF|Conteúdo inválido"}},
        {"11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", {}},
        {"", true, true, "<CNPJ>00000000000000</CNPJ>", {"C1|CNPJ|CNPJ|Conteúdo inválido"}},
        {"", true, false, "<CNPJ/>", {}},
        {"", false, true, "", {}},
        {"123456789012",
         true,
         false,
         "<CNPJ>123456789012</CNPJ>",
         {"C1|CNPJ|CNPJ|Conteúdo inválido", "C1-C2|CNPJ-CPF|CNPJ/CPF|Conteúdo inválido"}},
        {"123456789012", true, true, "<CNPJ>00123456789012</CNPJ>", {"C1|CNPJ|CNPJ|Conteúdo inválido"}},
        {"112223330001819", true, true, "<CNPJ>11222333000181</CNPJ>", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.valor);
        TGerador g;
        g.Opcoes.FormatoAlerta = "%ID%|%TAG%|%DESCRICAO%|%MSG%";
        g.wCampoCNPJCPF("C1", "C2", c.valor, c.obrigatorio, c.zeros);
        EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
        EXPECT_EQ(g.ListaDeAlertas, c.alertas);
    }

    TGerador u;
    u.Opcoes.FormatoAlerta = "%ID%|%TAG%|%DESCRICAO%|%MSG%";
    // These variants fix the element instead of choosing it by length. The CPF is not padded: 111
    // stays as it is and fails both the length and the content check. With 249 in place of 1058,
    // the text x leaves an empty CNPJ and no alert.
    u.wCampoCNPJ("E02", "11.222.333/0001-81", 1058, true);
    u.wCampoCPF("E03", "111", 1058, true);
    u.wCampoCNPJ("E02", "x", 249, true);
    EXPECT_EQ(u.ArquivoFormatoXML, "<CNPJ>11222333000181</CNPJ><CPF>111</CPF><CNPJ/>");
    // The outer parentheses are needed because the preprocessor would take the comma inside the
    // braces for another macro argument.
    EXPECT_EQ(u.ListaDeAlertas,
              (std::vector<std::string>{"E03|CPF|CPF|Tamanho menor que o mínimo permitido [111]",
                                        "E03|CPF|CPF|Conteúdo inválido"}));
}

TEST(Gerador, PrefixedVariantsAndText) {
    TGerador g;
    // The prefix goes after the slash of a closing tag, and is added by the NFSe variants of the
    // calls.
    g.Prefixo = "ns2:";
    g.wGrupoNFSe("Rps", "R1");
    g.wCampoNFSe(tcStr, "R2", "Numero", 1, 5, 1, "12");
    g.wGrupoNFSe("/Rps");
    g.wTexto("<!-- & -->");
    EXPECT_EQ(g.ArquivoFormatoXML, "<ns2:Rps><ns2:Numero>12</ns2:Numero></ns2:Rps><!-- & -->");
}

TEST(Gerador, HostileTextStaysWellFormed) {
    const std::string texto = "A & B <c> \"d\" 'e' ação € ő 日本\r\nfim";
    // The two runs also cover both layouts, since IdentarXML takes the opposite value.
    for (bool acentos : {true, false}) {
        SCOPED_TRACE(acentos);
        TGerador g;
        g.Opcoes.RetirarAcentos = acentos;
        g.Opcoes.IdentarXML = !acentos;
        g.wGrupo("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
        g.wGrupo("infAdic", "Z01");
        g.wCampo(tcStr, "Z03", "infCpl", 1, 5000, 1, texto);
        g.wCampo(tcStrOrig, "Z02", "infAdFisco", 1, 5000, 1, texto);
        g.wCampo(tcStr, "Z03", "xTexto", 1, 5000, 1, TValorCampo(), "", true, "xCampo=\"a&amp;b\"");
        g.wGrupo("/infAdic");
        g.wGrupo("/NFe");
        test::ConferirXml(g.ArquivoFormatoXML, "");
        // local-name() is needed because infCpl belongs to the default namespace, where a plain
        // XPath name would not match it.
        std::string lido = test::XPathTexto(g.ArquivoFormatoXML, "//*[local-name()='infCpl']");
        // Only the start and the end are compared: the accented words between them differ from one
        // run to the other. The CR LF before fim arrives as a single semicolon.
        EXPECT_TRUE(IniciaCom(lido, "A & B <c> \"d\" 'e' ")) << lido;
        EXPECT_TRUE(TerminaCom(lido, ";fim")) << lido;
    }
}

TEST(Gerador, SaveWritesWindows1252) {
    test::TempDir dir;
    TGerador g;
    g.Opcoes.RetirarAcentos = false;
    g.wCampo(tcStr, "", "x", 0, 20, 1, "ação ő");
    g.ArquivoFormatoTXT = "B|1";
    ASSERT_TRUE(g.SalvarArquivo(dir.str() + "/a.xml"));
    ASSERT_TRUE(g.SalvarArquivo(dir.str() + "/a.txt", TpcnFormatoGravacao::fgTXT));
    // The text is UTF-8 in memory and one byte per character on disk: ç becomes E7 and ã becomes
    // E3, while ő has no place in Windows-1252 and turns into a question mark. Saving also adds a
    // CR LF at the end.
    EXPECT_EQ(LerArquivoBinario(dir.str() + "/a.xml"), "<x>a\xE7\xE3o ?</x>\r\n");
    EXPECT_EQ(LerArquivoBinario(dir.str() + "/a.txt"), "B|1\r\n");
    EXPECT_THROW(g.SalvarArquivo(dir.str() + "/nao/existe/a.xml"), std::exception);
}

}  // namespace
}  // namespace pdv

namespace pdv {
namespace {

using enum TpcnTipoCampo;

// The writer run of a small document, with or without the TXT layout.
std::string EscreverDocumento(TGerador& g) {
    const std::string chave = "35080599999090910270550010000000015180051273";
    g.wGrupo("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
    g.wGrupo("infNFe Id=\"NFe" + chave + "\" versao=\"4.00\"", "A01");
    g.wGrupo("ide", "B01");
    g.wCampo(tcInt, "B02", "cUF", 2, 2, 1, 35);
    // The bar and the C2 A8 character are the layout's own marks, so they test that a value cannot
    // break a record. The space after the escape is required: an f straight after it would be read
    // as another hexadecimal digit.
    g.wCampo(tcStr, "B04", "natOp", 1, 60, 1, "VENDA & CIA | ação \xC2\xA8 fim");
    g.wCampo(tcInt, "B06", "mod", 2, 2, 1, 65);
    g.wGrupo("/ide");
    g.wGrupo("emit", "C01");
    g.wCampoCNPJCPF("C02", "C02a", "11.222.333/0001-81");
    // Accents stay for xNome only, which keeps the C2 A8 character in the XML; with the option on,
    // it is removed from natOp.
    g.Opcoes.RetirarAcentos = false;
    g.wCampo(tcStr, "C03", "xNome", 2, 60, 1, "JOSÉ \xC2\xA8 MARIA");
    g.Opcoes.RetirarAcentos = true;
    g.wCampo(tcStr, "C17", "IE", 2, 14, 0, "");
    g.wGrupo("/emit");
    g.wGrupo("dest", "E01");
    g.wCampo(tcStr, "E03a", "idEstrangeiro", 0, 20, 1, "AB123");
    g.wGrupo("/dest");
    for (int item = 1; item <= 2; ++item) {
        g.wGrupo("det nItem=\"" + std::to_string(item) + "\"", "H01");
        g.wGrupo("prod", "I01");
        g.wCampo(tcStr, "I02", "cProd", 1, 60, 1, std::to_string(item));
        g.wCampo(tcStr, "I04", "xProd", 1, 120, 1, item == 1 ? "ARROZ" : "FEIJÃO");
        g.wGrupo("/prod");
        // The item writer continues its own group after the nested one.
        g.IDNivel = "H01";
        if (item == 2) g.wCampo(tcStr, "V01", "infAdProd", 1, 500, 0, "Item & 2");
        g.wGrupo("/det");
    }
    g.wGrupo("infAdic", "Z01");
    g.wGrupo("/infAdic");
    g.wGrupo("/infNFe");
    g.wGrupo("/NFe");
    // Must come last: it puts this Id in place of the ^ID^ mark, strips the level prefixes and
    // drops the lines whose fields all stayed unfilled.
    g.gtAjustarRegistros("NFe" + chave);
    return g.ArquivoFormatoXML;
}

TEST(GeradorTXT, LayoutFixtureGivesTheRecords) {
    TGerador txt;
    // The prefix is the level that brings the line in, and the ¨ after a name marks a field to
    // fill. Names are in capitals here, while the writer's tags are matched without regard to
    // case.
    for (const char* linha :
         {"<B01>   NOTA FISCAL|1", "<B01>   A|4.00|^ID^", "<B01>   B|CUF¨|NATOP¨|MOD¨",
          "<C01>   C|XNOME¨|IE¨", "<C01>   C02|CNPJ¨", "<C01>   C02A|CPF¨", "<E01>   E03A|IDESTRANGEIRO¨",
          "<H01>   H|NITEM¨|INFADPROD¨", "<I01>   I|CPROD¨|XPROD¨", "<Z01>   Z|INFADFISCO¨|INFCPL¨"})
        txt.LayoutArquivoTXT.push_back(linha);
    const std::string xmlComTXT = EscreverDocumento(txt);
    // The bar in natOp becomes a space, which with the spaces around it makes three in the TXT,
    // and the ampersand is not escaped there. C02A, for which there was no CPF, and the Z line are
    // missing, while the first H record stays because nItem was filled.
    EXPECT_EQ(txt.ArquivoFormatoTXT,
              "NOTA FISCAL|1\r\n"
              "A|4.00|NFe35080599999090910270550010000000015180051273\r\n"
              "B|35|VENDA & CIA   acao fim|65\r\n"
              "C|JOSÉ   MARIA|\r\n"
              "C02|11222333000181\r\n"
              "E03a|AB123\r\n"
              "H|1|\r\n"
              "I|1|ARROZ\r\n"
              "H|2|Item & 2\r\n"
              "I|2|FEIJAO\r\n");

    test::ConferirXml(xmlComTXT, "");
    TGerador semTXT;
    // Loading a layout must not alter the XML, so the run without one has to give the same text.
    EXPECT_EQ(EscreverDocumento(semTXT), xmlComTXT);
    EXPECT_EQ(semTXT.ArquivoFormatoTXT, "");
    EXPECT_NE(xmlComTXT.find("<natOp>VENDA &amp; CIA | acao fim</natOp>"), std::string::npos) << xmlComTXT;
    EXPECT_NE(xmlComTXT.find("<xNome>JOSÉ \xC2\xA8 MARIA</xNome>"), std::string::npos) << xmlComTXT;
}

TEST(GeradorTXT, LevelLinesEndWithCarriageReturnUntilAFieldIsFilled) {
    TGerador g;
    g.LayoutArquivoTXT = {"<X26>   X26|QVOL¨", "<X26>   X33|NLACRE¨", "<X33>   X33|NLACRE¨"};
    g.gtNivel("x26");
    EXPECT_EQ(g.IDNivel, "X26");
    EXPECT_EQ(g.ArquivoFormatoTXT, "<X26>   X26|QVOL¨\r<X26>   X33|NLACRE¨\r");
    g.gtCampo("qVol", "2");
    // Filling one field turns the line ends of the whole level into CR LF, including the X33 line
    // that was not filled.
    EXPECT_EQ(g.ArquivoFormatoTXT, "<X26>   X26|2\r\n<X26>   X33|NLACRE¨\r\n");
    // The seal is written under its own group: the volume's seal line stays unfilled.
    g.gtNivel("X33");
    g.gtCampo("nLacre", "L1");
    // Entering the level again adds a new line; without it L2 would have no unfilled line of its
    // own.
    g.gtNivel("X33");
    g.gtCampo("nLacre", "L2");
    // An empty level has no lines, so the next value is lost without an error.
    g.gtNivel("");
    g.gtCampo("nLacre", "perdido");
    g.gtAjustarRegistros("");
    EXPECT_EQ(g.ArquivoFormatoTXT, "X26|2\r\nX33|L1\r\nX33|L2\r\n");

    // A group's attribute fills its field by the same rule as a field's value.
    TGerador a;
    a.LayoutArquivoTXT = {"<H01>   H|NITEM¨|INFADPROD¨"};
    // For the TXT the attribute is unescaped and its bar becomes a space, giving 1&2 3. The XML
    // keeps the attribute as passed.
    a.wGrupo("det nItem=\"1&amp;2|3\"", "H01");
    a.gtAjustarRegistros("");
    EXPECT_EQ(a.ArquivoFormatoTXT, "H|1&2 3|\r\n");
    EXPECT_EQ(a.ArquivoFormatoXML, "<det nItem=\"1&amp;2|3\">");
}

}  // namespace
}  // namespace pdv
