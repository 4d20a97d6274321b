/*
 * Holds a table of tax rates read from semicolon-separated text, searches it, exports it in
 * several formats and asks a web API about single products or services. The ways to load it (file,
 * stream, list of lines, download) meet in DefinirArquivo, which keeps the raw lines, and
 * LerRegistros, which rebuilds the rows and the validity data from them. Searches and exports work
 * on those rows and raise EVIVaIBPTax while there are none, so a load must come first. The API
 * queries don't touch the table; they need the token and a valid CNPJ instead.
 */
#include "fiscal_core/viva_ibptax.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "fiscal_core/codigos_fiscais.h"
#include "fiscal_core/entidades_xml.h"
#include "platform/arquivos.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// Fields of a full line: 0 to 7 are the row itself (code, exception, table, description, four
// rates), 8 and 9 the validity dates, 10 the key, 11 the version and 12 the source.
constexpr int kColunas = 13;
constexpr const char* kNaoAberta = "Tabela de itens ainda não foi aberta!";
constexpr const char* kCrLf = "\r\n";

// `molde` must hold exactly one %lld; text beyond 255 characters is cut by snprintf, not overrun.
std::string Formatar(const char* molde, long long n) {
    char buf[256];
    std::snprintf(buf, sizeof buf, molde, n);
    return buf;
}

TVIVaIBPTaxTabela TabelaDeTexto(const std::string& texto) {
    const long long v = TextoParaInteiroOuErro(Trim(texto));
    // The range is tested before the cast, which would turn a 3 into an enumeration value without
    // a name. The exception ends up in LerRegistros, which marks the row.
    if (v < 0 || v > 2)
        throw EConvertError("'" + Trim(texto) + "' não é um tipo de tabela válido (0, 1 ou 2)");
    return static_cast<TVIVaIBPTaxTabela>(v);
}

// A date that can't be read becomes an empty TDateTime, so one bad date doesn't stop the load of a
// table or the reading of an API answer.
TDateTime DataDeTexto(const std::string& texto) {
    try {
        return StrToDateTimeMascara(Trim(texto), "dd/mm/yyyy");
    } catch (const std::exception&) {
        return TDateTime();
    }
}

std::string TabelaTexto(TVIVaIBPTaxTabela t) { return std::to_string(static_cast<int>(t)); }

// Field names of the API's answer compare without regard to case.
const nlohmann::json* Campo(const nlohmann::json& j, const std::string& nome) {
    // An answer that is an array or a bare value has no fields, so each lookup finds nothing and
    // the readers below return their defaults. The pointer returned otherwise points into `j` and
    // lives no longer than it.
    if (!j.is_object()) return nullptr;
    for (auto it = j.begin(); it != j.end(); ++it)
        if (IgualSemCaixa(it.key(), nome)) return &it.value();
    return nullptr;
}

// Accepts a field in whatever JSON type it arrives, so a code sent as 123 or as "123" reads the
// same; an absent or null field gives "", an object or array its JSON text.
std::string LerTexto(const nlohmann::json& j, const std::string& nome) {
    const auto* v = Campo(j, nome);
    if (!v || v->is_null()) return "";
    if (v->is_string()) return v->get<std::string>();
    // Integers are tested first because is_number() is true for them too, and TaxaTexto keeps only
    // 15 significant digits: 1234567890123456 would come out in exponent form.
    if (v->is_number_integer()) return std::to_string(v->get<long long>());
    if (v->is_number()) return TVIVaIBPTax::TaxaTexto(v->get<double>());
    if (v->is_boolean()) return v->get<bool>() ? "true" : "false";
    return v->dump();
}

// Absent, null and unreadable values all give 0, so a caller can't tell them from a true zero.
double LerDouble(const nlohmann::json& j, const std::string& nome) {
    const auto* v = Campo(j, nome);
    if (!v) return 0;
    if (v->is_number()) return v->get<double>();
    if (v->is_string()) return TextoParaDoubleDef(Trim(v->get<std::string>()), 0);
    return 0;
}

Currency LerMoeda(const nlohmann::json& j, const std::string& nome) {
    const auto* v = Campo(j, nome);
    if (!v) return Currency();
    // Integers skip the floating-point conversion that the next line needs for fractions.
    if (v->is_number_integer()) return Currency(v->get<long long>());
    if (v->is_number()) return Currency::FromDouble(v->get<double>());
    if (v->is_string()) {
        // The reader takes Brazilian numbers with a decimal comma, so the point in a text such as
        // "12.34" is changed to "12,34" first.
        if (auto c = TentarLerNumeroBR<Currency>(SubstituirTexto(Trim(v->get<std::string>()), ".", ",")))
            return *c;
    }
    return Currency();
}

