// The TEF component: the one object through which the application takes
// card and cheque payments. It owns one client per payment manager, selects
// the current one, forwards the operations to it, keeps the approved but
// unconfirmed responses of the sale and drives the printing of their
// receipts and the closing of the sale through events in a fiscal printer's
// terms, which the application answers.
#pragma once

#include <string>
#include <vector>

#include "platform/componente.h"
#include "platform/fixed.h"
#include "tef/tefd_class.h"
#include "tef/tefd_dono.h"
#include "tef/tefd_eventos.h"
#include "tef/tefd_identificacao.h"
#include "tef/tefd_respostas_pendentes.h"

namespace pdv {

// One entry of the list that AgruparRespostasPendentes works on and that both passes of receipt
// printing take. The entry holds only the payment form index, the order and the sum, not the
// responses themselves, so the printing code still has to go to the pending responses for the
// receipt texts.
struct TVIVaTEFDGrupoRespostasPendentes {
    std::string IndiceFPG_ECF;
    // Decides the kind of document for the group when receipts are printed by group: an order of
    // 998 still goes to a linked coupon, while 999 or more goes to the management report. It is
    // therefore more than a sort key, and renumbering orders can change where a receipt comes out.
    int OrdemPagamento = 0;
    Currency Total;
};
using TVIVaTEFDArrayGrupoRespostasPendentes = std::vector<TVIVaTEFDGrupoRespostasPendentes>;

// Plays two roles. To the application it is a component with settings, events and operations;
// through IVIVaTEFDDono it offers the overridden members to code that knows only that interface. A
// member without override, such as ConfirmarTransacoesPendentes, ECFSubtotaliza or NumVias, can be
// reached only through this class, so code that holds just the interface can't use it until it is
// declared there too.
class TVIVaTEFD : public TVIVaComponent, public IVIVaTEFDDono {
  public:
    explicit TVIVaTEFD(TVIVaComponent* AOwner = nullptr);
    ~TVIVaTEFD() override;

    // Events. OnExibeMsg, OnComandaECF, OnComandaECFAbreVinculado,
    // OnComandaECFImprimeVia and OnInfoECF are required by Inicializar
    // (OnAguardaResp too for gpCliSiTef).
    TVIVaTEFDExibeMsg OnExibeMsg;
    TVIVaTEFDComandaECF OnComandaECF;
    TVIVaTEFDComandaECFAbreVinculado OnComandaECFAbreVinculado;
    TVIVaTEFDComandaECFImprimeVia OnComandaECFImprimeVia;
    TVIVaTEFDObterInfoECF OnInfoECF;
    TVIVaTEFDAguardaRespEvent OnAguardaResp;
    // Assigning this event is itself a setting: SubtotalizaProgramado reports whether a handler is
    // present, and it looks at the member on each call. Setting or clearing the handler thus
    // changes that answer at once.
    TVIVaTEFDComandaECFSubtotaliza OnComandaECFSubtotaliza;
    TVIVaTEFDComandaECFPagamento OnComandaECFPagamento;
    TVIVaTEFDAntesFinalizarReq OnAntesFinalizarRequisicao;
    TVIVaTEFDProcessarTransacoesPendentes OnDepoisConfirmarTransacoes;
    TVIVaTEFDProcessarTransacoesPendentes OnDepoisCancelarTransacoes;
    TVIVaTEFDAntesCancelarTransacao OnAntesCancelarTransacao;
    TVIVaTEFDMudaEstadoReq OnMudaEstadoReq;
    TVIVaTEFDMudaEstadoResp OnMudaEstadoResp;
    TVIVaTEFDBloqueiaMouseTeclado OnBloqueiaMouseTeclado;
    TVIVaTEFDExecutaAcao OnLimpaTeclado;
    TVIVaTEFDExecutaAcao OnRestauraFocoAplicacao;
    TVIVaTEFDGravarLog OnGravarLog;
    // Runs the application's pending events in every wait.
    TVIVaTEFDProcessarMensagens ProcessarMensagens;

