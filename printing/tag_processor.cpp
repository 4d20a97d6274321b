#include "printing/tag_processor.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/texto.h"

namespace pdv {

namespace {

constexpr const char* kIgnorarTags = "<ignorar_tags>";

// Receipt text arrives already in the printer's code page: only ASCII letters
// are folded, byte for byte, so positions in the folded copy match the text.
std::string MinusculasAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The first `minusculo` (already lower-case) at or after `pos`, ignoring the
// case of ASCII letters in `texto`; searched in place, since a receipt holds
// hundreds of blocks and folding the whole text for each would cost dearly.
std::size_t AcharSemCaixa(const std::string& texto, const std::string& minusculo, std::size_t pos) {
    const auto igual = [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    };
    const auto it = std::search(texto.begin() + static_cast<std::ptrdiff_t>(std::min(pos, texto.size())),
                                texto.end(), minusculo.begin(), minusculo.end(), igual);
    return it == texto.end() ? std::string::npos : static_cast<std::size_t>(it - texto.begin());
}

// The next tag at or after `pos`: a "<" and the first ">" after it, moved to
// the last "<" before that ">". False when no complete tag is left.
bool AcharProximaTag(const std::string& texto, std::size_t pos, std::size_t& inicio, std::string& tag) {
    const auto s = texto.find('<', pos);
    if (s == std::string::npos) return false;
    const auto e = texto.find('>', s + 1);
    if (e == std::string::npos) return false;
    inicio = texto.rfind('<', e);
    tag = MinusculasAscii(texto.substr(inicio, e - inicio + 1));
    return true;
}

}  // namespace

void TVIVaTag::SetNome(const std::string& valor) {
    std::string nome = MinusculasAscii(Trim(valor));
    if (nome.empty() || nome.front() != '<') nome.insert(nome.begin(), '<');
    if (nome.back() != '>') nome.push_back('>');
    FNome = nome;
}

TVIVaTag& TVIVaTags::Add(std::unique_ptr<TVIVaTag> tag) {
    FItens.push_back(std::move(tag));
    FItens.back()->Sequencia = Count();
    return *FItens.back();
}

TVIVaTag& TVIVaTags::New() { return Add(std::make_unique<TVIVaTag>()); }

TVIVaTag& TVIVaTags::Objects(int index) {
    if (index < 0 || index >= Count()) throw EListError(index);
    return *FItens[static_cast<std::size_t>(index)];
}

const TVIVaTag& TVIVaTags::Objects(int index) const { return const_cast<TVIVaTags*>(this)->Objects(index); }

const TVIVaTag* TVIVaTags::AcharTag(const std::string& nome) const {
    const std::string procurado = MinusculasAscii(nome);
    for (const auto& t : FItens)
        if (t->Nome() == procurado) return t.get();
    return nullptr;
}

void TVIVaTagProcessor::AddTags(const std::vector<std::string>& nomes, const std::vector<std::string>& ajudas,
                                bool bloco) {
    for (std::size_t i = 0; i < nomes.size(); ++i) {
        auto tag = std::make_unique<TVIVaTag>();
        tag->SetNome(nomes[i]);
        if (i < ajudas.size()) tag->Ajuda = ajudas[i];
        tag->EhBloco = bloco;
        Tags.Add(std::move(tag));
    }
}

std::string TVIVaTagProcessor::DecodificarTagsFormatacao(const std::string& texto) const {
    std::string resultado = texto;
    if (!TraduzirTags) return resultado;

    std::size_t s = 0;
    std::string t;
    std::size_t proximo = 0;
    while (AcharProximaTag(resultado, proximo, s, t)) {
        std::size_t l = t.size();
        std::string r;
        const TVIVaTag* registrada = Tags.AcharTag(t);
        if (registrada == nullptr) {
            r = t;
        } else if (!registrada->EhBloco) {
            r = TraduzirTag(t);
        } else {
            const std::string fecho = "</" + t.substr(1);
            const auto f = AcharSemCaixa(resultado, fecho, s + l);
            if (f != std::string::npos) {
                r = TraduzirTagBloco(t, resultado.substr(s + l, f - (s + l)));
                l = f + fecho.size() - s;
                t = resultado.substr(s, l);
            }
            // Without its closing tag only the opening tag goes; the rest is scanned on.
        }
        proximo = s + l;
        if (r != t) {
            resultado.replace(s, l, r);
            proximo = s + r.size();
        }
    }
    return resultado;
}

std::string TVIVaTagProcessor::TraduzirTag(const std::string& tag) const {
    std::string traduzida;
    if (tag.empty() || IgnorarTags || !OnTraduzirTag) return traduzida;
    OnTraduzirTag(tag, traduzida);
    return traduzida;
}

std::string TVIVaTagProcessor::TraduzirTagBloco(const std::string& tag, const std::string& conteudo) const {
    if (tag.empty() || IgnorarTags || tag == kIgnorarTags) return conteudo;
    const std::string traduzido = DecodificarTagsFormatacao(conteudo);
    if (!OnTraduzirTagBloco) return conteudo;
    std::string bloco = conteudo;
    OnTraduzirTagBloco(tag, traduzido, bloco);
    return bloco;
}

void TVIVaTagProcessor::RetornarTags(std::vector<std::string>& linhas, bool incluirAjuda) const {
    linhas.clear();
    for (int i = 0; i < Tags.Count(); ++i) {
        const TVIVaTag& tag = Tags.Objects(i);
        std::string linha = tag.Nome();
        if (incluirAjuda) {
            if (tag.EhBloco) linha += " - Bloco";
            linha += " - " + tag.Ajuda;
        }
        linhas.push_back(linha);
    }
}

}  // namespace pdv