// Fills the fields that the product and service answers share, so both DTO types must have these
// member names. A field missing from the answer leaves "", 0 or an empty date and raises nothing;
// EX and Tipo are read by the respective callers.
template <class DTO>
void LerComuns(const nlohmann::json& j, DTO& d) {
    d.Codigo = LerTexto(j, "Codigo");
    d.UF = LerTexto(j, "UF");
    d.Descricao = LerTexto(j, "Descricao");
    d.Nacional = LerDouble(j, "Nacional");
    d.Estadual = LerDouble(j, "Estadual");
    d.Municipal = LerDouble(j, "Municipal");
    d.Importado = LerDouble(j, "Importado");
    d.VigenciaInicio = DataDeTexto(LerTexto(j, "VigenciaInicio"));
    d.VigenciaFim = DataDeTexto(LerTexto(j, "VigenciaFim"));
    d.Chave = LerTexto(j, "Chave");
    d.Versao = LerTexto(j, "Versao");
    d.Fonte = LerTexto(j, "Fonte");
    d.Valor = LerDouble(j, "Valor");
    d.ValorTributoNacional = LerMoeda(j, "ValorTributoNacional");
    d.ValorTributoEstadual = LerMoeda(j, "ValorTributoEstadual");
    d.ValorTributoMunicipal = LerMoeda(j, "ValorTributoMunicipal");
    d.ValorTributoImportado = LerMoeda(j, "ValorTributoImportado");
}

// Turns the parser's exception into EVIVaIBPTax, so callers don't depend on the JSON library's
// types.
nlohmann::json LerJSON(const std::string& texto) {
    try {
        return nlohmann::json::parse(texto);
    } catch (const nlohmann::json::exception&) {
        throw EVIVaIBPTax("Resposta inválida da API do IBPT: o retorno não é um JSON válido.");
    }
}

// A query value: its Windows-1252 bytes, percent-encoded.
std::string Valor(const std::string& utf8) {
    // With the Windows-1252 step, "ã" travels as the single byte E3 and not as its two UTF-8
    // bytes.
    return TVIVaHTTPClient::EncodeURLElement(Utf8ParaWin1252(utf8));
}

}  // namespace

// ---- rows

TVIVaIBPTaxRegistro& TVIVaIBPTaxRegistros::New() {
    // Each row has its own allocation, so a reference to it, or the pointer that Procurar returns,
    // stays good while the vector grows.
    FItens.push_back(std::make_unique<TVIVaIBPTaxRegistro>());
    return *FItens.back();
}

TVIVaIBPTaxRegistro& TVIVaIBPTaxRegistros::operator[](int i) {
    if (i < 0 || i >= Count()) throw EListError(i);
    return *FItens[static_cast<size_t>(i)];
}

const TVIVaIBPTaxRegistro& TVIVaIBPTaxRegistros::operator[](int i) const {
    if (i < 0 || i >= Count()) throw EListError(i);
    return *FItens[static_cast<size_t>(i)];
}

// ---- reading

std::vector<std::string> TVIVaIBPTax::DividirCampos(const std::string& linha) {
    // Walks the line once, switching between inside and outside quotes: a;"b;c";"d""e" gives a,
    // b;c and d"e. A quote left open takes in the rest of the line, separators included. Lines are
    // split before this runs, so a quoted field can't span two of them.
    std::vector<std::string> campos;
    std::string atual;
    bool aspas = false;
    for (size_t i = 0; i < linha.size(); ++i) {
        const char c = linha[i];
        if (aspas) {
            if (c == '"') {
                // Two quotes in a row inside a quoted field stand for one quote character; the
                // index skips the second so that it doesn't close the field.
                if (i + 1 < linha.size() && linha[i + 1] == '"') {
                    atual += '"';
                    ++i;
                } else {
                    aspas = false;
                }
            } else {
                atual += c;
            }
        } else if (c == '"') {
            aspas = true;
        } else if (c == ';') {
            campos.push_back(std::move(atual));
            // After the move the string's content is unspecified, so it must be cleared before the
            // next field is gathered.
            atual.clear();
        } else {
            atual += c;
        }
    }
    // The last field has no separator after it, so it is added here: 12 separators make 13 fields,
    // and an empty line makes one empty field.
    campos.push_back(std::move(atual));
    return campos;
}

