/*
 * Checks two layers of the TXT output: the per-version templates that LayoutTXTDaVersao returns,
 * and the records TNFeW writes beside the XML from a filled TNFe. The template test cuts single
 * lines out of a layout with Registro and compares them with lines that Modelo builds from field
 * names. The record tests call TXT, which runs the writer once, and compare its result with text
 * joined by Linhas. They range from whole documents typed out here to digests of a 990-item one,
 * and end with the two conditions for getting any TXT.
 */
#include "nfe_model/layout_txt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "nfe_model/pcn_nfe_w.h"
#include "platform/codificacao.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tests/nfe_model/nfe_w_apoio.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

const std::string kTrema = "\xC2\xA8";  // the placeholder mark

// The template line of a record, without its key: "N08|ORIG¨|CST¨...".
std::string Registro(const std::string& versao, const std::string& chave, const std::string& registro) {
    for (const auto& l : DividirLinhas(LayoutTXTDaVersao(versao))) {
        const auto fim = l.find('>');
        // The key is compared with both brackets, so B doesn't match a line of B01. In a line
        // without '>', npos + 1 wraps to 0 and the empty prefix matches no key. For `<B>     NOTA
        // FISCAL|1`, fim is 2 and the rest is trimmed to `NOTA FISCAL|1`.
        if (l.substr(0, fim + 1) != "<" + MaiusculasAscii(chave) + ">") continue;
        const std::string resto = Trim(l.substr(fim + 1));
        // One key can hold several records, as B01 holds A and B, so the name must match too. A
        // record without fields has no bar, and its whole text is the name.
        if (resto.substr(0, resto.find('|')) == MaiusculasAscii(registro)) return resto;
    }
    return "(nenhuma)";
}

// "N08|ORIG¨|CST¨" from "N08" and "Orig,CST".
std::string Modelo(const std::string& registro, const std::string& campos) {
    std::string s = MaiusculasAscii(registro);
    if (!campos.empty())
        for (const auto& c : DividirTexto(campos, ",")) s += "|" + MaiusculasAscii(c) + kTrema;
    return s;
}

