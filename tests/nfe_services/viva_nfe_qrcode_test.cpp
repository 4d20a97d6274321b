/*
 * Checks the QR-code text and consultation address printed on NFC-e, and the extra key used for
 * documents issued in contingency. For the QR code, a component with a fixed endpoint answer
 * builds the text, a separate Python script builds it again from the same inputs, and the two must
 * be equal. A further test uses the component's real address table. The contingency key is
 * compared with prefixes written out by hand, closed by a check digit computed here. The QR
 * comparison needs python3 on the machine.
 */
#include <gtest/gtest.h>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_conversao_nfe.h"
#include "nfe_model/pcn_nfe.h"
#include "nfe_services/viva_nfe.h"
#include "platform/texto.h"
#include "tests/nfe_model/nfe_w_apoio.h"
#include "tests/nfe_services/nfe_teste.h"
#include "tests/support/certificados_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

// A component whose endpoint table answers one base address for every
// lookup, and remembers what it was asked.
class TNFeBaseFixa : public TVIVaNFe {
  public:
    // base is set before a call and returned for every lookup. pedido holds only the latest
    // lookup, so a test must read it before it causes another.
    std::string base, pedido;
    std::string LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                               TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                               double VersaoBase) override {
        // The version is cut to a whole number, so a São Paulo test-environment request for
        // version 1 is remembered as "NFCe SP 2 URL-QRCode 1".
        pedido = ModeloDFe + " " + UF + " " + TipoAmbienteParaTexto(TipoAmbiente) + " " + NomeServico + " " +
                 std::to_string(static_cast<int>(VersaoBase));
        return base;
    }
};

// The tax authority's published QR-code form, written apart from our code:
// the arguments in, the expected text out.
const char* const kOraculoQR = R"PY(
import hashlib, sys
ver, base, chave, amb, dest, dhemi, vnf, vicms, dig, idcsc, csc, cuf = sys.argv[1:]
def hx(s):
    h = s.encode('utf-8').hex().upper()
    return h.lower() if cuf in ('35', '41', '50') else h
if ver in ('0', '1'):
    p = 'chNFe=' + chave + '&nVersao=100&tpAmb=' + amb
    if dest.strip():
        p += '&cDest=' + dest.strip()
    p += '&dhEmi=' + hx(dhemi) + '&vNF=' + vnf + '&vICMS=' + vicms + '&digVal=' + hx(dig) + '&cIdToken='
    t = '%06d' % int(idcsc)
    h = hashlib.sha1((p + t + csc).encode('utf-8')).hexdigest().upper()
    sys.stdout.write(base + ('&' if '?' in base else '?') + p + t + '&cHashQRCode=' + h)
else:
    p = chave + '|2|' + amb + '|'
    if chave[34] == '9':
        p += dhemi[8:10] + '|' + vnf + '|' + hx(dig) + '|'
    t = str(int(idcsc))
    h = hashlib.sha1((p + t + csc).encode('utf-8')).hexdigest().upper()
    sys.stdout.write(base + ('' if '?p=' in base else '?p=') + p + t + '|' + h)
)PY";

// Quotes one shell argument. A single quote inside closes the text, adds an escaped quote and
// opens it again: a'b becomes 'a'\''b'. The script is full of such quotes, and the addresses hold
// ? and &, which the shell would otherwise interpret. An empty argument becomes '' and so still
// counts.
std::string Aspas(const std::string& s) { return "'" + SubstituirTexto(s, "'", "'\\''") + "'"; }

// Runs the script with the arguments in the order it unpacks them; it takes exactly twelve, so one
// more or fewer makes it fail. Versions 0 and 1 give the named-field form with the CSC id padded
// to six digits. Version 2 gives the form with bars and the id without leading zeros, so "000007"
// becomes 7. The script writes no final newline, so its output can be compared whole.
std::string Oraculo(const std::vector<std::string>& argumentos) {
    std::string cmd = "python3 -c " + Aspas(kOraculoQR);
    for (const auto& a : argumentos) cmd += " " + Aspas(a);
    return RunCommand(cmd);
}

