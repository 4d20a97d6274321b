// A date field that may be left blank ("__/__/____"), typed dd/mm/yyyy.
#pragma once

#include <QDate>
#include <QLineEdit>
#include <optional>

#include "platform/data_hora.h"

namespace pdv {

// A date between the data layer and Qt's date editors.
QDate ParaQDate(TDateTime d);
TDateTime DeQDate(const QDate& d);

class TEditData : public QLineEdit {
  public:
    explicit TEditData(QWidget* parent = nullptr);
    // Empty when blank or not a valid date.
    std::optional<TDateTime> Data() const;
    void SetData(std::optional<TDateTime> data);
};

}  // namespace pdv
