// Small fiscal documents for the signer tests, written through TGerador so
// that IdentarXML gives the writer's own line breaks: an NFC-e of layout
// 4.00 with any number of items, a cancellation event, a number-range
// voiding, a CF-e and a document without identifiers.
#pragma once

#include <string>

#include "fiscal_core/pcn_gerador.h"
#include "fiscal_core/pcn_signature.h"
#include "fiscal_core/viva_dfe_util.h"
#include "platform/data_hora.h"

namespace pdv::test {

// This CNPJ goes into the access key and the CNPJ fields of the NFC-e, the event and the voiding.
// kIdInutilizacao and the Id in CFe() repeat the same 14 digits as literals, so a change here has
// to be made there by hand.
inline const std::string kCNPJEmitente = "12345678000195";
inline const char* kNsNFe = "http://www.portalfiscal.inf.br/nfe";

// Collects one document in a TGerador. The writing methods return the object itself, so that a
// document reads as one chain of calls in element order. Nothing here checks the nesting: for a
// tag opened with Abre, the caller must write the matching Fecha.
class TEscritorTeste {
  public:
    // The option is set before the first tag is written, so the whole document gets one style of
    // line breaks.
    explicit TEscritorTeste(bool identar) { g_.Opcoes.IdentarXML = identar; }
    TEscritorTeste& Abre(const std::string& tag) {
        g_.wGrupo(tag);
        return *this;
    }
    // Takes the bare element name, even where Abre was given attributes: Abre("det nItem=\"1\"")
    // is closed by Fecha("det").
    TEscritorTeste& Fecha(const std::string& tag) {
        g_.wGrupo("/" + tag);
        return *this;
    }
    // Every value goes in as a string field, so numbers and dates must arrive already formatted,
    // such as "10.00" or "2024-01-15T10:00:00-03:00".
    TEscritorTeste& Campo(const std::string& tag, const std::string& valor) {
        g_.wCampo(TpcnTipoCampo::tcStr, "", tag, 0, 9999, 1, valor);
        return *this;
    }
    // Takes a piece of XML that is already finished; NFCe() uses it to insert the signature block.
    TEscritorTeste& Texto(const std::string& t) {
        g_.wTexto(t);
        return *this;
    }
    bool identar() const { return g_.Opcoes.IdentarXML; }
    // The reference points into the writer. The document functions return std::string by value, so
    // the text is copied out before their local writer is destroyed.
    const std::string& xml() const { return g_.ArquivoFormatoXML; }

