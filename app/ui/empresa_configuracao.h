// The terminal configuration form (TfrmEmpresaConfiguracao, "Configuração do
// Caixa"): the seven tabs over the terminal's TB_CONFIGURACAO row.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/core/cadastros/controle_empresa_configuracao.h"
#include "app/ui/form_basico_cadastro.h"

namespace pdv {

namespace detalhe {
struct TComControleConfiguracao {
    explicit TComControleConfiguracao(TControleEmpresaConfiguracao::TServicos s) : FControle(std::move(s)) {}
    TControleEmpresaConfiguracao FControle;
};
}  // namespace detalhe

class TfrmEmpresaConfiguracao : private detalhe::TComControleConfiguracao, public TfrmBasicoCadastro {
  public:
    // The fiscal data module's certificate facade and printer, and the CUPS
    // queues.
    static TControleEmpresaConfiguracao::TServicos ServicosDoSistema();

    explicit TfrmEmpresaConfiguracao(QWidget* owner = nullptr, IMensagens& mensagens = Mensagens(),
                                     TControleEmpresaConfiguracao::TServicos servicos = ServicosDoSistema());

    TControleEmpresaConfiguracao& Configuracao() { return FControle; }

    QWidget *tabGeral, *tabSAT, *tabNFCe, *tabTEF, *tabImpressao, *tabEmail, *tabConexao;
    QPushButton *btnLogo, *btnCertificado;
    QLineEdit *edtCertificado, *edtCertValidade, *edtCertTitular, *edtCertCNPJ;
    QComboBox *cbxImpressora, *cbxModelo, *cbxPorta, *cbxVelocidade, *cbxPagina, *cbxTEF, *cbxModeloSAT;
    QWidget *chkUmaLinha, *grpFormato;
    // The secrets' editors, masked.
    std::vector<QLineEdit*> edtSegredos;

    // Whether the tab is among the page control's (hidden tabs are taken out).
    bool AbaVisivel(QWidget* aba) const;

    void accept() override;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void AplicarRegras();
};

}  // namespace pdv
