// TVIVaDFe: the base of every electronic fiscal-document component. It owns
// the configuration and the certificate facade, links an e-mail component
// and an MF-e Integrador, carries the transmission, log and signing events,
// and offers what every document family shares: saving XML files, sending
// e-mail, choosing schema files and looking up endpoints in the table.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "fiscal_core/dfe_configuracoes.h"
#include "fiscal_core/dfe_integrador.h"
#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/pcn_conversao.h"
#include "platform/componente.h"
#include "platform/ini.h"
#include "platform/viva_mail.h"

namespace pdv {

// Takes over the HTTP transport: the answer into Resposta; a non-zero
// InternalErrorCode is a failed transmission.
using TVIVaDFeOnTransmit = std::function<void(
    const std::string& Dados, const std::string& URL, const std::string& SoapAction,
    const std::string& MimeType, std::string& Resposta, int& HTTPResultCode, int& InternalErrorCode)>;
// Decides on a failed transmission: Retentar sends again, Tratado drops the error.
using TVIVaDFeOnTransmitError = std::function<void(
    int HttpError, int InternalError, const std::string& URL, const std::string& DadosEnviados,
    const std::string& SoapAction, bool& Retentar, bool& Tratado)>;

class TVIVaDFe : public TVIVaComponent {
  public:
    explicit TVIVaDFe(TVIVaComponent* AOwner = nullptr);
    ~TVIVaDFe() override;

    // The configuration, made by CriarConfiguracoes at the first use of the
    // component (so a derived component's own class and namespace answer),
    // and its settings copied into the facade then.
    TConfiguracoes& Configuracoes();
    TDFeSSL& SSL();

    // Links, not owned; cleared when the linked component goes.
    TVIVaMail* MAIL() const { return FMAIL; }
    void SetMAIL(TVIVaMail* AValue);
    TDFeIntegrador* Integrador() const { return FIntegrador; }
    void SetIntegrador(TDFeIntegrador* AValue);

    TVIVaDFeOnTransmit OnTransmit;
    TVIVaDFeOnTransmitError OnTransmitError;
    // Raised by descendants when their status changes, with the component.
    std::function<void(TVIVaDFe& Sender)> OnStatusChange;
    TVIVaGravarLog OnGerarLog;
    // Kept in the facade.
    const TDFeSSLAntesDeAssinar& OnAntesDeAssinar() { return SSL().AntesDeAssinar; }
    void SetOnAntesDeAssinar(TDFeSSLAntesDeAssinar f) { SSL().AntesDeAssinar = std::move(f); }
    std::string About() const { return TextoSobre(); }
    void SetAbout(const std::string&) {}

    // Saves the XML text as UTF-8 with a UTF-8 declaration; the folder is
    // NomeArquivo's own, else aPath, else Arquivos.PathSalvar, created when
    // missing. Errors go through GerarException ("Erro ao salvar."): false
    // when the log handler handled them.
    bool Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML, const std::string& aPath = "",
                bool ConteudoEhUTF8 = true);
    // Sends a document through the linked e-mail component; absent lists
    // and stream are nullptr.
    virtual void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                             const std::vector<std::string>* sMensagem = nullptr,
                             const std::vector<std::string>* sCC = nullptr,
                             const std::vector<std::string>* Anexos = nullptr,
                             std::istream* StreamNFe = nullptr, const std::string& NomeArq = "",
                             const std::vector<std::string>* sReplyTo = nullptr);

    // Tratado starts false; the log handler gets non-empty messages.
    void FazerLog(const std::string& Msg, bool& Tratado);
    // Logs "ERRO: " + the text (Msg, and CR LF + E's message when given),
    // then raises DOREvEZaRererevoz unless the log handler handled it.
    void GerarException(const std::string& Msg, const std::exception* E = nullptr);

    // Loads the endpoint table from WebServices.Params (read first when
    // empty); with SomenteSeNaoCarregada, only when not loaded yet.
    virtual void CarregarTabelaServicos(bool SomenteSeNaoCarregada = true);
    // The endpoint of a service for a model ("NFe", "NFCe"), state and
    // environment, following "Usar" redirects; Versao is the version asked
    // and becomes the one found.
    void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                            TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico, double& Versao,
                            std::string& URL, std::string& Servico, std::string& SoapAction);
    void LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                            TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico, double& Versao,
                            std::string& URL);
    // The value of the service's key in one section: the exact version, else
    // the highest version not above the one asked, else the bare service
    // key (Versao then 0). A missing section gives "" and leaves Versao.
    void LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico,
                                 double& Versao, std::string& URL);
    void LerDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao,
                     std::string& Servico);
    virtual double LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                     TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                     double VersaoBase);
    virtual std::string LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                       TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                       double VersaoBase);

    // The schema of a service ("" for none).
    virtual std::string SchemaDoServico(const std::string& NomeServico);
    // "4.00" of "nfe_v4.00.xsd"; "" without "_v".
    virtual std::string VersaoDoArquivoSchema(const std::string& NomeArquivo);
    // "4.00" of 4, "3.10" of 3.1; "" for 0 or less.
    virtual std::string VersaoParaTexto(double Versao);
    // "4.00" and "4,00" alike; 0 when empty or not a number.
    virtual double TextoParaVersao(const std::string& Texto);
    // The schema file of a name and version in Arquivos.PathSchemas (names
    // compared without regard to case): the exact version, else the highest
    // below it (Versao becomes that one, 0 when none).
    virtual void EscolherArquivoSchema(const std::string& NomeSchema, double& Versao, std::string& ArqSchema);
    // The model name used in folder names ("" here).
    virtual std::string GetNomeModeloDFe();
    // The XML namespace of the documents ("" here).
    virtual std::string GetNameSpaceURI();

  protected:
    virtual std::unique_ptr<TConfiguracoes> CriarConfiguracoes();
    virtual std::string TextoSobre() const;
    void TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) override;

    // The endpoint table.
    TMemIniFile& IniParams() { return FPIniParams; }
    bool IniParamsCarregado() const { return FPIniParamsCarregado; }

  private:
    void GarantirConfiguracoes();

    TVIVaMail* FMAIL = nullptr;
    TDFeIntegrador* FIntegrador = nullptr;
    std::unique_ptr<TDFeSSL> FSSL;
    std::vector<std::string> FListaDeSchemas;
    std::string FPathSchemas;
    std::unique_ptr<TConfiguracoes> FPConfiguracoes;
    bool FCriandoConfiguracoes = false;
    TMemIniFile FPIniParams;
    bool FPIniParamsCarregado = false;
    std::string FPSeparadorVersaoSchema = "_v";
};

}  // namespace pdv
