// The tax sections of one item: ICMS, ICMS of the destination state, IPI,
// II, PIS, PIS ST, COFINS, COFINS ST and ISSQN. One table per section; the
// conditions under which a section is written or read stand beside them.
#include "nfe_services/nfe_ini_impostos.h"
#include "nfe_services/nfe_ini_tabela.h"

namespace pdv::nfeini {

namespace {

// One table covers the CST and the CSOSN regimes, and no field has a condition, unlike in the PIS
// and COFINS tables. A section that gives just a CSOSN passes the reader's test too, and its CST
// then falls back on "00". Where two keys are listed, the long name is tried before the short tag.
const TTabela<TICMS>& TabelaICMS() {
    using G = TICMS;
    static const TTabela<G> t = {
        Codigo("orig", &G::orig, OrigemMercadoriaParaTexto, TextoParaOrigemMercadoria, {"Origem", "orig"},
               "0"),
        Codigo("CST", &G::CST, CSTIcmsParaTexto, TextoParaCSTIcms, {"CST"}, "00"),
        Codigo("CSOSN", &G::CSOSN, CSOSNIcmsParaTexto, TextoParaCSOSNIcms, {"CSOSN"}),
        Codigo("modBC", &G::modBC, DeterminacaoBaseIcmsParaTexto, TextoParaDeterminacaoBaseIcms,
               {"Modalidade", "modBC"}, "0"),
        Dec("pRedBC", &G::pRedBC, {"PercentualReducao", "pRedBC"}),
        Dec("vBC", &G::vBC, {"ValorBase", "vBC"}),
        Dec("pICMS", &G::pICMS, {"Aliquota", "pICMS"}),
        Dec("vICMS", &G::vICMS, {"Valor", "vICMS"}),
        Dec("vBCFCP", &G::vBCFCP, {"ValorBaseFCP", "vBCFCP"}),
        Dec("pFCP", &G::pFCP, {"PercentualFCP", "pFCP"}),
        Dec("vFCP", &G::vFCP, {"ValorFCP", "vFCP"}),
        Codigo("modBCST", &G::modBCST, DeterminacaoBaseIcmsSTParaTexto, TextoParaDeterminacaoBaseIcmsST,
               {"ModalidadeST", "modBCST"}, "0"),
        Dec("pMVAST", &G::pMVAST, {"PercentualMargemST", "pMVAST"}),
        Dec("pRedBCST", &G::pRedBCST, {"PercentualReducaoST", "pRedBCST"}),
        Dec("vBCST", &G::vBCST, {"ValorBaseST", "vBCST"}),
        Dec("pICMSST", &G::pICMSST, {"AliquotaST", "pICMSST"}),
        Dec("vICMSST", &G::vICMSST, {"ValorST", "vICMSST"}),
        Dec("vBCFCPST", &G::vBCFCPST, {"ValorBaseFCPST", "vBCFCPST"}),
        Dec("pFCPST", &G::pFCPST, {"PercentualFCPST", "pFCPST"}),
        Dec("vFCPST", &G::vFCPST, {"ValorFCPST", "vFCPST"}),
        Texto("UFST", &G::UFST),
        Dec("pBCOp", &G::pBCOp),
        Dec("vBCSTRet", &G::vBCSTRet),
        Dec("pST", &G::pST),
        Dec("vICMSSTRet", &G::vICMSSTRet),
        Dec("vBCFCPSTRet", &G::vBCFCPSTRet, {"ValorBaseFCPSTRes", "vBCFCPSTRet"}),
        Dec("pFCPSTRet", &G::pFCPSTRet, {"PercentualFCPSTRet", "pFCPSTRet"}),
        Dec("vFCPSTRet", &G::vFCPSTRet, {"ValorFCPSTRet", "vFCPSTRet"}),
        Codigo("motDesICMS", &G::motDesICMS, MotivoDesoneracaoICMSParaTexto, TextoParaMotivoDesoneracaoICMS,
               {"motDesICMS"}, "0"),
        Dec("pCredSN", &G::pCredSN),
        Dec("vCredICMSSN", &G::vCredICMSSN),
        Dec("vBCSTDest", &G::vBCSTDest),
        Dec("vICMSSTDest", &G::vICMSSTDest),
        Dec("vICMSDeson", &G::vICMSDeson),
        Dec("vICMSOp", &G::vICMSOp),
        Dec("pDif", &G::pDif),
        Dec("vICMSDif", &G::vICMSDif),
        Dec("pRedBCEfet", &G::pRedBCEfet),
        Dec("vBCEfet", &G::vBCEfet),
        Dec("pICMSEfet", &G::pICMSEfet),
        Dec("vICMSEfet", &G::vICMSEfet),
    };
    return t;
}

// Each value has a single key here, with no long alternative name. The first one, "vBCUFDest",
// also decides whether the reader takes the section.
const TTabela<TICMSUFDest>& TabelaICMSUFDest() {
    using G = TICMSUFDest;
    static const TTabela<G> t = {
        Dec("vBCUFDest", &G::vBCUFDest),           Dec("vBCFCPUFDest", &G::vBCFCPUFDest),
        Dec("pICMSUFDest", &G::pICMSUFDest),       Dec("pICMSInter", &G::pICMSInter),
        Dec("pICMSInterPart", &G::pICMSInterPart), Dec("vICMSUFDest", &G::vICMSUFDest),
        Dec("vICMSUFRemet", &G::vICMSUFRemet),     Dec("pFCPUFDest", &G::pFCPUFDest),
        Dec("vFCPUFDest", &G::vFCPUFDest),
    };
    return t;
}

// CST is given no fallback text, unlike in the ICMS, PIS and COFINS tables. The reader opens the
// section only when the "CST" key is present.
const TTabela<TIPI>& TabelaIPI() {
    using G = TIPI;
    static const TTabela<G> t = {
        Codigo("CST", &G::CST, CstIpiParaTexto, TextoParaCstIpi),
        Texto("cEnq", &G::cEnq, {"CodigoEnquadramento", "cEnq"}),
        Texto("clEnq", &G::clEnq, {"ClasseEnquadramento", "clEnq"}),
        Texto("CNPJProd", &G::CNPJProd, {"CNPJProdutor", "CNPJProd"}),
        Texto("cSelo", &G::cSelo, {"CodigoSeloIPI", "cSelo"}),
        Int("qSelo", &G::qSelo, {"QuantidadeSelos", "qSelo"}, "0"),
        Dec("vBC", &G::vBC, {"ValorBase", "vBC"}),
        Dec("qUnid", &G::qUnid, {"Quantidade", "qUnid"}),
        Dec("vUnid", &G::vUnid, {"ValorUnidade", "vUnid"}),
        Dec("pIPI", &G::pIPI, {"Aliquota", "pIPI"}),
        Dec("vIPI", &G::vIPI, {"Valor", "vIPI"}),
    };
    return t;
}

const TTabela<TII>& TabelaII() {
    using G = TII;
    static const TTabela<G> t = {
        Dec("vBc", &G::vBc, {"ValorBase", "vBC"}),
        Dec("vDespAdu", &G::vDespAdu, {"ValorDespAduaneiras", "vDespAdu"}),
        Dec("vII", &G::vII, {"ValorII", "vII"}),
        Dec("vIOF", &G::vIOF, {"ValorIOF", "vIOF"}),
    };
    return t;
}

// PIS and COFINS write their values by the tax situation: the rate forms
// (01, 02) the base and the rate, the quantity form (03) the quantity and
// the amount per unit, 99 both, and every other situation none.
enum class TFormaPisCofins { Nenhuma, Aliquota, Quantidade, Ambas };

// Works on the two-character text of the situation, not on the enum, so that one function serves
// PIS and COFINS, whose enums are different types. The comparison is exact: "01" gives Aliquota,
// and "04" falls through to Nenhuma.
TFormaPisCofins FormaDoCST(const std::string& cst) {
    if (cst == "01" || cst == "02") return TFormaPisCofins::Aliquota;
    if (cst == "03") return TFormaPisCofins::Quantidade;
    if (cst == "99") return TFormaPisCofins::Ambas;
    return TFormaPisCofins::Nenhuma;
}

// The two overloads let the templates below call one name and have the type of g.CST choose the
// conversion.
std::string CstParaTexto(TpcnCstPis cst) { return CstPisParaTexto(cst); }
std::string CstParaTexto(TpcnCstCofins cst) { return CstCofinsParaTexto(cst); }

template <class G>
bool ComAliquota(const G& g) {
    // True for "01", "02" and "99". It guards the base as well as the rate, since the base has no
    // use without the rate.
    const TFormaPisCofins f = FormaDoCST(CstParaTexto(g.CST));
    return f == TFormaPisCofins::Aliquota || f == TFormaPisCofins::Ambas;
}
template <class G>
bool ComQuantidade(const G& g) {
    // True for "03" and "99". Under "99" both this and ComAliquota hold, so all four inputs of the
    // calculation are written.
    const TFormaPisCofins f = FormaDoCST(CstParaTexto(g.CST));
    return f == TFormaPisCofins::Quantidade || f == TFormaPisCofins::Ambas;
}
template <class G>
bool ComValor(const G& g) {
    // The tax amount goes with any of the three forms. Under a situation such as "04" it is left
    // out too, and the section carries its CST alone.
    return FormaDoCST(CstParaTexto(g.CST)) != TFormaPisCofins::Nenhuma;
}

// The conditions look at the CST of the same record. A PIS with CST "03" is written as CST,
// qBCProd, vAliqProd and vPIS; with "01" it is CST, vBC, pPIS and vPIS.
const TTabela<TPIS>& TabelaPIS() {
    using G = TPIS;
    static const TTabela<G> t = {
        Codigo("CST", &G::CST, CstPisParaTexto, TextoParaCstPis, {"CST"}, "01"),
        Dec("vBC", &G::vBC, {"ValorBase", "vBC"}).Se(ComAliquota<G>),
        Dec("pPIS", &G::pPIS, {"Aliquota", "pPIS"}).Se(ComAliquota<G>),
        Dec("qBCProd", &G::qBCProd, {"Quantidade", "qBCProd"}).Se(ComQuantidade<G>),
        Dec("vAliqProd", &G::vAliqProd, {"ValorAliquota", "vAliqProd"}).Se(ComQuantidade<G>),
        Dec("vPIS", &G::vPIS, {"Valor", "vPIS"}).Se(ComValor<G>),
    };
    return t;
}

// Follows the PIS table field by field, with the same conditions. A change to how the situations
// are grouped belongs in FormaDoCST, where it reaches both taxes.
const TTabela<TCOFINS>& TabelaCOFINS() {
    using G = TCOFINS;
    static const TTabela<G> t = {
        Codigo("CST", &G::CST, CstCofinsParaTexto, TextoParaCstCofins, {"CST"}, "01"),
        Dec("vBC", &G::vBC, {"ValorBase", "vBC"}).Se(ComAliquota<G>),
        Dec("pCOFINS", &G::pCOFINS, {"Aliquota", "pCOFINS"}).Se(ComAliquota<G>),
        Dec("qBCProd", &G::qBCProd, {"Quantidade", "qBCProd"}).Se(ComQuantidade<G>),
        Dec("vAliqProd", &G::vAliqProd, {"ValorAliquota", "vAliqProd"}).Se(ComQuantidade<G>),
        Dec("vCOFINS", &G::vCOFINS, {"Valor", "vCOFINS"}).Se(ComValor<G>),
    };
    return t;
}

// The ST groups have no tax situation of their own, so nothing here is conditional: the rate and
// the quantity fields are handled together. The long names for the two rates differ from those of
// the plain PIS section.
const TTabela<TPISST>& TabelaPISST() {
    using G = TPISST;
    static const TTabela<G> t = {
        Dec("vBc", &G::vBc, {"ValorBase", "vBC"}),
        Dec("pPis", &G::pPis, {"AliquotaPerc", "pPis"}),
        Dec("qBCProd", &G::qBCProd, {"Quantidade", "qBCProd"}),
        Dec("vAliqProd", &G::vAliqProd, {"AliquotaValor", "vAliqProd"}),
        Dec("vPIS", &G::vPIS, {"ValorPISST", "vPIS"}),
    };
    return t;
}

const TTabela<TCOFINSST>& TabelaCOFINSST() {
    using G = TCOFINSST;
    static const TTabela<G> t = {
        Dec("vBC", &G::vBC, {"ValorBase", "vBC"}),
        Dec("pCOFINS", &G::pCOFINS, {"AliquotaPerc", "pCOFINS"}),
        Dec("qBCProd", &G::qBCProd, {"Quantidade", "qBCProd"}),
        Dec("vAliqProd", &G::vAliqProd, {"AliquotaValor", "vAliqProd"}),
        Dec("vCOFINS", &G::vCOFINS, {"ValorCOFINSST", "vCOFINS"}),
    };
    return t;
}

// cMunFG is the one strict field: a missing or non-integer municipality raises EConvertError. The
// other integers fall back instead, cMun on "0" and cPais on "1058".
const TTabela<TISSQN>& TabelaISSQN() {
    using G = TISSQN;
    static const TTabela<G> t = {
        Dec("vBC", &G::vBC, {"ValorBase", "vBC"}),
        Dec("vAliq", &G::vAliq, {"Aliquota", "vAliq"}),
        Dec("vISSQN", &G::vISSQN, {"ValorISSQN", "vISSQN"}),
        IntEstrito("cMunFG", &G::cMunFG, {"MunicipioFatoGerador", "cMunFG"}),
        Texto("cListServ", &G::cListServ, {"CodigoServico", "cListServ"}),
        Codigo("cSitTrib", &G::cSitTrib, ISSQNcSitTribParaTexto, TextoParaISSQNcSitTrib),
        Dec("vDeducao", &G::vDeducao, {"ValorDeducao", "vDeducao"}),
        Dec("vOutro", &G::vOutro, {"ValorOutro", "vOutro"}),
        Dec("vDescIncond", &G::vDescIncond, {"ValorDescontoIncondicional", "vDescIncond"}),
        Dec("vDescCond", &G::vDescCond, {"vDescontoCondicional", "vDescCond"}),
        Dec("vISSRet", &G::vISSRet, {"ValorISSRetido", "vISSRet"}),
        Codigo("indISS", &G::indISS, IndISSParaTexto, TextoParaIndISS),
        Texto("cServico", &G::cServico),
        Int("cMun", &G::cMun, {"cMun"}, "0"),
        Int("cPais", &G::cPais, {"cPais"}, "1058"),
        Texto("nProcesso", &G::nProcesso),
        Codigo("indIncentivo", &G::indIncentivo, IndIncentivoParaTexto, TextoParaIndIncentivo),
    };
    return t;
}

// The presence test of the ST sections: "ValorBase" and "Quantidade" joined,
// then "vBC" and "qBCProd", each pair against "FIM".
bool SecaoSTPresente(TCustomIniFile& ini, const std::string& secao) {
    // The defaults spell "FIM" when both keys are missing: "F" and "IM" join into the value that
    // means absent. With "ValorBase=10" and no quantity the text is "10IM", so the section counts
    // as present. An empty "ValorBase=" gives "IM", which also counts as present.
    if (ini.ReadString(secao, "ValorBase", "F") + ini.ReadString(secao, "Quantidade", "IM") != kFim)
        return true;
    // The short key names are tried only when the long pair gave "FIM". One key from either pair
    // is enough.
    return ini.ReadString(secao, "vBC", "F") + ini.ReadString(secao, "qBCProd", "IM") != kFim;
}

}  // namespace

// ICMS, ICMSUFDEST, PIS and COFINS are written without a test, so they appear even with zero
// values. The others depend on their amounts.
void EscreverImpostosIni(TCustomIniFile& ini, const TImposto& imposto, int numeroItem) {
    const long long n = numeroItem;
    Escrever(ini, Secao("ICMS", {n}), TabelaICMS(), imposto.ICMS);
    Escrever(ini, Secao("ICMSUFDEST", {n}), TabelaICMSUFDest(), imposto.ICMSUFDest);
    const TIPI& ipi = imposto.IPI;
    // Any one positive value is enough. The exact enquadramento code "999" also brings the section
    // in, even with the base, the quantity and the amount all at zero.
    if (ipi.vBC > Currency() || ipi.qUnid > Currency() || ipi.vIPI > Currency() || ipi.cEnq == "999")
        Escrever(ini, Secao("IPI", {n}), TabelaIPI(), ipi);
    if (imposto.II.vBc > Currency()) Escrever(ini, Secao("II", {n}), TabelaII(), imposto.II);
    Escrever(ini, Secao("PIS", {n}), TabelaPIS(), imposto.PIS);
    if (imposto.PISST.vBc > Currency()) Escrever(ini, Secao("PISST", {n}), TabelaPISST(), imposto.PISST);
    Escrever(ini, Secao("COFINS", {n}), TabelaCOFINS(), imposto.COFINS);
    if (imposto.COFINSST.vBC > Currency())
        Escrever(ini, Secao("COFINSST", {n}), TabelaCOFINSST(), imposto.COFINSST);
    // Uses the same condition as the reader, a base above zero, so a section written here passes
    // the reader's own test.
    if (imposto.ISSQN.vBC > Currency()) Escrever(ini, Secao("ISSQN", {n}), TabelaISSQN(), imposto.ISSQN);
}

// Each section is tested and read on its own, so a missing one doesn't stop those after it. `s` is
// reused for the section names and has to be set again before each test.
void LerImpostosIni(TCustomIniFile& ini, TImposto& imposto, int numeroItem) {
    const long long n = numeroItem;
    std::string s = Secao("ICMS", {n});
    // Either code opens the section, since an item carries a CST or a CSOSN according to the
    // issuer's tax regime.
    if (Presente(ini, s, "CST") || Presente(ini, s, "CSOSN")) Ler(ini, s, TabelaICMS(), imposto.ICMS);
    s = Secao("ICMSUFDest", {n});
    // Only an absent key or "FIM" fails this test. A base of "0" is present, so the group is read.
    if (Presente(ini, s, "vBCUFDest")) Ler(ini, s, TabelaICMSUFDest(), imposto.ICMSUFDest);
    s = Secao("IPI", {n});
    if (Presente(ini, s, "CST")) Ler(ini, s, TabelaIPI(), imposto.IPI);
    s = Secao("II", {n});
    // Tests both names of the base, as the table accepts either. The import tax has no situation
    // code that could mark the section as present.
    if (Presente(ini, s, "ValorBase") || Presente(ini, s, "vBC")) Ler(ini, s, TabelaII(), imposto.II);
    s = Secao("PIS", {n});
    if (Presente(ini, s, "CST")) Ler(ini, s, TabelaPIS(), imposto.PIS);
    s = Secao("PISST", {n});
    if (SecaoSTPresente(ini, s)) Ler(ini, s, TabelaPISST(), imposto.PISST);
    s = Secao("COFINS", {n});
    if (Presente(ini, s, "CST")) Ler(ini, s, TabelaCOFINS(), imposto.COFINS);
    s = Secao("COFINSST", {n});
    if (SecaoSTPresente(ini, s)) Ler(ini, s, TabelaCOFINSST(), imposto.COFINSST);
    // A service whose base reads as zero or less is no service: the section
    // is ignored whatever else it holds.
    s = Secao("ISSQN", {n});
    // Unlike the tests above, this one weighs the value. LerPrimeira takes the first key present,
    // so "ValorBase=" with "vBC=50" reads as empty, becomes zero and the section is ignored; so
    // does "0,00004", which rounds to zero at four decimals. Testing first also keeps the strict
    // cMunFG from raising an error for a section that isn't used.
    if (LerDec(LerPrimeira(ini, s, {"ValorBase", "vBC"})) > Currency())
        Ler(ini, s, TabelaISSQN(), imposto.ISSQN);
}

}  // namespace pdv::nfeini
