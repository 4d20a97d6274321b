// TCFeW: writes a TCFe as CF-e XML: the sale data the application hands to
// the SAT (only the fields the application supplies) or the whole CF-e.
// Problems of content become alert lines in Gerador.ListaDeAlertas; the
// element is written all the same. No XML declaration (the model adds it).
#pragma once

#include <string>

#include "fiscal_core/pcn_gerador.h"
#include "sat/pcn_cfe.h"

namespace pdv::pcnCFeW {

// The writer's own options (the primitives' are in Gerador.Opcoes).
struct TGeradorOpcoes : TOpcoesEscritorCFe {};

class TCFeW {
  public:
    // The model is not owned; the writer sets each item's indRegra in it.
    explicit TCFeW(pcnCFe::TCFe& cfe);

    TGerador Gerador;
    pcnCFe::TCFe& CFe;
    TGeradorOpcoes Opcoes;

    // The XML in Gerador.ArquivoFormatoXML; true when no alert was raised.
    bool GerarXml(bool ApenasTagsAplicacao);
    // The identifier's digits followed by "-cfe.xml".
    std::string ObterNomeArquivo() const;

  private:
    bool FApenasTagsAplicacao = false;
    // The sale-data layout version in hundredths (8 for 0.08).
    int FVersaoDadosEnt = 0;

    bool Completo() const { return !FApenasTagsAplicacao; }

    void GerarInfCFe();
    void GerarIde();
    void GerarEmit();
    void GerarDest();
    void GerarEntrega();
    void GerarDet();
    void GerarDetProd(pcnCFe::TDetCollectionItem& item);
    void GerarDetImposto(const pcnCFe::TDetCollectionItem& item);
    void GerarDetImpostoICMS(const pcnCFe::TICMS& icms);
    void GerarDetImpostoPIS(const pcnCFe::TPIS& pis);
    void GerarDetImpostoPISST(const pcnCFe::TPISST& pisst);
    void GerarDetImpostoCOFINS(const pcnCFe::TCOFINS& cofins);
    void GerarDetImpostoCOFINSST(const pcnCFe::TCOFINSST& cofinsst);
    void GerarDetImpostoISSQN(const pcnCFe::TISSQN& issqn);
    void GerarTotal();
    void GerarPgto();
    void GerarInfAdic();
};

}  // namespace pdv::pcnCFeW
