// The simulated SAT library as the demo and the SAT component's tests use
// it: the CF-e it issues and signs, the cancellation of the last sale, the
// other answers, its refusals and the switches of its control file.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "fiscal_core/chave_acesso.h"
#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/texto.h"
#include "sat/pcn_cfe.h"
#include "sat/pcn_cfe_canc.h"
#include "sat/viva_sat_dinamico.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/sat/sat_teste.h"

namespace pdv {
namespace {

using namespace test;

std::string VendaDeTeste() { return ReadFile(std::string(PDV_SAT_TEST_DATA) + "/venda_sat_simulado.xml"); }

// chCanc is inserted as given, so callers pass the key with its CFe prefix. The emit, dest and
// total groups are sent empty; the cancellation test then expects them filled in the signed
// document.
std::string DadosCancelamento(const std::string& chCanc) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe chCanc=\"") + chCanc +
           "\"><ide><CNPJ>" + kCnpjSoftwareHouseSAT + "</CNPJ><signAC>" + kAssinaturaAC +
           "</signAC><numeroCaixa>002</numeroCaixa></ide><emit/><dest/><total/></infCFe></CFeCanc>";
}

// The simulated device reached through the program's library model.
class SatSimulado : public ::testing::Test {
  protected:
    // The library name has to be in dono before Inicializar runs. sat and dono are declared ahead
    // of modelo and so are already built when this body starts.
    SatSimulado() {
        dono.FNomeDLL = BibliotecaSatSimulado();
        modelo = new TVIVaSATDinamico_cdecl(&dono);
        modelo->Inicializar();
    }
    std::string Venda(const std::string& dados) {
        return Proxima([&] { return modelo->EnviarDadosVenda(dados); });
    }
    // Advances the session number, hands it to the owner and only then makes the call, so the
    // answer can be compared with sessao afterwards. Store the result before comparing: used
    // inside one EXPECT_EQ with sessao, the order of evaluation would not be fixed.
    template <class F>
    std::string Proxima(F f) {
        dono.FnumeroSessao = ++sessao;
        return f();
    }
    // The signed document must pass xmlsec1 with the device's certificate
    // trusted and Id declared as the identifier of infCFe.
    void ConferirAssinatura(const std::string& xml) {
        // Without the id-attr option xmlsec1 would not know that Id is an identifier, and the
        // signature's reference to "#CFe" plus the key could not be resolved.
        std::string saida;
        const int status = RodarSobreXml(
            xml, "xmlsec1 --verify --trusted-pem '" + sat.Certificado() + "' --id-attr:Id infCFe", "",
            &saida);
        EXPECT_EQ(status, 0) << saida << "\n" << xml;
    }

    TSatSimuladoTeste sat;
    TDonoSATTeste dono;
    TVIVaSATDinamico_cdecl* modelo;
    // The number is raised before use, so the first call of each test goes out as session 501.
    int sessao = 500;
};

