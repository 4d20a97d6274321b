#include "printing/tag_processor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pdv {
namespace {

// A processor with a small tag language whose callbacks write what they got,
// so a result shows which tag was translated with which content.
class TagProcessorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        p.AddTags({"<n>", "</n>", "<c>", "ignorar_tags"}, {"Negrito"}, false);
        p.Tags.Objects(3).EhBloco = true;
        p.AddTags({"<ce>", "<code>"}, {"Centraliza", "Barras"}, true);
        p.OnTraduzirTag = [this](const std::string& tag, std::string& traduzida) {
            chamadas.push_back(tag);
            EXPECT_TRUE(traduzida.empty());
            traduzida = tag == "<c>" ? "<x>" : "{" + tag.substr(1, tag.size() - 2) + "}";
        };
        p.OnTraduzirTagBloco = [this](const std::string& tag, const std::string& conteudo,
                                      std::string& bloco) {
            chamadas.push_back(tag);
            blocoRecebido.push_back(bloco);
            bloco = "[" + tag.substr(1, tag.size() - 2) + ":" + conteudo + "]";
        };
    }
    TVIVaTagProcessor p;
    std::vector<std::string> chamadas;
    std::vector<std::string> blocoRecebido;
};

TEST_F(TagProcessorTest, TranslatesTextsByTheScanRules) {
    struct Caso {
        const char* entrada;
        const char* saida;
    };
    const Caso casos[] = {
        {"sem tags", "sem tags"},
        {"", ""},
        {"a<n>b</n>c", "a{n}b{/n}c"},
        {"<N>x</N>", "{n}x{/n}"},          // registered tags in any case
        {"<X>keep<Pre>", "<X>keep<Pre>"},  // unregistered: as written
        {"a < b <n>c", "a < b {n}c"},      // lone "<" before a tag
        {"<<n>", "<{n}"},
        {"x<n y", "x<n y"},  // "<" without ">"
        {"a<n> b < c <n>", "a{n} b < c {n}"},
        {"<n>a<n", "{n}a<n"},
        {"<c>z", "<x>z"},  // a "<" in a callback result is not rescanned
        {"<ce>m<n>e</ce>r", "[ce:m{n}e]r"},
        {"<CE>a</Ce>", "[ce:a]"},
        // Blocks of one name do not nest: the inner opening tag has no closing tag left.
        {"<ce>a<ce>b</ce>c</ce>", "[ce:ab]c</ce>"},
        {"<ce>sem fim <n>", "sem fim {n}"},  // missing closing tag drops the opening one
        {"<ignorar_tags><n>lit</n></ignorar_tags>!", "<n>lit</n>!"},
        {"<code>12<n>3</code><ce>q</ce>", "[code:12{n}3][ce:q]"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(p.DecodificarTagsFormatacao(c.entrada), c.saida) << c.entrada;
    }
}

TEST_F(TagProcessorTest, BlockCallbackGetsTranslatedContentAndUntranslatedBlock) {
    EXPECT_EQ(p.DecodificarTagsFormatacao("<ce>a<n>b</ce>"), "[ce:a{n}b]");
    EXPECT_EQ(chamadas, (std::vector<std::string>{"<n>", "<ce>"}));
    EXPECT_EQ(blocoRecebido, (std::vector<std::string>{"a<n>b"}));

    chamadas.clear();
    EXPECT_EQ(p.DecodificarTagsFormatacao("<ignorar_tags><ce>x</ce></ignorar_tags>"), "<ce>x</ce>");
    EXPECT_TRUE(chamadas.empty());

    // Without a block callback the block keeps its raw content.
    p.OnTraduzirTagBloco = nullptr;
    EXPECT_EQ(p.DecodificarTagsFormatacao("<ce>a<n>b</ce>"), "a<n>b");
}

TEST_F(TagProcessorTest, SwitchesTurnTranslationOffOrStripTags) {
    p.TraduzirTags = false;
    EXPECT_EQ(p.DecodificarTagsFormatacao("a<n>b<ce>c</ce>"), "a<n>b<ce>c</ce>");

    p.TraduzirTags = true;
    p.IgnorarTags = true;
    EXPECT_EQ(p.DecodificarTagsFormatacao("a<N>b<ce>c<n></ce><X>"), "abc<n><X>");
    EXPECT_TRUE(chamadas.empty());
    EXPECT_EQ(p.TraduzirTag("<n>"), "");
}

TEST_F(TagProcessorTest, TagNamesAndListing) {
    TVIVaTag t;
    for (const char* nome : {"n", "<n", " <N> ", "n>"}) {
        t.SetNome(nome);
        EXPECT_EQ(t.Nome(), "<n>") << nome;
    }
    EXPECT_EQ(t.Tamanho(), 3);
    EXPECT_EQ(p.Tags.Objects(4).Sequencia, 5);
    EXPECT_EQ(p.Tags.AcharTag("<CODE>"), &p.Tags.Objects(5));
    EXPECT_EQ(p.Tags.AcharTag("<nada>"), nullptr);

    std::vector<std::string> linhas{"velha"};
    p.RetornarTags(linhas, false);
    EXPECT_EQ(linhas, (std::vector<std::string>{"<n>", "</n>", "<c>", "<ignorar_tags>", "<ce>", "<code>"}));
    p.RetornarTags(linhas, true);
    EXPECT_EQ(linhas,
              (std::vector<std::string>{"<n> - Negrito", "</n> - ", "<c> - ", "<ignorar_tags> - Bloco - ",
                                        "<ce> - Bloco - Centraliza", "<code> - Bloco - Barras"}));
}

}  // namespace
}  // namespace pdv
