// The modal edit form of one row (TfrmBasicoCadastro): a page control whose
// first tab "Cadastro" takes the concrete form's editors, bound through
// `Vinculos` to the row of the list's dataset; OK and Cancelar (also Esc);
// Enter moves to the next field.
#pragma once

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>

#include "app/core/cadastros/controle_cadastro.h"
#include "app/ui/form_basico.h"
#include "app/ui/vinculo_campos.h"

namespace pdv {

class TfrmBasicoCadastro : public QDialog, public TfrmBasico {
  public:
    // `registro` is the dataset of the list form (dtsRegistro's dataset).
    TfrmBasicoCadastro(TDataSet& registro, QWidget* owner = nullptr, IMensagens& mensagens = Mensagens());
    ~TfrmBasicoCadastro() override;

    TControleCadastro& Controle() { return controle_; }
    bool IsNovoCadastro() const { return controle_.IsNovoCadastro(); }

    QTabWidget* pgcCadastro;
    QWidget* tabCadastro;  // the first tab, "Cadastro"
    QPushButton* btnRegistroSalvar;
    QPushButton* btnRegistroCancelar;
    TVinculoCampos* Vinculos;

    void accept() override;  // OK
    void reject() override;  // Cancelar

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void AtualizarOk();

    TControleCadastro controle_;
    QString legendaBase_;
    bool legendaLida_ = false;
    int observador_ = 0;
};

}  // namespace pdv
