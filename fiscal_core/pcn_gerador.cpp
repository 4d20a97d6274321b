/*
 * Builds a fiscal document as XML and, when a TXT layout is loaded, as a pipe-separated TXT at the
 * same time, collecting alerts on the way. wGrupo opens and closes elements and copies the layout
 * records of its group into the TXT; wCampo formats one value, checks its length, writes the XML
 * element and fills its place in those records through gtCampo. A group must therefore be opened
 * before its fields are written. gtAjustarRegistros then tidies the TXT, and SalvarArquivo writes
 * either text to disk. With SomenteValidar set, the writers only produce alerts.
 */
#include "fiscal_core/pcn_gerador.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "fiscal_core/codigos_fiscais.h"
#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/fuso_horario.h"
#include "fiscal_core/texto_xml.h"
#include "fiscal_core/textos_campos.h"
#include "platform/arquivos.h"
#include "platform/errors.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

namespace {

constexpr std::string_view kMarcaTXT = "\xC2\xA8";  // "¨", a field still to fill
// wCampo also compares against this text to recognise the missing-value alert, which gets no value
// appended.
constexpr const char* kNenhumValor = "Nenhum valor informado";

// Joins several lambdas into one overload set for std::visit: the exact type wins, and a const
// auto& lambda takes whatever the others do not.
template <class... F>
struct TVisitante : F... {
    using F::operator()...;
};

// Filled on the left with "0" up to `n` characters; never shortened.
std::string ZerosAEsquerda(const std::string& s, int n) {
    // The comparison is signed, so a zero or negative n returns s as it is.
    if (static_cast<long long>(TamanhoTexto(s)) >= n) return s;
    return CompletarAEsquerda(s, n, U'0');
}

// A numeric field's text with `casas` decimals, rounded half away from zero
// on the value's exact digits (a double's on its 15 significant digits).
struct TNumeroEscrito {
    std::string texto;
    bool zero = false;
};

// The masks "0" and "0." followed by 1 to 10 zeros, parsed once.
const TMascaraNumero& MascaraDecimais(int casas) {
    // The index is the number of decimals, with "0" at index 0 for integral values whose decimals
    // are dropped. A count outside 0 to 10 makes at() throw.
    static const std::vector<TMascaraNumero> mascaras = [] {
        std::vector<TMascaraNumero> m;
        m.emplace_back("0");
        for (std::size_t c = 1; c <= 10; ++c) m.emplace_back("0." + std::string(c, '0'));
        return m;
    }();
    return mascaras.at(static_cast<std::size_t>(casas));
}

TNumeroEscrito EscreverNumero(const TValorCampo& valor, int casas, const TGeradorOpcoes& opcoes) {
    auto escrever = [&](const auto& numero, bool zero, bool inteiro) {
        // With SuprimirDecimais, 5.00 is written "5" but 5.25 keeps both decimals. The zero flag
        // describes the value before rounding: 0.004 with two decimals is written as zero yet does
        // not count as zero.
        std::string t = MascaraDecimais(opcoes.SuprimirDecimais && inteiro ? 0 : casas).Formatar(numero);
        // The formatter writes "," as the decimal separator, once at most.
        const std::size_t virgula = t.find(',');
        if (virgula != std::string::npos) t.replace(virgula, 1, opcoes.DecimalChar);
        return TNumeroEscrito{std::move(t), zero};
    };
    auto fixo = [&](const auto& f) {
        using T = std::decay_t<decltype(f)>;
        // Raw() is the value scaled by ten to the kCasas, so no remainder means no fraction. With
        // four decimals, 12.5 is 125000 and leaves 5000.
        return escrever(f, f.Raw() == 0, f.Raw() % detail::Potencia10(T::kCasas) == 0);
    };
    auto duplo = [&](double d) {
        if (!std::isfinite(d)) return TNumeroEscrito{"0.00", true};
        detail::TDecimal15 dec = detail::DecomporDouble(d);
        // Integral when no digit lies after the decimal point: 125 with exponent -1 leaves 5 and
        // is not, 30 with exponent -1 leaves 0 and is. The limit of 18 keeps the power of ten
        // within a signed 64-bit integer; 15 significant digits cannot be a multiple of a larger
        // one.
        bool inteiro = dec.expoente >= 0 || dec.mantissa == 0 ||
                       (-dec.expoente <= 18 &&
                        dec.mantissa % static_cast<std::uint64_t>(detail::Potencia10(-dec.expoente)) == 0);
        return escrever(d, d == 0, inteiro);
    };
    return std::visit(TVisitante{
                          [&](std::int64_t i) { return escrever(i, i == 0, true); },
                          [&](const Currency& c) { return fixo(c); },
                          [&](const TDecimal10& d) { return fixo(d); },
                          [&](double d) { return duplo(d); },
                          [&](TDateTime dt) { return duplo(dt.ParaDouble()); },
                          [&](const auto&) {
                              try {
                                  return fixo(valor.ComoDecimal10());
                              } catch (const EConvertError&) {
                                  // Whatever the decimals and the separator.
                                  return TNumeroEscrito{"0.00", true};
                              }
                          },
                      },
                      valor.Dados());
}

// The -1 for types without fixed decimals sends wCampo to its own switch. A decimal type added
// here also needs its mask in MascaraDecimais.
int CasasDoFormato(TpcnTipoCampo tipo) {
    switch (tipo) {
        case TpcnTipoCampo::tcDe2:
            return 2;
        case TpcnTipoCampo::tcDe3:
            return 3;
        case TpcnTipoCampo::tcDe4:
            return 4;
        case TpcnTipoCampo::tcDe6:
            return 6;
        case TpcnTipoCampo::tcDe10:
            return 10;
        default:
            return -1;
    }
}

// A value as a TXT field holds it: the XML text with its entities decoded;
// "|" and "¨" become blanks, since they would shift the record's fields or
// pass for an unfilled one.
std::string ValorTXT(const std::string& textoXML) {
    // Decoding comes first, so that a separator it brings out is blanked as well.
    std::string r = DecodificarEntidadesXML(textoXML);
    r = SubstituirTexto(r, "|", " ");
    return SubstituirTexto(r, kMarcaTXT, " ");
}

// Every line ending as CR LF, the last line included (what splitting the
// text into lines and joining them again gives). `desde` is 0 or just past a
// line feed, every line end before it being CR LF already: only the part
// after the first irregular line end from there is rebuilt.
void NormalizarQuebras(std::string& texto, std::size_t desde) {
    std::size_t i = desde;
    for (; i < texto.size(); ++i) {
        if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') {
            ++i;
        } else if (texto[i] == '\r' || texto[i] == '\n') {
            break;
        }
    }
    // No irregular line end was found, so at most the final CR LF is missing. An empty text stays
    // empty.
    if (i == texto.size()) {
        if (!texto.empty() && texto.back() != '\n') texto += "\r\n";
        return;
    }
    // Everything before this point is kept. In "A", CR LF, "B", CR, "C" the scan stops at the lone
    // CR, and only that CR and "C" are rebuilt.
    const std::size_t inicio = i;
    std::string r;
    r.reserve(texto.size() - inicio + 16);
    for (; i < texto.size(); ++i) {
        char c = texto[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
            r += "\r\n";
        } else {
            r += c;
        }
    }
    // The rebuilt part starts with a line end, so r is not empty and back() has a character to
    // read.
    if (r.back() != '\n') r += "\r\n";
    texto.resize(inicio);
    texto += r;
}

}  // namespace

