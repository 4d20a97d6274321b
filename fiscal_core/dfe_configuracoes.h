// The settings tree of a fiscal-document component: general options, web
// services, certificate, and files and folders. Settings the certificate
// facade also holds reach it the moment they are set; the tree copies from
// another, persists to an INI file and builds the folder a document is saved in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/fuso_horario.h"
#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/senha_embaralhada.h"
#include "platform/collection.h"
#include "platform/componente.h"
#include "platform/data_hora.h"
#include "platform/enumerado.h"
#include "platform/ini.h"

namespace pdv {

class TVIVaDFe;
class TConfiguracoes;

// Named combinations of the facade's three provider choices.
PDV_ENUMERADO(TSSLLib, libNone, libOpenSSL, libCapicom, libCapicomSoap, libWinCrypt, libCustom);

// The kinds of sub-folder GetPath adds, in the order of TOrdenacaoPath.
PDV_ENUMERADO(TTagOrdenacaoPath, opNenhum, opCNPJ, opModelo, opData, opLiteral);
// "(nenhum)", "CNPJ", "Modelo", "Data", "Literal".
std::string NomeTagOrdenacaoPath(TTagOrdenacaoPath t);

struct TOrdenacaoPathItem {
    TTagOrdenacaoPath Item = TTagOrdenacaoPath::opNenhum;
    friend bool operator==(const TOrdenacaoPathItem&, const TOrdenacaoPathItem&) = default;
};
using TOrdenacaoPath = TCollection<TOrdenacaoPathItem>;

// The default alert mask of the XML writer.
inline constexpr const char* kFormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

class TGeralConf {
  public:
    explicit TGeralConf(TConfiguracoes& AConfiguracoes);
    virtual ~TGeralConf() = default;
    TGeralConf(const TGeralConf&) = delete;
    TGeralConf& operator=(const TGeralConf&) = delete;

    virtual void Assign(const TGeralConf& DeGeralConf);
    virtual void GravarIni(TCustomIniFile& AIni) const;
    virtual void LerIni(TCustomIniFile& AIni);

    TSSLLib SSLLib() const { return FSSLLib; }
    // Sets the three choices of the combination (libCustom none); a choice
    // the facade refuses raises and leaves SSLLib as it was.
    void SetSSLLib(TSSLLib v);
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib v);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib v);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib v);

    TpcnTipoEmissao FormaEmissao = TpcnTipoEmissao::teNormal;
    // The layout code of FormaEmissao as a number (teNormal 1).
    int FormaEmissaoCodigo() const;
    // Save the request and answer payloads of web-service calls.
    bool Salvar = true;
    bool ExibirErroSchema = true;
    // The stored mask when it holds one of the five marks, else the default.
    std::string FormatoAlerta() const;
    void SetFormatoAlerta(const std::string& v) { FFormatoAlerta = v; }
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    bool ValidarDigest = true;

  protected:
    TConfiguracoes& fpConfiguracoes;

  private:
    void RecalcularSSLLib();

    TSSLLib FSSLLib = TSSLLib::libNone;
    TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    std::string FFormatoAlerta = kFormatoAlertaPadrao;
    bool FPermiteRecalcular = true;
};

class TWebServicesConf {
  public:
    explicit TWebServicesConf(TConfiguracoes& AConfiguracoes);
    virtual ~TWebServicesConf() = default;
    TWebServicesConf(const TWebServicesConf&) = delete;
    TWebServicesConf& operator=(const TWebServicesConf&) = delete;

    // The lines of the file named by Arquivos.IniServicos when it exists.
    virtual std::vector<std::string> LerTabelaDoArquivo();
    // The lines of the built-in table named ResourceName (EResNotFound when
    // there is none).
    virtual std::vector<std::string> LerTabelaDoRecurso();
    virtual void Assign(const TWebServicesConf& DeWebServicesConf);
    virtual void GravarIni(TCustomIniFile& AIni) const;
    virtual void LerIni(TCustomIniFile& AIni);
    // Params from the replacement file, else from the built-in table.
    virtual void LerParams();

