/*
 * Parses INI text into an ordered list of sections and lines, serves typed reads and writes on it,
 * and turns it back into text. The accessors lock mu_, ask the virtual Documento() for the
 * document, work on it and call Alterado() after a change. TMemIniFile hands out its document as
 * it is, while TIniFile re-reads its file in Documento() and writes it whole in Alterado(). The
 * typed methods go through ReadString and WriteString, which do the locking.
 */
#include "platform/ini.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/arquivos.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

// The parsed text: sections in order, each with its lines; lines that are not
// key=value pairs (comments, blanks) are kept as they were.
class TIniDocumento {
  public:
    // chave and valor are set when par is true; for other lines bruto is what Texto() writes back.
    struct Linha {
        std::string chave, valor, bruto;
        bool par = false;
    };
    struct Secao {
        std::string nome;
        std::vector<Linha> linhas;
    };

    void Carregar(std::string_view texto) {
        indiceValido_ = false;
        secoes_.clear();
        crlf_ = texto.find("\r\n") != std::string_view::npos;
        secoes_.push_back({});  // lines before the first section
        size_t ini = 0;
        while (ini < texto.size()) {
            size_t fim = texto.find('\n', ini);
            if (fim == std::string_view::npos) fim = texto.size();
            std::string_view l = texto.substr(ini, fim - ini);
            if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
            ini = fim + 1;
            const std::string t = Trim(l);
            // Tested before the pair rule, so "[a]=1" opens a section. The name runs to the last
            // "]": in "[ Caixa ] ; x" rfind gives 8, substr(1, 7) is " Caixa " and Trim leaves
            // "Caixa".
            if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string::npos) {
                secoes_.push_back({std::string(Trim(t.substr(1, t.rfind(']') - 1))), {}});
                continue;
            }
            Linha linha;
            linha.bruto = std::string(l);
            const size_t igual = t.find('=');
            // The first "=" splits, so "url=a=b" has the key url and the value a=b.
            if (!t.empty() && t.front() != ';' && t.front() != '#' && igual != std::string::npos) {
                linha.par = true;
                linha.chave = Trim(t.substr(0, igual));
                linha.valor = Trim(t.substr(igual + 1));
            }
            secoes_.back().linhas.push_back(std::move(linha));
        }
    }

    // Pairs are rebuilt without the blanks around "=", and the nameless section 0 gets no header.
    // A last line read without a line end gets one.
    std::string Texto() const {
        const char* eol = crlf_ ? "\r\n" : "\n";
        std::string out;
        for (size_t i = 0; i < secoes_.size(); ++i) {
            if (i > 0) out += "[" + secoes_[i].nome + "]" + eol;
            for (const auto& l : secoes_[i].linhas) out += (l.par ? l.chave + "=" + l.valor : l.bruto) + eol;
        }
        return out;
    }

    // The first section of the name, whatever its case; looked up in an
    // index, so that a store of thousands of sections stays quick.
    Secao* AcharSecao(std::string_view nome) {
        // emplace keeps the position already stored for a name, so the first of two equal sections
        // wins. Counting from 1 keeps the lines before the first header out of lookups by name.
        if (!indiceValido_) {
            indice_.clear();
            for (size_t i = 1; i < secoes_.size(); ++i) indice_.emplace(Chave(secoes_[i].nome), i);
            indiceValido_ = true;
        }
        const auto it = indice_.find(Chave(nome));
        // The pointer goes into secoes_ and lasts until that list grows, shrinks or is loaded
        // again.
        return it == indice_.end() ? nullptr : &secoes_[it->second];
    }

    // Accepts a null section, so a failed AcharSecao can be passed straight in; the first of
    // repeated keys wins.
    static Linha* AcharChave(Secao* s, std::string_view chave) {
        if (!s) return nullptr;
        for (auto& l : s->linhas)
            if (l.par && IgualSemCaixa(l.chave, chave)) return &l;
        return nullptr;
    }

    const Linha* Valor(std::string_view secao, std::string_view chave) {
        return AcharChave(AcharSecao(secao), chave);
    }

    void Gravar(std::string_view secao, std::string_view chave, std::string_view valor) {
        Secao* s = AcharSecao(secao);
        if (!s) {
            // push_back may move the sections, so s is taken afterwards. AcharSecao has just made
            // the index valid, and adding the new position keeps it so.
            secoes_.push_back({std::string(secao), {}});
            s = &secoes_.back();
            indice_.emplace(Chave(secao), secoes_.size() - 1);
        }
        if (Linha* l = AcharChave(s, chave)) {
            l->valor = std::string(valor);
            return;
        }
        // After the last pair, so trailing comments and blanks stay last.
        size_t pos = s->linhas.size();
        while (pos > 0 && !s->linhas[pos - 1].par) --pos;
        // Without a pair in the section, the new one goes after its comments. With the lines a=1
        // and a blank, pos stops at 1 and the new pair lands between them.
        if (pos == 0) pos = s->linhas.size();
        Linha nova;
        nova.par = true;
        nova.chave = std::string(chave);
        nova.valor = std::string(valor);
        s->linhas.insert(s->linhas.begin() + static_cast<long>(pos), std::move(nova));
    }

    // The caller may change the list: the index is built again on the next
    // lookup.
    std::vector<Secao>& Secoes() {
        indiceValido_ = false;
        return secoes_;
    }

  private:
    // A section name as the index keeps it: ASCII letters in lower case, as
    // IgualSemCaixa compares them.
    static std::string Chave(std::string_view nome) {
        std::string r(nome);
        for (char& c : r)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return r;
    }

    // Holds the nameless section 0 from the start, so loops that count from 1 work before a text
    // is loaded.
    std::vector<Secao> secoes_{1};
    std::unordered_map<std::string, size_t> indice_;
    bool indiceValido_ = false;
    bool crlf_ = false;
};

