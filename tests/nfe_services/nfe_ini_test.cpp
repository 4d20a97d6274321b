// The NF-e INI exchange format on whole documents: the writer's text, the
// reader's vocabulary, and the document list's INI operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "fiscal_core/estados_uf.h"
#include "nfe_services/nfe_excecao.h"
#include "nfe_services/nfe_ini_escrita.h"
#include "nfe_services/nfe_ini_formato.h"
#include "nfe_services/nfe_ini_leitura.h"
#include "nfe_services/notas_fiscais.h"
#include "platform/errors.h"
#include "platform/texto.h"
#include "tests/nfe_model/nfe_documentos.h"
#include "tests/nfe_model/nfe_w_apoio.h"
#include "tests/nfe_services/nfe_lista_apoio.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using namespace pdv::test;

// Amounts are parsed from decimal text, so 12.34 reaches Currency without passing through a binary
// floating-point literal that could not hold it exactly.
Currency C(const char* s) { return Currency::FromString(s); }

// The component lives in the fixture, so every test starts with an empty document list. Tests
// reach the format by two routes: Ler calls the reader directly on a fresh model, while Notas()
// goes through the list, which adds a document and completes it.
class NFeIni : public NFeTeste {
  protected:
    // Configuring happens in the body because nfe_ is a member of this class and exists only once
    // the member initialisation is over; the base class, which App() belongs to, is ready even
    // earlier.
    NFeIni() { ConfigurarComponente(nfe_, App()); }
    TNotasFiscais& Notas() { return nfe_.NotasFiscais(); }

    // What the reader makes of a text, with the component's defaults.
    TNFe Ler(const std::string& texto) {
        // The model has to be a fresh one: the reader adds to what it is given and clears nothing,
        // so a reused TNFe would mix values of two texts.
        TNFe lido;
        nfeini::LerNFeIni(*nfeini::CarregarIni(texto), lido, Padroes());
        return lido;
    }
    // These apply where the text doesn't carry the value itself. A text with nothing but an ID
    // therefore reads as version 4.0 in taHomologacao, while VERSAO=3.10 or tpemis=9 in the text
    // wins over them.
    nfeini::TPadroesLeitura Padroes() const {
        nfeini::TPadroesLeitura p;
        p.versao = "4.00";
        p.tpAmb = "2";
        p.tpEmis = "1";
        return p;
    }

    TVIVaNFe nfe_;
};

