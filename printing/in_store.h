// The weighed-item label decoder: splits the EAN-13 label a store scale
// prints into product code, weight and total by the mask `Codificacao`, and
// asks the application for the unit price to complete what the label lacks.
#pragma once

#include <functional>
#include <string>

#include "platform/componente.h"

namespace pdv {

// The application's answer to a product code: its unit price (0 on entry).
using TVIVaPrecoUnitario = std::function<void(const std::string& Codigo, double& PrecoUnitario)>;

class TVIVaInStore : public TVIVaComponent {
  public:
    explicit TVIVaInStore(TVIVaComponent* AOwner = nullptr);

    // One letter per label position: "C" product code, "P" weight in grams,
    // "T" total in centavos; any other character is ignored.
    const std::string& Codificacao() const { return FCodificacao; }
    void SetCodificacao(const std::string& valor);
    TVIVaPrecoUnitario OnGetPrecoUnitario;

    // The mask's text before its first "C".
    const std::string& Prefixo() const { return FPrefixo; }
    const std::string& Codigo() const { return FCodigo; }
    double Peso() const { return FPeso; }
    double Total() const { return FTotal; }
    const std::string& DV() const { return FDV; }

    void ZerarDados();
    // Raises EVIVaException on a mask or label it cannot split; the results
    // of the previous label then stay.
    void Desmembrar(const std::string& pCodigoEtiqueta);

  private:
    std::string Campo(const std::string& etiqueta, char32_t letra) const;

    std::string FCodificacao;
    std::string FPrefixo;
    std::string FCodigo;
    double FPeso = 0;
    double FTotal = 0;
    std::string FDV;
};

}  // namespace pdv
