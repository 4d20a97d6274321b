// The sale screen (TfrmVendaCadastro, "Venda"): a maximised modal window
// bound to TControleVenda. Its own dialogs (discount, surcharge, searches)
// answer the controller; the other modules come from ModulosVenda(), the
// cash register from the current cash opening unless they bring one.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <map>
#include <memory>
#include <string>

#include "app/core/venda/controle_venda.h"
#include "app/ui/form_basico.h"

namespace pdv {

class TfrmVendaCadastro : public QDialog, public TfrmBasico, public IDialogosVenda {
  public:
    TfrmVendaCadastro(QWidget* owner, const TModulosVenda& modulos, TConfigIni& config = ConfigIni(),
                      IMensagens& mensagens = Mensagens(), IMensagemStatus& status = MensagemStatusAtual());
    ~TfrmVendaCadastro() override;

    // Creates the screen, checks the company and the configuration, takes
    // up an open sale, shows it modally and frees it; a failure before the
    // screen shows reaches the caller.
    static void ShowVenda(QWidget* owner, const TModulosVenda& modulos = ModulosVenda());

    TControleVenda& Controle() { return *controle_; }
    // The QAction of one of the thirteen actions.
    QAction* Acao(const std::string& nome) const;

    QLabel* imgLogo;
    QLabel* lblEmpresaFantasia;
    QLabel* lblEmpresaDadosGerais;
    QLabel* lblCaixaNumero;
    QWidget* pnlProdutoDescricao;
    QLabel* lblProdutoDescricao;
    QWidget* pnlUltimoItem;
    QLabel* lblProdutoCodigo;
    QLabel* lblProdutoQuantidade;
    QLabel* lblProdutoValorUnitario;
    QLabel* lblProdutoValorTotal;
    QLabel* lblSubTotal;
    QWidget* pnlCupom;
    QLabel* lblNFCeNumero;
    QLabel* lblNFCeDataHora;
    QListWidget* gridItens;
    QWidget* pnlDigitacao;
    QLineEdit* edtDigitacao;
    QLabel* lblMensagem;
    QToolButton* btnCaixa;
    QMenu* popMenuCaixa;
    QCheckBox* swVendeOffLine;

    // IDialogosVenda.
    TDescontoAcrescimo ShowDesconto() override;
    TDescontoAcrescimo ShowAcrescimo() override;
    int BuscarProduto(bool consulta) override;
    int BuscarPessoa(bool consulta) override;
    void ShowFatura(int serie, int numero, TResultadoFatura& resultado) override;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void reject() override;

  private:
    void MontarTela();
    void MontarBotoes(QWidget* barra);
    void Mostrar();
    void MostrarGrade();
    void MostrarDigitacao(TAjusteDigitacao ajuste);
    bool TeclaDigitacao(QKeyEvent* k);

    std::unique_ptr<ICaixaVenda> caixa_;  // the screen's own, unless the modules bring one
    std::unique_ptr<TControleVenda> controle_;
    IMensagens& mensagens_;
    std::map<std::string, QAction*> acoes_;
    double escala_ = 1.0;
    bool fechando_ = false;
};

}  // namespace pdv