void TGerador::EscreverLinha(std::initializer_list<std::string_view> partes) {
    if (Opcoes.IdentarXML) {
        // Closing more groups than were opened makes the level negative. Clamping it to 0 matters
        // because a negative count converted to size_t would ask for an enormous run of blanks.
        int brancos = Opcoes.TamanhoIdentacao * Opcoes.NivelIdentacao;
        ArquivoFormatoXML.append(static_cast<std::size_t>(std::max(brancos, 0)), ' ');
    }
    for (std::string_view p : partes) ArquivoFormatoXML += p;
    if (Opcoes.IdentarXML) ArquivoFormatoXML += "\r\n";
}

void TGerador::wGrupo(const std::string& TAG, const std::string& ID, bool Identar) {
    // Must come first: it sets IDNivel and adds the group's records, which the gtCampo call below
    // fills with the tag's attribute.
    gtNivel(ID);

    if (!Opcoes.SomenteValidar &&
        (TAG.find("=\"") != std::string::npos || TAG.find("= \"") != std::string::npos))
        gtCampo(TextoEntreMarcas(TAG, " ", "="), ValorTXT(TextoEntreMarcas(TAG, "\"", "\"")));

    const bool fecho = IniciaCom(TAG, "/");
    if (!TagNaLista(TAG, IgnorarTagNivel)) {
        if (!fecho) {
            // FTagNivel is the path of open groups, which alerts show through %TAGNIVEL%. Opening
            // appends to it and closing removes from it.
            FTagNivel += "<" + TAG + ">";
        } else if (IniciaCom(TAG, "/det")) {
            // Every item group ("det", "detPag") closes back to its item.
            std::size_t p = FTagNivel.find("<det");
            FTagNivel = p == std::string::npos ? std::string() : FTagNivel.substr(0, p);
        } else {
            std::string aberto = "<" + TAG.substr(1) + ">";
            std::size_t p = FTagNivel.find(aberto);
            if (p != std::string::npos) FTagNivel.erase(p, aberto.size());
        }
    }

    // A closing tag lowers the level before it is written and an opening tag raises it afterwards,
    // so both stand at the same indentation with their content one step deeper.
    if (Identar && fecho) --Opcoes.NivelIdentacao;
    if (!IgnorarTagIdentacao.empty() && TagNaLista(TAG, IgnorarTagIdentacao)) --Opcoes.NivelIdentacao;
    if (!Opcoes.SomenteValidar) EscreverLinha({"<", TAG, ">"});
    // A self-closing tag raises the level too; its writer lists it in
    // IgnorarTagIdentacao to bring the next line back.
    if (Identar && !fecho) ++Opcoes.NivelIdentacao;
}