// Each text has 43 digits, and ChaveValida makes a valid key of it. The first two are the state
// code. The digit at index 34 is 1 in the ordinary keys and 9 in the offline ones; in version 2
// that 9 adds the day, the total and the digest to the text.
const std::string kChaveSP = ChaveValida("3526121234567800019565001000000123100030517");
const std::string kChaveSPOffline = ChaveValida("3526121234567800019565001000000123900030517");
const std::string kChaveRS = ChaveValida("4326121234567800019565001000000123100030517");
const std::string kChaveRSOffline = ChaveValida("4326121234567800019565001000000123900030517");
const std::string kChavePR = ChaveValida("4126121234567800019565001000000123100030517");
const std::string kChaveMSOffline = ChaveValida("5026121234567800019565001000000123900030517");
const std::string kChaveAM = ChaveValida("1326121234567800019565001000000123100030517");
// The digest contains +, / and =, which have a meaning of their own in addresses; the published
// form writes it in hexadecimal.
const std::string kDigest = "Xk3+9vZ/AbCdEfGhIjKlMnOpQrs=";
const std::string kCSC = "0123456789ABCDEF-csc-teste";

class QRCode : public NFeTeste {
  protected:
    // Set for every test of the fixture, because GetURLQRCode raises without a CSC.
    QRCode() { nfe_.Configuracoes().Geral().DefinirCSC(kCSC); }
    FusoPCN fuso_;  // state offsets, as the document writer uses them
    TNFeBaseFixa nfe_;
};

// Each case sets the configuration, asks for the text and compares it with the script's. The cases
// vary the state, the layout, the environment, the buyer, online or offline issue and the shape of
// the base address, including an empty one.
TEST_F(QRCode, TextsAsTheTaxAuthorityPublishesThem) {
    struct {
        const char* nome;
        int cUF;
        double layout;
        TpcnVersaoQrCode configurada;
        TpcnTipoAmbiente amb;
        std::string chave, dest;
        const char* vNF;
        const char* vICMS;
        std::string idCSC, base;
        // The version the lookup should ask for, which can differ from the configured one: layout
        // 3.10 gives 0 with veqr200 set, and layout 4.00 gives 1 with veqr000 set.
        int versaoPedida;
        std::string dhEmi;  // what the writer puts in dhEmi
    } casos[] = {
        {"v1 SP no buyer", 35, 4.0, TpcnVersaoQrCode::veqr100, TpcnTipoAmbiente::taHomologacao, kChaveSP, "",
         "16.00", "0", "1", "https://sp.exemplo/qrcode", 1, "2026-12-21T10:30:15-03:00"},
        {"v1 RS buyer, base with ?", 43, 4.0, TpcnVersaoQrCode::veqr100, TpcnTipoAmbiente::taProducao,
         kChaveRS, "  12345678909 ", "1234.5", "2.35", "123456", "https://rs.exemplo/NFCE-COM.aspx?x=1", 1,
         "2026-12-21T10:30:15-03:00"},
        {"3.10 is v0 whatever is set", 41, 3.1, TpcnVersaoQrCode::veqr200, TpcnTipoAmbiente::taProducao,
         kChavePR, "11222333000181", "16.00", "1.92", "2", "http://pr.exemplo/consulta", 0,
         "2026-12-21T10:30:15-03:00"},
        {"4.00 set to v0 gets v1", 43, 4.0, TpcnVersaoQrCode::veqr000, TpcnTipoAmbiente::taHomologacao,
         kChaveRS, "", "0", "0", "15", "https://rs.exemplo/qr", 1, "2026-12-21T10:30:15-03:00"},
        {"v1 AM offset", 13, 4.0, TpcnVersaoQrCode::veqr100, TpcnTipoAmbiente::taHomologacao, kChaveAM,
         "EX123", "7.10", "0", "1", "http://am.exemplo/qr", 1, "2026-12-21T10:30:15-04:00"},
        {"v2 SP online", 35, 4.0, TpcnVersaoQrCode::veqr200, TpcnTipoAmbiente::taHomologacao, kChaveSP, "",
         "16.00", "0", "1", "https://sp.exemplo/qrcode", 2, "2026-12-21T10:30:15-03:00"},
        {"v2 SP offline", 35, 4.0, TpcnVersaoQrCode::veqr200, TpcnTipoAmbiente::taHomologacao,
         kChaveSPOffline, "12345678909", "16.00", "0", "1", "https://sp.exemplo/qrcode", 2,
         "2026-12-21T10:30:15-03:00"},
        {"v2 MS offline, base with ?p=", 50, 4.0, TpcnVersaoQrCode::veqr200, TpcnTipoAmbiente::taProducao,
         kChaveMSOffline, "", "99.99", "0", "000007", "http://ms.exemplo/qrcode?p=", 2,
         "2026-12-21T10:30:15-04:00"},
        {"v2 RS offline", 43, 4.0, TpcnVersaoQrCode::veqr200, TpcnTipoAmbiente::taHomologacao,
         kChaveRSOffline, "", "1234.5", "2.35", "123456", "https://rs.exemplo/qr?x=1", 2,
         "2026-12-21T10:30:15-03:00"},
        {"empty base v1", 35, 4.0, TpcnVersaoQrCode::veqr100, TpcnTipoAmbiente::taHomologacao, kChaveSP, "",
         "1.00", "0", "1", "", 1, "2026-12-21T10:30:15-03:00"},
        {"empty base v2", 35, 4.0, TpcnVersaoQrCode::veqr200, TpcnTipoAmbiente::taHomologacao, kChaveSP, "",
         "1.00", "0", "1", "", 2, "2026-12-21T10:30:15-03:00"},
    };
    // All cases share this local time. Only the offset in the expected dhEmi changes with the
    // state: -03:00 for São Paulo, -04:00 for Amazonas and Mato Grosso do Sul.
    const TDateTime dEmi = EncodeDateTime(2026, 12, 21, 10, 30, 15);
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        auto& g = nfe_.Configuracoes().Geral();
        g.VersaoQRCode = k.configurada;
        g.DefinirIdCSC(k.idCSC);
        nfe_.base = k.base;
        // The key is passed with its NFe prefix, as in the document's ID, while the script
        // receives the bare key, so the component has to strip it. The buyer is passed with any
        // blanks it has, and both sides must trim it.
        const std::string qr =
            nfe_.GetURLQRCode(k.cUF, k.amb, "NFe" + k.chave, k.dest, dEmi, Currency::FromString(k.vNF),
                              Currency::FromString(k.vICMS), kDigest, k.layout);
        const std::string amb = TipoAmbienteParaTexto(k.amb);
        // Checked at once, because the consultation lookup further down overwrites pedido.
        EXPECT_EQ(nfe_.pedido, "NFCe " + SiglaUFPorCodigo(k.cUF) + " " + amb + " URL-QRCode " +
                                   std::to_string(k.versaoPedida));
        // Writes an amount with two decimals, as the component must: "0" becomes "0.00", "1234.5"
        // becomes "1234.50" and "16.00" stays as it is. It only pads, so the table must not give
        // more than two decimals.
        const auto dinheiro = [](const char* v) {
            const std::string t = v;
            const size_t ponto = t.find('.');
            if (ponto == std::string::npos) return t + ".00";
            return t.size() - ponto == 2 ? t + "0" : t;
        };
        // The script gets the version actually expected, not the configured one; otherwise the
        // cases where the layout overrides the setting would compare the wrong form.
        const std::string esperado =
            Oraculo({std::to_string(k.versaoPedida), k.base, k.chave, amb, k.dest, k.dhEmi, dinheiro(k.vNF),
                     dinheiro(k.vICMS), kDigest, k.idCSC, kCSC, std::to_string(k.cUF)});
        EXPECT_EQ(qr, esperado);

        // The consultation address is the same lookup of its own key.
        nfe_.GetURLConsultaNFCe(k.cUF, k.amb, k.layout);
        EXPECT_EQ(nfe_.pedido, "NFCe " + SiglaUFPorCodigo(k.cUF) + " " + amb + " URL-ConsultaNFCe " +
                                   std::to_string(k.versaoPedida));
    }
}

