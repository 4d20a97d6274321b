// The tax frame of an item and the tax groups other than ICMS, one case per
// (model, layout, values), as the group in compact form and the alerts.
#include <gtest/gtest.h>

#include <functional>

#include "nfe_w_apoio.h"
#include "platform/texto.h"

namespace pdv {
namespace {

using test::Elemento;

// Runs a table of cases against the writer, each comparing one tax group of an item, in compact
// form, and the alerts of the whole document. GroupAsWritten fills an NF-e sample, sets model,
// layout and a base ICMS, lets the case change the item or the writer's options, writes, and cuts
// the group out of the XML. Amounts enter the table as decimal text turned into Currency. A
// separate test writes one document twice, because the writer stores a default in the model and
// that changes the next result.
Currency C(const char* t) { return Currency::FromString(t); }

// Filled by position in the table, so a new or moved field means touching each row.
struct TCaso {
    const char* nome;
    int modelo;
    double versao;
    // Runs after the base values are set and before the write, so it can override both the item
    // and the writer's options.
    std::function<void(TDetCollectionItem&, TNFeW&)> preparar;
    // Tag of the group to compare. The value "infNFe" is a switch: it makes the test collect
    // repeated PISST or COFINSST groups instead.
    const char* grupo;
    // Empty means that the group must not be written at all.
    std::string esperado;
    // Covers the whole document, so a case also fails on an alert from some other group.
    std::string alertas;
};

// The item of each case starts as ICMS 41, PIS and COFINS 99 with zeros.
const std::string kICMS = "ICMS(ICMS40(orig=0 CST=41))";
// Rates have four decimals in 3.10 and 4.00; the variants ending in 2 have the two decimals of
// layout 2.00. These strings must stay above kCasos: objects at namespace scope in one file are
// built in order of definition, and the table joins them into its texts.
const std::string kPIS = "PIS(PISOutr(CST=99 vBC=0.00 pPIS=0.0000 vPIS=0.00))";
const std::string kCOFINS = "COFINS(COFINSOutr(CST=99 vBC=0.00 pCOFINS=0.0000 vCOFINS=0.00))";
const std::string kPIS2 = "PIS(PISOutr(CST=99 vBC=0.00 pPIS=0.00 vPIS=0.00))";
const std::string kCOFINS2 = "COFINS(COFINSOutr(CST=99 vBC=0.00 pCOFINS=0.00 vCOFINS=0.00))";
// The 2.00 form ends in cSitTrib, where later layouts write indISS and indIncentivo.
const std::string kIss2 = "ISSQN(vBC=0.00 vAliq=0.00 vISSQN=0.00 cMunFG=3550308 cListServ=1401 cSitTrib=N)";

// For cases that test the base item as it is.
const auto kNada = [](TDetCollectionItem&, TNFeW&) {};

const TCaso kCasos[] = {
    // The frame.
    {"produto", 55, 4.0, kNada, "imposto", "imposto(" + kICMS + " " + kPIS + " " + kCOFINS + ")", ""},
    {"total aproximado", 55, 4.0, [](TDetCollectionItem& d, TNFeW&) { d.Imposto.vTotTrib = C("1.5"); },
     "imposto", "imposto(vTotTrib=1.50 " + kICMS + " " + kPIS + " " + kCOFINS + ")", ""},
    {"serviço 2.00 por situação", 55, 2.0,
     [](TDetCollectionItem& d, TNFeW&) {
         // In 2.00 this field turns the item into a service: ISSQN takes the place of ICMS. The
         // list code alone does not, as the 2.00 case with only cListServ shows.
         d.Imposto.ISSQN.cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribNORMAL;
         d.Imposto.ISSQN.cMunFG = 3550308;
         d.Imposto.ISSQN.cListServ = "1401";
         // IPI and II are filled only to show that a 2.00 service leaves both out.
         d.Imposto.IPI.CST = TpcnCstIpi::ipi50;
         d.Imposto.II.vII = C("1");
     },
     "imposto", "imposto(" + kIss2 + " " + kPIS2 + " " + kCOFINS2 + ")", ""},
    {"serviço 3.10 pela lista", 55, 3.1,
     [](TDetCollectionItem& d, TNFeW&) {
         // From 3.10 on the list code marks a service. IPI is then kept and comes before ISSQN.
         // The municipality was never filled, so it is written as seven zeros and alerts.
         d.Imposto.ISSQN.cListServ = "14.01";
         d.Imposto.IPI.CST = TpcnCstIpi::ipi50;
     },
     "imposto",
     "imposto(IPI(cEnq=999 IPITrib(CST=50 vBC=0.00 pIPI=0.0000 vIPI=0.00)) ISSQN(vBC=0.00 vAliq=0.0000 "
     "vISSQN=0.00 cMunFG=0000000 cListServ=14.01 indISS=1 indIncentivo=1) " +
         kPIS + " " + kCOFINS + ")",
     "U05/cMunFG: Conteúdo inválido"},
    {"lista em 2.00 é produto", 55, 2.0,
     [](TDetCollectionItem& d, TNFeW&) { d.Imposto.ISSQN.cListServ = "1401"; }, "imposto",
     "imposto(" + kICMS + " " + kPIS2 + " " + kCOFINS2 + ")", ""},
    {"partilha zerada", 55, 4.0,
     [](TDetCollectionItem& d, TNFeW&) { d.Imposto.ICMSUFDest.vICMSUFDest = C("5"); }, "ICMSUFDest", "", ""},
    {"partilha 3.10", 65, 3.1,
     [](TDetCollectionItem& d, TNFeW&) {
         // The tax difference is 100 x (18% - 12%) = 6.00, split 40/60 into 2.40 and 3.60; the 2%
         // fund gives 2.00. Layout 3.10 leaves out the second base, vBCFCPUFDest.
         d.Imposto.ICMSUFDest = {C("100"), C("100"), C("2"),   C("18"), C("12"),
                                 C("40"),  C("2"),   C("2.4"), C("3.6")};
     },
     "ICMSUFDest",
     "ICMSUFDest(vBCUFDest=100.00 pFCPUFDest=2.0000 pICMSUFDest=18.0000 pICMSInter=12.00 "
     "pICMSInterPart=40.0000 "
     "vFCPUFDest=2.00 vICMSUFDest=2.40 vICMSUFRemet=3.60)",
     ""},
    {"partilha 4.00", 55, 4.0,
     [](TDetCollectionItem& d, TNFeW&) {
         // With a share of 100% the destination gets the whole 6.00, and the zero for the origin
         // is still written. Layout 4.00 adds vBCFCPUFDest.
         d.Imposto.ICMSUFDest = {C("100"), C("100"), C("2"), C("18"), C("12"),
                                 C("100"), C("2"),   C("6"), C("0")};
     },
     "ICMSUFDest",
     "ICMSUFDest(vBCUFDest=100.00 vBCFCPUFDest=100.00 pFCPUFDest=2.0000 pICMSUFDest=18.0000 pICMSInter=12.00 "
     "pICMSInterPart=100.0000 vFCPUFDest=2.00 vICMSUFDest=6.00 vICMSUFRemet=0.00)",
     ""},
    {"devolução zerada", 55, 4.0, [](TDetCollectionItem& d, TNFeW&) { d.vIPIDevol = C("1"); }, "impostoDevol",
     "", ""},
    {"devolução", 55, 4.0, [](TDetCollectionItem& d, TNFeW&) { d.pDevol = C("50"); }, "impostoDevol",
     "impostoDevol(pDevol=50.00 IPI(vIPIDevol=0.00))", ""},
    // IPI.
    {"IPI numa NFC-e", 65, 4.0,
     [](TDetCollectionItem& d, TNFeW&) {
         // An NFC-e carries no IPI, even with each amount filled.
         d.Imposto.IPI = {"", "", "", 0, "101", TpcnCstIpi::ipi50, C("10"), {}, {}, C("10"), C("1")};
     },
     "IPI", "", ""},
    {"IPI 50 vazio guarda 999", 55, 4.0,
     [](TDetCollectionItem& d, TNFeW&) { d.Imposto.IPI.CST = TpcnCstIpi::ipi50; }, "IPI",
     "IPI(cEnq=999 IPITrib(CST=50 vBC=0.00 pIPI=0.0000 vIPI=0.00))", ""},
    {"IPI 00 vazio", 55, 4.0, kNada, "IPI", "", ""},
    {"IPI 00 com enquadramento", 55, 4.0, [](TDetCollectionItem& d, TNFeW&) { d.Imposto.IPI.cEnq = "101"; },
     "IPI", "IPI(cEnq=101 IPITrib(CST=00 vBC=0.00 pIPI=0.0000 vIPI=0.00))", ""},
    {"IPI não tributado", 55, 4.0,
     [](TDetCollectionItem& d, TNFeW&) { d.Imposto.IPI.CST = TpcnCstIpi::ipi52; }, "IPI",
     "IPI(cEnq=999 IPINT(CST=52))", ""},
    {"IPI não tributado sem a opção", 55, 4.0,
     [](TDetCollectionItem& d, TNFeW& w) {
         d.Imposto.IPI.CST = TpcnCstIpi::ipi52;
         // With the option on, as in the case before, CST 52 gives an IPINT group; off, the whole
         // IPI group disappears.
         w.Opcoes.GerarTagIPIparaNaoTributado = false;
     },
     "IPI", "", ""},
    {"IPI classe 3.10", 55, 3.1,
     [](TDetCollectionItem& d, TNFeW&) {
         // 100.00 at 10% gives 10.00. The class is written in 3.10, and the blank cEnq becomes
         // 999.
         d.Imposto.IPI = {"ABC", "12345678000195", "SELO", 3, "", TpcnCstIpi::ipi99, C("100"), {},
                          {},    C("10"),          C("10")};
     },
     "IPI",
     "IPI(clEnq=ABC CNPJProd=12345678000195 cSelo=SELO qSelo=3 cEnq=999 IPITrib(CST=99 vBC=100.00 "
     "pIPI=10.0000 "
     "vIPI=10.00))",
     ""},
    {"IPI classe 4.00", 55, 4.0,
     [](TDetCollectionItem& d, TNFeW&) {
         // The class is dropped in 4.00 although the model holds it.
         d.Imposto.IPI = {"ABC", "", "", 0, "", TpcnCstIpi::ipi99, {}, {}, {}, {}, {}};
     },
     "IPI", "IPI(cEnq=999 IPITrib(CST=99 vBC=0.00 pIPI=0.0000 vIPI=0.00))", ""},
    {"IPI nas duas formas", 55, 2.0,
     [](TDetCollectionItem& d, TNFeW&) {
         // Base with rate and quantity with unit value are both filled. The quantity form wins, 10
         // x 0.50 = 5.00, and the clash raises an alert.
         d.Imposto.IPI = {"",       "",      "",       0,       "001", TpcnCstIpi::ipi49,
                          C("100"), C("10"), C("0.5"), C("10"), C("5")};
     },
     "IPI", "IPI(cEnq=001 IPITrib(CST=49 qUnid=10.0000 vUnid=0.5000 vIPI=5.00))",
     "O07/IPITrib: As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>"},
    // II.
    {"II de importação zerado", 55, 4.0, [](TDetCollectionItem& d, TNFeW&) { d.Prod.DefinirCFOP("3102"); },
     "II", "II(vBC=0.00 vDespAdu=0.00 vII=0.00 vIOF=0.00)", ""},
    {"II fora da importação", 55, 4.0, kNada, "II", "", ""},
    {"II com valor", 55, 4.0, [](TDetCollectionItem& d, TNFeW&) { d.Imposto.II.vIOF = C("1"); }, "II",
     "II(vBC=0.00 vDespAdu=0.00 vII=0.00 vIOF=1.00)", ""},
    // PIS.
    {"PIS 01 zerado numa NFC-e", 65, 4.0,
     [](TDetCollectionItem& d, TNFeW&) { d.Imposto.PIS.CST = TpcnCstPis::pis01; }, "PIS", "", ""},
    {"PIS 07 zerado numa NFC-e", 65, 4.0,
     [](TDetCollectionItem& d, TNFeW&) { d.Imposto.PIS.CST = TpcnCstPis::pis07; }, "PIS",
     "PIS(PISNT(CST=07))", ""},
    {"PIS 49 zerado numa NFC-e", 65, 4.0,
     [](TDetCollectionItem& d, TNFeW&) { d.Imposto.PIS.CST = TpcnCstPis::pis49; }, "PIS",
     "PIS(PISOutr(CST=49 vBC=0.00 pPIS=0.0000 vPIS=0.00))", ""},
    {"PIS 50 zerado numa NFC-e", 65, 4.0,
     [](TDetCollectionItem& d, TNFeW&) { d.Imposto.PIS.CST = TpcnCstPis::pis50; }, "PIS", "", ""},
    {"PIS 01 zerado numa NF-e", 55, 4.0,
     [](TDetCollectionItem& d, TNFeW&) { d.Imposto.PIS.CST = TpcnCstPis::pis01; }, "PIS",
     "PIS(PISAliq(CST=01 vBC=0.00 pPIS=0.0000 vPIS=0.00))", ""},
    {"PIS 02 com quantidade", 65, 3.1,
     [](TDetCollectionItem& d, TNFeW&) {
         // For CST 02 the code fixes the percentage form, 100.00 at 1.65% = 1.65. The quantity
         // fields are ignored without an alert.
         d.Imposto.PIS = {TpcnCstPis::pis02, C("100"), C("1.65"), C("1.65"), C("10"), C("0.5")};
     },
     "PIS", "PIS(PISAliq(CST=02 vBC=100.00 pPIS=1.6500 vPIS=1.65))", ""},
    {"PIS 03", 65, 2.0,
     [](TDetCollectionItem& d, TNFeW&) {
         // CST 03 is the reverse: 10 x 0.50 = 5.00 by quantity, and base and rate are ignored
         // without an alert.
         d.Imposto.PIS = {TpcnCstPis::pis03, C("100"), C("1.65"), C("5"), C("10"), C("0.5")};
     },
     "PIS", "PIS(PISQtde(CST=03 qBCProd=10.0000 vAliqProd=0.5000 vPIS=5.00))", ""},
    {"PIS 99 nas duas formas", 55, 4.0,
     [](TDetCollectionItem& d, TNFeW&) {
         // CST 99 allows either form, so filling both is a conflict: the quantity form is written
         // and an alert raised.
         d.Imposto.PIS = {TpcnCstPis::pis99, C("100"), C("1.65"), C("5"), C("10"), C("0.5")};
     },
     "PIS", "PIS(PISOutr(CST=99 qBCProd=10.0000 vAliqProd=0.5000 vPIS=5.00))",
     "Q05/PISOutr: As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
     "<vAliqProd>"},
    {"PISST nas duas formas", 55, 4.0,
     [](TDetCollectionItem& d, TNFeW&) {
         // Unlike PISOutr, the conflict here writes two groups, one per form, both with the same
         // vPIS. The quantity alone is enough to bring in the second form; its unit value stays
         // zero.
         d.Imposto.PISST = {C("100"), C("1.65"), C("10"), {}, C("1.65")};
     },
     "infNFe", "PISST(vBC=100.00 pPIS=1.6500 vPIS=1.65) PISST(qBCProd=10.0000 vAliqProd=0.0000 vPIS=1.65)",
     "R01/PISST: As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
     "<vAliqProd>"},
    {"PISST só com o valor", 55, 4.0, [](TDetCollectionItem& d, TNFeW&) { d.Imposto.PISST.vPIS = C("5"); },
     "PISST", "", ""},
    // COFINS.
    {"COFINS 01 zerado numa NFC-e", 65, 4.0,
     [](TDetCollectionItem& d, TNFeW&) { d.Imposto.COFINS.CST = TpcnCstCofins::cof01; }, "COFINS", "", ""},
    {"COFINS 06 numa NFC-e", 65, 4.0,
     [](TDetCollectionItem& d, TNFeW&) { d.Imposto.COFINS.CST = TpcnCstCofins::cof06; }, "COFINS",
     "COFINS(COFINSNT(CST=06))", ""},
    {"COFINS 03", 55, 4.0,
     [](TDetCollectionItem& d, TNFeW&) {
         d.Imposto.COFINS.CST = TpcnCstCofins::cof03;
         // One filled field is enough; unit value and total are written as zeros.
         d.Imposto.COFINS.qBCProd = C("10");
     },
     "COFINS", "COFINS(COFINSQtde(CST=03 qBCProd=10.0000 vAliqProd=0.0000 vCOFINS=0.00))", ""},
    {"COFINS 49 nas duas formas", 55, 4.0,
     [](TDetCollectionItem& d, TNFeW&) {
         TCOFINS& c = d.Imposto.COFINS;
         c.CST = TpcnCstCofins::cof49;
         // One field from each form already counts as a conflict: a rate without a base against a
         // unit value without a quantity. The quantity form is the one written.
         c.pCOFINS = C("7.6");
         c.vAliqProd = C("0.5");
     },
     "COFINS", "COFINS(COFINSOutr(CST=49 qBCProd=0.0000 vAliqProd=0.5000 vCOFINS=0.00))",
     "S05/COFINSOutr: As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
     "<vAliqProd>"},
    {"COFINSST nas duas formas", 55, 2.0,
     [](TDetCollectionItem& d, TNFeW&) {
         // Two groups again, from a base without a rate and a unit value without a quantity. In
         // 2.00 pCOFINS has two decimals, while vAliqProd keeps four.
         d.Imposto.COFINSST = {C("100"), {}, {}, C("0.5"), C("3")};
     },
     "infNFe",
     "COFINSST(vBC=100.00 pCOFINS=0.00 vCOFINS=3.00) COFINSST(qBCProd=0.0000 vAliqProd=0.5000 vCOFINS=3.00)",
     "T01/COFINSST: As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
     "<vAliqProd>"},
    {"COFINSST por quantidade", 55, 4.0,
     [](TDetCollectionItem& d, TNFeW&) {
         // Only the quantity form is filled, so a single group comes out: 10 x 0.50 = 5.00.
         d.Imposto.COFINSST = {{}, {}, C("10"), C("0.5"), C("5")};
     },
     "COFINSST", "COFINSST(qBCProd=10.0000 vAliqProd=0.5000 vCOFINS=5.00)", ""},
    // ISSQN.
    {"ISSQN 4.00 validado", 55, 4.0,
     [](TDetCollectionItem& d, TNFeW& w) {
         // A fully filled service, 100.00 at 5% = 5.00, which fixes the order of the optional
         // tags. Immunity is written as indISS=5 and iiNao as indIncentivo=2.
         TISSQN& i = d.Imposto.ISSQN;
         i.cListServ = "14.01";
         i.cMunFG = 3550308;
         i.vBC = C("100");
         i.vAliq = C("5");
         i.vISSQN = C("5");
         i.vDeducao = C("1");
         i.cServico = "SERV1";
         i.cMun = 3550308;
         i.cPais = 1058;
         i.nProcesso = "P1";
         i.indISS = TpcnindISS::iiImunidade;
         i.indIncentivo = TpcnindIncentivo::iiNao;
         // The code 14.01 must pass the lookup in the service list; the case with 99.99 shows the
         // refusal.
         w.Opcoes.ValidarListaServicos = true;
     },
     "ISSQN",
     "ISSQN(vBC=100.00 vAliq=5.0000 vISSQN=5.00 cMunFG=3550308 cListServ=14.01 vDeducao=1.00 indISS=5 "
     "cServico=SERV1 cMun=3550308 cPais=1058 nProcesso=P1 indIncentivo=2)",
     ""},
    {"ISSQN 4.00 sem o ponto", 55, 4.0,
     [](TDetCollectionItem& d, TNFeW&) {
         // Without the dot the code has four characters, which is too short for 4.00 but fits
         // 2.00. It is written as given.
         d.Imposto.ISSQN.cListServ = "1401";
         d.Imposto.ISSQN.cMunFG = 3550308;
     },
     "ISSQN",
     "ISSQN(vBC=0.00 vAliq=0.0000 vISSQN=0.00 cMunFG=3550308 cListServ=1401 indISS=1 indIncentivo=1)",
     "U06/cListServ: Tamanho menor que o mínimo permitido [1401]"},
    {"ISSQN com item fora da lista", 55, 3.1,
     [](TDetCollectionItem& d, TNFeW& w) {
         // The length is right, so only the lookup in the list can refuse it.
         d.Imposto.ISSQN.cListServ = "99.99";
         d.Imposto.ISSQN.cMunFG = 3550308;
         w.Opcoes.ValidarListaServicos = true;
     },
     "ISSQN",
     "ISSQN(vBC=0.00 vAliq=0.0000 vISSQN=0.00 cMunFG=3550308 cListServ=99.99 indISS=1 indIncentivo=1)",
     "U06/cListServ: Conteúdo inválido"},
    {"ISSQN 2.00", 55, 2.0,
     [](TDetCollectionItem& d, TNFeW&) {
         // In 2.00 the three-digit code passes, the retained tax is written as R, and the
         // deduction is left out although it is filled.
         TISSQN& i = d.Imposto.ISSQN;
         i.cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribRETIDA;
         i.cListServ = "101";
         i.vISSQN = C("2");
         i.cMunFG = 1234567;
         i.vDeducao = C("1");
     },
     "ISSQN", "ISSQN(vBC=0.00 vAliq=0.00 vISSQN=2.00 cMunFG=1234567 cListServ=101 cSitTrib=R)",
     "U05/cMunFG: Conteúdo inválido"},
};

// GoogleTest creates one instance for each row of kCasos, so the cases share no document or
// writer.
class Impostos : public ::testing::TestWithParam<TCaso> {
  protected:
    test::FusoPCN fuso;
};

TEST_P(Impostos, GroupAsWritten) {
    const TCaso& c = GetParam();
    TNFe nfe;
    test::PreencherNFe(nfe);
    nfe.Ide.modelo = c.modelo;
    nfe.infNFe.Versao = c.versao;
    // A reference into nfe. The case changes the item after the writer is built, and the changes
    // still reach the XML because the writer works on the same document.
    TDetCollectionItem& d = nfe.Det[0];
    // Gives the ICMS40 group that kICMS expects.
    d.Imposto.ICMS.CST = TpcnCSTIcms::cst41;
    TNFeW w(nfe);
    // Set before the case runs, so that a case could still replace it.
    w.Gerador.Opcoes.FormatoAlerta = "%ID%/%TAG%: %MSG%";
    c.preparar(d, w);
    w.GerarXml();
    // Keeps tags of the same name outside the item out of the search.
    const std::string det = Elemento(w.Gerador.ArquivoFormatoXML, "det");
    std::string obtido;
    // A plain lookup returns one occurrence, which would hide the second group of a conflict case.
    if (std::string(c.grupo) == "infNFe") {
        // Repeated groups of one tag, side by side.
        const std::string tag = IniciaCom(c.esperado, "PISST") ? "PISST" : "COFINSST";
        // Occurrences count from 1 and the loop ends at the first one missing. The groups are
        // joined by one blank, as in the expected text.
        for (int k = 1; !Elemento(det, tag, k).empty(); ++k)
            obtido += (k > 1 ? " " : "") + test::Compacto(Elemento(det, tag, k));
    } else {
        // The item's IPI, not the one inside impostoDevol.
        obtido = test::Compacto(Elemento(Elemento(det, "imposto"), c.grupo));
        // This group stands beside imposto in the item, not inside it, so the search above cannot
        // find it.
        if (std::string(c.grupo) == "impostoDevol") obtido = test::Compacto(Elemento(det, c.grupo));
    }
    EXPECT_EQ(obtido, c.esperado) << c.nome;
    EXPECT_EQ(test::Alertas(w), c.alertas) << c.nome;
}

// Test names may hold only letters, digits and underscores and must be unique. Other characters
// become underscores and the index in front separates equal results: "total aproximado" becomes
// 1_total_aproximado.
INSTANTIATE_TEST_SUITE_P(Casos, Impostos, ::testing::ValuesIn(kCasos), [](const auto& info) {
    std::string n;
    // The cast is needed because isalnum is undefined for negative values, which the bytes of
    // accented letters can be.
    for (char ch : std::string(info.param.nome)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return std::to_string(info.index) + "_" + n;
});

// Two writes of one document with the same writer. In the table an empty CST 00 item gives no IPI;
// here it does, because the first write left a value in the model.
TEST(ImpostosModelo, NineNineNineStaysInTheModel) {
    test::FusoPCN fuso;
    TNFe nfe;
    test::PreencherNFe(nfe);
    // CST 50 writes the group even with zero amounts, which is what fills the blank cEnq.
    nfe.Det[0].Imposto.IPI.CST = TpcnCstIpi::ipi50;
    TNFeW w(nfe);
    w.GerarXml();
    EXPECT_EQ(nfe.Det[0].Imposto.IPI.cEnq, "999");
    // The empty-group test looks at cEnq before it is filled: a CST 00
    // group is written once "999" is stored.
    nfe.Det[0].Imposto.IPI.CST = TpcnCstIpi::ipi00;
    w.GerarXml();
    // A count of 1 also shows that the second write replaced the first text, which had an IPITrib
    // of its own.
    EXPECT_EQ(test::Contar(w.Gerador.ArquivoFormatoXML, "IPITrib"), 1);
}

}  // namespace
}  // namespace pdv
