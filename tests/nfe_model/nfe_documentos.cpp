/*
 * Builds whole NF-e and NFC-e models in memory and checks their XML with outside command line
 * tools, xmllint for the schemas and xmlsec1 for signatures. The Montar functions start from
 * PreencherNFCe or PreencherNFe and then change, extend or replace what those set. For a signed
 * document the path is: XML text into Assinar, the signed text into LerAssinatura, which brings
 * the digest back into the model, then Autorizar, which copies that digest into the protocol. The
 * schema folder is shared between calls, built at first use and kept until the program ends.
 */
#include "nfe_documentos.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fiscal_core/pcn_leitor.h"
#include "fiscal_core/viva_validador.h"
#include "nfe_w_apoio.h"
#include "platform/texto.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/support/test_support.h"

namespace pdv::test {

namespace {

// Takes decimal text rather than a double literal, so a value such as 0.4550 is not first rounded
// to binary floating point.
Currency C(const char* t) { return Currency::FromString(t); }

// xmlsec1 breaks long base64 values over several lines, while the model holds each as one unbroken
// string. Both CR and LF go, so AB, a line break and CD become ABCD; spaces and tabs stay.
std::string SemQuebras(std::string s) { return SubstituirTexto(SubstituirTexto(s, "\r", ""), "\n", ""); }

// Tells xmlsec1 that the Id attribute of infNFe is an XML ID. Without a DTD it can't know this,
// and the signature's reference to that Id would not resolve. The spaces at both ends separate the
// option from its neighbours where it is spliced into a command line.
const std::string kIdAttr = " --id-attr:Id infNFe ";

}  // namespace

const std::string& PastaSchemas() {
    // Static and declared before caminho, whose initialiser uses it, so the folder exists first
    // and lasts until the program ends. A plain local would be gone before the caller could use
    // the path.
    static TempDir pasta;
    // The lambda runs at the first call only, under the language's guarantee for local statics.
    // Later calls return the same string without assembling the schemas again.
    static const std::string caminho = [] {
        MontarPastaSchemas(pasta.path() / "SCHEMAS");
        return (pasta.path() / "SCHEMAS").string();
    }();
    return caminho;
}

// Changes into the schema folder so that arquivoSchema can be a bare file name. With --noout the
// document is not echoed, which leaves xmllint's messages in saida for the failure text.
void ConferirSchema(const std::string& xml, const std::string& arquivoSchema) {
    const std::filesystem::path schema = std::filesystem::path(PastaSchemas()) / arquivoSchema;
    // A missing schema ends this helper here with the path in the message, instead of showing up
    // as a puzzling xmllint error. ASSERT leaves only the helper; the calling test goes on unless
    // it checks for fatal failures.
    ASSERT_TRUE(std::filesystem::exists(schema)) << schema;
    std::string saida;
    int status = RodarSobreXml(
        xml, "cd '" + PastaSchemas() + "' && xmllint --noout --schema " + arquivoSchema, "", &saida);
    EXPECT_EQ(status, 0) << arquivoSchema << "\n" << saida;
}

// xmlsec1 fills in a signature template rather than creating one, so the text must already hold a
// Signature element with its algorithms and reference. The signed text is returned by value
// because the working folder belongs to this call.
std::string Assinar(const std::string& xml) {
    const std::string certs = TestCertsDir().string();
    TempDir dir;
    const std::string modelo = GravarXml(dir, "modelo.xml", xml);
    const std::string assinado = dir.str() + "/assinado.xml";
    // Key and certificate form one argument joined by a comma, so the quotes go round the pair.
    // Loading the certificate with the key is what lets xmlsec1 write it into X509Certificate.
    RunCommand("xmlsec1 --sign --privkey-pem '" + certs + "/company.key," + certs + "/company.crt'" +
               kIdAttr + "--output '" + assinado + "' '" + modelo + "' 2>&1");
    return ReadFile(assinado);
}

// The certificate carried inside the signature must chain to ca.crt, so a document signed under
// another CA fails even when its digest matches. EXPECT lets the test continue after a failure.
void ConferirAssinatura(const std::string& xml) {
    std::string saida;
    EXPECT_EQ(RodarSobreXml(
                  xml, "xmlsec1 --verify --trusted-pem '" + TestCertsDir().string() + "/ca.crt'" + kIdAttr,
                  "", &saida),
              0)
        << saida;
}

// Copies three values and leaves signature.URI alone. If no Signature is found, the ASSERT returns
// before the model is touched, so the earlier signature values remain.
void LerAssinatura(const std::string& assinado, TNFe& nfe) {
    TLeitor l;
    l.Arquivo = assinado;
    // Has to come before the rCampo calls: it selects the Signature group that they then read.
    ASSERT_FALSE(l.rExtrai(1, "Signature").empty()) << assinado;
    nfe.signature.DigestValue = SemQuebras(l.rCampo(TpcnTipoCampo::tcStr, "DigestValue").ComoTexto());
    nfe.signature.SignatureValue = SemQuebras(l.rCampo(TpcnTipoCampo::tcStr, "SignatureValue").ComoTexto());
    nfe.signature.X509Certificate = SemQuebras(l.rCampo(TpcnTipoCampo::tcStr, "X509Certificate").ComoTexto());
}

void PreencherQrCode(TNFe& nfe) {
    // Needs infNFe.ID to be set, since the key is the digits of that text. The parameter reads
    // key|2|2|1| and then forty letters A, the length of a SHA-1 value in hexadecimal, so the form
    // is complete without computing a hash.
    nfe.infNFeSupl.qrCode =
        "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/"
        "ConsultaQRCode.aspx?p=" +
        ExtrairDigitos(nfe.infNFe.ID) + "|2|2|1|" + std::string(40, 'A');
    nfe.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
}

// The complete NFC-e: anonymous consumer, Simples Nacional, cash with change
// and a card payment.
void MontarNFCeCompleta(TNFe& nfe) {
    // Must run first: the code below relies on a payment at pag[0] and adds its item after those
    // already there.
    PreencherNFCe(nfe);
    TDetCollectionItem& item2 = AdicionarItem(nfe);
    item2.Prod.xProd = "PAO DE QUEIJO KG";
    item2.Prod.cEAN = "7891000100103";
    item2.Prod.cEANTrib = "7891000100103";
    item2.Prod.NCM = "19059090";
    item2.Prod.CEST = "17.062.00";
    item2.Prod.indEscala = TpcnIndEscala::ieRelevante;
    item2.Prod.uCom = "KG";
    // 0.4550 kg at 29.90 gives 13.6045, which is rounded to the vProd of 13.60.
    item2.Prod.qCom = C("0.4550");
    item2.Prod.vUnCom = TDecimal10::FromString("29.9");
    item2.Prod.vProd = C("13.60");
    item2.Prod.uTrib = "KG";
    item2.Prod.qTrib = C("0.4550");
    item2.Prod.vUnTrib = TDecimal10::FromString("29.9");
    item2.Prod.vDesc = C("0.60");
    item2.Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn102;
    item2.Imposto.PIS.CST = TpcnCstPis::pis49;
    item2.Imposto.COFINS.CST = TpcnCstCofins::cof49;
    item2.Imposto.vTotTrib = C("2.35");
    item2.infAdProd = "Produto pesado na loja";
    // Totals are written by hand and must follow the items: 13.60 here plus 3.00 for the first
    // item gives 16.60, and less the 0.60 discount vNF is 16.00. Change an item and these lines
    // need the same change.
    nfe.Total.ICMSTot.vProd = C("16.60");
    nfe.Total.ICMSTot.vDesc = C("0.60");
    nfe.Total.ICMSTot.vNF = C("16.00");
    nfe.Total.ICMSTot.vTotTrib = C("2.35");
    nfe.pag[0].vPag = C("10.00");
    nfe.pag[0].indPag = TpcnIndicadorPagamento::ipVista;
    TpagCollectionItem& cartao = nfe.pag.Add();
    cartao.tPag = TpcnFormaPagamento::fpCartaoCredito;
    cartao.vPag = C("10.00");
    cartao.tpIntegra = TtpIntegra::tiPagNaoIntegrado;
    cartao.CNPJ = "12345678000195";
    cartao.tBand = TpcnBandeiraCartao::bcMasterCard;
    cartao.cAut = "A1B2C3";
    // Cash 10.00 plus card 10.00 is 20.00, which exceeds vNF of 16.00 by the 4.00 of change.
    nfe.pag.vTroco = C("4.00");
    nfe.InfAdic.infCpl = "Obrigado pela preferência";
}

// The complete NF-e: company recipient, carrier and volumes, invoice with
// instalments, a boleto payment and additional information.
void MontarNFeCompleta(TNFe& nfe) {
    PreencherNFe(nfe);
    // Relies on PreencherNFe having left at least one item; the values below are written over it.
    TDetCollectionItem& d = nfe.Det[0];
    d.Imposto.ICMS.CST = TpcnCSTIcms::cst00;
    d.Imposto.ICMS.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
    // All three taxes use the base of 3.00: 12% is 0.36, 1.65% is 0.0495 and rounds to 0.05, 7.6%
    // is 0.228 and rounds to 0.23. The same amounts are repeated in ICMSTot at the end.
    d.Imposto.ICMS.vBC = C("3.00");
    d.Imposto.ICMS.pICMS = C("12");
    d.Imposto.ICMS.vICMS = C("0.36");
    d.Imposto.PIS.CST = TpcnCstPis::pis01;
    d.Imposto.PIS.vBC = C("3.00");
    d.Imposto.PIS.pPIS = C("1.65");
    d.Imposto.PIS.vPIS = C("0.05");
    d.Imposto.COFINS.CST = TpcnCstCofins::cof01;
    d.Imposto.COFINS.vBC = C("3.00");
    d.Imposto.COFINS.pCOFINS = C("7.6");
    d.Imposto.COFINS.vCOFINS = C("0.23");
    nfe.Dest.indIEDest = TpcnindIEDest::inContribuinte;
    nfe.Dest.IE = "86.234.145";
    nfe.Dest.Email = "compras@cliente.example.com";

    TTransp& t = nfe.Transp;
    t.Transporta = {
        "04252011000110", "TRANSPORTES RAPIDOS LTDA", "ISENTO", "RUA DO PORTO 10", "SANTOS", "SP"};
    t.veicTransp = {"ABC1D23", "SP", "12345678"};
    TVolCollectionItem& vol = t.Vol.Add();
    vol.qVol = 3;
    vol.esp = "CAIXA";
    vol.marca = "EXEMPLO";
    vol.nVol = "1/3";
    vol.pesoL = C("12.5");
    vol.pesoB = C("13.25");
    vol.Lacres.Add().nLacre = "L0001";
    vol.Lacres.Add().nLacre = "L0002";

    nfe.Cobr.Fat = {"FAT-123", C("3.00"), C("0"), C("3.00")};
    // Two instalments of 1.50 add up to the invoice's 3.00. The index is also the month, so 001
    // falls due on 20 January 2027 and 002 on 20 February.
    for (int i = 1; i <= 2; ++i) {
        TDupCollectionItem& dup = nfe.Cobr.Dup.Add();
        dup.nDup = "00" + std::to_string(i);
        dup.dVenc = EncodeDate(2027, i, 20);
        dup.vDup = C("1.50");
    }
    nfe.pag[0].tPag = TpcnFormaPagamento::fpBoletoBancario;
    nfe.pag[0].indPag = TpcnIndicadorPagamento::ipPrazo;
    nfe.InfAdic.infAdFisco = "Documento emitido por empresa de teste";
    // The ampersand is deliberate test data: XML can't hold it bare, so the text has to be escaped
    // on writing and restored on reading.
    nfe.InfAdic.infCpl = "Pedido 4711 & entrega agendada";
    TobsContCollectionItem& oc = nfe.InfAdic.obsCont.Add();
    oc.xCampo = "Vendedor";
    oc.xTexto = "JOAO";
    TobsFiscoCollectionItem& of = nfe.InfAdic.obsFisco.Add();
    of.xCampo = "Regime";
    of.xTexto = "Normal";
    TprocRefCollectionItem& pr = nfe.InfAdic.procRef.Add();
    pr.nProc = "PROC-2026-1";
    pr.indProc = TpcnIndicadorProcesso::ipSEFAZ;
    nfe.Total.ICMSTot.vBC = C("3.00");
    nfe.Total.ICMSTot.vICMS = C("0.36");
    nfe.Total.ICMSTot.vPIS = C("0.05");
    nfe.Total.ICMSTot.vCOFINS = C("0.23");
}

// Items of the normal regime covering every ICMS group the layout has, both
// IPITrib forms and IPINT, II, each PIS and COFINS form with their ST groups,
// a service, the interstate and returned-tax groups and every product group.
void MontarCatalogoRegimeNormal(TNFe& nfe) {
    PreencherNFe(nfe);
    // Drops the items PreencherNFe made, so that item numbers below match positions in csts.
    nfe.Det.Clear();
    using enum TpcnCSTIcms;
    // The order is relied on further down, where items are picked by number: 1 is cst00, 2 is
    // cst10, 5 is cst40, 10 is cstPart10 and 11 is cstRep41. Add new entries at the end.
    const TpcnCSTIcms csts[] = {cst00, cst10, cst20, cst30,     cst40,   cst51,
                                cst60, cst70, cst90, cstPart10, cstRep41};
    for (TpcnCSTIcms cst : csts) {
        TDetCollectionItem& d = AdicionarItem(nfe);
        TICMS& c = d.Imposto.ICMS;
        c.CST = cst;
        c.orig = TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta;
        // The same values go into each item whatever its CST, so the CST decides which of them
        // matter. With a 40% margin the ST base is 140; 18% of it is 25.2, less the 18 of own ICMS
        // leaves vICMSST at 7.2.
        c.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
        c.vBC = C("100");
        c.pICMS = C("18");
        c.vICMS = C("18");
        c.pRedBC = C("10");
        c.modBCST = TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
        c.pMVAST = C("40");
        c.vBCST = C("140");
        c.pICMSST = C("18");
        c.vICMSST = C("7.2");
        c.vICMSDeson = C("1.5");
        c.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiOutros;
        c.vICMSOp = C("18");
        c.pDif = C("100");
        c.vICMSDif = C("18");
        c.vBCSTRet = C("10");
        c.pST = C("18");
        c.vICMSSTRet = C("1.8");
        c.vBCSTDest = C("10");
        c.vICMSSTDest = C("1.2");
        c.pRedBCEfet = C("5");
        c.vBCEfet = C("95");
        c.pICMSEfet = C("18");
        c.vICMSEfet = C("17.1");
        // The FCP values go to each CST but cstPart10, which instead gets pBCOp and UFST below.
        // FCP for ST follows the same sum as vICMSST: 2% of 140 is 2.8, less 2 leaves 0.8.
        if (cst != cstPart10) {
            c.vBCFCP = C("100");
            c.pFCP = C("2");
            c.vFCP = C("2");
            c.vBCFCPST = C("140");
            c.pFCPST = C("2");
            c.vFCPST = C("0.8");
            c.vBCFCPSTRet = C("10");
            c.pFCPSTRet = C("2");
            c.vFCPSTRet = C("0.2");
        }
        if (cst == cstPart10) {
            c.pBCOp = C("100");
            c.UFST = "RJ";
        }
    }
    // Numbers items from 1, as the layout does, while Det counts from 0. Valid numbers here are 1
    // to 11 until the service is added.
    auto item = [&](int n) -> TDetCollectionItem& { return nfe.Det[n - 1]; };

    // IPI: percentage, unit and not taxed; PIS/COFINS in each form.
    TIPI& ipi1 = item(1).Imposto.IPI;
    ipi1.CST = TpcnCstIpi::ipi50;
    ipi1.vBC = C("100");
    ipi1.pIPI = C("10");
    ipi1.vIPI = C("10");
    TIPI& ipi2 = item(2).Imposto.IPI;
    ipi2.CST = TpcnCstIpi::ipi00;
    ipi2.cEnq = "101";
    ipi2.qUnid = C("10");
    ipi2.vUnid = C("0.5");
    ipi2.vIPI = C("5");
    item(3).Imposto.IPI.CST = TpcnCstIpi::ipi52;
    // Sets the PIS and COFINS of item n together. quantidade chooses between quantity with a rate
    // per unit and base with a percentage; only the chosen pair is written, so the other keeps
    // what AdicionarItem left.
    auto pis = [&](int n, TpcnCstPis cst, TpcnCstCofins cof, bool quantidade) {
        TImposto& im = item(n).Imposto;
        im.PIS.CST = cst;
        im.COFINS.CST = cof;
        if (quantidade) {
            im.PIS.qBCProd = im.COFINS.qBCProd = C("10");
            im.PIS.vAliqProd = im.COFINS.vAliqProd = C("0.5");
        } else {
            im.PIS.vBC = im.COFINS.vBC = C("100");
            im.PIS.pPIS = C("1.65");
            im.COFINS.pCOFINS = C("7.6");
        }
        im.PIS.vPIS = C("1.65");
        im.COFINS.vCOFINS = C("7.60");
    };
    pis(1, TpcnCstPis::pis01, TpcnCstCofins::cof02, false);
    pis(2, TpcnCstPis::pis03, TpcnCstCofins::cof03, true);
    pis(3, TpcnCstPis::pis07, TpcnCstCofins::cof06, false);
    pis(4, TpcnCstPis::pis99, TpcnCstCofins::cof49, true);
    pis(5, TpcnCstPis::pis49, TpcnCstCofins::cof99, false);
    TImposto& st = item(4).Imposto;
    st.PISST.vBc = C("100");
    st.PISST.pPis = C("1.65");
    st.PISST.vPIS = C("1.65");
    st.COFINSST.vBC = C("100");
    st.COFINSST.pCOFINS = C("7.6");
    st.COFINSST.vCOFINS = C("7.60");

    // Import with DI and II on an import CFOP.
    TProd& imp = item(5).Prod;
    imp.DefinirCFOP("3102");
    TDICollectionItem& di = imp.DI.Add();
    di.nDi = "261234567890";
    di.dDi = EncodeDate(2026, 12, 1);
    di.xLocDesemb = "PORTO DE SANTOS";
    di.UFDesemb = "SP";
    di.dDesemb = EncodeDate(2026, 12, 5);
    di.tpViaTransp = TpcnTipoViaTransp::tvMaritima;
    di.vAFRMM = C("25");
    di.tpIntermedio = TpcnTipoIntermedio::tiContaPropria;
    di.cExportador = "EXP001";
    TAdiCollectionItem& adi = di.adi.Add();
    adi.nAdicao = 1;
    adi.nSeqAdi = 1;
    adi.cFabricante = "FAB01";
    adi.vDescDI = C("1");
    item(5).Imposto.II = {C("100"), C("10"), C("12"), C("1")};

    // Export, batches and the product groups of the layout's choice.
    TdetExportCollectionItem& ex = item(6).Prod.detExport.Add();
    ex.nDraw = "26000001" + CalcularDigitoMod11("26000001");
    ex.nRE = "261234567001";
    ex.chNFe = "35261211222333000181550010000000011000000015";
    // Replaces the last of the literal's 44 digits with the check digit computed from the first
    // 43, so the front part can be edited without working out the digit by hand.
    ex.chNFe = ex.chNFe.substr(0, 43) + CalcularDigitoMod11(ex.chNFe.substr(0, 43));
    ex.qExport = C("2");
    TrastroCollectionItem& ra = item(7).Prod.rastro.Add();
    ra.nLote = "LOTE1";
    ra.qLote = C("2");
    ra.dFab = EncodeDate(2026, 1, 10);
    ra.dVal = EncodeDate(2027, 1, 10);
    ra.cAgreg = "12345";
    // The schema allows only one of veicProd, med, arma and comb in a product, so they are spread
    // over items 6, 7, 8 and 9.
    TveicProd& v = item(6).Prod.veicProd;
    // Filled by position: the values must stay in the order in which TveicProd declares its
    // members, since many neighbours share a type and a swap would still compile.
    v = {TpcnTipoOperacao::toVendaConcessionaria,
         "9BWZZZ377VT004251",
         "0001",
         "BRANCO",
         "150",
         "1600",
         "1100",
         "1200",
         "SERIE1",
         "02",
         "MOTOR123",
         "1.5000000",
         "2500",
         2026,
         2026,
         "S",
         6,
         1,
         "N",
         TpcnCondicaoVeiculo::cvAcabado,
         "123456",
         "01",
         5,
         0};
    TmedCollectionItem& med = item(7).Prod.med.Add();
    med.cProdANVISA = "1234567890123";
    med.nLote = "L2026";
    med.qLote = C("10");
    med.dFab = EncodeDate(2026, 1, 1);
    med.dVal = EncodeDate(2028, 1, 1);
    med.vPMC = C("49.90");
    TarmaCollectionItem& arma = item(8).Prod.arma.Add();
    arma.tpArma = TpcnTipoArma::taUsoPermitido;
    arma.nSerie = "ARM123";
    arma.nCano = "CANO123";
    arma.descr = "PISTOLA CALIBRE 380";
    TComb& comb = item(9).Prod.comb;
    comb.cProdANP = 320102001;
    comb.descANP = "GASOLINA C COMUM";
    comb.UFcons = "SP";
    // 100 units at 0.1 give the CIDE amount of 10.
    comb.CIDE = {C("100"), C("0.1"), C("10")};
    comb.encerrante = {1, 2, 3, C("1000"), C("1040.5")};

    // A service item, the interstate sharing and a return.
    TDetCollectionItem& serv = AdicionarItem(nfe);
    serv.Prod.xProd = "SERVICO DE INSTALACAO";
    serv.Prod.NCM = "00";
    serv.Prod.DefinirCFOP("5933");
    TISSQN& iss = serv.Imposto.ISSQN;
    iss.vBC = C("100");
    iss.vAliq = C("5");
    iss.vISSQN = C("5");
    iss.cMunFG = 3550308;
    iss.cListServ = "14.01";
    iss.indISS = TpcnindISS::iiExigivel;
    iss.indIncentivo = TpcnindIncentivo::iiNao;
    TICMSUFDest& u = item(1).Imposto.ICMSUFDest;
    // The difference between 18% and 12% is 6% of 100, so 6, and 2% of FCP gives 2. The whole
    // difference, 100%, goes to the destination state, which leaves 0 for the origin.
    u = {C("100"), C("100"), C("2"), C("18"), C("12"), C("100"), C("2"), C("6"), C("0")};
    item(2).pDevol = C("50");
    item(2).vIPIDevol = C("2.5");
    nfe.Total.ISSQNtot.vServ = C("100");
    nfe.Total.ISSQNtot.vISS = C("5");
    nfe.Total.ISSQNtot.dCompet = EncodeDate(2026, 12, 21);
    nfe.Total.ISSQNtot.cRegTrib = TpcnRegTribISSQN::RTISSNenhum;
    // Layout 3.10 knows no "SEM GTIN".
    for (TDetCollectionItem& d : nfe.Det) d.Prod.cEAN = d.Prod.cEANTrib = "7891000100103";
}

// Items of the Simples Nacional with every ICMSSN group.
void MontarCatalogoSimples(TNFe& nfe) {
    PreencherNFe(nfe);
    // Overrides the regime PreencherNFe set, because CSOSN codes belong to issuers under the
    // Simples Nacional.
    nfe.Emit.CRT = TpcnCRT::crtSimplesNacional;
    nfe.Det.Clear();
    using enum TpcnCSOSNIcms;
    for (TpcnCSOSNIcms csosn : {csosn101, csosn102, csosn201, csosn202, csosn500, csosn900}) {
        // Each item gets one CSOSN and otherwise equal values, so the items differ only in the
        // group their code calls for.
        TICMS& c = AdicionarItem(nfe).Imposto.ICMS;
        c.CSOSN = csosn;
        c.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
        c.vBC = C("100");
        c.pICMS = C("18");
        c.vICMS = C("18");
        c.modBCST = TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
        c.vBCST = C("140");
        c.pICMSST = C("18");
        c.vICMSST = C("7.2");
        c.vBCFCPST = C("140");
        c.pFCPST = C("2");
        c.vFCPST = C("0.8");
        // The credit is 2.5% of the base of 100, hence the same figure in both fields.
        c.pCredSN = C("2.5");
        c.vCredICMSSN = C("2.5");
        c.vBCSTRet = C("10");
        c.pST = C("18");
        c.vICMSSTRet = C("1.8");
    }
}

// Call it after LerAssinatura and once infNFe.ID is final: key and digest are copied at this
// moment, and later changes to the model don't reach the protocol.
void Autorizar(TNFe& nfe) {
    TProcNFe& p = nfe.procNFe;
    p.tpAmb = nfe.Ide.tpAmb;
    p.verAplic = "SP_NFE_PL009_V4";
    // The digits alone are kept, so the NFe prefix of the Id drops out and the 44 digits of the
    // key remain.
    p.chNFe = ExtrairDigitos(nfe.infNFe.ID);
    p.dhRecbto = EncodeDateTime(2026, 12, 21, 10, 30, 20);
    p.nProt = "135260000012345";
    p.digVal = nfe.signature.DigestValue;
    p.cStat = 100;
    p.xMotivo = "Autorizado o uso da NF-e";
}

}  // namespace pdv::test
