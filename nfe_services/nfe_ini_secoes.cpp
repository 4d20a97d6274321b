/*
 * Describes, as tables, how INI keys map to the fields of an NF-e. An entry names the key used for
 * writing, the member, the keys accepted on reading in order of preference, and the default as
 * text; without a list of its own, the written key is also the one read. The INI reader picks the
 * section and applies a table to the matching object, sometimes several tables to one section.
 * Tables that depend on configured defaults are built per call, while the others are static, built
 * on first use and returned by reference.
 */
#include "nfe_services/nfe_ini_secoes.h"

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_conversao_nfe.h"

namespace pdv::nfeini {

namespace {

// The address keys of the issuer and the recipient (TenderEmit, TenderDest).
template <class E>
TTabela<E> Endereco() {
    // A template, because issuer and recipient addresses are separate types with the same member
    // names. The country's code and name default independently, so an INI for a foreign address
    // has to give both: PaisCod alone would leave the name as BRASIL.
    return {
        Texto("xLgr", &E::xLgr, {"Logradouro", "xLgr"}),
        Texto("nro", &E::nro, {"Numero", "nro"}).NaoVazio(),
        Texto("xCpl", &E::xCpl, {"Complemento", "xCpl"}).NaoVazio(),
        Texto("xBairro", &E::xBairro, {"Bairro", "xBairro"}),
        Int("cMun", &E::cMun, {"CidadeCod", "cMun"}, "0"),
        Texto("xMun", &E::xMun, {"Cidade", "xMun"}),
        Texto("UF", &E::UF),
        Int("CEP", &E::CEP, {}, "0"),
        Int("cPais", &E::cPais, {"PaisCod", "cPais"}, "1058"),
        Texto("xPais", &E::xPais, {"Pais", "xPais"}, "BRASIL"),
        Texto("Fone", &E::fone),
    };
}

// The pick-up and delivery places (TRetirada, TEntrega).
template <class L>
TTabela<L> Local() {
    // Three keys lead to the one taxpayer field, the same three LerLocal tests before it applies
    // this table. The long address names such as "Logradouro" are not accepted here, only the
    // short ones.
    return {
        Texto("CNPJCPF", &L::CNPJCPF, {"CNPJ", "CPF", "CNPJCPF"}),
        Texto("xLgr", &L::xLgr),
        Texto("nro", &L::nro),
        Texto("xCpl", &L::xCpl),
        Texto("xBairro", &L::xBairro),
        Int("cMun", &L::cMun, {}, "0"),
        Texto("xMun", &L::xMun),
        Texto("UF", &L::UF),
    };
}

// The observations of the taxpayer and of the tax office.
template <class O>
TTabela<O> Observacao() {
    // "Campo" and "xCampo" are also what LerAdicionais tests to find the end of either list, so a
    // text without a field name ends the list instead of being read.
    return {
        Texto("xCampo", &O::xCampo, {"Campo", "xCampo"}),
        Texto("xTexto", &O::xTexto, {"Texto", "xTexto"}),
    };
}

}  // namespace

// Returned by value because the default version comes from `padroes` and can differ between calls;
// a static table would freeze the first one. The version goes through a getter and setter pair
// instead of a plain member pointer: it is read with ObterVersao and stored into Versao,
// converting between double and TDecimal10.
TTabela<TInfNFe> TabelaInfNFe(const TPadroesLeitura& padroes) {
    return {
        Texto("ID", &TInfNFe::ID).SoEscrita(),  // the XML generated after reading sets it
        Dbl<TInfNFe>("Versao",
                     TCampo<TInfNFe, TDecimal10>(
                         [](const TInfNFe& i) { return TDecimal10::FromDouble(i.ObterVersao()); },
                         [](TInfNFe& i, TDecimal10 v) { i.Versao = v.ToDouble(); }),
                     {"versao"}, padroes.versao),
    };
}

// Built per call like TabelaInfNFe, here for the configured environment and emission form.
// Defaults are written as INI text and converted like a value from the file: an INI with neither
// Modelo nor Serie gives model 65, series 1. The dates have no default text. The departure time
// has a key of its own and a field separate from dSaiEnt.
TTabela<TIde> TabelaIde(const TPadroesLeitura& padroes) {
    return {
        Int("cUF", &TIde::cUF).SoEscrita(),  // read from the issuer's section
        Int("Codigo", &TIde::cNF, {"Codigo", "cNF"}, "0"),
        Texto("natOp", &TIde::natOp, {"NaturezaOperacao", "natOp"}),
        Codigo("indPag", &TIde::indPag, IndicadorPagamentoParaTexto, TextoParaIndicadorPagamento,
               {"FormaPag", "indPag"}, "0"),
        Int("Modelo", &TIde::modelo, {"Modelo", "mod"}, "65"),
        Int("Serie", &TIde::serie, {}, "1"),
        Int("nNF", &TIde::nNF, {"Numero", "nNF"}, "0"),
        DataHora("dEmi", &TIde::dEmi, {"Emissao", "dEmi", "dhEmi"}),
        DataHora("dSaiEnt", &TIde::dSaiEnt, {"Saida", "dSaiEnt", "dhSaiEnt"}),
        DataHora("", &TIde::hSaiEnt, {"hSaiEnt"}),  // read, never written
        Codigo("tpNF", &TIde::tpNF, TipoNFeParaTexto, TextoParaTipoNFe, {"Tipo", "tpNF"}, "1"),
        Codigo("idDest", &TIde::idDest, DestinoOperacaoParaTexto, TextoParaDestinoOperacao, {}, "1"),
        Int("cMunFG", &TIde::cMunFG).SoEscrita(),  // read from the issuer's section
        Codigo("tpAmb", &TIde::tpAmb, TipoAmbienteParaTexto, TextoParaTipoAmbiente, {}, padroes.tpAmb),
        Codigo("tpImp", &TIde::tpImp, TipoImpressaoParaTexto, TextoParaTipoImpressao, {}, "1"),
        Codigo("tpemis", &TIde::tpEmis, TipoEmissaoParaTexto, TextoParaTipoEmissao, {}, padroes.tpEmis),
        Codigo("finNFe", &TIde::finNFe, FinalidadeNFeParaTexto, TextoParaFinalidadeNFe,
               {"Finalidade", "finNFe"}, "0"),
        Codigo("indFinal", &TIde::indFinal, ConsumidorFinalParaTexto, TextoParaConsumidorFinal, {}, "0"),
        Codigo("indPres", &TIde::indPres, PresencaCompradorParaTexto, TextoParaPresencaComprador, {}, "0"),
        Codigo("procEmi", &TIde::procEmi, ProcessoEmissaoParaTexto, TextoParaProcessoEmissao, {}, "0"),
        Texto("verProc", &TIde::verProc, {}, "VIVaNFe"),
        Data("dhCont", &TIde::dhCont),  // a date only
        Texto("xJust", &TIde::xJust),
    };
}

// This table and TabelaRefCTe fill the same item type but stay apart, so that LerReferencias reads
// just the key belonging to the kind it determined.
const TTabela<TNFrefCollectionItem>& TabelaRefNFe() {
    static const TTabela<TNFrefCollectionItem> t = {Texto("refNFe", &TNFrefCollectionItem::refNFe)};
    return t;
}

const TTabela<TNFrefCollectionItem>& TabelaRefCTe() {
    static const TTabela<TNFrefCollectionItem> t = {Texto("refCTe", &TNFrefCollectionItem::refCTe)};
    return t;
}

// AAMM stays text while the numbers beside it are integers: "0805" keeps its leading zero, which
// an integer would drop.
const TTabela<TRefNF>& TabelaRefNF() {
    static const TTabela<TRefNF> t = {
        Int("cUF", &TRefNF::cUF, {}, "0"),     Texto("AAMM", &TRefNF::AAMM),
        Texto("CNPJ", &TRefNF::CNPJ),          Int("Modelo", &TRefNF::modelo, {"Modelo", "mod"}, "0"),
        Int("Serie", &TRefNF::serie, {}, "0"), Int("nNF", &TRefNF::nNF, {}, "0"),
    };
    return t;
}

// Unlike TRefNF, the model is text here, so "04" is kept as written. CNPJ and CPF share one field.
// A section without Tipo is recognised as this kind by its IE.
const TTabela<TRefNFP>& TabelaRefNFP() {
    static const TTabela<TRefNFP> t = {
        Int("cUF", &TRefNFP::cUF, {}, "0"),
        Texto("AAMM", &TRefNFP::AAMM),
        Texto("CNPJ", &TRefNFP::CNPJCPF, {"CNPJ", "CPF", "CNPJCPF"}),
        Texto("IE", &TRefNFP::IE),
        Texto("Modelo", &TRefNFP::modelo, {"Modelo", "mod"}),
        Int("Serie", &TRefNFP::serie, {}, "0"),
        Int("nNF", &TRefNFP::nNF, {}, "0"),
    };
    return t;
}

// nECF does double duty: LerReferencias also uses it to recognise this kind when the section has
// no Tipo.
const TTabela<TRefECF>& TabelaRefECF() {
    // The model is written under "modelo", which the reader takes after the
    // older names: without it the reference read back has no model and its
    // XML is refused.
    static const TTabela<TRefECF> t = {
        Codigo("modelo", &TRefECF::modelo, ECFModRefParaTexto, TextoParaECFModRef,
               {"ModECF", "mod", "modelo"}),
        Texto("nECF", &TRefECF::nECF),
        Texto("nCOO", &TRefECF::nCOO),
    };
    return t;
}

// LerEmitente applies this table and TabelaEnderEmit to the same section, and takes cUF and cMunFG
// from it as well. A new key must therefore differ from the address keys, "Numero" and
// "Complemento" among them. A missing CRT is read as 3.
const TTabela<TEmit>& TabelaEmit() {
    static const TTabela<TEmit> t = {
        Texto("CNPJCPF", &TEmit::CNPJCPF, {"CNPJ", "CNPJCPF"}),
        Texto("xNome", &TEmit::xNome, {"Razao", "xNome"}),
        Texto("xFant", &TEmit::xFant, {"Fantasia", "xFant"}),
        Texto("IE", &TEmit::IE),
        Texto("IEST", &TEmit::IEST),
        Texto("IM", &TEmit::IM),
        Texto("CNAE", &TEmit::CNAE),
        Codigo("CRT", &TEmit::CRT, CRTParaTexto, TextoParaCRT, {}, "3"),
    };
    return t;
}

const TTabela<TenderEmit>& TabelaEnderEmit() {
    static const TTabela<TenderEmit> t = Endereco<TenderEmit>();
    return t;
}

// LerNFeIni applies this table only when the section has a CNPJ, so the other keys have no effect
// on their own. Both dates are plain dates, without a time.
const TTabela<TAvulsa>& TabelaAvulsa() {
    static const TTabela<TAvulsa> t = {
        Texto("CNPJ", &TAvulsa::CNPJ),       Texto("xOrgao", &TAvulsa::xOrgao), Texto("matr", &TAvulsa::matr),
        Texto("xAgente", &TAvulsa::xAgente), Texto("fone", &TAvulsa::fone),     Texto("UF", &TAvulsa::UF),
        Texto("nDAR", &TAvulsa::nDAR),       Data("dEmi", &TAvulsa::dEmi),      Dec("vDAR", &TAvulsa::vDAR),
        Texto("repEmi", &TAvulsa::repEmi),   Data("dPag", &TAvulsa::dPag),
    };
    return t;
}

// IM is written but not taken back: an IM key in the recipient's section leaves TDest::IM
// unchanged. A missing indIEDest is read as 1. The section is shared with the recipient's address,
// so key names must stay distinct across both tables.
const TTabela<TDest>& TabelaDest() {
    static const TTabela<TDest> t = {
        Texto("idEstrangeiro", &TDest::idEstrangeiro).SeNaoVazio(),
        Texto("CNPJCPF", &TDest::CNPJCPF, {"CNPJ", "CNPJCPF", "CPF"}),
        Texto("xNome", &TDest::xNome, {"NomeRazao", "xNome"}),
        Codigo("indIEDest", &TDest::indIEDest, IndIEDestParaTexto, TextoParaIndIEDest, {}, "1"),
        Texto("IE", &TDest::IE),
        Texto("ISUF", &TDest::ISUF),
        Texto("IM", &TDest::IM).SoEscrita(),
        Texto("Email", &TDest::Email),
    };
    return t;
}

const TTabela<TenderDest>& TabelaEnderDest() {
    static const TTabela<TenderDest> t = Endereco<TenderDest>();
    return t;
}

const TTabela<TRetirada>& TabelaRetirada() {
    static const TTabela<TRetirada> t = Local<TRetirada>();
    return t;
}

const TTabela<TEntrega>& TabelaEntrega() {
    static const TTabela<TEntrega> t = Local<TEntrega>();
    return t;
}

// Where a long name exists it is tried before the short one. The "Total" section also holds the
// older service totals that LerTotais reads into ISSQNtot, so similar names must not be mixed up:
// ValorPIS=10 goes to vPIS here, ValorPISISS=3 to the vPIS of the services.
const TTabela<TICMSTot>& TabelaICMSTot() {
    using T = TICMSTot;
    static const TTabela<T> t = {
        Dec("vBC", &T::vBC, {"BaseICMS", "vBC"}),
        Dec("vICMS", &T::vICMS, {"ValorICMS", "vICMS"}),
        Dec("vICMSDeson", &T::vICMSDeson),
        Dec("vFCP", &T::vFCP, {"ValorFCP", "vFCP"}),
        Dec("vICMSUFDest", &T::vICMSUFDest),
        Dec("vICMSUFRemet", &T::vICMSUFRemet),
        Dec("vFCPUFDest", &T::vFCPUFDest),
        Dec("vBCST", &T::vBCST, {"BaseICMSSubstituicao", "vBCST"}),
        Dec("vST", &T::vST, {"ValorICMSSubstituicao", "vST"}),
        Dec("vFCPST", &T::vFCPST, {"ValorFCPST", "vFCPST"}),
        Dec("vFCPSTRet", &T::vFCPSTRet, {"ValorFCPSTRet", "vFCPSTRet"}),
        Dec("vProd", &T::vProd, {"ValorProduto", "vProd"}),
        Dec("vFrete", &T::vFrete, {"ValorFrete", "vFrete"}),
        Dec("vSeg", &T::vSeg, {"ValorSeguro", "vSeg"}),
        Dec("vDesc", &T::vDesc, {"ValorDesconto", "vDesc"}),
        Dec("vII", &T::vII, {"ValorII", "vII"}),
        Dec("vIPI", &T::vIPI, {"ValorIPI", "vIPI"}),
        Dec("vIPIDevol", &T::vIPIDevol, {"ValorIPIDevol", "vIPIDevol"}),
        Dec("vPIS", &T::vPIS, {"ValorPIS", "vPIS"}),
        Dec("vCOFINS", &T::vCOFINS, {"ValorCOFINS", "vCOFINS"}),
        Dec("vOutro", &T::vOutro, {"ValorOutrasDespesas", "vOutro"}),
        Dec("vNF", &T::vNF, {"ValorNota", "vNF"}),
        Dec("vTotTrib", &T::vTotTrib),
    };
    return t;
}

// A value from this table survives only if "Total" lacks the older key: vServ=100 here with
// ValorServicos=120 there ends as 120. The remaining keys have no such counterpart.
const TTabela<TISSQNtot>& TabelaISSQNtot() {
    // The first five keys also have alternatives in "Total", tried first by
    // the reader.
    using T = TISSQNtot;
    static const TTabela<T> t = {
        Dec("vServ", &T::vServ),
        Dec("vBC", &T::vBC),
        Dec("vISS", &T::vISS),
        Dec("vPIS", &T::vPIS),
        Dec("vCOFINS", &T::vCOFINS),
        DataHora("dCompet", &T::dCompet),
        Dec("vDeducao", &T::vDeducao),
        Dec("vOutro", &T::vOutro),
        Dec("vDescIncond", &T::vDescIncond),
        Dec("vDescCond", &T::vDescCond),
        Dec("vISSRet", &T::vISSRet),
        Codigo("cRegTrib", &T::cRegTrib, RegTribISSQNParaTexto, TextoParaRegTribISSQN, {}, "1"),
    };
    return t;
}

// Only the short names are accepted. LerTotais applies the table without testing for the section
// first.
const TTabela<TretTrib>& TabelaRetTrib() {
    using T = TretTrib;
    static const TTabela<T> t = {
        Dec("vRetPIS", &T::vRetPIS),   Dec("vRetCOFINS", &T::vRetCOFINS), Dec("vRetCSLL", &T::vRetCSLL),
        Dec("vBCIRRF", &T::vBCIRRF),   Dec("vIRRF", &T::vIRRF),           Dec("vBCRetPrev", &T::vBCRetPrev),
        Dec("vRetPrev", &T::vRetPrev),
    };
    return t;
}

// Holds the freight mode alone; the other direct fields of TTransp are in TabelaTranspVagaoBalsa.
// The split lets the keys of carrier, retained tax and vehicle stand between them in the shared
// section.
const TTabela<TTransp>& TabelaTranspModalidade() {
    static const TTabela<TTransp> t = {
        Codigo("modFrete", &TTransp::modFrete, ModalidadeFreteParaTexto, TextoParaModalidadeFrete,
               {"FretePorConta", "modFrete"}, "0"),
    };
    return t;
}

// The taxpayer number is read from "CNPJCPF" only; a bare "CNPJ" or "CPF", accepted for other
// parties, is not recognised for the carrier.
const TTabela<TTransporta>& TabelaTransporta() {
    using T = TTransporta;
    static const TTabela<T> t = {
        Texto("CNPJCPF", &T::CNPJCPF),
        Texto("xNome", &T::xNome, {"NomeRazao", "xNome"}),
        Texto("IE", &T::IE),
        Texto("xEnder", &T::xEnder, {"Endereco", "xEnder"}),
        Texto("xMun", &T::xMun, {"Cidade", "xMun"}),
        Texto("UF", &T::UF),
    };
    return t;
}

// The long names are bare words in a section shared with the carrier and the vehicle. "Valor" is
// the retained ICMS, not the freight charge, which is "ValorServico". "CidadeCod" is the
// municipality of the retention, whereas "Cidade" in TabelaTransporta is the carrier's own city.
const TTabela<TretTransp>& TabelaRetTransp() {
    using T = TretTransp;
    static const TTabela<T> t = {
        Dec("vServ", &T::vServ, {"ValorServico", "vServ"}),
        Dec("vBCRet", &T::vBCRet, {"ValorBase", "vBCRet"}),
        Dec("pICMSRet", &T::pICMSRet, {"Aliquota", "pICMSRet"}),
        Dec("vICMSRet", &T::vICMSRet, {"Valor", "vICMSRet"}),
        Texto("CFOP", &T::CFOP),
        Int("cMunFG", &T::cMunFG, {"CidadeCod", "cMunFG"}, "0"),
    };
    return t;
}

// The vehicle's state needs the key "UFPlaca" because plain "UF" in this section is already the
// carrier's.
const TTabela<TveicTransp>& TabelaVeicTransp() {
    using T = TveicTransp;
    static const TTabela<T> t = {
        Texto("Placa", &T::placa),
        Texto("UFPlaca", &T::UF),
        Texto("RNTC", &T::RNTC),
    };
    return t;
}

const TTabela<TTransp>& TabelaTranspVagaoBalsa() {
    static const TTabela<TTransp> t = {
        Texto("vagao", &TTransp::vagao),
        Texto("balsa", &TTransp::balsa),
    };
    return t;
}

// Each trailer has a section to itself, so plain "UF" is free for the plate's state, unlike in
// TabelaVeicTransp. A section without "placa" ends the list.
const TTabela<TreboqueCollectionItem>& TabelaReboque() {
    using T = TreboqueCollectionItem;
    static const TTabela<T> t = {Texto("placa", &T::placa), Texto("UF", &T::UF), Texto("RNTC", &T::RNTC)};
    return t;
}

// Quantidade=0 is not empty, so it yields a volume with a zero count, while an empty value ends
// the list. Text that is no integer raises after the entry was added, so that entry stays in the
// list.
const TTabela<TVolCollectionItem>& TabelaVol() {
    // "qVol" ends the list and is converted by the list's reader.
    using T = TVolCollectionItem;
    static const TTabela<T> t = {
        IntEstrito("qVol", &T::qVol, {"Quantidade", "qVol"}),
        Texto("esp", &T::esp, {"Especie", "esp"}),
        Texto("marca", &T::marca, {"Marca"}),
        Texto("nVol", &T::nVol, {"Numeracao", "nVol"}),
        Dec("pesoL", &T::pesoL, {"PesoLiquido", "pesoL"}),
        Dec("pesoB", &T::pesoB, {"PesoBruto", "pesoB"}),
    };
    return t;
}

const TTabela<TLacresCollectionItem>& TabelaLacre() {
    static const TTabela<TLacresCollectionItem> t = {Texto("nLacre", &TLacresCollectionItem::nLacre)};
    return t;
}

// The three amounts are taken as given: nothing here checks that original less discount equals
// net. The table is applied even when the INI has no invoice section.
const TTabela<TFat>& TabelaFat() {
    static const TTabela<TFat> t = {
        Texto("nFat", &TFat::nFat, {"Numero", "nFat"}),
        Dec("vOrig", &TFat::vOrig, {"ValorOriginal", "vOrig"}),
        Dec("vDesc", &TFat::vDesc, {"ValorDesconto", "vDesc"}),
        Dec("vLiq", &TFat::vLiq, {"ValorLiquido", "vLiq"}),
    };
    return t;
}

// The number is text, so "001" keeps its zeros. It is also what keeps the list going: an
// instalment with a due date and a value but no number ends it.
const TTabela<TDupCollectionItem>& TabelaDup() {
    using T = TDupCollectionItem;
    static const TTabela<T> t = {
        Texto("nDup", &T::nDup, {"Numero", "nDup"}),
        Data("dVenc", &T::dVenc, {"DataVencimento", "dVenc"}),
        Dec("vDup", &T::vDup, {"Valor", "vDup"}),
    };
    return t;
}

// tPag needs no default, since LerCobranca stops at the first section without it. The card brand
// falls back to 99 and indPag to 0, while tpIntegra has no default text.
const TTabela<TpagCollectionItem>& TabelaPag() {
    // "vTroco", of the whole list, goes after the last payment's keys.
    using T = TpagCollectionItem;
    static const TTabela<T> t = {
        Codigo("tPag", &T::tPag, FormaPagamentoParaTexto, TextoParaFormaPagamento),
        Dec("vPag", &T::vPag),
        Codigo("indPag", &T::indPag, IndicadorPagamentoParaTexto, TextoParaIndicadorPagamento, {}, "0"),
        Codigo("tpIntegra", &T::tpIntegra, TpIntegraParaTexto, TextoParaTpIntegra),
        Texto("CNPJ", &T::CNPJ),
        Codigo("tBand", &T::tBand, BandeiraCartaoParaTexto, TextoParaBandeiraCartao, {}, "99"),
        Texto("cAut", &T::cAut),
    };
    return t;
}

// "Complemento" means the complementary information here and the address complement in Endereco;
// the two do not clash because they stand in different sections.
const TTabela<TInfAdic>& TabelaInfAdic() {
    static const TTabela<TInfAdic> t = {
        Texto("infAdFisco", &TInfAdic::infAdFisco, {"Fisco", "infAdFisco"}),
        Texto("infCpl", &TInfAdic::infCpl, {"Complemento", "infCpl"}),
    };
    return t;
}

const TTabela<TobsContCollectionItem>& TabelaObsCont() {
    static const TTabela<TobsContCollectionItem> t = Observacao<TobsContCollectionItem>();
    return t;
}

const TTabela<TobsFiscoCollectionItem>& TabelaObsFisco() {
    static const TTabela<TobsFiscoCollectionItem> t = Observacao<TobsFiscoCollectionItem>();
    return t;
}

// A missing indProc is read as 0, but a missing nProc ends the list.
const TTabela<TprocRefCollectionItem>& TabelaProcRef() {
    using T = TprocRefCollectionItem;
    static const TTabela<T> t = {
        Texto("nProc", &T::nProc),
        Codigo("indProc", &T::indProc, IndicadorProcessoParaTexto, TextoParaIndicadorProcesso, {}, "0"),
    };
    return t;
}

// LerNFeIni looks for UFembarq or UFSaidaPais before applying this table, so a section with only
// place names is skipped.
const TTabela<TExporta>& TabelaExporta() {
    using T = TExporta;
    static const TTabela<T> t = {
        Texto("UFembarq", &T::UFembarq),         Texto("xLocEmbarq", &T::xLocEmbarq),
        Texto("UFSaidaPais", &T::UFSaidaPais),   Texto("xLocExporta", &T::xLocExporta),
        Texto("xLocDespacho", &T::xLocDespacho),
    };
    return t;
}

// These are the same three keys LerNFeIni tests before reading the section. A further key that may
// stand alone has to be added to that test too, or it would be ignored.
const TTabela<TCompra>& TabelaCompra() {
    static const TTabela<TCompra> t = {
        Texto("xNEmp", &TCompra::xNEmp),
        Texto("xPed", &TCompra::xPed),
        Texto("xCont", &TCompra::xCont),
    };
    return t;
}

// Quantity totals use Dbl and amounts Dec; a new entry has to use the helper that fits its
// member's type. The daily supplies and the deductions are lists with sections of their own, read
// right after this table.
const TTabela<TCana>& TabelaCana() {
    using T = TCana;
    static const TTabela<T> t = {
        Texto("safra", &T::safra),   Texto("ref", &T::ref),       Dbl("qTotMes", &T::qTotMes),
        Dbl("qTotAnt", &T::qTotAnt), Dbl("qTotGer", &T::qTotGer), Dec("vFor", &T::vFor),
        Dec("vTotDed", &T::vTotDed), Dec("vLiqFor", &T::vLiqFor),
    };
    return t;
}

// The day is strict, so text that is no integer raises instead of becoming a default, whereas the
// quantity is an ordinary decimal.
const TTabela<TForDiaCollectionItem>& TabelaForDia() {
    // "dia" ends the list and is converted by the list's reader.
    static const TTabela<TForDiaCollectionItem> t = {
        IntEstrito("dia", &TForDiaCollectionItem::dia),
        Dec("qtde", &TForDiaCollectionItem::qtde),
    };
    return t;
}

// xDed marks the end of the list, so a deduction with a value but no description is not read, nor
// are those after it.
const TTabela<TDeducCollectionItem>& TabelaDeduc() {
    static const TTabela<TDeducCollectionItem> t = {
        Texto("xDed", &TDeducCollectionItem::xDed),
        Dec("vDed", &TDeducCollectionItem::vDed),
    };
    return t;
}

// The authorisation protocol goes out to the INI but is not taken from it: each entry is
// write-only and LerNFeIni does not apply this table. A new entry needs SoEscrita as well to keep
// that rule.
const TTabela<TProcNFe>& TabelaProcNFe() {
    using T = TProcNFe;
    static const TTabela<T> t = {
        Codigo("tpAmb", &T::tpAmb, TipoAmbienteParaTexto, TextoParaTipoAmbiente).SoEscrita(),
        Texto("verAplic", &T::verAplic).SoEscrita(),
        Texto("chNFe", &T::chNFe).SoEscrita(),
        DataHora("dhRecbto", &T::dhRecbto).SoEscrita(),
        Texto("nProt", &T::nProt).SoEscrita(),
        Texto("digVal", &T::digVal).SoEscrita(),
        Int("cStat", &T::cStat).SoEscrita(),
        Texto("xMotivo", &T::xMotivo).SoEscrita(),
    };
    return t;
}

}  // namespace pdv::nfeini