    // Settings.
    TVIVaTEFDIdentificacao& Identificacao() { return FIdentificacao; }
    // Same name as the overload above, but read-only. A non-const TVIVaTEFD picks the other one
    // and may edit the identification in place, while the interface's const method leads here, so
    // its users can read the data and not change it.
    const TVIVaTEFDIdentificacao& Identificacao() const override { return FIdentificacao; }
    bool MultiplosCartoes() const override { return FMultiplosCartoes; }
    void SetMultiplosCartoes(bool valor);
    int NumeroMaximoCartoes() const override { return FNumeroMaximoCartoes; }
    void SetNumeroMaximoCartoes(int valor);
    // Kept on the component only: each client has its own AutoAtivarGP.
    bool AutoAtivarGP = true;
    bool ExibirMsgAutenticacao = true;
    bool AutoEfetuarPagamento() const override { return FAutoEfetuarPagamento; }
    void SetAutoEfetuarPagamento(bool valor);
    bool AutoFinalizarCupom() const override { return FAutoFinalizarCupom; }
    void SetAutoFinalizarCupom(bool valor);
    int NumVias() const { return FNumVias; }
    void SetNumVias(int valor);
    bool ImprimirViaClienteReduzida() const override { return FImprimirViaClienteReduzida; }
    void SetImprimirViaClienteReduzida(bool valor) { FImprimirViaClienteReduzida = valor; }
    int EsperaSTS() const { return FEsperaSTS; }
    // The new value is also passed on to the clients, so writing FEsperaSTS directly would change
    // what the getter answers and leave the clients waiting by the old figure.
    void SetEsperaSTS(int valor);
    // Seconds a response wait goes on before the operator is asked whether
    // to keep waiting (passed on like EsperaSTS).
    int EsperaMaximaResposta() const { return FEsperaMaximaResposta; }
    void SetEsperaMaximaResposta(int valor);
    int EsperaSleep() const override { return FEsperaSleep; }
    void SetEsperaSleep(int valor);
    int EsperaMinimaMensagemFinal = 5;
    // PathApp + "TEF" while empty.
    std::string PathBackup() override;
    // An empty string is a valid value: it brings back the default folder. The getter returns a
    // string by value because that default is derived and is not the text stored in FPathBackup.
    void SetPathBackup(const std::string& valor);
    const std::string& ArqLOG() const { return FArqLOG; }
    void SetArqLOG(const std::string& valor);
    bool CHQEmGerencial() const override { return FCHQEmGerencial; }
    void SetCHQEmGerencial(bool valor) { FCHQEmGerencial = valor; }
    Currency TrocoMaximo() const override { return FTrocoMaximo; }
    void SetTrocoMaximo(const Currency& valor) { FTrocoMaximo = valor; }
    bool SuportaSaque() const override { return FSuportaSaque; }
    void SetSuportaSaque(bool valor) { FSuportaSaque = valor; }
    bool SuportaDesconto() const override { return FSuportaDesconto; }
    void SetSuportaDesconto(bool valor) { FSuportaDesconto = valor; }
    bool SuportaReajusteValor() const override { return FSuportaReajusteValor; }
    void SetSuportaReajusteValor(bool valor) { FSuportaReajusteValor = valor; }
    bool SuportaNSUEstendido() const override { return FSuportaNSUEstendido; }
    void SetSuportaNSUEstendido(bool valor) { FSuportaNSUEstendido = valor; }
    bool ConfirmarAntesDosComprovantes() const override { return FConfirmarAntesDosComprovantes; }
    void SetConfirmarAntesDosComprovantes(bool valor) { FConfirmarAntesDosComprovantes = valor; }
    static constexpr const char* About = "VIVaTEFD Ver: 4.3.9";

    // The clients, one per manager (in their creation order).
    TVIVaTEFDClass* TEFDial() const { return FTEFDial; }
    TVIVaTEFDClass* TEFAuttar() const { return FTEFAuttar; }
    TVIVaTEFDClass* TEFDisc() const { return FTEFDisc; }
    TVIVaTEFDClass* TEFHiper() const { return FTEFHiper; }
    TVIVaTEFDClass* TEFCliSiTef() const { return FTEFCliSiTef; }
    TVIVaTEFDClass* TEFVeSPague() const { return FTEFVeSPague; }
    TVIVaTEFDClass* TEFGPU() const { return FTEFGPU; }
    TVIVaTEFDClass* TEFBanese() const { return FTEFBanese; }
    TVIVaTEFDClass* TEFGood() const { return FTEFGood; }
    TVIVaTEFDClass* TEFFoxWin() const { return FTEFFoxWin; }
    TVIVaTEFDClass* TEFCliDTEF() const { return FTEFCliDTEF; }
    TVIVaTEFDClass* TEFPetrocard() const { return FTEFPetrocard; }
    TVIVaTEFDClass* TEFCrediShop() const { return FTEFCrediShop; }
    TVIVaTEFDClass* TEFTicketCar() const { return FTEFTicketCar; }
    TVIVaTEFDClass* TEFConvCard() const { return FTEFConvCard; }
    // The list itself can't be changed through this reference, but its pointers lead to modifiable
    // clients, so a caller can walk over them and change their settings one by one.
    const std::vector<TVIVaTEFDClass*>& Clientes() const { return FClientes; }
    // The client of a manager type (none for gpNenhum).
    TVIVaTEFDClass* Cliente(TVIVaTEFDTipo tipo) const;

