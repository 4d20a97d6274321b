// INI files: sections and keys found without regard to case, order and
// comments kept, LF or CR LF, any stored encoding (read through
// LerArquivoTexto). TIniFile works on a file and sees outside edits at once;
// TMemIniFile works on a text in memory.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data_hora.h"

namespace pdv {

class TIniDocumento;

class TCustomIniFile {
  public:
    virtual ~TCustomIniFile();

    // A present key gives its value (blanks and one pair of enclosing quotes
    // removed), even when empty; an absent key gives the default.
    std::string ReadString(std::string_view secao, std::string_view chave, std::string_view padrao);
    // Decimal, or hexadecimal after "0x" or "$"; empty or no number: default.
    int ReadInteger(std::string_view secao, std::string_view chave, int padrao);
    // A number (non-zero is true), true/false, sim/não, s/n, yes/no; else default.
    bool ReadBool(std::string_view secao, std::string_view chave, bool padrao);
    // "1,5" and "1.5" alike (no grouping); no number: default.
    double ReadFloat(std::string_view secao, std::string_view chave, double padrao);
    // "dd/mm/yyyy", "dd/mm/yyyy hh:nn:ss", "hh:nn:ss"; no date: default.
    TDateTime ReadDate(std::string_view secao, std::string_view chave, TDateTime padrao);
    TDateTime ReadDateTime(std::string_view secao, std::string_view chave, TDateTime padrao);
    TDateTime ReadTime(std::string_view secao, std::string_view chave, TDateTime padrao);

    void WriteString(std::string_view secao, std::string_view chave, std::string_view valor);
    void WriteInteger(std::string_view secao, std::string_view chave, int valor);
    // "1" or "0".
    void WriteBool(std::string_view secao, std::string_view chave, bool valor);
    // Shortest exact form with "," as the decimal separator.
    void WriteFloat(std::string_view secao, std::string_view chave, double valor);
    void WriteDate(std::string_view secao, std::string_view chave, TDateTime valor);
    void WriteDateTime(std::string_view secao, std::string_view chave, TDateTime valor);
    void WriteTime(std::string_view secao, std::string_view chave, TDateTime valor);

    std::vector<std::string> ReadSections();
    // The keys of a section, in file order.
    std::vector<std::string> ReadSection(std::string_view secao);
    // "key=value" lines of a section, in file order.
    std::vector<std::string> ReadSectionValues(std::string_view secao);
    bool SectionExists(std::string_view secao);
    bool ValueExists(std::string_view secao, std::string_view chave);
    void EraseSection(std::string_view secao);
    void DeleteKey(std::string_view secao, std::string_view chave);
    // Writes pending changes (TIniFile writes at once; nothing is pending).
    virtual void UpdateFile() = 0;

  protected:
    TCustomIniFile();
    // The document, fresh for a read.
    virtual TIniDocumento& Documento() = 0;
    // Called after a change of the document.
    virtual void Alterado() = 0;
    std::recursive_mutex mu_;
};

class TMemIniFile : public TCustomIniFile {
  public:
    explicit TMemIniFile(std::string_view texto = {});
    ~TMemIniFile() override;
    void SetText(std::string_view texto);
    std::string GetText();
    void UpdateFile() override {}

  protected:
    TIniDocumento& Documento() override;
    void Alterado() override {}

  private:
    std::unique_ptr<TIniDocumento> doc_;
};

class TIniFile : public TCustomIniFile {
  public:
    // Nothing is read or checked until a key is asked for; a missing file
    // reads as empty.
    explicit TIniFile(std::string arquivo);
    ~TIniFile() override;
    const std::string& FileName() const { return arquivo_; }
    void UpdateFile() override {}

  protected:
    TIniDocumento& Documento() override;
    void Alterado() override;

  private:
    std::string arquivo_;
    std::string bruto_;  // the bytes the document was parsed from
    std::unique_ptr<TIniDocumento> doc_;
};

// The INI of a text that is either INI content or, when it holds no line
// break and names an existing regular file exactly (no wildcards, no search
// path), that file's content by the stored-text rule.
std::unique_ptr<TMemIniFile> IniDeTextoOuArquivo(const std::string& AIniString);

}  // namespace pdv
