// Formatting tags in receipt text ("<n>", "<ce>...</ce>"): the processor finds
// the registered tags in a byte string and replaces each by what its owner's
// callbacks answer. Works byte for byte; no code-page conversion.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pdv {

// One registered tag. `Nome` is kept lower-case between "<" and ">".
class TVIVaTag {
  public:
    const std::string& Nome() const { return FNome; }
    void SetNome(const std::string& valor);
    int Tamanho() const { return static_cast<int>(FNome.size()); }

    std::string Ajuda;
    bool EhBloco = false;
    int Sequencia = 0;  // 1-based place in the list, set by TVIVaTags::Add

  private:
    std::string FNome;
};

// Owning list of tags, in registration order.
class TVIVaTags {
  public:
    TVIVaTag& Add(std::unique_ptr<TVIVaTag> tag);
    TVIVaTag& New();
    TVIVaTag& Objects(int index);
    const TVIVaTag& Objects(int index) const;
    int Count() const { return static_cast<int>(FItens.size()); }
    // First tag whose name equals `nome` lower-cased, or nullptr.
    const TVIVaTag* AcharTag(const std::string& nome) const;

  private:
    std::vector<std::unique_ptr<TVIVaTag>> FItens;
};

// Answer of a single tag: `TagTraduzida` arrives empty.
using TVIVaTagOnTraduzirTag = std::function<void(const std::string& ATag, std::string& TagTraduzida)>;
// Answer of a block: `BlocoTraduzido` arrives holding the untranslated content;
// `ConteudoBloco` has its inner tags already translated.
using TVIVaTagOnTraduzirTagBloco = std::function<void(
    const std::string& ATag, const std::string& ConteudoBloco, std::string& BlocoTraduzido)>;

class TVIVaTagProcessor {
  public:
    TVIVaTags Tags;
    bool TraduzirTags = true;
    bool IgnorarTags = false;
    TVIVaTagOnTraduzirTag OnTraduzirTag;
    TVIVaTagOnTraduzirTagBloco OnTraduzirTagBloco;

    // One tag per name; the help text of the same index when there is one.
    void AddTags(const std::vector<std::string>& nomes, const std::vector<std::string>& ajudas, bool bloco);
    std::string DecodificarTagsFormatacao(const std::string& texto) const;
    std::string TraduzirTag(const std::string& tag) const;
    std::string TraduzirTagBloco(const std::string& tag, const std::string& conteudo) const;
    // One line per tag: its name, and with `incluirAjuda` " - Bloco" and " - " + help.
    void RetornarTags(std::vector<std::string>& linhas, bool incluirAjuda) const;
};

}  // namespace pdv
