// Qt views over the data layer: a table model of a dataset's visible rows
// and fields (texts through each field's display format), and the set-up of
// the read-only row-select grid that follows the dataset's current row.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <vector>

#include "app/core/dados/dataset.h"

namespace pdv {

class TModeloDataSet : public QAbstractTableModel {
  public:
    explicit TModeloDataSet(TDataSet& dataSet, QObject* parent = nullptr);
    ~TModeloDataSet() override;

    TDataSet& DataSet() const { return ds_; }
    // The field shown in a column.
    TField* Campo(int coluna) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    void Notificado(const TNotificacao& n);
    void RefazerColunas();

    TDataSet& ds_;
    int observador_ = 0;
    std::vector<TField*> colunas_;
};

// Read-only, one whole row selected at a time; choosing a row moves the
// dataset's cursor there and a move of the cursor selects its row. The
// model (a TModeloDataSet of the dataset unless one is given) becomes a
// child of the view.
void ConfigurarGrade(QTableView& grade, TDataSet& dataSet, TModeloDataSet* modelo = nullptr);

}  // namespace pdv
