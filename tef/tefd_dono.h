// What a TEF client uses of the component that owns it: settings, the
// fiscal-printer and message operations, the pending responses and the
// events the client fires itself. TVIVaTEFD implements it; the clients are
// written against it alone.
#pragma once

#include <string>
#include <vector>

#include "platform/fixed.h"
#include "tef/tefd_eventos.h"
#include "tef/tefd_identificacao.h"
#include "tef/tefd_respostas_pendentes.h"
#include "tef/tefd_tipos.h"

namespace pdv {

// The "no default" of InfoECFAsDouble.
inline constexpr int kInfoECFSemPadrao = -98787158;

class IVIVaTEFDDono {
  public:
    virtual ~IVIVaTEFDDono() = default;

    // Settings.
    virtual std::string PathBackup() = 0;
    virtual int EsperaSleep() const = 0;
    virtual bool MultiplosCartoes() const = 0;
    virtual int NumeroMaximoCartoes() const = 0;
    virtual bool AutoEfetuarPagamento() const = 0;
    virtual bool AutoFinalizarCupom() const = 0;
    virtual bool ConfirmarAntesDosComprovantes() const = 0;
    virtual bool ImprimirViaClienteReduzida() const = 0;
    virtual bool CHQEmGerencial() const = 0;
    virtual Currency TrocoMaximo() const = 0;
    virtual bool SuportaSaque() const = 0;
    virtual bool SuportaDesconto() const = 0;
    virtual bool SuportaReajusteValor() const = 0;
    virtual bool SuportaNSUEstendido() const = 0;
    virtual const TVIVaTEFDIdentificacao& Identificacao() const = 0;
    virtual TVIVaTEFDTipo GPAtual() const = 0;
    virtual void SetGPAtual(TVIVaTEFDTipo valor) = 0;
    virtual void SetEstadoReq(TVIVaTEFDReqEstado valor) = 0;
    virtual void SetEstadoResp(TVIVaTEFDRespEstado valor) = 0;
    virtual bool TecladoBloqueado() const = 0;
    // The current client's response file when it is a file-exchange client,
    // empty otherwise.
    virtual std::string ArqResp() const = 0;
    // Whether the application subtotals the coupon itself
    // (OnComandaECFSubtotaliza is assigned).
    virtual bool SubtotalizaProgramado() const { return false; }

    // Operations.
    virtual TModalResult DoExibeMsg(TVIVaTEFDOperacaoMensagem Operacao, const std::string& Mensagem,
                                    bool ManterTempoMinimo = false) = 0;
    virtual int ComandarECF(TVIVaTEFDOperacaoECF Operacao) = 0;
    virtual int ECFPagamento(const std::string& Indice, const Currency& Valor) = 0;
    virtual int ECFImprimeVia(TVIVaTEFDTipoRelatorio TipoRelatorio, int Via,
                              const std::vector<std::string>& ImagemComprovante) = 0;
    virtual char EstadoECF() = 0;
    virtual Currency InfoECFAsDouble(TVIVaTEFDInfoECF Operacao, int DefaultValue = kInfoECFSemPadrao) = 0;
    virtual void FinalizarCupom(bool DesbloquearMouseTecladoNoTermino = true) = 0;
    virtual void ImprimirTransacoesPendentes() = 0;
    virtual void CancelarTransacoesPendentes() = 0;
    virtual void RestaurarFocoAplicacao() = 0;
    virtual void BloquearMouseTeclado(bool Bloqueia) = 0;
    // Sleeps `ms` (the platform clock) and lets the application process its
    // events: the one pause of every polling loop.
    virtual void Aguardar(int ms) = 0;

    virtual TVIVaTEFDRespostasPendentes& RespostasPendentes() = 0;

    // The handlers of the events the clients fire themselves (On...).
    virtual const TVIVaTEFDAguardaRespEvent& EventoAguardaResp() const = 0;
    virtual const TVIVaTEFDGravarLog& EventoGravarLog() const = 0;
    virtual const TVIVaTEFDAntesFinalizarReq& EventoAntesFinalizarRequisicao() const = 0;
    virtual const TVIVaTEFDAntesCancelarTransacao& EventoAntesCancelarTransacao() const = 0;
    virtual const TVIVaTEFDProcessarTransacoesPendentes& EventoDepoisCancelarTransacoes() const = 0;
    virtual const TVIVaTEFDProcessarTransacoesPendentes& EventoDepoisConfirmarTransacoes() const = 0;
};

}  // namespace pdv