// Writes one field in stages: format the value by Tipo and decide whether it is empty, raise
// length alerts, fill the TXT place, then write the XML element. An alert never stops the writing.
// With ocorrencias 1 the element is written even when empty; with 0 an empty one is left out.
void TGerador::wCampo(TpcnTipoCampo Tipo, const std::string& ID_, const std::string& TAG_, int min, int max,
                      int ocorrencias, const TValorCampo& valor, const std::string& Descricao,
                      bool ParseTextoXML, const std::string& Atributo_) {
    const std::string ID = Trim(ID_), TAG = Trim(TAG_), Atributo = Trim(Atributo_);
    int minimo = min, maximo = max;
    std::string conteudo;
    bool vazio = false;

    const int casas = CasasDoFormato(Tipo);
    if (casas > 0) {
        // The decimal separator counts, unless integral values may drop it.
        if (!Opcoes.SuprimirDecimais) {
            // Callers give the limits in digits: a minimum of 3 and maximum of 15 become 4 and 16
            // with the separator.
            ++minimo;
            ++maximo;
        }
        TNumeroEscrito n = EscreverNumero(valor, casas, Opcoes);
        conteudo = ZerosAEsquerda(n.texto, minimo);
        // Zero counts as empty only in an optional field; a required one writes its zeros.
        vazio = n.zero && ocorrencias == 0;
    } else {
        switch (Tipo) {
            case TpcnTipoCampo::tcStr:
                conteudo = Trim(valor.ComoTexto());
                vazio = conteudo.empty();
                break;
            case TpcnTipoCampo::tcStrOrig:
                conteudo = valor.ComoTexto();
                vazio = conteudo.empty();
                break;
            case TpcnTipoCampo::tcNumStr:
                conteudo = Trim(valor.ComoTexto());
                // Emptiness is decided before padding. Otherwise an empty text with a minimum of 3
                // would turn into "000" and pass for a value.
                vazio = conteudo.empty();
                conteudo = ZerosAEsquerda(conteudo, minimo);
                break;
            case TpcnTipoCampo::tcInt: {
                std::int64_t n = 0;
                // Text that is no integer is taken as 0, and so is left out when the field is
                // optional.
                try {
                    n = valor.ComoInteiro();
                } catch (const EConvertError&) {
                }
                conteudo = ZerosAEsquerda(std::to_string(n), minimo);
                vazio = n == 0 && ocorrencias == 0;
                break;
            }
            case TpcnTipoCampo::tcEsp:
                conteudo = Trim(valor.ComoTexto());
                if (!ContemSoDigitos(conteudo)) wAlerta(ID, TAG, Descricao, "Conteúdo inválido");
                vazio = valor.ComoTexto().empty();
                break;
            case TpcnTipoCampo::tcBoolStr:
                // vazio stays false, so a boolean is written even when optional, "false" included.
                conteudo = valor.ComoBool() ? "true" : "false";
                break;
            default: {
                const TDateTime dt = valor.ComoDataHora();
                const bool semData = DateOf(dt).Vazio();
                // The time formats stop at seconds, so anything under one second would read as
                // midnight and counts as no time.
                const bool semHora = TimeOf(dt).Milissegundos() < 1000;
                switch (Tipo) {
                    case TpcnTipoCampo::tcDat:
                        conteudo = FormatDateTime("yyyy-mm-dd", dt);
                        vazio = semData;
                        break;
                    case TpcnTipoCampo::tcDatCFe:
                        conteudo = FormatDateTime("yyyymmdd", dt);
                        vazio = semData;
                        break;
                    case TpcnTipoCampo::tcDatVcto:
                        conteudo = FormatDateTime("dd/mm/yyyy", dt);
                        vazio = semData;
                        break;
                    case TpcnTipoCampo::tcDatHor:
                        conteudo = FormatarDataHoraXML(dt);
                        vazio = semData;
                        break;
                    case TpcnTipoCampo::tcDatHorCFe:
                        conteudo = FormatDateTime("yyyymmddhhnnss", dt);
                        vazio = semData;
                        break;
                    case TpcnTipoCampo::tcHor:
                        conteudo = FormatDateTime("hh:nn:ss", dt);
                        vazio = semHora;
                        break;
                    case TpcnTipoCampo::tcHorCFe:
                        conteudo = FormatDateTime("hhnnss", dt);
                        vazio = semHora;
                        break;
                    default:
                        break;
                }
            }
        }
    }

    // Lengths are those of the content before any escaping, in characters.
    const long long tamanho = static_cast<long long>(TamanhoTexto(conteudo));
    std::string alerta;
    // A missing value is reported only for a required field whose minimum is above zero, so a
    // required field with minimum 0 may be empty without an alert.
    if (ocorrencias == 1 && vazio && minimo > 0) alerta = kNenhumValor;
    if (alerta.empty() && tamanho < minimo && tamanho >= 2) alerta = "Tamanho menor que o mínimo permitido";
    // Tested last, and so replaces an earlier message: a field raises at most one alert about
    // missing value or length.
    if (tamanho > maximo) alerta = "Tamanho maior que o máximo permitido";
    // The value shown is the one the caller passed, before trimming, padding or formatting.
    if (!alerta.empty() && alerta != kNenhumValor && !vazio) alerta += " [" + valor.ComoTexto() + "]";
    wAlerta(ID, TAG, Descricao, alerta);

    if (Opcoes.SomenteValidar) return;

    const bool escrever = ocorrencias == 1 || !vazio;
    std::string texto;
    if (escrever && !vazio)
        texto = ParseTextoXML ? PrepararTextoXML(Opcoes.RetirarEspacos, conteudo, Opcoes.RetirarAcentos)
                              : conteudo;

    // Called for an omitted optional field too: the empty text replaces the mark, so the record no
    // longer equals its model and gtAjustarRegistros keeps it.
    if (!LayoutArquivoTXT.empty()) gtCampo(TAG, vazio ? std::string() : ValorTXT(texto));

    if (!escrever) return;
    const std::string_view espaco = Atributo.empty() ? "" : " ";
    if (vazio && Opcoes.TagVaziaNoFormatoResumido)
        EscreverLinha({"<", TAG, espaco, Atributo, "/>"});
    else
        EscreverLinha({"<", TAG, espaco, Atributo, ">", texto, "</", TAG, ">"});
}

