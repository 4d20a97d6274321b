// The voiding dialog on Qt (TfrmNfeInutilizar, "Inutilizar Numeração NF-e"):
// the tab "Inutilização" with the range to void and the tab "Inutilizações
// realizadas" with the voidings stored so far.
#pragma once

#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>

#include "app/core/fiscal/controle_nfe_inutilizar.h"
#include "app/ui/form_basico_branco.h"
#include "app/ui/memo_linha.h"

namespace pdv {

class TfrmNfeInutilizar : public TfrmBasicoBranco {
  public:
    TfrmNfeInutilizar(QWidget* owner, TdtmNotaEletronica& nota, TConexao& conexao,
                      TDataSetProvider& inutilizacoes, IMensagens& mensagens = Mensagens());
    ~TfrmNfeInutilizar() override;
    // True exactly when the dialog ended with OK.
    static bool Inutilizar();

    TControleNfeInutilizar Controle;
    QTabWidget* pgcInutilizacao;
    QLineEdit *edtAno, *edtNumInicial, *edtNumFinal, *edtSerie;
    TMemoLinha* mmoJustificativa;
    QTableView* grdInutilizacoes;

  protected:
    void accept() override;

  private:
    IMensagens& mensagens_;
};

}  // namespace pdv