std::string TVIVaIBPTax::TaxaTexto(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string s = buf;
    if (s == "-0") s = "0";
    return s;
}

// Replaces the raw lines only; the rows and validity data stay those of the earlier load until
// LerRegistros runs.
void TVIVaIBPTax::DefinirArquivo(const std::string& texto) { FArquivo = DividirLinhas(texto); }

// Rebuilds the rows and the validity data from the raw lines and returns the number of rows, those
// marked ComErro included. Everything is reset first, so nothing of an earlier table survives
// beside the new one. Bad lines are reported and don't end the load.
int TVIVaIBPTax::LerRegistros() {
    if (FArquivo.empty()) throw EVIVaIBPTax("Arquivo de itens não foi baixado!");
    FVersaoArquivo.clear();
    FFonte.clear();
    FChaveArquivo.clear();
    FVigenciaInicio = TDateTime();
    FVigenciaFim = TDateTime();
    FItens.Clear();

    if (FArquivo.size() > 1) {
        const auto campos = DividirCampos(FArquivo[1]);
        if (static_cast<int>(campos.size()) == kColunas) {
            FVigenciaInicio = DataDeTexto(campos[8]);
            FVigenciaFim = DataDeTexto(campos[9]);
            FChaveArquivo = campos[10];
            FVersaoArquivo = campos[11];
            FFonte = campos[12];
        }
    }

    auto reportar = [this](const std::string& linha, const std::string& erro) {
        if (OnErroImportacao) OnErroImportacao(linha, erro);
    };
    for (size_t i = 1; i < FArquivo.size(); ++i) {
        const long long n = static_cast<long long>(i);
        const std::string& linha = FArquivo[i];
        const auto campos = DividirCampos(linha);
        const int quantos = static_cast<int>(campos.size());
        // Tested before the field count, so ";;;" is reported as blank and not as having too few
        // columns, and a 13-field line with no table type never becomes a row. An empty line has a
        // single field and falls to the count message.
        if (quantos >= 3 && Trim(campos[2]).empty()) {
            reportar(linha, Formatar("Linha %lld: Registro inválido, registro em branco!", n));
        } else if (quantos == kColunas) {
            // The row joins the list before its fields are converted, so a line with table type
            // "7" leaves a row that holds the code and exception, is marked ComErro and still
            // counts.
            TVIVaIBPTaxRegistro& r = FItens.New();
            try {
                r.NCM = campos[0];
                r.Excecao = campos[1];
                r.Tabela = TabelaDeTexto(campos[2]);
                r.Descricao = campos[3];
                // The four rates fall back to 0 when they can't be read, which neither marks the
                // row nor reports the line.
                r.FederalNacional = TextoParaDoubleDef(Trim(campos[4]), 0);
                r.FederalImportado = TextoParaDoubleDef(Trim(campos[5]), 0);
                r.Estadual = TextoParaDoubleDef(Trim(campos[6]), 0);
                r.Municipal = TextoParaDoubleDef(Trim(campos[7]), 0);
            } catch (const std::exception& e) {
                r.ComErro = true;
                reportar(linha, Formatar("Linha %lld: ", n + 1) + e.what());
            }
        } else {
            char buf[200];
            std::snprintf(
                buf, sizeof buf,
                "Linha %lld: Registro inválido, quantidade de colunas \"%d\" diferente do esperado \"%d\"!",
                n, quantos, kColunas);
            reportar(linha, buf);
        }
    }
    return FItens.Count();
}

// With a file name, loads that file. With a blank one, keeps the content already loaded and
// downloads only when there is none, so it doesn't refresh a table. The result tells whether the
// table has rows.
bool TVIVaIBPTax::AbrirTabela(const std::string& AFileName) {
    if (!Trim(AFileName).empty()) {
        if (!ArquivoExiste(AFileName))
            throw EVIVaIBPTax("Arquivo informado \"" + AFileName + "\" não encontrando!");
        DefinirArquivo(LerArquivoTexto(AFileName));
        LerRegistros();
    } else if (FArquivo.empty()) {
        if (Trim(URLDownload).empty())
            throw EVIVaIBPTax("URL para download da tabela IBPT não foi informada!");
        DownloadTabela();
    }
    return FItens.Count() > 0;
}

