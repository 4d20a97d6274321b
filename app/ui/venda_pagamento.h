// "Fechar Venda": the payment wizard on QWizard, bound to its controller.
// The function keys F1 to F10 pay with the method of their button on any
// page; Esc, "Cancelar" and the window's close button cancel through the
// controller, which refuses while the sale is being issued.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QWizard>
#include <memory>
#include <vector>

#include "app/core/venda/controle_venda.h"
#include "app/core/venda/controle_venda_pagamento.h"
#include "app/core/venda/venda_servicos.h"
#include "app/ui/edit_valor.h"
#include "app/ui/form_basico.h"
#include "app/ui/vinculo_campos.h"

namespace pdv {

class TfrmVendaPagamento : public QWizard {
  public:
    TfrmVendaPagamento(QWidget* owner, TControleVendaPagamento& controle,
                       IMensagens& mensagens = Mensagens());
    ~TfrmVendaPagamento() override;

    // Closes the sale open on the sale screen: true when it was finished.
    static bool IniciarPagamento(QWidget* owner, TClientDataSet& cdsNFe, TClientDataSet& cdsNFePagto,
                                 const TPessoaRecord& cliente, TServicosPagamento servicos,
                                 IMensagens& mensagens = Mensagens(),
                                 IMensagemStatus& status = MensagemStatusAtual());

    // The status panel's text, with one turn of the event loop.
    void SetMensagemStatusNFe(const std::string& mensagem);

    TControleVendaPagamento& Controle() const { return c_; }

    QWizardPage *pageSubTotal, *pageCliente, *pageVendedor, *pageFormasPagamento, *pageFinalizar;
    QLabel *lblValorProdutos, *lblValorDesconto, *lblValorTotal;
    QLineEdit *edtIdPessoa, *edtNome, *edtCnpjCpf, *edtFone, *edtEndereco, *edtNumero, *edtComplemento,
        *edtBairro, *edtCep;
    QComboBox *cbxCidade, *listVendedor;
    QPushButton *btnClientePesquisar, *btnClienteLimpar;
    TEditValor* edtValorPagamento;
    QLineEdit *edtValorTotalPago, *edtValorRestante;
    QTableView* grdPagamentos;
    QWidget* flwpFormasPagamento;
    std::vector<QToolButton*> btnFormasPagamento;
    QListWidget* lstDescricaoTroco;
    QLabel* pnlMensagemStatusNFe;

    // Finish and Cancel (also Esc and the close button) through the controller.
    void accept() override;
    void reject() override;

  protected:
    bool validateCurrentPage() override;

  private:
    void CriarPaginas();
    void CriarBotoesFormasPagamento();
    void PaginaMudou(int id);
    void Valores();
    void LerCabecalho();
    void Focar(TCampoPagamento campo);
    void HabilitarBotoes(bool habilitar);
    void Fechar(TResultadoPagamento resultado);

    TControleVendaPagamento& c_;
    IMensagens& msgs_;
    TfrmBasico basico_;
    std::unique_ptr<TVinculoCampos> vinculo_;
    std::vector<QAbstractButton*> botoesDesabilitados_;
    bool emStatus_ = false;
    bool lendo_ = false;
};

// The sale screen's payment module: the wizard over the open sale's
// datasets and customer, with the modules it calls.
class TPagamentoVendaAssistente : public IPagamentoVenda {
  public:
    explicit TPagamentoVendaAssistente(TServicosPagamento servicos) : FServicos(std::move(servicos)) {}
    bool IniciarPagamento(TControleVenda& venda) override;

  private:
    TServicosPagamento FServicos;
};

}  // namespace pdv