  private:
    TGerador g_;
};

// "12.34" of a value in cents.
inline std::string Centavos(long long c) {
    // The remainder loses its leading zero and gets it back here: 1005 gives "10" and "5", hence
    // "10.05"; 1000 gives "10.00".
    std::string cc = std::to_string(c % 100);
    return std::to_string(c / 100) + "." + (cc.size() < 2 ? "0" + cc : cc);
}

// State, date, CNPJ and numeric code are fixed, so the same number gives the same 44-digit key on
// each run. A test can therefore rebuild the key of a document it wrote earlier.
inline std::string ChaveNFCe(int numero = 1) {
    return MontarChaveAcesso(35, EncodeDate(2024, 1, 15), kCNPJEmitente, 1, numero, 1, 12345678, 65);
}

// The defaults give a one-item NFC-e, number 1, on whose key kIdEvento and EventoCancelamento are
// built. The number reaches both nNF and the access key, so the two agree.
struct TOpcoesNFCe {
    int itens = 1;
    bool identar = false;
    std::string natOp = "VENDA";
    int numero = 1;
};

// The NFC-e; with `assinatura`, the supplement and the signature block
// written after infNFe, as the document list regenerates a signed NFC-e.
inline std::string NFCe(const TOpcoesNFCe& o, const TSignature* assinatura = nullptr) {
    // Built once, because the Id, cNF, cDV and the QR code address must come from the same key.
    const std::string chave = ChaveNFCe(o.numero);
    // In cents: each item below costs 10.00, so three items make 3000, written as "30.00" in
    // vProd, vNF and vPag. A new item price has to be changed here too.
    const long long total = 1000LL * o.itens;
    TEscritorTeste e(o.identar);
    // The namespace is declared on the root alone and inherited by the elements inside. The Id is
    // "NFe" followed by the key, and it is what a signature's reference to infNFe names.
    e.Abre(std::string("NFe xmlns=\"") + kNsNFe + "\"")
        .Abre("infNFe versao=\"4.00\" Id=\"NFe" + chave + "\"");
    // cNF and cDV are cut from the key by position. In the standard layout 2+4+14+2+3+9+1 = 35
    // digits come before the eight of the numeric code, and the check digit is the last one, at
    // index 43.
    e.Abre("ide")
        .Campo("cUF", "35")
        .Campo("cNF", chave.substr(35, 8))
        .Campo("natOp", o.natOp)
        .Campo("mod", "65")
        .Campo("serie", "1")
        .Campo("nNF", std::to_string(o.numero))
        .Campo("dhEmi", "2024-01-15T10:00:00-03:00")
        .Campo("tpNF", "1")
        .Campo("idDest", "1")
        .Campo("cMunFG", "3550308")
        .Campo("tpImp", "4")
        .Campo("tpEmis", "1")
        .Campo("cDV", chave.substr(43, 1))
        .Campo("tpAmb", "2")
        .Campo("finNFe", "1")
        .Campo("indFinal", "1")
        .Campo("indPres", "1")
        .Campo("procEmi", "0")
        .Campo("verProc", "VIVaNFe")
        .Fecha("ide");
    e.Abre("emit")
        .Campo("CNPJ", kCNPJEmitente)
        .Campo("xNome", "EMPRESA TESTE LTDA")
        .Abre("enderEmit")
        .Campo("xLgr", "RUA DAS FLORES")
        .Campo("nro", "SEM NUMERO")
        .Campo("xBairro", "CENTRO")
        .Campo("cMun", "3550308")
        .Campo("xMun", "SAO PAULO")
        .Campo("UF", "SP")
        .Campo("CEP", "01001000")
        .Campo("cPais", "1058")
        .Campo("xPais", "BRASIL")
        .Fecha("enderEmit")
        .Campo("IE", "111111111111")
        .Campo("CRT", "1")
        .Fecha("emit");
    // Items are numbered from 1 and differ only in nItem, cProd and xProd. With zero items no det
    // is written and the totals become "0.00".
    for (int i = 1; i <= o.itens; ++i) {
        e.Abre("det nItem=\"" + std::to_string(i) + "\"")
            .Abre("prod")
            .Campo("cProd", std::to_string(i))
            .Campo("cEAN", "SEM GTIN")
            .Campo("xProd", "PRODUTO NUMERO " + std::to_string(i))
            .Campo("NCM", "22021000")
            .Campo("CFOP", "5102")
            .Campo("uCom", "UN")
            .Campo("qCom", "1.0000")
            .Campo("vUnCom", "10.00")
            .Campo("vProd", "10.00")
            .Campo("cEANTrib", "SEM GTIN")
            .Campo("uTrib", "UN")
            .Campo("qTrib", "1.0000")
            .Campo("vUnTrib", "10.00")
            .Campo("indTot", "1")
            .Fecha("prod")
            .Abre("imposto")
            .Abre("ICMS")
            .Abre("ICMSSN102")
            .Campo("orig", "0")
            .Campo("CSOSN", "102")
            .Fecha("ICMSSN102")
            .Fecha("ICMS")
            .Abre("PIS")
            .Abre("PISNT")
            .Campo("CST", "07")
            .Fecha("PISNT")
            .Fecha("PIS")
            .Abre("COFINS")
            .Abre("COFINSNT")
            .Campo("CST", "07")
            .Fecha("COFINSNT")
            .Fecha("COFINS")
            .Fecha("imposto")
            .Fecha("det");
    }
    e.Abre("total").Abre("ICMSTot");
    // The NF-e schema fixes the order of the totals, so the zero fields come in two lists, with
    // vProd between them.
    for (const char* zero : {"vBC", "vICMS", "vICMSDeson", "vFCP", "vBCST", "vST", "vFCPST", "vFCPSTRet"})
        e.Campo(zero, "0.00");
    e.Campo("vProd", Centavos(total));
    for (const char* zero :
         {"vFrete", "vSeg", "vDesc", "vII", "vIPI", "vIPIDevol", "vPIS", "vCOFINS", "vOutro"})
        e.Campo(zero, "0.00");
    // With freight, discount and taxes at zero, the value of the note equals the sum of the
    // products.
    e.Campo("vNF", Centavos(total)).Fecha("ICMSTot").Fecha("total");
    e.Abre("transp").Campo("modFrete", "9").Fecha("transp");
    e.Abre("pag")
        .Abre("detPag")
        .Campo("tPag", "01")
        .Campo("vPag", Centavos(total))
        .Fecha("detPag")
        .Fecha("pag");
    e.Fecha("infNFe");
    if (assinatura) {
        // The supplement stands outside infNFe, so it is not covered by the signature over that
        // element, and the schema wants it before the signature block.
        e.Abre("infNFeSupl")
            .Campo("qrCode", "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + chave +
                                 "|2|2|1|0123456789ABCDEF0123456789ABCDEF01234567")
            .Campo("urlChave", "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta")
            .Fecha("infNFeSupl");
        // Works on a copy, because setting the option and generating the text change the object,
        // while the caller's signature is const.
        TSignature s(*assinatura);
        // The signature has a writer of its own. It must get the document's line-break option
        // before GerarXML, or the block would be written in another style than the text around it.
        s.Gerador.Opcoes.IdentarXML = e.identar();
        s.GerarXML();
        e.Texto(s.Gerador.ArquivoFormatoXML);
    }
    e.Fecha("NFe");
    return e.xml();
}

// Event type, 44-digit key and two-digit sequence: 2+6+44+2 = 54 characters. The value is computed
// at program start from kCNPJEmitente, so it must stay below that constant in this header.
inline const std::string kIdEvento = "ID110111" + ChaveNFCe() + "01";

// A cancellation event of the NFC-e above (element "evento", signed
// element "infEvento").
inline std::string EventoCancelamento(bool identar,
                                      const std::string& xJust = "CANCELAMENTO POR ERRO NA VENDA") {
    TEscritorTeste e(identar);
    // tpEvento, chNFe and nSeqEvento repeat the parts of the Id, so they change together with
    // kIdEvento. The key is that of number 1; an NFC-e written with another number is not the one
    // cancelled here.
    e.Abre(std::string("evento xmlns=\"") + kNsNFe + "\" versao=\"1.00\"")
        .Abre("infEvento Id=\"" + kIdEvento + "\"")
        .Campo("cOrgao", "35")
        .Campo("tpAmb", "2")
        .Campo("CNPJ", kCNPJEmitente)
        .Campo("chNFe", ChaveNFCe())
        .Campo("dhEvento", "2024-01-15T10:05:00-03:00")
        .Campo("tpEvento", "110111")
        .Campo("nSeqEvento", "1")
        .Campo("verEvento", "1.00")
        .Abre("detEvento versao=\"1.00\"")
        .Campo("descEvento", "Cancelamento")
        .Campo("nProt", "135240000000001")
        .Campo("xJust", xJust)
        .Fecha("detEvento")
        .Fecha("infEvento")
        .Fecha("evento");
    return e.xml();
}

// Reads as state 35, year 24, the CNPJ, model 65, series 001, then first and last number in nine
// digits each. Inutilizacao() writes the same values as fields, and nothing derives one from the
// other.
inline const std::string kIdInutilizacao = "ID35241234567800019565001000000001000000010";

// A voiding of numbers 1 to 10 (element "inutNFe", signed "infInut").
inline std::string Inutilizacao(bool identar) {
    TEscritorTeste e(identar);
    e.Abre(std::string("inutNFe xmlns=\"") + kNsNFe + "\" versao=\"4.00\"")
        .Abre("infInut Id=\"" + kIdInutilizacao + "\"")
        .Campo("tpAmb", "2")
        .Campo("xServ", "INUTILIZAR")
        .Campo("cUF", "35")
        .Campo("ano", "24")
        .Campo("CNPJ", kCNPJEmitente)
        .Campo("mod", "65")
        .Campo("serie", "1")
        .Campo("nNFIni", "1")
        .Campo("nNFFin", "10")
        .Campo("xJust", "NUMERACAO PULADA POR FALHA NO SISTEMA")
        .Fecha("infInut")
        .Fecha("inutNFe");
    return e.xml();
}

// A CF-e sale (no namespace; element "CFe", signed "infCFe").
inline std::string CFe(bool identar) {
    TEscritorTeste e(identar);
    // The 44 digits after "CFe" repeat fields below: state 35, 2401 from dEmi, model 59, the
    // serial 000123456, number 000001 and code 123456. The issuer's CNPJ appears only there; the
    // CNPJ field in ide holds a different one.
    e.Abre("CFe")
        .Abre("infCFe versaoDadosEnt=\"0.07\" Id=\"CFe35240112345678000195590001234560000011234562\"")
        .Abre("ide")
        .Campo("cUF", "35")
        .Campo("cNF", "123456")
        .Campo("mod", "59")
        .Campo("nserieSAT", "000123456")
        .Campo("nCFe", "000001")
        .Campo("dEmi", "20240115")
        .Campo("hEmi", "100000")
        .Campo("CNPJ", "16716114000172")
        .Campo("signAC", "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT")
        .Fecha("ide")
        .Abre("det nItem=\"1\"")
        .Abre("prod")
        .Campo("cProd", "1")
        .Campo("xProd", "PRODUTO CFE")
        .Campo("vProd", "10.00")
        .Fecha("prod")
        .Fecha("det")
        .Abre("total")
        .Campo("vCFe", "10.00")
        .Fecha("total")
        .Fecha("infCFe")
        .Fecha("CFe");
    return e.xml();
}

// A document without any identifier: the reference is the empty URI.
inline std::string SemIdentificador(bool identar) {
    // Neither a namespace nor an attribute is written, unlike the other documents here.
    TEscritorTeste e(identar);
    e.Abre("Documento")
        .Abre("Dados")
        .Campo("Numero", "1")
        .Campo("Texto", "SEM IDENTIFICADOR")
        .Fecha("Dados")
        .Fecha("Documento");
    return e.xml();
}

}  // namespace pdv::test