// The digit count picks the element: 1 to 11 digits are written as CPF, none or 12 and more as
// CNPJ. Punctuation is dropped before counting. Check digits are tested after the field is
// written, so an invalid number still appears in the output with its alert.
void TGerador::wCampoCNPJCPF(const std::string& ID1, const std::string& ID2, const std::string& CNPJCPF,
                             bool obrigatorio, bool PreencheZeros) {
    std::string digitos = ExtrairDigitos(Trim(CNPJCPF));
    std::size_t n = digitos.size();
    const int ocorrencias = obrigatorio ? 1 : 0;
    if (n >= 1 && n <= 11) {
        if (PreencheZeros && n != 11) {
            digitos = CompletarAEsquerda(digitos, 11, U'0');
            // n follows the padding, so that the length check at the end judges the number as
            // written. Nine digits padded to 11 raise no length alert; unpadded they do.
            n = 11;
        }
        wCampo(TpcnTipoCampo::tcStr, ID2, "CPF", 0, 11, ocorrencias, digitos);
        if (!CPFValido(digitos)) wAlerta(ID2, "CPF", "CPF", "Conteúdo inválido");
    } else {
        if (PreencheZeros && (obrigatorio || n > 0) && n != 14) {
            // An empty required CNPJ becomes fourteen zeros, which the check refuses.
            digitos = CompletarAEsquerda(digitos, 14, U'0');
            n = 14;
        }
        wCampo(TpcnTipoCampo::tcStr, ID1, "CNPJ", 0, 14, ocorrencias, digitos);
        if (n > 0 && !CNPJValido(digitos)) wAlerta(ID1, "CNPJ", "CNPJ", "Conteúdo inválido");
    }
    if (n != 0 && n != 11 && n != 14) wAlerta(ID1 + "-" + ID2, "CNPJ-CPF", "CNPJ/CPF", "Conteúdo inválido");
}

