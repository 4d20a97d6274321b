// What every form of the program shares besides its messages: the small
// conversions, the required-field check and the texts of database errors
// raised while saving.
#pragma once

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/dados/dataset.h"
#include "app/core/dados/valor.h"
#include "platform/fixed.h"
#include "tef/tefd_tipos.h"

namespace pdv {

// A value as an amount with four decimals: numbers convert exactly (rounded
// half to even to four places), texts are read with "," as the decimal
// separator and no thousands separator; null or unreadable gives 0.
Currency ToCurr(const TValor& valor);
// A value as an integer (a whole number, or a text that reads as one within
// 32 bits); 0 when null or no number.
int ToInt(const TValor& valor);
// 'S' or 'N' with the quotes, for a filter.
std::string BoolToSQL(bool valor);

// Whether `valor` equals one of `valores`.
template <class T, class U>
bool ValueIn(const T& valor, std::initializer_list<U> valores) {
    return std::any_of(valores.begin(), valores.end(), [&](const U& v) { return valor == v; });
}

// The TEF payment manager of that stored name, letter case ignored; gpNenhum
// for a blank or unknown name.
TVIVaTEFDTipo StrToModeloTEF(std::string_view texto);

// The message of an MF-e error: the content of its first Valor element when
// the text holds both "Erro" and "Valor" (empty when no such element reads),
// else the text itself.
std::string GetErroMFe(const std::string& texto);

// The required-field check run before every post. Fields in order, stopping
// at the first failure: a field not Required passes; a numeric one (null
// counts as 0) must be non-null with Tag 1, 0 or more with Tag 2 and above 0
// with any other Tag; any other field must not be null. On failure `focar`
// gets the field (the form focuses its editor) and EDatabaseError is raised
// with the rule's text and the field's display name.
void VerificarCamposObrigatorios(TDataSet& dataSet, const std::function<void(TField&)>& focar = {});

// Handlers for OnPostError and OnReconcileError of the forms' datasets: they
// raise EDatabaseError naming the dataset and the cause, keeping the cause's
// error number (1062 stays a duplicate key).
void TratarPostError(TDataSet& dataSet, const EDatabaseError& erro);
void TratarReconciliarErros(TDataSet& dataSet, const EDatabaseError& erro);

// A row of a list a form chooses from: the id it keeps and the name it shows.
struct TOpcao {
    int Id = 0;
    std::string Nome;
    friend bool operator==(const TOpcao&, const TOpcao&) = default;
};
// The visible rows of `lista` as options, in their order.
std::vector<TOpcao> OpcoesDe(const TDataSet& lista, std::string_view campoId, std::string_view campoNome);

// Whether a save failed on a duplicate key (error 1062, or a driver's text
// with "KEY VIOLATION").
bool ErroChaveDuplicada(const std::exception& erro);

}  // namespace pdv
