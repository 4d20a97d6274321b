// The product register: the list window (TfrmProdutoManutencao, "Manutenção
// de Produtos") and its edit form (TfrmProdutoCadastro, "Cadastro de
// Produtos") with the ICMS, PIS and Cofins tabs and the code searches.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "app/core/cadastros/controle_produto.h"
#include "app/ui/form_basico_cadastro.h"
#include "app/ui/form_basico_manutencao.h"

namespace pdv {

class TfrmProdutoManutencao : public TfrmBasicoManutencao {
  public:
    explicit TfrmProdutoManutencao(QWidget* parent = nullptr, IMensagens& mensagens = Mensagens());
    TControleProdutoManutencao& Controle() const {
        return static_cast<TControleProdutoManutencao&>(TfrmBasicoManutencao::Controle());
    }
};

class TfrmProdutoCadastro : public TfrmBasicoCadastro {
  public:
    TfrmProdutoCadastro(TfrmProdutoManutencao& lista, IMensagens& mensagens = Mensagens());
    ~TfrmProdutoCadastro() override;

    TControleProdutoCadastro& Produto() { return controle_; }

    QLineEdit *edtCodigo, *edtDescricao, *edtValor, *edtGTIN, *edtExTIPI, *edtNCM, *edtCEST, *edtIcms, *edtSN,
        *edtCFOP, *edtPis, *edtCofins;
    QComboBox *cbxUnidade, *cbxOrigem, *cbxCST, *cbxCstPis, *cbxCstCofins;
    QCheckBox *chkAtivo, *chkFracionar;
    QPushButton *btnNCM, *btnCEST, *btnCFOP;

    void accept() override;

  private:
    TfrmProdutoManutencao& lista_;
    TControleProdutoCadastro controle_;
};

}  // namespace pdv