    // State.
    TVIVaTEFDTipo GPAtual() const override { return FGPAtual; }
    // Changes which client TEF, Req, Resp and AguardandoResposta answer for. A reference obtained
    // from them earlier keeps pointing at the previous client's objects, so fetch it again after a
    // switch.
    void SetGPAtual(TVIVaTEFDTipo valor) override;
    // Dereferences FTEFClass without a test, as do Req, Resp and AguardandoResposta, so a client
    // must be selected before any of them is called. The member's initial value is null.
    TVIVaTEFDClass& TEF() const { return *FTEFClass; }
    // Hands out the component's own list, not a copy, so what a caller adds or removes is seen at
    // once by everyone else. There is one list for the component and not one per client, so the
    // responses of a sale paid through two managers stand together in it.
    TVIVaTEFDRespostasPendentes& RespostasPendentes() override { return FRespostasPendentes; }
    TVIVaTEFDReq& Req() const { return FTEFClass->Req(); }
    TVIVaTEFDResp& Resp() const { return FTEFClass->Resp(); }
    // The current client's file names and program when it is a file-exchange
    // client, empty otherwise.
    std::string ArqReq() const;
    std::string ArqTemp() const;
    std::string ArqResp() const override;
    bool SubtotalizaProgramado() const override { return bool(OnComandaECFSubtotaliza); }
    std::string ArqSTS() const;
    std::string GPExeName() const;
    // Speaks for the current client only; the other clients are not asked. Code that needs to know
    // about all of them has to go through Clientes.
    bool AguardandoResposta() const { return FTEFClass->AguardandoResposta(); }
    bool TecladoBloqueado() const override { return FTecladoBloqueado; }
    TVIVaTEFDReqEstado EstadoReq() const { return FEstadoReq; }
    void SetEstadoReq(TVIVaTEFDReqEstado valor) override;
    TVIVaTEFDRespEstado EstadoResp() const { return FEstadoResp; }
    void SetEstadoResp(TVIVaTEFDRespEstado valor) override;

    // Operations. A GP other than gpNenhum first selects that manager.
    void Inicializar(TVIVaTEFDTipo GP = TVIVaTEFDTipo::gpNenhum);
    // As with the other operations that take a GP, leaving it out means the current manager.
    // Passing one has a lasting effect: the selection stays changed for the calls that follow,
    // including those to TEF, Req and Resp.
    void DesInicializar(TVIVaTEFDTipo GP = TVIVaTEFDTipo::gpNenhum);
    bool Inicializado(TVIVaTEFDTipo GP = TVIVaTEFDTipo::gpNenhum);
    void AtivarGP(TVIVaTEFDTipo GP = TVIVaTEFDTipo::gpNenhum);
    void ATV(TVIVaTEFDTipo GP = TVIVaTEFDTipo::gpNenhum);
    bool ADM(TVIVaTEFDTipo GP = TVIVaTEFDTipo::gpNenhum);
    bool CRT(const Currency& Valor, const std::string& IndiceFPG_ECF,
             const std::string& DocumentoVinculado = "", int Moeda = 0);
    // Everything after the payment form index is optional, but the arguments are positional: to
    // give the cheque number a caller must also fill in the places before it, using a blank for
    // TipoPessoa, an empty TDateTime for the date and empty strings for what is unknown.
    bool CHQ(const Currency& Valor, const std::string& IndiceFPG_ECF,
             const std::string& DocumentoVinculado = "", const std::string& CMC7 = "", char TipoPessoa = ' ',
             const std::string& DocumentoPessoa = "", TDateTime DataCheque = TDateTime(),
             const std::string& Banco = "", const std::string& Agencia = "",
             const std::string& AgenciaDC = "", const std::string& Conta = "",
             const std::string& ContaDC = "", const std::string& Cheque = "",
             const std::string& ChequeDC = "", const std::string& Compensacao = "");
    bool CNC(const std::string& Rede, const std::string& NSU, TDateTime DataHoraTransacao,
             const Currency& Valor);
    // Returns nothing, and neither does NCN, unlike ADM, CRT, CHQ, CNC and PRE, so a caller can't
    // read the outcome from a result.
    void CNF(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
             const std::string& DocumentoVinculado = "");
    // The argument after Finalizacao is the value here, whereas in CNF it is the linked document.
    // Take care when turning a call of one into a call of the other.
    void NCN(const std::string& Rede, const std::string& NSU, const std::string& Finalizacao,
             const Currency& Valor = Currency(), const std::string& DocumentoVinculado = "");
    bool PRE(const Currency& Valor, const std::string& DocumentoVinculado = "", int Moeda = 0);

