// The invoicing form (TFrmFatura, "Faturar CFe"): the back-office's orders
// and service orders found by number, customer or dates, one of which the
// open sale takes over. Bound to TControleFatura; its layout and last filter
// values live in QSettings under the key (the registry path on Windows)
// "\Software\Sorvanel\Brivo_PDV\Parametros\Form\FrmFatura".
#pragma once

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <map>
#include <string>

#include "app/core/venda/controle_fatura.h"
#include "app/core/venda/venda_servicos.h"
#include "app/ui/form_basico.h"

namespace pdv {

class TFrmFatura : public QDialog, public TfrmBasico {
  public:
    // Restores the settings and runs today's search on the active tab.
    TFrmFatura(QWidget* owner, TConexao& conexao, IMensagens& mensagens = Mensagens());
    // Saves the settings.
    ~TFrmFatura() override;

    // The form for the sale of that series and number, shown modally; the
    // choice is in `resultado` afterwards, also when the form ended in an
    // error (which reaches the caller).
    static void ShowFatura(QWidget* owner, int serie, int numero, TResultadoFatura& resultado);

    TControleFatura& Controle() { return controle_; }

    // The fields of one tab.
    struct TAbaCampos {
        QWidget* Pagina;
        QLineEdit* edtNumero;
        QLineEdit* edtCliente;
        QCheckBox* chkDe;
        QDateEdit* edtDe;
        QCheckBox* chkAte;
        QDateEdit* edtAte;
        QPushButton* btnLocalizar;
        QCheckBox* chkFaturados;
    };
    QTabWidget* pgcFatura;
    TAbaCampos Pedidos, OS;
    QTableView* grdFatura;
    QLabel* lblRodape;
    QPushButton* btnFaturar;
    QPushButton* btnFechar;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void reject() override;

  private:
    TAbaCampos MontarAba(const char* sufixo, const char* titulo, const char* rotuloNumero,
                         const char* faturados);
    TAbaCampos& Campos(TAbaFatura aba) { return aba == TAbaFatura::Pedidos ? Pedidos : OS; }
    // The widgets into the controller's filters.
    void LerCampos();
    void Executar(const std::function<void()>& f);
    void Escolher();
    void MostrarRodape();
    // Each column's width and visibility, kept by field name (in lower case:
    // the two searches spell some alike columns differently) as the user
    // changes them and applied whenever the grid's columns are made again.
    void AplicarColunas();
    void GuardarColuna(int coluna);
    void Restaurar();
    void Salvar();
    void LiberarGrade();

    TControleFatura controle_;
    IMensagens& mensagens_;
    int observador_ = 0;
    struct TColuna {
        bool Visivel = true;
        int Largura = 0;  // 0: as the grid sizes it
    };
    std::map<std::string, TColuna> colunas_;
    bool aplicandoColunas_ = false;
    QString focoInicial_;
};

}  // namespace pdv
