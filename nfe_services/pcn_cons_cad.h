// The cadastre query (the state's register of taxpayers): the ConsCad
// request for one taxpayer by IE, CNPJ or CPF, and its answer with one
// item per establishment found.
#pragma once

#include <optional>
#include <string>

#include "fiscal_core/pcn_gerador.h"
#include "fiscal_core/pcn_leitor.h"
#include "platform/collection.h"
#include "platform/data_hora.h"

namespace pdv {

class TConsCad {
  public:
    TGerador Gerador;
    std::string UF;  // the two state letters
    // The first one filled of the three is asked for.
    std::string IE;
    std::string CNPJ;
    std::string CPF;
    std::string Versao;

    // Writes the request into Gerador.ArquivoFormatoXML (even with alerts);
    // true when the alert list, which is never cleared, is empty.
    bool GerarXML();
};

// One establishment of the answer (infCad).
class TInfCadCollectionItem {
  public:
    std::string IE;
    std::string CNPJ;  // 14 digits when given shorter
    std::string CPF;   // 11 digits when given shorter
    std::string UF;
    int cSit = 0;
    int indCredNFe = 0;
    int indCredCTe = 0;
    std::string xNome;
    std::string xFant;
    std::string xRegApur;
    int CNAE = 0;
    TDateTime dIniAtiv;
    TDateTime dUltSit;
    TDateTime dBaixa;
    std::string IEUnica;
    std::string IEAtual;
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    int cMun = 0;
    std::string xMun;
    int CEP = 0;
};

using TInfCadCollection = TCollection<TInfCadCollectionItem>;

class TRetConsCad {
  public:
    TLeitor Leitor;
    std::string versao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    std::string UF;
    std::string IE;
    std::string CNPJ;  // the first of infCons, 14 digits when given shorter
    std::string CPF;   // the first of infCons, 11 digits when given shorter
    TDateTime dhCons;  // the wall time written in the answer
    std::optional<int> dhConsOffsetMinutos;
    int cUF = 0;
    TInfCadCollection InfCad;

    // Reads Leitor.Arquivo, appending to InfCad (one empty item when the
    // answer holds no establishment); false, never an exception, when
    // infCons is missing or a value does not convert (what was read before
    // stays).
    bool LerXML();
};

}  // namespace pdv
