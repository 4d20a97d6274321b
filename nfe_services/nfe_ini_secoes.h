// The key tables of the NF-e INI sections outside the items: the header, the
// parties and the closing groups. The writer (nfe_ini_escrita) and the reader
// (nfe_ini_leitura) share them; what a section adds to its tables (when it
// is written or read, its numbering, the keys carried one way) stands in
// those files.
#pragma once

#include <string>

#include "nfe_model/pcn_nfe.h"
#include "nfe_services/nfe_ini_tabela.h"

namespace pdv::nfeini {

// The reader's defaults that come from the component's configuration.
struct TPadroesLeitura {
    std::string versao = "4.00";  // the layout version's text
    std::string tpAmb = "2";      // the environment's code
    std::string tpEmis = "1";     // the emission form's numeric code
};

// "infNFe"
TTabela<TInfNFe> TabelaInfNFe(const TPadroesLeitura& padroes = {});
// "Identificacao"
TTabela<TIde> TabelaIde(const TPadroesLeitura& padroes = {});
// "NFRef" + NNN, by kind; the entry's own keys ("refNFe", "refCTe").
const TTabela<TNFrefCollectionItem>& TabelaRefNFe();
const TTabela<TNFrefCollectionItem>& TabelaRefCTe();
const TTabela<TRefNF>& TabelaRefNF();
const TTabela<TRefNFP>& TabelaRefNFP();
const TTabela<TRefECF>& TabelaRefECF();
// "Emitente": the issuer, then its address.
const TTabela<TEmit>& TabelaEmit();
const TTabela<TenderEmit>& TabelaEnderEmit();
// "Avulsa"
const TTabela<TAvulsa>& TabelaAvulsa();
// "Destinatario": the recipient, then its address.
const TTabela<TDest>& TabelaDest();
const TTabela<TenderDest>& TabelaEnderDest();
// "Retirada" and "Entrega"
const TTabela<TRetirada>& TabelaRetirada();
const TTabela<TEntrega>& TabelaEntrega();
// "Total", "ISSQNtot", "retTrib"
const TTabela<TICMSTot>& TabelaICMSTot();
const TTabela<TISSQNtot>& TabelaISSQNtot();
const TTabela<TretTrib>& TabelaRetTrib();
// "Transportador": the freight mode, the carrier, the retained ICMS, the
// vehicle, then wagon and ferry.
const TTabela<TTransp>& TabelaTranspModalidade();
const TTabela<TTransporta>& TabelaTransporta();
const TTabela<TretTransp>& TabelaRetTransp();
const TTabela<TveicTransp>& TabelaVeicTransp();
const TTabela<TTransp>& TabelaTranspVagaoBalsa();
// "Reboque" + NNN, "Volume" + NNN, "Lacre" + NNN + SSS
const TTabela<TreboqueCollectionItem>& TabelaReboque();
const TTabela<TVolCollectionItem>& TabelaVol();
const TTabela<TLacresCollectionItem>& TabelaLacre();
// "Fatura", "Duplicata" + NNN, "pag" + NNN
const TTabela<TFat>& TabelaFat();
const TTabela<TDupCollectionItem>& TabelaDup();
const TTabela<TpagCollectionItem>& TabelaPag();
// "DadosAdicionais", "InfAdic" + NNN, "ObsFisco" + NNN, "procRef" + NNN
const TTabela<TInfAdic>& TabelaInfAdic();
const TTabela<TobsContCollectionItem>& TabelaObsCont();
const TTabela<TobsFiscoCollectionItem>& TabelaObsFisco();
const TTabela<TprocRefCollectionItem>& TabelaProcRef();
// "Exporta", "Compra", "cana", "forDia" + NNN, "deduc" + NNN
const TTabela<TExporta>& TabelaExporta();
const TTabela<TCompra>& TabelaCompra();
const TTabela<TCana>& TabelaCana();
const TTabela<TForDiaCollectionItem>& TabelaForDia();
const TTabela<TDeducCollectionItem>& TabelaDeduc();
// "procNFe" (written, never read)
const TTabela<TProcNFe>& TabelaProcNFe();

}  // namespace pdv::nfeini
