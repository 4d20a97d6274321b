// The payment wizard's logic ("Fechar Venda"): the amounts of the sale being
// closed, its pages and their checks, the payment-method keys, the payments
// recorded in the sale's datasets (every header post applied at once), the
// change and its breakdown, finishing (issuing the fiscal document, then the
// export into the back-office tables) and cancelling. The Qt wizard binds its
// widgets to it; tests drive it without a screen.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/aplicacao/acao.h"
#include "app/core/aplicacao/mensagem_status.h"
#include "app/core/aplicacao/mensagens.h"
#include "app/core/cadastros/pessoa_record.h"
#include "app/core/dados/client_dataset.h"
#include "app/core/dados/query.h"
#include "app/core/venda/situacao_venda.h"
#include "app/core/venda/status_venda.h"
#include "app/core/venda/venda_pagamento_servicos.h"
#include "printing/troco.h"

namespace pdv {

class EVendaPagamento : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The wizard's pages, in their order.
enum class TPaginaPagamento { pageSubTotal, pageCliente, pageVendedor, pageFormasPagamento, pageFinalizar };

// The fields the wizard focuses after a refused step.
enum class TCampoPagamento { edtValorPagamento, listVendedor, cbxCidade, edtCnpjCpf };

// How the wizard ended.
enum class TResultadoPagamento { Aberto, OK, Cancelado };

class TControleVendaPagamento : public IStatusVenda {
  public:
    // The sale screen's header and its payments (a nested detail with the
    // aggregate VlrTotalPago); needs the connection data module.
    TControleVendaPagamento(TClientDataSet& cdsNFe, TClientDataSet& cdsNFePagto, TServicosPagamento servicos,
                            IMensagens& mensagens = Mensagens(),
                            IMensagemStatus& status = MensagemStatusAtual());
    ~TControleVendaPagamento() override;
    TControleVendaPagamento(const TControleVendaPagamento&) = delete;
    TControleVendaPagamento& operator=(const TControleVendaPagamento&) = delete;

    // Closes the open sale: the sale screen's customer (when its id is above
    // 0) copied into the header, the wizard made and shown by `exibir`
    // (modal) while the process-wide reference names it and the fiscal and
    // TEF modules write into its status line; true when it ended with OK
    // (the sale was finished).
    static bool IniciarPagamento(TClientDataSet& cdsNFe, TClientDataSet& cdsNFePagto,
                                 const TPessoaRecord& cliente, TServicosPagamento servicos,
                                 const std::function<void(TControleVendaPagamento&)>& exibir,
                                 IMensagens& mensagens = Mensagens(),
                                 IMensagemStatus& status = MensagemStatusAtual());

    TClientDataSet& cdsNFe;
    TClientDataSet& cdsNFePagto;
    // Every payment method, ordered by TIPO and ID; the cities by name; the
    // back-office's active sellers by name.
    TQuery cdsFormasPagto;
    TQuery cdsCidades;
    TQuery listVendedor;
    TVIVaTroco VIVaTroco1;
    // One action per method button: shortcut F<n>, caption "F<n> - " +
    // DESCRICAO, the method's id.
    struct TAcaoFormaPagamento {
        std::unique_ptr<TAcao> Acao;
        int Tag = 0;
    };
    const std::vector<TAcaoFormaPagamento>& actFormaPagamento() const { return FAcoes; }

    // The framework's creation step is the view's; then the method buttons,
    // an empty status, the amount fields.
    void FormCreate();
    void CriarBotoesFormasPagamento();

    // The amounts of the sale.
    Currency ValorTotalNF() const;
    Currency ValorAcrescimo() const { return Currency(); }
    Currency ValorDesconto() const { return Currency(); }
    Currency ValorLiquido() const { return ValorTotalNF() + ValorAcrescimo() - ValorDesconto(); }
    Currency ValorPago() const;
    Currency ValorRestante() const { return ValorTotalNF() + ValorAcrescimo() - ValorPago(); }
    Currency ValorTroco() const { return ValorPago() - ValorLiquido(); }