// The header and closing groups in every form the format carries: references
// of each kind with an empty one among them, the parties and places, the
// carrier with trailers and sealed volumes, instalments, two payments with
// change, observations, processes, export, purchase and sugar cane.
void MontarCabecalhoEFechamento(TNFe& nfe) {
    // The groups are filled on top of whatever the caller has put in the document. Both the header
    // test and the rich document run the item catalogue first, so the values here are the ones
    // that stay.
    TIde& ide = nfe.Ide;
    ide.dSaiEnt = EncodeDateTime(2026, 12, 21, 16, 0, 0);
    ide.NFref.Add().refNFe = ChaveValida("3526121122233300018155001000000001100000001");
    // Placed second on purpose of numbering: the writer has to skip it and give 002 to the NF
    // reference that follows, so six entries here become five sections.
    ide.NFref.Add();  // nothing that identifies a document
    TRefNF& nf = ide.NFref.Add().RefNF;
    // The braces fill the struct by position, here as state, year and month, CNPJ, model, series
    // and number. Reordering the members of such a struct would silently change what these lines
    // mean wherever the types still fit.
    nf = {35, "2611", "11222333000181", 1, 2, 345};
    TRefNFP& nfp = ide.NFref.Add().RefNFP;
    nfp = {35, "2610", "12345678909", "ISENTO", "04", 0, 77};
    ide.NFref.Add().refCTe = ChaveValida("3526121122233300018157001000000002100000002");
    TRefECF& ecf = ide.NFref.Add().RefECF;
    // Only one group is filled in each reference, and that group decides the Tipo the writer gives
    // it: this one comes out as Tipo=ECF with modelo=2D.
    ecf = {TpcnECFModRef::ECFModRef2D, "001", "000123"};

    nfe.Emit.IM = "12345";
    nfe.Emit.CNAE = "4711302";
    nfe.Emit.IEST = "";
    nfe.Avulsa = {"00394460005887",
                  "SEFAZ",
                  "123",
                  "AGENTE",
                  "1133330000",
                  "SP",
                  "DAR1",
                  EncodeDate(2026, 12, 20),
                  C("12.34"),
                  "REP",
                  EncodeDate(2026, 12, 21)};
    // The writer carries this value but the reader doesn't take it back, so both round-trip tests
    // have to blank it in what they expect.
    nfe.Dest.IM = "998877";
    nfe.Dest.ISUF = "";
    nfe.Retirada = {"11222333000181", "RUA A", "1", "FUNDOS", "CENTRO", 3550308, "SAO PAULO", "SP"};
    // The pickup place has a 14-digit CNPJ and the delivery place an 11-digit CPF, so the pair
    // takes both kinds of document through the round trip.
    nfe.Entrega = {"12345678909", "RUA B", "2", "", "JARDIM", 3304557, "RIO DE JANEIRO", "RJ"};

    // Seven different amounts, so that two fields swapped by the writer or the reader show up as a
    // difference instead of cancelling out.
    nfe.Total.retTrib = {C("1.1"), C("2.2"), C("3.3"), C("4.4"), C("5.5"), C("6.6"), C("7.7")};
    nfe.Total.ISSQNtot.vDeducao = C("0.5");

    TTransp& t = nfe.Transp;
    t.Transporta = {
        "04252011000110", "TRANSPORTES RAPIDOS LTDA", "ISENTO", "RUA DO PORTO 10", "SANTOS", "SP"};
    // The figures agree with each other: 12 percent on a base of 100 gives the 12 withheld.
    t.retTransp = {C("100"), C("100"), C("12"), C("12"), "5353", 3548500};
    t.veicTransp = {"ABC1D23", "SP", "12345678"};
    t.Reboque.Add() = {"XYZ9A87", "SP", "111"};
    t.Reboque.Add() = {"QWE1R23", "PR", ""};
    // Volume 1 gets 3 - 1 = 2 seals, L11 and L12, and volume 2 gets one, L21. The uneven counts
    // show that seal numbering starts again in each volume: Lacre001001, Lacre001002, then
    // Lacre002001.
    for (int v = 1; v <= 2; ++v) {
        TVolCollectionItem& vol = t.Vol.Add();
        vol.qVol = v + 1;
        vol.esp = "CAIXA";
        vol.marca = "EXEMPLO";
        vol.nVol = std::to_string(v) + "/2";
        vol.pesoL = C("12.5");
        vol.pesoB = C("13.25");
        for (int l = 1; l <= 3 - v; ++l)
            vol.Lacres.Add().nLacre = "L" + std::to_string(v) + std::to_string(l);
    }

    // The bill matches the instalments below: three of 100, due on the 20th of January, February
    // and March 2027, add up to the net 300.
    nfe.Cobr.Fat = {"FAT-123", C("300"), C("0"), C("300")};
    for (int i = 1; i <= 3; ++i) {
        TDupCollectionItem& dup = nfe.Cobr.Dup.Add();
        dup.nDup = "00" + std::to_string(i);
        dup.dVenc = EncodeDate(2027, i, 20);
        dup.vDup = C("100");
    }

    // The other collections in this function are only appended to, but payments left by the caller
    // would shift the pag section numbers and the sum. With exactly these two, 250 in cash plus
    // 100 by card less 50 change gives the 300 of the bill.
    nfe.pag.Clear();
    TpagCollectionItem& dinheiro = nfe.pag.Add();
    dinheiro.indPag = TpcnIndicadorPagamento::ipVista;
    dinheiro.tPag = TpcnFormaPagamento::fpDinheiro;
    dinheiro.vPag = C("250");
    TpagCollectionItem& cartao = nfe.pag.Add();
    cartao.indPag = TpcnIndicadorPagamento::ipPrazo;
    cartao.tPag = TpcnFormaPagamento::fpCartaoCredito;
    cartao.vPag = C("100");
    cartao.tpIntegra = TtpIntegra::tiPagIntegrado;
    cartao.CNPJ = "12345678000195";
    cartao.tBand = TpcnBandeiraCartao::bcMasterCard;
    cartao.cAut = "A1B2C3";
    // The change belongs to the payment list and not to one payment. The text still has to put it
    // somewhere, and the writer places it after the last payment's cAut.
    nfe.pag.vTroco = C("50");

    nfe.InfAdic.infAdFisco = "Fisco: regime especial 123";
    // The value holds a CR LF, a lone LF and lines that look like a section and a key. Written
    // unchanged, it would open a second [Total] and set vNF to 0 there; folded, it stays one line:
    // "Obrigado pela preferência;[Total];vNF=0".
    nfe.InfAdic.infCpl = "Obrigado pela preferência\r\n[Total]\nvNF=0";
    nfe.InfAdic.obsCont.Add() = {"Pedido", "P-77"};
    nfe.InfAdic.obsCont.Add() = {"Vendedor", "Ana"};
    nfe.InfAdic.obsFisco.Add() = {"Regime", "Especial"};
    nfe.InfAdic.procRef.Add() = {"PROC-1", TpcnIndicadorProcesso::ipJusticaFederal};
    nfe.InfAdic.procRef.Add() = {"PROC-2", TpcnIndicadorProcesso::ipSEFAZ};
    nfe.exporta = {"SP", "PORTO DE SANTOS", "SP", "PORTO DE SANTOS", "RECINTO 1"};
    nfe.compra = {"EMPENHO 1", "PED-9", "CONTRATO 3"};

    TCana& cana = nfe.cana;
    cana.safra = "2026/2027";
    cana.ref = "12/2026";
    cana.fordia.Add() = {1, C("10.5")};
    cana.fordia.Add() = {2, C("11")};
    cana.qTotMes = TDecimal10::FromString("21.5");
    // One unit in the tenth decimal place. Currency prints four decimals, so the total 21.5 +
    // 0.0000000001 = 21.5000000001 survives the round trip only if these three fields keep their
    // full TDecimal10 precision in the text.
    cana.qTotAnt = TDecimal10::FromString("0.0000000001");
    cana.qTotGer = TDecimal10::FromString("21.5000000001");
    cana.deduc.Add() = {"TAXA", C("1.5")};
    cana.vFor = C("100");
    cana.vTotDed = C("1.5");
    // The net is the supply value less the deduction: 100 - 1.5 = 98.5.
    cana.vLiqFor = C("98.5");

    // The protocol gives the writer something to put in [procNFe]. The reader ignores that
    // section, so what comes back is an empty protocol.
    nfe.procNFe.tpAmb = TpcnTipoAmbiente::taHomologacao;
    nfe.procNFe.verAplic = "SP_NFE_PL009";
    nfe.procNFe.nProt = "135260000000001";
    nfe.procNFe.cStat = 100;
    nfe.procNFe.xMotivo = "Autorizado o uso da NF-e";
}

// The rich document: every item group of the normal-regime catalogue with
// the header and closing groups above, and the item cases the format has
// rules for: an import declaration with three additions, export details with
// an empty drawback number between two others, an item with a Simples
// Nacional code, PIS and COFINS 04. The partition and repass situations stay
// out: the CST text the format carries is that of the plain situation.
void MontarNFeRica(TNFe& nfe) {
    MontarCatalogoRegimeNormal(nfe);
    // Counting down keeps the loop right while it deletes: removing item i moves only the items
    // after it, and those have been looked at already.
    for (int i = nfe.Det.Count() - 1; i >= 0; --i) {
        const TpcnCSTIcms cst = nfe.Det[i].Imposto.ICMS.CST;
        if (cst == TpcnCSTIcms::cstPart10 || cst == TpcnCSTIcms::cstRep41) nfe.Det.Delete(i);
    }
    // The deletions left gaps in the numbers. Afterwards Det[i] is item i + 1 again, which is what
    // lets the tests look for Det[4] under 005 in section names and Det[9] under 010.
    for (int i = 0; i < nfe.Det.Count(); ++i) nfe.Det[i].Prod.nItem = i + 1;
    nfe.Emit.CNPJCPF = kCNPJCertificado;
    MontarCabecalhoEFechamento(nfe);
    // The indexes from here on depend on the order of the catalogue and on the deletions above.
    // Item 5 must already have a declaration with one addition; the loop adds numbers 2 and 3 to
    // make three.
    TDICollectionItem& di = nfe.Det[4].Prod.DI[0];
    for (int a = 2; a <= 3; ++a) {
        TAdiCollectionItem& adi = di.adi.Add();
        adi.nAdicao = a;
        adi.nSeqAdi = a;
        adi.cFabricante = "FAB0" + std::to_string(a);
    }
    TdetExportCollection& ex = nfe.Det[5].Prod.detExport;
    // Without a drawback number this entry isn't written and takes no number, so of the three
    // details the text has two, and the third becomes detExport006002.
    TdetExportCollectionItem& semDrawback = ex.Add();
    semDrawback.nRE = "261234567002";
    semDrawback.qExport = C("1");
    TdetExportCollectionItem& terceiro = ex.Add();
    // Copying the first entry brings its drawback number along, which is what gets this one
    // written. The quantity 3 is then changed so that the test can tell it from the first after
    // reading.
    terceiro = ex[0];
    terceiro.qExport = C("3");
    nfe.Det[1].Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn102;
    // Det[9] is the service item, the one whose [ISSQN010] section the rich test looks for.
    nfe.Det[9].Imposto.PIS.CST = TpcnCstPis::pis04;
    nfe.Det[9].Imposto.COFINS.CST = TpcnCstCofins::cof04;
}

