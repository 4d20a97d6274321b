// The back-office searches' dialog (TfrmPessoaBusca, TfrmProdutoBusca): a
// filter field over the search's list; Enter in it reads the rows that
// contain the text. The answer is the chosen row's id, or -1.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <string>

#include "app/core/dados/dataset_provider.h"
#include "app/ui/form_basico_busca.h"

namespace pdv {

class TfrmBuscaRetaguarda : public TfrmBasicoBusca {
  public:
    // `campoId`: the list's id field; `consulta` hides OK (look only).
    TfrmBuscaRetaguarda(QWidget* owner, TDataSetProvider& provider, const char* caption, const char* rotulo,
                        std::string campoId, bool consulta);

    QLabel* lblDescricao;
    QLineEdit* edtDescricao;
    QWidget* pnlFiltro;
    // The id of the row chosen with OK; -1 otherwise.
    int Resultado = -1;

    // Shows it modally and gives the answer.
    int Executar();

  protected:
    void accept() override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    std::string campoId_;
};

class TfrmPessoaBusca {
  public:
    static int ShowBusca(QWidget* owner, bool AConsulta);
};

class TfrmProdutoBusca {
  public:
    static int ShowBusca(QWidget* owner, bool AConsulta);
};

}  // namespace pdv
