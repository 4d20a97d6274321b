// The SAT network configuration: the "config" document of each kind of
// network, read back to the same model, its alerts, the codes and the file.
#include "sat/pcn_rede.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/arquivos.h"
#include "sat/pcn_rede_w.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using L = TTipoLan;

// The document as lines: the declaration, then three blanks a level.
std::string Documento(const std::vector<std::string>& elementos) {
    // Tests compare this with the output as a whole, so the order of the elements, the CRLF breaks
    // and the final break are all part of what is expected.
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n";
    for (const auto& e : elementos) s += "   " + e + "\r\n";
    return s + "</config>\r\n";
}

// Compares field by field. A field added to TRede must be added here as well, or a value lost
// between writing and reading would go unnoticed.
bool Iguais(const TRede& a, const TRede& b) {
    return a.tipoInter == b.tipoInter && a.SSID == b.SSID && a.seg == b.seg && a.codigo == b.codigo &&
           a.tipoLan == b.tipoLan && a.lanIP == b.lanIP && a.lanMask == b.lanMask && a.lanGW == b.lanGW &&
           a.lanDNS1 == b.lanDNS1 && a.lanDNS2 == b.lanDNS2 && a.usuario == b.usuario && a.senha == b.senha &&
           a.proxy == b.proxy && a.proxy_ip == b.proxy_ip && a.proxy_porta == b.proxy_porta &&
           a.proxy_user == b.proxy_user && a.proxy_senha == b.proxy_senha;
}

struct CasoRede {
    const char* nome;
    TRede modelo;
    std::vector<std::string> elementos;
};

// Starts from a default TRede, so a table row names only the fields that matter to it.
TRede Modelo(std::function<void(TRede&)> f) {
    TRede r;
    f(r);
    return r;
}