void TGerador::wCampoDocumentoBrasil(const std::string& ID, const std::string& numero, int cPais,
                                     bool obrigatorio, const std::string& tag, int tamanho,
                                     const std::string& descricao, bool (*valido)(const std::string&)) {
    if (cPais != 1058) {
        // For another country code the element is still written, but empty. The minimum of 0 keeps
        // wCampo from reporting a missing value.
        wCampo(TpcnTipoCampo::tcStr, ID, tag, 0, 0, 1, "");
        return;
    }
    std::string digitos = ExtrairDigitos(Trim(numero));
    // Minimum and maximum are the same because the number has a fixed length. tcEsp adds its own
    // check that the content is all digits.
    wCampo(TpcnTipoCampo::tcEsp, ID, tag, tamanho, tamanho, obrigatorio ? 1 : 0, digitos, descricao);
    if (!valido(digitos)) wAlerta(ID, tag, descricao, "Conteúdo inválido");
}

void TGerador::wCampoCNPJ(const std::string& ID, const std::string& CNPJ, int cPais, bool obrigatorio) {
    wCampoDocumentoBrasil(ID, CNPJ, cPais, obrigatorio, "CNPJ", 14, "CNPJ(MF)", CNPJValido);
}

void TGerador::wCampoCPF(const std::string& ID, const std::string& CPF, int cPais, bool obrigatorio) {
    wCampoDocumentoBrasil(ID, CPF, cPais, obrigatorio, "CPF", 11, "CPF", CPFValido);
}

// Fills the placeholders of FormatoAlerta, working on a copy, and adds the result to
// ListaDeAlertas. A blank message adds nothing, which lets wCampo call it without testing first.
// Replacements run in sequence, so a placeholder inside an inserted text can itself be replaced by
// a later step.
void TGerador::wAlerta(const std::string& ID, const std::string& TAG, const std::string& Descricao,
                       const std::string& Alerta) {
    if (Trim(Alerta).empty()) return;
    std::string linha = Opcoes.FormatoAlerta;
    linha = SubstituirTexto(linha, "%TAGNIVEL%", FTagNivel);
    linha = SubstituirTexto(linha, "%TAG%", TAG);
    linha = SubstituirTexto(linha, "%ID%", ID);
    linha = SubstituirTexto(linha, "%MSG%", Alerta);
    linha = SubstituirTexto(linha, "%DESCRICAO%", Trim(Descricao));
    ListaDeAlertas.push_back(std::move(linha));
}

// Appends the text as given: no escaping, indentation or line end, and nothing goes to the TXT.
void TGerador::wTexto(const std::string& Texto) {
    if (!Opcoes.SomenteValidar) ArquivoFormatoXML += Texto;
}

void TGerador::wCampoNFSe(TpcnTipoCampo Tipo, const std::string& ID, const std::string& TAG, int min, int max,
                          int ocorrencias, const TValorCampo& valor, const std::string& Descricao,
                          bool ParseTextoXML, const std::string& Atributo) {
    // The prefixed name is also the one looked up in the TXT layout and shown in alerts.
    wCampo(Tipo, ID, Prefixo + TAG, min, max, ocorrencias, valor, Descricao, ParseTextoXML, Atributo);
}

void TGerador::wGrupoNFSe(const std::string& TAG, const std::string& ID, bool Identar) {
    // The prefix goes after the slash: with "ns:", "/Rps" becomes "/ns:Rps". Putting it first
    // would hide the slash by which wGrupo recognises a closing tag.
    if (IniciaCom(TAG, "/"))
        wGrupo("/" + Prefixo + TAG.substr(1), ID, Identar);
    else
        wGrupo(Prefixo + TAG, ID, Identar);
}