    // The success log text of a call is also shown; the program never sets it.
    bool Visualizar = false;
    const std::string& UF() const { return FUF; }
    // Only the 27 state abbreviations, in upper case; anything else is ignored.
    void SetUF(const std::string& v);
    int UFCodigo() const { return FUFCodigo; }
    TpcnTipoAmbiente Ambiente = TpcnTipoAmbiente::taHomologacao;
    int AmbienteCodigo() const;
    const std::string& ProxyHost() const { return FProxyHost; }
    void SetProxyHost(const std::string& v);
    const std::string& ProxyPort() const { return FProxyPort; }
    void SetProxyPort(const std::string& v);
    const std::string& ProxyUser() const { return FProxyUser; }
    void SetProxyUser(const std::string& v);
    const std::string& ProxyPass() const { return FProxyPass; }
    void SetProxyPass(const std::string& v);
    // Milliseconds before asking for the answer of a sent batch.
    unsigned AguardarConsultaRet = 0;
    int Tentativas() const { return FTentativas; }
    // Not above 0 becomes 5.
    void SetTentativas(int v) { FTentativas = v <= 0 ? 5 : v; }
    unsigned IntervaloTentativas() const { return FIntervaloTentativas; }
    // Up to 1000 ms becomes 1000.
    void SetIntervaloTentativas(unsigned v) { FIntervaloTentativas = v < 1000 ? 1000 : v; }
    bool AjustaAguardaConsultaRet = false;
    // Save the SOAP envelopes and raw answers.
    bool Salvar = false;
    // The endpoint table text, one line per entry.
    std::vector<std::string> Params;
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int v);
    bool TimeOutPorThread() const { return FTimeOutPorThread; }
    void SetTimeOutPorThread(bool v);
    // Replaces line breaks inside XML field values.
    std::string QuebradeLinha = "|";
    TTimeZoneConf TimeZoneConf;
    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType v);
    // The built-in endpoint table; "VIVaServicos" has none of its own.
    std::string ResourceName = "VIVaServicos";

  protected:
    TConfiguracoes& fpConfiguracoes;

  private:
    std::string FUF = "SP";
    int FUFCodigo = 35;
    std::string FProxyHost, FProxyPort, FProxyUser, FProxyPass;
    int FTentativas = 5;
    unsigned FIntervaloTentativas = 1000;
    int FTimeOut = 5000;
    bool FTimeOutPorThread = false;
    TSSLType FSSLType = TSSLType::LT_all;
};

class TCertificadosConf {
  public:
    explicit TCertificadosConf(TConfiguracoes& AConfiguracoes);
    virtual ~TCertificadosConf() = default;
    TCertificadosConf(const TCertificadosConf&) = delete;
    TCertificadosConf& operator=(const TCertificadosConf&) = delete;

    virtual void Assign(const TCertificadosConf& DeCertificadosConf);
    virtual void GravarIni(TCustomIniFile& AIni) const;
    virtual void LerIni(TCustomIniFile& AIni);

    const std::string& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const std::string& v);
    const std::string& DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const std::string& v);
    const std::string& NumeroSerie() const { return FNumeroSerie; }
    // Stored without blanks, upper-cased and trimmed.
    void SetNumeroSerie(const std::string& v);
    std::string Senha() const { return FSenha.Valor(); }
    void SetSenha(const std::string& v);
    // The web-service template refuses to send with an expired certificate.
    bool VerificarValidade = true;

  protected:
    TConfiguracoes& fpConfiguracoes;

  private:
    std::string FArquivoPFX, FDadosPFX, FNumeroSerie;
    TSenhaEmbaralhada FSenha;
};

class TArquivosConf {
  public:
    explicit TArquivosConf(TConfiguracoes& AConfiguracoes);
    virtual ~TArquivosConf() = default;
    TArquivosConf(const TArquivosConf&) = delete;
    TArquivosConf& operator=(const TArquivosConf&) = delete;