// Follows one sale through the whole chain: the fields of the answer, the signed XML, the computed
// amounts, the QR-code signature, the program's own reader and the state the device keeps.
TEST_F(SatSimulado, VendaAutorizadaComTotaisTrocoChaveEAssinaturas) {
    const std::string r = Venda(VendaDeTeste());
    const auto f = Campos(r);
    // Fatal on failure, because the fixed positions below would otherwise read past the end. The
    // CF-e is in field 6 as Base64, followed by the timestamp, the prefixed key, the total, the
    // consumer and the QR-code signature.
    ASSERT_EQ(f.size(), 12u) << r;
    EXPECT_EQ(f[0], std::to_string(sessao));
    EXPECT_EQ(f[1], "06000");
    EXPECT_EQ(f[2], "0000");
    const std::string xml = Base64Decode(f[6]);
    ConferirAssinatura(xml);

    // The key: state, year and month of the fixed clock, CNPJ, model,
    // serial, number, numeric code and a right check digit.
    const std::string chave = f[8].substr(3);
    EXPECT_EQ(f[8].substr(0, 3), "CFe");
    // The length is settled first, since the slices below count on 44 digits.
    ASSERT_TRUE(DigitosDeTamanho(chave, 44)) << chave;
    EXPECT_TRUE(ChaveAcessoValida(chave)) << chave;
    // 35 is the state and 2601 the year and month of the fixed clock, 2026-01-15. The CNPJ fills
    // positions 6 to 19, counted from zero.
    EXPECT_EQ(chave.substr(0, 20), std::string("352601") + kCnpjContribuinteSAT);
    EXPECT_EQ(chave.substr(20, 2), "59");
    EXPECT_EQ(chave.substr(22, 9), kSerieSAT);
    EXPECT_EQ(chave.substr(31, 6), "000001");
    EXPECT_EQ(XPathTexto(xml, "/CFe/infCFe/@Id"), "CFe" + chave);
    // After the six digits of the number, positions 37 to 42 hold the numeric code and position 43
    // the check digit; the XML must repeat both.
    EXPECT_EQ(XPathTexto(xml, "/CFe/infCFe/ide/cNF"), chave.substr(37, 6));
    EXPECT_EQ(XPathTexto(xml, "/CFe/infCFe/ide/cDV"), chave.substr(43));
    EXPECT_EQ(XPathTexto(xml, "/CFe/infCFe/ide/dEmi"), "20260115");
    EXPECT_EQ(XPathTexto(xml, "/CFe/infCFe/ide/hEmi"), "103000");
    EXPECT_EQ(f[7], "20260115103000");

    // Items: gross value rounded (A) or truncated (T), the subtotal discount
    // apportioned with its remainder on the last item, taxes to the cent.
    const struct {
        // Path below infCFe. The amounts agree with each other: vProd adds up to 37.05 + 13.49 +
        // 21.98 = 72.52, and taking off the item discount of 1.00 and the subtotal discount of
        // 2.00 leaves 69.52. The 2.00 is shared over the values net of item discount, 36.05, 13.49
        // and 21.98: 1.008 is cut to 1.00, 0.377 to 0.37, and the last item takes the remaining
        // 0.63.
        const char* campo;
        const char* valor;
    } valores[] = {
        {"det[1]/prod/vProd", "37.05"},
        {"det[1]/prod/vRatDesc", "1.00"},
        {"det[1]/prod/vItem", "35.05"},
        {"det[2]/prod/vProd", "13.49"},
        {"det[2]/prod/vRatDesc", "0.37"},
        {"det[2]/prod/vItem", "13.12"},
        {"det[2]/imposto/ICMS/ICMSSN900/vICMS", "1.57"},
        {"det[2]/imposto/PIS/PISAliq/vPIS", "0.22"},
        {"det[2]/imposto/COFINS/COFINSAliq/vCOFINS", "1.00"},
        {"det[3]/prod/vProd", "21.98"},
        {"det[3]/prod/vRatDesc", "0.63"},
        {"det[3]/prod/vItem", "21.35"},
        {"det[3]/imposto/PIS/PISQtde/vPIS", "0.07"},
        {"det[3]/imposto/COFINS/COFINSOutr/vCOFINS", "0.64"},
        {"total/ICMSTot/vICMS", "1.57"},
        {"total/ICMSTot/vProd", "72.52"},
        {"total/ICMSTot/vDesc", "1.00"},
        {"total/ICMSTot/vPIS", "0.29"},
        {"total/ICMSTot/vCOFINS", "1.64"},
        {"total/vCFe", "69.52"},
        {"total/DescAcrEntr/vDescSubtot", "2.00"},
        {"total/vCFeLei12741", "7.00"},
        {"pgto/vTroco", "10.48"},
        {"emit/xNome", "EMPÓRIO AÇAÍ & CIA LTDA"},
        {"emit/cRegTrib", "1"},
        {"dest/CPF", "39053344705"},
        {"det[1]/prod/xProd", "AÇAÍ 500 ML & GRANOLA"},
        {"det[2]/infAdProd", "BICO 03"},
    };
    for (const auto& v : valores)
        EXPECT_EQ(XPathTexto(xml, std::string("/CFe/infCFe/") + v.campo), v.valor) << v.campo;
    EXPECT_EQ(f[9], "69.52");
    EXPECT_EQ(f[10], "39053344705");

    // The QR-code signature: RSA over key, timestamp, total and consumer.
    const std::string qr = XPathTexto(xml, "/CFe/infCFe/ide/assinaturaQRCODE");
    // 344 Base64 characters are 256 bytes, the size of an RSA signature made with a 2048-bit key.
    EXPECT_EQ(qr.size(), 344u);
    EXPECT_EQ(f[11], qr);
    TempDir tmp;
    // The signed text is the key without its CFe prefix and the other values joined by bars. It is
    // written with no final newline, because a single extra byte would make the verification fail.
    std::ofstream(tmp.str() + "/dados", std::ios::binary) << chave << "|20260115103000|69.52|39053344705";
    std::ofstream(tmp.str() + "/sig", std::ios::binary) << Base64Decode(qr);
    // openssl dgst verifies with a bare public key, so it is first taken out of the certificate.
    RunCommand("openssl x509 -in '" + sat.Certificado() + "' -pubkey -noout > '" + tmp.str() + "/pub'");
    // Starts as a failure, so the check below cannot pass unless the command reports success.
    int status = -1;
    const std::string saida = RunCommand("openssl dgst -sha256 -verify '" + tmp.str() + "/pub' -signature '" +
                                             tmp.str() + "/sig' '" + tmp.str() + "/dados' 2>&1",
                                         &status);
    EXPECT_EQ(status, 0) << saida;

    // What the program's text reader relies on: double quotes, versao before
    // versaoDadosEnt, no declaration.
    EXPECT_EQ(xml.find('\''), std::string::npos);
    EXPECT_TRUE(
        IniciaCom(xml, "<CFe><infCFe versao=\"0.07\" versaoDadosEnt=\"0.07\" versaoSB=\"010000\" Id=\""))
        << xml.substr(0, 120);

    // The program's reader takes it as the SAT component hands it over.
    pcnCFe::TCFe cfe;
    // The device's XML has no declaration, so it is put in front here. The reader drops the CFe
    // prefix from the identifier, which is why ID is compared with the bare key.
    cfe.SetXMLString(std::string(kDeclaracaoXMLCFe) + xml);
    EXPECT_EQ(cfe.infCFe.ID, chave);
    EXPECT_EQ(cfe.ide.nCFe, 1);
    EXPECT_EQ(cfe.ide.assinaturaQRCODE, qr);
    // Det is indexed from zero while nItem counts from one, so Det[1] is item 2. The count is
    // fatal because the next lines index the list.
    ASSERT_EQ(cfe.Det.Count(), 3);
    EXPECT_EQ(cfe.Det[1].nItem, 2);
    EXPECT_EQ(cfe.Det[1].Prod.vProd, Currency::FromString("13.49"));
    EXPECT_EQ(cfe.Det[2].Prod.vRatDesc, Currency::FromString("0.63"));
    EXPECT_EQ(cfe.Total.vCFe, Currency::FromString("69.52"));
    EXPECT_EQ(cfe.Pagto.Count(), 2);
    EXPECT_EQ(cfe.Pagto.vTroco, Currency::FromString("10.48"));
    EXPECT_EQ(cfe.Emit.xNome, "EMPÓRIO AÇAÍ & CIA LTDA");
    EXPECT_EQ(cfe.signature.URI, "#CFe" + chave);
    EXPECT_FALSE(cfe.signature.DigestValue.empty());

    // The device's state follows the sale.
    const auto e = sat.Estado();
    // The sale took number 1, so the stored next number is 2.
    EXPECT_EQ(e.at("proximo_cfe"), "2");
    EXPECT_EQ(e.at("ultima_chave"), chave);
}