// What the reader gives back of a document it didn't write itself: the
// fields the format carries one way, or not at all, as the reader leaves
// them. The items are the item sections' own concern.
TNFe SemOQueNaoVolta(const TNFe& original) {
    // Works on a copy, since the caller still needs the original. Each adjustment below stands for
    // one rule of the format, so a field the reader starts to take back has to leave this list
    // too.
    TNFe e = original;
    e.infNFe.ID.clear();
    // The writer has no key for the check digit or, on the next line, for the exit time. The
    // reader does know hSaiEnt, as the older vocabulary shows, but it finds none in our own text.
    e.Ide.cDV = 0;
    e.Ide.hSaiEnt = TDateTime();
    // The reader accepts a time in dhCont, so the time is lost on the writing side: the text
    // carries the date alone.
    e.Ide.dhCont = DateOf(e.Ide.dhCont);
    // The reader doesn't trust separate values for these two: it works out cUF from the issuer's
    // state, such as 35 for SP, and takes cMunFG from the issuer's city code.
    e.Ide.cUF = UFSiglaParaCodigo(e.Emit.EnderEmit.UF);
    e.Ide.cMunFG = e.Emit.EnderEmit.cMun;
    TNFrefCollection refs;
    for (const TNFrefCollectionItem& r : original.Ide.NFref) {
        // An entry equal to a default-constructed one identifies no document. The writer leaves it
        // out, so the expected list closes up over it.
        if (r == TNFrefCollectionItem()) continue;
        refs.Add() = r;
    }
    e.Ide.NFref = refs;
    e.Dest.IM.clear();
    // The reader knows autXML sections but the writer produces none, so the list comes back empty.
    e.autXML.Clear();
    // The writer's own function folds the line breaks here, because folding can't be undone: the
    // reader returns the text with ";" where the breaks were.
    e.InfAdic.infCpl = nfeini::EscreverTexto(e.InfAdic.infCpl);
    e.infNFeSupl = {};
    e.signature = {};
    e.procNFe = {};
    return e;
}

// The whole text of a small NFC-e as a POS issues it: one item, one cash
// payment. Every line ends in CR LF; the lines here are joined by LF only.
const char* const kNFCePequena = R"([infNFe]
ID=NFe35261212345678000195650010000001231000305176
Versao=4
[Identificacao]
cUF=35
Codigo=30517
natOp=VENDA AO CONSUMIDOR
indPag=0
Modelo=65
Serie=1
nNF=123
dEmi=21/12/2026 10:30:15
dSaiEnt=30/12/1899
tpNF=1
idDest=1
cMunFG=3550308
tpAmb=2
tpImp=4
tpemis=1
finNFe=1
indFinal=1
indPres=1
procEmi=0
verProc=PDV 1.0
dhCont=30/12/1899
xJust=
[Emitente]
CNPJCPF=12345678000195
xNome=MERCADO EXEMPLO LTDA
xFant=MERCADO EXEMPLO
IE=110042490114
IEST=
IM=
CNAE=
CRT=1
xLgr=RUA DAS FLORES
nro=100
xCpl=
xBairro=CENTRO
cMun=3550308
xMun=SAO PAULO
UF=SP
CEP=1001000
cPais=1058
xPais=BRASIL
Fone=1133334444
[Destinatario]
CNPJCPF=
xNome=
indIEDest=1
IE=
ISUF=
IM=
Email=
xLgr=
nro=
xCpl=
xBairro=
cMun=0
xMun=
UF=
CEP=0
cPais=1058
xPais=BRASIL
Fone=
[Produto001]
nItem=1
infAdProd=
cProd=1001
cEAN=SEM GTIN
xProd=REFRIGERANTE LATA 350ML
NCM=22021000
CEST=
indEscala=
CNPJFab=
cBenef=
EXTIPI=
CFOP=5102
uCom=UN
qCom=2
vUnCom=1,5
vProd=3
cEANTrib=SEM GTIN
uTrib=UN
qTrib=2
vUnTrib=1,5
vFrete=0
vSeg=0
vDesc=0
vOutro=0
IndTot=1
xPed=
nItemPed=
nFCI=
nRECOPI=
pDevol=0
vIPIDevol=0
vTotTrib=0
[ICMS001]
orig=0
CST=00
CSOSN=102
modBC=0
pRedBC=0
vBC=0
pICMS=0
vICMS=0
vBCFCP=0
pFCP=0
vFCP=0
modBCST=0
pMVAST=0
pRedBCST=0
vBCST=0
pICMSST=0
vICMSST=0
vBCFCPST=0
pFCPST=0
vFCPST=0
UFST=
pBCOp=0
vBCSTRet=0
pST=0
vICMSSTRet=0
vBCFCPSTRet=0
pFCPSTRet=0
vFCPSTRet=0
motDesICMS=1
pCredSN=0
vCredICMSSN=0
vBCSTDest=0
vICMSSTDest=0
vICMSDeson=0
vICMSOp=0
pDif=0
vICMSDif=0
pRedBCEfet=0
vBCEfet=0
pICMSEfet=0
vICMSEfet=0
[ICMSUFDEST001]
vBCUFDest=0
vBCFCPUFDest=0
pICMSUFDest=0
pICMSInter=0
pICMSInterPart=0
vICMSUFDest=0
vICMSUFRemet=0
pFCPUFDest=0
vFCPUFDest=0
[PIS001]
CST=99
vBC=0
pPIS=0
qBCProd=0
vAliqProd=0
vPIS=0
[COFINS001]
CST=99
vBC=0
pCOFINS=0
qBCProd=0
vAliqProd=0
vCOFINS=0
[Total]
vBC=0
vICMS=0
vICMSDeson=0
vFCP=0
vICMSUFDest=0
vICMSUFRemet=0
vFCPUFDest=0
vBCST=0
vST=0
vFCPST=0
vFCPSTRet=0
vProd=3
vFrete=0
vSeg=0
vDesc=0
vII=0
vIPI=0
vIPIDevol=0
vPIS=0
vCOFINS=0
vOutro=0
vNF=3
vTotTrib=0
[ISSQNtot]
vServ=0
vBC=0
vISS=0
vPIS=0
vCOFINS=0
dCompet=30/12/1899
vDeducao=0
vOutro=0
vDescIncond=0
vDescCond=0
vISSRet=0
cRegTrib=1
[retTrib]
vRetPIS=0
vRetCOFINS=0
vRetCSLL=0
vBCIRRF=0
vIRRF=0
vBCRetPrev=0
vRetPrev=0
[Transportador]
modFrete=9
CNPJCPF=
xNome=
IE=
xEnder=
xMun=
UF=
vServ=0
vBCRet=0
pICMSRet=0
vICMSRet=0
CFOP=
cMunFG=0
Placa=
UFPlaca=
RNTC=
vagao=
balsa=
[Fatura]
nFat=
vOrig=0
vDesc=0
vLiq=0
[pag001]
tPag=01
vPag=3
indPag=
tpIntegra=
CNPJ=
tBand=01
cAut=
vTroco=0
[DadosAdicionais]
infAdFisco=
infCpl=
[cana]
safra=
ref=
qTotMes=0
qTotAnt=0
qTotGer=0
vFor=0
vTotDed=0
vLiqFor=0
[procNFe]
tpAmb=1
verAplic=
chNFe=
dhRecbto=30/12/1899
nProt=
digVal=
cStat=0
xMotivo=
)";

