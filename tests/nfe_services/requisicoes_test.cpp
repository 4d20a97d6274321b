// The request writers of the status, receipt, situation and cadastre
// queries: their exact text, the national schemas and the alerts of values
// that break a field's rules; and the requests' file names.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mensagens_apoio.h"
#include "nfe_services/pcn_cons_cad.h"
#include "nfe_services/pcn_cons_reci_nfe.h"
#include "nfe_services/pcn_cons_sit_nfe.h"
#include "nfe_services/pcn_cons_stat_serv.h"
#include "nfe_services/pcn_inut_nfe.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tests/nfe_model/nfe_documentos.h"

namespace pdv {
namespace {

// Spliced into the root element of the expected texts. The comparison is byte for byte, so the
// attribute order and quoting here count as part of the contract.
const std::string kNs = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
// A well-formed key of 44 digits. The short-key case takes substr(0, 43), which drops only the
// final 0, and the file name test puts "NFe" in front of it.
const std::string kChave = "35240611222333000181650010000000101123456780";

// Copies of what one writer run left behind. The helpers build their message as a local object, so
// text and alerts have to be taken out before it is destroyed.
struct TEscrito {
    bool ok = false;
    std::string xml;
    std::vector<std::string> alertas;
};

// Works for message types that expose a Gerador and a GerarXML returning something convertible to
// bool.
template <class M>
TEscrito Escrever(M& m) {
    // Set before GerarXML so that alerts raised during the run come out in the layout the table
    // expects, such as "BP04/nRec: Conteúdo inválido".
    m.Gerador.Opcoes.FormatoAlerta = test::kFormatoAlertaTeste;
    TEscrito r;
    r.ok = m.GerarXML();
    // Read whatever GerarXML returned, because a refused value must still appear in the text: a
    // receipt ending in X is written as given and also raises an alert.
    r.xml = m.Gerador.ArquivoFormatoXML;
    r.alertas = m.Gerador.ListaDeAlertas;
    return r;
}

// The state code goes in as an int, so the padding is the writer's work: 5 becomes <cUF>05</cUF>.
TEscrito Status(TpcnTipoAmbiente tpAmb, int cUF) {
    TConsStatServ m;
    m.tpAmb = tpAmb;
    m.cUF = cUF;
    m.Versao = "4.00";
    return Escrever(m);
}

// The environment is fixed to taHomologacao, which is written as tpAmb 2; Situacao uses
// taProducao, written as 1. Between them both values appear outside the status cases.
TEscrito Recibo(const std::string& nRec) {
    TConsReciNFe m;
    m.tpAmb = TpcnTipoAmbiente::taHomologacao;
    m.nRec = nRec;
    m.Versao = "4.00";
    return Escrever(m);
}

TEscrito Situacao(const std::string& chave) {
    TConsSitNFe m;
    m.tpAmb = TpcnTipoAmbiente::taProducao;
    m.chNFe = chave;
    m.Versao = "4.00";
    return Escrever(m);
}

// The three identifiers are passed together so that the cases can test which one is written. UF
// stays SP, and the layout version is 2.00 where the other queries use 4.00.
TEscrito Cadastro(const std::string& IE, const std::string& CNPJ, const std::string& CPF) {
    TConsCad m;
    m.UF = "SP";
    m.IE = IE;
    m.CNPJ = CNPJ;
    m.CPF = CPF;
    m.Versao = "2.00";
    return Escrever(m);
}

TEST(Requisicoes, WriterTable) {
    struct Caso {
        const char* nome;
        // A function rather than a finished result, so the message is built inside the loop, where
        // the trace already names the case.
        std::function<TEscrito()> escrever;
        std::string xml;
        const char* schema;  // empty: not valid by design
        // Compared in order and in full. An empty receipt must give the content alert first and
        // the missing-value alert second.
        std::vector<std::string> alertas;
    };
    // Receipts need 15 digits: 35100000001234X has the right length and fails only on content,
    // while 35100000001234 has 14 and fails only on length. For the cadastre, IE is written in
    // preference to CNPJ, and punctuation is stripped. A CNPJ of 11 digits is written as CPF; one
    // of 13, 1222333000181, is filled to 01222333000181 and then raises GP07. No identifier at all
    // raises no alert, so that case expects success even though its text is not checked against a
    // schema.
    const std::vector<Caso> casos = {
        {"status",
         [] { return Status(TpcnTipoAmbiente::taHomologacao, 35); },
         "<consStatServ " + kNs +
             " versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>",
         "consStatServ_v4.00.xsd",
         {}},
        {"status, one-digit state code padded",
         [] { return Status(TpcnTipoAmbiente::taProducao, 5); },
         "<consStatServ " + kNs +
             " versao=\"4.00\"><tpAmb>1</tpAmb><cUF>05</cUF><xServ>STATUS</xServ></consStatServ>",
         "",
         {}},
        {"receipt",
         [] { return Recibo("351000000012345"); },
         "<consReciNFe " + kNs +
             " versao=\"4.00\"><tpAmb>2</tpAmb><nRec>351000000012345</nRec></consReciNFe>",
         "consReciNFe_v4.00.xsd",
         {}},
        {"receipt with a letter",
         [] { return Recibo("35100000001234X"); },
         "<consReciNFe " + kNs +
             " versao=\"4.00\"><tpAmb>2</tpAmb><nRec>35100000001234X</nRec></consReciNFe>",
         "",
         {"BP04/nRec: Conteúdo inválido"}},
        {"receipt too short",
         [] { return Recibo("35100000001234"); },
         "<consReciNFe " + kNs + " versao=\"4.00\"><tpAmb>2</tpAmb><nRec>35100000001234</nRec></consReciNFe>",
         "",
         {"BP04/nRec: Tamanho menor que o mínimo permitido [35100000001234]"}},
        {"receipt empty",
         [] { return Recibo(""); },
         "<consReciNFe " + kNs + " versao=\"4.00\"><tpAmb>2</tpAmb><nRec/></consReciNFe>",
         "",
         {"BP04/nRec: Conteúdo inválido", "BP04/nRec: Nenhum valor informado"}},
        {"situation",
         [] { return Situacao(kChave); },
         "<consSitNFe " + kNs + " versao=\"4.00\"><tpAmb>1</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + kChave +
             "</chNFe></consSitNFe>",
         "consSitNFe_v4.00.xsd",
         {}},
        {"situation, 43-digit key still written",
         [] { return Situacao(kChave.substr(0, 43)); },
         "<consSitNFe " + kNs + " versao=\"4.00\"><tpAmb>1</tpAmb><xServ>CONSULTAR</xServ><chNFe>" +
             kChave.substr(0, 43) + "</chNFe></consSitNFe>",
         "",
         {"EP05/chNFe: Tamanho menor que o mínimo permitido [" + kChave.substr(0, 43) + "]"}},
        {"cadastre by CNPJ",
         [] { return Cadastro("", "11.222.333/0001-81", ""); },
         "<ConsCad " + kNs +
             " versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>SP</UF>"
             "<CNPJ>11222333000181</CNPJ></infCons></ConsCad>",
         "consCad_v2.00.xsd",
         {}},
        {"cadastre by IE wins over CNPJ",
         [] { return Cadastro("110042490114", "11222333000181", ""); },
         "<ConsCad " + kNs +
             " versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>SP</UF>"
             "<IE>110042490114</IE></infCons></ConsCad>",
         "consCad_v2.00.xsd",
         {}},
        {"cadastre by CPF",
         [] { return Cadastro("", "", "111.444.777-35"); },
         "<ConsCad " + kNs +
             " versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>SP</UF>"
             "<CPF>11144477735</CPF></infCons></ConsCad>",
         "consCad_v2.00.xsd",
         {}},
        {"cadastre, 11 digits given as CNPJ become a CPF",
         [] { return Cadastro("", "11144477735", ""); },
         "<ConsCad " + kNs +
             " versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>SP</UF>"
             "<CPF>11144477735</CPF></infCons></ConsCad>",
         "consCad_v2.00.xsd",
         {}},
        {"cadastre, short CNPJ zero-filled and refused",
         [] { return Cadastro("", "1222333000181", ""); },
         "<ConsCad " + kNs +
             " versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>SP</UF>"
             "<CNPJ>01222333000181</CNPJ></infCons></ConsCad>",
         "",
         {"GP07/CNPJ: Conteúdo inválido"}},
        {"cadastre without any identifier",
         [] { return Cadastro("", "", ""); },
         "<ConsCad " + kNs +
             " versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ><UF>SP</UF></infCons></ConsCad>",
         "",
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const TEscrito e = c.escrever();
        EXPECT_EQ(e.xml, c.xml);
        EXPECT_EQ(e.alertas, c.alertas);
        // Ties the return value to the alerts: GerarXML must succeed exactly when the case expects
        // none.
        EXPECT_EQ(e.ok, c.alertas.empty());
        // Tests the first character, so an empty string skips validation. That covers the cases
        // with alerts and also two without: the padded state code and the cadastre with no
        // identifier.
        if (*c.schema) test::ConferirSchema(e.xml, c.schema);
    }
}

TEST(Requisicoes, FileNames) {
    // A fixed time makes the status name predictable: 5 March 2026, 07:08:09 becomes
    // 20260305070809. Declared before the object that refers to it, so it is destroyed after it.
    TRelogioTeste relogio{EncodeDateTime(2026, 3, 5, 7, 8, 9)};
    TRelogioInstalado instalado{relogio};
    EXPECT_EQ(TConsStatServ().ObterNomeArquivo(), "20260305070809-ped-sta.xml");

    TConsReciNFe recibo;
    // With no receipt number the name is just the suffix; nothing is substituted for the missing
    // part.
    EXPECT_EQ(recibo.ObterNomeArquivo(), "-ped-rec.xml");
    // Spaces, dot, hyphen and letter are dropped from the name, leaving the 15 digits
    // 351000000012345.
    recibo.nRec = " 35.1000 0000-12345a";
    EXPECT_EQ(recibo.ObterNomeArquivo(), "351000000012345-ped-rec.xml");

    TConsSitNFe situacao;
    // The "NFe" prefix must not reach the file name, which starts directly with the 44 digits.
    situacao.chNFe = "NFe" + kChave;
    EXPECT_EQ(situacao.ObterNomeArquivo(), kChave + "-ped-sit.xml");

    TinutNFe inut;
    EXPECT_EQ(inut.ObterNomeArquivo(), "-ped-inu.xml");
    inut.cUF = 35;
    inut.ano = 24;
    inut.CNPJ = "11222333000181";
    inut.modelo = 65;
    inut.serie = 1;
    inut.nNFIni = 10;
    inut.nNFFin = 12;
    // The name is read after this run, with the fields filled in; the result is not examined
    // because only the name matters here.
    inut.GerarXML();
    // The parts are joined with fixed widths: 35, 24, 11222333000181, 65, then series 1 as 001,
    // and the range 10 to 12 as 000000010 and 000000012, 41 digits in all.
    EXPECT_EQ(inut.ObterNomeArquivo(), "35241122233300018165001000000010000000012-ped-inu.xml");
}

}  // namespace
}  // namespace pdv
