/*
 * Builds the authorised NFC-e that the receipt suites print, catches what the printer wrote and
 * compares it with hand-checked files. The data goes from the XML literal into a TNFe, through
 * danfe_ and impressora_ to a file port, then back through Capturado() and the decoder as a
 * transcript. The base fixture sets up the printer before the derived one links the receipt to it,
 * so both share one device and one output file. Reading the output consumes it, so each transcript
 * covers just what was printed since the previous read.
 */
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/arquivos.h"
#include "platform/segredo.h"
#include "tests/printing/danfce_teste.h"

namespace pdv::test {

std::string XmlNFCeAutorizada() {
    // The literal opens directly with the XML declaration, which must be the very first thing in a
    // document; a line break before it would make the XML ill-formed.
    return R"XML(<?xml version="1.0" encoding="UTF-8"?>
<nfeProc xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><NFe><infNFe Id="NFe35261211222333000181650010000001231123456783" versao="4.00">
<ide><cUF>35</cUF><cNF>12345678</cNF><natOp>VENDA</natOp><mod>65</mod><serie>1</serie><nNF>123</nNF>
<dhEmi>2026-12-21T10:30:15-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>3550308</cMunFG><tpImp>4</tpImp>
<tpEmis>1</tpEmis><cDV>3</cDV><tpAmb>1</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres>
<procEmi>0</procEmi><verProc>PDV 1.0</verProc></ide>
<emit><CNPJ>11222333000181</CNPJ><xNome>MERCADO EXEMPLO LTDA</xNome><xFant>MERCADO EXEMPLO</xFant>
<enderEmit><xLgr>RUA DAS FLORES</xLgr><nro>100</nro><xCpl>LOJA 2</xCpl><xBairro>CENTRO</xBairro><cMun>3550308</cMun>
<xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais><fone>1133334444</fone></enderEmit>
<IE>110042490114</IE><CRT>1</CRT></emit>
<dest><CPF>12345678909</CPF><xNome>MARIA DA SILVA</xNome><indIEDest>9</indIEDest></dest>
<det nItem="1"><prod><cProd>1001</cProd><cEAN>7891234567895</cEAN><xProd>ARROZ TIPO 1 5KG</xProd><NCM>10063021</NCM>
<CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>25.9000000000</vUnCom><vProd>51.80</vProd>
<cEANTrib>7891234567895</cEANTrib><uTrib>UN</uTrib><qTrib>2.0000</qTrib><vUnTrib>25.9000000000</vUnTrib>
<vDesc>1.80</vDesc><indTot>1</indTot></prod></det>
<det nItem="2"><prod><cProd>2002</cProd><cEAN>SEM GTIN</cEAN><xProd>DETERGENTE LIQUIDO NEUTRO 500ML</xProd><NCM>34022000</NCM>
<CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.5000</qCom><vUnCom>2.4900000000</vUnCom><vProd>3.74</vProd>
<cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>1.5000</qTrib><vUnTrib>2.4900000000</vUnTrib>
<vOutro>0.26</vOutro><indTot>1</indTot></prod><infAdProd>Lote 12;Validade 03/2027</infAdProd></det>
<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP><vBCST>0.00</vBCST>
<vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>55.54</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg>
<vDesc>1.80</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS>
<vOutro>0.26</vOutro><vNF>54.00</vNF><vTotTrib>9.87</vTotTrib></ICMSTot></total>
<transp><modFrete>9</modFrete></transp>
<pag><detPag><tPag>01</tPag><vPag>60.00</vPag></detPag><vTroco>6.00</vTroco></pag>
<infAdic><infCpl>Obrigado pela preferência;Volte sempre</infCpl></infAdic>
</infNFe>
<infNFeSupl><qrCode><![CDATA[https://www.nfce.fazenda.sp.gov.br/qrcode?p=35261211222333000181650010000001231123456783|2|1|1|0F2A9C1B7D3E5F60718293A4B5C6D7E8F9012345]]></qrCode><urlChave>https://www.nfce.fazenda.sp.gov.br/consulta</urlChave></infNFeSupl>
<Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo><CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>
<SignatureMethod Algorithm="http://www.w3.org/2000/09/xmldsig#rsa-sha1"/><Reference URI="#NFe35261211222333000181650010000001231123456783">
<Transforms><Transform Algorithm="http://www.w3.org/2000/09/xmldsig#enveloped-signature"/><Transform Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/></Transforms>
<DigestMethod Algorithm="http://www.w3.org/2000/09/xmldsig#sha1"/><DigestValue>q1w2e3r4t5y6u7i8o9p0a1s2d3f=</DigestValue></Reference></SignedInfo>
<SignatureValue>c2lnbmF0dXJl</SignatureValue><KeyInfo><X509Data><X509Certificate>Y2VydA==</X509Certificate></X509Data></KeyInfo></Signature>
</NFe>
<protNFe versao="4.00"><infProt><tpAmb>1</tpAmb><verAplic>SP_NFCE_1.0</verAplic><chNFe>35261211222333000181650010000001231123456783</chNFe>
<dhRecbto>2026-12-21T10:30:20-03:00</dhRecbto><nProt>135260000012345</nProt><digVal>q1w2e3r4t5y6u7i8o9p0a1s2d3f=</digVal><cStat>100</cStat>
<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>)XML";
}

// Parses the text anew on every call, so a caller owns its document and can alter it without
// touching another test's.
std::unique_ptr<TNFe> NFCeAutorizada() {
    auto nfe = std::make_unique<TNFe>();
    nfe->SetXMLString(XmlNFCeAutorizada());
    return nfe;
}

void ConferirTranscricao(const std::string& transcricao, const std::string& nome) {
    const auto golden = std::filesystem::path(PDV_PRINTING_TEST_DATA) / nome;
    // A golden file that does not exist reads as empty text, so the first run of a new receipt
    // fails and leaves its transcript to be checked by hand.
    const std::string esperado = std::filesystem::exists(golden) ? ReadFile(golden) : std::string();
    if (transcricao != esperado) {
        // Binary mode keeps the line ends as they were decoded. The unnamed stream closes at the
        // end of the statement, so the file is complete before the failure is reported.
        std::ofstream(std::filesystem::current_path() / nome, std::ios::binary) << transcricao;
        ADD_FAILURE() << nome << ": the transcript differs from " << golden << "; see " << nome << " in "
                      << std::filesystem::current_path();
    }
}

// Swaps one character for one, so the length and hence the column positions stay the same: "<b>"
// becomes "{b}".
std::string TrocarSinais(std::string s) {
    std::replace(s.begin(), s.end(), '<', '{');
    std::replace(s.begin(), s.end(), '>', '}');
    return s;
}

// The temporary folder is a member and already exists when this body runs, so the program path and
// the file port can both point into it.
ReciboTeste::ReciboTeste() {
    DefinirPathApp(app_.str() + "/");
    arquivo_ = app_.str() + "/recibo.txt";
    impressora_.SetModelo(TVIVaPosPrinterModelo::ppEscPosEpson);
    impressora_.SetPorta(arquivo_);
    // Columns and spacing are fixed here because the golden transcripts depend on them.
    impressora_.ColunasFonteNormal = 48;
    impressora_.LinhasEntreCupons = 2;
}

// Runs after the ReciboTeste constructor, so the printer is already configured when danfe_
// receives its address. danfe_ is destroyed before both nfe_ and the base's impressora_, so the
// pointers it is given do not outlive their targets.
DanfceTeste::DanfceTeste() {
    DefinirArquivoChaveSegredo("");
    danfe_.DefinirPosPrinter(&impressora_);
    danfe_.DefinirVIVaNFe(&nfe_);
    danfe_.Sistema = "PDV Exemplo";
    danfe_.Site = "www.exemplo.com.br";
}

// Repeats the constructor's call, so a key file chosen during one test does not carry over to the
// next.
DanfceTeste::~DanfceTeste() { DefinirArquivoChaveSegredo(""); }

// Returns empty text when nothing has been printed. Removing the file after the read means that
// two calls in a row give the output once and then nothing.
std::string ReciboTeste::Capturado() {
    if (!std::filesystem::exists(arquivo_)) return {};
    std::string r = ReadFile(arquivo_);
    std::remove(arquivo_.c_str());
    return r;
}

// Uses up the captured bytes as well, so call either this or Capturado() for one print. The
// dialect name has to match the model set in the constructor. A decoding error fails the test but
// does not stop it, and the transcript is still returned.
std::string ReciboTeste::Transcricao() {
    const TDecodificacao d = DecodificarEscPos(Capturado(), "ppEscPosEpson");
    EXPECT_EQ(d.status, 0) << d.erro;
    return d.transcricao;
}

}  // namespace pdv::test
