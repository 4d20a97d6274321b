// Which XML files the SAT component saves, their base folders and name
// prefixes, and the rule that builds a file's folder from the CNPJ, the
// document model and the date.
#pragma once

#include <string>

#include "platform/componente.h"
#include "platform/data_hora.h"
#include "sat/viva_sat_dono.h"

namespace pdv {

class TVIVaSATConfigArquivos : public TVIVaComponent {
  public:
    // The owner must be the SAT component.
    explicit TVIVaSATConfigArquivos(TVIVaComponent* AOwner);

    // Everything to its default but PastaEnvio and SepararPorAno.
    void Clear();

    // Authorised sales (6000) and end-to-end tests (9000).
    bool SalvarCFe = false;
    // Authorised cancellations (7000).
    bool SalvarCFeCanc = false;
    // The XML sent with a sale, a cancellation or a test.
    bool SalvarEnvio = false;
    bool SepararPorCNPJ = false;
    bool SepararPorModelo = false;
    bool SepararPorAno = false;
    // A day level exists only below a month level: the two are coupled.
    bool SepararPorMes() const { return FSepararPorMes; }
    void SetSepararPorMes(bool valor);
    bool SepararPorDia() const { return FSepararPorDia; }
    void SetSepararPorDia(bool valor);

    // Base folders. Read empty, one becomes the program's folder + "Vendas",
    // "Cancelamentos" or "Enviado"; written, it loses its blanks and trailing
    // separators.
    std::string PastaCFeVenda();
    void SetPastaCFeVenda(const std::string& valor);
    std::string PastaCFeCancelamento();
    void SetPastaCFeCancelamento(const std::string& valor);
    std::string PastaEnvio();
    void SetPastaEnvio(const std::string& valor);

    std::string PrefixoArqCFe = "AD";
    std::string PrefixoArqCFeCanc = "ADC";

    // The folder of a file: APath (PastaCFeVenda when empty) with the levels
    // of the rules that are on, as the owner's OnCalcPath leaves it, ending
    // with "/". Creates nothing.
    std::string CalcPath(const std::string& APath, const std::string& CNPJ, TDateTime Data);

  private:
    IVIVaSATDono& FDono;
    bool FSepararPorMes = false;
    bool FSepararPorDia = false;
    std::string FPastaCFeVenda;
    std::string FPastaCFeCancelamento;
    std::string FPastaEnvio;
};

}  // namespace pdv