TEST_F(QRCode, NoCSCRaisesBeforeAnythingIsHashed) {
    nfe_.Configuracoes().Geral().DefinirCSC("");
    // The other arguments are usable, so the missing CSC alone causes the error. The key comes
    // without the NFe prefix here, which is accepted as well.
    EXPECT_EQ(MensagemErro<EVIVaNFeException>([&] {
                  nfe_.GetURLQRCode(35, TpcnTipoAmbiente::taHomologacao, kChaveSP, "",
                                    EncodeDate(2026, 12, 21), Currency(1), Currency(), kDigest, 4.0);
              }),
              "CSC não informado para a emissão de NFC-e");
}

TEST_F(QRCode, VersionByLayout) {
    using enum TpcnVersaoQrCode;
    // For layout 4.00 the setting stands, except that veqr000 is raised to veqr100. For the older
    // layouts listed here the result is veqr000 whatever is configured.
    struct {
        TpcnVersaoQrCode configurada;
        TpcnVersaoDF layout;
        TpcnVersaoQrCode esperada;
    } casos[] = {
        {veqr000, TpcnVersaoDF::ve400, veqr100}, {veqr100, TpcnVersaoDF::ve400, veqr100},
        {veqr200, TpcnVersaoDF::ve400, veqr200}, {veqr200, TpcnVersaoDF::ve310, veqr000},
        {veqr100, TpcnVersaoDF::ve300, veqr000}, {veqr200, TpcnVersaoDF::ve200, veqr000},
    };
    for (const auto& k : casos)
        EXPECT_EQ(TVIVaNFe::AjustarVersaoQRCode(k.configurada, k.layout), k.esperada)
            << static_cast<int>(k.configurada) << " " << static_cast<int>(k.layout);
}

