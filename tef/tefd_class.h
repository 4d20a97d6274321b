// The base of every TEF client: the whole request/response cycle of a
// payment manager (the file exchange of the "NNN-SSS = value" managers),
// receipts printed through the component, backups of approved responses
// until they are confirmed, confirmation and undo, and the recovery of what
// an earlier run left pending. Clients of other protocols override the
// steps that differ; an override of one CNC, CNF or NCN form needs
// `using TVIVaTEFDClass::CNC;` (and so on) to keep the other one visible.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/componente.h"
#include "platform/data_hora.h"
#include "platform/fixed.h"
#include "tef/tefd_dono.h"
#include "tef/tefd_req.h"
#include "tef/tefd_resp.h"
#include "tef/tefd_tipos.h"

namespace pdv {

class TVIVaTEFDClass : public TVIVaComponent {
  public:
    // AOwner must be the TEF component (an IVIVaTEFDDono), else
    // EVIVaTEFDErro "TVIVaTEFDClass deve ser criado por TVIVaTEFD".
    explicit TVIVaTEFDClass(TVIVaComponent* AOwner);
    ~TVIVaTEFDClass() override;

    std::string ArqLOG;
    // Also logs the full request content and every response read.
    bool LogDebug = false;
    // Takes part in the component's operations on all clients.
    bool Habilitado = false;
    // Starts the manager program when it does not answer.
    bool AutoAtivarGP = true;
    // Seconds to wait for the status file.
    int EsperaSTS = 7;
    // Seconds the response wait goes on before the operator is asked whether
    // to keep waiting.
    int EsperaMaximaResposta = 120;

    TVIVaTEFDTipo Tipo() const { return FTipo; }
    bool Inicializado() const { return FInicializado; }
    void SetInicializado(bool valor);
    TVIVaTEFDReq& Req() { return *FReq; }
    TVIVaTEFDResp& Resp() { return *FResp; }
    int NumVias() const { return FNumVias; }
    void SetNumVias(int valor) { DefinirNumVias(valor); }
    bool AguardandoResposta() const { return FAguardandoResposta; }

    // File names and program (every setter trims; a name in Windows form,
    // with a drive or "\", becomes the path here by MapearCaminhoWindows).
    const std::string& ArqReq() const { return FArqReq; }
    void SetArqReq(const std::string& valor);
    const std::string& ArqTmp() const { return FArqTmp; }
    void SetArqTmp(const std::string& valor);
    const std::string& ArqResp() const { return FArqResp; }
    void SetArqResp(const std::string& valor);
    const std::string& ArqSTS() const { return FArqSTS; }
    void SetArqSTS(const std::string& valor);
    const std::string& GPExeName() const { return FGPExeName; }
    void SetGPExeName(const std::string& valor);

    // Whether this is a file-exchange client (the managers of "NNN-SSS =
    // value" files, whose names the component reports and whose settings
    // it passes on).
    virtual bool ClienteTXT() const { return false; }

    virtual void DefinirNumVias(int Value);
    virtual void IniciarRequisicao(const std::string& AHeader, int AID = 0);
    virtual void GravarIdentificacao();
    virtual void FinalizarRequisicao();
    virtual bool ConferirResposta();
    virtual void LerRespostaRequisicao();
    virtual void FinalizarResposta(bool ApagarArqResp);
    virtual std::string CopiarResposta();
    virtual void ProcessarResposta();
    virtual bool ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, const Currency& Valor);
    virtual void ExigirRequisicaoIniciada();
    virtual void ImprimirRelatorio();
    virtual void ReprocessarBackupsPendentes();
    virtual void ValidarValorPagamento(Currency Valor);
    virtual void Inicializar();
    virtual void DesInicializar();
    virtual void AtivarGP();
    virtual void VerificaAtivo();
    virtual void VerificarTransacoesPendentesClass(bool aVerificarCupom);
    virtual void CancelarTransacoesPendentesClass();
    virtual void ConfirmarTransacoesAnteriores();
    virtual void ATV();
    virtual bool ADM();
    virtual bool CRT(const Currency& Valor, const std::string& IndiceFPG_ECF,
                     const std::string& DocumentoVinculado = "", int Moeda = 0);
    virtual bool CHQ(const Currency& Valor, const std::string& IndiceFPG_ECF,
                     const std::string& DocumentoVinculado = "", const std::string& CMC7 = "",
                     char TipoPessoa = ' ', const std::string& DocumentoPessoa = "",
                     TDateTime DataCheque = TDateTime(), const std::string& Banco = "",
                     const std::string& Agencia = "", const std::string& AgenciaDC = "",
                     const std::string& Conta = "", const std::string& ContaDC = "",
                     const std::string& Cheque = "", const std::string& ChequeDC = "",
                     const std::string& Compensacao = "");
    // Undoes the transaction in Resp.
    virtual void NCN();
    // The transaction forms take their texts by value: callers pass fields of
    // Resp, which the request cycle clears.
    virtual void NCN(std::string Rede, std::string NSU, std::string Finalizacao, Currency Valor = Currency(),
                     std::string DocumentoVinculado = "");
    // Confirms the transaction in Resp.
    virtual void CNF();
    virtual void CNF(std::string Rede, std::string NSU, std::string Finalizacao,
                     std::string DocumentoVinculado = "");
    // Cancels the transaction in Resp.
    virtual bool CNC();
    virtual bool CNC(std::string Rede, std::string NSU, TDateTime DataHoraTransacao, Currency Valor);
    virtual bool PRE(const Currency& Valor, const std::string& DocumentoVinculado = "", int Moeda = 0);

