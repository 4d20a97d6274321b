// TNFeW: the tax frame of an item (imposto) and its ICMS group, one inner
// group per tax situation (CST) or Simples Nacional code (CSOSN).
#include "nfe_model/pcn_nfe_w.h"
#include "nfe_model/pcn_nfe_w_linhas.h"
#include "platform/texto.h"
#include "platform/versao.h"

namespace pdv {

namespace {

using enum TpcnTipoCampo;
using namespace nfew;
using enum TpcnCSTIcms;

}  // namespace

// Returns the ending of the inner group's name, which GerarDetImpostoICMS appends to ICMS. Several
// situations share one element, so the ending is not always the CST itself. The version matters
// for one case alone, cstRep60.
std::string SufixoGrupoICMS(TpcnCSTIcms cst, double versao) {
    switch (cst) {
        case cst00:
            return "00";
        case cst10:
            return "10";
        case cst20:
            return "20";
        case cst30:
            return "30";
        // Three situations share the element ICMS40. They remain distinct because the CST field
        // inside carries the actual code: for cst41 the element is ICMS40.
        case cst40:
        case cst41:
        case cst50:
            return "40";
        case cst51:
            return "51";
        case cst60:
            return "60";
        case cst70:
            return "70";
        case cst80:
            return "80";
        case cst81:
            return "81";
        case cst90:
            return "90";
        case cstPart10:
        case cstPart90:
            return "Part";
        case cstRep41:
            return "ST";
        case cstRep60:
            // The name of this group changed with the layout: ICMS60 before 4.00, ICMSST from then
            // on. The version is turned into whole hundredths first, so 4.00 is compared as 400
            // and not as a floating-point number.
            return VersaoParaCentesimos(versao) >= 400 ? "ST" : "60";
        default:
            return "";
    }
}

// An item is either a service, with ISSQN, or goods, with ICMS, IPI and II; PIS and COFINS follow
// in both cases. The index goes straight into NFe.Det, so it must point to an existing item. The
// order of the calls is the order of the elements in imposto, so a new tax has to be added at its
// place in the sequence.
void TNFeW::GerarDetImposto(int i) {
    const TImposto& imposto = NFe.Det[i].Imposto;
    Gerador.wGrupo("imposto", "M01");
    Gerador.wCampo(tcDe2, "M02", "vTotTrib", 1, 15, 0, imposto.vTotTrib,
                   "Valor Aproximado Total de Tributos");
    // A filled ISSQN situation makes the item a service in any layout. Above 3.00 a service list
    // code such as 14.01 is enough by itself; at exactly 3.00 it is not, because the comparison is
    // strict.
    const bool servico = imposto.ISSQN.cSitTrib != TpcnISSQNcSitTrib::ISSQNcSitTribVazio ||
                         (FVersao > 300 && !Trim(imposto.ISSQN.cListServ).empty());
    if (servico) {
        // A service may carry IPI from 3.00 on, written ahead of ISSQN. Goods go through the IPI
        // call in any version.
        if (Desde(300)) GerarDetImpostoIPI(i);
        GerarDetImpostoISSQN(i);
    } else {
        GerarDetImpostoICMS(i);
        GerarDetImpostoIPI(i);
        GerarDetImpostoII(i);
    }
    GerarDetImpostoPIS(i);
    GerarDetImpostoPISST(i);
    GerarDetImpostoCOFINS(i);
    GerarDetImpostoCOFINSST(i);
    // The sharing percentage alone decides: while it is zero the destination-state group is not
    // written, whatever its other amounts hold.
    if (Positivo(imposto.ICMSUFDest.pICMSInterPart)) GerarDetImpostoICMSUFDest(i);
    Gerador.wGrupo("/imposto");
}

// Works in three layers: small lambdas that each write a field, blocks that group fields under a
// common condition, and a switch in which each tax situation lists its blocks in element order.
// The issuer's CRT picks the branch: normal regime and Simples with excess revenue use CST,
// Simples Nacional uses CSOSN. To change one situation, edit its case; a change to a lambda
// reaches all the cases that use it.
void TNFeW::GerarDetImpostoICMS(int i) {
    const TICMS& c = NFe.Det[i].Imposto.ICMS;
    const TpcnCRT crt = NFe.Emit.CRT;

    // The element catalogue: each element with its ID, format and description.
    auto valor = [&](const char* id, const char* tag, const Currency& v, int occ, const char* desc) {
        Gerador.wCampo(tcDe2, id, tag, 1, 15, occ, v, desc);
    };
    // Percentages go through CampoPct instead of the fixed tcDe2 format used for amounts, so their
    // format is settled in one place.
    auto pct = [&](const char* id, const char* tag, const Currency& v, int occ, const char* desc) {
        CampoPct(id, tag, v, occ, desc);
    };
    auto origem = [&]() {
        Gerador.wCampo(tcStr, "N11", "orig", 1, 1, 1, OrigemMercadoriaParaTexto(c.orig),
                       "Origem da mercadoria");
    };
    auto modBC = [&](int occ) {
        Gerador.wCampo(tcStr, "N13", "modBC", 1, 1, occ, DeterminacaoBaseIcmsParaTexto(c.modBC),
                       "Modalidade de determinação da BC do ICMS");
    };
    auto pRedBC = [&](int occ) { pct("N14", "pRedBC", c.pRedBC, occ, "Percentual da Redução de BC"); };
    auto vBC = [&](int occ) { valor("N15", "vBC", c.vBC, occ, "Valor da BC do ICMS"); };
    auto pICMS = [&](int occ) { pct("N16", "pICMS", c.pICMS, occ, "Alíquota do imposto"); };
    auto vICMS = [&](int occ) { valor("N17", "vICMS", c.vICMS, occ, "Valor do ICMS"); };
    // comBase leaves out the FCP base for cst00, which writes just the rate and the amount;
    // blocoFCP passes true and sends all three.
    auto fcp = [&](bool comBase, int occ) {
        if (comBase) valor("N17a", "vBCFCP", c.vBCFCP, occ, "Valor da Base de Cálculo do FCP");
        pct("N17b", "pFCP", c.pFCP, occ, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
        valor("N17c", "vFCP", c.vFCP, occ, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    };
    auto vBCST = [&]() { valor("N21", "vBCST", c.vBCST, 1, "Valor da BC do ICMS ST"); };
    auto vICMSST = [&]() { valor("N23", "vICMSST", c.vICMSST, 1, "Valor do ICMS Substituição Tributaria"); };
    auto vBCSTRet = [&](const char* desc) { valor("N26", "vBCSTRet", c.vBCSTRet, 1, desc); };
    auto vICMSSTRet = [&]() {
        valor("N27", "vICMSSTRet", c.vICMSSTRet, 1, "Valor do ICMS Substituição Tributaria Retido");
    };
    // The same two elements appear under different IDs depending on the group: N27a and N28
    // through blocoDesoneracao, N13a and N13b for cst40, cst41 and cst50.
    auto desoneracao = [&](const char* idValor, const char* idMotivo, int max, int occ) {
        valor(idValor, "vICMSDeson", c.vICMSDeson, occ, "Valor do ICMS Desoneração");
        Gerador.wCampo(tcStr, idMotivo, "motDesICMS", 1, max, occ,
                       MotivoDesoneracaoICMSParaTexto(c.motDesICMS), "Motivo da desoneração do ICMS");
    };

    // The blocks the recipes are made of.
    auto blocoST = [&](bool pMVASTFixo) {
        Gerador.wCampo(tcStr, "N18", "modBCST", 1, 1, 1, DeterminacaoBaseIcmsSTParaTexto(c.modBCST),
                       "Modalidade de determinação da BC do ICMS ST");
        const char* descMVA = "Percentual da margem de valor Adicionado do ICMS ST";
        if (pMVASTFixo)
            Gerador.wCampo(tcDe2, "N19", "pMVAST", 1, 5, 0, c.pMVAST, descMVA);
        else
            pct("N19", "pMVAST", c.pMVAST, 0, descMVA);
        pct("N20", "pRedBCST", c.pRedBCST, 0, "Percentual da Redução de BC do ICMS ST");
        vBCST();
        pct("N22", "pICMSST", c.pICMSST, 1, "Alíquota do imposto do ICMS ST");
        vICMSST();
    };
    // Needs layout 4.00 and one positive value among base, rate and amount. Then all three are
    // sent with the given occurrence: a pFCP of 2.00 with occurrence 1 makes a zero base and a
    // zero amount required too.
    auto blocoFCP = [&](int occ) {
        if (Desde(400) && (Positivo(c.vBCFCP) || Positivo(c.pFCP) || Positivo(c.vFCP))) fcp(true, occ);
    };
    auto blocoFCPST = [&](int occ) {
        if (!Desde(400) || !(Positivo(c.vBCFCPST) || Positivo(c.pFCPST) || Positivo(c.vFCPST))) return;
        valor("N23a", "vBCFCPST", c.vBCFCPST, occ,
              "Valor da Base de Cálculo do FCP por Substituição Tributária");
        pct("N23b", "pFCPST", c.pFCPST, occ, "Percentual do FCP retido por Substituição Tributária");
        valor("N23d", "vFCPST", c.vFCPST, occ, "Valor do FCP retido por Substituição Tributária");
    };
    // With no relieved amount the reason is left out as well, so the two elements appear together
    // or not at all.
    auto blocoDesoneracao = [&]() {
        if (Positivo(c.vICMSDeson)) desoneracao("N27a", "N28", 2, 1);
    };
    // The two amounts decide; pST by itself does not open the block. From 4.00 on the rate has to
    // stand between the base and the amount, which is why it is not added at the end.
    auto blocoSTRetido = [&]() {
        if (!Positivo(c.vBCSTRet) && !Positivo(c.vICMSSTRet)) return;
        vBCSTRet("Valor da BC do ICMS ST Retido");
        if (Desde(400)) pct("N26.1", "pST", c.pST, 1, "Alíquota suportada pelo Consumidor Final");
        vICMSSTRet();
    };
    auto blocoFCPSTRetido = [&]() {
        if (!Desde(400) || !(Positivo(c.vBCFCPSTRet) || Positivo(c.pFCPSTRet) || Positivo(c.vFCPSTRet)))
            return;
        valor("N27a", "vBCFCPSTRet", c.vBCFCPSTRet, 1,
              "Valor da Base de Cálculo do FCP por Substituição Tributária");
        pct("N27b", "pFCPSTRet", c.pFCPSTRet, 1,
            "Percentual do FCP retido anteriormente por Substituição Tributária");
        valor("N27d", "vFCPSTRet", c.vFCPSTRet, 1, "Valor do FCP retido por Substituição Tributária");
    };
    // Here the percentages count as well as the amounts, so a pICMSEfet of 18.00 alone is enough
    // to write all four fields.
    auto blocoEfetivo = [&]() {
        if (!Desde(400) || !(Positivo(c.pRedBCEfet) || Positivo(c.vBCEfet) || Positivo(c.pICMSEfet) ||
                             Positivo(c.vICMSEfet)))
            return;
        pct("N34", "pRedBCEfet", c.pRedBCEfet, 1, "Percentual de redução da base de cálculo efetiva");
        valor("N35", "vBCEfet", c.vBCEfet, 1, "Valor da base de cálculo efetiva");
        pct("N36", "pICMSEfet", c.pICMSEfet, 1, "Alíquota do ICMS efetiva");
        valor("N37", "vICMSEfet", c.vICMSEfet, 1, "Valor do ICMS efetivo");
    };
    auto blocoPartilha = [&]() {
        pct("N25", "pBCOp", c.pBCOp, 1, "Percentual da BC operação própria");
        Gerador.wCampo(tcStr, "N24", "UFST", 2, 2, 1, c.UFST, "UF para qual é devido o ICMS ST");
    };
    auto blocoCredito = [&]() {
        pct("N29", "pCredSN", c.pCredSN, 1, "Alíquota aplicável de cálculo do crédito (Simples Nacional).");
        valor("N30", "vCredICMSSN", c.vCredICMSSN, 1,
              "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples "
              "Nacional)");
    };
    // The issuer's own tax for cst90 and csosn900, where it may be absent: with base and amount
    // both zero nothing is written. The base comes before its reduction here, while cst20 and
    // cst70 write the reduction first, so the two sequences cannot be swapped.
    auto proprio = [&]() {
        if (!Positivo(c.vBC) && !Positivo(c.vICMS)) return;
        modBC(1);
        vBC(1);
        pRedBC(0);
        pICMS(1);
        vICMS(1);
    };
    // A destination UF or a share percentage marks an operation split between states. It lets
    // cst10 and cst90 write the sharing fields that cstPart10 and cstPart90 write in any case.
    const bool partilha = !Trim(c.UFST).empty() || c.pBCOp != Currency();

    Gerador.wGrupo("ICMS", "N01");
    // The outer ICMS group is opened before this choice and closed after it. A CRT outside the
    // three values tested leaves it empty.
    if (crt == TpcnCRT::crtSimplesExcessoReceita || crt == TpcnCRT::crtRegimeNormal) {
        // Kept in a variable so that the opening and closing names are bound to match.
        const std::string sufixo = SufixoGrupoICMS(c.CST, NFe.infNFe.ObterVersao());
        Gerador.wGrupo("ICMS" + sufixo, "N" + CSTIcmsParaIdGrupo(c.CST));
        origem();
        Gerador.wCampo(tcStr, "N12", "CST", 2, 2, 1, CSTIcmsParaTexto(c.CST),
                       "Código da situação tributária");
        switch (c.CST) {
            case cst00:
                modBC(1);
                vBC(1);
                pICMS(1);
                vICMS(1);
                if (Desde(400) && (Positivo(c.pFCP) || Positivo(c.vFCP))) fcp(false, 1);
                break;
            case cst10:
            case cstPart10: {
                const bool comPartilha = partilha || c.CST == cstPart10;
                modBC(1);
                vBC(1);
                if (comPartilha)
                    Gerador.wCampo(tcDe2, "N14", "pRedBC", 1, 5, 0, c.pRedBC, "Percentual da Redução de BC");
                pICMS(1);
                vICMS(1);
                blocoFCP(1);
                blocoST(false);
                blocoFCPST(1);
                if (comPartilha) blocoPartilha();
                break;
            }
            case cst20:
                modBC(1);
                pRedBC(1);
                vBC(1);
                pICMS(1);
                vICMS(1);
                blocoFCP(1);
                if (Desde(310)) blocoDesoneracao();
                break;
            case cst30:
                blocoST(false);
                blocoFCPST(1);
                if (Desde(310)) blocoDesoneracao();
                break;
            case cst40:
            case cst41:
            case cst50:
                // Before 3.10 the relieved tax travels in vICMS, with a reason one character long.
                // From 3.10 on it has its own element, vICMSDeson, and the reason may take two
                // characters.
                if (!Desde(310)) {
                    vICMS(0);
                    if (Positivo(c.vICMS))
                        Gerador.wCampo(tcStr, "N28", "motDesICMS", 1, 1, 0,
                                       MotivoDesoneracaoICMSParaTexto(c.motDesICMS),
                                       "Motivo da desoneração do ICMS");
                } else if (Positivo(c.vICMSDeson)) {
                    desoneracao("N13a", "N13b", 2, 1);
                }
                break;
            case cst51:
                // Deferral leaves the calculation fields optional, since the tax may be deferred
                // in full.
                modBC(0);
                pRedBC(0);
                vBC(0);
                pICMS(0);
                valor("N16a", "vICMSOp", c.vICMSOp, 0, "Valor do ICMS");
                pct("N16b", "pDif", c.pDif, 0, "Alíquota do imposto");
                valor("N16c", "vICMSDif", c.vICMSDif, 0, "Valor do ICMS");
                // Once a rate or a deferral percentage is given, vICMS becomes required even when
                // it is zero: pICMS = 18 with pDif = 100 leaves 0.00 to pay, and that zero has to
                // be stated. With both unset the field stays optional.
                vICMS(c.pICMS != Currency() || c.pDif != Currency() ? 1 : 0);
                blocoFCP(1);
                break;
            case cst60:
                // From 2.00 on, the three blocks write what was withheld earlier, and each is
                // skipped when it has no values. Older layouts use the plain substitution base and
                // amount, both required.
                if (Desde(200)) {
                    blocoSTRetido();
                    blocoFCPSTRetido();
                    blocoEfetivo();
                } else {
                    vBCST();
                    vICMSST();
                }
                break;
            case cst70:
                modBC(1);
                pRedBC(1);
                vBC(1);
                pICMS(1);
                vICMS(1);
                blocoFCP(1);
                blocoST(false);
                blocoFCPST(1);
                if (Desde(300)) blocoDesoneracao();
                break;
            case cst90:
            case cstPart90:
                proprio();
                // FCP is optional in this group, hence 0 here and for the substitution FCP below,
                // where cst10, cst20 and cst70 pass 1.
                blocoFCP(0);
                if (Positivo(c.vBCST) || Positivo(c.vICMSST)) blocoST(true);
                blocoFCPST(0);
                // The relief fields belong to cst90 alone; cstPart90 shares the rest of this
                // recipe but skips them.
                if (c.CST == cst90 && Desde(310)) blocoDesoneracao();
                if (partilha || c.CST == cstPart90) blocoPartilha();
                break;
            case cstRep41:
            case cstRep60:
                // Called directly and not through blocoSTRetido, so the withheld base and amount
                // are sent even when zero, and without pST between them.
                vBCSTRet("BC do ICMS ST retido");
                vICMSSTRet();
                valor("N31", "vBCSTDest", c.vBCSTDest, 1, "BC do ICMS ST da UF de destino");
                valor("N32", "vICMSSTDest", c.vICMSSTDest, 1, "BC do ICMS ST da UF de destino");
                break;
            default:
                break;
        }
        Gerador.wGrupo("/ICMS" + sufixo);
    } else if (crt == TpcnCRT::crtSimplesNacional) {
        const std::string sufixo = CSOSNParaGrupoICMSSN(c.CSOSN);
        Gerador.wGrupo("ICMSSN" + sufixo, "N" + CSOSNParaIdGrupo(c.CSOSN));
        origem();
        Gerador.wCampo(tcStr, "N12a", "CSOSN", 3, 3, 1, CSOSNIcmsParaTexto(c.CSOSN),
                       "Código de Situação da Operação – Simples Nacional");
        // A code without a case of its own gets just origin and CSOSN in its group.
        switch (c.CSOSN) {
            case TpcnCSOSNIcms::csosn101:
                blocoCredito();
                break;
            case TpcnCSOSNIcms::csosn201:
                blocoST(false);
                // The substitution FCP is optional for csosn201 but required for csosn202 and
                // csosn203, once blocoFCPST finds a positive value.
                blocoFCPST(0);
                blocoCredito();
                break;
            case TpcnCSOSNIcms::csosn202:
            case TpcnCSOSNIcms::csosn203:
                blocoST(false);
                blocoFCPST(1);
                break;
            case TpcnCSOSNIcms::csosn500:
                blocoSTRetido();
                blocoFCPSTRetido();
                blocoEfetivo();
                break;
            case TpcnCSOSNIcms::csosn900:
                proprio();
                if (Positivo(c.vBCST) || Positivo(c.vICMSST)) blocoST(false);
                blocoFCPST(1);
                // The credit depends on its rate: with pCredSN at zero, an amount in vCredICMSSN
                // is not written. For csosn101 and csosn201 the credit is sent without this test.
                if (Positivo(c.pCredSN)) blocoCredito();
                break;
            default:
                break;
        }
        Gerador.wGrupo("/ICMSSN" + sufixo);
    }
    Gerador.wGrupo("/ICMS");
}

}  // namespace pdv
