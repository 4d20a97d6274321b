// A field of a dataset: its definition (kind, size, flags, display name and
// format, how it is written back) and typed access to its value in the
// dataset's current record.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/dados/valor.h"

namespace pdv {

class TDataSet;

enum class TFieldKind {
    fkData,        // a column of the dataset's rows
    fkCalculated,  // filled by the dataset's OnCalcFields, never written
    fkLookup,      // read from another dataset by key, never written
};

// What a provider or a form says of a field over what the query's metadata
// gives; applied whenever the fields are created.
struct TAjusteCampo {
    std::optional<bool> Required, InKey, InUpdate, ReadOnly, Visible;
    std::optional<int> Tag;
    std::optional<std::string> DisplayLabel, DisplayFormat;
    // Above 0: the column holds a secret, stored protected ("ENC1:") and held
    // in clear in memory, cut to this many characters.
    int LarguraProtegida = 0;
    // How the field shows its values (see TField::OnGetText).
    std::function<std::string(const TValor&)> OnGetText;
};

class TAjustesCampos {
  public:
    // The settings of that field, created empty on first use.
    TAjusteCampo& Campo(std::string_view nome);
    const TAjusteCampo* Procurar(std::string_view nome) const;
    bool Vazio() const { return itens_.empty(); }

  private:
    std::vector<std::pair<std::string, TAjusteCampo>> itens_;
};

class TField {
  public:
    TField(TDataSet& dataSet, std::string fieldName, TFieldType dataType,
           TFieldKind kind = TFieldKind::fkData);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    TDataSet& DataSet() const { return *dataSet_; }

    std::string FieldName;
    TFieldType DataType;
    TFieldKind FieldKind;
    int Size = 0;  // characters of an ftString field
    int Precision = 0;
    int Scale = 0;  // decimals of an ftBCD field
    bool Required = false;
    int Tag = 0;
    std::string DisplayLabel;
    std::string DisplayFormat;
    bool ReadOnly = false;
    bool Visible = true;

    // How the field goes back to the database.
    bool InKey = false;     // locates the row of an UPDATE or DELETE
    bool InUpdate = false;  // written by INSERT and UPDATE (false for joined and computed columns)
    std::string Origin;     // the table's column (the field may be an alias of it)
    bool AutoIncremento = false;
    bool Protegido = false;

    // A look-up field: LookupResultField of the LookupDataSet row whose
    // LookupKeyFields equal this dataset's KeyFields (names separated by ";").
    TDataSet* LookupDataSet = nullptr;
    std::string KeyFields, LookupKeyFields, LookupResultField;

    std::function<void(TField&)> OnChange;
    // When set, the text shown for a value in place of DisplayFormat's.
    std::function<std::string(const TValor&)> OnGetText;

    std::string DisplayName() const { return DisplayLabel.empty() ? FieldName : DisplayLabel; }
    int Index() const;

    // The value in the current record (null on an empty dataset).
    TValor Value() const;
    bool IsNull() const { return Value().IsNull(); }
    int AsInteger() const { return Value().AsInteger(); }
    int64_t AsLargeInt() const { return Value().AsLargeInt(); }
    double AsFloat() const { return Value().AsFloat(); }
    Currency AsCurrency() const { return Value().AsCurrency(); }
    TDecimal10 AsDecimal10() const { return Value().AsDecimal10(); }
    TDateTime AsDateTime() const { return Value().AsDateTime(); }
    bool AsBoolean() const { return Value().AsBoolean(); }
    // Dates as "dd/mm/yyyy", times as "hh:nn:ss", numbers with "," (see TValor).
    std::string AsString() const;
    // The value through DisplayFormat (a number mask or a date mask).
    std::string DisplayText() const;
    // AsString and DisplayText of another value of this field (a row that is
    // not the current one, for views).
    std::string TextoDe(const TValor& v) const;
    std::string DisplayTextDe(const TValor& v) const;

    // Only while the dataset edits or inserts (calculated fields while they
    // are calculated). The value is converted to the field's kind first.
    void SetValue(const TValor& v);
    void Clear() { SetValue(TValor()); }
    void SetAsInteger(int64_t v) { SetValue(TValor(static_cast<long long>(v))); }
    void SetAsFloat(double v) { SetValue(TValor(v)); }
    void SetAsCurrency(Currency v) { SetValue(TValor(v)); }
    void SetAsDecimal10(TDecimal10 v) { SetValue(TValor(v)); }
    void SetAsString(std::string v) { SetValue(TValor(std::move(v))); }
    void SetAsDateTime(TDateTime v) { SetValue(TValor(v)); }

    // The value as this field holds it: text cut to Size characters, a
    // decimal rounded half to even to Scale (Currency up to four places,
    // TDecimal10 beyond), a date without its time, a time without its date.
    TValor Converter(const TValor& v) const;

  private:
    friend class TDataSet;
    TDataSet* dataSet_;
    int slot_ = -1;  // place of the value in the record (data or calculated values)
};

}  // namespace pdv