TCustomIniFile::TCustomIniFile() = default;
TCustomIniFile::~TCustomIniFile() = default;

std::string TCustomIniFile::ReadString(std::string_view secao, std::string_view chave,
                                       std::string_view padrao) {
    // Held until the value is copied out, since linha points into a document that another thread's
    // call could change or load again.
    std::lock_guard l(mu_);
    const auto* linha = Documento().Valor(secao, chave);
    if (!linha) return std::string(padrao);
    std::string_view v = linha->valor;
    // At least two characters, so a lone quote is kept as the value.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

int TCustomIniFile::ReadInteger(std::string_view secao, std::string_view chave, int padrao) {
    auto v = TextoParaInteiro(ReadString(secao, chave, ""));
    return v ? static_cast<int>(*v) : padrao;
}

bool TCustomIniFile::ReadBool(std::string_view secao, std::string_view chave, bool padrao) {
    // Numbers are tried first, so "0" is false and "2" is true; an empty or unknown word falls
    // through to padrao.
    const std::string s = ReadString(secao, chave, "");
    if (auto v = TextoParaInteiro(s)) return *v != 0;
    for (const char* t : {"true", "sim", "s", "yes", "y", "t", "verdadeiro"})
        if (IgualSemCaixa(s, t)) return true;
    // IgualSemCaixa folds ASCII letters only, so the form with the capital "Ã" needs its own
    // entry.
    for (const char* f : {"false", "não", "NÃO", "nao", "n", "no", "f", "falso"})
        if (IgualSemCaixa(s, f)) return false;
    return padrao;
}

double TCustomIniFile::ReadFloat(std::string_view secao, std::string_view chave, double padrao) {
    return TextoParaDoubleDef(Trim(ReadString(secao, chave, "")), padrao);
}

TDateTime TCustomIniFile::ReadDate(std::string_view secao, std::string_view chave, TDateTime padrao) {
    return ReadDateTime(secao, chave, padrao);
}

TDateTime TCustomIniFile::ReadDateTime(std::string_view secao, std::string_view chave, TDateTime padrao) {
    auto v = TryStrToDateTime(ReadString(secao, chave, ""));
    return v ? *v : padrao;
}

TDateTime TCustomIniFile::ReadTime(std::string_view secao, std::string_view chave, TDateTime padrao) {
    return ReadDateTime(secao, chave, padrao);
}

void TCustomIniFile::WriteString(std::string_view secao, std::string_view chave, std::string_view valor) {
    std::lock_guard l(mu_);
    Documento().Gravar(secao, chave, valor);
    Alterado();
}

void TCustomIniFile::WriteInteger(std::string_view secao, std::string_view chave, int valor) {
    WriteString(secao, chave, std::to_string(valor));
}

void TCustomIniFile::WriteBool(std::string_view secao, std::string_view chave, bool valor) {
    WriteString(secao, chave, valor ? "1" : "0");
}

void TCustomIniFile::WriteFloat(std::string_view secao, std::string_view chave, double valor) {
    char buf[64];
    // to_chars ignores the locale and writes a point, which then becomes a comma: 1.5 is stored as
    // "1,5".
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, valor);
    std::string s(buf, ec == std::errc() ? p : buf);
    for (char& c : s)
        if (c == '.') c = ',';
    WriteString(secao, chave, s);
}

void TCustomIniFile::WriteDate(std::string_view secao, std::string_view chave, TDateTime valor) {
    WriteString(secao, chave, FormatDateTime("dd/mm/yyyy", valor));
}

void TCustomIniFile::WriteDateTime(std::string_view secao, std::string_view chave, TDateTime valor) {
    WriteString(secao, chave, FormatDateTime("dd/mm/yyyy hh:nn:ss", valor));
}

void TCustomIniFile::WriteTime(std::string_view secao, std::string_view chave, TDateTime valor) {
    WriteString(secao, chave, FormatDateTime("hh:nn:ss", valor));
}