TEST(LayoutTXTTabelas, VersionsDifferAsTheLayoutsDo) {
    struct Caso {
        // The key in angle brackets and the record's own name can differ: X33 is under X26 in 4.00
        // and under X33 in 2.00. The letter case in `campos` doesn't matter, because Modelo
        // upper-cases it.
        const char *versao, *chave, *registro, *campos;
    } casos[] = {
        {"4.00", "B01", "B",
         "cUF,cNF,NatOp,mod,serie,nNF,dhEmi,dhSaiEnt,tpNF,idDest,cMunFG,tpImp,tpEmis,CDV,tpAmb,finNFe,"
         "indFinal,indPres,procEmi,verProc,dhCont,xJust"},
        {"3.10", "B01", "B",
         "cUF,cNF,NatOp,indPag,mod,serie,nNF,dhEmi,dhSaiEnt,tpNF,idDest,cMunFG,tpImp,tpEmis,CDV,tpAmb,finNFe,"
         "indFinal,indPres,procEmi,verProc,dhCont,xJust"},
        {"2.00", "B01", "B",
         "cUF,cNF,NatOp,indPag,mod,serie,nNF,dEmi,dSaiEnt,hSaiEnt,tpNF,cMunFG,TpImp,TpEmis,CDV,TpAmb,FinNFe,"
         "ProcEmi,VerProc,dhCont,xJust"},
        {"1.10", "B01", "B",
         "cUF,cNF,NatOp,indPag,mod,serie,nNF,dEmi,dSaiEnt,tpNF,cMunFG,TpImp,TpEmis,CDV,TpAmb,FinNFe,ProcEmi,"
         "VerProc"},
        {"4.00", "I01", "I",
         "CProd,CEAN,XProd,NCM,CEST,indEscala,CNPJFab,cBenef,EXTIPI,CFOP,UCom,QCom,VUnCom,VProd,CEANTrib,"
         "UTrib,QTrib,VUnTrib,VFrete,VSeg,VDesc,VOutro,indTot,xPed,nItemPed,nFCI"},
        {"3.10", "I01", "I",
         "CProd,CEAN,XProd,NCM,EXTIPI,CFOP,UCom,QCom,VUnCom,VProd,CEANTrib,UTrib,QTrib,VUnTrib,VFrete,VSeg,"
         "VDesc,VOutro,indTot,xPed,nItemPed,nFCI"},
        {"1.10", "I01", "I",
         "CProd,CEAN,XProd,NCM,EXTIPI,Genero,CFOP,UCom,QCom,VUnCom,VProd,CEANTrib,UTrib,QTrib,VUnTrib,VFrete,"
         "VSeg,VDesc"},
        {"4.00", "K01", "K", "cProdANVISA,vPMC"},
        {"3.10", "K01", "K", "NLote,QLote,DFab,DVal,VPMC"},
        {"4.00", "LA", "LA", "cProdANP,descANP,pGLP,pGNn,pGNi,vPart,CODIF,qTemp,UFCons"},
        {"3.10", "LA", "LA", "CProdANP,PpMixGN,CODIF,QTemp,UFCons"},
        {"4.00", "N08", "N08",
         "Orig,CST,VBCSTRet,pST,VICMSSTRet,vICMSSTRet,vBCFCPSTRet,pFCPSTRet,vFCPSTRet,pRedBCEfet,vBCEfet,"
         "pICMSEfet,vICMSEfet"},
        {"3.10", "N08", "N08", "Orig,CST,VBCSTRet,VICMSSTRet"},
        {"1.10", "N08", "N08", "Orig,CST,VBCST,VICMSST"},
        {"3.10", "N03", "N03",
         "Orig,CST,ModBC,VBC,PICMS,VICMS,ModBCST,PMVAST,PRedBCST,VBCST,PICMSST,VICMSST"},
        {"2.00", "N10h", "N10h",
         "Orig,CSOSN,modBC,vBC,pRedBC,pICMS,vICMS,modBCST,pMVAST,pRedBCST,vBCST,pICMSST,vICMSST,pCredSN,"
         "vCredICMSSN"},
        {"3.10", "W02", "W02",
         "vBC,vICMS,vICMSDeson,vBCST,vST,vProd,vFrete,vSeg,vDesc,vII,vIPI,vPIS,vCOFINS,vOutro,vNF,vTotTrib"},
        {"3.10", "W04c", "W04c", "vFCPUFDest"},
        {"2.00", "W02", "W02",
         "VBC,VICMS,VBCST,VST,VProd,VFrete,VSeg,VDesc,VII,VIPI,VPIS,VCOFINS,VOutro,VNF,VTotTrib"},
        {"2.00", "B12a", "B13", "refNFe"},
        {"2.00", "B20j", "B20j", "mod,nECF,nCOO"},
        {"2.00", "L109", "L109", "VBCICMS,VICMS,VBCICMSST,VICMSST"},
        {"2.00", "X33", "X33", "NLacre"},
        {"4.00", "X26", "X33", "NLacre"},
        {"2.00", "ZA01", "ZA", "UFEmbarq,XLocEmbarq"},
        {"1.10", "C01", "C", "XNome,XFant,IE,IEST,IM,CNAE"},
        {"1.10", "F01", "F", "CNPJ,XLgr,Nro,XCpl,XBairro,CMun,XMun,UF"},
        {"1.10", "G01", "G", "CNPJ,XLgr,Nro,XCpl,XBairro,CMun,XMun,UF"},
        {"1.10", "U01", "U", "VBC,VAliq,VISSQN,CMunFG,CListServ"},
        {"4.00", "ZC", "ZB", "Safra,Ref,QTotMes,QTotAnt,QTotGer,VFor,VTotDed,VLiqFor"},
        {"4.00", "N01", "N", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.versao) + " " + c.chave + " " + c.registro);
        EXPECT_EQ(Registro(c.versao, c.chave, c.registro), Modelo(c.registro, c.campos));
    }

    // Lines a version does not have.
    struct Ausente {
        // Absent under that key, not always absent from the version: 4.00 keeps NOTA FISCAL under
        // B, and 2.00 keeps X33 under its own key.
        const char *versao, *chave, *registro;
    } ausentes[] = {
        {"3.10", "I80", "I80"},   {"3.10", "LA11", "LA11"},       {"3.10", "YA09", "YA09"},
        {"2.00", "E01", "E03a"},  {"2.00", "G01", "GA02"},        {"2.00", "NA", "NA"},
        {"2.00", "YA", "YA"},     {"2.00", "X26", "X33"},         {"2.00", "ZC", "ZB"},
        {"1.10", "B20a", "B20a"}, {"1.10", "F01", "F02"},         {"1.10", "N10c", "N10c"},
        {"1.10", "Z07", "Z07"},   {"4.00", "B01", "NOTA FISCAL"},
    };
    for (const auto& a : ausentes)
        EXPECT_EQ(Registro(a.versao, a.chave, a.registro), "(nenhuma)") << a.versao << " " << a.registro;

    // The fixed lines; the diaeresis survives the upper-casing.
    EXPECT_EQ(Registro("4.00", "B", "NOTA FISCAL"), "NOTA FISCAL|1");
    EXPECT_EQ(Registro("2.00", "B01", "NOTA FISCAL"), "NOTA FISCAL|1");
    EXPECT_EQ(Registro("4.00", "B01", "A"), "A|4.00|^ID^");
    EXPECT_EQ(Registro("1.10", "B01", "A"), "A|1.10|^ID^");
    const std::string t400 = LayoutTXTDaVersao("4.00");
    EXPECT_EQ(t400.back(), '\n');
    EXPECT_EQ(DividirLinhas(t400).size(), 118u);
    EXPECT_EQ(DividirLinhas(t400).front(), "<B>     NOTA FISCAL|1");
    // Registro upper-cases only what it looks for, not the template, so it depends on the template
    // having no lower-case ASCII letters.
    EXPECT_EQ(MaiusculasAscii(t400), t400);

    // Only the exact text of a version selects a template: 4.0 and 4 aren't read as 4.00, and an
    // unknown version gives an empty text, not an exception.
    for (const char* v : {"4.01", "", "4.0", "4"}) EXPECT_EQ(LayoutTXTDaVersao(v), "") << v;
}