TLayoutTXT& TLayoutTXT::operator=(std::vector<std::string> linhas) {
    clear();
    // Going through push_back keeps the upper-case copies in step with the lines.
    for (std::string& linha : linhas) push_back(std::move(linha));
    return *this;
}

void TLayoutTXT::push_back(std::string linha) {
    // The upper-case copy must be made before the line is moved away. Entry i of FMaiusculas
    // always belongs to entry i of FLinhas, and any change drops the remembered search.
    FMaiusculas.push_back(MaiusculasAscii(linha));
    FLinhas.push_back(std::move(linha));
    FID.reset();
}

void TLayoutTXT::clear() {
    FLinhas.clear();
    FMaiusculas.clear();
    FID.reset();
}

// Gives the indices of the layout lines marked with ID, remembering only the last search, since
// the fields of a group ask for the same one repeatedly. ID must already be in capitals, as it is
// compared with the upper-case copies. The returned reference is overwritten by a call with
// another ID.
const std::vector<std::size_t>& TLayoutTXT::LinhasDe(const std::string& ID) {
    if (FID != ID) {
        FID = ID;
        FLinhasID.clear();
        const std::string marca = "<" + ID + ">";
        for (std::size_t i = 0; i < FMaiusculas.size(); ++i)
            if (FMaiusculas[i].find(marca) != std::string::npos) FLinhasID.push_back(i);
    }
    return FLinhasID;
}

// Tells how much of the TXT already has regular line ends, so that gtCampo need not scan it all
// for each field. The result is 0 or a position just past a line feed, as NormalizarQuebras
// requires.
std::size_t TGerador::InicioTXTNaoNormalizado() const {
    // A text changed from outside since the writer last touched it is taken whole.
    const std::size_t n = FTXTNormalizado;
    if (ArquivoFormatoTXT.size() != FTamanhoTXT || n > ArquivoFormatoTXT.size() ||
        (n > 0 && ArquivoFormatoTXT[n - 1] != '\n'))
        return 0;
    return n;
}

void TGerador::gtNivel(const std::string& ID) {
    // Set before the early return, so IDNivel follows the current group even when no record is
    // added.
    IDNivel = MaiusculasAscii(ID);
    if (LayoutArquivoTXT.empty() || ID.empty() || Opcoes.SomenteValidar) return;
    // Read before appending, because the new length would no longer match FTamanhoTXT and the
    // answer would be 0.
    const std::size_t normalizado = InicioTXTNaoNormalizado();
    for (std::size_t i : LayoutArquivoTXT.LinhasDe(IDNivel)) {
        ArquivoFormatoTXT += LayoutArquivoTXT[i];
        // Only a CR is added; the next gtCampo turns it into CR LF, since the regular part is
        // recorded as ending before these lines.
        ArquivoFormatoTXT += '\r';
    }
    FTXTNormalizado = normalizado;
    FTamanhoTXT = ArquivoFormatoTXT.size();
}

