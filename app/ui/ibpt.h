// The tax-rate register on Qt: the list window (TfrmIBPTManutencao), its
// edit form (TfrmIBPTCadastro) and the update dialog (TfrmIBPTAtualizar)
// that replaces the table with the state's file.
#pragma once

#include <QCloseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <memory>

#include "app/core/cadastros/atualizacao_ibpt.h"
#include "app/core/cadastros/controle_ibpt.h"
#include "app/ui/form_basico_branco.h"
#include "app/ui/form_basico_cadastro.h"
#include "app/ui/form_basico_manutencao.h"

namespace pdv {

class TfrmIBPTManutencao : public TfrmBasicoManutencao {
  public:
    explicit TfrmIBPTManutencao(QWidget* parent = nullptr, IMensagens& mensagens = Mensagens());
    TControleIBPTManutencao& Controle() const {
        return static_cast<TControleIBPTManutencao&>(TfrmBasicoManutencao::Controle());
    }
    QAction* ActAtualizarTabela;
};

class TfrmIBPTCadastro : public TfrmBasicoCadastro {
  public:
    explicit TfrmIBPTCadastro(TfrmIBPTManutencao& lista, IMensagens& mensagens = Mensagens());
    ~TfrmIBPTCadastro() override;
    TControleIBPTCadastro& IBPT() { return controle_; }
    QLineEdit *edtCodigo, *edtExTIPI, *edtNacional, *edtImportado, *edtEstadual, *edtMunicipal, *edtCEST;
    QRadioButton *rbNCM, *rbNBS;
    QPushButton* btnCEST;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    TfrmIBPTManutencao& lista_;
    TControleIBPTCadastro controle_;
};

class TfrmIBPTAtualizar : public TfrmBasicoBranco {
  public:
    explicit TfrmIBPTAtualizar(QWidget* owner = nullptr, IMensagens& mensagens = Mensagens());
    // Shows the dialog modally; true when it closed with OK.
    static bool Atualizar();

    TAtualizacaoIBPT& Importacao() { return importacao_; }
    QTabWidget* pgcAtualizar;
    QWidget *tabGeral, *tabErros;
    QProgressBar* pbAtualizar;
    QListWidget* lstErro;

    void accept() override;  // OK: the import
    void reject() override;  // Cancelar: during the import only the flag

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void MostrarErros();
    TAtualizacaoIBPT importacao_;
    bool importando_ = false;
};

}  // namespace pdv
