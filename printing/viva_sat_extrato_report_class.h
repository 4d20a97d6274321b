// The settings of the CF-e receipt printed as a report: paper width, margins,
// the blank space at the end and the logo box.
#pragma once

#include "sat/viva_sat_extrato_class.h"

namespace pdv {

// Millimetres of the report page.
struct TVIVaSATExtratoMargem {
    int Topo = 2;
    int Esquerda = 2;
    int Fundo = 4;
    int Direita = 2;
};

class TVIVaSATExtratoReportClass : public TVIVaSATExtratoClass {
  public:
    explicit TVIVaSATExtratoReportClass(TVIVaComponent* AOwner = nullptr) : TVIVaSATExtratoClass(AOwner) {
        FAbout = "VIVaSATExtratoReportClass ver: 0.2.0";
    }

    // Paper roll width in screen pixels (96 per inch).
    int LarguraBobina = 302;
    TVIVaSATExtratoMargem Margens;
    int EspacoFinal = 0;
    int LogoWidth = 77;
    int LogoHeigth = 50;
    bool LogoStretch = false;
    bool LogoAutoSize = true;
    bool LogoCenter = true;
    bool LogoVisible = true;
};

}  // namespace pdv
