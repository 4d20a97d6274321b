// Editors bound to the fields of a dataset's current record: a text editor
// (with an input mask it stores digits only), a look-up combo box that
// stores the key of the chosen row, a check box that stores "S"/"N" and a
// group of radio buttons that stores a code. Typing in a bound editor puts
// the row into edit; editors follow the record when it moves or changes.
// Delete the binder (and its editors) before the dataset.
#pragma once

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/dados/dataset.h"

namespace pdv {

class TVinculoCampos : public QObject {
  public:
    explicit TVinculoCampos(TDataSet& dataSet, QObject* parent = nullptr);
    ~TVinculoCampos() override;

    TDataSet& DataSet() const { return ds_; }

    // `mascara` is a QLineEdit input mask ("000.000.000-00"): the field
    // then holds only the digits typed, and a number is shown padded with
    // zeros to the mask's digits (a CEP 1310100 as "01.310-100").
    void Texto(QLineEdit* editor, const std::string& campo, const QString& mascara = {});
    // A list of fixed texts; the field holds the text chosen (or, with an
    // editable combo box, the text typed).
    void Escolha(QComboBox* editor, const std::string& campo, const std::vector<std::string>& itens);
    // The rows of `lista` shown by `campoExibido`; the field holds the
    // chosen row's `campoChave`.
    void Lookup(QComboBox* editor, const std::string& campo, TDataSet& lista, const std::string& campoChave,
                const std::string& campoExibido);
    // Ticked stores `ligado`, not ticked `desligado`.
    void Marcador(QCheckBox* editor, const std::string& campo, const std::string& ligado = "S",
                  const std::string& desligado = "N");
    // Each button stands for its code.
    void Opcoes(const std::string& campo,
                const std::vector<std::pair<QAbstractButton*, std::string>>& botoes);

    // Focuses the editor of that field (the required-field check's callback).
    void Focar(const TField& campo) const;
    // The editors read the current record again.
    void Ler();

  private:
    struct TEditor {
        std::string Campo;
        QWidget* Widget;
        std::function<void()> Ler;
    };
    // Puts the row into edit (from browse) and stores the value.
    void Gravar(const std::string& campo, const TValor& valor);
    void Registrar(const std::string& campo, QWidget* w, std::function<void()> ler);

    TDataSet& ds_;
    int observador_ = 0;
    bool gravando_ = false;
    std::vector<TEditor> editores_;
};

}  // namespace pdv
