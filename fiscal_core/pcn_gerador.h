// The writer under every fiscal XML the program produces: groups and leaf
// fields written as text, every problem of a value collected as an alert line
// (never raised), and, from a TXT layout table, the pipe-separated TXT
// rendering of the same document in the same pass.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/valor_campo.h"

namespace pdv {

struct TGeradorOpcoes {
    std::string DecimalChar = ".";
    // Checks and alerts only: no XML and no TXT is written.
    bool SomenteValidar = false;
    // Each group and field line preceded by blanks and followed by CR LF.
    bool IdentarXML = false;
    bool RetirarEspacos = true;
    bool RetirarAcentos = true;
    // The current indentation level: writer state, not a setting.
    int NivelIdentacao = 0;
    int TamanhoIdentacao = 3;
    // Integral numeric values written without decimals.
    bool SuprimirDecimais = false;
    // A required empty element as <tag/> rather than <tag></tag>.
    bool TagVaziaNoFormatoResumido = true;
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    // Carried for the web-service template; the field cleaning always uses ";".
    std::string QuebraLinha;
};

// The lines of a TXT layout ("<ID>   RECORD|FIELD¨|..."), kept with their
// upper-cased form for the writer's look-ups by identifier.
class TLayoutTXT {
  public:
    TLayoutTXT& operator=(std::vector<std::string> linhas);
    void push_back(std::string linha);
    void clear();
    bool empty() const { return FLinhas.empty(); }
    std::size_t size() const { return FLinhas.size(); }
    const std::string& operator[](std::size_t i) const { return FLinhas[i]; }
    std::vector<std::string>::const_iterator begin() const { return FLinhas.begin(); }
    std::vector<std::string>::const_iterator end() const { return FLinhas.end(); }
    // The indices of the lines whose upper-cased text holds "<" + ID + ">".
    const std::vector<std::size_t>& LinhasDe(const std::string& ID);

  private:
    std::vector<std::string> FLinhas;
    std::vector<std::string> FMaiusculas;
    // The identifier last looked up and its lines.
    std::optional<std::string> FID;
    std::vector<std::size_t> FLinhasID;
};

class TGerador {
  public:
    TGerador() = default;
    virtual ~TGerador() = default;
    TGerador(const TGerador&) = default;
    TGerador& operator=(const TGerador&) = default;

    std::string ArquivoFormatoXML;
    std::string ArquivoFormatoTXT;
    // TXT layout lines ("<ID>   RECORD|FIELD¨|..."); empty: no TXT.
    TLayoutTXT LayoutArquivoTXT;
    std::vector<std::string> ListaDeAlertas;
    // Upper-cased layout identifier of the group last opened (TXT).
    std::string IDNivel;
    TGeradorOpcoes Opcoes;
    std::string Prefixo;
    // "|a|b|" lists of tag prefixes (case-sensitive): groups kept out of the
    // alert path, and groups written one indentation level lower.
    std::string IgnorarTagNivel;
    std::string IgnorarTagIdentacao;

    // A start tag ("infNFe Id=\"NFe...\" versao=\"4.00\""), an end tag ("/ide")
    // or a self-closing tag ("Transform Algorithm=\"...\"/"). Attribute text
    // is written as given: escape values that came from outside.
    void wGrupo(const std::string& TAG, const std::string& ID = "", bool Identar = true);
    // One leaf element; `min`/`max` are lengths in characters, `ocorrencias`
    // 1 for a required element and 0 for an optional one.
    void wCampo(TpcnTipoCampo Tipo, const std::string& ID, const std::string& TAG, int min, int max,
                int ocorrencias, const TValorCampo& valor, const std::string& Descricao = "",
                bool ParseTextoXML = true, const std::string& Atributo = "");
    // "CPF" (ID2) for 1 to 11 digits, else "CNPJ" (ID1), with their checks.
    void wCampoCNPJCPF(const std::string& ID1, const std::string& ID2, const std::string& CNPJCPF,
                       bool obrigatorio = true, bool PreencheZeros = true);
    void wCampoCNPJ(const std::string& ID, const std::string& CNPJ, int cPais, bool obrigatorio);
    void wCampoCPF(const std::string& ID, const std::string& CPF, int cPais, bool obrigatorio);
    void wAlerta(const std::string& ID, const std::string& TAG, const std::string& Descricao,
                 const std::string& Alerta);
    // Appended unchanged: prologues and fragments built elsewhere.
    void wTexto(const std::string& Texto);
    void wCampoNFSe(TpcnTipoCampo Tipo, const std::string& ID, const std::string& TAG, int min, int max,
                    int ocorrencias, const TValorCampo& valor, const std::string& Descricao = "",
                    bool ParseTextoXML = true, const std::string& Atributo = "");
    void wGrupoNFSe(const std::string& TAG, const std::string& ID = "", bool Identar = true);

    // TXT: the lines of a layout identifier, a field's value, and the final
    // clean-up with the document's identifier.
    void gtNivel(const std::string& ID);
    void gtCampo(const std::string& Tag, const std::string& ConteudoProcessado);
    void gtAjustarRegistros(const std::string& ID);

    // The XML or the TXT as one line and a line break, in Windows-1252.
    bool SalvarArquivo(const std::string& CaminhoArquivo,
                       TpcnFormatoGravacao FormatoGravacao = TpcnFormatoGravacao::fgXML);

    // The path of open groups used for %TAGNIVEL%.
    const std::string& TagNivel() const { return FTagNivel; }

  private:
    std::string FTagNivel;
    // Every line end of the TXT before this position is CR LF already; it
    // holds while the text has the size the writer left it with.
    std::size_t FTXTNormalizado = 0;
    std::size_t FTamanhoTXT = 0;

    std::size_t InicioTXTNaoNormalizado() const;

    // One element or tag, written from its pieces (indented on its own line when asked).
    void EscreverLinha(std::initializer_list<std::string_view> partes);
    // A Brazilian document number of fixed length; an empty required element abroad.
    void wCampoDocumentoBrasil(const std::string& ID, const std::string& numero, int cPais, bool obrigatorio,
                               const std::string& tag, int tamanho, const std::string& descricao,
                               bool (*valido)(const std::string&));
};

}  // namespace pdv