bool TVIVaIBPTax::AbrirTabela(std::istream& AConteudoArquivo) {
    FArquivo.clear();
    // The extra parentheses around the first iterator keep the compiler from reading this line as
    // a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(AConteudoArquivo)),
                            std::istreambuf_iterator<char>());
    DefinirArquivo(TextoParaUtf8(bytes));
    LerRegistros();
    return FItens.Count() > 0;
}

bool TVIVaIBPTax::AbrirTabela(const std::vector<std::string>* AConteudoArquivo) {
    // Only a null pointer is refused here; the lines are then joined with CR LF so that they pass
    // through the same splitter as the other sources.
    if (!AConteudoArquivo) throw EReadError("TStringList não pode ser vazio!");
    std::string texto;
    for (const auto& l : *AConteudoArquivo) texto += l + kCrLf;
    DefinirArquivo(texto);
    LerRegistros();
    return FItens.Count() > 0;
}

// Returns true whenever it doesn't raise, even if no line became a row; AbrirTabela looks at the
// row count afterwards. The old lines are replaced only once HTTPGet has returned.
bool TVIVaIBPTax::DownloadTabela() {
    if (Trim(URLDownload).empty())
        throw EVIVaIBPTax("URL do arquivo .csv não foi informado em \"URLDownload!\"");
    HTTPGet(URLDownload);
    DefinirArquivo(TextoParaUtf8(RespHTTP()));
    LerRegistros();
    return true;
}

// ---- search

namespace {

// Partial search looks for the text anywhere in the row's code, so "8471" fits "84713012", and an
// empty text fits each row. Full search wants the whole code, without regard to case. Both ignore
// blanks around the codes.
bool CodigoConfere(const std::string& codigoLinha, const std::string& procurado, bool parcial) {
    const std::string a = Trim(codigoLinha), b = Trim(procurado);
    if (parcial) return a.find(b) != std::string::npos;
    return MaiusculasPt(a) == MaiusculasPt(b);
}

}  // namespace

// Code, exception and table type must all match, and the first such row in file order wins; no
// match gives nullptr. The pointer leads into the component's own rows, so it must not be kept
// across another load.
const TVIVaIBPTaxRegistro* TVIVaIBPTax::Procurar(const std::string& ACodigo, const std::string& AEX,
                                                 TVIVaIBPTaxTabela ATabela, bool BuscaParcial) const {
    ChecarAberta();
    for (int i = 0; i < FItens.Count(); ++i) {
        const auto& r = FItens[i];
        if (CodigoConfere(r.NCM, ACodigo, BuscaParcial) &&
            MaiusculasPt(Trim(r.Excecao)) == MaiusculasPt(Trim(AEX)) && r.Tabela == ATabela)
            return &r;
    }
    return nullptr;
}

// Matches on the code alone: `ex` and `tabela` are results here, not filters. For a code listed
// with several exceptions the first row in file order answers. When nothing is found the output
// arguments keep their earlier values.
bool TVIVaIBPTax::Procurar(const std::string& ACodigo, std::string& ex, std::string& descricao,
                           TVIVaIBPTaxTabela& tabela, double& aliqFedNac, double& aliqFedImp,
                           double& aliqEstadual, double& aliqMunicipal, bool BuscaParcial) const {
    ChecarAberta();
    for (int i = 0; i < FItens.Count(); ++i) {
        const auto& r = FItens[i];
        if (!CodigoConfere(r.NCM, ACodigo, BuscaParcial)) continue;
        ex = r.Excecao;
        descricao = r.Descricao;
        tabela = r.Tabela;
        aliqFedNac = r.FederalNacional;
        aliqFedImp = r.FederalImportado;
        aliqEstadual = r.Estadual;
        aliqMunicipal = r.Municipal;
        return true;
    }
    return false;
}

// "Open" means having at least one row, so a load that produced none counts as not opened.
void TVIVaIBPTax::ChecarAberta() const {
    if (FItens.Count() == 0) throw EVIVaIBPTax(kNaoAberta);
}

// ---- export

