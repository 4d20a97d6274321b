/*
 * Keeps "key = value" lines in a sorted list, parses them on demand and moves them from and to
 * disk. LeArquivo cuts the bytes at line breaks and gives each piece to AdicionarLinha, the one
 * place that inserts into FLinhas. LeLinha and GetLinha parse the wanted line into the single
 * FLinha object, so changing that object leaves the list as it was. Edits go through
 * GravaInformacao, which removes the key's lines before adding the new one, and reach the disk
 * only with GravarArquivo.
 */
#include "tef/tefd_arquivo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/arquivos.h"
#include "platform/errors.h"
#include "tef/tefd_tipos.h"

namespace pdv {

namespace {

constexpr const char* kSeparador = " = ";

// The 16-bit number of a key part; 0 when it is not one.
int16_t NumeroDaChave(const std::string& s) {
    // Six characters are enough for "-32768", and the limit keeps the sum below one million, so it
    // can't overflow before the range test.
    if (s.empty() || s.size() > 6) return 0;
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return 0;
    long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return 0;
        v = v * 10 + (s[i] - '0');
    }
    if (s[0] == '-') v = -v;
    if (v < INT16_MIN || v > INT16_MAX) return 0;
    return static_cast<int16_t>(v);
}

unsigned char Maiuscula(char c) {
    // Unsigned, so that accented Windows-1252 bytes sort after the ASCII letters and not before
    // them as negative values.
    const auto b = static_cast<unsigned char>(c);
    return (b >= 'a' && b <= 'z') ? static_cast<unsigned char>(b - 32) : b;
}

// Text order without regard to the case of ASCII letters.
int CompararSemCaixa(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = Maiuscula(a[i]), y = Maiuscula(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Whether the line belongs to the key (a blank appended, as the parse does).
bool LinhaDaChave(const std::string& linha, const std::string& prefixo) {
    // The blank lets a line that ends right after the equals sign, such as "029-001 =", still
    // match its key.
    return (linha + " ").compare(0, prefixo.size(), prefixo) == 0;
}

std::string SemQuebras(std::string valor) {
    for (char& c : valor)
        if (c == '\r' || c == '\n') c = ' ';
    return valor;
}

[[noreturn]] void ErroGravacao(const std::string& nome, int erro) {
    throw EVIVaTEFDArquivo("Erro ao gravar o arquivo:\r\n" + nome + "\r\n" + std::strerror(erro));
}

void SincronizarPasta(const std::string& nome) {
    const auto barra = nome.find_last_of('/');
    const std::string pasta = barra == std::string::npos ? "." : (barra == 0 ? "/" : nome.substr(0, barra));
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the file's own data is already on disk, so a folder that can't be opened raises
    // nothing.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string ChaveTEF(int Identificacao, int Sequencia) {
    std::string id = std::to_string(Identificacao);
    // A negative number is left unpadded, as zeros would land before its sign.
    if (Identificacao >= 0 && id.size() < 3) id.insert(0, 3 - id.size(), '0');
    std::string seq = std::to_string(Sequencia);
    if (Sequencia >= 0 && seq.size() < 3) seq.insert(0, 3 - seq.size(), '0');
    return id + "-" + seq.substr(0, 3);
}

// ---- TVIVaTEFDLinha ----

void TVIVaTEFDLinha::SetLinha(const std::string& linha) {
    FLinha = linha;
    const std::string comBranco = linha + " ";
    const auto pos = comBranco.find(kSeparador);
    if (pos == std::string::npos) {
        // The raw line stays in FLinha, so Linha still returns it while Chave is empty.
        FChave.clear();
        FIdentificacao = 0;
        FSequencia = 0;
        FInformacao.SetAsString("");
        return;
    }
    FChave = comBranco.substr(0, pos);
    // Measured against the line without the added blank: in "029-001 =" the value would start at
    // 10 but the size is 9, so it is empty.
    FInformacao.SetAsString(pos + 3 < linha.size() ? linha.substr(pos + 3) : std::string());
    // The sequence follows a "-" taken at the 4th character at least, so a
    // two-digit identification ("29-001") reads its first three characters.
    size_t traco = FChave.find('-');
    if (traco == std::string::npos || traco < 3) traco = 3;
    // "029-001" gives 29 and 1. In "29-001" the cut moves to 3, so "29-" is no number and gives 0,
    // while "01" gives 1.
    FIdentificacao = NumeroDaChave(FChave.substr(0, std::min(traco, FChave.size())));
    FSequencia = traco + 1 < FChave.size() ? NumeroDaChave(FChave.substr(traco + 1, 3)) : 0;
}

std::string TVIVaTEFDLinha::Linha() const {
    if (!FLinha.empty()) return FLinha;
    return ChaveTEF(FIdentificacao, FSequencia) + kSeparador + FInformacao.AsString();
}

std::string TVIVaTEFDLinha::Chave() const {
    if (!FLinha.empty()) return FChave;
    return ChaveTEF(FIdentificacao, FSequencia);
}

// ---- TVIVaTEFDArquivo ----

void TVIVaTEFDArquivo::AdicionarLinha(const std::string& linha) {
    // The binary search relies on the list being sorted by this same comparison; inserting
    // elsewhere or with another order would break it.
    auto it = std::lower_bound(
        FLinhas.begin(), FLinhas.end(), linha,
        [](const std::string& a, const std::string& b) { return CompararSemCaixa(a, b) < 0; });
    // Whole lines are compared, not keys: "029-001 = A" and "029-001 = B" from a file both stay,
    // and LeLinha finds the first.
    if (it != FLinhas.end() && CompararSemCaixa(*it, linha) == 0) return;
    FLinhas.insert(it, linha);
}

void TVIVaTEFDArquivo::ApagarChave(const std::string& Chave) {
    const std::string prefixo = Chave + kSeparador;
    std::erase_if(FLinhas, [&](const std::string& l) { return LinhaDaChave(l, prefixo); });
}

void TVIVaTEFDArquivo::GravaInformacao(const std::string& Chave, const std::string& Informacao) {
    // Must come first, because AdicionarLinha would keep an old line with a different value next
    // to the new one.
    ApagarChave(Chave);
    if (!Informacao.empty()) AdicionarLinha(Chave + kSeparador + SemQuebras(Informacao));
}

void TVIVaTEFDArquivo::GravaInformacao(const std::string& Chave, const TVIVaInformacao& Informacao) {
    GravaInformacao(Chave, Informacao.AsString());
}

void TVIVaTEFDArquivo::GravaInformacao(int Identificacao, int Sequencia, const std::string& Informacao) {
    GravaInformacao(ChaveTEF(Identificacao, Sequencia), Informacao);
}

void TVIVaTEFDArquivo::GravaInformacao(int Identificacao, int Sequencia, const TVIVaInformacao& Informacao) {
    GravaInformacao(ChaveTEF(Identificacao, Sequencia), Informacao.AsString());
}

TVIVaTEFDLinha& TVIVaTEFDArquivo::LeLinha(int Identificacao, int Sequencia) {
    const std::string chave = ChaveTEF(Identificacao, Sequencia);
    const std::string prefixo = chave + kSeparador;
    auto it = std::find_if(FLinhas.begin(), FLinhas.end(),
                           [&](const std::string& l) { return LinhaDaChave(l, prefixo); });
    FLinha.SetLinha(it != FLinhas.end() ? *it : chave + " =  ");
    return FLinha;
}

TVIVaInformacao& TVIVaTEFDArquivo::LeInformacao(int Identificacao, int Sequencia) {
    return LeLinha(Identificacao, Sequencia).Informacao();
}

TVIVaTEFDLinha& TVIVaTEFDArquivo::GetLinha(int Index) {
    if (Index < 0 || Index >= Count()) throw EListError(Index);
    FLinha.SetLinha(FLinhas[static_cast<size_t>(Index)]);
    return FLinha;
}

void TVIVaTEFDArquivo::LeArquivo(const std::string& NomeArquivo) {
    Clear();
    if (!ArquivoExiste(NomeArquivo))
        throw EVIVaTEFDArquivo("Arquivo: \r\n" + NomeArquivo + "\r\n" + "não encontrado");
    const std::string dados = LerArquivoBinario(NomeArquivo);
    size_t inicio = 0;
    while (inicio < dados.size()) {
        size_t fim = dados.find_first_of("\r\n", inicio);
        if (fim == std::string::npos) {
            AdicionarLinha(dados.substr(inicio));
            break;
        }
        AdicionarLinha(dados.substr(inicio, fim - inicio));
        // CR LF counts as one break, a lone CR or LF as one too. A break at the very end adds no
        // empty line.
        inicio = fim + ((dados[fim] == '\r' && fim + 1 < dados.size() && dados[fim + 1] == '\n') ? 2 : 1);
    }
}

void TVIVaTEFDArquivo::GravarArquivo(const std::string& NomeArquivo, bool DoFlushToDisk,
                                     bool Restrito) const {
    std::string dados;
    for (const auto& l : FLinhas) {
        dados += l;
        dados += "\r\n";
    }
    const int fd =
        ::open(NomeArquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, Restrito ? 0600 : 0666);
    if (fd < 0) ErroGravacao(NomeArquivo, errno);
    // The mode given to open applies only to a file it creates; this restricts one that already
    // existed.
    if (Restrito && ::fchmod(fd, 0600) != 0) {
        const int erro = errno;
        ::close(fd);
        ErroGravacao(NomeArquivo, erro);
    }
    size_t feito = 0;
    while (feito < dados.size()) {
        const ssize_t n = ::write(fd, dados.data() + feito, dados.size() - feito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so EIO stands in and the loop can't spin
            // forever.
            const int erro = n < 0 ? errno : EIO;
            ::close(fd);
            ErroGravacao(NomeArquivo, erro);
        }
        feito += static_cast<size_t>(n);
    }
    // Has to precede the close, as it needs the open descriptor.
    if (DoFlushToDisk && ::fsync(fd) != 0) {
        const int erro = errno;
        ::close(fd);
        ErroGravacao(NomeArquivo, erro);
    }
    // Closing can report a late write error, so its result counts too.
    if (::close(fd) != 0) ErroGravacao(NomeArquivo, errno);
    if (DoFlushToDisk) SincronizarPasta(NomeArquivo);
}

}  // namespace pdv
