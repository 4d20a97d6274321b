// TVIVaSAT: the component through which the application issues and cancels
// CF-e on a SAT device (or an MF-e) and runs the device's maintenance
// commands. Every command passes through one cycle: a session number, the
// busy flag, a log line before and after, the split answer, an optional check
// that the answer belongs to the session sent (recovered by asking the
// device for that session), and answer events through which the application
// may stand in for the device.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fiscal_core/dfe_ssl.h"
#include "platform/componente.h"
#include "platform/enumerado.h"
#include "sat/pcn_cfe.h"
#include "sat/pcn_cfe_canc.h"
#include "sat/pcn_rede.h"
#include "sat/viva_sat_class.h"
#include "sat/viva_sat_config.h"
#include "sat/viva_sat_config_arquivos.h"
#include "sat/viva_sat_dono.h"
#include "sat/viva_sat_resposta.h"
#include "sat/viva_sat_status.h"

namespace pdv {

class TVIVaMail;
class TVIVaIntegrador;
class TVIVaSATExtratoClass;

// Element names are stored by the application and read back by name.
PDV_ENUMERADO(TVIVaSATModelo, satNenhum, satDinamico_cdecl, satDinamico_stdcall, mfe_Integrador_XML);

using TVIVaSATGetChave = std::function<void(std::string& Chave)>;
using TVIVaSATGetNumeroSessao = std::function<void(int& NumeroSessao)>;
using TNotifyEvent = std::function<void(TVIVaComponent* Sender)>;
// A non-empty ARetorno is taken as the device's answer; the device is then
// not called.
using TVIVaSATEventoDados = std::function<void(std::string ADados, std::string& ARetorno)>;
using TVIVaSATEvento = std::function<void(std::string& ARetorno)>;
using TVIVaSATMensagem = std::function<void(int ACod, std::string AMensagem)>;

class TVIVaSAT;
// The model object of a Modelo, owned by the component.
std::unique_ptr<TVIVaSATClass> CriarModeloSAT(TVIVaSATModelo modelo, TVIVaSAT& dono);

class TVIVaSAT : public TVIVaComponent, public IVIVaSATDono {
  public:
    explicit TVIVaSAT(TVIVaComponent* AOwner = nullptr);
    ~TVIVaSAT() override;

    // --- published ----------------------------------------------------
    TVIVaSATModelo Modelo() const { return FModelo; }
    // Refused while initialised (unless equal); the MF-e needs Integrador.
    void SetModelo(TVIVaSATModelo AValue);
    const std::string& NomeDLL() const override { return FNomeDLL; }
    // Trimmed; a value without a file name gets "SAT.DLL".
    void SetNomeDLL(const std::string& AValue);
    TVIVaSATConfig& Config() override { return *FConfig; }
    TVIVaSATConfigArquivos& ConfigArquivos() { return *FConfigArquivos; }
    TRede& Rede() { return FRede; }
    // Links kept in both directions with the receipt; watched for removal.
    TVIVaSATExtratoClass* Extrato() const { return FExtrato; }
    void SetExtrato(TVIVaSATExtratoClass* AValue);
    TVIVaMail* MAIL() const { return FMAIL; }
    void SetMAIL(TVIVaMail* AValue);
    TVIVaIntegrador* Integrador() const { return FIntegrador; }
    void SetIntegrador(TVIVaIntegrador* AValue);
    bool ValidarNumeroSessaoResposta = false;
    int NumeroTentativasValidarSessao = 1;
    std::string ArqLOG;
    std::string About() const { return "VIVaSAT Ver: 0.2.0"; }
    void SetAbout(const std::string&) {}

    TVIVaGravarLog OnGravarLog;
    TVIVaSATGetChave OnGetcodigoDeAtivacao;
    TVIVaSATGetChave OnGetsignAC;
    TVIVaSATGetNumeroSessao OnGetNumeroSessao;
    TNotifyEvent OnAguardandoRespostaChange;
    TVIVaSATEventoDados OnEnviarDadosVenda;
    TVIVaSATEventoDados OnCancelarUltimaVenda;
    TVIVaSATEvento OnConsultaStatusOperacional;
    TVIVaSATEvento OnExtrairLogs;
    TVIVaSATEvento OnConsultarSAT;
    TVIVaSATEventoDados OnConsultarNumeroSessao;
    TVIVaSATMensagem OnMensagemSEFAZ;
    TVIVaSATCalcPathEvent OnCalcPath;

    // --- public -------------------------------------------------------
    TVIVaSATClass& SAT() { return *FSAT; }
    TDFeSSL& SSL() override { return FSSL; }
    bool Inicializado() const { return FInicializado; }
    void SetInicializado(bool AValue);
    std::string ModeloStr() { return FSAT->ModeloStr(); }
    int numeroSessao() const override { return FnumeroSessao; }
    // Every read asks the application (OnGetcodigoDeAtivacao, OnGetsignAC).
    std::string codigoDeAtivacao() override;
    std::string signAC();
    const std::string& RespostaComando() const { return FRespostaComando; }
    bool AguardandoResposta() const { return FAguardandoResposta; }
    pcnCFe::TCFe& CFe() { return FCFe; }
    pcnCFeCanc::TCFeCanc& CFeCanc() { return FCFeCanc; }
    TVIVaSATStatus& Status() { return FStatus; }
    TVIVaSATResposta& Resposta() { return FResposta; }
    const std::string& PrefixoCFe() const { return FPrefixoCFe; }
    std::string GetNomeModeloCFe() const override { return FPrefixoCFe; }
    const TVIVaSATCalcPathEvent& EventoCalcPath() const override { return OnCalcPath; }

