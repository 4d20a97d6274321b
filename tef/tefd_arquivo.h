// The TEF exchange file: "NNN-SSS = value" lines, Windows-1252 with CR LF,
// held sorted by text without regard to case, one line per key. The format
// of the file-exchange payment managers and of every client's backups.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tef/informacao.h"

namespace pdv {

// "029-001": the identification zero-filled to at least 3 digits, the
// sequence to exactly 3 (a longer one keeps its first 3).
std::string ChaveTEF(int Identificacao, int Sequencia);

// One parsed line.
class TVIVaTEFDLinha {
  public:
    int16_t Identificacao() const { return FIdentificacao; }
    int16_t Sequencia() const { return FSequencia; }
    TVIVaInformacao& Informacao() { return FInformacao; }
    const TVIVaInformacao& Informacao() const { return FInformacao; }
    // The raw line (bytes of the file), or, when none was set, the key and
    // value built from the numbers.
    std::string Linha() const;
    // Parses the line: the key is the text before the first " = " (searched
    // after a blank is appended), the value the rest.
    void SetLinha(const std::string& linha);
    std::string Chave() const;

  private:
    std::string FLinha;
    std::string FChave;
    int16_t FIdentificacao = 0;
    int16_t FSequencia = 0;
    TVIVaInformacao FInformacao;
};

class TVIVaTEFDArquivo {
  public:
    TVIVaTEFDArquivo() = default;
    TVIVaTEFDArquivo(const TVIVaTEFDArquivo& o) : FLinhas(o.FLinhas) {}
    TVIVaTEFDArquivo& operator=(const TVIVaTEFDArquivo& o) {
        FLinhas = o.FLinhas;
        return *this;
    }

    void Clear() { FLinhas.clear(); }
    // Replaces the key's line with key + " = " + value, or removes it when
    // the value is empty. The value is file bytes (Windows-1252); a CR or LF
    // inside it becomes a blank, so a value can never add lines of its own.
    void GravaInformacao(int Identificacao, int Sequencia, const std::string& Informacao);
    void GravaInformacao(int Identificacao, int Sequencia, const TVIVaInformacao& Informacao);
    void GravaInformacao(const std::string& Chave, const std::string& Informacao);
    void GravaInformacao(const std::string& Chave, const TVIVaInformacao& Informacao);

    // The shared line object set to the key's line, or to key + " =  " when
    // there is none (its value is one blank). Valid until the next LeLinha,
    // LeInformacao or GetLinha on this file.
    TVIVaTEFDLinha& LeLinha(int Identificacao, int Sequencia);
    TVIVaInformacao& LeInformacao(int Identificacao, int Sequencia);
    // The shared line object set to the Index-th line in key order.
    TVIVaTEFDLinha& GetLinha(int Index);
    int Count() const { return static_cast<int>(FLinhas.size()); }
    // The raw lines in key order.
    const std::vector<std::string>& Linhas() const { return FLinhas; }
    // Adds a raw line at its sorted place (a line equal to one present,
    // letter case ignored, is not added again).
    void AdicionarLinha(const std::string& linha);
    // Removes the line of that key, when present.
    void ApagarChave(const std::string& Chave);

    // Empties the list and loads the file; a missing file raises
    // EVIVaTEFDArquivo "Arquivo: \r\n" + name + "\r\n" + "não encontrado".
    void LeArquivo(const std::string& NomeArquivo);
    // Writes every line followed by CR LF, replacing the file. With
    // DoFlushToDisk the file and its folder are forced to disk. `Restrito`
    // leaves the file readable by its owner only (mode 0600).
    void GravarArquivo(const std::string& NomeArquivo, bool DoFlushToDisk = false,
                       bool Restrito = false) const;

  private:
    std::vector<std::string> FLinhas;
    TVIVaTEFDLinha FLinha;
};

}  // namespace pdv
