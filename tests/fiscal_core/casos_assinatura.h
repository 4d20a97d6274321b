// What the signer suites share: the documents every signer signs, an NFC-e
// signed by xmlsec1, and the table of schema cases whose verdicts must equal
// xmllint's.
#pragma once

#include <string>
#include <vector>

#include "fiscal_core/dfe_ssl.h"
#include "fiscal_core/pcn_signature.h"
#include "platform/texto.h"
#include "tests/fiscal_core/documentos_teste.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/support/certificados_teste.h"

namespace pdv::test {

inline int Contar(const std::string& texto, const std::string& trecho) {
    int n = 0;
    for (size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1)) ++n;
    return n;
}

inline std::string TrocarPrimeiro(std::string s, const std::string& de, const std::string& para) {
    const size_t p = s.find(de);
    if (p != std::string::npos) s.replace(p, de.size(), para);
    return s;
}

struct TCasoAssinatura {
    const char* nome;
    std::string (*documento)(bool identar);
    const char* docElement;
    const char* infElement;
    const char* idAttr;  // for xmlsec1; empty: the whole document
};

inline std::string NFCeSimples(bool identar) { return NFCe({3, identar}); }
inline std::string Evento(bool identar) { return EventoCancelamento(identar); }

inline const TCasoAssinatura kCasosAssinatura[] = {
    {"NFCe", NFCeSimples, "NFe", "infNFe", "infNFe"},
    {"Evento", Evento, "evento", "infEvento", "infEvento"},
    {"Inutilizacao", Inutilizacao, "inutNFe", "infInut", "infInut"},
    {"CFe", CFe, "CFe", "infCFe", "infCFe"},
    {"SemId", SemIdentificador, "Documento", "", ""},
};

// An NFC-e signed by xmlsec1 from the writer's empty block.
inline std::string AssinadoPorXmlsec(bool identar) {
    TSignature vazio;
    vazio.URI = ChaveNFCe();
    TempDir dir;
    // The signature ends the document, with no line break after it.
    const std::string modelo = GravarXml(
        dir, "modelo.xml",
        SubstituirTexto(NFCe({2, identar}, &vazio), "</Signature>\r\n</NFe>", "</Signature></NFe>"));
    const std::string saida = dir.str() + "/assinado.xml";
    RunCommand("xmlsec1 --sign --privkey-pem '" + Cert("company.key").string() + "," +
               Cert("company.crt").string() + "' --id-attr:Id infNFe --output '" + saida + "' '" + modelo +
               "' 2>&1");
    return ReadFile(saida);
}

struct TCasoSchema {
    const char* nome;
    std::string xml, schema;
};

// Documents signed through `ssl`, valid and spoilt, each with the schema
// file (`schema` gives the path of a file name) it is checked against.
inline std::vector<TCasoSchema> CasosValidacao(TDFeSSL& ssl, std::string (*schema)(const std::string&)) {
    const std::string nfce = ssl.Assinar(NFCe({2}), "NFe", "infNFe");
    const std::string nfceIdentada = ssl.Assinar(NFCe({2, true}), "NFe", "infNFe");
    const std::string evento = ssl.Assinar(EventoCancelamento(false), "evento", "infEvento");
    const std::string inut = ssl.Assinar(Inutilizacao(true), "inutNFe", "infInut");
    const std::string nfe = schema("nfe_v4.00.xsd"), ev = schema("eventoCancNFe_v1.00.xsd"),
                      in = schema("inutNFe_v4.00.xsd");
    return {
        {"nfce", nfce, nfe},
        {"nfceIdentada", nfceIdentada, nfe},
        {"semNatOp", TrocarPrimeiro(nfce, "<natOp>VENDA</natOp>", ""), nfe},
        {"modeloInvalido", TrocarPrimeiro(nfce, "<mod>65</mod>", "<mod>99</mod>"), nfe},
        {"foraDeOrdem",
         TrocarPrimeiro(nfce, "<cNF>12345678</cNF><natOp>VENDA</natOp>",
                        "<natOp>VENDA</natOp><cNF>12345678</cNF>"),
         nfe},
        {"valorInvalido", TrocarPrimeiro(nfce, "<vNF>20.00</vNF>", "<vNF>20,00</vNF>"), nfe},
        {"semAssinatura", NFCe({2}), nfe},
        {"evento", evento, ev},
        {"eventoJustificativaCurta", ssl.Assinar(EventoCancelamento(false, "CURTA"), "evento", "infEvento"),
         ev},
        {"eventoTipoErrado",
         TrocarPrimeiro(evento, "<tpEvento>110111</tpEvento>", "<tpEvento>110110</tpEvento>"), ev},
        {"inutilizacao", inut, in},
        {"inutilizacaoSemCNPJ", TrocarPrimeiro(inut, "<CNPJ>12345678000195</CNPJ>", ""), in},
        {"outroDocumento", evento, nfe},
    };
}

}  // namespace pdv::test
