// The administration of the NFC-e security code (CSC): the admCscNFCe
// request to query the codes, ask for a new one or revoke one, and the
// retAdmCscNFCe answer with the codes. The codes are secrets: nothing here
// logs or stores them.
#pragma once

#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_gerador.h"
#include "fiscal_core/pcn_leitor.h"
#include "platform/collection.h"

namespace pdv {

class TAdmCSCNFCe {
  public:
    TGerador Gerador;
    std::string Versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    TpcnIndOperacao indOP = TpcnIndOperacao::ioConsultaCSC;
    // The first eight digits of the CNPJ.
    std::string raizCNPJ;
    // Written (as six digits, with the code) only for a revocation.
    int idCsc = 0;
    std::string codigoCsc;

    bool GerarXML();
    std::string ObterNomeArquivo() const;
};

class TRetdadosCscCollectionItem {
  public:
    int idCsc = 0;
    std::string codigoCsc;
};
using TRetdadosCscCollection = TCollection<TRetdadosCscCollectionItem>;

class TRetAdmCSCNFCe {
  public:
    TLeitor Leitor;
    std::string versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    TpcnIndOperacao indOP = TpcnIndOperacao::ioConsultaCSC;
    int cStat = 0;
    std::string xMotivo;
    // One empty item when the answer holds no code.
    TRetdadosCscCollection dadosCsc;

    // False, never an exception, when the root is missing or a value does
    // not convert.
    bool LerXml();
};

}  // namespace pdv
