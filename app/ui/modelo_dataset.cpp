/*
 * Presents a dataset as a Qt table model and ties a grid's current row to the dataset's cursor.
 * The model's observer turns data changes into a reset or dataChanged, a second one from
 * ConfigurarGrade() moves the selection, and currentRowChanged carries the user's choice back to
 * the dataset. Records count from 1 and model rows from 0. Both observers are withdrawn when the
 * model is destroyed, so the dataset must outlive it.
 */
#include "app/ui/modelo_dataset.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include "app/core/aplicacao/mensagens.h"

namespace pdv {

TModeloDataSet::TModeloDataSet(TDataSet& dataSet, QObject* parent)
    : QAbstractTableModel(parent), ds_(dataSet) {
    RefazerColunas();
    // The observer holds this, so its number is kept for the destructor to withdraw it.
    observador_ = ds_.AddObserver([this](const TNotificacao& n) { Notificado(n); });
}

TModeloDataSet::~TModeloDataSet() { ds_.RemoveObserver(observador_); }

void TModeloDataSet::RefazerColunas() {
    colunas_.clear();
    // Hidden fields are skipped, so a model column is not a field index: with the second of three
    // fields hidden, column 1 shows field 2. The pointers lead to the dataset's own fields, hence
    // the rebuild at each reset.
    for (int i = 0; i < ds_.FieldCount(); ++i)
        if (ds_.Fields(i).Visible) colunas_.push_back(&ds_.Fields(i));
}

void TModeloDataSet::Notificado(const TNotificacao& n) {
    switch (n.Evento) {
        case TEventoDados::Reiniciado:
        case TEventoDados::LinhaInserida:
        case TEventoDados::LinhaRemovida:
            // The rows have already changed: the views read everything again.
            beginResetModel();
            RefazerColunas();
            endResetModel();
            break;
        case TEventoDados::LinhaAlterada:
            // A row out of range, or a model without columns, has no cells to announce.
            if (n.Linha >= 0 && n.Linha < rowCount() && columnCount() > 0)
                emit dataChanged(index(n.Linha, 0), index(n.Linha, columnCount() - 1));
            break;
        default:
            break;
    }
}

TField* TModeloDataSet::Campo(int coluna) const {
    return coluna >= 0 && coluna < static_cast<int>(colunas_.size()) ? colunas_[static_cast<size_t>(coluna)]
                                                                     : nullptr;
}

int TModeloDataSet::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for the children of a cell, and a table has none; a closed dataset
    // counts as empty.
    return parent.isValid() || !ds_.Active() ? 0 : ds_.RecordCount();
}

int TModeloDataSet::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(colunas_.size());
}

QVariant TModeloDataSet::data(const QModelIndex& index, int role) const {
    TField* f = Campo(index.column());
    if (!f || index.row() < 0 || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole) {
        // Views call data() while painting, where an exception should not pass through Qt, so its
        // message becomes the text of the cell.
        try {
            return QString::fromStdString(f->DisplayTextDe(ds_.ValorNaLinha(index.row(), *f)));
        } catch (const std::exception& e) {
            return QString::fromStdString(e.what());
        }
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(CampoNumerico(f->DataType) ? Qt::AlignRight | Qt::AlignVCenter
                                                              : Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant TModeloDataSet::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Vertical) return section + 1;
    TField* f = Campo(section);
    return f ? QString::fromStdString(f->DisplayName()) : QVariant();
}

void ConfigurarGrade(QTableView& grade, TDataSet& dataSet, TModeloDataSet* modelo) {
    if (modelo)
        modelo->setParent(&grade);
    else
        modelo = new TModeloDataSet(dataSet, &grade);
    grade.setModel(modelo);
    grade.setSelectionBehavior(QAbstractItemView::SelectRows);
    grade.setSelectionMode(QAbstractItemView::SingleSelection);
    grade.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade.verticalHeader()->hide();
    grade.horizontalHeader()->setStretchLastSection(true);

    auto selecionarAtual = [&grade, &dataSet] {
        // Record 3 is row 2; a closed dataset, or a RecNo() of 0, gives -1 and clears the
        // selection.
        const int linha = dataSet.Active() ? dataSet.RecNo() - 1 : -1;
        if (linha < 0) {
            grade.clearSelection();
            return;
        }
        // Skipping a row that is already current keeps the two directions from calling each other
        // in circles.
        if (grade.currentIndex().row() != linha) grade.selectRow(linha);
    };
    const int obs = dataSet.AddObserver([selecionarAtual](const TNotificacao& n) {
        if (n.Evento == TEventoDados::CursorMovido || n.Evento == TEventoDados::Reiniciado ||
            n.Evento == TEventoDados::LinhaInserida || n.Evento == TEventoDados::LinhaRemovida)
            selecionarAtual();
    });
    // The observer refers to the view, and the model is the view's child, so the model's end is
    // the moment to withdraw it.
    QObject::connect(modelo, &QObject::destroyed, [&dataSet, obs] { dataSet.RemoveObserver(obs); });
    // setModel() gives the view a new selection model, so this connection has to come after it.
    QObject::connect(grade.selectionModel(), &QItemSelectionModel::currentRowChanged, &grade,
                     [&dataSet](const QModelIndex& atual) {
                         if (!atual.isValid() || !dataSet.Active()) return;
                         // After a move that began in the dataset the numbers already agree, and
                         // SetRecNo() is not called again.
                         if (dataSet.RecNo() != atual.row() + 1)
                             ExecutarProtegido([&] { dataSet.SetRecNo(atual.row() + 1); });
                     });
}

}  // namespace pdv