// The order matters: a refused key first, then the real cancellation, then a repeat. The
// cancellation being number 000002 also shows that the refused attempt used none.
TEST_F(SatSimulado, CancelamentoDaUltimaVendaEOutraChaveRecusada) {
    const auto venda = Campos(Venda(VendaDeTeste()));
    ASSERT_EQ(venda.size(), 12u);
    const std::string chaveVenda = venda[8];

    // Has the length of a key but is not that of the last sale. It is used both as the argument
    // and inside the XML, so the two agree and the refusal comes from the comparison with the last
    // sale.
    const std::string outra = "CFe" + std::string(44, '1');
    auto r = Campos(Proxima([&] { return modelo->CancelarUltimaVenda(outra, DadosCancelamento(outra)); }));
    // A refusal has six fields and an accepted cancellation twelve, the same counts as for a sale.
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[1], "07007");
    EXPECT_EQ(r[2], "1020");

    r = Campos(
        Proxima([&] { return modelo->CancelarUltimaVenda(chaveVenda, DadosCancelamento(chaveVenda)); }));
    ASSERT_EQ(r.size(), 12u);
    EXPECT_EQ(r[1], "07000");
    const std::string xml = Base64Decode(r[6]);
    ConferirAssinatura(xml);
    EXPECT_EQ(XPathTexto(xml, "/CFeCanc/infCFe/@chCanc"), chaveVenda);
    const std::string chave = r[8].substr(3);
    EXPECT_TRUE(ChaveAcessoValida(chave));
    // The cancellation is a document with its own key and number; the sale's key appears only as
    // chCanc.
    EXPECT_NE(r[8], chaveVenda);
    EXPECT_EQ(chave.substr(31, 6), "000002");
    EXPECT_EQ(XPathTexto(xml, "/CFeCanc/infCFe/@Id"), r[8]);
    // The sale's emission before ide, the cancellation's own inside it.
    EXPECT_EQ(XPathTexto(xml, "name(/CFeCanc/infCFe/*[1])"), "dEmi");
    EXPECT_EQ(XPathTexto(xml, "name(/CFeCanc/infCFe/*[3])"), "ide");
    EXPECT_EQ(XPathTexto(xml, "/CFeCanc/infCFe/dEmi"), "20260115");
    EXPECT_EQ(XPathTexto(xml, "/CFeCanc/infCFe/ide/nCFe"), "000002");
    // The request sent emit, dest and total empty, so the device has to supply these values; the
    // total and the consumer equal those of the sale.
    EXPECT_EQ(XPathTexto(xml, "/CFeCanc/infCFe/total/vCFe"), "69.52");
    EXPECT_EQ(XPathTexto(xml, "/CFeCanc/infCFe/dest/CPF"), "39053344705");
    EXPECT_EQ(XPathTexto(xml, "/CFeCanc/infCFe/emit/IE"), "110120231018");
    EXPECT_EQ(XPathTexto(xml, "string-length(/CFeCanc/infCFe/ide/assinaturaQRCODE)"), "344");
    EXPECT_EQ(r[9], "69.52");
    pcnCFeCanc::TCFeCanc canc;
    canc.SetXMLString(xml);
    // The reader strips the prefix from the document's own ID but keeps it in chCanc, so the two
    // are compared in different forms.
    EXPECT_EQ(canc.infCFe.ID, chave);
    EXPECT_EQ(canc.infCFe.chCanc, chaveVenda);
    EXPECT_EQ(canc.ide.nCFe, 2);
    EXPECT_EQ(canc.Total.vCFe, Currency::FromString("69.52"));
    EXPECT_EQ(canc.Dest.CNPJCPF, "39053344705");

    // Once cancelled, the sale cannot be cancelled again.
    r = Campos(
        Proxima([&] { return modelo->CancelarUltimaVenda(chaveVenda, DadosCancelamento(chaveVenda)); }));
    // The second code changes from 1020, for a key that is not the last sale's, to 1021 for a sale
    // already cancelled.
    EXPECT_EQ(r.at(1), "07007");
    EXPECT_EQ(r.at(2), "1021");
}