std::vector<std::string> TCustomIniFile::ReadSections() {
    std::lock_guard l(mu_);
    std::vector<std::string> r;
    auto& s = Documento().Secoes();
    // A section name that occurs twice is listed twice.
    for (size_t i = 1; i < s.size(); ++i) r.push_back(s[i].nome);
    return r;
}

std::vector<std::string> TCustomIniFile::ReadSection(std::string_view secao) {
    std::lock_guard l(mu_);
    std::vector<std::string> r;
    if (auto* s = Documento().AcharSecao(secao))
        for (const auto& linha : s->linhas)
            if (linha.par) r.push_back(linha.chave);
    return r;
}

std::vector<std::string> TCustomIniFile::ReadSectionValues(std::string_view secao) {
    std::lock_guard l(mu_);
    std::vector<std::string> r;
    if (auto* s = Documento().AcharSecao(secao))
        for (const auto& linha : s->linhas)
            if (linha.par) r.push_back(linha.chave + "=" + linha.valor);
    return r;
}

bool TCustomIniFile::SectionExists(std::string_view secao) {
    std::lock_guard l(mu_);
    return Documento().AcharSecao(secao) != nullptr;
}

bool TCustomIniFile::ValueExists(std::string_view secao, std::string_view chave) {
    std::lock_guard l(mu_);
    return Documento().Valor(secao, chave) != nullptr;
}

// Removes every section of the name; if only the first went, a later one would take its place in
// lookups.
void TCustomIniFile::EraseSection(std::string_view secao) {
    std::lock_guard l(mu_);
    auto& d = Documento();
    auto& s = d.Secoes();
    bool mudou = false;
    // Goes backwards so that an erase does not shift the positions still to be visited. With three
    // entries the body runs for 2 and 1, not for the nameless 0.
    for (size_t i = s.size(); i-- > 1;)
        if (IgualSemCaixa(s[i].nome, secao)) {
            s.erase(s.begin() + static_cast<long>(i));
            mudou = true;
        }
    if (mudou) Alterado();
}

// Works on the first section of the name, and removes repeats of the key there so that none shows
// up once the first is gone.
void TCustomIniFile::DeleteKey(std::string_view secao, std::string_view chave) {
    std::lock_guard l(mu_);
    auto* s = Documento().AcharSecao(secao);
    if (!s) return;
    const auto antes = s->linhas.size();
    std::erase_if(s->linhas,
                  [&](const TIniDocumento::Linha& x) { return x.par && IgualSemCaixa(x.chave, chave); });
    if (s->linhas.size() != antes) Alterado();
}

TMemIniFile::TMemIniFile(std::string_view texto) : doc_(std::make_unique<TIniDocumento>()) {
    doc_->Carregar(texto);
}
// Defined here, where TIniDocumento is complete, because unique_ptr needs the full type to delete
// it and the header only declares the class.
TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::SetText(std::string_view texto) {
    std::lock_guard l(mu_);
    doc_->Carregar(texto);
}

std::string TMemIniFile::GetText() {
    std::lock_guard l(mu_);
    return doc_->Texto();
}

TIniDocumento& TMemIniFile::Documento() { return *doc_; }

TIniFile::TIniFile(std::string arquivo)
    : arquivo_(std::move(arquivo)), doc_(std::make_unique<TIniDocumento>()) {}
TIniFile::~TIniFile() = default;

// Read on every access: the file is small, and a comparison of the bytes
// catches every outside edit (a time stamp may not change between two).
TIniDocumento& TIniFile::Documento() {
    // Each call may parse again, so a pointer or reference into the document must not be kept from
    // one call to the next.
    std::string bytes;
    try {
        bytes = LerArquivoBinario(arquivo_);
    } catch (const std::exception&) {
        bytes.clear();
    }
    // Empty content is parsed every time, which also clears out sections left in doc_.
    if (bytes != bruto_ || bytes.empty()) {
        doc_->Carregar(TextoParaUtf8(bytes));
        // Kept as read, before the conversion to UTF-8, because the next comparison is with the
        // file's own bytes.
        bruto_ = std::move(bytes);
    }
    return *doc_;
}

// Writes the whole document, then remembers that text, so the next Documento() does not parse it
// again if the file still holds it.
void TIniFile::Alterado() {
    std::string texto = doc_->Texto();
    GravarArquivo(arquivo_, texto);
    bruto_ = std::move(texto);
}

std::unique_ptr<TMemIniFile> IniDeTextoOuArquivo(const std::string& AIniString) {
    // Content with line breaks is not looked up as a path. An empty string gives an empty INI, and
    // a single line that names no file is parsed as text.
    const bool umaLinha = AIniString.find_first_of("\r\n") == std::string::npos;
    if (umaLinha && !AIniString.empty() && ArquivoExiste(AIniString))
        return std::make_unique<TMemIniFile>(LerArquivoTexto(AIniString));
    return std::make_unique<TMemIniFile>(AIniString);
}

}  // namespace pdv