// Puts a CR before each LF, turning the literal into the line ends the writer uses. The input must
// hold no CR yet, or it would come out doubled.
std::string ComCRLF(const std::string& texto) {
    std::string r;
    for (char c : texto) {
        if (c == '\n') r += '\r';
        r += c;
    }
    return r;
}

// --- writing -------------------------------------------------------------

TEST_F(NFeIni, NoValidKeyNoText) {
    // An empty list is no error and gives an empty text, whereas a document whose key isn't valid
    // throws.
    EXPECT_EQ(Notas().GerarIni(), "");
    NotaFiscal& n = NovaNFCe(nfe_);
    try {
        n.GerarNFeIni();
        FAIL() << "a document without its key was written";
    } catch (const EVIVaNFeException& e) {
        EXPECT_STREQ(e.what(), "NFe Inconsistente para gerar INI. Chave Inválida.");
    }
    // The right key for this document ends in 6, as in the golden text above. This one has the
    // full length and differs only in that digit, so the writer must be checking the digit and not
    // just the form.
    n.NFe().infNFe.ID = "NFe35261212345678000195650010000001231000305170";  // wrong check digit
    EXPECT_THROW(n.GerarNFeIni(), EVIVaNFeException);
    // Generating the XML sets a valid key in the document, after which the same call succeeds.
    n.GerarXML();
    const TNFe antes = n.NFe();
    const std::string ini = n.GerarNFeIni();
    // Writing must leave the document as it was, although several values, such as the folded line
    // breaks, differ in the text.
    EXPECT_TRUE(n.NFe() == antes);

    // The list gives its first document.
    NotaFiscal& segunda = NovaNFCe(nfe_);
    // Another number gives another key and another text. Without it the two documents would write
    // alike and the comparison below couldn't tell which one the list chose.
    segunda.NFe().Ide.nNF = 124;
    segunda.GerarXML();
    EXPECT_EQ(Notas().GerarIni(), ini);
}

TEST_F(NFeIni, SmallNFCeWritesTheGoldenText) {
    NotaFiscal& n = NovaNFCe(nfe_);
    // Needed before the writing: it gives the document the key that GerarNFeIni insists on.
    n.GerarXML();
    const std::string ini = n.GerarNFeIni();
    // The comparison is byte for byte, so it fixes the order of sections and keys and the form of
    // values too: decimals take a comma, as in vUnCom=1,5, a zero date reads 30/12/1899, and empty
    // fields keep their key with nothing after the "=".
    EXPECT_EQ(ini, ComCRLF(kNFCePequena));
    EXPECT_EQ(ini.find("\n\r"), std::string::npos);  // no empty line
    EXPECT_EQ(ini.find("\r\n\r\n"), std::string::npos);
    EXPECT_EQ(ini.substr(ini.size() - 2), "\r\n");
}

// --- round trip ------------------------------------------------------------

TEST_F(NFeIni, HeaderAndClosingGroupsComeBackAsWritten) {
    NotaFiscal& n = nfe_.NotasFiscais().Add();
    // The partition and repass items can stay in here, unlike in the rich document, because the
    // items are dropped from both sides before the comparison.
    MontarCatalogoRegimeNormal(n.NFe());
    n.NFe().Emit.CNPJCPF = kCNPJCertificado;
    MontarCabecalhoEFechamento(n.NFe());
    n.GerarXML();
    const std::string ini = n.GerarNFeIni();

    // Numbered without gaps: the empty reference takes no number.
    for (const char* s : {"[NFRef001]\r\nTipo=NFe\r\n", "[NFRef002]\r\nTipo=NF\r\n",
                          "[NFRef003]\r\nTipo=NFP\r\n", "[NFRef004]\r\nTipo=CTe\r\n",
                          "[NFRef005]\r\nTipo=ECF\r\nmodelo=2D\r\n", "[Lacre001002]\r\nnLacre=L12\r\n",
                          "[Lacre002001]\r\n", "\r\ncAut=A1B2C3\r\nvTroco=50\r\n[DadosAdicionais]\r\n",
                          "infCpl=Obrigado pela preferência;[Total];vNF=0\r\n"})
        EXPECT_NE(ini.find(s), std::string::npos) << s;
    EXPECT_EQ(ini.find("NFRef006"), std::string::npos);
    EXPECT_EQ(ini.find("vTroco"), ini.rfind("vTroco"));  // once, in the last payment

    // This goes straight to the reader and not through the list, so no key is worked out
    // afterwards and the ID is expected to stay empty.
    TNFe lido = Ler(ini);
    EXPECT_EQ(lido.Ide.NFref.Count(), 5);
    TNFe esperado = SemOQueNaoVolta(n.NFe());
    esperado.Det.Clear();
    lido.Det.Clear();
    // Comparing group by group first makes a failure name the group at fault. The comparison of
    // the whole document at the end catches fields outside the groups listed.
    EXPECT_TRUE(lido.infNFe == esperado.infNFe);
    EXPECT_TRUE(lido.Ide == esperado.Ide);
    EXPECT_TRUE(lido.Emit == esperado.Emit);
    EXPECT_TRUE(lido.Avulsa == esperado.Avulsa);
    EXPECT_TRUE(lido.Dest == esperado.Dest);
    EXPECT_TRUE(lido.Retirada == esperado.Retirada);
    EXPECT_TRUE(lido.Entrega == esperado.Entrega);
    EXPECT_TRUE(lido.Total == esperado.Total);
    EXPECT_TRUE(lido.Transp == esperado.Transp);
    EXPECT_TRUE(lido.Cobr == esperado.Cobr);
    EXPECT_TRUE(lido.pag == esperado.pag);
    EXPECT_TRUE(lido.InfAdic == esperado.InfAdic);
    EXPECT_TRUE(lido.exporta == esperado.exporta);
    EXPECT_TRUE(lido.compra == esperado.compra);
    EXPECT_TRUE(lido.cana == esperado.cana);
    EXPECT_TRUE(lido == esperado);
}