    // edtValorPagamento (the view writes what is typed), edtValorTotalPago,
    // edtValorRestante.
    Currency edtValorPagamento;
    Currency edtValorTotalPago() const { return FTotalPago; }
    Currency edtValorRestante() const { return FRestante; }
    // The change breakdown shown in lstDescricaoTroco.
    const std::vector<std::string>& lstDescricaoTroco() const { return FDescricaoTroco; }
    // The bottom status panel.
    const std::string& MensagemStatusNFe() const { return FMensagemStatus; }

    TPaginaPagamento Pagina() const { return FPagina; }
    // The view moved to `pagina` (Back, or Next after its check).
    void EntrarPagina(TPaginaPagamento pagina);
    // The check of leaving the current page forward; false (or an error)
    // keeps it.
    bool PodeAvancar();

    // A method button or key; runs inside the view's action guard.
    void AdicionarPagamento(int tag);
    void Finalizar();
    // "Cancelar", Esc and the window's close button.
    void Cancelar();
    // The customer page's buttons.
    void PesquisarCliente();
    void LimparCliente();
    // The city chosen in the customer page's look-up: code, name and state.
    void SelecionarCidade(int codIbge);

    // Sets the status panel's text; the view lets the event loop run once.
    void SetMensagemStatusNFe(const std::string& mensagem) override;

    // Finishing or a TEF transaction is running: the buttons, keys and Esc
    // wait for it.
    bool Ocupado() const { return FOcupado; }
    TResultadoPagamento Resultado() const { return FResultado; }
    // Whether the Finish page's buttons are enabled.
    bool BotoesHabilitados() const { return FBotoesHabilitados; }

    // The view's notifications: amounts or the breakdown changed; the status
    // text changed; focus a field; enable or disable the window (a TEF
    // transaction); show a page; close with the result; the buttons'
    // enabled state changed; the header changed (the bound editors read it).
    std::function<void()> OnValores;
    std::function<void(const std::string&)> OnMensagemStatus;
    std::function<void(TCampoPagamento)> OnFoco;
    std::function<void(bool)> OnHabilitarJanela;
    std::function<void(TPaginaPagamento)> OnPagina;
    std::function<void(TResultadoPagamento)> OnFechar;
    std::function<void(bool)> OnBotoes;
    std::function<void()> OnCabecalho;

  private:
    int Serie() const;
    int Numero() const;
    std::optional<TSituacaoVenda> SituacaoGravada() const;
    void Foco(TCampoPagamento campo);
    void PostarCabecalho();
    void GravarPagamento(const TFormaPagamentoRecord& forma, const Currency& valor);
    void PagamentoTEF(const TFormaPagamentoRecord& forma);
    void AtualizarTroco();
    void Valores();
    bool PodeCancelar();
    void ExcluirPagamentos();
    void Fechar(TResultadoPagamento resultado);
    void HabilitarBotoes(bool habilitar);
    // Makes this wizard the status sink of the services' modules, or takes
    // it back.
    void RegistrarStatusVenda(bool registrar);

    TdtmConnection& FDtm;
    TServicosPagamento FServicos;
    IMensagens& FMensagens;
    IMensagemStatus& FStatus;
    std::vector<TAcaoFormaPagamento> FAcoes;
    TPaginaPagamento FPagina = TPaginaPagamento::pageSubTotal;
    Currency FTotalPago, FRestante;
    std::vector<std::string> FDescricaoTroco;
    std::string FMensagemStatus;
    bool FOcupado = false;
    bool FBotoesHabilitados = true;
    bool FStatusRegistrado = false;
    TResultadoPagamento FResultado = TResultadoPagamento::Aberto;
};

// The payment wizard shown now (set while IniciarPagamento runs); null
// otherwise.
TControleVendaPagamento* VendaPagamentoEmExibicao();

}  // namespace pdv