// Writes the document once and returns the TXT. The XML of the same run is copied to `xml` when
// given, since the writer that holds both is gone after the return.
std::string TXT(TNFe& nfe, bool ligado = true, std::string* xml = nullptr) {
    TNFeW w(nfe);
    w.Opcoes.GerarTXTSimultaneamente = ligado;
    w.GerarXml();
    if (xml) *xml = w.Gerador.ArquivoFormatoXML;
    return w.Gerador.ArquivoFormatoTXT;
}

// Ends every line with CRLF, the last included, so a search for several lines succeeds only if
// they are adjacent and in that order.
std::string Linhas(std::initializer_list<std::string> l) {
    std::string r;
    for (const auto& s : l) r += s + "\r\n";
    return r;
}

class LayoutTXTRegistros : public ::testing::Test {
  protected:
    test::FusoPCN fuso;
};

TEST_F(LayoutTXTRegistros, NFCeOfLayout400) {
    TNFe nfe;
    test::PreencherNFCe(nfe);
    // The whole text is compared, so an extra record, a missing one or a changed order fails.
    // Empty fields keep their bars: in B, dhSaiEnt is blank between dhEmi and tpNF, which shows as
    // two bars in a row.
    EXPECT_EQ(TXT(nfe),
              Linhas({
                  "A|4.00|NFe35261211222333000181650010000001231000305175",
                  "B|35|00030517|VENDA AO "
                  "CONSUMIDOR|65|1|123|2026-12-21T10:30:15-03:00||1|1|3550308|4|1|5|2|1|1|1|0|PDV 1.0||",
                  "C|MERCADO EXEMPLO LTDA|MERCADO EXEMPLO|110042490114||||1",
                  "C02|11222333000181",
                  "C05|RUA DAS FLORES|100||CENTRO|3550308|SAO PAULO|SP|01001000|1058|BRASIL|1133334444",
                  "H|1|",
                  "I|1001|SEM GTIN|NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR "
                  "FISCAL|22021000||||||5102|UN|"
                  "2.0000|1.5000000000|3.00|SEM GTIN|UN|2.0000|1.5000000000|||||1|||",
                  "M|",
                  "N",
                  "N10d|0|102",
                  "Q",
                  "Q05|99|0.00",
                  "Q07|0.00|0.0000|0.00",
                  "S",
                  "S05|99|0.00",
                  "S07|0.00|0.0000",
                  "W",
                  "W02|0.00|0.00|0.00|0.00||||0.00|0.00|0.00|0.00|3.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0."
                  "00|0.00|3.00|",
                  "X|9",
              }));
}

