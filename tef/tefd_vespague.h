// The TEF client of the V&SPague service: one TCP connection to the
// service program, request and answer frames, and the data-collection
// dialogue in which the service asks the operator for values, options and
// confirmations through OnExibeMenu, OnObtemCampo and the component's
// messages. Texts of the application are UTF-8; frames are Windows-1252.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cliente_tcp.h"
#include "tef/tefd_class.h"
#include "tef/tefd_resp_vespague.h"
#include "tef/tefd_vespague_cmd.h"

namespace pdv {

// Titulo, Opcoes, Memo (extra lines), ItemSelecionado: the chosen index, or
// negative to cancel.
using TVIVaTEFDVeSPagueExibeMenu =
    std::function<void(const std::string& Titulo, const std::vector<std::string>& Opcoes,
                       const std::vector<std::string>& Memo, int& ItemSelecionado)>;
// Titulo, Mascara, Tipo, Resposta, Digitado (false: cancelled).
using TVIVaTEFDVeSPagueObtemCampo = std::function<void(const std::string& Titulo, const std::string& Mascara,
                                                       char Tipo, std::string& Resposta, bool& Digitado)>;

class TVIVaTEFDVeSPague : public TVIVaTEFDClass {
  public:
    explicit TVIVaTEFDVeSPague(TVIVaComponent* AOwner);
    ~TVIVaTEFDVeSPague() override;

    std::string Aplicacao;
    std::string AplicacaoVersao;
    // Its parameters, split at blanks (service address and port).
    std::string GPExeParams;
    // Default: this machine's name.
    std::string EnderecoIP;
    std::string Porta = "60906";
    bool TemPendencias = false;
    std::string TransacaoADM;
    std::string TransacaoCRT = "Cartao Vender";
    std::string TransacaoCHQ = "Cheque Consultar";
    std::string TransacaoCNC = "Administracao Cancelar";
    std::string TransacaoOpcao;
    // Configurable, but no operation sends it.
    std::string TransacaoReImpressao = "Administracao Reimprimir";
    std::string TransacaoPendente = "Administracao Pendente";
    TVIVaTEFDVeSPagueExibeMenu OnExibeMenu;
    TVIVaTEFDVeSPagueObtemCampo OnObtemCampo;

    // ms of one receive slice; below 100 is refused (unless unchanged).
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int valor);
    TClienteTCP* Socket() const { return FSocket.get(); }
    TVIVaTEFDVeSPagueCmd& ReqVS() { return FReqVS; }
    TVIVaTEFDVeSPagueCmd& RespVS() { return FRespVS; }
    const std::string& Terminador() const { return FTerminador; }

    void DefinirNumVias(int Value) override;
    void FinalizarRequisicao() override;
    void ProcessarResposta() override;
    bool ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, const Currency& Valor) override;
    void Inicializar() override;
    void DesInicializar() override;
    void AtivarGP() override;
    void VerificaAtivo() override;
    void VerificarTransacoesPendentesClass(bool aVerificarCupom) override;
    void ATV() override;
    bool ADM() override;
    bool CRT(const Currency& Valor, const std::string& IndiceFPG_ECF,
             const std::string& DocumentoVinculado = "", int Moeda = 0) override;
    bool CHQ(const Currency& Valor, const std::string& IndiceFPG_ECF,
             const std::string& DocumentoVinculado = "", const std::string& CMC7 = "", char TipoPessoa = ' ',
             const std::string& DocumentoPessoa = "", TDateTime DataCheque = TDateTime(),
             const std::string& Banco = "", const std::string& Agencia = "",
             const std::string& AgenciaDC = "", const std::string& Conta = "",
             const std::string& ContaDC = "", const std::string& Cheque = "",
             const std::string& ChequeDC = "", const std::string& Compensacao = "") override;
    using TVIVaTEFDClass::CNC;
    using TVIVaTEFDClass::CNF;
    using TVIVaTEFDClass::NCN;
    bool CNC(std::string Rede, std::string NSU, TDateTime DataHoraTransacao, Currency Valor) override;
    void CNF(std::string Rede, std::string NSU, std::string Finalizacao,
             std::string DocumentoVinculado = "") override;
    void NCN(std::string Rede, std::string NSU, std::string Finalizacao, Currency Valor = Currency(),
             std::string DocumentoVinculado = "") override;

    // One request, one answer (with the resend on return 2, the interruption
    // and the bounded wait).
    void TrocarMensagem();
    void VerificarRetorno(int Retorno);
    void IniciarSessao();
    void FinalizarSessao();
    void FinalizarDesfazimento();
    void DesfazerTransacaoPendente(const std::string& NSU, const Currency& Valor);

  private:
    int AbrirSocket();
    int FecharSocket();
    void TransmitirFrame();
    void Interromper();
    int ExecutarTransacao(const std::string& Transacao, const std::string& Header,
                          const std::string& LinhaExtra, std::string DocumentoVinculado,
                          const Currency& Valor);
    int LerRespostaTransacao();
    void ExecutarColeta();
    // FinalizarSessao until the service answers 1, under the base's retry rule.
    void RepetirFinalizarSessao();
    void AdotarSequenciaMenor();
    bool ChamarCRT(const std::string& Transacao, const std::string& Header, const Currency& Valor,
                   const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado);
    void EnviarFinalizacao(const std::string& Finalizacao, int Retorno);
    TVIVaTEFDRespVeSPague& RespVeSPague();
    // "\r\n"-joined lines: the action, address, port and the error.
    std::string TextoErro(const std::string& acao, int codigo) const;
    std::string FrameParaLog(const TVIVaTEFDVeSPagueCmd& frame) const;

    bool FCancelandoTransacao = false;
    std::string FTerminador;
    int FTimeOut = 1000;
    std::unique_ptr<TClienteTCP> FSocket;
    TVIVaTEFDVeSPagueCmd FReqVS;
    TVIVaTEFDVeSPagueCmd FRespVS;
};

}  // namespace pdv
