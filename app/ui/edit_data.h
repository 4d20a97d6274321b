// A date field that may be left blank ("__/__/____"), typed dd/mm/yyyy.
#pragma once

#include <QLineEdit>
#include <optional>

#include "platform/data_hora.h"

namespace pdv {

class TEditData : public QLineEdit {
  public:
    explicit TEditData(QWidget* parent = nullptr);
    // Empty when blank or not a valid date.
    std::optional<TDateTime> Data() const;
    void SetData(std::optional<TDateTime> data);
};

}  // namespace pdv