    void CancelarTransacoesPendentes() override;
    void ConfirmarTransacoesPendentes(bool ApagarRespostasPendentes = true);
    void ImprimirTransacoesPendentes() override;
    void FinalizarCupom(bool DesbloquearMouseTecladoNoTermino = true) override;
    // The caller supplies the vector and gets the groups back in it, since the method has no
    // result. The groups are copies of key data, so a list obtained before the pending responses
    // change no longer matches them.
    void AgruparRespostasPendentes(TVIVaTEFDArrayGrupoRespostasPendentes& Grupo);

    char EstadoECF() override;
    std::string InfoECFAsString(TVIVaTEFDInfoECF Operacao);
    // The answer as a number rounded to cents; DefaultValue when empty or
    // unreadable; kInfoECFSemPadrao as the result raises.
    Currency InfoECFAsDouble(TVIVaTEFDInfoECF Operacao, int DefaultValue = kInfoECFSemPadrao) override;
    int ComandarECF(TVIVaTEFDOperacaoECF Operacao) override;
    int ECFSubtotaliza(const Currency& DescAcres);
    int ECFPagamento(const std::string& Indice, const Currency& Valor) override;
    int ECFAbreVinculado(const std::string& COO, const std::string& Indice, const Currency& Valor);
    int ECFImprimeVia(TVIVaTEFDTipoRelatorio TipoRelatorio, int Via,
                      const std::vector<std::string>& ImagemComprovante) override;
    TModalResult DoExibeMsg(TVIVaTEFDOperacaoMensagem Operacao, const std::string& Mensagem,
                            bool ManterTempoMinimo = false) override;
    void BloquearMouseTeclado(bool Bloqueia) override;
    void LimparTeclado();
    void RestaurarFocoAplicacao() override;
    void Aguardar(int ms) override;

    void GravaLog(const std::string& linha);

  protected:
    // This accessor and the four below hand out a reference to the event member itself, so a
    // handler assigned later is seen without any registration. They are protected here to keep
    // them out of the component's own public face.
    const TVIVaTEFDAguardaRespEvent& EventoAguardaResp() const override { return OnAguardaResp; }
    const TVIVaTEFDGravarLog& EventoGravarLog() const override { return OnGravarLog; }
    const TVIVaTEFDAntesFinalizarReq& EventoAntesFinalizarRequisicao() const override {
        return OnAntesFinalizarRequisicao;
    }
    const TVIVaTEFDAntesCancelarTransacao& EventoAntesCancelarTransacao() const override {
        return OnAntesCancelarTransacao;
    }
    const TVIVaTEFDProcessarTransacoesPendentes& EventoDepoisCancelarTransacoes() const override {
        return OnDepoisCancelarTransacoes;
    }
    const TVIVaTEFDProcessarTransacoesPendentes& EventoDepoisConfirmarTransacoes() const override {
        return OnDepoisConfirmarTransacoes;
    }

