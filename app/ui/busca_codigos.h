// The code search dialogs of the product register: CFOP ("Buscar CFOP"),
// NCM ("Buscar NCM", from the tax-rate table) and CEST ("Buscar Código
// CEST"), the last two with the "filtrar" group. Each entry point makes its
// dialog for the call and destroys it when it returns.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <memory>
#include <string>

#include "app/core/cadastros/busca_codigos.h"
#include "app/ui/form_basico_busca.h"

namespace pdv {

class TfrmCfopBusca : public TfrmBasicoBusca {
  public:
    explicit TfrmCfopBusca(QWidget* owner = nullptr);
    // The chosen CFOP; 0 when cancelled.
    static int BuscarCFOP(QWidget* owner = nullptr);
    TControleCfopBusca& Controle() { return controle_; }
    void accept() override;

  private:
    TControleCfopBusca controle_{cdsBusca};
};

// The "filtrar" group over a search's filter.
class TGrupoFiltrar : public QGroupBox {
  public:
    TGrupoFiltrar(TFiltroCodigo& filtro, QWidget* parent);
    QLineEdit* edtCodigo;
    QCheckBox* ckBuscaMeio;
};

class TfrmIbptBusca : public TfrmBasicoBusca {
  public:
    explicit TfrmIbptBusca(QWidget* owner = nullptr);
    // Clears `busca`; on OK fills it from the chosen row.
    static void BuscarNCM(TBuscaNCM& busca, QWidget* owner = nullptr);
    TControleIbptBusca& Controle() { return controle_; }
    TGrupoFiltrar* grpFiltrar;
    void accept() override;

  private:
    TControleIbptBusca controle_{cdsBusca};
};

class TfrmCestBusca : public TfrmBasicoBusca {
  public:
    explicit TfrmCestBusca(QWidget* owner = nullptr);
    // The chosen CEST trimmed; empty when cancelled.
    static std::string BuscarCEST(QWidget* owner = nullptr);
    TControleCestBusca& Controle() { return controle_; }
    TGrupoFiltrar* grpFiltrar;
    void accept() override;

  private:
    TControleCestBusca controle_{cdsBusca};
};

}  // namespace pdv