void TGerador::gtCampo(const std::string& Tag, const std::string& ConteudoProcessado) {
    if (LayoutArquivoTXT.empty()) return;
    // The search below steps over exactly two characters per line end, so every line must end in
    // CR LF first.
    NormalizarQuebras(ArquivoFormatoTXT, InicioTXTNaoNormalizado());
    FTXTNormalizado = ArquivoFormatoTXT.size();

    const std::string marca = "<" + IDNivel + ">";
    const std::string procurado = "|" + MaiusculasAscii(Tag) + std::string(kMarcaTXT);
    const std::string lugar = "|" + MaiusculasAscii(Trim(Tag)) + std::string(kMarcaTXT);
    // Only the lines of the group last opened with this identifier: the
    // records of an earlier repetition (the item before) are finished, and an
    // optional field they left empty must stay empty.
    std::size_t pendentes = LayoutArquivoTXT.LinhasDe(IDNivel).size();

    std::size_t fimLinha = ArquivoFormatoTXT.size();  // just past the line's CR LF
    while (pendentes > 0 && fimLinha >= 2) {
        // Lines are visited from the last one backwards. In "A", CR LF, "BC", CR LF the end is 7,
        // the content ends at 5 and the line starts at 3; the next round takes 3 as its end and
        // finds "A".
        const std::size_t fimConteudo = fimLinha - 2;
        std::size_t inicio = 0;
        if (fimConteudo > 0) {
            std::size_t q = ArquivoFormatoTXT.rfind('\n', fimConteudo - 1);
            inicio = q == std::string::npos ? 0 : q + 1;
        }
        std::string_view linha(ArquivoFormatoTXT.data() + inicio, fimConteudo - inicio);
        if (linha.find(marca) != std::string_view::npos) {
            --pendentes;
            if (MaiusculasAscii(linha).find(procurado) != std::string::npos) {
                // This search uses the line as it stands, so a place is filled only where the
                // layout writes the field name in capitals.
                std::size_t p = linha.find(lugar);
                if (p != std::string_view::npos) {
                    // Only text from this line onwards moves, so the earlier positions still to be
                    // visited stay valid. linha points into the old text and must not be used
                    // after this. With the mark gone, a second write of the field leaves this
                    // record alone.
                    ArquivoFormatoTXT.replace(inicio + p, lugar.size(), "|" + ConteudoProcessado);
                    // The value may hold line ends of its own.
                    FTXTNormalizado = std::min(FTXTNormalizado, inicio);
                }
            }
        }
        fimLinha = inicio;
    }
    FTamanhoTXT = ArquivoFormatoTXT.size();
}

// Turns the working TXT into its final form: drops untouched records, empties leftover places,
// inserts the document ID and removes the group markers. It belongs after the last field, because
// gtCampo finds its records by those markers.
void TGerador::gtAjustarRegistros(const std::string& ID) {
    if (LayoutArquivoTXT.empty()) return;

    const std::unordered_set<std::string> modelos(LayoutArquivoTXT.begin(), LayoutArquivoTXT.end());
    std::vector<std::string> lugares;
    for (const std::string& modelo : LayoutArquivoTXT) {
        for (std::size_t m = modelo.find(kMarcaTXT); m != std::string::npos;
             m = modelo.find(kMarcaTXT, m + 1)) {
            // A place runs from the bar before the mark through the mark itself, so it includes
            // the field name.
            std::size_t barra = modelo.rfind('|', m);
            if (barra != std::string::npos)
                lugares.push_back(modelo.substr(barra, m + kMarcaTXT.size() - barra));
        }
    }

    std::string resultado;
    for (std::string linha : DividirLinhas(ArquivoFormatoTXT)) {
        // A record none of whose fields was written.
        if (linha.find(kMarcaTXT) != std::string::npos && modelos.count(linha)) continue;

        std::size_t p = linha.find("^ID^");
        if (p != std::string::npos && p > 0) linha.replace(p, 4, ID);

        if (linha.find(kMarcaTXT) != std::string::npos) {
            // The bar stays so that later fields keep their position: two unfilled places in a row
            // become "||".
            for (const std::string& lugar : lugares) {
                std::size_t q = linha.find(lugar);
                if (q != std::string::npos) linha.replace(q, lugar.size(), "|");
            }
        }

        std::size_t maior = linha.find('>');
        if (maior != std::string::npos) {
            linha = Trim(std::string_view(linha).substr(maior + 1));
            std::string nome = linha.substr(0, linha.find('|'));
            // Record names such as "C02a" keep their lower-case final letter.
            char ultimo = nome.empty() ? '0' : nome.back();
            if (TamanhoTexto(nome) >= 3 && !IgualSemCaixa(nome, "NOTA FISCAL") && ultimo >= 'A' &&
                ultimo <= 'Z')
                linha[nome.size() - 1] = static_cast<char>(ultimo + 32);
        }
        resultado += linha;
        resultado += "\r\n";
    }
    ArquivoFormatoTXT = std::move(resultado);
}

bool TGerador::SalvarArquivo(const std::string& CaminhoArquivo, TpcnFormatoGravacao FormatoGravacao) {
    // Any format other than fgXML selects the TXT.
    const std::string& texto =
        FormatoGravacao == TpcnFormatoGravacao::fgXML ? ArquivoFormatoXML : ArquivoFormatoTXT;
    // The file gets one more CR LF at its end and is encoded as Windows-1252, while the text in
    // memory stays unchanged in UTF-8.
    GravarArquivo(CaminhoArquivo, Utf8ParaWin1252(texto + "\r\n"));
    return true;
}

}  // namespace pdv