TEST_F(LayoutTXTRegistros, NFeOfLayout310WithIndPagAndTheRecipient) {
    TNFe nfe;
    test::PreencherNFe(nfe);
    // The layout follows this number. Here only EXTIPI stands between NCM and CFOP, so two bars
    // separate 22021000 and 5102, where 4.00 has five fields and six bars. B also has indPag, the
    // 0 before model 55.
    nfe.infNFe.Versao = 3.10;
    EXPECT_EQ(
        TXT(nfe),
        Linhas({
            "A|3.10|NFe35261211222333000181550010000001231000305172",
            "B|35|00030517|VENDA DE "
            "MERCADORIA|0|55|1|123|2026-12-21T10:30:15-03:00||1|2|3550308|1|1|2|1|1|0|1|0|PDV 1.0||",
            "C|MERCADO EXEMPLO LTDA|MERCADO EXEMPLO|110042490114||||3",
            "C02|11222333000181",
            "C05|RUA DAS FLORES|100||CENTRO|3550308|SAO PAULO|SP|01001000|1058|BRASIL|1133334444",
            "E|DISTRIBUIDORA CLIENTE SA|9||||",
            "E02|12345678000195",
            "E05|AV RIO BRANCO|156|SALA 1|CENTRO|3304557|RIO DE JANEIRO|RJ|20040003|1058|BRASIL|2122223333",
            "H|1|",
            "I|1001|SEM GTIN|REFRIGERANTE LATA 350ML|22021000||5102|UN|2.0000|1.5000000000|3.00|SEM "
            "GTIN|UN|2.0000|"
            "1.5000000000|||||1|||",
            "M|",
            "N",
            "N06|0|41||",
            "Q",
            "Q05|99|0.00",
            "Q07|0.00|0.0000|0.00",
            "S",
            "S05|99|0.00",
            "S07|0.00|0.0000",
            "W",
            "W02|0.00|0.00|0.00|0.00|0.00|3.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|3.00|",
            "X|1",
        }));
}

