/*
 * Fills CF-e models with fixed sales and loads the data files that tests compare against. Both
 * fill functions start with Clear, so a reused model keeps nothing the test did not ask for, and
 * then write into the references that Add returns. Each collection entry is completed before the
 * next Add on the same collection, so no reference is used after its collection has grown. Amounts
 * are typed literals with no arithmetic behind them, so a change to an item has to be carried into
 * the totals and payments by hand. LerGabarito builds on LerDados, which resolves names against
 * the test data folder.
 */
#include "cfe_fixture.h"

#include "platform/texto.h"
#include "tests/support/test_support.h"

namespace pdv::test {

// Sets what the application supplies and leaves the key, the emission date, vProd, vItem and vCFe
// as Clear leaves them. The item comes to 2 x 2.675 = 5.35, so the cash payment of 10 covers it.
void PreencherVendaSimples(pcnCFe::TCFe& cfe) {
    cfe.Clear();
    cfe.infCFe.versaoDadosEnt = 0.07;
    cfe.ide.CNPJ = kCNPJSoftwareHouse;
    cfe.ide.signAC = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
    cfe.ide.numeroCaixa = 1;
    cfe.Emit.CNPJ = kCNPJEmitente;
    cfe.Emit.IE = "111.111.111.111";
    cfe.Emit.cRegTrib = TpcnRegTrib::RTSimplesNacional;
    cfe.Emit.indRatISSQN = TpcnindRatISSQN::irNao;

    pcnCFe::TDetCollectionItem& item = cfe.Det.Add();
    item.nItem = 1;
    item.Prod.cProd = "0001";
    item.Prod.cEAN = "7891234567895";
    item.Prod.xProd = "Água mineral 500ml";
    item.Prod.NCM = "22021000";
    item.Prod.CFOP = "5.102";
    item.Prod.uCom = "UN";
    item.Prod.qCom = Currency(2);
    // The price is given as text so that it never passes through a double, which cannot hold 2.675
    // exactly.
    item.Prod.vUnCom = TDecimal10::FromString("2.675");
    item.Imposto.vItem12741 = Currency::FromString("1.23");
    item.Imposto.ICMS.orig = TpcnOrigemMercadoria::oeNacional;
    item.Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn102;
    item.Imposto.PIS.CST = TpcnCstPis::pis49;
    item.Imposto.COFINS.CST = TpcnCstCofins::cof49;

    // With a single item, the total repeats that item's vItem12741; the two must change together.
    cfe.Total.vCFeLei12741 = Currency::FromString("1.23");
    pcnCFe::TMPCollectionItem& mp = cfe.Pagto.Add();
    mp.cMP = TpcnCodigoMP::mpDinheiro;
    mp.vMP = Currency(10);
}

// The three items differ in how they are taxed, so that between them they reach the ICMS, PIS,
// PISST, COFINS, COFINSST and ISSQN groups. Removing one takes its groups out of the document.
void PreencherCFeCompleto(pcnCFe::TCFe& cfe) {
    cfe.Clear();
    cfe.infCFe.versao = 0.07;
    cfe.infCFe.versaoDadosEnt = 0.07;
    cfe.infCFe.versaoSB = 10000;
    // The ID holds the "CFe" prefix followed by the 44 digits. The key opens with 35, 1508, the
    // emitter's CNPJ and 59, in step with cUF, the month of dEmi, Emit.CNPJ and modelo.
    cfe.infCFe.ID = std::string("CFe") + kChaveCFe;

    pcnCFe::Tide& ide = cfe.ide;
    ide.cUF = 35;
    ide.cNF = 123456;
    ide.modelo = 59;
    ide.nserieSAT = 123;
    ide.nCFe = 123;
    ide.SetdEmi(EncodeDate(2015, 8, 20));
    // Minute 5 and second 9 have one digit each, so a writer that failed to pad them with zeros
    // would be noticed.
    ide.SethEmi(EncodeTime(14, 5, 9));
    ide.cDV = 1;
    ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
    ide.CNPJ = kCNPJSoftwareHouse;
    ide.signAC = "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT";
    ide.assinaturaQRCODE = std::string(344, 'Q');
    ide.numeroCaixa = 12;

    pcnCFe::TEmit& emit = cfe.Emit;
    emit.CNPJ = kCNPJEmitente;
    emit.xNome = "Mercado Bom Preço Ltda";
    emit.xFant = "Bom Preço";
    emit.EnderEmit.xLgr = "Rua das Flores";
    emit.EnderEmit.nro = "7";
    emit.EnderEmit.xCpl = "Loja 2";
    emit.EnderEmit.xBairro = "Centro";
    emit.EnderEmit.xMun = "São Paulo";
    // CEP is a number, so the leading zero of 01001000 is not held in the model.
    emit.EnderEmit.CEP = 1001000;
    emit.IE = "111111111111";
    emit.IM = "12345";
    emit.cRegTrib = TpcnRegTrib::RTRegimeNormal;
    emit.cRegTribISSQN = TpcnRegTribISSQN::RTISSMEEPP;
    emit.indRatISSQN = TpcnindRatISSQN::irSim;

    cfe.Dest.CNPJCPF = kCPFConsumidor;
    cfe.Dest.xNome = "José da Silva";

    cfe.Entrega.xLgr = "Avenida Brasil";
    cfe.Entrega.nro = "A7";
    cfe.Entrega.xBairro = "Jardins";
    cfe.Entrega.xMun = "São Paulo";
    cfe.Entrega.UF = "SP";

    pcnCFe::TDetCollectionItem& a = cfe.Det.Add();
    a.nItem = 1;
    a.Prod.cProd = "0001";
    a.Prod.cEAN = "7891234567895";
    a.Prod.xProd = "Arroz tipo 1 5kg";
    a.Prod.NCM = "10063021";
    a.Prod.CFOP = "5102";
    a.Prod.uCom = "PC";
    a.Prod.qCom = Currency(2);
    a.Prod.vUnCom = TDecimal10::FromString("12.5");
    a.Prod.vProd = Currency(25);
    a.Prod.vDesc = Currency::FromString("1.5");
    // 2 x 12.5 = 25 in vProd, less vDesc 1.5, gives 23.5. The 0.5 of vRatDesc is not taken off
    // here.
    a.Prod.vItem = Currency::FromString("23.5");
    a.Prod.vRatDesc = Currency::FromString("0.5");
    pcnCFe::TobsFiscoDetCollectionItem& od = a.Prod.obsFiscoDet.Add();
    od.xCampoDet = "Cod.Prod.ANP";
    od.xTextoDet = "123";
    a.Imposto.vItem12741 = Currency::FromString("3.1");
    a.Imposto.ICMS.orig = TpcnOrigemMercadoria::oeNacional;
    a.Imposto.ICMS.CST = TpcnCSTIcms::cst00;
    a.Imposto.ICMS.pICMS = Currency(18);
    // 18 percent of 23.5 is exactly 4.23.
    a.Imposto.ICMS.vICMS = Currency::FromString("4.23");
    a.Imposto.PIS.CST = TpcnCstPis::pis01;
    a.Imposto.PIS.vBC = Currency::FromString("23.5");
    // Unlike pICMS, which holds a percentage, this rate is a fraction: 23.5 x 0.0165 = 0.38775,
    // rounded to 0.39. COFINS below works alike: 23.5 x 0.076 = 1.786, rounded to 1.79.
    a.Imposto.PIS.pPIS = Currency::FromString("0.0165");
    a.Imposto.PIS.vPIS = Currency::FromString("0.39");
    a.Imposto.COFINS.CST = TpcnCstCofins::cof01;
    a.Imposto.COFINS.vBC = Currency::FromString("23.5");
    a.Imposto.COFINS.pCOFINS = Currency::FromString("0.076");
    a.Imposto.COFINS.vCOFINS = Currency::FromString("1.79");
    a.infAdProd = "Lote 42";

    pcnCFe::TDetCollectionItem& b = cfe.Det.Add();
    b.nItem = 2;
    b.Prod.cProd = "0002";
    b.Prod.xProd = "Gasolina comum";
    b.Prod.EhCombustivel = true;
    b.Prod.NCM = "27101259";
    b.Prod.CFOP = "5656";
    b.Prod.uCom = "L";
    b.Prod.qCom = Currency::FromString("10.5");
    b.Prod.vUnCom = TDecimal10::FromString("4.1995");
    // 10.5 x 4.1995 = 44.09475, kept as 44.09. There is no discount, so vItem is the same.
    b.Prod.vProd = Currency::FromString("44.09");
    b.Prod.vItem = Currency::FromString("44.09");
    b.Imposto.ICMS.orig = TpcnOrigemMercadoria::oeNacional;
    b.Imposto.ICMS.CST = TpcnCSTIcms::cst60;
    b.Imposto.PIS.CST = TpcnCstPis::pis04;
    // PISST is given by value, 44.09 x 0.0165 = 0.727 or 0.73, and COFINSST by quantity, 10.5 x
    // 0.1 = 1.05, so both forms of the calculation are present.
    b.Imposto.PISST.vBc = Currency::FromString("44.09");
    b.Imposto.PISST.pPis = Currency::FromString("0.0165");
    b.Imposto.PISST.vPIS = Currency::FromString("0.73");
    b.Imposto.COFINS.CST = TpcnCstCofins::cof04;
    b.Imposto.COFINSST.qBCProd = Currency::FromString("10.5");
    b.Imposto.COFINSST.vAliqProd = Currency::FromString("0.1");
    b.Imposto.COFINSST.vCOFINS = Currency::FromString("1.05");

    pcnCFe::TDetCollectionItem& c = cfe.Det.Add();
    c.nItem = 3;
    c.Prod.cProd = "S01";
    c.Prod.xProd = "Entrega";
    c.Prod.CFOP = "5933";
    c.Prod.uCom = "UN";
    c.Prod.qCom = Currency(1);
    c.Prod.vUnCom = TDecimal10(5);
    c.Prod.vProd = Currency(5);
    c.Prod.vItem = Currency(5);
    c.Imposto.ISSQN.vDeducISSQN = Currency();
    // The deduction is zero, so the base is the whole price. vAliq is a percentage: 5 percent of 5
    // is 0.25.
    c.Imposto.ISSQN.vBC = Currency(5);
    c.Imposto.ISSQN.vAliq = Currency(5);
    c.Imposto.ISSQN.vISSQN = Currency::FromString("0.25");
    c.Imposto.ISSQN.cMunFG = 3550308;
    c.Imposto.ISSQN.cListServ = "16.01";
    c.Imposto.ISSQN.cNatOp = 1;
    c.Imposto.ISSQN.indIncFisc = TpcnindIncentivo::iiNao;
    c.Imposto.PIS.CST = TpcnCstPis::pis99;
    c.Imposto.PIS.qBCProd = Currency(1);
    c.Imposto.PIS.vAliqProd = Currency::FromString("0.5");
    c.Imposto.PIS.vPIS = Currency::FromString("0.5");
    c.Imposto.COFINS.CST = TpcnCstCofins::cof49;

    pcnCFe::TTotal& t = cfe.Total;
    t.ICMSTot.vICMS = Currency::FromString("4.23");
    // Goods alone: 25 + 44.09 = 69.09. The service's 5 goes to ISSQNtot.vBC and its PIS of 0.5 to
    // ISSQNtot.vPIS, not to this group.
    t.ICMSTot.vProd = Currency::FromString("69.09");
    t.ICMSTot.vDesc = Currency::FromString("1.5");
    t.ICMSTot.vPIS = Currency::FromString("0.39");
    t.ICMSTot.vCOFINS = Currency::FromString("1.79");
    t.ICMSTot.vPISST = Currency::FromString("0.73");
    t.ICMSTot.vCOFINSST = Currency::FromString("1.05");
    t.vCFe = Currency::FromString("71.59");
    t.ISSQNtot.vBC = Currency(5);
    t.ISSQNtot.vISS = Currency::FromString("0.25");
    t.ISSQNtot.vPIS = Currency::FromString("0.5");
    t.DescAcrEntr.vDescSubtot = Currency::FromString("0.5");
    t.vCFeLei12741 = Currency::FromString("3.1");

    pcnCFe::TMPCollectionItem& dinheiro = cfe.Pagto.Add();
    dinheiro.cMP = TpcnCodigoMP::mpDinheiro;
    dinheiro.vMP = Currency(50);
    pcnCFe::TMPCollectionItem& cartao = cfe.Pagto.Add();
    cartao.cMP = TpcnCodigoMP::mpCartaodeCredito;
    cartao.vMP = Currency(30);
    cartao.cAdmC = 4;
    // Change is the payments less vCFe: 50 + 30 - 71.59 = 8.41.
    cfe.Pagto.vTroco = Currency::FromString("8.41");

    // The doubled blank here and the blanks around xCampo below belong to the values; tidying them
    // would drop the whitespace cases from this sale.
    cfe.InfAdic.infCpl = "Volte  sempre";
    pcnCFe::TobsFiscoCollectionItem& of = cfe.InfAdic.obsFisco.Add();
    of.xCampo = " xCampo1 ";
    of.xTexto = "Texto do fisco";
}

// PDV_SAT_TEST_DATA has to be defined as the folder's path when this is compiled; nome is relative
// to it.
std::string LerDados(const std::string& nome) {
    return ReadFile(std::string(PDV_SAT_TEST_DATA) + "/" + nome);
}

// Lines are trimmed on the left and joined with nothing between them, so "<a>" followed by an
// indented "<b>x</b>" becomes "<a><b>x</b>". A text value that must keep blanks at its start
// cannot begin a line of the data file.
std::string LerGabarito(const std::string& nome) {
    std::string r;
    for (const std::string& linha : DividirLinhas(LerDados(nome))) r += TrimEsquerda(linha);
    return r;
}

}  // namespace pdv::test
