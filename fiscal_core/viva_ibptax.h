// The table of approximate tax burdens per NCM/NBS/LST code: read from the
// semicolon-separated file published per state, searched by code, exported
// to TXT, CSV, DSV, XML and HTML, downloaded from an address, and queried
// item by item through the institute's web API.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/data_hora.h"
#include "platform/errors.h"
#include "platform/fixed.h"
#include "platform/viva_http_cliente.h"

namespace pdv {

class EVIVaIBPTax : public EVIVaException {
  public:
    using EVIVaException::EVIVaException;
};

enum class TVIVaIBPTaxTabela { tabNCM, tabNBS, tabLST };
enum class TVIVaIBPTaxExporta { exTXT, exCSV, exDSV, exXML, exHTML };

// One row of the table; rates in percent, as in the file.
struct TVIVaIBPTaxRegistro {
    TVIVaIBPTaxTabela Tabela = TVIVaIBPTaxTabela::tabNCM;
    std::string Excecao;
    std::string NCM;
    std::string Descricao;
    double Estadual = 0;
    double FederalNacional = 0;
    double FederalImportado = 0;
    double Municipal = 0;
    // The line was reported through OnErroImportacao and its row kept with
    // what could be read: it must not be taken as a real rate.
    bool ComErro = false;
};

class TVIVaIBPTaxRegistros {
  public:
    TVIVaIBPTaxRegistro& New();
    int Count() const { return static_cast<int>(FItens.size()); }
    TVIVaIBPTaxRegistro& operator[](int i);
    const TVIVaIBPTaxRegistro& operator[](int i) const;
    void Clear() { FItens.clear(); }

  private:
    std::vector<std::unique_ptr<TVIVaIBPTaxRegistro>> FItens;
};

struct TVIVaIBPTaxProdutoDTO {
    std::string Codigo, UF;
    int EX = 0;
    std::string Descricao;
    double Nacional = 0, Estadual = 0, Municipal = 0, Importado = 0;
    TDateTime VigenciaInicio, VigenciaFim;
    std::string Chave, Versao, Fonte;
    double Valor = 0;
    Currency ValorTributoNacional, ValorTributoEstadual, ValorTributoMunicipal, ValorTributoImportado;
    std::string JSON;
};

struct TVIVaIBPTaxServicoDTO {
    std::string Codigo, UF, Descricao, Tipo;
    double Nacional = 0, Estadual = 0, Municipal = 0, Importado = 0;
    TDateTime VigenciaInicio, VigenciaFim;
    std::string Chave, Versao, Fonte;
    double Valor = 0;
    Currency ValorTributoNacional, ValorTributoEstadual, ValorTributoMunicipal, ValorTributoImportado;
    std::string JSON;
};

// (line, message)
using TVIVaIBPTaxErroImportacao = std::function<void(const std::string& ALinha, const std::string& AErro)>;

class TVIVaIBPTax : public TVIVaHTTPClient {
  public:
    explicit TVIVaIBPTax(TVIVaComponent* AOwner = nullptr) : TVIVaHTTPClient(AOwner) {}

    // The file's lines as read (header included).
    std::vector<std::string>& Arquivo() { return FArquivo; }
    const TVIVaIBPTaxRegistros& Itens() const { return FItens; }

    const std::string& Fonte() const { return FFonte; }
    const std::string& VersaoArquivo() const { return FVersaoArquivo; }
    const std::string& ChaveArquivo() const { return FChaveArquivo; }
    TDateTime VigenciaInicio() const { return FVigenciaInicio; }
    TDateTime VigenciaFim() const { return FVigenciaFim; }

    std::string URLDownload;
    std::string Token;                                   // the web API's access token
    std::string CNPJEmpresa;                             // the company querying the web API
    std::string URLAPI = "https://apidoni.ibpt.org.br";  // the web API's base address
    TVIVaIBPTaxErroImportacao OnErroImportacao;

    // Each returns whether Itens holds at least one row afterwards.
    bool AbrirTabela(const std::string& AFileName);
    bool AbrirTabela(std::istream& AConteudoArquivo);
    bool AbrirTabela(const std::vector<std::string>* AConteudoArquivo);
    bool DownloadTabela();

    const TVIVaIBPTaxRegistro* Procurar(const std::string& ACodigo, const std::string& AEX,
                                        TVIVaIBPTaxTabela ATabela, bool BuscaParcial = false) const;
    bool Procurar(const std::string& ACodigo, std::string& ex, std::string& descricao,
                  TVIVaIBPTaxTabela& tabela, double& aliqFedNac, double& aliqFedImp, double& aliqEstadual,
                  double& aliqMunicipal, bool BuscaParcial = false) const;

    void Exportar(const std::string& AArquivo, TVIVaIBPTaxExporta ATipo) const;
    void Exportar(const std::string& AArquivo, const std::string& ADelimitador, bool AQuoted) const;

    TVIVaIBPTaxProdutoDTO API_ConsultarProduto(const std::string& ANCM, const std::string& AUF, int AExcecao,
                                               const std::string& ACodigoProprio,
                                               const std::string& ADescricaoProduto,
                                               const std::string& AUnidadeMedida, double AValorUnitario,
                                               const std::string& AGtin);
    TVIVaIBPTaxServicoDTO API_ConsultarServico(const std::string& ANBS_LC116, const std::string& AUF,
                                               const std::string& ADescricaoServico,
                                               const std::string& AUnidadeMedida, double AValorUnitario);

    // The fields of one line of the file: ";" between them, double quotes
    // enclosing a field (a doubled quote is one quote), an empty last field kept.
    static std::vector<std::string> DividirCampos(const std::string& linha);
    // A rate in the plain form of the exports: "." and at most 15 significant digits.
    static std::string TaxaTexto(double v);

  private:
    int LerRegistros();
    void DefinirArquivo(const std::string& texto);
    void ChecarAPI() const;
    std::string ConsultarAPI(const std::string& endereco);
    std::string ConteudoExportado(TVIVaIBPTaxExporta ATipo) const;
    std::string ConteudoDelimitado(const std::string& ADelimitador, bool AQuoted) const;
    void GravarExportacao(const std::string& AArquivo, const std::string& bytes) const;
    void ChecarAberta() const;

    std::vector<std::string> FArquivo;
    std::string FChaveArquivo, FVersaoArquivo, FFonte;
    TVIVaIBPTaxRegistros FItens;
    TDateTime FVigenciaFim, FVigenciaInicio;
};

}  // namespace pdv
