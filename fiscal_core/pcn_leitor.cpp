/*
 * Reads fiscal XML by plain text search, without building a tree. A document loaded into Arquivo
 * is narrowed by rExtrai, which cuts one group out of the level above and leaves it in both
 * Nivel[nivel] and Grupo. The field and attribute readers then search Grupo alone, and the text of
 * a field goes through Converter to become the type asked for. Order matters: load, extract level
 * 1 before level 2 and so on, and read a group's fields before the next rExtrai replaces Grupo.
 * Loading by itself changes neither Grupo nor the levels.
 */
#include "fiscal_core/pcn_leitor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <string_view>

#include "fiscal_core/dfe_excecao.h"
#include "fiscal_core/entidades_xml.h"
#include "platform/arquivos.h"
#include "platform/errors.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// Bytes outside a to z pass unchanged, so accented text is compared exactly and positions stay
// valid in the original text.
char Maiuscula(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Position of `padrao` (already upper case) in `texto`, ASCII letters
// compared without case.
std::size_t BuscarSemCaixa(std::string_view texto, std::string_view padrao, std::size_t de = 0) {
    // The size test also protects the unsigned subtraction below, which would wrap around for a
    // text shorter than the pattern.
    if (padrao.empty() || texto.size() < padrao.size()) return std::string_view::npos;
    const std::size_t ultimo = texto.size() - padrao.size();
    for (std::size_t i = de; i <= ultimo; ++i) {
        std::size_t k = 0;
        while (k < padrao.size() && Maiuscula(texto[i + k]) == padrao[k]) ++k;
        if (k == padrao.size()) return i;
    }
    return std::string_view::npos;
}

// The first "</F>", else the first "</F:".
std::size_t FimDoGrupo(std::string_view texto, const std::string& F) {
    std::size_t p = texto.find("</" + F + ">");
    return p != std::string_view::npos ? p : texto.find("</" + F + ":");
}

// A date or time part at 1-based character `pos`: exactly `tamanho` decimal
// digits, so a text cut short ("2024-05-14T10:20:3") is malformed rather
// than read as another time.
int Parte(const std::string& conteudo, int pos, int tamanho) {
    std::string t = CopiarTexto(conteudo, pos, tamanho);
    int v = 0;
    auto [fim, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars alone would accept "-5" as a two-character number; the digit test refuses the
    // sign.
    if (static_cast<int>(t.size()) != tamanho || ec != std::errc() || fim != t.data() + t.size() ||
        !ContemSoDigitos(t))
        throw EConvertError("\"" + t + "\" não é um número inteiro válido");
    return v;
}

// Positions are 1-based characters, so one function serves several layouts: 1, 6, 9 reads
// "2024-05-14" and 7, 4, 1 reads "14/05/2024". The separators between the parts are not looked at.
TDateTime Data(const std::string& c, int pAno, int pMes, int pDia) {
    return EncodeDate(Parte(c, pAno, 4), Parte(c, pMes, 2), Parte(c, pDia, 2));
}

TDateTime Hora(const std::string& c, int pHora, int pMinuto, int pSegundo) {
    return EncodeTime(Parte(c, pHora, 2), Parte(c, pMinuto, 2), Parte(c, pSegundo, 2));
}

// Joins a pure date and a pure time of day by adding their milliseconds.
TDateTime operator+(TDateTime data, TDateTime hora) {
    return TDateTime::DeMilissegundos(data.Milissegundos() + hora.Milissegundos());
}

// Turns the raw text of a field into a value. An absent field arrives here as an empty text and
// becomes an empty text or 0, except for the kinds that are refused with an exception.
TValorCampo Converter(TpcnTipoCampo Tipo, const std::string& TAG, const std::string& c) {
    using enum TpcnTipoCampo;
    switch (Tipo) {
        case tcStr:
            return DecodificarEntidadesXML(c);
        case tcEsp:
            return c;
        case tcInt: {
            // Everything but the digits is dropped first, so "1.234" reads as 1234 and a minus
            // sign is lost. No digits, or a number too large for 64 bits, gives 0.
            std::string digitos = ExtrairDigitos(c);
            std::int64_t v = 0;
            auto [fim, ec] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), v);
            if (ec != std::errc() || fim != digitos.data() + digitos.size()) v = 0;
            return v;
        }
        case tcDe2:
        case tcDe3:
        case tcDe4:
        case tcDe6:
        case tcDe10:
            // Kept as its decimal text, so that the caller takes it exactly as
            // the type it needs; a text that is no number is 0.
            if (c.empty() || std::isnan(TextoParaDoubleDef(c, std::nan("")))) return 0;
            return SubstituirTexto(c, ",", ".");
        case tcBoolStr:
        case tcStrOrig:
        case tcNumStr:
            throw DOREvEZaRererevoz("Tag <" + MaiusculasAscii(TAG) + "> com conteúdo inválido. " + c);
        default:
            break;
    }
    // Must come before the date kinds: Parte would throw on an empty text, while a missing date
    // has to read as 0.
    if (c.empty()) return 0;
    switch (Tipo) {
        case tcDat:
            return Data(c, 1, 6, 9);
        case tcDatHor:
            return Data(c, 1, 6, 9) + Hora(c, 12, 15, 18);
        case tcHor:
            return Hora(c, 1, 4, 7);
        case tcDatCFe:
            return Data(c, 1, 5, 7);
        case tcHorCFe:
            return Hora(c, 1, 3, 5);
        case tcDatVcto:
            return Data(c, 7, 4, 1);
        // Date and time run together without separators: in "20240514102030" the hour starts at
        // character 9, the minute at 11 and the second at 13.
        case tcDatHorCFe:
            return Data(c, 1, 5, 7) + Hora(c, 9, 11, 13);
        default:
            return 0;
    }
}

}  // namespace

