// A dataset kept only in memory, with fields defined by code. A copy takes
// the definitions and the rows (not the events), so a worker can keep its
// own while the original is refilled.
#pragma once

#include <string>
#include <vector>

#include "app/core/dados/dataset.h"

namespace pdv {

class TMemTable : public TDataSet {
  public:
    explicit TMemTable(std::string name = {});
    TMemTable(const TMemTable& o);
    TMemTable& operator=(const TMemTable& o);

    void AddFieldDef(std::string name, TFieldType type, int size = 0, int precision = 0, int scale = 0);
    // Opens it empty with the defined fields.
    void CreateDataSet() { Open(); }
    // Removes every row.
    void EmptyDataSet();

  protected:
    void DoOpen() override;

  private:
    struct TDef {
        std::string Nome;
        TFieldType Tipo;
        int Tamanho, Precisao, Escala;
    };
    std::vector<TDef> defs_;
};

}  // namespace pdv