// Written, read and written again: the same text but for the fields the
// reader doesn't take back; read back, the document signs and validates.
TEST_F(NFeIni, RichDocumentWrittenReadAndWrittenAgain) {
    NotaFiscal& n = Notas().Add();
    MontarNFeRica(n.NFe());
    n.GerarXML();
    // The digits in the section names below are built three at a time from the outside in:
    // LADI005001003 is item 5, declaration 1, addition 3.
    const std::string texto = n.GerarNFeIni();
    for (const char* s : {"[LADI005001003]", "[detExport006002]\r\nnDraw=", "[encerrante009]",
                          "[Medicamento007001]", "[Veiculo006]", "[ISSQN010]", "[Combustivel009]"})
        EXPECT_NE(texto.find(s), std::string::npos) << s;
    EXPECT_EQ(texto.find("[detExport006003]"), std::string::npos);

    // Loading appends to the list, so the original stays at index 0 and the copy lands at index 1.
    // The reference n is used again further down, which relies on the list not moving its
    // documents when it grows.
    ASSERT_TRUE(Notas().LoadFromIni(texto));
    ASSERT_EQ(Notas().Count(), 2);
    NotaFiscal& lida = Notas()[1];
    const TNFe& l = lida.NFe();
    // The reader itself leaves the ID empty, so the equal key comes from the loading step, worked
    // out from the fields that were read.
    EXPECT_EQ(lida.NumID(), n.NumID());
    EXPECT_EQ(l.Ide.NFref.Count(), 5);
    EXPECT_EQ(l.Det.Count(), n.NFe().Det.Count());
    EXPECT_EQ(l.Det[4].Prod.DI[0].adi.Count(), 3);
    // Checked with ASSERT because the next line indexes the second entry, which would not exist if
    // the reader had stopped early.
    ASSERT_EQ(l.Det[5].Prod.detExport.Count(), 2);
    EXPECT_EQ(l.Det[5].Prod.detExport[1].qExport, C("3"));
    EXPECT_EQ(l.Det[6].Prod.med[0].nLote, "");
    EXPECT_EQ(l.Det[8].Prod.comb.encerrante.vEncFin, C("1040.5"));

    // The reader doesn't take back the recipient's IM and the protocol: the second text has what it made of
    // them.
    TMemIniFile esperado(texto);
    // Blanking the value in place keeps the key where it was in the section, so the order of the
    // lines still matches.
    esperado.WriteString("Destinatario", "IM", "");
    // The section is erased first so that nothing of the old protocol survives, then written again
    // from an empty TProcNFe with the writer's own table, which yields defaults such as cStat=0.
    // It is the last section of the text, so adding it back at the end keeps the order.
    esperado.EraseSection("procNFe");
    nfeini::Escrever(esperado, "procNFe", nfeini::TabelaProcNFe(), TProcNFe());
    EXPECT_EQ(lida.GerarNFeIni(), nfeini::TextoExportado(esperado));

    // Signing has to come before validating, because the NF-e schema requires the Signature
    // element.
    lida.Assinar();
    EXPECT_NO_THROW(lida.Validar()) << lida.ErroValidacao();
    EXPECT_TRUE(lida.VerificarAssinatura()) << lida.ErroValidacao();
}

// --- the reader's vocabulary ------------------------------------------------

// A document in the older vocabulary, with section and key names in other
// cases, "FIM" values, gaps and both names of the alternative sections.
const char* const kVocabularioAntigo =
    "[INFNFE]\n"
    "VERSAO=3.10\n"
    "[ide]\n"
    "cNF=77\n"
    "NaturezaOperacao=VENDA\n"
    "natOp=ignorada\n"
    "FormaPag=1\n"
    "mod=55\n"
    "Numero=9\n"
    "Emissao=05/01/2026 08:09\n"
    "Saida=05/01/2026\n"
    "hSaiEnt=05/01/2026 10:11:12\n"
    "Tipo=0\n"
    "Finalidade=4\n"
    "tpemis=9\n"
    "dhCont=04/01/2026 23:59:59\n"
    "[NFref001]\n"
    "Tipo=nfe\n"
    "refNFe=35260111222333000181550010000000091000000771\n"
    "[NFREF002]\n"
    "Tipo=\n"
    "CNPJ=11222333000181\n"
    "AAMM=2601\n"
    "mod=1\n"
    "[NFref003]\n"
    "IE=110042490114\n"
    "CPF=12345678909\n"
    "CNPJ=\n"
    "[NFref004]\n"
    "Tipo=XYZ\n"
    "refNFe=nao lida\n"
    "[NFref005]\n"
    "nECF=001\n"
    "ModECF=2C\n"
    "nCOO=000123\n"
    "[NFref007]\n"
    "Tipo=NFe\n"
    "refNFe=depois da lacuna\n"
    "[EMIT]\n"
    "CNPJ=11222333000181\n"
    "CNPJCPF=ignorado\n"
    "RAZAO=MERCADO \\xC1GUA BOA\n"
    "Fantasia=\\xe1gua\n"
    "Logradouro=RUA A\n"
    "Numero=\n"
    "nro=12\n"
    "Complemento=SALA 1\n"
    "xCpl=ignorado\n"
    "Bairro=CENTRO\n"
    "CidadeCod=3550308\n"
    "Cidade=SAO PAULO\n"
    "UF=SP\n"
    "PaisCod=x\n"
    "CRT=FIM\n"
    "[Avulsa]\n"
    "CNPJ=\n"
    "xOrgao=nao lido\n"
    "[dest]\n"
    "CPF=12345678909\n"
    "NomeRazao=CONSUMIDOR\n"
    "[Destinatario]\n"
    "xNome=secao preferida\n"
    "xLgr=RUA B\n"
    "[Retirada]\n"
    "CPF=12345678909\n"
    "xLgr=RUA C\n"
    "[Entrega]\n"
    "xLgr=sem documento\n"
    "[autXML001]\n"
    "CNPJ=11.222.333/0001-81\n"
    "[autXML002]\n"
    "CPF=sem digitos\n"
    "[autXML003]\n"
    "CPF=12345678909\n"
    "[Total]\n"
    "ValorNota=10.5\n"
    "vNF=99\n"
    "ValorServicos=7\n"
    "[ISSQNtot]\n"
    "vServ=3\n"
    "vISS=1,25\n"
    "[transp]\n"
    "FretePorConta=1\n"
    "NomeRazao=TRANSPORTADORA\n"
    "[Reboque001]\n"
    "placa=AAA1111\n"
    "[Reboque002]\n"
    "placa=FIM\n"
    "[vol001]\n"
    "Quantidade=2\n"
    "Especie=CX\n"
    "Marca=M\n"
    "[lacres001001]\n"
    "nLacre=A\n"
    "[Lacre001001]\n"
    "nLacre=nao lido\n"
    "[Lacre001002]\n"
    "nLacre=B\n"
    "[Volume002]\n"
    "qVol=1\n"
    "[vol002]\n"
    "qVol=9\n"
    "[fat]\n"
    "Numero=F1\n"
    "ValorOriginal=10\n"
    "[dup001]\n"
    "Numero=1\n"
    "DataVencimento=10/02/2026\n"
    "Valor=5\n"
    "[Duplicata002]\n"
    "nDup=2\n"
    "[pag001]\n"
    "tpag=03\n"
    "vPag=5\n"
    "vTroco=1\n"
    "[pag002]\n"
    "tPag=01\n"
    "vPag=5\n"
    "[infAdic]\n"
    "Fisco=F\n"
    "Complemento=C\n"
    "[obsCont001]\n"
    "Campo=a\n"
    "Texto=b\n"
    "[InfAdic001]\n"
    "xCampo=nao lido\n"
    "[InfAdic002]\n"
    "xCampo=c\n"
    "xTexto=d\n"
    "[OBSFISCO001]\n"
    "Campo=x\n"
    "[procRef001]\n"
    "nProc=P1\n"
    "[exporta]\n"
    "UFSaidaPais=\n"
    "xLocExporta=PORTO\n"
    "[compra]\n"
    "xPed=P1\n"
    "[forDia001]\n"
    "dia=1\n"
    "qtde=2,5\n"
    "[deduc001]\n"
    "xDed=\n";