    void Inicializar();
    void DesInicializar();

    // The command cycle, public for the device models.
    void IniciaComando();
    std::string FinalizaComando(const std::string& AResult);
    int GerarnumeroSessao();
    void DoLog(const std::string& AString);
    void DecodificaRetorno6000();
    void DecodificaRetorno7000();

    // --- device operations (each returns the answer text) --------------
    std::string AssociarAssinatura(std::string CNPJvalue, const std::string& assinaturaCNPJs);
    std::string AtivarSAT(int subComando, std::string CNPJ, int cUF);
    std::string AtualizarSoftwareSAT();
    std::string BloquearSAT();
    // From CFe: CFe2CFeCanc and the cancellation data of the application.
    std::string CancelarUltimaVenda();
    std::string CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento);
    std::string ComunicarCertificadoICPBRASIL(const std::string& certificado);
    // A non-empty document is loaded into Rede; an empty one is Rede's.
    std::string ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao = "");
    std::string ConsultarNumeroSessao(int cNumeroDeSessao);
    std::string ConsultarSAT();
    std::string ConsultarStatusOperacional();
    std::string DesbloquearSAT();
    // From CFe: the sale data of the application.
    std::string EnviarDadosVenda();
    std::string EnviarDadosVenda(const std::string& dadosVenda);
    // The device's log: into the stream (replaced only by a 15000 answer),
    // as lines, or into a file.
    std::string ExtrairLogs(std::stringstream& AStream);
    void ExtrairLogs(std::vector<std::string>& AStringList);
    void ExtrairLogs(const std::string& NomeArquivo);
    std::string TesteFimAFim(const std::string& dadosVenda);
    std::string TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                       const std::string& novoCodigo);

    // --- models, files, checks ----------------------------------------
    // Clears the sale (null: CFe) and puts the terminal's and emitter's data
    // in it; needs no device.
    void InicializaCFe(pcnCFe::TCFe* ACFe = nullptr);
    void CFe2CFeCanc();
    bool ValidarDadosVenda(std::string dadosVenda, std::string& msgErro);
    double VerificarVersaoSAT(double VersaoLayout);
    // The file of a sale or cancellation; the folder is created. An empty
    // name is the prefix and the digits of the document's key.
    std::string CalcCFeNomeArq(const std::string& Pasta, std::string NomeArquivo, const std::string& Sufixo,
                               const std::string& Extensao);
    std::string CalcCFeCancNomeArq(const std::string& Pasta, std::string NomeArquivo,
                                   const std::string& Sufixo, const std::string& Extensao);

    // --- printing and e-mail ------------------------------------------
    void ImprimirExtrato();
    void ImprimirExtratoResumido();
    void ImprimirExtratoCancelamento();
    // Null lists and stream are left out.
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto, const std::string& NomeArq,
                     const std::vector<std::string>* sMensagem, const std::vector<std::string>* sCC,
                     const std::vector<std::string>* Anexos, std::istream* StreamCFe);
    // The loaded CF-e attached as "AD" + its key + ".xml".
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                     const std::vector<std::string>* sMensagem = nullptr,
                     const std::vector<std::string>* sCC = nullptr,
                     const std::vector<std::string>* Anexos = nullptr);

  protected:
    void TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) override;

  private:
    // Sets the command text, runs the cycle around `obter` and returns the
    // converted answer; `depois` runs only when nothing raised.
    template <class Obter>
    std::string Executar(const std::string& comando, Obter obter);
    std::string PelaResposta(const TVIVaSATEvento& evento, const std::function<std::string()>& modelo);
    std::string PelaResposta(const TVIVaSATEventoDados& evento, const std::string& dados,
                             const std::function<std::string()>& modelo);
    void ChecarSessao(bool& recuperando);
    void SetAguardandoResposta(bool valor);
    void DecodificarStatus();
    // The Base64 field `indice` of the current answer, checked to be there.
    std::string CampoResposta(size_t indice) const;
    // `prefixo` + the digits of a key that came from the device.
    std::string NomePelaChave(const std::string& prefixo, const std::string& chave);
    void GravarEnvio(const std::string& xml, const std::string& sufixo, const char* texto);

    TVIVaSATModelo FModelo = TVIVaSATModelo::satNenhum;
    std::string FNomeDLL;
    TVIVaSATConfig* FConfig = nullptr;
    TVIVaSATConfigArquivos* FConfigArquivos = nullptr;
    TDFeSSL FSSL;
    TRede FRede;
    pcnCFe::TCFe FCFe;
    pcnCFeCanc::TCFeCanc FCFeCanc;
    TVIVaSATResposta FResposta;
    TVIVaSATStatus FStatus;
    std::unique_ptr<TVIVaSATClass> FSAT;
    TVIVaSATExtratoClass* FExtrato = nullptr;
    TVIVaMail* FMAIL = nullptr;
    TVIVaIntegrador* FIntegrador = nullptr;

    bool FInicializado = false;
    bool FAguardandoResposta = false;
    int FnumeroSessao = 0;
    int FSessaoAVerificar = 0;
    int FErrosSessaoCount = 0;
    std::string FComandoLog;
    std::string FRespostaComando;
    std::string FPrefixoCFe = "CFe";
};

}  // namespace pdv
