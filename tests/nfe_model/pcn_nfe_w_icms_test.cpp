// The ICMS group: one case per (regime, CST or CSOSN, layout, values), as
// "group ID, inner group(elements)" and the alerts.
#include <gtest/gtest.h>

#include <functional>

#include "nfe_w_apoio.h"
#include "platform/texto.h"

namespace pdv {
namespace {

// Parses the amount from text so that the expected digits follow exactly from what the table
// shows.
Currency C(const char* t) { return Currency::FromString(t); }

using enum TpcnCSTIcms;
using enum TpcnCSOSNIcms;

// Every group identifier the ICMS writer may open, as TXT layout keys, so
// that the identifiers opened can be read back.
const char* const kIds[] = {"N01",  "N02",  "N03",  "N04",  "N05",  "N06",  "N07",
                            "N08",  "N09",  "N10",  "N11",  "N12",  "N10a", "N10b",
                            "N10c", "N10d", "N10e", "N10f", "N10g", "N10h", "N"};

// One row of the table. crt chooses which of the two codes counts, so the other is just a filler:
// rows for the normal regime carry csosnVazio and rows for Simples Nacional carry cst00. valores
// is applied to an empty TICMS, so whatever it does not set is zero or a default.
struct TCaso {
    TpcnCRT crt;
    TpcnCSTIcms cst;
    TpcnCSOSNIcms csosn;
    double versao;
    std::function<void(TICMS&)> valores;
    std::string esperado;  // inner group ID, then the group in compact form
    std::string alertas;
};

// For rows where the code alone decides the result, which shows what a group writes when no amount
// is set.
const auto kNada = [](TICMS&) {};
// The two rows that exercise other regimes spell out their value instead of using these short
// names.
const TpcnCRT N = TpcnCRT::crtRegimeNormal, SN = TpcnCRT::crtSimplesNacional;

// Neighbouring rows often differ in one input, so reading them in pairs shows the rule being
// tested. Rates mostly have four decimals from 3.10 on and two in 2.00, as pICMS=18.0000 against
// pICMS=18.00 in the CST 00 rows. An empty esperado means that the ICMS element has no group
// inside.
const TCaso kCasos[] = {
    // Recipe 00 and its FCP pair from 4.00.
    {N, cst00, csosnVazio, 4.0,
     [](TICMS& c) { c.vBC = C("100"), c.pICMS = C("18"), c.vICMS = C("18"), c.pFCP = C("2"); },
     "N02 ICMS00(orig=0 CST=00 modBC=0 vBC=100.00 pICMS=18.0000 vICMS=18.00 pFCP=2.0000 vFCP=0.00)", ""},
    {N, cst00, csosnVazio, 3.1,
     [](TICMS& c) { c.vBC = C("100"), c.pICMS = C("18"), c.vICMS = C("18"), c.pFCP = C("2"); },
     "N02 ICMS00(orig=0 CST=00 modBC=0 vBC=100.00 pICMS=18.0000 vICMS=18.00)", ""},
    {N, cst00, csosnVazio, 2.0,
     [](TICMS& c) {
         // Gives the 2.00 form of the rate, with two decimals, and a non-zero origin code, which
         // appears as orig=8. vBC and vICMS are not set and are still written as 0.00.
         c.pICMS = C("18"), c.orig = TpcnOrigemMercadoria::oeNacionalConteudoImportacaoSuperior70;
     },
     "N02 ICMS00(orig=8 CST=00 modBC=0 vBC=0.00 pICMS=18.00 vICMS=0.00)", ""},
    // Recipe 10: pRedBC and the sharing block only with UFST, pBCOp or the partition CST.
    {N, cst10, csosnVazio, 4.0, [](TICMS& c) { c.pRedBC = C("10"); },
     "N03 ICMS10(orig=0 CST=10 modBC=0 vBC=0.00 pICMS=0.0000 vICMS=0.00 modBCST=0 vBCST=0.00 pICMSST=0.0000 "
     "vICMSST=0.00)",
     ""},
    {N, cstPart10, csosnVazio, 4.0, [](TICMS& c) { c.pRedBC = C("10"); },
     "N10a ICMSPart(orig=0 CST=10 modBC=0 vBC=0.00 pRedBC=10.00 pICMS=0.0000 vICMS=0.00 modBCST=0 vBCST=0.00 "
     "pICMSST=0.0000 vICMSST=0.00 pBCOp=0.0000 UFST=)",
     "N24/UFST: Nenhum valor informado"},
    {N, cst10, csosnVazio, 4.0,
     [](TICMS& c) {
         // UFST alone brings in both pRedBC and the closing pBCOp and UFST; in the first CST 10
         // row the same pRedBC is dropped without it. One FCP value is enough for its whole block:
         // vFCP=1 adds vBCFCP and pFCP as zeros, and pFCPST=2 does the same for the ST block.
         c.UFST = "RJ", c.pRedBC = C("10"), c.vFCP = C("1"), c.pMVAST = C("40"), c.pRedBCST = C("5"),
         c.pFCPST = C("2"), c.modBCST = TpcnDeterminacaoBaseIcmsST::dbisPauta;
     },
     "N03 ICMS10(orig=0 CST=10 modBC=0 vBC=0.00 pRedBC=10.00 pICMS=0.0000 vICMS=0.00 vBCFCP=0.00 pFCP=0.0000 "
     "vFCP=1.00 modBCST=5 pMVAST=40.0000 pRedBCST=5.0000 vBCST=0.00 pICMSST=0.0000 vICMSST=0.00 "
     "vBCFCPST=0.00 "
     "pFCPST=2.0000 vFCPST=0.00 pBCOp=0.0000 UFST=RJ)",
     ""},
    {N, cst10, csosnVazio, 2.0, [](TICMS& c) { c.pBCOp = C("100"), c.pRedBC = C("1234.5"); },
     "N03 ICMS10(orig=0 CST=10 modBC=0 vBC=0.00 pRedBC=1234.50 pICMS=0.00 vICMS=0.00 modBCST=0 vBCST=0.00 "
     "pICMSST=0.00 vICMSST=0.00 pBCOp=100.00 UFST=)",
     "N14/pRedBC: Tamanho maior que o máximo permitido [1234.5] | N24/UFST: Nenhum valor informado"},
    // Recipe 20 and the exemption block from 3.10.
    {N, cst20, csosnVazio, 3.1, kNada,
     "N04 ICMS20(orig=0 CST=20 modBC=0 pRedBC=0.0000 vBC=0.00 pICMS=0.0000 vICMS=0.00)", ""},
    {N, cst20, csosnVazio, 3.1,
     [](TICMS& c) { c.vICMSDeson = C("1"), c.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros; },
     "N04 ICMS20(orig=0 CST=20 modBC=0 pRedBC=0.0000 vBC=0.00 pICMS=0.0000 vICMS=0.00 vICMSDeson=1.00 "
     "motDesICMS=9)",
     ""},
    {N, cst20, csosnVazio, 2.0, [](TICMS& c) { c.vICMSDeson = C("1"), c.vFCP = C("1"); },
     "N04 ICMS20(orig=0 CST=20 modBC=0 pRedBC=0.00 vBC=0.00 pICMS=0.00 vICMS=0.00)", ""},
    // Recipe 30.
    {N, cst30, csosnVazio, 4.0, [](TICMS& c) { c.vICMSDeson = C("2"), c.vFCPST = C("1"); },
     "N05 ICMS30(orig=0 CST=30 modBCST=0 vBCST=0.00 pICMSST=0.0000 vICMSST=0.00 vBCFCPST=0.00 pFCPST=0.0000 "
     "vFCPST=1.00 vICMSDeson=2.00 motDesICMS=1)",
     ""},
    // Recipe 40: N17/N28 before 3.10, N13a/N13b from 3.10.
    {N, cst40, csosnVazio, 2.0, kNada, "N06 ICMS40(orig=0 CST=40)", ""},
    {N, cst41, csosnVazio, 2.0,
     [](TICMS& c) { c.vICMS = C("5"), c.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros; },
     "N06 ICMS40(orig=0 CST=41 vICMS=5.00 motDesICMS=9)", ""},
    {N, cst50, csosnVazio, 2.0,
     [](TICMS& c) { c.vICMS = C("5"), c.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiSolicitadoFisco; },
     "N06 ICMS40(orig=0 CST=50 vICMS=5.00 motDesICMS=90)",
     "N28/motDesICMS: Tamanho maior que o máximo permitido [90]"},
    {N, cst40, csosnVazio, 4.0,
     [](TICMS& c) {
         // From 3.10 the exemption has its own amount, so vICMS=5 is ignored and vICMSDeson=3 is
         // written. Reason 90 passes without an alert here, while the 2.00 row above reports its
         // two digits as too long.
         c.vICMS = C("5"), c.vICMSDeson = C("3"),
         c.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiSolicitadoFisco;
     },
     "N06 ICMS40(orig=0 CST=40 vICMSDeson=3.00 motDesICMS=90)", ""},
    // Recipe 51: vICMS required with a rate.
    {N, cst51, csosnVazio, 4.0, kNada, "N07 ICMS51(orig=0 CST=51 modBC=0)", ""},
    {N, cst51, csosnVazio, 4.0, [](TICMS& c) { c.pDif = C("100"); },
     "N07 ICMS51(orig=0 CST=51 modBC=0 pDif=100.0000 vICMS=0.00)", ""},
    {N, cst51, csosnVazio, 3.1,
     [](TICMS& c) {
         // vICMS is not set but is written as 0.00, because a rate is present. vFCP is dropped
         // since the layout is older than 4.00. Without a rate, as in the first CST 51 row, the
         // element does not appear.
         c.vBC = C("10"), c.pICMS = C("18"), c.vICMSOp = C("1.8"), c.vICMSDif = C("0.9"), c.vFCP = C("1");
     },
     "N07 ICMS51(orig=0 CST=51 modBC=0 vBC=10.00 pICMS=18.0000 vICMSOp=1.80 vICMSDif=0.90 vICMS=0.00)", ""},
    // Recipe 60.
    {N, cst60, csosnVazio, 4.0, kNada, "N08 ICMS60(orig=0 CST=60)", ""},
    {N, cst60, csosnVazio, 4.0, [](TICMS& c) { c.vBCSTRet = C("10"); },
     "N08 ICMS60(orig=0 CST=60 vBCSTRet=10.00 pST=0.0000 vICMSSTRet=0.00)", ""},
    {N, cst60, csosnVazio, 3.1,
     [](TICMS& c) { c.vBCSTRet = C("10"), c.pFCPSTRet = C("1"), c.vBCEfet = C("1"); },
     "N08 ICMS60(orig=0 CST=60 vBCSTRet=10.00 vICMSSTRet=0.00)", ""},
    {N, cst60, csosnVazio, 4.0, [](TICMS& c) { c.pFCPSTRet = C("1"), c.vICMSEfet = C("2"); },
     "N08 ICMS60(orig=0 CST=60 vBCFCPSTRet=0.00 pFCPSTRet=1.0000 vFCPSTRet=0.00 pRedBCEfet=0.0000 "
     "vBCEfet=0.00 "
     "pICMSEfet=0.0000 vICMSEfet=2.00)",
     ""},
    // Recipe 70: exemption from 3.00.
    {N, cst70, csosnVazio, 3.1, [](TICMS& c) { c.vICMSDeson = C("1"), c.vFCP = C("1"); },
     "N09 ICMS70(orig=0 CST=70 modBC=0 pRedBC=0.0000 vBC=0.00 pICMS=0.0000 vICMS=0.00 modBCST=0 vBCST=0.00 "
     "pICMSST=0.0000 vICMSST=0.00 vICMSDeson=1.00 motDesICMS=1)",
     ""},
    {N, cst70, csosnVazio, 4.0, [](TICMS& c) { c.vFCP = C("1"); },
     "N09 ICMS70(orig=0 CST=70 modBC=0 pRedBC=0.0000 vBC=0.00 pICMS=0.0000 vICMS=0.00 vBCFCP=0.00 "
     "pFCP=0.0000 "
     "vFCP=1.00 modBCST=0 vBCST=0.00 pICMSST=0.0000 vICMSST=0.00)",
     ""},
    // Head-only groups.
    {N, cst80, csosnVazio, 4.0, kNada, "N10 ICMS80(orig=0 CST=80)", ""},
    {N, cst81, csosnVazio, 4.0, kNada, "N11 ICMS81(orig=0 CST=81)", ""},
    // Recipe 90.
    {N, cst90, csosnVazio, 4.0, [](TICMS& c) { c.pICMS = C("18"), c.pMVAST = C("40"); },
     "N12 ICMS90(orig=0 CST=90)", ""},
    {N, cst90, csosnVazio, 4.0, [](TICMS& c) { c.vBCST = C("1"), c.pMVAST = C("40"); },
     "N12 ICMS90(orig=0 CST=90 modBCST=0 pMVAST=40.00 vBCST=1.00 pICMSST=0.0000 vICMSST=0.00)", ""},
    {N, cst90, csosnVazio, 4.0,
     [](TICMS& c) {
         // In CST 90 the blocks open separately. vBC and vICMS bring in the group's own tax, but
         // the ST block stays out because vBCST and vICMSST are zero. The FCP values are written
         // singly: pFCP=2 comes without vBCFCP or vFCP, unlike in CST 10 and 70.
         c.vBC = C("100"), c.vICMS = C("18"), c.pFCP = C("2"), c.vFCPST = C("1"), c.vICMSDeson = C("1");
     },
     "N12 ICMS90(orig=0 CST=90 modBC=0 vBC=100.00 pICMS=0.0000 vICMS=18.00 pFCP=2.0000 vFCPST=1.00 "
     "vICMSDeson=1.00 motDesICMS=1)",
     ""},
    {N, cst90, csosnVazio, 2.0, [](TICMS& c) { c.vICMS = C("1"), c.vICMSDeson = C("1"), c.UFST = "SP"; },
     "N12 ICMS90(orig=0 CST=90 modBC=0 vBC=0.00 pICMS=0.00 vICMS=1.00 pBCOp=0.00 UFST=SP)", ""},
    {N, cstPart90, csosnVazio, 4.0, [](TICMS& c) { c.vICMSDeson = C("1"); },
     "N10a ICMSPart(orig=0 CST=90 pBCOp=0.0000 UFST=)", "N24/UFST: Nenhum valor informado"},
    // Recipe ST in every version; cstRep60 is ICMS60 before 4.00.
    {N, cstRep41, csosnVazio, 2.0, [](TICMS& c) { c.vBCSTRet = C("1"); },
     "N10b ICMSST(orig=0 CST=41 vBCSTRet=1.00 vICMSSTRet=0.00 vBCSTDest=0.00 vICMSSTDest=0.00)", ""},
    {N, cstRep60, csosnVazio, 4.0, kNada,
     "N10b ICMSST(orig=0 CST=60 vBCSTRet=0.00 vICMSSTRet=0.00 vBCSTDest=0.00 vICMSSTDest=0.00)", ""},
    {N, cstRep60, csosnVazio, 3.1, kNada,
     "N10b ICMS60(orig=0 CST=60 vBCSTRet=0.00 vICMSSTRet=0.00 vBCSTDest=0.00 vICMSSTDest=0.00)", ""},
    // Situations without a group of their own.
    {N, cst45, csosnVazio, 4.0, kNada, "N ICMS(orig=0 CST=)", "N12/CST: Nenhum valor informado"},
    {N, cstVazio, csosnVazio, 4.0, kNada, "N ICMS(orig=0 CST=)", "N12/CST: Nenhum valor informado"},
    {N, cstICMSOutraUF, csosnVazio, 4.0, kNada, "N ICMS(orig=0 CST=90)", ""},
    {N, cstICMSSN, csosnVazio, 4.0, kNada, "N ICMS(orig=0 CST=SN)", ""},
    // The regime: excess revenue takes the CST groups; an unknown one writes an empty ICMS.
    {TpcnCRT::crtSimplesExcessoReceita, cst41, csosn101, 4.0, kNada, "N06 ICMS40(orig=0 CST=41)", ""},
    {static_cast<TpcnCRT>(7), cst00, csosn101, 4.0, kNada, "", ""},
    // Simples Nacional.
    {SN, cst00, csosn101, 4.0, kNada, "N10c ICMSSN101(orig=0 CSOSN=101 pCredSN=0.0000 vCredICMSSN=0.00)", ""},
    {SN, cst00, csosn101, 2.0, [](TICMS& c) { c.pCredSN = C("2.5"); },
     "N10c ICMSSN101(orig=0 CSOSN=101 pCredSN=2.50 vCredICMSSN=0.00)", ""},
    {SN, cst00, csosn102, 4.0, [](TICMS& c) { c.vBC = C("1"); }, "N10d ICMSSN102(orig=0 CSOSN=102)", ""},
    {SN, cst00, csosn103, 4.0, kNada, "N10d ICMSSN102(orig=0 CSOSN=103)", ""},
    {SN, cst00, csosn300, 4.0, kNada, "N10d ICMSSN102(orig=0 CSOSN=300)", ""},
    {SN, cst00, csosn400, 4.0, kNada, "N10d ICMSSN102(orig=0 CSOSN=400)", ""},
    {SN, cst00, csosn201, 4.0, [](TICMS& c) { c.pFCPST = C("2"), c.pMVAST = C("40"); },
     "N10e ICMSSN201(orig=0 CSOSN=201 modBCST=0 pMVAST=40.0000 vBCST=0.00 pICMSST=0.0000 vICMSST=0.00 "
     "pFCPST=2.0000 pCredSN=0.0000 vCredICMSSN=0.00)",
     ""},
    {SN, cst00, csosn202, 4.0, [](TICMS& c) { c.vFCPST = C("1"); },
     "N10f ICMSSN202(orig=0 CSOSN=202 modBCST=0 vBCST=0.00 pICMSST=0.0000 vICMSST=0.00 vBCFCPST=0.00 "
     "pFCPST=0.0000 vFCPST=1.00)",
     ""},
    {SN, cst00, csosn203, 3.1, [](TICMS& c) { c.vFCPST = C("1"); },
     "N10f ICMSSN202(orig=0 CSOSN=203 modBCST=0 vBCST=0.00 pICMSST=0.0000 vICMSST=0.00)", ""},
    {SN, cst00, csosn500, 4.0, [](TICMS& c) { c.vBCSTRet = C("10"); },
     "N10g ICMSSN500(orig=0 CSOSN=500 vBCSTRet=10.00 pST=0.0000 vICMSSTRet=0.00)", ""},
    {SN, cst00, csosn500, 2.0, [](TICMS& c) { c.vICMSSTRet = C("1"); },
     "N10g ICMSSN500(orig=0 CSOSN=500 vBCSTRet=0.00 vICMSSTRet=1.00)", ""},
    {SN, cst00, csosn900, 4.0, kNada, "N10h ICMSSN900(orig=0 CSOSN=900)", ""},
    {SN, cst00, csosn900, 4.0,
     [](TICMS& c) {
         // Sets one trigger per block, so the own tax, the ST block and the credit all appear.
         // vFCPST=1 pulls in zeros for vBCFCPST and pFCPST here, which the CST 90 group does not
         // do, and pCredSN=1 pulls in vCredICMSSN=0.00. The row above, with nothing set, writes
         // just the origin and the code.
         c.vICMS = C("1"), c.vICMSST = C("1"), c.vFCPST = C("1"), c.pCredSN = C("1"), c.pRedBC = C("5");
     },
     "N10h ICMSSN900(orig=0 CSOSN=900 modBC=0 vBC=0.00 pRedBC=5.0000 pICMS=0.0000 vICMS=1.00 modBCST=0 "
     "vBCST=0.00 pICMSST=0.0000 vICMSST=1.00 vBCFCPST=0.00 pFCPST=0.0000 vFCPST=1.00 pCredSN=1.0000 "
     "vCredICMSSN=0.00)",
     ""},
    {SN, cst00, csosnVazio, 4.0, kNada, "N ICMSSN(orig=0 CSOSN=0)", ""},
};

// Each row gets its own fixture, and the model and the writer are local to the test body, so rows
// cannot influence one another.
class ICMS : public ::testing::TestWithParam<TCaso> {
  protected:
    test::FusoPCN fuso;
};

// Runs the ICMS step in isolation and compares three things: the identifier of the inner group,
// its elements in order, and the alerts. The identifier is not part of the XML, so it is recovered
// through the TXT output.
TEST_P(ICMS, GroupIdElementsAndAlerts) {
    const TCaso& c = GetParam();
    TNFe nfe;
    test::PreencherNFe(nfe);
    nfe.infNFe.Versao = c.versao;
    nfe.Emit.CRT = c.crt;
    TICMS& icms = nfe.Det[0].Imposto.ICMS;
    // Clears what the base NF-e put into this item. A leftover amount could open blocks that the
    // row does not expect. icms is a reference, so the assignments change the model the writer
    // will read.
    icms = TICMS();
    icms.CST = c.cst;
    icms.CSOSN = c.csosn;
    c.valores(icms);

    TNFeW w(nfe);
    // The full run goes first so that the isolated step below works on a writer that has already
    // processed this model. Its result is ignored, since rows with alerts are expected.
    w.GerarXml();
    // The ICMS step alone, with every identifier as a TXT key.
    w.Gerador.Opcoes.FormatoAlerta = "%ID%/%TAG%: %MSG%";
    // Alerts and text from the full run must go before the step is repeated; otherwise the alerts
    // would be counted twice and the XML would not start with the ICMS element.
    w.Gerador.ListaDeAlertas.clear();
    w.Gerador.ArquivoFormatoXML.clear();
    w.Gerador.ArquivoFormatoTXT.clear();
    w.Gerador.LayoutArquivoTXT.clear();
    // Each key holds an identifier and no fields, so a group that is opened leaves one bare line
    // such as <N02> in the TXT output.
    for (const char* id : kIds) w.Gerador.LayoutArquivoTXT.push_back(std::string("<") + id + ">");
    // Item 0 is the one whose ICMS was filled in above.
    TNFeWTeste::ICMS(w, 0);

    std::vector<std::string> ids;
    for (const std::string& linha : DividirLinhas(w.Gerador.ArquivoFormatoTXT)) ids.push_back(linha);
    // The next line reads the first entry, so an empty list has to stop the test here.
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids[0], "<N01>");
    const std::string xml = w.Gerador.ArquivoFormatoXML;
    // The cut below uses fixed lengths, so both tags are required first. This also shows that the
    // step wrote nothing outside the ICMS element.
    ASSERT_TRUE(IniciaCom(xml, "<ICMS>") && TerminaCom(xml, "</ICMS>")) << xml;
    // The opening tag has 6 characters and the closing one 7, hence 13 in all. For an empty
    // <ICMS></ICMS> the length is 13 and the result is an empty string.
    const std::string interno = xml.substr(6, xml.size() - 13);
    std::string obtido;
    // Removes the angle brackets: <N02> has 5 characters, and the 3 after the first give N02. With
    // no inner group obtido stays empty, which matches the row with the unknown regime.
    if (ids.size() > 1) obtido = ids[1].substr(1, ids[1].size() - 2) + " " + test::Compacto(interno);
    // Ties the two outputs together: an empty ICMS has opened N01 alone, and a filled one has
    // opened exactly one more group. A second inner group would make three identifiers and fail
    // here.
    EXPECT_EQ(ids.size(), interno.empty() ? 1u : 2u);
    EXPECT_EQ(obtido, c.esperado);
    EXPECT_EQ(test::Alertas(w), c.alertas);
}

// No name generator is given, so the tests are numbered by their position in the table, starting
// at 0. Inserting a row shifts the numbers after it.
INSTANTIATE_TEST_SUITE_P(Casos, ICMS, ::testing::ValuesIn(kCasos));

// Checks the suffix function directly. Several situations share a group, such as 40, 41 and 50
// under "40", and an empty suffix corresponds to the plain ICMS group with identifier N in the
// table above.
TEST(ICMSSufixo, GroupSuffixOfEachSituation) {
    const std::pair<TpcnCSTIcms, const char*> casos[] = {
        {cst00, "00"},       {cst10, "10"},    {cst20, "20"},  {cst30, "30"},        {cst40, "40"},
        {cst41, "40"},       {cst45, ""},      {cst50, "40"},  {cst51, "51"},        {cst60, "60"},
        {cst70, "70"},       {cst80, "80"},    {cst81, "81"},  {cst90, "90"},        {cstPart10, "Part"},
        {cstPart90, "Part"}, {cstRep41, "ST"}, {cstVazio, ""}, {cstICMSOutraUF, ""}, {cstICMSSN, ""},
    };
    // These situations give the same suffix in the oldest and the newest layout tested; cstRep60
    // is missing from the list because its suffix changes.
    for (auto [cst, sufixo] : casos) {
        EXPECT_EQ(SufixoGrupoICMS(cst, 4.0), sufixo);
        EXPECT_EQ(SufixoGrupoICMS(cst, 2.0), sufixo);
    }
    // The change comes with 4.00: at 3.1 the group is still ICMS60, and from 4.0 it is ICMSST. The
    // two cstRep60 rows of the table show that the identifier N10b and the elements stay the same.
    EXPECT_EQ(SufixoGrupoICMS(cstRep60, 4.0), "ST");
    EXPECT_EQ(SufixoGrupoICMS(cstRep60, 3.1), "60");
}

}  // namespace
}  // namespace pdv