TEST_F(SatSimulado, TesteFimAFimStatusConsultaDeSessaoELogs) {
    // The test CF-e is signed, in field 5, and consumes no number.
    auto r = Campos(Proxima([&] { return modelo->TesteFimAFim(VendaDeTeste()); }));
    ASSERT_EQ(r.size(), 9u);
    EXPECT_EQ(r[1], "09000");
    ConferirAssinatura(Base64Decode(r[5]));
    // The entry is still absent and not merely 1: the end-to-end test has left no numbering in the
    // state.
    EXPECT_EQ(sat.Estado().count("proximo_cfe"), 0u);

    const std::string venda = Venda(VendaDeTeste());
    // Kept now because every later call through Proxima moves sessao on, and both the session
    // query and the log check need the sale's own number.
    const int sessaoDaVenda = sessao;
    const std::string chave = Campos(venda).at(8).substr(3);

    r = Campos(Proxima([&] { return modelo->ConsultarStatusOperacional(); }));
    // This long form has 28 fields, with the sale's key in three of them, 20 to 22.
    ASSERT_EQ(r.size(), 28u);
    EXPECT_EQ(r[1], "10000");
    EXPECT_EQ(r[5], kSerieSAT);
    EXPECT_EQ(r[6], "DHCP");
    EXPECT_EQ(r[13], "CONECTADO");
    EXPECT_EQ(r[14], "ALTO");
    EXPECT_EQ(r[17], "20260115103000");
    EXPECT_EQ(r[19], "0.07");
    EXPECT_EQ(r[20], chave);
    EXPECT_EQ(r[21], chave);
    EXPECT_EQ(r[22], chave);
    EXPECT_EQ(r[23], "20260115103000");
    EXPECT_EQ(r[25].size(), 14u);
    EXPECT_EQ(r[27], "0");

    // The clock is given again because the text passed here replaces the earlier settings. With
    // status_27 one of the key fields is gone and what follows moves down by one: the timestamp
    // from 23 to 22 and the last field from 27 to 26.
    sat.Controle("relogio=20260115103000\nstatus_27=1\n");
    r = Campos(Proxima([&] { return modelo->ConsultarStatusOperacional(); }));
    ASSERT_EQ(r.size(), 27u);
    EXPECT_EQ(r[22], "20260115103000");
    EXPECT_EQ(r[26], "0");

    // The stored answer verbatim, or 11003 in the query's own session.
    EXPECT_EQ(Proxima([&] { return modelo->ConsultarNumeroSessao(sessaoDaVenda); }), venda);
    // A session that was never used. The refusal starts with the session of the query itself,
    // whereas a stored answer starts with the session it was given for.
    r = Campos(Proxima([&] { return modelo->ConsultarNumeroSessao(999998); }));
    EXPECT_EQ(r.at(0), std::to_string(sessao));
    EXPECT_EQ(r.at(1), "11003");

    const std::string resposta = Proxima([&] { return modelo->ExtrairLogs(); });
    r = Campos(resposta);
    ASSERT_EQ(r.size(), 6u) << resposta;
    EXPECT_EQ(r[1], "15000");
    const std::string log = Base64Decode(r[5]);
    // The log pads sessions to six digits. The test ran as 501 and the sale as 502, so the line
    // sought is "sessao 000502 EnviarDadosVenda -> 06000".
    EXPECT_NE(log.find("sessao " + Int64ComZeros(sessaoDaVenda, 6) + " EnviarDadosVenda -> 06000"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("TesteFimAFim -> 09000"), std::string::npos);
    // No activation code is written in the device's own files.
    for (const auto& arquivo : std::filesystem::recursive_directory_iterator(sat.Pasta())) {
        if (arquivo.is_regular_file()) {
            EXPECT_EQ(ReadFile(arquivo.path()).find(kCodigoAtivacao), std::string::npos) << arquivo.path();
        }
    }
}

struct CasoRecusa {
    const char* nome;
    // Receives the model so that a case can prepare the device or the owner before the call. The
    // session is already set by then, because the case runs inside Proxima.
    std::function<std::string(TVIVaSATDinamico_cdecl&)> chamar;
    const char* esperado;  // after "<sessão>|"
};

// The cases share one device and run in the order listed. The wrong code set by the first still
// holds in the second and is put right in the third, and the block made near the end stays for the
// last one. Moving a case can change its answer.
TEST_F(SatSimulado, RecusasNaFormaDeCadaOperacao) {
    const std::string venda = VendaDeTeste();
    // Changes the first occurrence only, in a copy, and fails if the text is not found, so an
    // edited sale file cannot silently turn a refusal case into an ordinary sale.
    auto trocar = [&](const std::string& de, const std::string& para) {
        std::string v = venda;
        const auto p = v.find(de);
        EXPECT_NE(p, std::string::npos) << de;
        return v.replace(p, de.size(), para);
    };
    // In the short payment case the two payments add up to 80.00, that is 69.52 plus the change of
    // 10.48. Lowering the one of 50.00 to 39.51 leaves 69.51, one cent under the total, so the
    // limit itself is tested.
    const std::vector<CasoRecusa> casos = {
        {"código errado na venda",
         [&](auto& m) {
             dono.FCodigo = "00000000";
             return m.EnviarDadosVenda(venda);
         },
         "06001|1001|Código de ativação inválido||"},
        {"código errado no status", [&](auto& m) { return m.ConsultarStatusOperacional(); },
         "10001|Código de ativação inválido|||"},
        {"dados que não são XML",
         [&](auto& m) {
             // Restores the right code for this case and those after it; otherwise they would all
             // stop at the activation code.
             dono.FCodigo = kCodigoAtivacao;
             return m.EnviarDadosVenda("<CFe><infCFe>");
         },
         "06010|1010|Erro de validação do conteúdo: XML malformado||"},
        {"sem pagamento",
         [&](auto& m) {
             std::string v = venda;
             // The 7 is the length of the closing tag, so the group is removed whole and the XML
             // stays well formed.
             const auto ini = v.find("<pgto>"), fim = v.find("</pgto>") + 7;
             return m.EnviarDadosVenda(v.erase(ini, fim - ini));
         },
         "06010|1011|Erro de validação do conteúdo: Grupo ou campo obrigatório ausente: infCFe/pgto||"},
        {"pagamento menor que o total",
         [&](auto& m) { return m.EnviarDadosVenda(trocar("<vMP>50.00</vMP>", "<vMP>39.51</vMP>")); },
         "06010|1014|Erro de validação do conteúdo: Pagamentos não cobrem o total do CF-e||"},
        {"quantidade ilegível", [&](auto& m) { return m.EnviarDadosVenda(trocar("3.0000", "3,0000")); },
         "06010|1012|Erro de validação do conteúdo: Conteúdo inválido: det/prod/qCom [3,0000]||"},
        {"emitente de outro CNPJ",
         [&](auto& m) { return m.EnviarDadosVenda(trocar("<CNPJ>27418596000109", "<CNPJ>11222333000181")); },
         "06010|1013|Erro de validação do conteúdo: CNPJ do emitente difere do CNPJ do SAT||"},
        {"assinatura do AC diferente",
         [&](auto& m) { return m.EnviarDadosVenda(trocar(kAssinaturaAC, "OUTRA")); },
         "06004|1004|Vinculação do AC não confere||"},
        {"bloqueado",
         [&](auto& m) {
             m.BloquearSAT();
             return m.EnviarDadosVenda(venda);
         },
         "06006|1006|SAT bloqueado||"},
        {"teste fim a fim bloqueado", [&](auto& m) { return m.TesteFimAFim(venda); },
         "09006|SAT bloqueado|||"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string r = Proxima([&] { return c.chamar(*modelo); });
        // Sales carry a second code before the message and the other operations do not, but those
        // have one more empty field, so each refusal still has six fields.
        EXPECT_EQ(r, std::to_string(sessao) + "|" + c.esperado);
        EXPECT_EQ(Campos(r).size(), 6u);
    }
    // No refused sale took a number.
    EXPECT_EQ(sat.Estado().count("ultima_chave"), 0u);
}

// Walks a new device through its stages: 06002 before activation, 06003 when active but without
// the associated signature, and 06000 once both are done.
TEST_F(SatSimulado, AtivacaoEAssociacao) {
    // The calls still go through the fixture's model but are now answered by this device, as the
    // 06002 below shows. It has to stay alive until the end of the test.
    TSatSimuladoTeste novo(false);
    auto r = Campos(Proxima([&] { return modelo->EnviarDadosVenda(VendaDeTeste()); }));
    EXPECT_EQ(r.at(1), "06002");
    EXPECT_EQ(Campos(Proxima([&] { return modelo->ConsultarSAT(); })).at(1), "08000");
    EXPECT_EQ(Campos(Proxima([&] { return modelo->AtivarSAT(1, kCnpjContribuinteSAT, 35); })).at(1), "04000");
    // The same activation repeated is refused with 04003, so activating is not idempotent.
    EXPECT_EQ(Campos(Proxima([&] { return modelo->AtivarSAT(1, kCnpjContribuinteSAT, 35); })).at(1), "04003");
    r = Campos(Proxima([&] { return modelo->EnviarDadosVenda(VendaDeTeste()); }));
    EXPECT_EQ(r.at(1), "06003");
    // The software house's CNPJ comes first and the taxpayer's second, 28 digits in all. The pair
    // tried first below puts an unrelated CNPJ ahead and the software house in second place, and
    // gets 13004.
    const std::string cnpjs = std::string(kCnpjSoftwareHouseSAT) + kCnpjContribuinteSAT;
    EXPECT_EQ(Campos(Proxima([&] {
                  return modelo->AssociarAssinatura("11222333000181" + std::string(kCnpjSoftwareHouseSAT),
                                                    kAssinaturaAC);
              })).at(1),
              "13004");
    EXPECT_EQ(Campos(Proxima([&] { return modelo->AssociarAssinatura(cnpjs, kAssinaturaAC); })).at(1),
              "13000");
    EXPECT_EQ(Campos(Proxima([&] { return modelo->EnviarDadosVenda(VendaDeTeste()); })).at(1), "06000");
}

TEST_F(SatSimulado, ChavesDoControle) {
    // Put at the start of nearly every setting below, since each call to Controle replaces the
    // previous text and the fixed clock would be lost with it.
    const std::string relogio = "relogio=20260115103000\n";
    // A wrong session once, then right again; or always.
    auto sessaoDaResposta = [&] { return Campos(Proxima([&] { return modelo->ConsultarSAT(); })).at(0); };
    sat.Controle(relogio + "sessao_errada=uma\n");
    // Kept in a variable because the call itself advances sessao, and the comparison needs the
    // value after the call.
    std::string devolvida = sessaoDaResposta();
    EXPECT_EQ(devolvida, std::to_string(sessao + 1));
    devolvida = sessaoDaResposta();
    EXPECT_EQ(devolvida, std::to_string(sessao));
    sat.Controle(relogio + "sessao_errada=sempre\n");
    // Two rounds are needed to tell this setting from the previous one, where the second answer
    // was already right.
    for (int i = 0; i < 2; ++i) {
        devolvida = sessaoDaResposta();
        EXPECT_EQ(devolvida, std::to_string(sessao + 1));
    }

    // 06000 without its CF-e field.
    sat.Controle(relogio + "sem_cfe=1\n");
    auto r = Campos(Venda(VendaDeTeste()));
    // The code is 06000 but the answer has six fields instead of twelve, so a caller has to check
    // the length before reading the CF-e field.
    EXPECT_EQ(r.size(), 6u);
    EXPECT_EQ(r.at(1), "06000");

    // An answer lost on the way: the sale is made and its session keeps it.
    sat.Controle(relogio + "resposta_vazia=1\n");
    EXPECT_EQ(Venda(VendaDeTeste()), "");
    // The number of the lost sale, saved for the queries that recover it further down.
    const int perdida = sessao;
    sat.Controle(relogio + "ponteiro_nulo=1\n");
    // A null pointer returned by the library reaches the caller as an empty string.
    EXPECT_EQ(Proxima([&] { return modelo->ConsultarSAT(); }), "");
    // Back to normal behaviour before the query, or the null answer would hit the recovery too.
    sat.Controle(relogio);
    r = Campos(Proxima([&] { return modelo->ConsultarNumeroSessao(perdida); }));
    EXPECT_EQ(r.at(0), std::to_string(perdida));
    EXPECT_EQ(r.at(1), "06000");
    EXPECT_EQ(r.size(), 12u);
    // With this setting the device denies a session that it returned in full just above.
    sat.Controle(relogio + "consulta_11003=1\n");
    EXPECT_EQ(Campos(Proxima([&] { return modelo->ConsultarNumeroSessao(perdida); })).at(1), "11003");

    // Messages in UTF-8.
    sat.Controle(relogio + "mensagens_utf8=1\n");
    // In the refusal cases the messages equal the literals directly. With this setting they arrive
    // encoded once more, and one conversion has to be undone before comparing.
    EXPECT_EQ(Campos(Utf8ParaWin1252(Proxima([&] { return modelo->ConsultarSAT(); }))).at(2),
              "SAT em operação");

    // A delay before the answer.
    sat.Controle(relogio + "atraso_ms=300\n");
    // The steady clock is not moved by changes to the system time. Only the lower bound is
    // checked, as the time beyond the delay depends on the machine.
    const auto t0 = std::chrono::steady_clock::now();
    Proxima([&] { return modelo->ConsultarSAT(); });
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));

    // The clock: without the fixed one the key and dEmi follow today.
    sat.Controle("relogio=20301231235959\n");
    r = Campos(Venda(VendaDeTeste()));
    ASSERT_EQ(r.size(), 12u);
    EXPECT_EQ(r[7], "20301231235959");
    // Position 5 skips the CFe prefix and the two state digits, leaving the year and month: 3012
    // for December 2030.
    EXPECT_EQ(r[8].substr(5, 4), "3012");
}