TEST_F(LayoutTXTRegistros, NFeOfLayout200WithVolumesAndSeals) {
    TNFe nfe;
    test::PreencherNFe(nfe);
    nfe.infNFe.Versao = 2.00;
    nfe.Emit.CNPJCPF = "11222333000181";
    // Two volumes with two seals each, so the expected text shows that the X33 lines of a volume
    // follow its own X26 before the next volume starts.
    for (int v = 0; v < 2; ++v) {
        auto& vol = nfe.Transp.Vol.Add();
        vol.qVol = v + 1;
        vol.Lacres.Add().nLacre = "L" + std::to_string(v) + "A";
        vol.Lacres.Add().nLacre = "L" + std::to_string(v) + "B";
    }
    // A delivery place with a CPF: G and G02a, never the CNPJ lines.
    nfe.Entrega.CNPJCPF = "12345678909";
    nfe.Entrega.xLgr = "RUA B";
    // Comes out as 001 in the G record expected below.
    nfe.Entrega.nro = "1";
    nfe.Entrega.xBairro = "CENTRO";
    nfe.Entrega.cMun = 3304557;
    nfe.Entrega.xMun = "RIO DE JANEIRO";
    nfe.Entrega.UF = "RJ";
    const std::string txt = TXT(nfe);
    // Takes all that comes before the C record. In 2.00 dEmi carries the date alone, without the
    // time and offset that dhEmi has in 3.10.
    EXPECT_EQ(txt.substr(0, txt.find("C|")),
              Linhas({
                  "NOTA FISCAL|1",
                  "A|2.00|NFe35261211222333000181550010000001231000305172",
                  "B|35|00030517|VENDA DE MERCADORIA|0|55|1|123|2026-12-21|||1|3550308|1|"
                  "1|2|1|1|0|PDV 1.0||",
              }));
    EXPECT_NE(txt.find(Linhas({"E|DISTRIBUIDORA CLIENTE SA|||", "E02|12345678000195"})), std::string::npos);
    EXPECT_NE(txt.find(Linhas({"G|RUA B|001||CENTRO|3304557|RIO DE JANEIRO|RJ", "G02a|12345678909"})),
              std::string::npos)
        << txt;
    EXPECT_EQ(txt.find("GA0"), std::string::npos);
    EXPECT_NE(txt.find(Linhas({"N", "N06|0|41", "Q"})), std::string::npos);
    EXPECT_NE(txt.find(Linhas({"Q07|0.00|0.00"})), std::string::npos);
    // Runs to the end of the text, so nothing may follow the last seal. 2.00 has no vICMSDeson,
    // which makes the 3.00 of vProd the fifth value of W02 and not the sixth.
    EXPECT_EQ(txt.substr(txt.find("W\r\n")),
              Linhas({
                  "W",
                  "W02|0.00|0.00|0.00|0.00|3.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|3.00|",
                  "X|1",
                  "X26|1|||||",
                  "X33|L0A",
                  "X33|L0B",
                  "X26|2|||||",
                  "X33|L1A",
                  "X33|L1B",
              }));
}

TEST_F(LayoutTXTRegistros, Layout400LeavesOutTheRecordsItsTableCannotProduce) {
    TNFe nfe;
    test::PreencherNFe(nfe);
    nfe.Ide.NFref.Add().refNFe = "35261211222333000181550010000000011000000017";
    nfe.Det[0].Prod.NVE.Add().NVE = "AA0001";
    nfe.Det[0].Prod.comb.cProdANP = 210203001;
    nfe.Det[0].Prod.comb.descANP = "GLP";
    nfe.Det[0].Prod.comb.UFcons = "SP";
    nfe.pag[0].tPag = TpcnFormaPagamento::fpCartaoCredito;
    nfe.pag.vTroco = Currency(1);
    nfe.exporta.UFSaidaPais = "SP";
    nfe.exporta.xLocExporta = "SANTOS";
    auto& vol = nfe.Transp.Vol.Add();
    vol.qVol = 1;
    vol.Lacres.Add().nLacre = "LACRE1";
    std::string xml;
    // Both texts come from one run, so a tag found in the XML proves the data was there when its
    // record was left out of the TXT.
    const std::string txt = TXT(nfe, true, &xml);
    // The data is in the XML ...
    for (const char* t : {"<refNFe>", "<NVE>", "<comb>", "<pag>", "<vTroco>", "<exporta>", "<nLacre>"})
        EXPECT_NE(xml.find(t), std::string::npos) << t;
    // ... but none of their records is in the TXT.
    for (const auto& linha : DividirLinhas(txt)) {
        const std::string nome = linha.substr(0, linha.find('|'));
        for (const char* r : {"BA02", "I05a", "LA", "YA", "YA09", "ZA", "X33"}) EXPECT_NE(nome, r) << linha;
    }
    // The volume itself is still recorded, only its seal is not. The line breaks on both sides
    // make this a match of a whole line.
    EXPECT_NE(txt.find("\r\nX26|1|||||\r\n"), std::string::npos);
}

