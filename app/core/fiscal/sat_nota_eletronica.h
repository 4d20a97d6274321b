// What the fiscal data module drives of the SAT component and of the MF-e
// Integrador client linked to it, operation by operation, so that the SAT
// set-up runs in its fixed order against whatever implements them.
#pragma once

#include <string>

#include "app/core/fiscal/ajustes_nota_eletronica.h"

namespace pdv {

class TVIVaMail;
class TVIVaPosPrinter;
class TVIVaSAT;

class ISATNotaEletronica {
  public:
    virtual ~ISATNotaEletronica() = default;

    // The Integrador client: its exchange folders and its log.
    virtual void IntegradorPastas(const std::string& PastaInput, const std::string& PastaOutput) = 0;
    virtual void IntegradorArqLOG(const std::string& ArqLOG) = 0;

    // The SAT component.
    virtual void ArqLOG(const std::string& arquivo) = 0;
    virtual void MAIL(TVIVaMail* mail) = 0;
    // Stops the use of the model and releases its library.
    virtual void DesInicializar() = 0;
    // Links (true) or unlinks the Integrador client.
    virtual void Integrador(bool ligado) = 0;
    virtual void Modelo(TVIVaSATModelo modelo) = 0;
    virtual void NomeDLL(const std::string& arquivo) = 0;
    // The Config group: register, software house, issuer, regime (when
    // given), code page and layout version.
    virtual void Config(const TAjustesSAT& ajustes) = 0;
    // The ConfigArquivos group and the CF-e model's indentation.
    virtual void ConfigArquivos(const TAjustesSAT& ajustes) = 0;
    virtual void Inicializar() = 0;
    // The receipt: on the receipt printer, or the report on a named printer.
    virtual void ExtratoESCPOS(TVIVaPosPrinter& impressora, bool ImprimeEmUmaLinha) = 0;
    virtual void ExtratoFortes(const std::string& PrinterName, const std::string& Logo) = 0;
    // The linked receipt's SoftwareHouse and Site emptied.
    virtual void LimparSoftwareHouseSite() = 0;
    // The SAT component itself, whose CF-e a sale fills.
    virtual TVIVaSAT& VIVaSAT() = 0;
};

}  // namespace pdv