// The built-in table: PR has a 2.00 address; a lookup with version 0 (a
// 3.10 document) takes the bare key.
TEST(QRCodeTabela, BaseAddressesOfTheBuiltInTable) {
    FusoPCN fuso;
    // The plain component, without the fixed answer, so these lookups reach the real table.
    TVIVaNFe nfe;
    nfe.Configuracoes().Geral().DefinirCSC(kCSC);
    nfe.Configuracoes().Geral().DefinirIdCSC("1");
    nfe.Configuracoes().Geral().VersaoQRCode = TpcnVersaoQrCode::veqr200;
    // Captures nfe by reference and reads the QR version at the time of each call, so changing the
    // setting below changes what the same lambda returns.
    const auto qr = [&](double layout) {
        return nfe.GetURLQRCode(41, TpcnTipoAmbiente::taHomologacao, kChavePR, "", EncodeDate(2026, 12, 21),
                                Currency(1), Currency(), kDigest, layout);
    };
    // After the key come the form version 2, environment 2 and CSC id 1. The key is an online one,
    // so no day, total or digest stands between them; the hash follows.
    EXPECT_TRUE(IniciaCom(qr(4.0), "http://www.fazenda.pr.gov.br/nfce/qrcode?p=" + kChavePR + "|2|2|1|"))
        << qr(4.0);
    // Still configured for version 2, but layout 3.10 falls back to version 0, which changes both
    // the table entry and the form of the query.
    EXPECT_TRUE(IniciaCom(qr(3.1), "http://www.fazenda.pr.gov.br/nfce/qrcode?chNFe=" + kChavePR)) << qr(3.1);
    // Under version 1 the same state answers from a different host, which shows that the version
    // takes part in the lookup.
    nfe.Configuracoes().Geral().VersaoQRCode = TpcnVersaoQrCode::veqr100;
    EXPECT_TRUE(IniciaCom(
        qr(4.0), "http://www.dfeportal.fazenda.pr.gov.br/dfe-portal/rest/servico/consultaNFCe?chNFe="))
        << qr(4.0);
    EXPECT_EQ(nfe.GetURLConsultaNFCe(41, TpcnTipoAmbiente::taHomologacao, 4.0),
              "http://www.fazenda.pr.gov.br/nfce/consulta");
}

// --- contingency key -----------------------------------------------------------

// Modulo 11 written out here: weights 4 3 2 9 8 ... 2 over the 35 digits.
std::string DigitoIndependente(const std::string& t) {
    // One weight per digit, so the text must have exactly 35 characters.
    const std::string pesos = "43298765432987654329876543298765432";
    // Anything of another length, or with a character that isn't a digit, gets "0". The punctuated
    // and the short cases in the table depend on this.
    if (t.size() != 35 || t.find_first_not_of("0123456789") != std::string::npos) return "0";
    int soma = 0;
    for (size_t i = 0; i < 35; ++i) soma += (t[i] - '0') * (pesos[i] - '0');
    // Remainders 0 and 1 would give 11 and 10, which don't fit in one digit, so they become 0. For
    // the offline case in the table the sum is 185, the remainder 9 and the digit 2.
    const int resto = soma % 11;
    return resto < 2 ? "0" : std::to_string(11 - resto);
}