TEST_F(LayoutTXTRegistros, HostileValuesKeepTheFieldCountAndTheXml) {
    TNFe a;
    test::PreencherNFe(a);
    // One value with three things that could break a record: the field separator, the placeholder
    // mark of the templates and a line break.
    a.Det[0].Prod.xProd = "CAIXA | TAMPA " + kTrema + " LINHA\nDOIS";
    std::string comTXT, semTXT;
    const std::string txt = TXT(a, true, &comTXT);
    // A second document with the same text, so nothing the first writing may have changed in `a`
    // can affect the comparison of the XML.
    TNFe b;
    test::PreencherNFe(b);
    b.Det[0].Prod.xProd = a.Det[0].Prod.xProd;
    EXPECT_EQ(TXT(b, false, &semTXT), "");
    EXPECT_EQ(comTXT, semTXT);

    std::string i;
    for (const auto& l : DividirLinhas(txt))
        if (l.rfind("I|", 0) == 0) i = l;
    ASSERT_FALSE(i.empty()) << txt;
    EXPECT_EQ(std::count(i.begin(), i.end(), '|'), 26);
    EXPECT_EQ(i.find(kTrema), std::string::npos) << i;
}

// The records of the largest document, and its XML, compared with those of a
// known-good writing by their digests.
TEST_F(LayoutTXTRegistros, TheLargestNFeIsWrittenAsBefore) {
    std::string xml, txt;
    {
        // Zone and clock are set before the document is filled, because the digests need the same
        // bytes on each run. At the end of the block `instalado` is destroyed before the `relogio`
        // it was built from.
        test::FusoDoProcesso fuso("America/Sao_Paulo");
        TRelogioTeste relogio(EncodeDateTime(2026, 12, 21, 10, 31, 0));
        TRelogioInstalado instalado(relogio);
        TNFe nfe;
        test::PreencherNFe990Itens(nfe);
        nfe.Ide.dEmi = EncodeDateTime(2026, 12, 21, 10, 30, 15);
        nfe.Ide.dSaiEnt = EncodeDateTime(2026, 12, 21, 14, 5, 0);
        // Texts that the records must clean, and optional fields left out of some items.
        for (int i = 0; i < nfe.Det.Count(); ++i) {
            TProd& p = nfe.Det[i].Prod;
            // The divisors 3, 5 and 7 mix the cases: items 0 and 105 get all three changes, item 1
            // gets none.
            if (i % 3 == 0) p.xProd = "CAFÉ & AÇÚCAR <" + std::to_string(i) + "> | 1KG";
            if (i % 5 == 0) p.vDesc = Currency::FromString("0.10");
            if (i % 7 == 0) nfe.Det[i].infAdProd = "LOTE " + std::to_string(i) + "\nVAL 12/2027";
        }
        txt = TXT(nfe, true, &xml);
    }

    std::size_t itens = 0, impostos = 0;
    for (const auto& l : DividirLinhas(txt)) {
        // The comparison adds 1 for each line that starts with the record name; a wrong count says
        // more about a failure than a digest that differs.
        itens += l.rfind("H|", 0) == 0;
        impostos += l.rfind("Q02|", 0) == 0;
    }
    EXPECT_EQ(itens, 990u);
    EXPECT_EQ(impostos, 990u);
    // Sizes and digests are tied to the exact bytes, so a change to the records, the XML or
    // PreencherNFe990Itens, which the benchmarks share, needs new values here.
    EXPECT_EQ(txt.size(), 303723u);
    EXPECT_EQ(ParaHex(SHA256(txt)), "344330341eaabe57a627c4d39445385c0c76a83f2acaa13b2a32dd921b80d221");
    EXPECT_EQ(xml.size(), 836161u);
    EXPECT_EQ(ParaHex(SHA256(xml)), "987c90faf3db6e91101fe5bf936666d88024973bcc1f173382bdbe172d79e08c");
}

TEST_F(LayoutTXTRegistros, TheOptionAndTheVersionAreTheSwitch) {
    for (double v : {4.0, 3.10, 2.00}) {
        TNFe nfe;
        test::PreencherNFe(nfe);
        nfe.infNFe.Versao = v;
        EXPECT_EQ(TXT(nfe, false), "") << v;
    }
    TNFe nfe;
    test::PreencherNFe(nfe);
    // Even with the option on, a version without a template yields no TXT; LayoutTXTDaVersao
    // returns an empty text for 4.01.
    nfe.infNFe.Versao = 4.01;
    EXPECT_EQ(TXT(nfe, true), "");
}

}  // namespace
}  // namespace pdv