void TVIVaIBPTax::GravarExportacao(const std::string& AArquivo, const std::string& bytes) const {
    // A blank file name writes nothing and raises nothing.
    if (Trim(AArquivo).empty()) return;
    // Binary mode keeps the bytes as they were prepared; text mode on Windows would turn each CR
    // LF into CR CR LF.
    std::ofstream f(AArquivo, std::ios::binary | std::ios::trunc);
    if (f) f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One test covers both failures, since a file that couldn't be opened and a write that broke
    // off each leave the stream in a failed state.
    if (!f) throw EVIVaIBPTax("Não foi possível gravar o arquivo \"" + AArquivo + "\"!");
}

// Writes eight fields per row, with the description last. The delimiter follows each field, the
// last one too, so a line ends in ; and CR LF for the CSV format.
std::string TVIVaIBPTax::ConteudoDelimitado(const std::string& ADelimitador, bool AQuoted) const {
    std::string r;
    auto campo = [&](const std::string& v) {
        r += AQuoted ? "\"" + v + "\"" : v;
        r += ADelimitador;
    };
    for (int i = 0; i < FItens.Count(); ++i) {
        const auto& it = FItens[i];
        campo(it.NCM);
        campo(it.Excecao);
        campo(TabelaTexto(it.Tabela));
        campo(TaxaTexto(it.FederalNacional));
        campo(TaxaTexto(it.FederalImportado));
        campo(TaxaTexto(it.Estadual));
        campo(TaxaTexto(it.Municipal));
        campo(it.Descricao);
        r += kCrLf;
    }
    return r;
}