// Two processes issuing at once through the lock file: every number once.
TEST_F(SatSimulado, DoisProcessosNumeramSemRepetir) {
    // The library is loaded directly, without the model, so that the forked child needs nothing
    // but the plain function.
    void* h = dlopen(BibliotecaSatSimulado().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr);
    using Enviar = const char* (*)(int, const char*, const char*);
    auto enviar = reinterpret_cast<Enviar>(dlsym(h, "EnviarDadosVenda"));
    const std::string venda = VendaDeTeste();
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    // Each process issues eight sales. The bases 100 and 200 keep the session numbers apart, so
    // that no stored answer overwrites another.
    auto emitir = [&](int base) {
        // A short answer makes at() throw. In the child an escaping exception would carry on into
        // its copy of the test runner, so it is turned into a plain failure.
        try {
            for (int i = 0; i < 8; ++i)
                if (Campos(enviar(base + i, kCodigoAtivacao, venda.c_str())).at(1) != "06000") return false;
            return true;
        } catch (...) {
            return false;
        }
    };
    // _exit leaves without running destructors or exit handlers, so the child neither removes
    // files the parent still uses nor reports test results of its own.
    if (filho == 0) _exit(emitir(100) ? 0 : 1);
    // Runs before the wait so that both processes issue at the same time.
    const bool ok = emitir(200);
    int status = 0;
    // The state and the session files are read only after the child has ended, since it may still
    // be issuing when the parent finishes.
    waitpid(filho, &status, 0);
    dlclose(h);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Sixteen sales starting from number 1 leave 17 as the next.
    EXPECT_EQ(sat.Estado().at("proximo_cfe"), "17");
    std::set<std::string> numeros;
    for (int s : {100, 101, 102, 103, 104, 105, 106, 107, 200, 201, 202, 203, 204, 205, 206, 207}) {
        // Files are named by the session padded to six digits, hence the three zeros before
        // numbers of three digits.
        const auto r = Campos(ReadFile(sat.Pasta() + "/sessoes/000" + std::to_string(s) + ".txt"));
        ASSERT_EQ(r.size(), 12u);
        // The number starts at position 31 of the key, which is 34 here because of the CFe prefix.
        numeros.insert(r[8].substr(34, 6));
    }
    // The set drops repeats, so sixteen entries running from 000001 to 000016 mean that no number
    // was repeated or skipped. Zero padding makes the text order the same as the numeric one.
    EXPECT_EQ(numeros.size(), 16u);
    EXPECT_EQ(*numeros.begin(), "000001");
    EXPECT_EQ(*numeros.rbegin(), "000016");
}

}  // namespace
}  // namespace pdv