  private:
    void SelecionarGP(TVIVaTEFDTipo GP);
    void VerificarPendentesVazio(const char* propriedade);
    // Takes the starting instant in monotonic milliseconds, the form in which
    // FTempoInicioMsgOperador and FTempoInicioMsgCliente are kept, where 0 means unset. A wall
    // clock value would not fit, since the two clocks count from different origins.
    void AguardarTempoMinimoDeExibicao(int64_t inicioMs);
    void ChecarRetornoECF(int retorno, const std::string& msgFalha, const std::string& msgNaoTratado);
    // One pass of the receipts: by group in linked coupons (switching to a
    // management report from order 999 on), or all in one management report.
    void ImprimirPassagem(const TVIVaTEFDArrayGrupoRespostasPendentes& grupos, bool gerencial,
                          std::string& msgAutenticacao);
    // Prints one pending response's copies; `aberto` tells whether the
    // document for it was opened already.
    void ImprimirResposta(TVIVaTEFDResp& resp, bool gerencial, int& ordemAberta, bool& relatorioAberto,
                          const TVIVaTEFDGrupoRespostasPendentes* grupo, std::string& msgAutenticacao);
    // Takes the flag by reference, as ImprimirResposta does with its flag and its open order.
    // These variables live in the caller and carry the state of the printer's document from one
    // response to the next.
    void FecharDocumento(bool& relatorioAberto);

    TVIVaTEFDIdentificacao FIdentificacao;
    bool FMultiplosCartoes = false;
    int FNumeroMaximoCartoes = 0;
    bool FAutoEfetuarPagamento = false;
    bool FAutoFinalizarCupom = true;
    int FNumVias = 2;
    bool FImprimirViaClienteReduzida = false;
    int FEsperaSTS = 7;
    // In seconds: by default the operator is asked after two minutes of waiting.
    int FEsperaMaximaResposta = 120;
    int FEsperaSleep = 250;
    std::string FPathBackup;
    std::string FArqLOG;
    bool FCHQEmGerencial = false;
    Currency FTrocoMaximo;
    bool FSuportaSaque = true;
    bool FSuportaDesconto = true;
    bool FSuportaReajusteValor = false;
    bool FSuportaNSUEstendido = false;
    bool FConfirmarAntesDosComprovantes = false;

    // The type and FTEFClass below describe the same selection and have to change together;
    // otherwise GPAtual would name one manager while the operations went to another.
    TVIVaTEFDTipo FGPAtual = TVIVaTEFDTipo::gpNenhum;
    TVIVaTEFDClass* FTEFClass = nullptr;
    TVIVaTEFDRespostasPendentes FRespostasPendentes;
    bool FTecladoBloqueado = false;
    TVIVaTEFDReqEstado FEstadoReq = TVIVaTEFDReqEstado::reqNenhum;
    TVIVaTEFDRespEstado FEstadoResp = TVIVaTEFDRespEstado::respNenhum;
    // Operator and customer messages have separate starting times, so that a new message for one
    // does not restart the count of the other.
    int64_t FTempoInicioMsgOperador = 0;  // monotonic ms, 0 when unset
    int64_t FTempoInicioMsgCliente = 0;

    // Holds plain pointers, so erasing an entry frees no client. The named pointers below give
    // direct access to single clients, and a client added or dropped has to be dealt with in both
    // places as well as in its accessor.
    std::vector<TVIVaTEFDClass*> FClientes;
    TVIVaTEFDClass* FTEFDial = nullptr;
    TVIVaTEFDClass* FTEFAuttar = nullptr;
    TVIVaTEFDClass* FTEFDisc = nullptr;
    TVIVaTEFDClass* FTEFHiper = nullptr;
    TVIVaTEFDClass* FTEFCliSiTef = nullptr;
    TVIVaTEFDClass* FTEFVeSPague = nullptr;
    TVIVaTEFDClass* FTEFGPU = nullptr;
    TVIVaTEFDClass* FTEFBanese = nullptr;
    TVIVaTEFDClass* FTEFGood = nullptr;
    TVIVaTEFDClass* FTEFFoxWin = nullptr;
    TVIVaTEFDClass* FTEFCliDTEF = nullptr;
    TVIVaTEFDClass* FTEFPetrocard = nullptr;
    TVIVaTEFDClass* FTEFCrediShop = nullptr;
    TVIVaTEFDClass* FTEFTicketCar = nullptr;
    TVIVaTEFDClass* FTEFConvCard = nullptr;
};

}  // namespace pdv
