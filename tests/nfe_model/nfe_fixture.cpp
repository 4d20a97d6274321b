/*
 * Fills a TNFe with data in its identification, item, tax, total, transport, payment and sugar
 * cane groups. PreencherNFeCompleta runs the steps: identification and parties, two items from one
 * routine, then totals and the closing groups. Groups that exclude each other in a real NF-e are
 * filled side by side, so the result suits tests of how the model is carried, not of schema rules.
 * Many values differ by index or by field, so that a swapped or lost one shows. Nothing is
 * computed from the items: the totals are constants that assume exactly two of them.
 */
#include "nfe_fixture.h"

#include <string>

namespace pdv::test {
namespace {

Currency C(const char* texto) { return Currency::FromString(texto); }
// For values with ten decimals, such as unit prices and the cane quantities, where the text keeps
// digits that a double would lose.
TDecimal10 D10(const char* texto) { return TDecimal10::FromString(texto); }

void PreencherIdentificacao(TNFe& nfe) {
    // NFe plus the 44-digit key, made of fields set below: state 35, year and month 2612, the
    // issuer's CNPJ, model 65, series 001, number 000000123, emission type 1, cNF 12345678 and
    // check digit 3. Weighted 2 to 9 from the right, the first 43 digits sum to 503; 503 mod 11 is
    // 8, and 11 less 8 is 3. Change one of those fields and the key has to follow, here and in
    // signature.URI and procNFe.chNFe.
    nfe.infNFe.ID = "NFe35261211222333000181650010000001231123456783";
    nfe.infNFe.Versao = 4.0;

    TIde& ide = nfe.Ide;
    ide.cUF = 35;
    ide.cNF = 12345678;
    ide.natOp = "VENDA AO CONSUMIDOR";
    ide.indPag = TpcnIndicadorPagamento::ipVista;
    ide.modelo = 65;
    ide.serie = 1;
    ide.nNF = 123;
    ide.dEmi = EncodeDateTime(2026, 12, 21, 10, 30, 15);
    ide.dSaiEnt = EncodeDateTime(2026, 12, 21, 10, 31, 0);
    ide.hSaiEnt = EncodeTime(10, 31, 0);
    ide.tpNF = TpcnTipoNFe::tnSaida;
    ide.idDest = TpcnDestinoOperacao::doInterna;
    ide.cMunFG = 3550308;
    ide.tpImp = TpcnTipoImpressao::tiNFCe;
    ide.tpEmis = TpcnTipoEmissao::teNormal;
    ide.cDV = 3;
    ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    ide.finNFe = TpcnFinalidadeNFe::fnNormal;
    ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
    ide.indPres = TpcnPresencaComprador::pcPresencial;
    ide.procEmi = TpcnProcessoEmissao::peAplicativoContribuinte;
    ide.verProc = "PDV 1.0";
    ide.dhCont = EncodeDateTime(2026, 12, 21, 9, 0, 0);
    ide.xJust = "FALHA DE COMUNICACAO COM A SEFAZ";
    // Each entry holds all five kinds of reference, though the layout takes one kind per entry, so
    // a single loop covers them all. The index changes the document numbers, which keeps the two
    // entries apart.
    for (int i = 0; i < 2; ++i) {
        TNFrefCollectionItem& ref = ide.NFref.Add();
        // 31 fixed digits, three from the index and ten more make the 44 of a key: the first
        // refers to number 100, the second to 101.
        ref.refNFe = "3526121122233300018155001000000" + std::to_string(100 + i) + "1000000010";
        ref.refCTe = "3526121122233300018157001000000" + std::to_string(200 + i) + "1000000020";
        ref.RefNF = {35, "2611", "11222333000181", 1, 2, 300 + i};
        ref.RefNFP = {35, "2610", "11144477735", "110042490114", "04", 3, 400 + i};
        ref.RefECF.modelo = TpcnECFModRef::ECFModRef2D;
        ref.RefECF.nECF = std::to_string(5 + i);
        ref.RefECF.nCOO = std::to_string(1234 + i);
    }

    TEmit& emit = nfe.Emit;
    emit.CNPJCPF = "11222333000181";
    emit.xNome = "MERCADO EXEMPLO LTDA";
    emit.xFant = "MERCADO EXEMPLO";
    // Filled by position, as are the other brace lists here, so the order must match the member
    // declarations. Most neighbours are strings, and a swap would compile without complaint.
    emit.EnderEmit = {"RUA DAS FLORES", "100", "SALA 2", "CENTRO",    3550308, "SAO PAULO", "SP",
                      1001000,          1058,  "BRASIL", "1133334444"};
    emit.IE = "110042490114";
    emit.IEST = "";
    emit.IM = "12345";
    emit.CNAE = "4711302";
    emit.CRT = TpcnCRT::crtSimplesNacional;

    TAvulsa& avulsa = nfe.Avulsa;
    avulsa.CNPJ = "11222333000181";
    avulsa.xOrgao = "POSTO FISCAL";
    avulsa.matr = "998877";
    avulsa.xAgente = "AGENTE FISCAL";
    avulsa.fone = "1122223333";
    avulsa.UF = "SP";
    avulsa.nDAR = "5566";
    avulsa.dEmi = EncodeDate(2026, 12, 20);
    avulsa.vDAR = C("15.30");
    avulsa.repEmi = "REPARTICAO";
    avulsa.dPag = EncodeDate(2026, 12, 21);

    TDest& dest = nfe.Dest;
    dest.CNPJCPF = "11144477735";
    dest.idEstrangeiro = "";
    dest.xNome = "CONSUMIDOR EXEMPLO";
    dest.EnderDest = {"AV PAULISTA", "1000",  "AP 51", "BELA VISTA", 3550308,      "SAO PAULO",
                      "SP",          1310100, 1058,    "BRASIL",     "11999998888"};
    dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
    dest.ISUF = "123456789";
    dest.Email = "consumidor@example.com";

    nfe.Retirada = {"11222333000181", "RUA DA RETIRADA", "10", "FUNDOS", "BRAS", 3550308, "SAO PAULO", "SP"};
    nfe.Entrega = {"11144477735", "RUA DA ENTREGA", "20", "CASA 2", "MOOCA", 3550308, "SAO PAULO", "SP"};

    nfe.autXML.Add().CNPJCPF = "11222333000181";
    nfe.autXML.Add().CNPJCPF = "11144477735";

    nfe.infNFeSupl.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=3526|2|2|1|ABCD";
    nfe.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";

    // The bare key, without the # and NFe prefix that the reference in a signed XML carries.
    nfe.signature.URI = "35261211222333000181650010000001231123456783";
    nfe.signature.DigestValue = "bWVzbW8gZGlnZXN0bw==";
    nfe.signature.SignatureValue = "YXNzaW5hdHVyYQ==";
    nfe.signature.X509Certificate = "Y2VydGlmaWNhZG8=";

    TProcNFe& proc = nfe.procNFe;
    proc.PathNFe = "nfe-assinada.xml";
    proc.PathRetConsReciNFe = "ret-cons-reci.xml";
    proc.PathRetConsSitNFe = "ret-cons-sit.xml";
    proc.tpAmb = TpcnTipoAmbiente::taHomologacao;
    proc.verAplic = "SP_NFCE_PL_009_V400";
    proc.chNFe = "35261211222333000181650010000001231123456783";
    proc.dhRecbto = EncodeDateTime(2026, 12, 21, 10, 30, 20);
    // Minutes from UTC: -180 is three hours behind, the offset of Brasília time.
    proc.dhRecbtoOffsetMinutos = -180;
    proc.nProt = "135260000012345";
    // Differs from signature.DigestValue above, so a test can tell the two fields apart. In an
    // authorised document the protocol repeats the signature's digest.
    proc.digVal = "q1w2e3r4t5y6u7i8o9p0asdfghj=";
    proc.cStat = 100;
    proc.xMotivo = "Autorizado o uso da NF-e";
    proc.Versao = "4.00";
    proc.XML_NFe = "<NFe/>";
    proc.XML_prot = "<protNFe/>";
}

// Fills one item. n goes into its code, number, description, import declarations and additional
// text, while prices and taxes are equal for each n; that is why PreencherFechamento can use
// doubled amounts.
void PreencherItem(TDetCollectionItem& det, int n) {
    TProd& prod = det.Prod;
    prod.cProd = "PROD" + std::to_string(n);
    prod.nItem = n;
    prod.cEAN = "7891000100103";
    prod.xProd = "PRODUTO " + std::to_string(n);
    prod.NCM = "22021000";
    prod.NVE.Add().NVE = "AA0001";
    prod.NVE.Add().NVE = "AB0002";
    prod.EXTIPI = "01";
    prod.DefinirCFOP("5102");
    prod.uCom = "UN";
    // 2.5 times 3.1234567891 is 7.80864..., rounded to the vProd of 7.81. That 7.81 is the base of
    // most taxes below.
    prod.qCom = C("2.5000");
    prod.vUnCom = D10("3.1234567891");
    prod.vProd = C("7.81");
    prod.cEANTrib = "7891000100103";
    prod.uTrib = "UN";
    prod.qTrib = C("2.5000");
    prod.vUnTrib = D10("3.1234567891");
    prod.vFrete = C("1.00");
    prod.vSeg = C("0.50");
    prod.vDesc = C("0.25");
    prod.vOutro = C("0.10");
    prod.IndTot = TpcnIndicadorTotal::itSomaTotalNFe;
    for (int i = 0; i < 2; ++i) {
        TDICollectionItem& di = prod.DI.Add();
        // Unique over both items: item 1 gets DI10 and DI11, item 2 gets DI20 and DI21.
        di.nDi = "DI" + std::to_string(n * 10 + i);
        di.dDi = EncodeDate(2026, 11, 1 + i);
        di.xLocDesemb = "SANTOS";
        di.UFDesemb = "SP";
        di.dDesemb = EncodeDate(2026, 11, 5 + i);
        di.tpViaTransp = TpcnTipoViaTransp::tvAerea;
        di.vAFRMM = C("12.34");
        di.tpIntermedio = TpcnTipoIntermedio::tiContaOrdem;
        di.CNPJ = "11222333000181";
        di.UFTerceiro = "RJ";
        di.cExportador = "EXP" + std::to_string(i);
        for (int j = 0; j < 2; ++j) {
            TAdiCollectionItem& adi = di.adi.Add();
            // The addition follows the declaration and the sequence restarts in each, so the pairs
            // are 1/1 and 1/2, then 2/1 and 2/2. Swapping the two fields would therefore show.
            adi.nAdicao = i + 1;
            adi.nSeqAdi = j + 1;
            adi.cFabricante = "FAB" + std::to_string(j);
            adi.vDescDI = C("0.75");
            adi.nDraw = "2026000" + std::to_string(j);
        }
    }
    prod.xPed = "PED-77";
    prod.nItemPed = std::to_string(n);
    for (int i = 0; i < 2; ++i) {
        TdetExportCollectionItem& ex = prod.detExport.Add();
        ex.nDraw = "2026100" + std::to_string(i);
        ex.nRE = "12345678901" + std::to_string(i);
        ex.chNFe = "35261211222333000181550010000009991000000990";
        ex.qExport = C("1.2345");
    }
    for (int i = 0; i < 2; ++i) {
        TrastroCollectionItem& r = prod.rastro.Add();
        r.nLote = "LOTE" + std::to_string(i);
        r.qLote = C("10.001");
        r.dFab = EncodeDate(2026, 1, 10 + i);
        r.dVal = EncodeDate(2027, 1, 10 + i);
        r.cAgreg = "AGR" + std::to_string(i);
    }
    TveicProd& v = prod.veicProd;
    // The vehicle group is filled together with the medicine, weapon and fuel groups below,
    // although the schema accepts only one of them per product.
    v.tpOP = TpcnTipoOperacao::toFaturamentoDireto;
    v.chassi = "9BWZZZ377VT004251";
    v.cCor = "01";
    v.xCor = "BRANCO";
    v.pot = "110";
    v.Cilin = "1600";
    v.pesoL = "1100.000";
    v.pesoB = "1200.000";
    v.nSerie = "SERIE1";
    v.tpComb = "16";
    v.nMotor = "MOTOR123";
    v.CMT = "1500.0000";
    v.dist = "2500";
    v.anoMod = 2027;
    v.anoFab = 2026;
    v.tpPint = "M";
    v.tpVeic = 6;
    v.espVeic = 1;
    v.VIN = "N";
    v.condVeic = TpcnCondicaoVeiculo::cvSemiAcabado;
    v.cMod = "123456";
    v.cCorDENATRAN = "16";
    v.lota = 5;
    v.tpRest = 0;
    for (int i = 0; i < 2; ++i) {
        TmedCollectionItem& m = prod.med.Add();
        m.cProdANVISA = "150000000000" + std::to_string(i);
        m.nLote = "MED" + std::to_string(i);
        m.qLote = C("3");
        m.dFab = EncodeDate(2026, 2, 1 + i);
        m.dVal = EncodeDate(2028, 2, 1 + i);
        m.vPMC = C("49.90");
    }
    for (int i = 0; i < 2; ++i) {
        TarmaCollectionItem& a = prod.arma.Add();
        a.tpArma = TpcnTipoArma::taUsoRestrito;
        a.nSerie = "ARMA" + std::to_string(i);
        a.nCano = "CANO" + std::to_string(i);
        a.descr = "DESCRICAO DA ARMA";
    }
    TComb& comb = prod.comb;
    comb.cProdANP = 320102001;
    comb.pMixGN = C("12.3456");
    comb.descANP = "GASOLINA C COMUM";
    comb.pGLP = C("10.5");
    comb.pGNn = C("20.25");
    comb.pGNi = C("30.125");
    comb.vPart = C("4.99");
    comb.CODIF = "999";
    comb.qTemp = C("1000.1234");
    comb.UFcons = "SP";
    // 100 at 0.05 gives 5.00. The ICMS figures below all use 18%: 100 gives 18, 50 gives 9, 40
    // gives 7.2 and 30 gives 5.4.
    comb.CIDE = {C("100"), C("0.05"), C("5.00")};
    comb.ICMS = {C("100"), C("18"), C("50"), C("9")};
    comb.ICMSInter = {C("40"), C("7.2")};
    comb.ICMSCons = {C("30"), C("5.4"), "MG"};
    // The two readings differ by 10.25, the volume that passed the pump.
    comb.encerrante = {1, 2, 3, C("1000.500"), C("1010.750")};
    prod.nRECOPI = "20260000000000000001";
    prod.nFCI = "B01F70AF-10BF-4B1F-848C-65FF57F616FE";
    prod.CEST = "0300700";
    prod.indEscala = TpcnIndEscala::ieRelevante;
    prod.CNPJFab = "11222333000181";
    prod.cBenef = "SP000001";

    TImposto& imp = det.Imposto;
    imp.vTotTrib = C("2.34");
    TICMS& icms = imp.ICMS;
    icms.orig = TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta;
    // CST and CSOSN are both set, though an item uses one or the other according to the issuer's
    // regime. Code that chooses between them sees a value in each.
    icms.CST = TpcnCSTIcms::cst10;
    icms.CSOSN = TpcnCSOSNIcms::csosn102;
    icms.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
    icms.pRedBC = C("10");
    // 18% of 7.81 is 1.4058, so 1.41. The ST base is 7.81 plus 40%, 10.93; 18% of that is 1.97,
    // and less the 1.41 leaves vICMSST at 0.56.
    icms.vBC = C("7.81");
    icms.pICMS = C("18");
    icms.vICMS = C("1.41");
    icms.modBCST = TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    icms.pMVAST = C("40");
    icms.pRedBCST = C("5");
    icms.vBCST = C("10.93");
    icms.pICMSST = C("18");
    icms.vICMSST = C("0.56");
    icms.UFST = "RJ";
    icms.pBCOp = C("100");
    icms.vBCSTRet = C("9.99");
    icms.vICMSSTRet = C("1.79");
    icms.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
    icms.pCredSN = C("1.25");
    icms.vCredICMSSN = C("0.10");
    icms.vBCSTDest = C("8.88");
    icms.vICMSSTDest = C("0.88");
    icms.vICMSDeson = C("0.33");
    icms.vICMSOp = C("1.41");
    // A third of the operation's ICMS is deferred: 33.33% of 1.41 gives 0.47.
    icms.pDif = C("33.33");
    icms.vICMSDif = C("0.47");
    // 2% of each base, rounded: 7.81 gives 0.16, 10.93 gives 0.22 and 9.99 gives 0.20.
    icms.vBCFCP = C("7.81");
    icms.pFCP = C("2");
    icms.vFCP = C("0.16");
    icms.vBCFCPST = C("10.93");
    icms.pFCPST = C("2");
    icms.vFCPST = C("0.22");
    icms.vBCFCPSTRet = C("9.99");
    icms.pFCPSTRet = C("2");
    icms.vFCPSTRet = C("0.20");
    icms.pST = C("20");
    // The base falls by 1% to 7.73, and 18% of that is 1.39.
    icms.pRedBCEfet = C("1");
    icms.vBCEfet = C("7.73");
    icms.pICMSEfet = C("18");
    icms.vICMSEfet = C("1.39");
    imp.IPI = {"999",     "11222333000181", "SELO1",  2,      "999",    TpcnCstIpi::ipi50,
               C("7.81"), C("2.5"),         C("0.1"), C("5"), C("0.39")};
    imp.II = {C("7.81"), C("1.00"), C("0.50"), C("0.05")};
    imp.PIS = {TpcnCstPis::pis49, C("7.81"), C("0.65"), C("0.05"), C("2.5"), C("0.02")};
    imp.PISST = {C("7.81"), C("0.65"), C("2.5"), C("0.02"), C("0.05")};
    imp.COFINS = {TpcnCstCofins::cof49, C("7.81"), C("3"), C("0.23"), C("7.81"), C("0.09"), C("2.5")};
    imp.COFINSST = {C("7.81"), C("3"), C("2.5"), C("0.09"), C("0.23")};
    // A service tax on an item that also carries ICMS, a pair that real items don't combine. The
    // amount is 5% of 7.81, rounded to 0.39.
    TISSQN& iss = imp.ISSQN;
    iss.vBC = C("7.81");
    iss.vAliq = C("5");
    iss.vISSQN = C("0.39");
    iss.cMunFG = 3550308;
    iss.cListServ = "14.01";
    iss.cSitTrib = TpcnISSQNcSitTrib::ISSQNcSitTribNORMAL;
    iss.vDeducao = C("0.10");
    iss.vOutro = C("0.20");
    iss.vDescIncond = C("0.30");
    iss.vDescCond = C("0.40");
    iss.indISSRet = TpcnindISSRet::iirNao;
    iss.vISSRet = C("0.05");
    iss.indISS = TpcnindISS::iiIsencao;
    iss.cServico = "1401";
    iss.cMun = 3550308;
    iss.cPais = 1058;
    iss.nProcesso = "PROC-1";
    iss.indIncentivo = TpcnindIncentivo::iiNao;
    // 2% of 7.81 is 0.16 for FCP, and the 6% between 18% and 12% is 0.47. With a share of 100%
    // nothing is left for the origin state.
    imp.ICMSUFDest = {C("7.81"), C("7.81"), C("2"), C("18"), C("12"), C("100"), C("0.16"), C("0.47"), C("0")};

    det.pDevol = C("50");
    det.vIPIDevol = C("0.20");
    det.infAdProd = "INFORMACAO DO ITEM " + std::to_string(n);
}

void PreencherFechamento(TNFe& nfe) {
    TICMSTot& t = nfe.Total.ICMSTot;
    // Most amounts are twice the item's: vBC is 2 x 7.81, vICMS 2 x 1.41, vBCST 2 x 10.93 and
    // vTotTrib 2 x 2.34. A change in PreencherItem, or a third item, calls for new figures here.
    t.vBC = C("15.62");
    t.vICMS = C("2.82");
    t.vICMSDeson = C("0.66");
    t.vFCPUFDest = C("0.32");
    t.vICMSUFDest = C("0.94");
    t.vICMSUFRemet = C("0.01");
    t.vFCP = C("0.32");
    t.vBCST = C("21.86");
    t.vST = C("1.12");
    t.vFCPST = C("0.44");
    t.vFCPSTRet = C("0.40");
    t.vProd = C("15.62");
    t.vFrete = C("2.00");
    t.vSeg = C("1.00");
    t.vDesc = C("0.50");
    t.vII = C("1.00");
    t.vIPI = C("0.78");
    t.vIPIDevol = C("0.40");
    t.vPIS = C("0.10");
    t.vCOFINS = C("0.46");
    t.vOutro = C("0.20");
    // Products 15.62 plus freight 2.00, insurance 1.00 and other costs 0.20, less the discount of
    // 0.50, give 18.32.
    t.vNF = C("18.32");
    t.vTotTrib = C("4.68");
    TISSQNtot& iss = nfe.Total.ISSQNtot;
    // Independent of the items' ISSQN values. The deduction, other, and two discount fields run 1,
    // 2, 3, 4, so a value read into the wrong one is visible.
    iss.vServ = C("100");
    iss.vBC = C("100");
    iss.vISS = C("5");
    iss.vPIS = C("0.65");
    iss.vCOFINS = C("3");
    iss.dCompet = EncodeDate(2026, 12, 21);
    iss.vDeducao = C("1");
    iss.vOutro = C("2");
    iss.vDescIncond = C("3");
    iss.vDescCond = C("4");
    iss.vISSRet = C("0.5");
    iss.cRegTrib = TpcnRegTribISSQN::RTISSMEEPP;
    // Seven different amounts in declaration order, so each position can be recognised after a
    // copy or a round trip.
    nfe.Total.retTrib = {C("1"), C("2"), C("3"), C("4"), C("5"), C("6"), C("7")};

    TTransp& tr = nfe.Transp;
    tr.modFrete = TpcnModalidadeFrete::mfSemFrete;
    tr.Transporta = {
        "11222333000181", "TRANSPORTES EXEMPLO", "110042490114", "RUA DO PORTO 1", "SANTOS", "SP"};
    // 12% of the base of 50 is 6.
    tr.retTransp = {C("50"), C("50"), C("12"), C("6"), "5353", 3548500};
    tr.veicTransp = {"ABC1D23", "SP", "RNTC1"};
    for (int i = 0; i < 2; ++i) {
        TreboqueCollectionItem& r = tr.Reboque.Add();
        r.placa = "REB" + std::to_string(i) + "A12";
        r.UF = "PR";
        r.RNTC = "RNTC" + std::to_string(i);
    }
    for (int i = 0; i < 2; ++i) {
        TVolCollectionItem& vol = tr.Vol.Add();
        vol.qVol = 3 + i;
        vol.esp = "CAIXA";
        vol.marca = "MARCA";
        vol.nVol = "VOL" + std::to_string(i);
        vol.pesoL = C("10.125");
        vol.pesoB = C("11.250");
        // Seals are numbered by volume and lettered within it: LACRE0A and LACRE0B on the first,
        // LACRE1A and LACRE1B on the second. A seal attached to the wrong volume can be spotted.
        vol.Lacres.Add().nLacre = "LACRE" + std::to_string(i) + "A";
        vol.Lacres.Add().nLacre = "LACRE" + std::to_string(i) + "B";
    }
    tr.vagao = "VAGAO1";
    tr.balsa = "BALSA1";

    // 18.32 less 0.32 leaves 18.00, which the two instalments of 9.00 below make up.
    nfe.Cobr.Fat = {"FAT-123", C("18.32"), C("0.32"), C("18.00")};
    for (int i = 0; i < 2; ++i) {
        TDupCollectionItem& d = nfe.Cobr.Dup.Add();
        d.nDup = "00" + std::to_string(i + 1);
        d.dVenc = EncodeDate(2027, 1 + i, 20);
        d.vDup = C("9.00");
    }

    // The three payments add up to 10.00 + 5.00 + 4.82 = 19.82; less the change of 1.50 that is
    // vNF, 18.32.
    nfe.pag.vTroco = C("1.50");
    TpagCollectionItem& dinheiro = nfe.pag.Add();
    dinheiro.indPag = TpcnIndicadorPagamento::ipVista;
    dinheiro.tPag = TpcnFormaPagamento::fpDinheiro;
    dinheiro.vPag = C("10.00");
    // This payment and the next leave indPag at its default, so the set holds payments with and
    // without it.
    TpagCollectionItem& credito = nfe.pag.Add();
    credito.tPag = TpcnFormaPagamento::fpCartaoCredito;
    credito.vPag = C("5.00");
    credito.tpIntegra = TtpIntegra::tiPagIntegrado;
    credito.CNPJ = "11222333000181";
    credito.tBand = TpcnBandeiraCartao::bcMasterCard;
    credito.cAut = "AUT123456";
    // Unlike the credit card, this one is not integrated and has no CNPJ, which covers a card
    // group with that field left empty.
    TpagCollectionItem& debito = nfe.pag.Add();
    debito.tPag = TpcnFormaPagamento::fpCartaoDebito;
    debito.vPag = C("4.82");
    debito.tpIntegra = TtpIntegra::tiPagNaoIntegrado;
    debito.tBand = TpcnBandeiraCartao::bcElo;
    debito.cAut = "AUT654321";

    TInfAdic& inf = nfe.InfAdic;
    inf.infAdFisco = "INFORMACAO AO FISCO";
    // The 4,68 repeats vTotTrib of the totals, written with the decimal comma.
    inf.infCpl = "Trib aprox R$ 4,68";
    for (int i = 0; i < 2; ++i) {
        // Assigns a whole element through the reference Add returns, so the brace lists must
        // follow the declared order of the members.
        nfe.InfAdic.obsCont.Add() = {"CAMPO" + std::to_string(i),
                                     "TEXTO DO CONTRIBUINTE " + std::to_string(i)};
        nfe.InfAdic.obsFisco.Add() = {"FISCO" + std::to_string(i), "TEXTO AO FISCO " + std::to_string(i)};
        nfe.InfAdic.procRef.Add() = {"PROC" + std::to_string(i), TpcnIndicadorProcesso::ipJusticaFederal};
    }

    nfe.exporta = {"SP", "PORTO DE SANTOS", "SP", "SANTOS", "ALFANDEGA"};
    nfe.compra = {"EMPENHO 1", "PEDIDO 2", "CONTRATO 3"};

    TCana& cana = nfe.cana;
    cana.safra = "2026/2027";
    cana.ref = "12/2026";
    for (int i = 0; i < 2; ++i) {
        TForDiaCollectionItem& d = cana.fordia.Add();
        d.dia = i + 1;
        d.qtde = C("1000.1234");
    }
    // The two daily deliveries of 1000.1234 make 2000.2468; the extra 1 in the tenth decimal shows
    // whether full precision is kept.
    cana.qTotMes = D10("2000.2468000001");
    // 21 significant digits, more than a double can hold. Scaled by ten decimals it is about 1.23
    // x 10^20, which is also beyond a signed 64-bit integer, whose limit is about 9.22 x 10^18.
    cana.qTotAnt = D10("12345678901.1234567891");
    // The exact sum of the two lines above, down to the last decimal: ...7891 plus ...0001 ends in
    // 7892.
    cana.qTotGer = D10("12345680901.3702567892");
    for (int i = 0; i < 2; ++i) cana.deduc.Add() = {"DEDUCAO " + std::to_string(i), C("10.50")};
    cana.vFor = C("5000");
    // Two deductions of 10.50 make 21, and 5000 less 21 is the 4979 below.
    cana.vTotDed = C("21");
    cana.vLiqFor = C("4979");
}

}  // namespace

// Expects a fresh TNFe. The steps add to collections and never clear them, so a second call on the
// same object would leave four items and double the references, payments and volumes.
void PreencherNFeCompleta(TNFe& nfe) {
    PreencherIdentificacao(nfe);
    PreencherItem(nfe.Det.Add(), 1);
    PreencherItem(nfe.Det.Add(), 2);
    PreencherFechamento(nfe);
}

}  // namespace pdv::test
