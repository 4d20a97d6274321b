// The clients of the payment managers that talk through files in a folder
// of their own: the base cycle's file exchange with published file names,
// the manager's program and a response of the file format. The ten clients
// differ in their default names only; Auttar also marks the further cards
// of a sale.
#pragma once

#include <string>

#include "tef/tefd_class.h"

namespace pdv {

class TVIVaTEFD;

class TVIVaTEFDClassTXT : public TVIVaTEFDClass {
  public:
    // The names are the manager's defaults, in Windows form.
    TVIVaTEFDClassTXT(TVIVaTEFD& dono, TVIVaTEFDTipo tipo, const std::string& nome, const std::string& req,
                      const std::string& resp, const std::string& sts, const std::string& temp,
                      const std::string& exe);

    bool ClienteTXT() const override { return true; }
    // The request's temporary name (the base's ArqTmp).
    const std::string& ArqTemp() const { return ArqTmp(); }
    void SetArqTemp(const std::string& valor) { SetArqTmp(valor); }
};

#define PDV_CLIENTE_TXT(Classe)               \
    class Classe : public TVIVaTEFDClassTXT { \
      public:                                 \
        explicit Classe(TVIVaTEFD& dono);     \
    }

PDV_CLIENTE_TXT(TVIVaTEFDDial);
PDV_CLIENTE_TXT(TVIVaTEFDDisc);
PDV_CLIENTE_TXT(TVIVaTEFDHiper);
PDV_CLIENTE_TXT(TVIVaTEFDGpu);
PDV_CLIENTE_TXT(TVIVaTEFDGoodCard);
PDV_CLIENTE_TXT(TVIVaTEFDFoxWin);
PDV_CLIENTE_TXT(TVIVaTEFDPetroCard);
PDV_CLIENTE_TXT(TVIVaTEFDCrediShop);
PDV_CLIENTE_TXT(TVIVaTEFDConvCard);

#undef PDV_CLIENTE_TXT

// Adds 099-000 = "1" to a CRT or CNF while the sale has pending responses
// (another card of the same sale); its undo shows nothing, and an undo at
// recovery tells to keep the coupon (both in the base).
class TVIVaTEFDAuttar : public TVIVaTEFDClassTXT {
  public:
    explicit TVIVaTEFDAuttar(TVIVaTEFD& dono);
    void FinalizarRequisicao() override;
    // The folder of "ProgramFiles(x86)", else of "ProgramFiles" (trimmed),
    // with "Auttar" and "IntegradorTEF-IP.exe"; without either the
    // program's usual folder.
    static std::string ProgramaPadrao();
};

}  // namespace pdv