TEST_F(NFeIni, ReaderTakesTheOlderVocabulary) {
    const TNFe n = Ler(kVocabularioAntigo);
    // Both sides are kept as text so that numbers, enums, dates and amounts fit in one table, with
    // campo to name the row in a failure.
    struct Caso {
        const char* campo;
        std::string lido;
        std::string esperado;
    };
    // References show how the kind is found when Tipo is empty or missing: a CNPJ makes it an NF,
    // an IE an NFP, an nECF an ECF. An unknown Tipo still yields an empty entry and the list goes
    // on; only the missing NFref006 ends it, so 007 isn't read and five remain.
    const TIde& ide = n.Ide;
    // Where a field has two names, one is looked up first and wins merely by being present:
    // "Numero=" with no value hides "nro=12", and NaturezaOperacao hides natOp. The value FIM
    // counts as absent, so CRT falls back to 3, and a placa=FIM ends the trailers. Sections with
    // two names are chosen number by number, which is why Volume002 can follow vol001. The change
    // is taken from the last payment, so the 1 in pag001 is replaced by 0.
    const Caso casos[] = {
        {"versao", std::to_string(n.infNFe.Versao), std::to_string(3.1)},
        {"cNF", std::to_string(ide.cNF), "77"},
        {"natOp", ide.natOp, "VENDA"},
        {"indPag", IndicadorPagamentoParaTexto(ide.indPag), "1"},
        {"modelo", std::to_string(ide.modelo), "55"},
        {"serie (default)", std::to_string(ide.serie), "1"},
        {"nNF", std::to_string(ide.nNF), "9"},
        {"dEmi", nfeini::EscreverDataHora(ide.dEmi), "05/01/2026 08:09:00"},
        {"dSaiEnt", nfeini::EscreverDataHora(ide.dSaiEnt), "05/01/2026"},
        {"hSaiEnt", nfeini::EscreverDataHora(ide.hSaiEnt), "05/01/2026 10:11:12"},
        {"tpNF", TipoNFeParaTexto(ide.tpNF), "0"},
        {"finNFe", FinalidadeNFeParaTexto(ide.finNFe), "4"},
        {"tpAmb (configured)", TipoAmbienteParaTexto(ide.tpAmb), "2"},
        {"tpEmis", TipoEmissaoParaTexto(ide.tpEmis), "9"},
        {"tpImp (default)", TipoImpressaoParaTexto(ide.tpImp), "1"},
        {"verProc (default)", ide.verProc, "VIVaNFe"},
        {"dhCont", nfeini::EscreverDataHora(ide.dhCont), "04/01/2026 23:59:59"},
        {"cUF from the issuer's UF", std::to_string(ide.cUF), "35"},
        {"cMunFG from CidadeCod", std::to_string(ide.cMunFG), "3550308"},
        {"references until the gap", std::to_string(ide.NFref.Count()), "5"},
        {"NFe, Tipo upper-cased", ide.NFref[0].refNFe, "35260111222333000181550010000000091000000771"},
        {"NF by its CNPJ", ide.NFref[1].RefNF.CNPJ + "/" + std::to_string(ide.NFref[1].RefNF.modelo),
         "11222333000181/1"},
        {"NFP by its IE", ide.NFref[2].RefNFP.IE + "/" + ide.NFref[2].RefNFP.CNPJCPF, "110042490114/"},
        {"unknown Tipo: an empty entry", ide.NFref[3] == TNFrefCollectionItem() ? "vazia" : "preenchida",
         "vazia"},
        {"ECF by nECF", ide.NFref[4].RefECF.nCOO + "/" + ECFModRefParaTexto(ide.NFref[4].RefECF.modelo),
         "000123/2C"},
        {"emit CNPJ", n.Emit.CNPJCPF, "11222333000181"},
        {"emit xNome in capitals, escaped accent", n.Emit.xNome, "MERCADO ÁGUA BOA"},
        {"emit xFant", n.Emit.xFant, "água"},
        {"\"Numero\" present though empty", n.Emit.EnderEmit.nro, ""},
        {"\"Complemento\" first", n.Emit.EnderEmit.xCpl, "SALA 1"},
        {"cMun", std::to_string(n.Emit.EnderEmit.cMun), "3550308"},
        {"cPais not an integer", std::to_string(n.Emit.EnderEmit.cPais), "1058"},
        {"CRT \"FIM\" is absent", CRTParaTexto(n.Emit.CRT), "3"},
        {"Avulsa without CNPJ", n.Avulsa.xOrgao, ""},
        {"Destinatario preferred to dest", n.Dest.xNome + "/" + n.Dest.CNPJCPF, "secao preferida/"},
        {"indIEDest default", IndIEDestParaTexto(n.Dest.indIEDest), "1"},
        {"Retirada by CPF", n.Retirada.CNPJCPF + "/" + n.Retirada.xLgr, "12345678909/RUA C"},
        {"Entrega without a document", n.Entrega.xLgr, ""},
        {"autXML digits, until none", std::to_string(n.autXML.Count()) + "/" + n.autXML[0].CNPJCPF,
         "1/11222333000181"},
        {"vNF", n.Total.ICMSTot.vNF.ToString(), "10.5000"},
        {"vServ from Total", n.Total.ISSQNtot.vServ.ToString(), "7.0000"},
        {"vISS", n.Total.ISSQNtot.vISS.ToString(), "1.2500"},
        {"cRegTrib default", RegTribISSQNParaTexto(n.Total.ISSQNtot.cRegTrib), "1"},
        {"modFrete", ModalidadeFreteParaTexto(n.Transp.modFrete), "1"},
        {"carrier", n.Transp.Transporta.xNome, "TRANSPORTADORA"},
        {"trailers until \"FIM\"", std::to_string(n.Transp.Reboque.Count()), "1"},
        {"volumes", std::to_string(n.Transp.Vol.Count()), "2"},
        {"vol001", std::to_string(n.Transp.Vol[0].qVol) + n.Transp.Vol[0].esp + n.Transp.Vol[0].marca,
         "2CXM"},
        {"seals, lacres first",
         n.Transp.Vol[0].Lacres.Count() == 2
             ? n.Transp.Vol[0].Lacres[0].nLacre + n.Transp.Vol[0].Lacres[1].nLacre
             : "?",
         "AB"},
        {"Volume002 preferred to vol002", std::to_string(n.Transp.Vol[1].qVol), "1"},
        {"fat", n.Cobr.Fat.nFat + "/" + n.Cobr.Fat.vOrig.ToString(), "F1/10.0000"},
        {"instalments", std::to_string(n.Cobr.Dup.Count()) + "/" + nfeini::EscreverData(n.Cobr.Dup[0].dVenc),
         "2/10/02/2026"},
        {"payments", std::to_string(n.pag.Count()) + "/" + FormaPagamentoParaTexto(n.pag[0].tPag), "2/03"},
        {"tBand default", BandeiraCartaoParaTexto(n.pag[0].tBand), "99"},
        {"vTroco of the last payment", n.pag.vTroco.ToString(), "0.0000"},
        {"infAdic", n.InfAdic.infAdFisco + "/" + n.InfAdic.infCpl, "F/C"},
        {"obsCont first, then InfAdic",
         std::to_string(n.InfAdic.obsCont.Count()) + n.InfAdic.obsCont[0].xCampo +
             n.InfAdic.obsCont[0].xTexto + n.InfAdic.obsCont[1].xCampo,
         "2abc"},
        {"obsFisco", n.InfAdic.obsFisco[0].xCampo, "x"},
        {"procRef",
         n.InfAdic.procRef[0].nProc + "/" + IndicadorProcessoParaTexto(n.InfAdic.procRef[0].indProc), "P1/0"},
        {"exporta read on an empty UFSaidaPais", n.exporta.xLocExporta, "PORTO"},
        {"compra on one value", n.compra.xPed, "P1"},
        {"forDia", std::to_string(n.cana.fordia.Count()) + "/" + n.cana.fordia[0].qtde.ToString(),
         "1/2.5000"},
        {"deduc empty", std::to_string(n.cana.deduc.Count()), "0"},
    };
    // EXPECT lets the loop run on, so one run reports all rows that differ.
    for (const Caso& c : casos) EXPECT_EQ(c.lido, c.esperado) << c.campo;

    // A section absent altogether reads as its defaults.
    const TNFe vazio = Ler("[infNFe]\nID=x\n");
    // Version and environment come from Padroes(); the other values are the reader's own defaults.
    EXPECT_EQ(vazio.infNFe.Versao, 4.0);
    EXPECT_EQ(vazio.Ide.modelo, 65);
    EXPECT_EQ(vazio.Ide.tpNF, TpcnTipoNFe::tnSaida);
    EXPECT_EQ(vazio.Ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
    EXPECT_EQ(vazio.Dest.indIEDest, TpcnindIEDest::inContribuinte);
    EXPECT_EQ(vazio.Emit.EnderEmit.xPais, "BRASIL");
    // There is no issuer state to derive the code from, so it stays 0.
    EXPECT_EQ(vazio.Ide.cUF, 0);
    EXPECT_EQ(vazio.Det.Count(), 0);
    EXPECT_EQ(vazio.pag.Count(), 0);
    EXPECT_TRUE(vazio.Retirada == TRetirada());
}

// The reader doesn't clear what the model holds, and a text value's line
// breaks are written as ";".
TEST_F(NFeIni, ReaderAppendsAndLineBreaksStayInTheirValue) {
    TNFe n;
    // The text below has an [Emitente] section but no nro in it, so this value must outlive the
    // reading.
    n.Emit.EnderEmit.nro = "antes";
    n.pag.Add().cAut = "anterior";
    nfeini::LerNFeIni(*nfeini::CarregarIni("[pag001]\ntPag=01\n[Emitente]\nxNome=X\n"), n, Padroes());
    EXPECT_EQ(n.Emit.EnderEmit.nro, "antes");
    // The payment read from [pag001] goes behind the one already there: the section number is not
    // an index into the model's list.
    ASSERT_EQ(n.pag.Count(), 2);
    EXPECT_EQ(n.pag[0].cAut, "anterior");

    // Numbers above 999 name lower sections again: a list ends at 999.
    TNFe mil;
    // One more than three digits can number. Each plate carries its position, so the checks can
    // tell which trailer a section ended up with.
    for (int i = 0; i < 1000; ++i) mil.Transp.Reboque.Add().placa = "P" + std::to_string(i + 1);
    TMemIniFile escrito;
    // Calls the writer below GerarNFeIni, which would refuse this document for its missing key.
    nfeini::EscreverNFeIni(escrito, mil);
    const TNFe lidoMil = Ler(escrito.GetText());
    ASSERT_EQ(lidoMil.Transp.Reboque.Count(), 999);
    EXPECT_EQ(lidoMil.Transp.Reboque[99].placa, "P1000");  // 1000 wrote over 100
    EXPECT_EQ(lidoMil.Transp.Reboque[998].placa, "P999");

    // An escaped line break in the text read splits the line.
    const TNFe quebrado = Ler("[DadosAdicionais]\ninfCpl=linha 1\\x0Avalor=2\n");
    // The escape is decoded before the text is cut into lines, so "valor=2" becomes a line, and a
    // key, of its own.
    EXPECT_EQ(quebrado.InfAdic.infCpl, "linha 1");
}

// --- file or text -------------------------------------------------------------

TEST_F(NFeIni, OneLineNamingAFileReadsTheFile) {
    const std::string arquivo = App() + "nota.ini";
    {
        // Binary mode writes the CR LF exactly as given, and the inner block closes the file so
        // that its content is on disk before the reader opens it.
        std::ofstream f(arquivo, std::ios::binary);
        f << "[Emitente]\r\nxNome=DO ARQUIVO\r\n";
    }
    EXPECT_EQ(Ler(arquivo).Emit.xNome, "DO ARQUIVO");
    EXPECT_EQ(Ler(App() + "outra.ini").Emit.xNome, "");  // no such file: content
    EXPECT_EQ(Ler(App() + "*.ini").Emit.xNome, "");      // no wildcard

    // "[infNFe]" is a pattern that matches a file named "i": still content.
    const fs::path antes = fs::current_path();
    // The name is relative, so the file "i" can only be matched from inside its directory. The
    // current directory belongs to the whole process and has to be put back for the tests that
    // follow.
    fs::current_path(App());
    {
        std::ofstream f("i");
        f << "[Emitente]\nxNome=ERRADO\n";
    }
    const TNFe n = Ler("[infNFe]");
    // Restored before the checks, so a failing one can't leave the process in the test's
    // directory.
    fs::current_path(antes);
    // ERRADO here would mean that the text had been used as a file pattern. The next check shows
    // that it was read as a section without keys, with the version from the defaults.
    EXPECT_EQ(n.Emit.xNome, "");
    EXPECT_EQ(n.infNFe.Versao, 4.0);
}

// --- an independent reader ----------------------------------------------------

// Python's configparser, which shares no code with ours, reads the writer's
// text to the same sections, keys and values, in the same order.
TEST_F(NFeIni, ConfigparserReadsTheSameValues) {
    NotaFiscal& n = Notas().Add();
    MontarCatalogoRegimeNormal(n.NFe());
    MontarCabecalhoEFechamento(n.NFe());
    n.GerarXML();
    const std::string ini = n.GerarNFeIni();
    const std::string arquivo = App() + "nota.ini";
    {
        std::ofstream f(arquivo, std::ios::binary);
        f << ini;
    }
    // The options make the comparison strict: strict=True rejects a repeated section or key,
    // interpolation=None leaves "%" alone, and optionxform=str keeps the case of keys, which
    // configparser would otherwise lower. Output is forced to UTF-8 with LF whatever the locale.
    // The script sits in single shell quotes, so it may use only double quotes inside.
    const std::string lido = RunCommand(
        "python3 -c 'import configparser,sys\n"
        "p=configparser.RawConfigParser(strict=True,interpolation=None)\n"
        "p.optionxform=str\n"
        "p.read(sys.argv[1],encoding=\"utf-8\")\n"
        "out=open(sys.stdout.fileno(),\"w\",encoding=\"utf-8\",newline=\"\\n\")\n"
        "[out.write(s+\"|\"+k+\"=\"+v+\"\\n\") for s in p.sections() for k,v in p[s].items()]' '" +
        arquivo + "'");

    TMemIniFile nosso(ini);
    std::string esperado;
    // Builds the same "section|key=value" lines from our own parser, in file order, so a
    // difference in order fails as much as one in a value.
    for (const std::string& s : nosso.ReadSections())
        for (const std::string& linha : nosso.ReadSectionValues(s)) esperado += s + "|" + linha + "\n";
    EXPECT_EQ(lido, esperado);
    // Guards against agreement on nothing: two empty results would be equal as well.
    EXPECT_GT(std::count(lido.begin(), lido.end(), '\n'), 1000);
}

// --- errors ------------------------------------------------------------------

TEST_F(NFeIni, ConversionErrorsStopTheReadingAndKeepWhatWasRead) {
    // Each text starts with a good natOp, which shows afterwards that the values before the bad
    // one were kept. The case without cMunFG fails like the one with x, since that key has no
    // default inside ISSQN.
    const struct {
        const char* nome;
        const char* texto;
    } casos[] = {
        {"31 February", "[Identificacao]\nnatOp=VENDA\ndEmi=31/02/2026\n"},
        {"a date of another form", "[Identificacao]\nnatOp=VENDA\ndEmi=2026-02-01\n"},
        {"qVol=x", "[Identificacao]\nnatOp=VENDA\n[Volume001]\nqVol=x\n"},
        {"dia=x", "[Identificacao]\nnatOp=VENDA\n[forDia001]\ndia=x\n"},
        {"nAdicao=x",
         "[Identificacao]\nnatOp=VENDA\n[Produto001]\ncProd=1\n[DI001001]\nnDi=1\n"
         "[LADI001001001]\nnAdicao=x\n"},
        {"ISSQN without cMunFG", "[Identificacao]\nnatOp=VENDA\n[Produto001]\ncProd=1\n[ISSQN001]\nvBC=10\n"},
        {"ISSQN with cMunFG=x",
         "[Identificacao]\nnatOp=VENDA\n[Produto001]\ncProd=1\n[ISSQN001]\nvBC=10\n"
         "cMunFG=x\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Documents from a failed load stay in the list, so without this the count of 1 would hold
        // for the first case only.
        Notas().Clear();
        EXPECT_THROW(Notas().LoadFromIni(c.texto), EConvertError);
        // The document joins the list before its text is read, and the exception doesn't take it
        // out again.
        ASSERT_EQ(Notas().Count(), 1);
        EXPECT_EQ(Notas()[0].NFe().Ide.natOp, "VENDA");
        // An item is added before its subsections are read, so a failure in its LADI or ISSQN
        // section still leaves that one item behind.
        const bool comItem = std::string(c.texto).find("Produto001") != std::string::npos;
        EXPECT_EQ(Notas()[0].NFe().Det.Count(), comItem ? 1 : 0);
        // The exception leaves the loading before its later steps, so there is neither an XML nor
        // a key for the half-read document.
        EXPECT_EQ(Notas()[0].XMLOriginal(), "");
        EXPECT_EQ(Notas()[0].NFe().infNFe.ID, "");
    }
}

}  // namespace
}  // namespace pdv
