/*
 * Converts dates between the data layer's TDateTime and Qt, and reads and writes a masked line
 * edit as an optional date.
 */
#include "app/ui/edit_data.h"

namespace pdv {

QDate ParaQDate(TDateTime d) {
    const TDataDecodificada x = DecodeDateTime(d);
    return QDate(x.Ano, x.Mes, x.Dia);
}

TDateTime DeQDate(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }

TEditData::TEditData(QWidget* parent) : QLineEdit(parent) { setInputMask("99/99/9999;_"); }

std::optional<TDateTime> TEditData::Data() const {
    const std::string t = text().toStdString();
    // Qt drops the mask's blanks from text(), so an empty field gives "//" and stops here.
    if (t.size() != 10) return std::nullopt;
    try {
        return StrToDateTimeMascara(t, "dd/mm/yyyy");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void TEditData::SetData(std::optional<TDateTime> data) {
    setText(data ? QString::fromStdString(FormatDateTime("dd/mm/yyyy", *data)) : QString());
}

}  // namespace pdv