// Rebuilds the text with CR LF after each line, the last one included, whatever line ends the file
// had. Arquivo is assigned at the end, so an exception while reading keeps the previous document.
bool TLeitor::CarregarArquivo(const std::string& CaminhoArquivo) {
    std::string texto = LerArquivoTexto(CaminhoArquivo);
    std::string r;
    r.reserve(texto.size() + texto.size() / 32 + 2);
    for (const std::string& linha : DividirLinhas(texto)) {
        r += linha;
        r += "\r\n";
    }
    Arquivo = std::move(r);
    return true;
}

// Takes the bytes from the stream's current position to its end as they are, without the line-end
// treatment of the file overload.
bool TLeitor::CarregarArquivo(std::istream& Stream) {
    Arquivo.assign(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
    return true;
}

// Returns the item-th group at this level, or an empty text when it is not found; Grupo is then
// empty too, while Nivel[nivel] keeps its former text. Names are case-sensitive here, unlike in
// the field readers. An item of 1 or less means the first.
std::string TLeitor::rExtrai(int nivel, const std::string& TagInicio, const std::string& TagFim, int item) {
    if (nivel < 1 || nivel > 10) throw EListError(nivel < 1 ? nivel - 1 : nivel);
    // The group goes before level 0 is refreshed, so that a group set to the
    // whole text and the refreshed copy are never both held.
    Grupo.clear();
    Grupo.shrink_to_fit();
    // Comparing the sizes first makes the usual change of document cheap to detect, and an
    // unchanged document is not copied again for each group.
    if (Nivel[0].size() != Arquivo.size() || Nivel[0] != Arquivo) Nivel[0] = Arquivo;
    const std::string T = Trim(TagInicio);
    std::string F = Trim(TagFim);
    if (F.empty()) F = T;
    if (T.empty()) return {};

    // Views into the level above: a high item only moves an offset.
    std::string_view texto = Nivel[static_cast<std::size_t>(nivel - 1)];
    const std::string fecho = "</" + F + ">";
    if (item > 1) {
        // The searcher holds iterators into fecho, so that string must outlive it. It is built
        // once and reused for each skip.
        const std::boyer_moore_horspool_searcher busca(fecho.begin(), fecho.end());
        // Skips item - 1 end tags: item 3 moves past two of them and searches what follows.
        // Running out of end tags means there is no such item.
        for (int i = 1; i < item; ++i) {
            auto p = std::search(texto.begin(), texto.end(), busca);
            if (p == texto.end()) return {};
            texto.remove_prefix(static_cast<std::size_t>(p - texto.begin()) + fecho.size());
        }
    }
    std::size_t fim = FimDoGrupo(texto, F);
    if (fim == std::string_view::npos) return {};
    // The start must come before that end (one character past it, as cut).
    std::string_view ate = texto.substr(0, fim + F.size() + 4);
    // A start tag without attributes is preferred over one followed by a blank, and that over one
    // followed by a colon, wherever each stands before the end.
    std::size_t inicio = ate.find("<" + T + ">");
    if (inicio == std::string_view::npos) inicio = ate.find("<" + T + " ");
    if (inicio == std::string_view::npos) inicio = ate.find("<" + T + ":");
    if (inicio == std::string_view::npos) return {};

    std::string_view apartir = texto.substr(inicio);
    std::size_t fim2 = FimDoGrupo(apartir, F);
    if (fim2 == std::string_view::npos) return {};
    // The end tag is F.size() + 3 characters long: "</ide>" is 3 + 3 = 6, so the cut includes it
    // whole.
    std::string resultado = TrimDireita(apartir.substr(0, fim2 + F.size() + 3));
    Nivel[static_cast<std::size_t>(nivel)] = resultado;
    Grupo = resultado;
    return resultado;
}

// Returns the trimmed content with its entities still encoded. Only a start tag without attributes
// matches, in any case of letters. When the stop tag comes before the field, the field belongs to
// a later part of the group and counts as absent.
std::string TLeitor::ConteudoDoCampo(const std::string& TAG, const std::string& TAGparada) const {
    const std::string tag = MaiusculasAscii(Trim(TAG));
    const std::string abertura = "<" + tag + ">";
    const std::size_t inicio = BuscarSemCaixa(Grupo, abertura);
    if (inicio == std::string::npos) return {};
    const std::string parada = MaiusculasAscii(Trim(TAGparada));
    if (!parada.empty()) {
        std::size_t p = BuscarSemCaixa(Grupo, "<" + parada + ">");
        if (p != std::string::npos && p < inicio) return {};
    }
    // The first end tag of the group, even when it comes before the start.
    const std::size_t fim = BuscarSemCaixa(Grupo, "</" + tag + ">");
    const std::size_t conteudo = inicio + abertura.size();
    if (fim == std::string::npos || fim < conteudo) return {};
    return Trim(std::string_view(Grupo).substr(conteudo, fim - conteudo));
}

TValorCampo TLeitor::rCampo(TpcnTipoCampo Tipo, const std::string& TAG, const std::string& TAGparada) {
    return Converter(Tipo, TAG, ConteudoDoCampo(TAG, TAGparada));
}

TDataHoraISO TLeitor::rCampoComOffset(TpcnTipoCampo Tipo, const std::string& TAG,
                                      const std::string& TAGparada) {
    const std::string conteudo = ConteudoDoCampo(TAG, TAGparada);
    TDataHoraISO r;
    r.DataHora = Converter(Tipo, TAG, conteudo).ComoDataHora();
    // "2024-05-14T10:20:30" has 19 characters; only a longer text can carry a fraction or an
    // offset.
    if (Tipo == TpcnTipoCampo::tcDatHor && TamanhoTexto(conteudo) > 19) {
        // Fraction and offset read by the platform's ISO 8601 rule; anything
        // it does not take is no offset.
        try {
            // The fixed date and time only make the suffix parseable: "-03:00" becomes
            // "2000-01-01T00:00:00-03:00", of which just the offset is kept. The real date was
            // already converted above, where a malformed one does throw.
            r.OffsetMinutos =
                Iso8601ToDateTime("2000-01-01T00:00:00" + CopiarTexto(conteudo, 20, 1 << 30)).OffsetMinutos;
        } catch (const EConvertError&) {
        }
    }
    return r;
}

// A CNPJ that is absent or blank falls back to the CPF, under the same stop tag.
std::string TLeitor::rCampoCNPJCPF(const std::string& TAGparada) {
    std::string r = rCampo(TpcnTipoCampo::tcStr, "CNPJ", TAGparada).ComoTexto();
    if (Trim(r).empty()) r = rCampo(TpcnTipoCampo::tcStr, "CPF", TAGparada).ComoTexto();
    return r;
}

TValorCampo TLeitor::rAtributo(const std::string& Atributo_, const std::string& Tag_) {
    const std::string Atributo = Trim(Atributo_), Tag = Trim(Tag_);
    if (Atributo.empty()) return std::string();
    std::size_t pos = Grupo.find(Atributo);
    // With a tag given, an attribute found before it belongs to another element, so the search
    // restarts at the tag. A tag that is not in the group leaves the first match in force.
    if (!Tag.empty()) {
        std::size_t posTag = Grupo.find(Tag);
        if (posTag != std::string::npos && (pos == std::string::npos || pos < posTag))
            pos = Grupo.find(Atributo, posTag);
    }
    if (pos == std::string::npos) return std::string();

    // Views into the group: the rest of a large document is never copied.
    const auto branco = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::string_view depois = std::string_view(Grupo).substr(pos + Atributo.size());
    // Whichever quote comes first delimits the value.
    const std::size_t aspa = depois.find_first_of("\"'");
    if (aspa == std::string::npos) return std::string();
    std::string_view resto = depois.substr(aspa + 1);
    while (!resto.empty() && branco(resto.front())) resto.remove_prefix(1);
    // Closing with the same quote that opened lets the other kind appear inside the value. For
    // versao="4.00" the closing quote is at 4, giving 4.00; a blank value ends at 0 and returns
    // empty.
    const std::size_t fecho = resto.find(depois[aspa]);
    if (fecho == std::string::npos || fecho == 0) return std::string();
    return DecodificarEntidadesXML(std::string(resto.substr(0, fecho)));
}

std::string TLeitor::Texto(const std::string& TAG) { return rCampo(TpcnTipoCampo::tcStr, TAG).ComoTexto(); }

// Unlike Texto, leaves entities such as &amp; undecoded.
std::string TLeitor::Bruto(const std::string& TAG) { return rCampo(TpcnTipoCampo::tcEsp, TAG).ComoTexto(); }

int TLeitor::Inteiro(const std::string& TAG) {
    // Digits past the 32 bits of the field read as 0, as no digits do.
    const std::int64_t v = rCampo(TpcnTipoCampo::tcInt, TAG).ComoInteiro();
    return v > std::numeric_limits<int>::max() ? 0 : static_cast<int>(v);
}

// The strict counterpart of Inteiro: 3000000000 throws here, where Inteiro returns 0.
int TLeitor::Inteiro32(const std::string& TAG) {
    const std::int64_t v = rCampo(TpcnTipoCampo::tcInt, TAG).ComoInteiro();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EConvertError("<" + TAG + "> " + std::to_string(v) + " fora da faixa de um inteiro");
    return static_cast<int>(v);
}

// Converter hands over decimal text, so the amount reaches Currency without passing through a
// double.
Currency TLeitor::Valor(const std::string& TAG) { return rCampo(TpcnTipoCampo::tcDe4, TAG).ComoCurrency(); }

TDecimal10 TLeitor::Valor10(const std::string& TAG) {
    return rCampo(TpcnTipoCampo::tcDe10, TAG).ComoDecimal10();
}

// Uses only the first ten characters, so a full date and time yields its date. A missing field
// gives 0; a malformed one throws EConvertError.
TDateTime TLeitor::Data(const std::string& TAG) { return rCampo(TpcnTipoCampo::tcDat, TAG).ComoDataHora(); }

TDateTime TLeitor::Hora(const std::string& TAG) { return rCampo(TpcnTipoCampo::tcHor, TAG).ComoDataHora(); }

// Both outputs are assigned after the reading succeeds, so a malformed date leaves the caller's
// values untouched.
void TLeitor::DataHora(const std::string& TAG, TDateTime& Valor, std::optional<int>& OffsetMinutos) {
    const TDataHoraISO lido = rCampoComOffset(TpcnTipoCampo::tcDatHor, TAG);
    Valor = lido.DataHora;
    OffsetMinutos = lido.OffsetMinutos;
}

// Whatever follows the seconds, the offset included, is ignored.
TDateTime TLeitor::DataHora(const std::string& TAG) {
    return rCampo(TpcnTipoCampo::tcDatHor, TAG).ComoDataHora();
}

// The equals sign is part of the searched text, so a bare "versao" elsewhere, such as in an
// element name, does not match.
std::string TLeitor::Versao() { return rAtributo("versao=").ComoTexto(); }

// Returns a 1-based position in characters, not bytes, and 0 when nothing is found. The last "/"
// of "a/b/c" has 3 characters before it, so the result is 4.
long long TLeitor::PosLast(const std::string& SubStr, const std::string& S) const {
    if (SubStr.empty()) return 0;
    std::size_t p = S.rfind(SubStr);
    if (p == std::string::npos) return 0;
    return static_cast<long long>(TamanhoTexto(std::string_view(S).substr(0, p))) + 1;
}

}  // namespace pdv
