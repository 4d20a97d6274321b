// The TEF data module: it owns the TEF component, sets it up from the
// terminal's configuration row and answers all of its events. The checkout
// has no fiscal printer, so the module plays one towards the component: it
// reports a simulated state, accepts every printer command and collects the
// voucher lines, which ImprimirTEF prints through the fiscal module's
// management printing. The sale screen, the payment wizard and issuing reach
// it through their interfaces.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/aplicacao/config_ini.h"
#include "app/core/aplicacao/mensagens.h"
#include "app/core/dados/conexao.h"
#include "app/core/fiscal/tef_nota_eletronica.h"
#include "app/core/tef/estado_ecf_simulado.h"
#include "app/core/tef/tef_dialogos.h"
#include "app/core/venda/venda_pagamento_servicos.h"
#include "app/core/venda/venda_servicos.h"
#include "tef/tefd.h"

namespace pdv {

class TdtmTef : public ITefVenda, public ITefPagamento, public ITefNotaEletronica {
  public:
    // The state at creation: tpsVenda while a sale of this register is still
    // open, else tpsLivre. The component's events are assigned here.
    TdtmTef(TConexao& conexao, TConfigIni& config);
    ~TdtmTef() override;
    TdtmTef(const TdtmTef&) = delete;
    TdtmTef& operator=(const TdtmTef&) = delete;

    TVIVaTEFD VIVaTEFD1;

    // What the module works with besides the database, given at start-up
    // (not owned): the message boxes (the process-wide ones when not
    // given), the menu and field dialogs (none: every one is cancelled).
    void DefinirMensagens(IMensagens* mensagens) { FMensagens = mensagens; }
    void DefinirDialogos(ITEFDialogos* dialogos) { FDialogos = dialogos; }
    // The payment wizard's status line while it is shown (not owned; null
    // when none): the operator messages go there instead of the TEF window.
    void DefinirStatusVenda(IStatusVenda* status) override { FStatusVenda = status; }
    // The fiscal module's management printing; raises on printer failures.
    std::function<void(const std::vector<std::string>& linhas)> ImprimirGerencial;
    // The MF-e card payments' fiscal answers of a sale; nothing while unset.
    std::function<void(int serie, int numero)> EnviarRespostaFiscalCupom;
    // Runs the pending window events once (the windows repaint during the
    // component's waits); nothing while unset.
    std::function<void()> ProcessarMensagens;

    // Subtotal told to the component; nothing sets it.
    Currency ValorSubTotalVenda;
    // The collected voucher lines, until ImprimirTEF prints them.
    std::vector<std::string>& ViasTEF() { return FViasTEF; }
    TEstadoEcfSimulado EstadoSimuladoEcf() override { return FEstadoSimuladoEcf; }
    void SetEstadoSimuladoEcf(TEstadoEcfSimulado estado) override { FEstadoSimuladoEcf = estado; }
    TVIVaTEFDTipo ModeloTEF() override { return FModeloTEF; }

    // Sets the component up from the terminal's row and starts the
    // configured client; failures propagate.
    void ConfigurarTEF() override;
    // Prints the pending transactions' vouchers (which confirms them) and the
    // collected lines; the lines stay when printing fails. The message
    // window is closed in every case.
    void ImprimirTEF() override;
    // PathApp + "LOG/", created when missing.
    static std::string GetDirLog();

    // The operations that wait for the payment manager or print its
    // vouchers: while one runs the program's windows take no input (see
    // ITEFAguardar::BloquearEntrada).
    bool ADM(TVIVaTEFDTipo tipo) override;
    bool CRT(const Currency& valor, const std::string& indiceFPG, const std::string& documentoVinculado,
             int moeda) override;
    void CancelarTransacoesPendentes() override;
    void MFE_EnviarRespostaFiscalCupom(int serie, int numero) override {
        if (EnviarRespostaFiscalCupom) EnviarRespostaFiscalCupom(serie, numero);
    }

    // The component's events. None raises into the component.
    void VIVaTEFD1AguardaResp(const std::string& arquivo, int segundos, bool& interromper);
    void VIVaTEFD1ExibeMsg(TVIVaTEFDOperacaoMensagem operacao, const std::string& mensagem,
                           TModalResult& resultado);
    void VIVaTEFD1ComandaECF(TVIVaTEFDOperacaoECF operacao, TVIVaTEFDResp& resp, int& retorno);
    void VIVaTEFD1ComandaECFSubtotaliza(const Currency& descAcre, int& retorno);
    void VIVaTEFD1ComandaECFAbreVinculado(const std::string& coo, const std::string& indice,
                                          const Currency& valor, int& retorno);
    void VIVaTEFD1ComandaECFImprimeVia(TVIVaTEFDTipoRelatorio tipo, int via,
                                       const std::vector<std::string>& linhas, int& retorno);
    void VIVaTEFD1InfoECF(TVIVaTEFDInfoECF operacao, std::string& retorno);
    void VIVaTEFD1CliSiTefExibeMenu(const std::string& titulo, const std::vector<std::string>& opcoes,
                                    int& item, bool& voltarMenu);
    void VIVaTEFD1CliSiTefObtemCampo(const std::string& titulo, int tamanhoMinimo, int tamanhoMaximo,
                                     int tipoCampo, TVIVaTEFDCliSiTefOperacaoCampo operacao,
                                     std::string& resposta, bool& digitado, bool& voltarMenu);

  protected:
    // Appends one voucher copy to ViasTEF (a seam for the failure tests).
    virtual void ColetarVia(const std::vector<std::string>& linhas);

  private:
    IMensagens& Msgs() const { return FMensagens ? *FMensagens : Mensagens(); }
    void Processar() const {
        if (ProcessarMensagens) ProcessarMensagens();
    }
    // Closes the TEF message window and clears the wizard's status text.
    void FecharMensagens();
    void MensagemOperador(const std::string& texto);
    void DefinirArquivosClientes();
    // Input stays blocked while the component asks for it or one of the
    // operations above runs; once free again, the keystrokes typed in the
    // meantime are dropped and the focus goes back where it was.
    void AtualizarBloqueio();
    class TOperacao;

    TConexao& FConexao;
    TConfigIni& FConfig;
    IMensagens* FMensagens = nullptr;
    ITEFDialogos* FDialogos = nullptr;
    IStatusVenda* FStatusVenda = nullptr;
    std::vector<std::string> FViasTEF;
    TEstadoEcfSimulado FEstadoSimuladoEcf = TEstadoEcfSimulado::tpsLivre;
    TVIVaTEFDTipo FModeloTEF = TVIVaTEFDTipo::gpNenhum;
    // A response wait that went on long enough to be shown with its Esc
    // hint; whether this module opened the window for it.
    int64_t FInicioEspera = 0;
    bool FEsperaExibida = false;
    bool FEsperaAbriuJanela = false;
    bool FBloqueioPedido = false;
    int FOperacoes = 0;
    bool FEntradaBloqueada = false;
};

// The process-wide instance while it exists.
extern TdtmTef* dtmTef;

}  // namespace pdv