// The key is the first two digits of a city code, the form of issue, the buyer's number in 14
// places, the total in cents in 14 places, a flag for ICMS and one for ST (1 when there is a
// value, 2 when zero), the day, and the check digit. A foreign buyer gives 99 and a zeroed number.
// Outgoing documents use the buyer's city, incoming ones the issuer's: with 3304557 and 3550308
// the incoming key begins with 35.
TEST(ChaveContingencia, TableOfCases) {
    struct {
        const char* nome;
        const char* ufDest;
        int cMunDest, cMunEmit;
        TpcnTipoNFe tpNF;
        TpcnTipoEmissao tpEmis;
        const char* cnpjcpf;
        const char* vNF;
        const char* vICMS;
        // Amounts are texts so that the ties are exact. Half a cent goes to the even cent:
        // 1234.565 gives 123456, 1234.575 gives 123458 and 0.015 gives 2, while 0.0049 gives 0.
        const char* vST;
        int dia;
        // The expected key without its check digit. It normally has 35 characters; with city code
        // 0 the state part is a single 0, leaving 34, and nothing pads it.
        std::string sem_digito;
    } casos[] = {
        {"foreign buyer", "EX", 9999999, 3550308, TpcnTipoNFe::tnSaida, TpcnTipoEmissao::teContingencia,
         "12345678000195", "100.00", "18", "0", 5,
         "992" + std::string(14, '0') + "00000000010000" + "12" + "05"},
        {"tie to even down", "RJ", 3304557, 3550308, TpcnTipoNFe::tnSaida, TpcnTipoEmissao::teNormal,
         "11222333000181", "1234.565", "0", "1.5", 21,
         "330"
         "11222333000181"
         "00000000123456"
         "21"
         "21"},
        {"tie to even up", "RJ", 3304557, 3550308, TpcnTipoNFe::tnSaida, TpcnTipoEmissao::teFSDA,
         " 12345678909 ", "1234.575", "0", "0", 9,
         "335"
         "00012345678909"
         "00000000123458"
         "22"
         "09"},
        {"incoming: the issuer's city", "RJ", 3304557, 3550308, TpcnTipoNFe::tnEntrada,
         TpcnTipoEmissao::teSVCAN, "11222333000181", "0.0049", "0", "0", 30,
         "356"
         "11222333000181"
         "00000000000000"
         "22"
         "30"},
        {"SVC-RS and other forms", "SP", 3550308, 0, TpcnTipoNFe::tnSaida, TpcnTipoEmissao::teSVCRS,
         "11222333000181", "0.015", "0", "0", 1,
         "357"
         "11222333000181"
         "00000000000002"
         "22"
         "01"},
        {"offline counts as normal", "SP", 3550308, 0, TpcnTipoNFe::tnSaida, TpcnTipoEmissao::teOffLine,
         "11222333000181", "1", "0", "0", 1,
         "350"
         "11222333000181"
         "00000000000100"
         "22"
         "01"},
        {"punctuated buyer: not filtered, check digit 0", "RJ", 3304557, 0, TpcnTipoNFe::tnSaida,
         TpcnTipoEmissao::teNormal, "11.222.333/0001-81", "1", "0", "0", 1,
         "330"
         "11.222.333/000"
         "00000000000100"
         "22"
         "01"},
        {"longer buyer keeps its first 14", "RJ", 3304557, 0, TpcnTipoNFe::tnSaida, TpcnTipoEmissao::teNormal,
         "123456789012345678", "1", "0", "0", 1,
         "330"
         "12345678901234"
         "00000000000100"
         "22"
         "01"},
        {"short of digits", "SP", 0, 0, TpcnTipoNFe::tnSaida, TpcnTipoEmissao::teNormal, "11222333000181",
         "1", "0", "0", 1,
         "00"
         "11222333000181"
         "00000000000100"
         "22"
         "01"},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nome);
        // A new document for each case, so no field is carried over from the one before.
        TNFe nfe;
        nfe.Dest.EnderDest.UF = k.ufDest;
        nfe.Dest.EnderDest.cMun = k.cMunDest;
        nfe.Emit.EnderEmit.cMun = k.cMunEmit;
        nfe.Ide.tpNF = k.tpNF;
        nfe.Ide.tpEmis = k.tpEmis;
        // Blanks around the number are trimmed and it is filled with zeros on the left:
        // 12345678909 becomes 00012345678909. Punctuation is kept and the text is cut at 14
        // characters, so 11.222.333/0001-81 becomes 11.222.333/000.
        nfe.Dest.CNPJCPF = k.cnpjcpf;
        nfe.Total.ICMSTot.vNF = Currency::FromString(k.vNF);
        nfe.Total.ICMSTot.vICMS = Currency::FromString(k.vICMS);
        nfe.Total.ICMSTot.vST = Currency::FromString(k.vST);
        // Only the day enters the key. At 23:59 any forward shift of the time would move it to the
        // next day and show up here.
        nfe.Ide.dEmi = EncodeDateTime(2026, 12, k.dia, 23, 59, 0);
        const std::string chave = TVIVaNFe::GerarChaveContingencia(nfe);
        // The check digit is computed from the expected prefix, not from the returned key, so a
        // mistake in the prefix can't hide behind a digit that agrees with it.
        EXPECT_EQ(chave, k.sem_digito + DigitoIndependente(k.sem_digito));
    }
}

}  // namespace
}  // namespace pdv
