// The closing groups: totals, transport, billing, payments, additional
// information, export, purchase and sugar cane, with their count limits.
#include <gtest/gtest.h>

#include <functional>

#include "nfe_w_apoio.h"
#include "platform/texto.h"

namespace pdv {
namespace {

using test::Compacto;
using test::Elemento;

// Amounts are parsed from decimal text, so values such as 0.45 do not pass through a binary
// double.
Currency C(const char* t) { return Currency::FromString(t); }

// The compact form of the 4.00 totals with nothing added by a case. vProd and vNF are 3.00 because
// of the base NFC-e; the other totals are zero and are still written.
const std::string kICMSTot400 =
    "ICMSTot(vBC=0.00 vICMS=0.00 vICMSDeson=0.00 vFCP=0.00 vBCST=0.00 vST=0.00 vFCPST=0.00 vFCPSTRet=0.00 "
    "vProd=3.00 vFrete=0.00 vSeg=0.00 vDesc=0.00 vII=0.00 vIPI=0.00 vIPIDevol=0.00 vPIS=0.00 vCOFINS=0.00 "
    "vOutro=0.00 vNF=3.00)";

// One change to the base NFC-e and what it should produce. preparar receives the writer as well as
// the model, because some cases change an option instead of a value. esperado uses the notation
// name[attributes](children), and alertas joins several alerts with " | ".
struct TCaso {
    const char* nome;
    std::function<void(TNFe&, TNFeW&)> preparar;
    const char* grupo;
    std::string esperado;  // "" when the group is absent
    std::string alertas;
};

// Each case starts from the NFC-e of the helpers (layout 4.00).
const TCaso kCasos[] = {
    {"ICMSTot 4.00", [](TNFe&, TNFeW&) {}, "total", "total(" + kICMSTot400 + ")", ""},
    {"ICMSTot 3.10",
     [](TNFe& n, TNFeW&) {
         // Layout 3.10 drops the FCP totals and vIPIDevol. vICMSUFDest shows up because it is
         // non-zero; the 4.00 case above leaves it at zero and does not get the element.
         n.infNFe.Versao = 3.1;
         n.Total.ICMSTot.vICMSUFDest = C("1.5");
     },
     "ICMSTot",
     "ICMSTot(vBC=0.00 vICMS=0.00 vICMSDeson=0.00 vICMSUFDest=1.50 vBCST=0.00 vST=0.00 vProd=3.00 "
     "vFrete=0.00 "
     "vSeg=0.00 vDesc=0.00 vII=0.00 vIPI=0.00 vPIS=0.00 vCOFINS=0.00 vOutro=0.00 vNF=3.00)",
     ""},
    {"ICMSTot 2.00",
     [](TNFe& n, TNFeW&) {
         // In 2.00 vICMSUFDest is left out even with a value, and so is vICMSDeson, while a
         // non-zero vTotTrib closes the group.
         n.infNFe.Versao = 2.0;
         n.Total.ICMSTot.vICMSUFDest = C("1.5");
         n.Total.ICMSTot.vTotTrib = C("0.45");
     },
     "ICMSTot",
     "ICMSTot(vBC=0.00 vICMS=0.00 vBCST=0.00 vST=0.00 vProd=3.00 vFrete=0.00 vSeg=0.00 vDesc=0.00 vII=0.00 "
     "vIPI=0.00 vPIS=0.00 vCOFINS=0.00 vOutro=0.00 vNF=3.00 vTotTrib=0.45)",
     ""},
    {"ISSQNtot só com a data", [](TNFe& n, TNFeW&) { n.Total.ISSQNtot.dCompet = EncodeDate(2026, 12, 1); },
     "ISSQNtot", "", ""},
    {"ISSQNtot 4.00",
     [](TNFe& n, TNFeW&) {
         // An amount of 0.01 is enough to open the group, whereas the date alone in the case above
         // is not. Amounts left at zero are omitted.
         n.Total.ISSQNtot.vServ = C("0.01");
         n.Total.ISSQNtot.vISSRet = C("0.5");
         n.Total.ISSQNtot.dCompet = EncodeDate(2026, 12, 1);
         n.Total.ISSQNtot.cRegTrib = TpcnRegTribISSQN::RTISSMEEPP;
     },
     "ISSQNtot", "ISSQNtot(vServ=0.01 dCompet=2026-12-01 vISSRet=0.50 cRegTrib=6)", ""},
    {"ISSQNtot sem regime nem data",
     [](TNFe& n, TNFeW&) {
         // vCOFINS opens the group, and then the date becomes mandatory: it is written as an empty
         // element with an alert. A missing regime is simply left out.
         n.Total.ISSQNtot.vCOFINS = C("1");
         n.Total.ISSQNtot.cRegTrib = TpcnRegTribISSQN::RTISSNenhum;
     },
     "ISSQNtot", "ISSQNtot(vCOFINS=1.00 dCompet=)", "W22a/dCompet: Nenhum valor informado"},
    {"ISSQNtot 2.00",
     [](TNFe& n, TNFeW&) {
         // Layout 2.00 has no dCompet here, so the missing date raises no alert, unlike in the
         // case above.
         n.infNFe.Versao = 2.0;
         n.Total.ISSQNtot.vBC = C("10");
     },
     "ISSQNtot", "ISSQNtot(vBC=10.00)", ""},
    {"retTrib", [](TNFe& n, TNFeW&) { n.Total.retTrib.vIRRF = C("1.5"); }, "retTrib", "retTrib(vIRRF=1.50)",
     ""},
    {"retTrib zerado", [](TNFe&, TNFeW&) {}, "retTrib", "", ""},
    {"transp mínimo", [](TNFe&, TNFeW&) {}, "transp", "transp(modFrete=9)", ""},
    {"transportadora isenta",
     [](TNFe& n, TNFeW&) {
         // The CNPJ is given with 13 digits and comes out with 14, a zero being put in front:
         // 4252011000110 becomes 04252011000110. The blanks around ISENTO are removed, and the
         // empty fields are omitted.
         n.Transp.Transporta = {"4252011000110", "TRANSPORTES", " ISENTO ", "", "", "SP"};
     },
     "transporta", "transporta(CNPJ=04252011000110 xNome=TRANSPORTES IE=ISENTO UF=SP)", ""},
    {"transportadora com IE pontuada",
     [](TNFe& n, TNFeW& w) {
         // Punctuation is stripped, so 110.042.490-114 is written as 110042490114. The invalid
         // values draw alerts but stay in the XML, so an alert does not suppress its element.
         n.Transp.Transporta = {"", "", "110.042.490-114", "", "", "XX"};
         w.Opcoes.ValidarInscricoes = true;
     },
     "transporta", "transporta(IE=110042490114 UF=XX)",
     "X07/IE: Conteúdo inválido | X10/UF: Conteúdo inválido"},
    {"retTransp só com o município", [](TNFe& n, TNFeW&) { n.Transp.retTransp.cMunFG = 3550308; },
     "retTransp", "retTransp(vServ=0.00 vBCRet=0.00 pICMSRet=0.00 vICMSRet=0.00 CFOP= cMunFG=3550308)",
     "X16/CFOP: Conteúdo inválido | X16/CFOP: Nenhum valor informado"},
    {"veículo, reboques, vagão, balsa e volumes",
     [](TNFe& n, TNFeW&) {
         // Covers the order of the transport children and what happens to unset ones. The empty
         // RNTC of the vehicle is dropped, but the first volume writes qVol=0 although no quantity
         // was set. Only the trailer has an unknown UF, hence the single alert.
         n.Transp.veicTransp = {"ABC1234", "SP", ""};
         n.Transp.Reboque.Add() = {"XYZ9876", "ZZ", "RNTC1"};
         n.Transp.vagao = "VG1";
         n.Transp.balsa = "BL1";
         TVolCollectionItem& v = n.Transp.Vol.Add();
         v.esp = "CAIXA";
         v.pesoB = C("1.5");
         v.Lacres.Add().nLacre = "L1";
         // The second volume is added after the last use of v, so nothing here depends on that
         // reference staying valid while the collection grows.
         n.Transp.Vol.Add().qVol = 2;
     },
     "transp",
     "transp(modFrete=9 veicTransp(placa=ABC1234 UF=SP) reboque(placa=XYZ9876 UF=ZZ RNTC=RNTC1) vagao=VG1 "
     "balsa=BL1 vol(qVol=0 esp=CAIXA pesoB=1.500 lacres(nLacre=L1)) vol(qVol=2))",
     "X24/UF: Conteúdo inválido"},
    {"fatura 4.00",
     [](TNFe& n, TNFeW&) {
         // The zero discount is written as vDesc=0.00 because CamposFatObrigatorios keeps its
         // default here; the next case uses the same invoice with the option off.
         n.Cobr.Fat = {"F1", C("10"), C("0"), C("10")};
         TDupCollectionItem& d = n.Cobr.Dup.Add();
         d.nDup = "001";
         d.dVenc = EncodeDate(2027, 1, 10);
         d.vDup = C("10");
     },
     "cobr", "cobr(fat(nFat=F1 vOrig=10.00 vDesc=0.00 vLiq=10.00) dup(nDup=001 dVenc=2027-01-10 vDup=10.00))",
     ""},
    {"fatura sem campos obrigatórios",
     [](TNFe& n, TNFeW& w) {
         // Same values as the case above: with the option off the zero vDesc disappears, while
         // vOrig and vLiq remain because they are not zero.
         n.Cobr.Fat = {"F1", C("10"), C("0"), C("10")};
         w.Opcoes.CamposFatObrigatorios = false;
     },
     "cobr", "cobr(fat(nFat=F1 vOrig=10.00 vLiq=10.00))", ""},
    {"duplicatas sem fatura, 3.10",
     [](TNFe& n, TNFeW&) {
         // In 3.10 a duplicate may lack its number and due date, and both are left out without an
         // alert. The 4.00 case that follows shows the same two fields written empty and reported.
         n.infNFe.Versao = 3.1;
         n.Cobr.Dup.Add().vDup = C("5");
     },
     "cobr", "cobr(dup(vDup=5.00))", ""},
    {"duplicata vazia em 4.00", [](TNFe& n, TNFeW&) { n.Cobr.Dup.Add(); }, "cobr",
     "cobr(dup(nDup= dVenc= vDup=0.00))",
     "Y08/nDup: Nenhum valor informado | Y09/dVenc: Nenhum valor informado"},
    {"sem cobrança", [](TNFe&, TNFeW&) {}, "cobr", "", ""},
    {"dinheiro com troco e indicador",
     [](TNFe& n, TNFeW&) {
         // indPag comes first inside detPag, while the change belongs to the pag group as a whole
         // and follows the last detPag.
         n.pag[0].indPag = TpcnIndicadorPagamento::ipVista;
         n.pag.vTroco = C("2");
     },
     "pag", "pag(detPag(indPag=0 tPag=01 vPag=3.00) vTroco=2.00)", ""},
    {"crédito sem CNPJ nem integração",
     [](TNFe& n, TNFeW&) { n.pag[0].tPag = TpcnFormaPagamento::fpCartaoCredito; }, "pag",
     "pag(detPag(tPag=03 vPag=3.00))", ""},
    {"crédito integrado sem CNPJ",
     [](TNFe& n, TNFeW&) {
         // The integration type alone is enough to open card. In the case above, a credit payment
         // with neither integration nor CNPJ gets no card at all.
         n.pag[0].tPag = TpcnFormaPagamento::fpCartaoCredito;
         n.pag[0].tpIntegra = TtpIntegra::tiPagIntegrado;
     },
     "pag", "pag(detPag(tPag=03 vPag=3.00 card(tpIntegra=1)))", ""},
    {"débito com CNPJ sem integração",
     [](TNFe& n, TNFeW&) {
         // Here the CNPJ opens card, and the integration type, which was not set, is then
         // mandatory: it is written empty with an alert.
         TpagCollectionItem& p = n.pag[0];
         p.tPag = TpcnFormaPagamento::fpCartaoDebito;
         p.CNPJ = "12345678000195";
         p.tBand = TpcnBandeiraCartao::bcElo;
         p.cAut = "AUT1";
     },
     "pag", "pag(detPag(tPag=04 vPag=3.00 card(tpIntegra= CNPJ=12345678000195 tBand=06 cAut=AUT1)))",
     "YA04a/tpIntegra: Nenhum valor informado"},
    {"cheque com CNPJ não tem cartão",
     [](TNFe& n, TNFeW&) {
         // The payment form decides about card as well: with a cheque the CNPJ is ignored
         // silently.
         n.pag[0].tPag = TpcnFormaPagamento::fpCheque;
         n.pag[0].CNPJ = "12345678000195";
     },
     "pag", "pag(detPag(tPag=02 vPag=3.00))", ""},
    {"NFC-e 3.10: um pag por pagamento",
     [](TNFe& n, TNFeW&) {
         // Layout 3.10 has no detPag, so two payments give two sibling pag groups, and neither
         // indPag nor vTroco is written. Naming infNFe as the group makes the test body collect
         // all the pag groups instead of taking the first one.
         n.infNFe.Versao = 3.1;
         n.pag[0].indPag = TpcnIndicadorPagamento::ipVista;
         n.pag.Add().tPag = TpcnFormaPagamento::fpCheque;
         n.pag.vTroco = C("1");
     },
     "infNFe", "pag(tPag=01 vPag=3.00) pag(tPag=02 vPag=0.00)", ""},
    {"observações",
     [](TNFe& n, TNFeW&) {
         // The two kinds of note treat blanks differently: "Campo " keeps its trailing blank in
         // obsCont, while " Fisco " is trimmed in obsFisco. A name of 21 characters is reported as
         // too long but written whole. The blank obsFisco entry is kept with empty values and
         // gives two alerts, one for the name and one for the text.
         n.InfAdic.infCpl = "Obrigado";
         n.InfAdic.obsCont.Add() = {"Campo ", "valor"};
         n.InfAdic.obsCont.Add() = {std::string(21, 'c'), "v"};
         n.InfAdic.obsFisco.Add() = {" Fisco ", "x"};
         n.InfAdic.obsFisco.Add() = {"  ", ""};
         n.InfAdic.procRef.Add() = {"P1", TpcnIndicadorProcesso::ipJusticaFederal};
     },
     "infAdic",
     "infAdic(infCpl=Obrigado obsCont[xCampo=\"Campo \"](xTexto=valor) obsCont[xCampo=\"" +
         std::string(21, 'c') +
         "\"](xTexto=v) obsFisco[xCampo=\"Fisco\"](xTexto=x) obsFisco[xCampo=\"\"](xTexto=) procRef(nProc=P1 "
         "indProc=1))",
     "Z05/xCampo: Tamanho maior que o máximo permitido | Z08/xCampo: Nenhum valor informado | Z09/xTexto: "
     "Nenhum "
     "valor informado"},
    {"sem informações adicionais", [](TNFe& n, TNFeW&) { n.InfAdic.infAdFisco = "  "; }, "infAdic", "", ""},
    {"exportação só com despacho", [](TNFe& n, TNFeW&) { n.exporta.xLocDespacho = "PORTO"; }, "exporta", "",
     ""},
    {"exportação 4.00",
     [](TNFe& n, TNFeW&) {
         // The first two values belong to the older layout and are ignored in 4.00; the last three
         // are written. The 2.00 case below does the reverse with the same fields.
         n.exporta = {"RJ", "SANTOS", "SP", "PORTO DE SANTOS", "DESPACHO"};
     },
     "exporta", "exporta(UFSaidaPais=SP xLocExporta=PORTO DE SANTOS xLocDespacho=DESPACHO)", ""},
    {"exportação 2.00",
     [](TNFe& n, TNFeW&) {
         // XX is not a valid UF, so it is reported, yet it is written like a valid one.
         n.infNFe.Versao = 2.0;
         n.exporta = {"XX", "SANTOS", "SP", "PORTO DE SANTOS", "DESPACHO"};
     },
     "exporta", "exporta(UFEmbarq=XX xLocEmbarq=SANTOS)", "ZA02/UFEmbarq: Conteúdo inválido"},
    {"compra",
     [](TNFe& n, TNFeW&) {
         n.compra = {"", "PED-1", ""};
     },
     "compra", "compra(xPed=PED-1)", ""},
    {"cana",
     [](TNFe& n, TNFeW&) {
         // Quantities carry ten decimal places, so 10.5 becomes 10.5000000000. The value
         // 123.0000000001 would lose its last digit in a type with fewer places. qTotAnt and
         // vTotDed are not set and are still written as zero.
         TCana& c = n.cana;
         c.safra = "2026/2027";
         c.ref = "12/2026";
         c.fordia.Add() = {1, C("10.5")};
         c.qTotMes = TDecimal10::FromString("10.5");
         c.qTotGer = TDecimal10::FromString("123.0000000001");
         c.deduc.Add() = {"TAXA", C("1")};
         c.vFor = C("100");
         c.vLiqFor = C("99");
     },
     "cana",
     "cana(safra=2026/2027 ref=12/2026 forDia[dia=\"1\"](qtde=10.5000000000) qTotMes=10.5000000000 "
     "qTotAnt=0.0000000000 qTotGer=123.0000000001 deduc(xDed=TAXA vDed=1.00) vFor=100.00 vTotDed=0.00 "
     "vLiqFor=99.00)",
     ""},
};

class Fechamento : public ::testing::TestWithParam<TCaso> {
  protected:
    test::FusoPCN fuso;
};

// Writes the whole document but compares one group of it. The alerts are compared for the whole
// document, so the base NFC-e must raise none of its own, or cases expecting "" would fail.
TEST_P(Fechamento, GroupAsWritten) {
    const TCaso& c = GetParam();
    TNFe nfe;
    test::PreencherNFCe(nfe);
    TNFeW w(nfe);
    w.Gerador.Opcoes.FormatoAlerta = "%ID%/%TAG%: %MSG%";
    // Runs after the writer exists because a case may set its options. The model is changed after
    // the writer was built on it too, so the test relies on the writer reading nfe when GerarXml
    // runs.
    c.preparar(nfe, w);
    // The result is ignored on purpose: several cases expect alerts, and the alert text is
    // compared below instead.
    w.GerarXml();
    std::string grupo = Compacto(Elemento(w.Gerador.ArquivoFormatoXML, c.grupo));
    if (std::string(c.grupo) == "infNFe") {
        // Only the payment groups of the frame.
        std::string pags;
        // Occurrences count from 1, and the first empty result ends the loop. Two payments give
        // "pag(...) pag(...)" with one blank between them.
        for (int k = 1; !Elemento(w.Gerador.ArquivoFormatoXML, "pag", k).empty(); ++k)
            pags += (k > 1 ? " " : "") + Compacto(Elemento(w.Gerador.ArquivoFormatoXML, "pag", k));
        grupo = pags;
    }
    EXPECT_EQ(grupo, c.esperado);
    EXPECT_EQ(test::Alertas(w), c.alertas);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, and names must be
// unique. Other bytes become an underscore, and the index in front keeps two similar titles apart:
// the first case is called 0_ICMSTot_4_00.
INSTANTIATE_TEST_SUITE_P(Casos, Fechamento, ::testing::ValuesIn(kCasos), [](const auto& info) {
    std::string n;
    // The titles contain accented characters, whose bytes may be negative as char. Passing a
    // negative value to isalnum is undefined, hence the cast.
    for (char ch : std::string(info.param.nome)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return std::to_string(info.index) + "_" + n;
});

// In layout 3.10 the payments depend on the model: an NF-e writes no pag, whereas the NFC-e case
// in the table above writes one per payment.
TEST(FechamentoModelo, NFe310HasNoPayment) {
    test::FusoPCN fuso;
    TNFe nfe;
    test::PreencherNFe(nfe);
    nfe.infNFe.Versao = 3.1;
    TNFeW w(nfe);
    w.GerarXml();
    EXPECT_EQ(test::Contar(w.Gerador.ArquivoFormatoXML, "pag"), 0);
}

// Each count limit at the limit and one above: every entry is written, and
// the one alert reads as the default format makes it.
TEST(FechamentoModelo, CountLimits) {
    test::FusoPCN fuso;
    // adicionar appends one entry and is called as many times as the test needs entries. alerta is
    // the complete message in the default format, which is why this test leaves FormatoAlerta
    // alone.
    struct {
        const char* grupo;
        int limite;
        std::function<void(TNFe&)> adicionar;
        std::string alerta;
    } casos[] = {
        {"reboque", 5,
         [](TNFe& n) {
             n.Transp.Reboque.Add() = {"ABC1234", "SP", ""};
         },
         "TAG:<transp> ID:X22/reboque(Reboque) - Número de ocorrências maior que o máximo permitido - Máximo "
         "5."},
        {"dup", 120,
         [](TNFe& n) {
             n.Cobr.Dup.Add() = {"1", EncodeDate(2027, 1, 1), C("1")};
         },
         "TAG:<cobr> ID:Y07/dup(Numero do item) - Número de ocorrências maior que o máximo permitido - "
         "Máximo 120."},
        {"detPag", 100, [](TNFe& n) { n.pag.Add().vPag = C("1"); },
         "TAG: ID:YA01/pag() - Número de ocorrências maior que o máximo permitido - Máximo 100."},
        {"obsCont", 10,
         [](TNFe& n) {
             n.InfAdic.obsCont.Add() = {"C", "T"};
         },
         "TAG:<infAdic> ID:Z04/obsCont(Observações de interesse do contribuite) - Número de ocorrências "
         "maior que o "
         "máximo permitido - Máximo 10."},
        {"obsFisco", 10,
         [](TNFe& n) {
             n.InfAdic.obsFisco.Add() = {"C", "T"};
         },
         "TAG:<infAdic> ID:Z07/obsFisco(Observações de interesse do fisco) - Número de ocorrências maior que "
         "o "
         "máximo permitido - Máximo 10."},
        {"forDia", 31,
         [](TNFe& n) {
             n.cana.safra = "2026";
             n.cana.fordia.Add() = {n.cana.fordia.Count(), C("1")};
         },
         "TAG:<cana> ID:ZC04/forDia(Grupo de Fornecimento diário de cana) - Número de ocorrências maior que "
         "o "
         "máximo permitido - Máximo 31."},
        {"deduc", 10,
         [](TNFe& n) {
             n.cana.safra = "2026";
             n.cana.deduc.Add() = {"D", C("1")};
         },
         "TAG:<cana> ID:ZC10/deduc(Grupo de Deduções – Taxas e Contribuições) - Número de ocorrências maior "
         "que o "
         "máximo permitido - Máximo 10."},
    };
    for (const auto& c : casos) {
        // A new document and a new writer are used for each count, so entries and alerts do not
        // carry over. For reboque the counts are 5 and 6.
        for (int n : {c.limite, c.limite + 1}) {
            TNFe doc;
            test::PreencherNFCe(doc);
            // The base NFC-e already has a payment. Without clearing it the document would hold n
            // + 1 of them, and the run at the limit would already exceed it.
            if (std::string(c.grupo) == "detPag") doc.pag.Clear();
            for (int k = 0; k < n; ++k) c.adicionar(doc);
            TNFeW w(doc);
            const bool ok = w.GerarXml();
            // Checked above the limit too: the surplus entry is reported but not cut off, so 6
            // trailers are written although the maximum is 5.
            EXPECT_EQ(test::Contar(w.Gerador.ArquivoFormatoXML, c.grupo), n) << c.grupo;
            if (n == c.limite) {
                EXPECT_TRUE(ok) << c.grupo << ": " << test::Alertas(w);
            } else {
                // Stops here if the list is not exactly one long, because the next line reads its
                // first entry. One alert for the whole group is expected.
                ASSERT_EQ(w.Gerador.ListaDeAlertas.size(), 1u) << c.grupo << ": " << test::Alertas(w);
                EXPECT_EQ(w.Gerador.ListaDeAlertas[0], c.alerta);
            }
        }
    }
}

}  // namespace
}  // namespace pdv
