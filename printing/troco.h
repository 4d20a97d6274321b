// The change breakdown: splits an amount of change into the notes and coins
// of a list (preset with the Brazilian real, 100 reais down to one centavo),
// largest first, each line with its readable description.
#pragma once

#include <cstdint>
#include <string>

#include "platform/collection.h"
#include "platform/componente.h"
#include "platform/fixed.h"

namespace pdv {

// One note or coin: its face value (above 0) and name.
struct TDinheiro {
    Currency Valor;
    std::string Descricao;
};

// One line of the breakdown: how many of one note or coin.
struct TTroco {
    Currency Valor;
    std::int64_t Quantidade = 0;
    std::string Descricao;  // the note's name
    std::string Tipo;       // the kind word, singular or plural
    // "2 Cédulas de Vinte Reais"
    std::string DescricaoCompleta() const;
};

// Always sorted by value, largest first, no two items of one value.
using TDinheiroList = TCollection<TDinheiro>;
using TTrocoList = TCollection<TTroco>;

class TVIVaTroco : public TVIVaComponent {
  public:
    explicit TVIVaTroco(TVIVaComponent* AOwner = nullptr);

    // The change, rounded to the cent (a tie to the even cent); setting it
    // rebuilds the breakdown.
    const Currency& Troco() const { return FTroco; }
    void SetTroco(const Currency& valor);

    // Kind words for notes (values above 1) and coins (values up to 1).
    std::string StrCedula = "Cédula";
    std::string StrMoeda = "Moeda";

    const TTrocoList& TrocoList() const { return FTrocoList; }
    const TDinheiroList& DinheiroList() const { return FDinheiroList; }

    // The note list is changed here; the breakdown follows at the next SetTroco.
    void LimparDinheiro();
    // Raises EVIVaException on a blank name or a value of 0 or less ("Descrição
    // vazia ou Valor inferior a Zero.") and on a value already present ("Valor
    // já adicionado"); the list is then unchanged.
    void InserirDinheiro(const std::string& Descricao, const Currency& Valor);
    bool RemoverDinheiro(const Currency& Valor);
    // The name compared without its trailing blanks, in upper case; null when none.
    const TDinheiro* AchaDinheiroDescricao(const std::string& Descricao) const;
    const TDinheiro* AchaDinheiroValor(const Currency& Valor) const;

  private:
    void CalcularTroco();

    Currency FTroco;
    TTrocoList FTrocoList;
    TDinheiroList FDinheiroList;
};

}  // namespace pdv
