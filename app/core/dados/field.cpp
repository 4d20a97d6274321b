/*
 * Finds a field's settings by name, and reads, shows, converts and writes its value through the
 * owning dataset. A TField stores no value: reading asks the dataset for the current record and
 * writing hands it the new value, while the text functions also take a value from another row.
 * Text goes through OnGetText, then DisplayFormat, then the plain form, in that order of
 * preference.
 */
#include "app/core/dados/field.h"

#include "app/core/dados/dataset.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

TAjusteCampo& TAjustesCampos::Campo(std::string_view nome) {
    for (auto& [n, a] : itens_)
        if (IgualSemCaixa(n, nome)) return a;
    // Growing the vector can move the settings, so a reference returned earlier is good until a
    // new name is added.
    itens_.emplace_back(std::string(nome), TAjusteCampo{});
    return itens_.back().second;
}

const TAjusteCampo* TAjustesCampos::Procurar(std::string_view nome) const {
    for (const auto& [n, a] : itens_)
        if (IgualSemCaixa(n, nome)) return &a;
    return nullptr;
}

TField::TField(TDataSet& dataSet, std::string fieldName, TFieldType dataType, TFieldKind kind)
    : FieldName(std::move(fieldName)), DataType(dataType), FieldKind(kind), dataSet_(&dataSet) {}

int TField::Index() const {
    for (int i = 0; i < dataSet_->FieldCount(); ++i)
        if (&dataSet_->Fields(i) == this) return i;
    return -1;
}

TValor TField::Value() const { return dataSet_->LerCampo(*this, dataSet_->RegistroAtual()); }

std::string TField::AsString() const { return TextoDe(Value()); }

std::string TField::TextoDe(const TValor& v) const {
    if (v.IsNull()) return {};
    switch (DataType) {
        case TFieldType::ftDate:
            return FormatDateTime("dd/mm/yyyy", v.AsDateTime());
        case TFieldType::ftTime:
            return FormatDateTime("hh:nn:ss", v.AsDateTime());
        default:
            return v.AsString();
    }
}

std::string TField::DisplayText() const { return DisplayTextDe(Value()); }

std::string TField::DisplayTextDe(const TValor& v) const {
    // OnGetText comes before the null test, so it is also called for null values and decides their
    // text.
    if (OnGetText) return OnGetText(v);
    if (DisplayFormat.empty()) return TextoDe(v);
    if (v.IsNull()) return {};
    if (CampoDataHora(DataType)) return FormatDateTime(DisplayFormat, v.AsDateTime());
    // The mask is applied to the kind the value really holds, which spares exact decimals a trip
    // through double; a text value matches none of these and is shown plain.
    if (const auto* c = std::get_if<Currency>(&v.Dado())) return FormatarNumero(DisplayFormat, *c);
    if (const auto* d = std::get_if<TDecimal10>(&v.Dado())) return FormatarNumero(DisplayFormat, *d);
    if (const auto* i = std::get_if<int64_t>(&v.Dado())) return FormatarNumero(DisplayFormat, *i);
    if (const auto* f = std::get_if<double>(&v.Dado())) return FormatarNumero(DisplayFormat, *f);
    return TextoDe(v);
}

void TField::SetValue(const TValor& v) { dataSet_->GravarCampo(*this, v); }

TValor TField::Converter(const TValor& v) const {
    if (v.IsNull()) return v;
    switch (DataType) {
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
            return TValor(static_cast<long long>(v.AsLargeInt()));
        case TFieldType::ftFloat:
            return TValor(v.AsFloat());
        // With Scale 2, 2.345 becomes 2.34 and 2.355 becomes 2.36.
        case TFieldType::ftBCD:
            // Half to even on the exact digits; the server would round half away from zero.
            if (Scale <= Currency::kCasas) return TValor(ArredondarNBR5891(v.AsCurrency(), Scale));
            return TValor(ArredondarNBR5891(v.AsDecimal10(), Scale));
        case TFieldType::ftDate:
            return TValor(DateOf(v.AsDateTime()));
        case TFieldType::ftTime:
            return TValor(TimeOf(v.AsDateTime()));
        case TFieldType::ftDateTime:
            return TValor(v.AsDateTime());
        case TFieldType::ftString: {
            std::string s = v.AsString();
            // Size 0 sets no limit; with Size 3, "ABCDE" is kept as "ABC".
            if (Size > 0 && TamanhoTexto(s) > static_cast<size_t>(Size)) s = EsquerdaTexto(s, Size);
            return TValor(std::move(s));
        }
        case TFieldType::ftMemo:
        case TFieldType::ftBlob:
            return TValor(v.AsString());
        default:
            return v;
    }
}

}  // namespace pdv
