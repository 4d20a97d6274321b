/*
 * Cuts values out of XML by searching for markers, and puts the UTF-8 declaration in front of a
 * text. PrimeiraTagPreenchida tries its names in turn through LerConteudoTag, while
 * GarantirDeclaracaoUTF8 tests the head of the text and, if needed, joins the standard declaration
 * to the view VistaSemDeclaracao leaves. Something not found comes back as an empty text, not as
 * an error.
 */
#include "fiscal_core/texto_xml.h"

#include "platform/texto.h"

namespace pdv {

namespace {

bool EhBranco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes from 0x80 up count as name characters, so accented UTF-8 names stay whole. The colon is
// left to the caller, which splits the prefix at it.
bool EhCaractereDeNome(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

std::string TextoEntreMarcas(std::string_view texto, std::string_view inicio, std::string_view fim) {
    std::size_t i = texto.find(inicio);
    if (i == std::string_view::npos) return {};
    // The search for the end starts past the opening marker, so both may be the same: "a|b|c"
    // between "|" and "|" gives "b".
    i += inicio.size();
    std::size_t f = texto.find(fim, i);
    if (f == std::string_view::npos) return {};
    return std::string(texto.substr(i, f - i));
}

std::string LerConteudoTag(std::string_view xml, std::string_view nome) {
    if (nome.empty()) return {};
    for (std::size_t i = xml.find('<'); i != std::string_view::npos; i = xml.find('<', i + 1)) {
        // The qualified name of this start tag, and its local part.
        std::size_t n = i + 1;
        while (n < xml.size() && (EhCaractereDeNome(xml[n]) || xml[n] == ':')) ++n;
        std::string_view qualificado = xml.substr(i + 1, n - i - 1);
        // End tags, comments and declarations have '/', '!' or '?' after the '<', so their name is
        // empty and they are passed over.
        if (qualificado.empty()) continue;
        std::size_t doisPontos = qualificado.rfind(':');
        std::string_view local =
            doisPontos == std::string_view::npos ? qualificado : qualificado.substr(doisPontos + 1);
        if (local != nome || n >= xml.size() || !(xml[n] == '>' || xml[n] == '/' || EhBranco(xml[n])))
            continue;
        std::size_t fimInicio = xml.find('>', n);
        if (fimInicio == std::string_view::npos) return {};
        if (xml[fimInicio - 1] == '/') return {};
        // The end tag must carry the same prefix as the start tag.
        std::string fecho = "</" + std::string(qualificado);
        for (std::size_t f = xml.find(fecho, fimInicio + 1); f != std::string_view::npos;
             f = xml.find(fecho, f + 1)) {
            // The search also hits longer names: "</inf" is found in "</infNFe>". Requiring '>'
            // after optional blanks rejects those.
            std::size_t k = f + fecho.size();
            while (k < xml.size() && EhBranco(xml[k])) ++k;
            if (k < xml.size() && xml[k] == '>')
                return std::string(xml.substr(fimInicio + 1, f - fimInicio - 1));
        }
        return {};
    }
    return {};
}

std::string PrimeiraTagPreenchida(std::string_view xml, const std::vector<std::string>& nomes) {
    for (const std::string& nome : nomes) {
        std::string conteudo = LerConteudoTag(xml, nome);
        if (!Trim(conteudo).empty()) return conteudo;
    }
    return {};
}

// The result points into the caller's text, which must outlive it.
std::string_view VistaSemDeclaracao(std::string_view xml) {
    std::size_t i = 0;
    while (i < xml.size() && EhBranco(xml[i])) ++i;
    // The character after "<?xml" is checked so that "<?xml-stylesheet" is not taken for a
    // declaration.
    if (xml.substr(i, 5) != "<?xml" || i + 5 >= xml.size() || !(EhBranco(xml[i + 5]) || xml[i + 5] == '?'))
        return xml;
    std::size_t f = xml.find("?>", i);
    if (f == std::string_view::npos) return xml;
    f += 2;
    while (f < xml.size() && EhBranco(xml[f])) ++f;
    return xml.substr(f);
}

std::string XMLSemDeclaracao(std::string_view xml) { return std::string(VistaSemDeclaracao(xml)); }

bool XMLDeclaraUTF8(std::string_view xml) {
    return MinusculasPt(xml.substr(0, 50)).find("encoding=\"utf-8\"") != std::string::npos;
}

std::string GarantirDeclaracaoUTF8(std::string_view xml) {
    if (XMLDeclaraUTF8(xml)) return std::string(xml);
    // One allocation: the text may be a whole large document.
    const std::string_view corpo = VistaSemDeclaracao(xml);
    std::string r;
    r.reserve(std::string_view(kDeclaracaoXMLUTF8).size() + corpo.size());
    return r.append(kDeclaracaoXMLUTF8).append(corpo);
}

}  // namespace pdv