    // EVIVaTEFDGPNaoInicializado unless initialised.
    void VerificaInicializado();
    // Offers the line to OnGravarLog, then appends it to ArqLOG. With Traduz
    // control characters are written readably ("[NUL]").
    void GravaLog(const std::string& AString, bool Traduz = false);
    // The response object for a manager type.
    static std::unique_ptr<TVIVaTEFDResp> CriarResposta(TVIVaTEFDTipo Tipo);
    // A file name set in Windows form (a drive prefix or a "\\") as the path
    // here; the others as they are. Trimmed first unless `aparar` is false.
    static std::string NomeArquivoLocal(const std::string& valor, bool aparar = true);
    // Deletes the file (nothing for an empty name); EVIVaTEFDArquivo
    // "Erro ao apagar o arquivo:" when it is still there.
    static void ApagarArquivo(const std::string& nome);

  protected:
    IVIVaTEFDDono& Dono() const { return *FDono; }
    // Concrete clients set their type (also the response's TipoGP) and
    // replace the response object by their own class.
    void SetTipo(TVIVaTEFDTipo valor);
    void SubstituirResp(std::unique_ptr<TVIVaTEFDResp> resp);
    // For clients whose Inicializar does not run the base's.
    void MarcarInicializado(bool valor) { FInicializado = valor; }

    // "VIVa_" + Name + "_*.tef" in PathBackup, with their folder, by name.
    std::vector<std::string> ListarBackups();
    // Writes a response as a backup file: mode 0600, flushed to disk,
    // without the card's expiry (300-001) and holder (300-002), and with the
    // card number (740-000) masked to its first six and last four digits.
    void GravarBackup(const TVIVaTEFDResp& resp, const std::string& nome);
    // The request or response text for the log, the card data masked.
    static std::string TextoParaLog(const TVIVaTEFDArquivo& conteudo);
    // "Rede: ...\r\nNSU: ...\r\nValor: 0,00" with the parts that are set.
    static std::string DetalhesTransacao(const std::string& Rede, const std::string& NSU,
                                         const Currency& Valor);

    // The bounded response wait of every client: polls every EsperaSleep ms
    // until `chegou` holds, calling OnAguardaResp(Arquivo, seconds elapsed,
    // Interromper) each round. After EsperaMaximaResposta seconds the
    // operator is asked whether to keep waiting; No ends the wait as an
    // interruption does. AguardandoResposta is set meanwhile, and
    // OnAguardaResp(Arquivo, -1) tells the end. Returns whether it arrived.
    bool AguardarResposta(const std::string& Arquivo, const std::function<bool()>& chegou);
    // The question of that wait once EsperaMaximaResposta has run out
    // (logged); true when the operator keeps waiting.
    bool ContinuarAguardando(const std::string& Arquivo);
    bool AguardarArquivo(const std::string& Arquivo);
    // For transactions that this client cannot undo: tells the operator to
    // cancel it in the manager (and logs it).
    void AvisarTransacaoNaoDesfeita(const std::string& Rede, const std::string& NSU, const Currency& Valor);

    int IDSeq = 0;
    bool SalvarArquivoBackup = true;
    bool FAguardandoResposta = false;
    TVIVaTEFDTipo FTipo = TVIVaTEFDTipo::gpNenhum;

  private:
    bool RespostaJaDesfeita(const TVIVaTEFDRespostasPendentes& desfeitas);
    // GravarIdentificacao to FinalizarResposta of the operations that read
    // one response and print it as a report (ADM, CNC, PRE).
    bool ConcluirRequisicaoComResposta();
    // Closes an open linked coupon or report and cancels an open sale.
    void LiberarECF();
    // The steps of ImprimirRelatorio. Tries the report until it prints or
    // the operator declines another try after a printer failure; true when printed.
    bool ImprimirRelatorioComRepeticao();
    // One try: the printer freed, the answer's messages to the operator and
    // the customer shown, both copies printed, the messages kept 5 seconds
    // from the start and removed.
    void TentarImprimirRelatorio();
    // `exibiu` turns true as soon as one of the messages is shown.
    void ExibirTextosEspeciais(bool& exibiu);
    void RemoverTextosEspeciais();
    // The non-empty copies in one management report, the second after a
    // line feed and the "tear off" message.
    void ImprimirViasGerencial();
    // The answer confirmed when printed, else undone, when its backup exists
    // (the backup then deleted); keyboard and mouse released.
    void ConcluirRelatorio(const std::string& backup, bool impresso);

    IVIVaTEFDDono* FDono = nullptr;
    std::unique_ptr<TVIVaTEFDReq> FReq;
    std::unique_ptr<TVIVaTEFDResp> FResp;
    bool FInicializado = false;
    int FNumVias = 2;
    std::string FArqReq, FArqTmp, FArqResp, FArqSTS, FGPExeName;
};

// The retry rule of the loops that confirm or undo pending entries (and of
// the printer questions): `acao` is tried up to three times, EsperaSleep
// apart; then the operator sees the error + "\r\n\r\nDeseja tentar novamente
// ?"; Yes gives three more tries. Returns false when the operator gave up.
bool TentarComRepeticao(IVIVaTEFDDono& dono, const std::function<void()>& acao,
                        const std::function<void(const std::string&)>& log = nullptr);

}  // namespace pdv