    virtual void Assign(const TArquivosConf& DeArquivosConf);
    virtual void GravarIni(TCustomIniFile& AIni) const;
    virtual void LerIni(TCustomIniFile& AIni);
    // The folder of a document: APath (or PathSalvar) with the sub-folders of
    // OrdenacaoPath, created; without a final "/" unless nothing was added.
    virtual std::string GetPath(const std::string& APath, const std::string& ALiteral,
                                const std::string& CNPJ = "", TDateTime Data = {},
                                const std::string& ModeloDescr = "");

    // Empty: PathApp + "Docs/". Trimmed, ended with "/" and stored back.
    std::string PathSalvar() const;
    void SetPathSalvar(const std::string& v) { FPathSalvar = v; }
    // Empty: PathApp + "Schemas/". Trimmed, ended with "/" and stored back.
    std::string PathSchemas() const;
    void SetPathSchemas(const std::string& v) { FPathSchemas = v; }
    // Empty: PathApp + WebServices.ResourceName + ".ini".
    std::string IniServicos() const;
    void SetIniServicos(const std::string& v) { FIniServicos = v; }
    bool Salvar = true;
    bool AdicionarLiteral = false;
    bool SepararPorCNPJ = false;
    bool SepararPorModelo = false;
    // Filled from the switches at the first GetPath, and kept.
    TOrdenacaoPath OrdenacaoPath;
    bool SepararPorAno = false;
    bool SepararPorMes() const { return FSepararPorMes; }
    // Clearing the month clears the day.
    void SetSepararPorMes(bool v);
    bool SepararPorDia() const { return FSepararPorDia; }
    // Setting the day sets the month.
    void SetSepararPorDia(bool v);

  protected:
    TConfiguracoes& fpConfiguracoes;

  private:
    static std::string PastaComPadrao(std::string& valor, const char* padrao);

    mutable std::string FPathSalvar, FPathSchemas;
    std::string FIniServicos;
    bool FSepararPorMes = false;
    bool FSepararPorDia = false;
};

class TConfiguracoes {
  public:
    // AOwner is a TVIVaDFe or none; any other raises.
    explicit TConfiguracoes(TVIVaComponent* AOwner);
    virtual ~TConfiguracoes();
    TConfiguracoes(const TConfiguracoes&) = delete;
    TConfiguracoes& operator=(const TConfiguracoes&) = delete;

    // The component whose facade receives the settings, or none.
    TVIVaDFe* Owner() const { return FOwner; }

    // The groups, made through the Criar... operations at the first use
    // (so a derived tree gets its own classes).
    TGeralConf& Geral() const;
    TWebServicesConf& WebServices() const;
    TCertificadosConf& Certificados() const;
    TArquivosConf& Arquivos() const;
    // Section of the INI keys that are not shared by every document kind.
    const std::string& SessaoIni() const { return FSessaoIni; }

    virtual void Assign(const TConfiguracoes& DeConfiguracoes);
    virtual void GravarIni(TCustomIniFile& AIni) const;
    virtual void LerIni(TCustomIniFile& AIni);
    // The lines of the file become WebServices.Params.
    void LerParams(const std::string& NomeArqParams);

  protected:
    virtual std::unique_ptr<TGeralConf> CriarGeral();
    virtual std::unique_ptr<TWebServicesConf> CriarWebServices();
    virtual std::unique_ptr<TCertificadosConf> CriarCertificados();
    virtual std::unique_ptr<TArquivosConf> CriarArquivos();

    std::string FSessaoIni;

  private:
    void GarantirGrupos() const;

    TVIVaDFe* FOwner = nullptr;
    mutable std::unique_ptr<TGeralConf> FGeral;
    mutable std::unique_ptr<TWebServicesConf> FWebServices;
    mutable std::unique_ptr<TCertificadosConf> FCertificados;
    mutable std::unique_ptr<TArquivosConf> FArquivos;
    mutable bool FCriandoGrupos = false;
};

}  // namespace pdv