TEST(Rede, CadaTipoDeRedeEscritoELidoDeVolta) {
    // Each row is written, compared with the expected lines, read back and compared with the
    // model. Several rows also fill fields that do not belong to their kind of network, to show
    // that these stay out of the document.
    const std::vector<CasoRede> casos = {
        {"cabo, DHCP, sem proxy",
         TRede(),
         {"<tipoInter>ETHE</tipoInter>", "<tipoLan>DHCP</tipoLan>", "<proxy>0</proxy>"}},
        {"sem fio WPA2",
         Modelo([](TRede& r) {
             r.tipoInter = TTipoInterface::infWIFI;
             r.SSID = "LOJA-CAIXAS";
             r.seg = TSegSemFio::segWPA2;
             r.codigo = "chave wifi 123";
         }),
         {"<tipoInter>WIFI</tipoInter>", "<SSID>LOJA-CAIXAS</SSID>", "<seg>WPA2</seg>",
          "<codigo>chave wifi 123</codigo>", "<tipoLan>DHCP</tipoLan>", "<proxy>0</proxy>"}},
        {"sem fio aberta",
         Modelo([](TRede& r) {
             // The security type is left at its default, and neither seg nor codigo may be written
             // for an open network.
             r.tipoInter = TTipoInterface::infWIFI;
             r.SSID = "ABERTA";
         }),
         {"<tipoInter>WIFI</tipoInter>", "<SSID>ABERTA</SSID>", "<tipoLan>DHCP</tipoLan>",
          "<proxy>0</proxy>"}},
        {"endereço fixo",
         Modelo([](TRede& r) {
             r.tipoLan = L::lanIPFIX;
             r.lanIP = "192.168.0.50";
             r.lanMask = "255.255.255.0";
             r.lanGW = "192.168.0.1";
             r.lanDNS1 = "8.8.8.8";
             r.lanDNS2 = "1.1.1.1";
             // Belongs to PPPoE, so with a fixed address it must not reach the document.
             r.usuario = "nao-escrito";
         }),
         {"<tipoInter>ETHE</tipoInter>", "<tipoLan>IPFIX</tipoLan>", "<lanIP>192.168.0.50</lanIP>",
          "<lanMask>255.255.255.0</lanMask>", "<lanGW>192.168.0.1</lanGW>", "<lanDNS1>8.8.8.8</lanDNS1>",
          "<lanDNS2>1.1.1.1</lanDNS2>", "<proxy>0</proxy>"}},
        {"PPPoE",
         Modelo([](TRede& r) {
             r.tipoLan = L::lanPPPoE;
             r.usuario = "loja@provedor";
             r.senha = "pppoe-s3nha";
             // The reverse case: an address is held but not written, since PPPoE uses only the
             // user and password.
             r.lanIP = "10.0.0.9";
         }),
         {"<tipoInter>ETHE</tipoInter>", "<tipoLan>PPPoE</tipoLan>", "<usuario>loja@provedor</usuario>",
          "<senha>pppoe-s3nha</senha>", "<proxy>0</proxy>"}},
        {"proxy transparente com campos vazios",
         Modelo([](TRede& r) {
             // Only two of the proxy fields are filled; the empty port and user are skipped
             // instead of being written as empty elements.
             r.proxy = 2;
             r.proxy_ip = "10.1.1.1";
             r.proxy_senha = "px-s3nha";
         }),
         {"<tipoInter>ETHE</tipoInter>", "<tipoLan>DHCP</tipoLan>", "<proxy>2</proxy>",
          "<proxy_ip>10.1.1.1</proxy_ip>", "<proxy_senha>px-s3nha</proxy_senha>"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TRede modelo = c.modelo;
        const std::string xml = modelo.AsXMLString();
        EXPECT_EQ(xml, Documento(c.elementos));
        TRede lido;
        lido.tipoLan = L::lanIPFIX;  // reading clears first
        lido.SetAsXMLString(xml);
        // What the document leaves out reads as cleared.
        TRede esperado = c.modelo;
        // The fixed-address row is the one this affects: its "nao-escrito" must read back as
        // empty. The comma keeps both clears under the same condition.
        if (esperado.tipoLan != L::lanPPPoE) esperado.usuario.clear(), esperado.senha.clear();
        // Clearing lanIP is enough, because no row without a fixed address sets the mask, the
        // gateway or the DNS fields.
        if (esperado.tipoLan != L::lanIPFIX) esperado.lanIP.clear();
        EXPECT_TRUE(Iguais(lido, esperado));
    }
}

TEST(Rede, AlertasDoSSIDECodigos) {
    TRede r;
    // One name that is too long serves both halves of the test: it is ignored on the default wired
    // network and reported on a wireless one.
    r.SSID = std::string(33, 'A');
    TRedeW cabo(r);
    EXPECT_TRUE(cabo.GerarXml());  // not written for a wired network

    r.tipoInter = TTipoInterface::infWIFI;
    TRedeW sem(r);
    EXPECT_FALSE(sem.GerarXml());
    // An ASSERT, because the next check reads element 0 and must not run on an empty list.
    ASSERT_FALSE(sem.Gerador().ListaDeAlertas.empty());
    EXPECT_NE(sem.Gerador().ListaDeAlertas[0].find("Tamanho maior que o máximo permitido"),
              std::string::npos);

    TRede lido;
    // Codes are accepted in any mix of case: "wifi", "wpa2" and "pppoe" give the same values as
    // the spellings the writer uses.
    lido.SetAsXMLString(
        "<config><tipoInter>wifi</tipoInter><seg>wpa2</seg><tipoLan>pppoe</tipoLan>"
        "<proxy_porta>3128</proxy_porta></config>");
    EXPECT_EQ(lido.tipoInter, TTipoInterface::infWIFI);
    EXPECT_EQ(lido.seg, TSegSemFio::segWPA2);
    EXPECT_EQ(lido.tipoLan, L::lanPPPoE);
    EXPECT_EQ(lido.proxy_porta, 3128);
    // An unknown code falls back to DHCP and a proxy that is not a number to 0. The pppoe from the
    // previous reading must not survive.
    lido.SetAsXMLString("<config><tipoLan>FIBRA</tipoLan><proxy>x</proxy></config>");
    EXPECT_EQ(lido.tipoLan, L::lanDHCP);
    EXPECT_EQ(lido.proxy, 0);
    lido.usuario = "resto";
    // With a root other than "config" nothing inside is read, not even a valid tipoLan, but the
    // model is still cleared, so the leftover user goes too.
    lido.SetAsXMLString("<outro><tipoLan>IPFIX</tipoLan></outro>");
    EXPECT_TRUE(Iguais(lido, TRede()));

    // Starts as true so that the check below proves the conversion itself set it to false.
    bool ok = true;
    EXPECT_EQ(TextoParaSegSemFio(ok, "nada"), TSegSemFio::segNONE);
    EXPECT_FALSE(ok);
    EXPECT_EQ(SegSemFioParaTexto(TSegSemFio::segWPA_ENTERPRISE), "WPAENTERPRISE");
    // An open network has no text of its own, which fits the "sem fio aberta" row, where no seg
    // element is written.
    EXPECT_EQ(SegSemFioParaTexto(TSegSemFio::segNONE), "");
}

TEST(Rede, ArquivoSoDoDonoELidoDeVolta) {
    test::TempDir pasta;
    const std::string arquivo = pasta.str() + "/rede.xml";
    TRede r;
    r.tipoInter = TTipoInterface::infWIFI;
    r.SSID = "LOJA";
    r.codigo = "segredo-wifi";
    ASSERT_TRUE(r.SaveToFile(arquivo));
    struct stat st {};
    ASSERT_EQ(::stat(arquivo.c_str(), &st), 0);
    // The mask removes the file type bits from st_mode. Only the owner may read and write, as the
    // file holds the wireless key in plain text.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The file must hold exactly the bytes of AsXMLString, with no conversion of its CRLF breaks.
    EXPECT_EQ(LerArquivoBinario(arquivo), r.AsXMLString());
    TRede lido;
    ASSERT_TRUE(lido.LoadFromFile(arquivo));
    EXPECT_TRUE(Iguais(lido, r));
}

}  // namespace
}  // namespace pdv