// Builds the whole export in memory as UTF-8 and converts it once at the end, so the result is
// bytes in the format's own encoding and no longer UTF-8.
std::string TVIVaIBPTax::ConteudoExportado(TVIVaIBPTaxExporta ATipo) const {
    std::string r;
    switch (ATipo) {
        case TVIVaIBPTaxExporta::exTXT:
            for (int i = 0; i < FItens.Count(); ++i) {
                const auto& it = FItens[i];
                // Rates are written in hundredths without a separator: 4.2 becomes 420 and then
                // "0420". TaxaTexto's 15 digits also remove the noise that the multiplication can
                // add.
                auto taxa = [](double v) { return CompletarAEsquerda(TaxaTexto(v * 100), 4, U'0'); };
                // Columns are found by position: 10+2+1+4x4+400 = 429 characters before the CR LF,
                // as long as the rates stay below 100 with at most two decimals.
                r += CompletarADireita(it.NCM, 10) + CompletarADireita(it.Excecao, 2) +
                     CompletarADireita(TabelaTexto(it.Tabela), 1) + taxa(it.FederalNacional) +
                     taxa(it.FederalImportado) + taxa(it.Estadual) + taxa(it.Municipal) +
                     CompletarADireita(it.Descricao, 400) + kCrLf;
            }
            return Utf8ParaWin1252(r);
        case TVIVaIBPTaxExporta::exCSV:
            return Utf8ParaWin1252(ConteudoDelimitado(";", true));
        case TVIVaIBPTaxExporta::exDSV:
            for (int i = 0; i < FItens.Count(); ++i) {
                const auto& it = FItens[i];
                const std::vector<std::string> campos = {it.NCM,
                                                         it.Excecao,
                                                         TabelaTexto(it.Tabela),
                                                         TaxaTexto(it.FederalNacional),
                                                         TaxaTexto(it.FederalImportado),
                                                         TaxaTexto(it.Estadual),
                                                         TaxaTexto(it.Municipal),
                                                         it.Descricao};
                // The comma goes before each field but the first, so unlike the CSV format no
                // separator is left at the end of the line.
                for (size_t c = 0; c < campos.size(); ++c) r += (c ? ",\"" : "\"") + campos[c] + "\"";
                r += kCrLf;
            }
            return Utf8ParaWin1252(r);
        case TVIVaIBPTaxExporta::exXML:
            r = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><IBPTax>";
            for (int i = 0; i < FItens.Count(); ++i) {
                const auto& it = FItens[i];
                // Only the code, exception and description come from the file as text and need
                // escaping; the table type and rates are formatted from numbers.
                r += "<imposto><ncm>" + EscaparXML(it.NCM) + "</ncm><ex>" + EscaparXML(it.Excecao) +
                     "</ex><tabela>" + TabelaTexto(it.Tabela) + "</tabela><aliqFedNac>" +
                     TaxaTexto(it.FederalNacional) + "</aliqFedNac><aliqFedImp>" +
                     TaxaTexto(it.FederalImportado) + "</aliqFedImp><aliqEst>" + TaxaTexto(it.Estadual) +
                     "</aliqEst><aliqMun>" + TaxaTexto(it.Municipal) + "</aliqMun><descricao>" +
                     EscaparXML(it.Descricao) + "</descricao></imposto>";
            }
            r += "</IBPTax>";
            r += kCrLf;
            // The heading declares ISO-8859-1, so this format doesn't use the Windows-1252
            // conversion of the others: bytes 80 to 9F mean different characters in the two
            // encodings.
            return Latin1ComReferencias(r);
        case TVIVaIBPTaxExporta::exHTML: {
            // These helpers append to the same `r`, so the page comes out in the order of the
            // calls.
            auto linha = [&r](const std::string& s) { r += s + kCrLf; };
            auto celula = [&linha](const char* tag, const std::string& valor) {
                linha(std::string("<") + tag + ">");
                linha(valor);
                linha(std::string("</") + tag + ">");
            };
            // The HTML page shows rates with a decimal comma, while the other formats keep the
            // point.
            auto taxa = [](double v) { return SubstituirTexto(TaxaTexto(v), ".", ","); };
            linha("<html>");
            linha("<head>");
            // The charset named here must agree with the conversion at the end of this case, or
            // accented letters would display wrongly.
            linha("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">");
            linha("<title>Tabela Imposto no Cupom</title>");
            linha("<style type=\"text/css\">");
            linha("body { font-family: Arial; }");
            linha("th { color: #FFFFFF; background-color: #000000; font-size: 8pt; }");
            linha("td { font-size: 8pt; }");
            linha("tr.impar { background-color: #DCDCDC; }");
            linha("</style>");
            linha("</head>");
            linha("<body>");
            linha("<table>");
            linha("<tr>");
            // The headings must stay in the same order as the cells written for each row below.
            for (const char* t :
                 {"NCM", "Exceção", "Tabela", "Aliq. Federal Nacional", "Aliq. Federal Importado",
                  "Aliq. Estadual", "Aliq. Municipal", "Descrição"})
                celula("th", t);
            linha("</tr>");
            for (int i = 0; i < FItens.Count(); ++i) {
                const auto& it = FItens[i];
                // The index starts at 0, so the second, fourth and following even rows get the
                // shaded style.
                linha(i % 2 == 1 ? "<tr class=\"impar\">" : "<tr>");
                celula("td", EscaparXML(it.NCM));
                celula("td", EscaparXML(it.Excecao));
                celula("td", TabelaTexto(it.Tabela));
                celula("td", taxa(it.FederalNacional));
                celula("td", taxa(it.FederalImportado));
                celula("td", taxa(it.Estadual));
                celula("td", taxa(it.Municipal));
                celula("td", EscaparXML(it.Descricao));
                linha("</tr>");
            }
            linha("</table>");
            linha("</body>");
            linha("</html>");
            return Utf8ParaWin1252(r);
        }
    }
    return r;
}

void TVIVaIBPTax::Exportar(const std::string& AArquivo, TVIVaIBPTaxExporta ATipo) const {
    // Checked before the file is opened, so an empty table can't truncate an earlier export.
    ChecarAberta();
    GravarExportacao(AArquivo, ConteudoExportado(ATipo));
}

// The delimiter may be any text, of several characters too, and the bytes are Windows-1252 as in
// the CSV format.
void TVIVaIBPTax::Exportar(const std::string& AArquivo, const std::string& ADelimitador, bool AQuoted) const {
    ChecarAberta();
    GravarExportacao(AArquivo, Utf8ParaWin1252(ConteudoDelimitado(ADelimitador, AQuoted)));
}

// ---- web API

void TVIVaIBPTax::ChecarAPI() const {
    // Both queries call this before building a request, so a missing setting raises without
    // network traffic. The CNPJ may be typed with punctuation, since only its digits are checked
    // and later sent.
    if (Trim(Token).empty()) throw EVIVaIBPTax("Token não foi configurado no componente VIVaIBPTax.");
    if (Trim(CNPJEmpresa).empty()) throw EVIVaIBPTax("CNPJ não foi configurado no componente VIVaIBPTax.");
    if (!CNPJValido(ExtrairDigitos(CNPJEmpresa))) throw EVIVaIBPTax("CNPJ configurado é inválido.");
}

std::string TVIVaIBPTax::ConsultarAPI(const std::string& endereco) {
    // The answer is read from the HTTP client's response, so the request has to come first. It is
    // converted to UTF-8 because the JSON parser rejects other encodings of accented letters.
    HTTPGet(endereco);
    return TextoParaUtf8(RespHTTP());
}

namespace {

// At most two decimals and a decimal point: 10.5 is formatted as "10,5" and sent as "10.5".
std::string ValorUnitario(double v) { return SubstituirTexto(FormatarNumero("0.##", v), ",", "."); }

}  // namespace

TVIVaIBPTaxProdutoDTO TVIVaIBPTax::API_ConsultarProduto(const std::string& ANCM, const std::string& AUF,
                                                        int AExcecao, const std::string& ACodigoProprio,
                                                        const std::string& ADescricaoProduto,
                                                        const std::string& AUnidadeMedida,
                                                        double AValorUnitario, const std::string& AGtin) {
    ChecarAPI();
    if (Trim(ANCM).empty()) throw EVIVaIBPTax("NCM não foi informado.");
    if (Trim(AUF).empty()) throw EVIVaIBPTax("UF não foi informado.");
    // 0 stands for no exception and is sent as "ex=0"; only negative numbers are refused.
    if (AExcecao < 0) throw EVIVaIBPTax("Informe 0 quando não houver exceção ou o código da exceção.");

    // Adding a slash when it's missing and then removing it leaves a base without a final slash,
    // whether or not URLAPI was set with one.
    std::string url = IncluirBarra(URLAPI);
    url.pop_back();
    url += "/api/v1/produtos?token=" + Valor(Token) + "&cnpj=" + Valor(ExtrairDigitos(CNPJEmpresa)) +
           "&codigo=" + Valor(ANCM) + "&uf=" + Valor(AUF) + "&ex=" + Valor(std::to_string(AExcecao)) +
           "&descricao=" + Valor(ADescricaoProduto) + "&unidadeMedida=" + Valor(AUnidadeMedida) +
           "&valor=" + Valor(ValorUnitario(AValorUnitario)) + "&gtin=" + Valor(AGtin);
    // The own code is the one parameter left out when blank; the other optional ones are sent with
    // an empty value.
    if (!Trim(ACodigoProprio).empty()) url += "&codigoInterno=" + Valor(ACodigoProprio);

    TVIVaIBPTaxProdutoDTO d;
    // The answer's text is kept beside the decoded fields, so a caller can still reach what the
    // DTO has no member for.
    d.JSON = ConsultarAPI(url);
    const auto j = LerJSON(d.JSON);
    LerComuns(j, d);
    // Going through LerTexto lets the exception arrive as a number or as text; an absent or
    // unreadable one becomes 0.
    d.EX = static_cast<int>(TextoParaInteiro(LerTexto(j, "EX")).value_or(0));
    return d;
}

TVIVaIBPTaxServicoDTO TVIVaIBPTax::API_ConsultarServico(const std::string& ANBS_LC116, const std::string& AUF,
                                                        const std::string& ADescricaoServico,
                                                        const std::string& AUnidadeMedida,
                                                        double AValorUnitario) {
    // Follows the same steps as the product query, but has no exception, GTIN or own code to send,
    // and reads Tipo from the answer where the product reads EX.
    ChecarAPI();
    if (Trim(ANBS_LC116).empty()) throw EVIVaIBPTax("Código NBS/LC-116 não foi informado.");
    if (Trim(AUF).empty()) throw EVIVaIBPTax("UF não foi informado.");

    std::string url = IncluirBarra(URLAPI);
    url.pop_back();
    url += "/api/v1/servicos?token=" + Valor(Token) + "&cnpj=" + Valor(ExtrairDigitos(CNPJEmpresa)) +
           "&codigo=" + Valor(ANBS_LC116) + "&uf=" + Valor(AUF) + "&descricao=" + Valor(ADescricaoServico) +
           "&unidadeMedida=" + Valor(AUnidadeMedida) + "&valor=" + Valor(ValorUnitario(AValorUnitario));

    TVIVaIBPTaxServicoDTO d;
    d.JSON = ConsultarAPI(url);
    const auto j = LerJSON(d.JSON);
    LerComuns(j, d);
    d.Tipo = LerTexto(j, "Tipo");
    return d;
}

}  // namespace pdv
