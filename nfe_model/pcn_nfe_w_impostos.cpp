// TNFeW: the tax groups of an item other than ICMS (IPI, II, PIS, COFINS and
// their tax-substitution forms, ISSQN, ICMSUFDest) and the returned tax.
#include "fiscal_core/codigos_fiscais.h"
#include "nfe_model/pcn_nfe_w.h"
#include "nfe_model/pcn_nfe_w_linhas.h"
#include "platform/texto.h"

namespace pdv {

namespace {

using enum TpcnTipoCampo;
using namespace nfew;

// Writes the tax groups of one item, apart from ICMS, from NFe.Det[i]; the index must be valid, as
// it is not checked here. Most methods first decide whether the group is worth writing and return
// without output if it is not, then choose between taxation by percentage and by quantity. Filling
// both forms raises an alert but does not stop the writing. PIS and COFINS follow the same pattern
// with different tags and IDs, so a change to one normally has to be repeated in the other. Only
// the IPI method changes NFe.
constexpr const char* kDescVBC = "Valor da BC do ICMS";
constexpr const char* kDescCST = "Código da situação tributária";
constexpr const char* kDescQBCProd = "BC da CIDE";
constexpr const char* kDescVAliqProd = "Valor da alíquota (em reais)";
constexpr const char* kDescGrupoPISOutr = "Grupo PIS outras operações";
constexpr const char* kAmbasFormasPIS =
    "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>";
constexpr const char* kAmbasFormasCOFINS =
    "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>";

// The inner group of PIS and COFINS by situation code: 01-02 by rate, 03 by
// quantity, 04-09 not taxed, 49-99 other operations.
enum class TFormaContribuicao { Aliq, Qtde, NT, Outr };

// Serves both the PIS and the COFINS enumerations, which is why the boundary codes come in as
// arguments. It compares by order, so the enumerators must be declared in ascending code order.
// Code 03 has to be tested before the range up to 09, or it would fall into NT. Thus 01 gives
// Aliq, 03 Qtde, 06 NT and 49 Outr.
template <class E>
TFormaContribuicao FormaContribuicao(E cst, E cst02, E cst03, E cst09) {
    if (cst <= cst02) return TFormaContribuicao::Aliq;
    if (cst == cst03) return TFormaContribuicao::Qtde;
    if (cst <= cst09) return TFormaContribuicao::NT;
    return TFormaContribuicao::Outr;
}

}  // namespace

// Writes IPI for model 55 only. The reference is not const because a blank cEnq is replaced in the
// item itself.
void TNFeW::GerarDetImpostoIPI(int i) {
    TIPI& ipi = NFe.Det[i].Imposto.IPI;
    if (NFe.Ide.modelo != 55) return;
    using enum TpcnCstIpi;
    // These four codes are the taxed ones and lead to IPITrib. Any other code leads to IPINT, and
    // only when the option asks for untaxed items to be written.
    const bool tributado = ipi.CST == ipi00 || ipi.CST == ipi49 || ipi.CST == ipi50 || ipi.CST == ipi99;
    if (!tributado && !Opcoes.GerarTagIPIparaNaoTributado) return;
    // A record with code 00, no cEnq and all values 0 is taken as never filled in. A code such as
    // 50 with the same zeros is still written, since the code itself was chosen. This test must
    // come before cEnq gets its default, or it could never be true.
    if (Trim(ipi.cEnq).empty() && ipi.CST == ipi00 && Zero(ipi.vBC) && Zero(ipi.qUnid) && Zero(ipi.vUnid) &&
        Zero(ipi.pIPI) && Zero(ipi.vIPI))
        return;

    Gerador.wGrupo("IPI", "O01");
    // cEnq is a mandatory row of three characters, so a blank one becomes 999. The value stays in
    // NFe, and a second run over the same item will therefore no longer see it as blank.
    if (Trim(ipi.cEnq).empty()) ipi.cEnq = "999";
    if (!Desde(400))
        Gerador.wCampo(tcStr, "O02", "clEnq", 1, 5, 0, ipi.clEnq,
                       "Classe de enquadramento do IPI para Cigarros e Bebidas");
    Gerador.wCampo(tcStr, "O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd,
                   "CNPJ do produtor da mercadoria, quando diferente do emitente");
    Gerador.wCampo(tcStr, "O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo");
    Gerador.wCampo(tcInt, "O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle");
    Gerador.wCampo(tcStr, "O06", "cEnq", 3, 3, 1, ipi.cEnq, "Código de Enquadramento Legal do IPI");
    // An untaxed item carries its situation code and nothing else.
    if (!tributado) {
        Gerador.wGrupo("IPINT", "O08");
        Gerador.wCampo(tcStr, "O09", "CST", 2, 2, 1, CstIpiParaTexto(ipi.CST), kDescCST);
        Gerador.wGrupo("/IPINT");
    } else {
        // One positive value of the pair is enough to select a form, and the sum relies on neither
        // being negative. With vBC 100, pIPI 5 and qUnid 10, both flags are true: the alert is
        // raised and the quantity rows are written, as `unidade` is tested first below.
        const bool percentual = Positivo(ipi.vBC + ipi.pIPI);
        const bool unidade = Positivo(ipi.qUnid + ipi.vUnid);
        if (percentual && unidade)
            Gerador.wAlerta(
                "O07", "IPITrib", "IPI Tributável",
                "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>");
        Gerador.wGrupo("IPITrib", "O07");
        Gerador.wCampo(tcStr, "O09", "CST", 2, 2, 1, CstIpiParaTexto(ipi.CST), kDescCST);
        // When neither form has a value the percentage rows are written with zeros, so IPITrib
        // always has one complete pair between CST and vIPI.
        if (unidade) {
            Gerador.wCampo(
                tcDe4, "O11", "qUnid", 1, 16, 1, ipi.qUnid,
                "Quantidade total na unidade padrão para tributação (somente para os produtos tributados "
                "por unidade)");
            Gerador.wCampo(tcDe4, "O12", "vUnid", 1, 15, 1, ipi.vUnid, "Valor por Unidade Tributável");
        } else {
            Gerador.wCampo(tcDe2, "O10", "vBC", 1, 15, 1, ipi.vBC, kDescVBC);
            CampoPct("O13", "pIPI", ipi.pIPI, 1, "Alíquota do IPI");
        }
        Gerador.wCampo(tcDe2, "O14", "vIPI", 1, 15, 1, ipi.vIPI,
                       "Valor do Imposto sobre Produtos Industrializados");
        Gerador.wGrupo("/IPITrib");
    }
    Gerador.wGrupo("/IPI");
}

// Writes the import tax. Once the group is opened all four rows are written, including those that
// are 0.
void TNFeW::GerarDetImpostoII(int i) {
    const TII& ii = NFe.Det[i].Imposto.II;
    // An import operation carries II even with every value 0.
    const bool importacao = IniciaCom(NFe.Det[i].Prod.CFOP, "3");
    if (!importacao && !Positivo(ii.vBc) && !Positivo(ii.vDespAdu) && !Positivo(ii.vII) && !Positivo(ii.vIOF))
        return;
    Gerador.wGrupo("II", "P01");
    Gerador.wCampo(tcDe2, "P02", "vBC", 1, 15, 1, ii.vBc, kDescVBC);
    Gerador.wCampo(tcDe2, "P03", "vDespAdu", 1, 15, 1, ii.vDespAdu, "Valor das despesas aduaneiras");
    Gerador.wCampo(tcDe2, "P04", "vII", 1, 15, 1, ii.vII, "Valor do Imposto de Importação");
    Gerador.wCampo(tcDe2, "P05", "vIOF", 1, 15, 1, ii.vIOF, "Valor do Imposto sobre operações Financeiras");
    Gerador.wGrupo("/II");
}

// Writes PIS as an outer group with exactly one inner group, chosen by the situation code. For
// model 55 the outer group is always written, whatever the values are.
void TNFeW::GerarDetImpostoPIS(int i) {
    const TPIS& pis = NFe.Det[i].Imposto.PIS;
    using enum TpcnCstPis;
    // Codes that say something even when every value is 0. Outside model 55, code 01 with only
    // zeros writes nothing, while code 07 with only zeros still produces PISNT. The range test
    // depends on the enumerators being in code order.
    const bool codigoSempre = (pis.CST >= pis04 && pis.CST <= pis09) || pis.CST == pis49 || pis.CST == pis99;
    if (NFe.Ide.modelo != 55 && Zero(pis.vBC) && Zero(pis.pPIS) && Zero(pis.vPIS) && Zero(pis.qBCProd) &&
        Zero(pis.vAliqProd) && !codigoSempre)
        return;

    // These small functions hold the rows that the inner groups have in common. Each group calls
    // them in the order CST, base and rate, then amount, which is the element order and must be
    // kept.
    auto percentual = [&]() {
        Gerador.wCampo(tcDe2, "Q07", "vBC", 1, 15, 1, pis.vBC, kDescVBC);
        CampoPct("Q08", "pPIS", pis.pPIS, 1, "Alíquota do PIS (em percentual)");
    };
    auto quantidade = [&]() {
        Gerador.wCampo(tcDe4, "Q10", "qBCProd", 1, 16, 1, pis.qBCProd, kDescQBCProd);
        Gerador.wCampo(tcDe4, "Q11", "vAliqProd", 1, 15, 1, pis.vAliqProd, kDescVAliqProd);
    };
    auto cst = [&]() { Gerador.wCampo(tcStr, "Q06", "CST", 2, 2, 1, CstPisParaTexto(pis.CST), kDescCST); };
    auto vPIS = [&]() { Gerador.wCampo(tcDe2, "Q09", "vPIS", 1, 15, 1, pis.vPIS, "Valor do PIS"); };

    Gerador.wGrupo("PIS", "Q01");
    // The three arguments are the upper ends of the first three forms; codes above pis09 go to the
    // last case.
    switch (FormaContribuicao(pis.CST, pis02, pis03, pis09)) {
        case TFormaContribuicao::Aliq:
            Gerador.wGrupo("PISAliq", "Q02");
            cst();
            percentual();
            vPIS();
            Gerador.wGrupo("/PISAliq");
            break;
        case TFormaContribuicao::Qtde:
            Gerador.wGrupo("PISQtde", "Q03");
            cst();
            quantidade();
            vPIS();
            Gerador.wGrupo("/PISQtde");
            break;
        case TFormaContribuicao::NT:
            Gerador.wGrupo("PISNT", "Q04");
            cst();
            Gerador.wGrupo("/PISNT");
            break;
        case TFormaContribuicao::Outr: {
            Gerador.wGrupo("PISOutr", "Q05");
            // Code 49 and above admit either form, so the values decide. Any positive quantity or
            // unit rate selects the quantity rows, also when a percentage is filled; with vBC 100
            // and qBCProd 2 the alert is raised and only the quantity pair is written. With all
            // values 0 the percentage pair goes out as zeros.
            const bool porQuantidade = Positivo(pis.qBCProd + pis.vAliqProd);
            if (Positivo(pis.vBC + pis.pPIS) && porQuantidade)
                Gerador.wAlerta("Q05", "PISOutr", kDescGrupoPISOutr, kAmbasFormasPIS);
            cst();
            if (porQuantidade)
                quantidade();
            else
                percentual();
            vPIS();
            Gerador.wGrupo("/PISOutr");
            break;
        }
    }
    Gerador.wGrupo("/PIS");
}

// Writes PIS under tax substitution. It has no situation code, so only the values can tell whether
// the group exists and which form it takes.
void TNFeW::GerarDetImpostoPISST(int i) {
    const TPISST& st = NFe.Det[i].Imposto.PISST;
    if (!Positivo(st.vBc) && !Positivo(st.pPis) && !Positivo(st.qBCProd) && !Positivo(st.vAliqProd) &&
        !Positivo(st.vPIS))
        return;
    // Either value of a pair marks its form as used: a rate of 1.65 with base 0 already counts as
    // percentage.
    const bool percentual = Positivo(st.vBc + st.pPis);
    const bool quantidade = Positivo(st.qBCProd + st.vAliqProd);
    // The alert only reports the conflict. Unlike PISOutr, where one form wins, the two forms are
    // tested separately below and each opens its own PISST group.
    if (percentual && quantidade) Gerador.wAlerta("R01", "PISST", kDescGrupoPISOutr, kAmbasFormasPIS);
    auto vPIS = [&]() { Gerador.wCampo(tcDe2, "R06", "vPIS", 1, 15, 1, st.vPIS, "Valor do PIS"); };
    if (percentual) {
        Gerador.wGrupo("PISST", "R01");
        Gerador.wCampo(tcDe2, "R02", "vBC", 1, 15, 1, st.vBc, kDescVBC);
        CampoPct("R03", "pPIS", st.pPis, 1, "Alíquota do PIS (em percentual)");
        vPIS();
        Gerador.wGrupo("/PISST");
    }
    if (quantidade) {
        Gerador.wGrupo("PISST", "R01");
        Gerador.wCampo(tcDe4, "R04", "qBCProd", 1, 16, 1, st.qBCProd, kDescQBCProd);
        Gerador.wCampo(tcDe4, "R05", "vAliqProd", 1, 15, 1, st.vAliqProd, kDescVAliqProd);
        vPIS();
        Gerador.wGrupo("/PISST");
    }
}

// Writes COFINS by the same plan as PIS: one inner group chosen by the situation code, and for
// model 55 never omitted.
void TNFeW::GerarDetImpostoCOFINS(int i) {
    const TCOFINS& cof = NFe.Det[i].Imposto.COFINS;
    using enum TpcnCstCofins;
    // As in PIS, these codes are written even when all values are 0; the other codes need a value
    // different from 0 outside model 55.
    const bool codigoSempre = (cof.CST >= cof04 && cof.CST <= cof09) || cof.CST == cof49 || cof.CST == cof99;
    if (NFe.Ide.modelo != 55 && Zero(cof.vBC) && Zero(cof.pCOFINS) && Zero(cof.vCOFINS) &&
        Zero(cof.qBCProd) && Zero(cof.vAliqProd) && !codigoSempre)
        return;

    // Row functions shared by the inner groups; they read `cof` by reference and write at once, so
    // the order of the calls is the order in the XML.
    auto percentual = [&]() {
        Gerador.wCampo(tcDe2, "S07", "vBC", 1, 15, 1, cof.vBC, kDescVBC);
        CampoPct("S08", "pCOFINS", cof.pCOFINS, 1, "Alíquota da COFINS (em percentual)");
    };
    auto quantidade = [&]() {
        Gerador.wCampo(tcDe4, "S09", "qBCProd", 1, 16, 1, cof.qBCProd, kDescQBCProd);
        Gerador.wCampo(tcDe4, "S10", "vAliqProd", 1, 15, 1, cof.vAliqProd, kDescVAliqProd);
    };
    auto cst = [&]() { Gerador.wCampo(tcStr, "S06", "CST", 2, 2, 1, CstCofinsParaTexto(cof.CST), kDescCST); };
    auto vCOFINS = [&]() {
        Gerador.wCampo(tcDe2, "S11", "vCOFINS", 1, 15, 1, cof.vCOFINS, "Valor do COFINS");
    };

    Gerador.wGrupo("COFINS", "S01");
    // Uses the same selection as PIS, with the COFINS codes as boundaries: 02 gives COFINSAliq, 08
    // gives COFINSNT and 99 gives COFINSOutr.
    switch (FormaContribuicao(cof.CST, cof02, cof03, cof09)) {
        case TFormaContribuicao::Aliq:
            Gerador.wGrupo("COFINSAliq", "S02");
            cst();
            percentual();
            vCOFINS();
            Gerador.wGrupo("/COFINSAliq");
            break;
        case TFormaContribuicao::Qtde:
            Gerador.wGrupo("COFINSQtde", "S03");
            cst();
            quantidade();
            vCOFINS();
            Gerador.wGrupo("/COFINSQtde");
            break;
        case TFormaContribuicao::NT:
            Gerador.wGrupo("COFINSNT", "S04");
            cst();
            Gerador.wGrupo("/COFINSNT");
            break;
        case TFormaContribuicao::Outr: {
            Gerador.wGrupo("COFINSOutr", "S05");
            // Quantity takes precedence over percentage, and percentage is also the form used when
            // nothing is filled, so the group always has a complete pair of rows.
            const bool porQuantidade = Positivo(cof.qBCProd + cof.vAliqProd);
            if (Positivo(cof.vBC + cof.pCOFINS) && porQuantidade)
                Gerador.wAlerta("S05", "COFINSOutr", kDescGrupoPISOutr, kAmbasFormasCOFINS);
            cst();
            if (porQuantidade)
                quantidade();
            else
                percentual();
            vCOFINS();
            Gerador.wGrupo("/COFINSOutr");
            break;
        }
    }
    Gerador.wGrupo("/COFINS");
}

// Writes COFINS under tax substitution, deciding from the values alone as PISST does. A record
// with no positive value leaves no trace in the XML.
void TNFeW::GerarDetImpostoCOFINSST(int i) {
    const TCOFINSST& st = NFe.Det[i].Imposto.COFINSST;
    if (!Positivo(st.vBC) && !Positivo(st.pCOFINS) && !Positivo(st.qBCProd) && !Positivo(st.vAliqProd) &&
        !Positivo(st.vCOFINS))
        return;
    // The sums treat a pair as used when either part is positive, which assumes that no negative
    // values are stored.
    const bool percentual = Positivo(st.vBC + st.pCOFINS);
    const bool quantidade = Positivo(st.qBCProd + st.vAliqProd);
    if (percentual && quantidade)
        Gerador.wAlerta("T01", "COFINSST", "Grupo de COFINS Substituição Tributária", kAmbasFormasCOFINS);
    auto vCOFINS = [&]() {
        Gerador.wCampo(tcDe2, "T06", "vCOFINS", 1, 15, 1, st.vCOFINS, "Valor do COFINS");
    };
    // The two groups share the tag and the ID and differ in their rows: base with percentage here,
    // quantity with unit rate in the next block. The amount closes both.
    if (percentual) {
        Gerador.wGrupo("COFINSST", "T01");
        Gerador.wCampo(tcDe2, "T02", "vBC", 1, 15, 1, st.vBC, kDescVBC);
        CampoPct("T03", "pCOFINS", st.pCOFINS, 1, "Alíquota da COFINS (em percentual)");
        vCOFINS();
        Gerador.wGrupo("/COFINSST");
    }
    if (quantidade) {
        Gerador.wGrupo("COFINSST", "T01");
        Gerador.wCampo(tcDe4, "T04", "qBCProd", 1, 16, 1, st.qBCProd, kDescQBCProd);
        Gerador.wCampo(tcDe4, "T05", "vAliqProd", 1, 15, 1, st.vAliqProd, kDescVAliqProd);
        vCOFINS();
        Gerador.wGrupo("/COFINSST");
    }
}

// Writes the service tax. The item counts as having ISSQN if any of base, rate, amount,
// municipality or service code is filled, so a service with zero tax but a service code still gets
// its group.
void TNFeW::GerarDetImpostoISSQN(int i) {
    const TISSQN& iss = NFe.Det[i].Imposto.ISSQN;
    if (!Positivo(iss.vBC) && !Positivo(iss.vAliq) && !Positivo(iss.vISSQN) && iss.cMunFG < 1 &&
        Trim(iss.cListServ).empty())
        return;
    Gerador.wGrupo("ISSQN", "U01");
    Gerador.wCampo(tcDe2, "U02", "vBC", 1, 15, 1, iss.vBC, "Valor da Base de Cálculo do ISSQN");
    CampoPct("U03", "vAliq", iss.vAliq, 1, "Alíquota");
    Gerador.wCampo(tcDe2, "U04", "vISSQN", 1, 15, 1, iss.vISSQN,
                   "Valor do Imposto sobre Serviço de Qualquer Natureza");
    const std::string descMunFG = "Código do Município FG";
    Gerador.wCampo(tcInt, "U05", "cMunFG", 7, 7, 1, iss.cMunFG, descMunFG);
    if (!CodigoMunicipioValido(iss.cMunFG)) Gerador.wAlerta("U05", "cMunFG", descMunFG, kInvalido);

    // From 3.10 the item is written "14.01" and checked as 1401.
    const std::string descLista = "Lista Prestação de Serviços";
    // Working copy for the check; the row itself is always written from the stored text.
    std::string codigoServico = iss.cListServ;
    // The dotted form has a fixed size of 5. For the check, characters 1-2 and 4-5 are joined,
    // which skips the dot at position 3. Older layouts carry 3 or 4 characters and are checked as
    // they stand, so 1401 needs no conversion there.
    if (Desde(310)) {
        Gerador.wCampo(tcStr, "U06", "cListServ", 5, 5, 1, iss.cListServ, descLista);
        codigoServico = CopiarTexto(iss.cListServ, 1, 2) + CopiarTexto(iss.cListServ, 4, 2);
    } else {
        Gerador.wCampo(tcStr, "U06", "cListServ", 3, 4, 1, iss.cListServ, descLista);
    }
    if (Opcoes.ValidarListaServicos && !iss.cListServ.empty()) {
        int codigo = 0;
        const std::string t = Trim(codigoServico);
        // At most 9 digits keeps the conversion within int, as 999999999 is below the 32-bit
        // maximum. Text that is longer or contains other characters leaves `codigo` at 0, and 0 is
        // then what the list check receives.
        if (ContemSoDigitos(t) && t.size() <= 9) codigo = std::stoi(t);
        if (!ItemListaServicoValido(codigo)) Gerador.wAlerta("U06", "cListServ", descLista, kInvalido);
    }
    // This row exists only from 2.00 up to, but not including, 3.00. Its ID U07 is used again by
    // vDeducao from 3.10; the two version ranges do not overlap, so one document never holds both.
    if (Desde(200) && !Desde(300))
        Gerador.wCampo(tcStr, "U07", "cSitTrib", 1, 1, 1, ISSQNcSitTribParaTexto(iss.cSitTrib),
                       "Código de Tributação do ISSQN");
    // Deductions, discounts, withholding and the indicators came with 3.10. Only indISS and
    // indIncentivo are passed with occurrence 1; the other rows are passed with 0.
    if (Desde(310)) {
        Gerador.wCampo(tcDe2, "U07", "vDeducao", 1, 15, 0, iss.vDeducao, "Valor da Dedução");
        Gerador.wCampo(tcDe2, "U08", "vOutro", 1, 15, 0, iss.vOutro, "Valor Outras Deduções");
        Gerador.wCampo(tcDe2, "U09", "vDescIncond", 1, 15, 0, iss.vDescIncond,
                       "Valor Desconto Incondicionado");
        Gerador.wCampo(tcDe2, "U10", "vDescCond", 1, 15, 0, iss.vDescCond, "Valor Desconto Condicionado");
        Gerador.wCampo(tcDe2, "U12", "vISSRet", 1, 15, 0, iss.vISSRet, "Valor Retenção ISS");
        Gerador.wCampo(tcStr, "U13", "indISS", 1, 1, 1, IndISSParaTexto(iss.indISS),
                       "Indicador da Exigibilidade do ISS");
        Gerador.wCampo(tcStr, "U14", "cServico", 1, 20, 0, iss.cServico, "Código do Serviço");
        Gerador.wCampo(tcInt, "U15", "cMun", 1, 7, 0, iss.cMun, "Código do Município");
        Gerador.wCampo(tcInt, "U16", "cPais", 1, 4, 0, iss.cPais, "Código do País");
        Gerador.wCampo(tcStr, "U17", "nProcesso", 1, 30, 0, iss.nProcesso, "Número do Processo");
        Gerador.wCampo(tcStr, "U18", "indIncentivo", 1, 1, 1, IndIncentivoParaTexto(iss.indIncentivo),
                       "Indicador de Incentivo Fiscal");
    }
    Gerador.wGrupo("/ISSQN");
}

// Writes the sharing of ICMS with the recipient's state. There is no test for empty values, so
// calling this always produces the group, and whether it applies to the item must be settled
// before the call.
void TNFeW::GerarDetImpostoICMSUFDest(int i) {
    const TICMSUFDest& u = NFe.Det[i].Imposto.ICMSUFDest;
    Gerador.wGrupo("ICMSUFDest", "NA01");
    Gerador.wCampo(tcDe2, "NA03", "vBCUFDest", 1, 15, 1, u.vBCUFDest,
                   "Valor da BC do ICMS na UF do destinatário");
    // The separate base for the poverty fund exists only from 4.00, between the ICMS base and the
    // rates.
    if (Desde(400))
        Gerador.wCampo(tcDe2, "NA04", "vBCFCPUFDest", 1, 15, 1, u.vBCFCPUFDest,
                       "Valor da BC do ICMS na UF do destinatário");
    CampoPct("NA05", "pFCPUFDest", u.pFCPUFDest, 1,
             "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza");
    CampoPct("NA07", "pICMSUFDest", u.pICMSUFDest, 1, "Alíquota interna da UF do destinatário");
    // The interstate rate is written with tcDe2 directly, not through CampoPct like the other
    // percentages, so it does not follow changes made in that helper.
    Gerador.wCampo(tcDe2, "NA09", "pICMSInter", 1, 5, 1, u.pICMSInter,
                   "Alíquota interestadual das UF envolvidas");
    CampoPct("NA11", "pICMSInterPart", u.pICMSInterPart, 1,
             "Percentual provisório de partilha entre os Estados");
    Gerador.wCampo(tcDe2, "NA13", "vFCPUFDest", 1, 15, 1, u.vFCPUFDest,
                   "Valor do ICMS realtivo ao Fundo de Combate à Pobreza");
    Gerador.wCampo(tcDe2, "NA15", "vICMSUFDest", 1, 15, 1, u.vICMSUFDest,
                   "Valor do ICMS de partilha para a UF do destinatário");
    Gerador.wCampo(tcDe2, "NA17", "vICMSUFRemet", 1, 15, 1, u.vICMSUFRemet,
                   "Valor do ICMS de partilha para a UF do remetente");
    Gerador.wGrupo("/ICMSUFDest");
}

// Writes the returned tax, also without a test for empty values. Percentage and amount are read
// from the item itself, not from its Imposto record.
void TNFeW::GerarDetImpostoDevol(int i) {
    const TDetCollectionItem& det = NFe.Det[i];
    Gerador.wGrupo("impostoDevol", "U50");
    Gerador.wCampo(tcDe2, "U51", "pDevol", 1, 5, 1, det.pDevol, "Percentual da Mercadoria Devolvida");
    // This IPI group shares its tag with the one from GerarDetImpostoIPI but is nested in
    // impostoDevol, has its own ID and holds a single row.
    Gerador.wGrupo("IPI", "U60");
    Gerador.wCampo(tcDe2, "U61", "vIPIDevol", 1, 15, 1, det.vIPIDevol, "Valor do IPI Devolvido");
    Gerador.wGrupo("/IPI");
    Gerador.wGrupo("/impostoDevol");
}

}  // namespace pdv
