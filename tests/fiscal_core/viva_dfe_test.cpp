/*
 * Tests how TVIVaDFe finds a web service's address and version, picks a schema file, saves XML,
 * reports errors and sends mail. A lookup builds a section name from model, state and environment,
 * searches it for the service and version, and follows "Usar" to another section when no address
 * is found. The table loads at the first lookup and then stays, so tests must choose their table
 * or resource before it. Versions are passed by reference and come back changed, which is why they
 * are set again before most calls. The built-in table is compared with published lists read by
 * plain text search.
 */
#include "fiscal_core/viva_dfe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "fiscal_core/estados_uf.h"
#include "platform/arquivos.h"
#include "platform/recursos.h"
#include "tests/support/certificados_teste.h"
#include "tests/support/smtp_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

std::string Erro(const std::function<void()>& f) { return MensagemErro<DOREvEZaRererevoz>(f); }

// Lets a test choose the schema name that a service maps to. It starts empty, and the lookup tests
// that leave it so expect the version found in the table; SchemaVersionTakesPlaceOfTheTableVersion
// fills it in.
class TVIVaDFeTeste : public TVIVaDFe {
  public:
    std::string schema;  // the schema SchemaDoServico names
    std::string SchemaDoServico(const std::string&) override { return schema; }
};

class DFe : public ::testing::Test {
  protected:
    void SetUp() override { DefinirPathApp(app_.str()); }

    // A replacement table under IniServicos.
    void Tabela(const std::string& texto) {
        // The temporary stream closes at the end of its statement, so the file is complete before
        // the setting names it. A second call overwrites the same file, but a table already loaded
        // does not notice.
        const std::string arq = app_.str() + "/tabela.ini";
        std::ofstream(arq, std::ios::binary) << texto;
        dfe_.Configuracoes().Arquivos().SetIniServicos(arq);
    }

    // Declared before dfe_ and therefore destroyed after it: the folder outlives the component
    // whose settings point into it.
    TempDir app_;
    TVIVaDFeTeste dfe_;
};

// --- lookups on a small table ------------------------------------------

const char* const kTabela =
    "; comentario=ignorado\n"
    "[NFe_XX_P]\n"
    "NfeStatusServico_3.10=https://xx/310\n"
    "NfeStatusServico_4.00=https://xx/400?a=b;c\n"
    "NfeStatusServico=https://xx/base\n"
    "NFeAutorizacao_4.00=https://xx/autoriza\n"
    "Svc_1.00=\n"
    "Usar=NFe_YY_P\n"
    "\n"
    "[NFe_YY_P]\n"
    "RecepcaoEvento_1.00=https://yy/evento\n"
    "Svc_1.00=https://yy/svc100\n"
    "Svc_2.00=https://yy/svc200\n"
    "Usar=NFe_ZZ_P\n"
    "[NFe_ZZ_P]\n"
    "NfeInutilizacao_4.00=https://zz/inu\n"
    "[NFe_CI_P]\n"
    "Usar=NFe_CI_P\n"
    "[NFe_SEM_P]\n"
    "Outra=x\n"
    "[NFe_FALTA_P]\n"
    "Usar=NFe_NAOEXISTE_P\n"
    "[NFe_XX_H]\n"
    "NfeStatusServico_4.00=https://xx/homologa\n"
    "WSDL=WSDL_T\n"
    "SoapAction=SOAP_T\n"
    "[WSDL_T]\n"
    "NfeStatusServico_4.00=http://ns/Status4\n"
    "[SOAP_T]\n"
    "NfeStatusServico_4.00=http://ns/Status4/acao\n"
    "[NFe_ES_P]\n"
    "Usar=NFe_SVRS_P\n"
    "NfeConsultaCadastro_2.00=https://es/cad200\n"
    "[NFe_SVRS_P]\n"
    "NfeConsultaCadastro_4.00=https://svrs/cad400\n"
    "[NFe_MA_H]\n"
    "Usar=NFe_SVAN_H\n"
    "NfeConsultaCadastro_2.0=https://ma/cad2\n"
    "[NFe_SVAN_H]\n"
    "NfeConsultaCadastro_4.00=https://svan/cad400\n";

// Looks at one section without following "Usar". An exact key wins; otherwise the highest version
// not above the asked one answers, so 3.50 takes the 3.10 key and 5.00 the 4.00 key. The version
// argument carries the request in and the found version out.
TEST_F(DFe, KeyLookupInOneSection) {
    Tabela(kTabela);
    struct Caso {
        const char* secao;
        const char* servico;
        double pedida;
        const char* url;
        double versao;
    } casos[] = {
        {"NFe_XX_P", "NfeStatusServico", 4.00, "https://xx/400?a=b;c", 4.00},
        {"NFe_XX_P", "NfeStatusServico", 3.50, "https://xx/310", 3.10},
        {"NFe_XX_P", "NfeStatusServico", 5.00, "https://xx/400?a=b;c", 4.00},
        // Below every versioned key: the bare key, version 0.
        {"NFe_XX_P", "NfeStatusServico", 2.00, "https://xx/base", 0},
        // The exact key ignores case, the version search does not.
        {"NFe_XX_P", "NfeAutorizacao", 4.00, "https://xx/autoriza", 4.00},
        {"NFe_XX_P", "NfeAutorizacao", 4.50, "", 0},
        {"nfe_xx_p", "NFESTATUSSERVICO", 4.00, "https://xx/400?a=b;c", 4.00},
        // A key with an empty value still gives its version.
        {"NFe_XX_P", "Svc", 3.00, "", 1.00},
        // The version of a key written with one decimal is read as a number.
        {"NFe_MA_H", "NfeConsultaCadastro", 2.00, "https://ma/cad2", 2.00},
        {"NFe_QQ_P", "NfeStatusServico", 4.00, "", 4.00},  // no section: version untouched
    };
    for (const auto& k : casos) {
        double v = k.pedida;
        // Starts with a text that no case expects, so a miss has to clear the address and cannot
        // pass by leaving it alone.
        std::string url = "antes";
        dfe_.LerServicoChaveDeParams(k.secao, k.servico, v, url);
        EXPECT_EQ(url, k.url) << k.secao << " " << k.servico << " " << k.pedida;
        EXPECT_DOUBLE_EQ(v, k.versao) << k.secao << " " << k.servico << " " << k.pedida;
    }
}

TEST_F(DFe, ServiceLookupFollowsRedirects) {
    Tabela(kTabela);
    struct Caso {
        const char* uf;
        TpcnTipoAmbiente amb;
        const char* servico;
        double pedida;
        const char* url;
        double versao;
    } casos[] = {
        {"XX", TpcnTipoAmbiente::taProducao, "NfeStatusServico", 4.00, "https://xx/400?a=b;c", 4.00},
        // The bare key answers: no redirect, the asked version stays.
        {"XX", TpcnTipoAmbiente::taProducao, "NfeStatusServico", 2.00, "https://xx/base", 2.00},
        {"XX", TpcnTipoAmbiente::taProducao, "RecepcaoEvento", 1.00, "https://yy/evento", 1.00},
        {"XX", TpcnTipoAmbiente::taProducao, "NfeInutilizacao", 4.00, "https://zz/inu", 4.00},
        // The redirected section is asked the original version again.
        {"XX", TpcnTipoAmbiente::taProducao, "Svc", 3.00, "https://yy/svc200", 2.00},
        // A section that answers stops the chain even with a lower version.
        {"ES", TpcnTipoAmbiente::taProducao, "NfeConsultaCadastro", 4.00, "https://es/cad200", 2.00},
        {"ES", TpcnTipoAmbiente::taProducao, "NfeConsultaCadastro", 2.00, "https://es/cad200", 2.00},
        {"MA", TpcnTipoAmbiente::taHomologacao, "NfeConsultaCadastro", 2.00, "https://ma/cad2", 2.00},
        {"XX", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", 4.00, "https://xx/homologa", 4.00},
    };
    for (const auto& k : casos) {
        double v = k.pedida;
        std::string url, servico, acao;
        dfe_.LerServicoDeParams("NFe", k.uf, k.amb, k.servico, v, url, servico, acao);
        EXPECT_EQ(url, k.url) << k.uf << " " << k.servico << " " << k.pedida;
        EXPECT_DOUBLE_EQ(v, k.versao) << k.uf << " " << k.servico << " " << k.pedida;
    }
    double v = 4.00;
    std::string url, servico, acao;
    // In NFe_XX_H, "WSDL" and "SoapAction" name two further sections. The same service and version
    // key is looked up there to obtain the namespace and the action.
    dfe_.LerServicoDeParams("NFe", "XX", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", v, url, servico,
                            acao);
    EXPECT_EQ(servico, "http://ns/Status4");
    EXPECT_EQ(acao, "http://ns/Status4/acao");
    // These two forms return the found version or address instead of writing to the caller's
    // variable. Asked for 3.5, both settle on the 3.10 key.
    EXPECT_DOUBLE_EQ(
        dfe_.LerVersaoDeParams("NFe", "XX", TpcnTipoAmbiente::taProducao, "NfeStatusServico", 3.5), 3.10);
    EXPECT_EQ(dfe_.LerURLDeParams("NFe", "XX", TpcnTipoAmbiente::taProducao, "NfeStatusServico", 3.5),
              "https://xx/310");
}

// The messages name the section where the search ended, not the one where it began: FALTA reports
// NFe_NAOEXISTE_P, the target of its "Usar". With version 4.50, NfeAutorizacao misses the key
// spelled "NFeAutorizacao" in XX, because the version search respects case, and the chain runs
// through YY to ZZ, which the error then names.
TEST_F(DFe, ServiceLookupMessages) {
    Tabela(kTabela);
    const auto erro = [&](const std::string& modelo, const std::string& uf, const std::string& servico,
                          double versao = 4.00) {
        return Erro([&] {
            double v = versao;
            std::string url;
            dfe_.LerServicoDeParams(modelo, uf, TpcnTipoAmbiente::taProducao, servico, v, url);
        });
    };
    EXPECT_EQ(erro("", "XX", "NfeStatusServico"), "ModeloDFe não pode ser vazio");
    EXPECT_EQ(erro("NFe", "", "NfeStatusServico"), "UF não pode ser vazia");
    // NFe_CI_P names itself in "Usar", the shortest possible circle; without the check the lookup
    // would never end.
    EXPECT_EQ(erro("NFe", "CI", "NfeStatusServico"),
              "Redirecionamento circular detectado: Sessão \"NFe_CI_P\" no arquivo \"VIVaServicos\"");
    EXPECT_EQ(erro("NFe", "QQ", "NfeStatusServico"),
              "Sessão \"NFe_QQ_P\", não encontrada no arquivo \"VIVaServicos\"");
    EXPECT_EQ(erro("NFe", "FALTA", "NfeStatusServico"),
              "Sessão \"NFe_NAOEXISTE_P\", não encontrada no arquivo \"VIVaServicos\"");
    EXPECT_EQ(erro("NFe", "SEM", "NfeStatusServico"),
              "URL para o serviço \"NfeStatusServico\" não encontrada na sessão \"NFe_SEM_P\" no arquivo "
              "\"VIVaServicos\"");
    EXPECT_EQ(erro("NFe", "XX", "NfeAutorizacao", 4.50),
              "URL para o serviço \"NfeAutorizacao\" não encontrada na sessão \"NFe_ZZ_P\" no arquivo "
              "\"VIVaServicos\"");
}

// Follows the table through its life: Params is empty until the first lookup fills it, and later
// lookups answer from what was loaded then. Changing the file or Params therefore has no effect
// until CarregarTabelaServicos is called.
TEST_F(DFe, TableLoadsOnceAtTheFirstLookup) {
    Tabela(kTabela);
    EXPECT_TRUE(dfe_.Configuracoes().WebServices().Params.empty());
    EXPECT_EQ(dfe_.LerURLDeParams("NFe", "ZZ", TpcnTipoAmbiente::taProducao, "NfeInutilizacao", 4),
              "https://zz/inu");
    EXPECT_FALSE(dfe_.Configuracoes().WebServices().Params.empty());
    Tabela("[NFe_ZZ_P]\nNfeInutilizacao_4.00=https://novo\n");
    dfe_.Configuracoes().WebServices().Params = {"[NFe_ZZ_P]", "NfeInutilizacao_4.00=https://params"};
    EXPECT_EQ(dfe_.LerURLDeParams("NFe", "ZZ", TpcnTipoAmbiente::taProducao, "NfeInutilizacao", 4),
              "https://zz/inu");
    dfe_.CarregarTabelaServicos(false);
    EXPECT_EQ(dfe_.LerURLDeParams("NFe", "ZZ", TpcnTipoAmbiente::taProducao, "NfeInutilizacao", 4),
              "https://params");
}

// With no table file set, the lookup turns to the resource. Its absence raises EResNotFound, a
// different type from the one that Erro catches for lookup failures.
TEST_F(DFe, TheDefaultResourceHasNoTable) {
    EXPECT_EQ(MensagemErro<EResNotFound>(
                  [&] { dfe_.LerURLDeParams("NFe", "SP", TpcnTipoAmbiente::taProducao, "X", 4); }),
              "Resource VIVaServicos not found");
}

// --- the built-in table, against the published lists ---------------------

// One service of an authoriser's environment in a published list.
struct Publicacao {
    // versao is the text of the version attribute, such as "200", and stays empty when there is
    // none. An empty endereco means that the list names the service without giving it an address.
    std::string elemento, versao, endereco;
};

// The services of an authoriser's environment in a published list, in order.
std::vector<Publicacao> Publicados(const std::string& arquivo, const std::string& uf, TpcnTipoAmbiente amb) {
    // The lists are walked for many states and both environments, so each file's text is kept
    // after its first reading, for as long as the test program runs.
    static std::map<std::string, std::string> cache;
    auto& texto = cache[arquivo];
    if (texto.empty()) texto = ReadFile(SharedDir() / "reference/nfe-endpoints" / arquivo);
    const size_t ini = texto.find("<sigla>" + uf + "</sigla>");
    if (ini == std::string::npos) return {};
    const std::string bloco = amb == TpcnTipoAmbiente::taProducao ? "producao" : "homologacao";
    const size_t b = texto.find("<" + bloco + ">", ini);
    // The environment block must open before this state's </UF>. Otherwise the search has run on
    // into the next state, whose addresses would be taken for this one's.
    if (b == std::string::npos || b > texto.find("</UF>", ini)) return {};
    const std::string corpo = texto.substr(b, texto.find("</" + bloco + ">", b) - b);
    // Each leaf element with attributes: <name attrs>address</name>.
    std::vector<Publicacao> r;
    // Searching from position 1 skips the "<" of the environment tag itself, which stands at the
    // start of corpo.
    for (size_t p = corpo.find('<', 1); p != std::string::npos; p = corpo.find('<', p + 1)) {
        const size_t fimNome = corpo.find_first_of(" \t\r\n>", p + 1);
        // A name that ends directly at ">" has no attributes, so it is no service entry; closing
        // tags are passed over as well.
        if (fimNome == std::string::npos || corpo[fimNome] == '>' || corpo[p + 1] == '/') continue;
        const std::string nome = corpo.substr(p + 1, fimNome - p - 1);
        const size_t fimAbertura = corpo.find('>', fimNome);
        const size_t fecho = corpo.find("</" + nome + ">", fimAbertura);
        // In a leaf, the next "<" after the opening tag starts its own closing tag. An element
        // that holds others fails this test, and the loop reaches its children in later rounds.
        if (fimAbertura == std::string::npos || fecho == std::string::npos ||
            corpo.find('<', fimAbertura) != fecho)
            continue;
        const std::string atributos = corpo.substr(fimNome, fimAbertura - fimNome);
        std::string versao;
        // 9 is the length of version=" with its quote, so the cut runs from the first character of
        // the value up to the closing quote.
        if (const size_t v = atributos.find("version=\""); v != std::string::npos)
            versao = atributos.substr(v + 9, atributos.find('"', v + 9) - v - 9);
        r.push_back({nome, versao, Trim(corpo.substr(fimAbertura + 1, fecho - fimAbertura - 1))});
    }
    return r;
}

// The address of <elemento> (of that version attribute, when given).
std::string Publicado(const std::string& arquivo, const std::string& uf, TpcnTipoAmbiente amb,
                      const std::string& elemento, const std::string& versao = "") {
    // The first match in list order wins. An empty result can mean either that the service is not
    // listed or that it is listed without an address.
    for (const auto& p : Publicados(arquivo, uf, amb))
        if (p.elemento == elemento && (versao.empty() || p.versao == versao)) return p.endereco;
    return {};
}

// Finds the address by text position: the environment key "1" or "2", then the state's key after
// it, then the quoted text after the next colon. The state must be present in that block, since
// the search does not stop at the block's end. JSON's escaped slashes are turned back into plain
// ones.
std::string ConsultaPublicada(const std::string& uf, TpcnTipoAmbiente amb) {
    const std::string json = ReadFile(SharedDir() / "reference/nfe-endpoints/uri_consulta_nfce.json");
    const size_t bloco = json.find(amb == TpcnTipoAmbiente::taProducao ? "\"1\"" : "\"2\"");
    const size_t k = json.find("\"" + uf + "\"", bloco);
    const size_t ini = json.find('"', json.find(':', k)) + 1;
    return SubstituirTexto(json.substr(ini, json.find('"', ini) - ini), "\\/", "/");
}

// State (or shared authoriser) and the authoriser that serves it, for a
// model ("55", "65"), from autorizadores.json.
std::vector<std::pair<std::string, std::string>> Autorizadores(const std::string& modelo) {
    const std::string json = ReadFile(SharedDir() / "reference/nfe-endpoints/autorizadores.json");
    // The block ends at the first closing brace, which suffices because a model's map holds plain
    // text pairs and no inner object.
    const size_t ini = json.find('{', json.find("\"" + modelo + "\""));
    const std::string bloco = json.substr(ini, json.find('}', ini) - ini);
    // "STATE": "AUTHORISER" pairs.
    std::vector<std::string> textos;
    for (size_t p = bloco.find('"'); p != std::string::npos; p = bloco.find('"', p + 1)) {
        const size_t fim = bloco.find('"', p + 1);
        if (fim == std::string::npos) break;
        textos.push_back(bloco.substr(p + 1, fim - p - 1));
        // Moves on to the closing quote, so that the next search starts at a new text; otherwise
        // that quote would be read as an opening one and the colon between key and value would be
        // collected as a text.
        p = fim;
    }
    std::vector<std::pair<std::string, std::string>> r;
    // Texts at even positions are states and the ones after them authorisers: "RJ", "SVRS" becomes
    // one pair. A last text without a partner is left out.
    for (size_t i = 0; i + 1 < textos.size(); i += 2) r.emplace_back(textos[i], textos[i + 1]);
    return r;
}

class TabelaEmbutida : public DFe {
  protected:
    void SetUp() override {
        DFe::SetUp();
        // Must be set before the first lookup, as the table is loaded once and later changes of
        // the name would not be seen.
        dfe_.Configuracoes().WebServices().ResourceName = "VIVaNFeServicos";
    }
    // v is both request and answer. A caller that goes on to another service has to set it again,
    // or it would ask for whatever version the last lookup found.
    std::string Url(const std::string& uf, TpcnTipoAmbiente amb, const std::string& servico, double& v,
                    const std::string& modelo = "NFCe") {
        std::string url;
        dfe_.LerServicoDeParams(modelo, uf, amb, servico, v, url);
        return url;
    }
};

// Walks model, state, environment and published service, and asks the built-in table for the same
// thing. The expected address comes from the authoriser's entry, while the lookup uses the state's
// own name, so the redirects between sections are tested along the way.
TEST_F(TabelaEmbutida, EveryPublishedServiceOfEveryState) {
    // The lists' names of services the program looks up under another name.
    const std::map<std::string, std::string> nomes = {{"CscNFCe", "AdministrarCSCNFCe"},
                                                      {"NfeDistribuicaoDFe", "NFeDistribuicaoDFe"},
                                                      {"RecepcaoEPEC", "EventoEPEC"}};
    struct Modelo {
        std::string numero, nome, lista;
    } modelos[] = {{"55", "NFe", "wsnfe_4.00_mod55.xml"}, {"65", "NFCe", "wsnfe_4.00_mod65.xml"}};
    std::set<std::string> estados;
    int conferidos = 0;
    for (const auto& m : modelos) {
        for (const auto& [uf, autorizador] : Autorizadores(m.numero)) {
            // The lists write the contingency authorisers without a hyphen, the table's sections
            // with one: SVCAN is looked up as SVC-AN.
            const std::string sigla = uf == "SVCAN" ? "SVC-AN" : uf == "SVCRS" ? "SVC-RS" : uf;
            for (auto amb : {TpcnTipoAmbiente::taProducao, TpcnTipoAmbiente::taHomologacao}) {
                for (const auto& p : Publicados(m.lista, autorizador, amb)) {
                    // QR-code addresses are checked below; the program calls no
                    // EPEC status service, and sends an NF-e's EPEC as an event
                    // to the national RecepcaoEvento.
                    if (p.elemento == "NfeConsultaQR" || p.elemento == "EPECStatusServico" ||
                        (p.elemento == "RecepcaoEPEC" && m.numero == "55"))
                        continue;
                    const auto n = nomes.find(p.elemento);
                    const std::string servico = n == nomes.end() ? p.elemento : n->second;
                    SCOPED_TRACE(m.nome + " " + sigla + " " + servico +
                                 (amb == TpcnTipoAmbiente::taProducao ? " P" : " H"));
                    double v = 4.00;
                    // rfind with position 0 tests the start of the message. The rest is left open
                    // because it names the section where the chain ended, which varies with the
                    // state.
                    if (p.endereco.empty())  // the authoriser offers no such service
                        EXPECT_EQ(Erro([&] {
                                      Url(sigla, amb, servico, v, m.nome);
                                  }).rfind("URL para o serviço \"" + servico + "\" não encontrada", 0),
                                  0u);
                    else
                        EXPECT_EQ(Url(sigla, amb, servico, v, m.nome), p.endereco);
                    // The model is part of the entry, so a state served under both models counts
                    // twice, in line with the sum of the two lists below.
                    estados.insert(m.nome + "_" + sigla);
                    ++conferidos;
                }
            }
        }
    }
    // Each state and shared authoriser of both models was walked.
    EXPECT_EQ(estados.size(), Autorizadores("55").size() + Autorizadores("65").size());
    // Guards against a walk that tests too little: were the lists read as nearly empty, the loops
    // would pass without comparing much.
    EXPECT_GT(conferidos, 700);
}

TEST_F(TabelaEmbutida, RedirectsFallbacksAndGaps) {
    double v = 4.00;
    // RJ has its services from SVRS, so the expected address is read from the SVRS entry of the
    // list.
    EXPECT_EQ(Url("RJ", TpcnTipoAmbiente::taProducao, "NfeStatusServico", v, "NFe"),
              Publicado("wsnfe_4.00_mod55.xml", "SVRS", TpcnTipoAmbiente::taProducao, "NfeStatusServico"));

    // SP's NFC-e section keeps its 3.10 services beside the 4.00 ones, the
    // answer query's spelled as the service is looked up.
    for (auto amb : {TpcnTipoAmbiente::taProducao, TpcnTipoAmbiente::taHomologacao}) {
        for (const char* s : {"NfeAutorizacao", "NfeRetAutorizacao"}) {
            v = 3.10;
            EXPECT_EQ(Url("SP", amb, s, v), Publicado("wsnfe_3.10_mod65.xml", "SP", amb, s)) << s;
            // Shows that the 3.10 key itself answered. A lookup that fell to another version would
            // have changed v.
            EXPECT_DOUBLE_EQ(v, 3.10) << s;
        }
    }

    // MG's NFC-e section answers its services itself, at version 4.00.
    v = 4.00;
    EXPECT_EQ(Url("MG", TpcnTipoAmbiente::taProducao, "NfeAutorizacao", v),
              Publicado("wsnfe_4.00_mod65.xml", "MG", TpcnTipoAmbiente::taProducao, "NfeAutorizacao"));
    EXPECT_DOUBLE_EQ(v, 4.00);
    // The comma expression sets v inside the lambda, just before the call, because the preceding
    // lookups wrote to the same variable.
    EXPECT_EQ(Erro([&] { v = 4.00, Url("SVAN", TpcnTipoAmbiente::taHomologacao, "NfeStatusServico", v); }),
              "URL para o serviço \"NfeStatusServico\" não encontrada na sessão \"NFCe_SVAN_H\" no arquivo "
              "\"VIVaNFeServicos\"");

    // The published lists give ES's and MA's cadastre no address: the empty
    // key still yields a version, then "Usar" answers.
    v = 4.00;
    EXPECT_EQ(Url("ES", TpcnTipoAmbiente::taProducao, "NfeConsultaCadastro", v, "NFe"),
              Publicado("wsnfe_4.00_mod55.xml", "SVRS", TpcnTipoAmbiente::taProducao, "NfeConsultaCadastro"));
    // The version is 4.00 again although the empty key gave its own: the section behind "Usar" is
    // asked for the version first requested.
    EXPECT_DOUBLE_EQ(v, 4.00);
    // MA's "_2.0" key is read as version 2; SVAN, where it points, lists no cadastre.
    EXPECT_EQ(
        Erro([&] { v = 2.00, Url("MA", TpcnTipoAmbiente::taHomologacao, "NfeConsultaCadastro", v, "NFe"); }),
        "URL para o serviço \"NfeConsultaCadastro\" não encontrada na sessão \"NFe_SVAN_H\" no arquivo "
        "\"VIVaNFeServicos\"");

    // The contingency authorisers.
    v = 4.00;
    EXPECT_EQ(Url("SVC-AN", TpcnTipoAmbiente::taProducao, "NfeAutorizacao", v, "NFe"),
              Publicado("wsnfe_4.00_mod55.xml", "SVCAN", TpcnTipoAmbiente::taProducao, "NfeAutorizacao"));
    v = 4.00;
    EXPECT_EQ(Url("SVC-RS", TpcnTipoAmbiente::taHomologacao, "RecepcaoEvento", v, "NFe"),
              Publicado("wsnfe_4.00_mod55.xml", "SVCRS", TpcnTipoAmbiente::taHomologacao, "RecepcaoEvento"));
}

// Expected addresses come from two lists. Version 1 of BA, PR and SP is compared with the "100"
// entry of the 3.10 list; all other combinations, including version 1 of the remaining states,
// with the "200" entry of the 4.00 list.
TEST_F(TabelaEmbutida, QRCodeAndConsultationAddresses) {
    // States whose sections carry their own "URL-QRCode_1.00". BA and SP also
    // carry a "_2.00", so that version 2 does not fall back to the 1.00
    // address (the highest below it) but gets the published version-2 one.
    const std::vector<std::string> comV1 = {"BA", "PR", "SP"};
    int conferidos = 0;
    for (int i = 0; i < QuantidadeEstadosUF; ++i) {
        const std::string uf = EstadosUF()[i].sigla;
        for (auto amb : {TpcnTipoAmbiente::taProducao, TpcnTipoAmbiente::taHomologacao}) {
            for (int versao : {1, 2}) {
                if (uf == "MG" && versao == 1) continue;  // MG lists only version 2.00
                const bool v1 = versao == 1 && std::find(comV1.begin(), comV1.end(), uf) != comV1.end();
                const std::string qr =
                    v1 ? Publicado("wsnfe_3.10_mod65.xml", uf, amb, "NfeConsultaQR", "100")
                       : Publicado("wsnfe_4.00_mod65.xml", uf, amb, "NfeConsultaQR", "200");
                // Publicado returns an empty text for a missing entry, so a gap in the list stops
                // the test here with the state's name.
                ASSERT_FALSE(qr.empty()) << uf;
                EXPECT_EQ(dfe_.LerURLDeParams("NFCe", uf, amb, "URL-QRCode", versao), qr)
                    << uf << " " << versao;
                // The consultation address does not depend on the version: 1 and 2 are compared
                // with the same published value.
                EXPECT_EQ(dfe_.LerURLDeParams("NFCe", uf, amb, "URL-ConsultaNFCe", versao),
                          ConsultaPublicada(uf, amb))
                    << uf << " " << versao;
                ++conferidos;
            }
        }
    }
    // 27 states by 2 environments by 2 versions make 108 lookups, less MG's version 1 in both
    // environments: 106.
    EXPECT_EQ(conferidos, 27 * 2 * 2 - 2);
}

// --- schema files --------------------------------------------------------

TEST_F(DFe, SchemaFileByVersion) {
    // Schema files follow the same rule as service keys: the highest version not above the asked
    // one. With nfe at 3.10 and 4.00 in the folder, 3.50 takes nfe_v3.10.xsd and 9.00 takes
    // nfe_v4.00.xsd, while 2.00 finds nothing and sets the version to 0. An empty name clears the
    // file but leaves the version alone.
    TempDir pasta;
    MontarPastaSchemas(pasta.path());
    std::ofstream(pasta.path() / "semVersao.xsd") << "<x/>";
    auto& arq = dfe_.Configuracoes().Arquivos();
    arq.SetPathSchemas(pasta.str());
    const std::string p = pasta.str() + "/";
    struct Caso {
        const char* nome;
        double pedida;
        std::string arquivo;
        double versao;
    } casos[] = {
        {"nfe", 3.50, p + "nfe_v3.10.xsd", 3.10},
        {"nfe", 4.00, p + "nfe_v4.00.xsd", 4.00},
        {"nfe", 9.00, p + "nfe_v4.00.xsd", 4.00},
        {"nfe", 2.00, "", 0},
        {"nfe", 0, "", 0},  // only nfe.xsd answers version 0
        {"semVersao", 0, p + "semVersao.xsd", 0},
        // Letter case ignored, the file's own name returned.
        {"NFe", 4.00, p + "nfe_v4.00.xsd", 4.00},
        {"NFE", 3.50, p + "nfe_v3.10.xsd", 3.10},
        {"SEMVERSAO", 0, p + "semVersao.xsd", 0},
        {"", 4.00, "", 4.00},
    };
    for (const auto& k : casos) {
        double v = k.pedida;
        std::string arquivo = "antes";
        dfe_.EscolherArquivoSchema(k.nome, v, arquivo);
        EXPECT_EQ(arquivo, k.arquivo) << k.nome << " " << k.pedida;
        EXPECT_DOUBLE_EQ(v, k.versao) << k.nome << " " << k.pedida;
    }

    // The cache holds until the folder setting changes.
    std::ofstream(pasta.path() / "novo_v1.00.xsd") << "<x/>";
    double v = 1.00;
    std::string arquivo;
    dfe_.EscolherArquivoSchema("novo", v, arquivo);
    // novo_v1.00.xsd was created after the folder had been listed, so the lookup still misses it.
    EXPECT_EQ(arquivo, "");
    TempDir outra;
    std::ofstream(outra.path() / "novo_v1.00.xsd") << "<x/>";
    arq.SetPathSchemas(outra.str());
    // The miss before has set v to 0, as a failed search does, so 1.00 must be asked again.
    v = 1.00;
    dfe_.EscolherArquivoSchema("novo", v, arquivo);
    EXPECT_EQ(arquivo, outra.str() + "/novo_v1.00.xsd");

    TempDir vazia;
    arq.SetPathSchemas(vazia.str());
    // A folder without schema files is an error, unlike a folder that merely lacks the wanted
    // name. The message shows the path with a closing slash that the setting did not have.
    EXPECT_EQ(Erro([&] { dfe_.EscolherArquivoSchema("nfe", v, arquivo); }),
              "Nenhum arquivo de Schema encontrado na pasta: \r\n" + vazia.str() + "/");
}

// Address and version can come from different sources. The table answers 4.00 with its own
// address, but the folder's highest consStatServ schema not above that is 3.00, and this is the
// version handed back.
TEST_F(DFe, SchemaVersionTakesPlaceOfTheTableVersion) {
    Tabela(kTabela);
    TempDir pasta;
    std::ofstream(pasta.path() / "consStatServ_v3.00.xsd") << "<x/>";
    dfe_.Configuracoes().Arquivos().SetPathSchemas(pasta.str());
    dfe_.schema = "consStatServ";
    double v = 4.00;
    std::string url;
    dfe_.LerServicoDeParams("NFe", "XX", TpcnTipoAmbiente::taProducao, "NfeStatusServico", v, url);
    EXPECT_EQ(url, "https://xx/400?a=b;c");
    EXPECT_DOUBLE_EQ(v, 3.00);
}

// Versions are written with two decimals, and zero or a negative number gives an empty text.
// Reading accepts a comma or a point, and text that is no number gives 0 instead of an error.
// SetAbout leaves the text unchanged.
TEST(DFeVersoes, TextAndNumber) {
    TVIVaDFe dfe;
    EXPECT_EQ(dfe.VersaoParaTexto(3.1), "3.10");
    EXPECT_EQ(dfe.VersaoParaTexto(4), "4.00");
    EXPECT_EQ(dfe.VersaoParaTexto(0), "");
    EXPECT_EQ(dfe.VersaoParaTexto(-1), "");
    EXPECT_DOUBLE_EQ(dfe.TextoParaVersao("3,10"), 3.10);
    EXPECT_DOUBLE_EQ(dfe.TextoParaVersao("4.00"), 4.00);
    EXPECT_DOUBLE_EQ(dfe.TextoParaVersao(""), 0);
    EXPECT_DOUBLE_EQ(dfe.TextoParaVersao("x"), 0);
    EXPECT_EQ(dfe.VersaoDoArquivoSchema("nfe_v4.00.xsd"), "4.00");
    EXPECT_EQ(dfe.VersaoDoArquivoSchema("e110111_v1.00"), "1.00");
    EXPECT_EQ(dfe.VersaoDoArquivoSchema("nfe.xsd"), "");
    EXPECT_EQ(dfe.About(), "VIVaDFe Ver: 1.0.0");
    dfe.SetAbout("outro");
    EXPECT_EQ(dfe.About(), "VIVaDFe Ver: 1.0.0");
}

// --- saving files, errors and the log ------------------------------------

TEST_F(DFe, GravarChoosesTheFolder) {
    const std::string salvar = app_.str() + "/salvar/";
    // The folder used when neither the name nor the third argument gives one. It does not exist
    // yet, so the first save also has to create it.
    dfe_.Configuracoes().Arquivos().SetPathSalvar(salvar);
    const std::string xml = "<a>ç</a>";
    ASSERT_TRUE(dfe_.Gravar("bare.xml", xml));
    EXPECT_TRUE(ArquivoExiste(salvar + "bare.xml"));
    ASSERT_TRUE(dfe_.Gravar("dado.xml", xml, app_.str() + "/dado"));
    EXPECT_TRUE(ArquivoExiste(app_.str() + "/dado/dado.xml"));
    // A folder in the name wins over aPath; missing folders are made.
    ASSERT_TRUE(dfe_.Gravar(app_.str() + "/com/pasta/nome.xml", xml, app_.str() + "/ignorada"));
    EXPECT_TRUE(ArquivoExiste(app_.str() + "/com/pasta/nome.xml"));
    EXPECT_FALSE(std::filesystem::exists(app_.str() + "/ignorada"));
    // A name that ends in a slash leaves no file name after the folder is split off, which raises
    // an error instead of returning false.
    EXPECT_EQ(Erro([&] { dfe_.Gravar(app_.str() + "/pasta/", xml); }), "Nome de arquivo não informado");
}

// The saved file must declare UTF-8 whatever the input said. A missing declaration is added, even
// with the flag false; an ISO-8859-1 one is replaced, along with the line break after it; an
// existing "utf-8" stays as written. The "<->" marks are taken out of the text.
TEST_F(DFe, GravarDeclaresUtf8) {
    dfe_.Configuracoes().Arquivos().SetPathSalvar(app_.str());
    const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    struct Caso {
        const char* nome;
        std::string entrada, saida;
        bool utf8;
    } casos[] = {
        {"sem.xml", "<a>ç</a>", decl + "<a>ç</a>", true},
        {"sem-flag.xml", "<a>ç</a>", decl + "<a>ç</a>", false},
        {"utf8.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>ç</a>",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>ç</a>", true},
        {"latin.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<a>ção</a>", decl + "<a>ção</a>",
         true},
        {"marcas.xml", "<a><-><->x<-><-></a>", decl + "<a>x</a>", true},
    };
    for (const auto& k : casos) {
        ASSERT_TRUE(dfe_.Gravar(k.nome, k.entrada, "", k.utf8));
        const std::string arq = app_.str() + "/" + k.nome;
        EXPECT_EQ(ReadFile(arq), k.saida) << k.nome;
        int status = -1;
        // xmllint reads the file independently, which shows that the bytes agree with the
        // declaration. The status starts at -1, so a command that never ran cannot pass as
        // success.
        const std::string saida = RunCommand("xmllint --noout '" + arq + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << k.nome << ": " << saida;
    }
}

TEST_F(DFe, ErrorsGoThroughTheLog) {
    std::vector<std::string> log;
    bool tratar = false;
    // The handler's second argument decides what happens next: true marks the error as handled and
    // stops the exception. tratar is captured by reference, so the test can change the answer
    // later without a new handler.
    dfe_.OnGerarLog = [&](const std::string& linha, bool& tratado) {
        log.push_back(linha);
        tratado = tratar;
    };
    EXPECT_EQ(Erro([&] { dfe_.GerarException("falhou"); }), "falhou");
    std::runtime_error causa("a causa");
    // The cause's text follows the message after a line break, in the log line as well as in the
    // exception.
    EXPECT_EQ(Erro([&] { dfe_.GerarException("falhou", &causa); }), "falhou\r\na causa");
    EXPECT_EQ(log, (std::vector<std::string>{"ERRO: falhou", "ERRO: falhou\r\na causa"}));
    tratar = true;
    EXPECT_NO_THROW(dfe_.GerarException("tratado"));

    // A folder that cannot be made: "Erro ao salvar." and its cause.
    std::ofstream(app_.str() + "/arquivo") << "x";
    log.clear();
    // "arquivo" is a plain file, so no folder can be made below it. With the error marked as
    // handled, Gravar returns false; once tratar is false again, the same call raises.
    EXPECT_FALSE(dfe_.Gravar("a.xml", "<a/>", app_.str() + "/arquivo/sub"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("ERRO: Erro ao salvar.\r\n", 0), 0u) << log[0];
    tratar = false;
    EXPECT_EQ(Erro([&] {
                  dfe_.Gravar("a.xml", "<a/>", app_.str() + "/arquivo/sub");
              }).rfind("Erro ao salvar.\r\n", 0),
              0u);

    // Starts as true, so the call has to write false itself for the check to hold.
    bool tratado = true;
    dfe_.FazerLog("", tratado);
    EXPECT_FALSE(tratado);
}

// --- links ----------------------------------------------------------------

class TIntegradorRoteiro : public TDFeIntegrador {
  public:
    // Keeps parameters and answers in public vectors, so a test can read what DefinirParametro
    // stored; Enviar sends nothing and returns an empty text.
    void Clear() override { parametros.clear(); }
    std::vector<std::string>& Parametros() override { return parametros; }
    std::string Enviar(bool) override { return {}; }
    const std::vector<std::string>& Respostas() const override { return respostas; }
    std::vector<std::string> parametros, respostas;
};

TEST_F(DFe, LinksAreClearedWhenTheLinkedComponentGoes) {
    {
        // Both objects are destroyed at the end of this block while dfe_ lives on. Their
        // destruction has to clear the links, or the getters below would return pointers to dead
        // objects.
        TVIVaMail mail;
        TIntegradorRoteiro integrador;
        dfe_.SetMAIL(&mail);
        dfe_.SetIntegrador(&integrador);
        EXPECT_EQ(dfe_.MAIL(), &mail);
        EXPECT_EQ(dfe_.Integrador(), &integrador);
    }
    EXPECT_EQ(dfe_.MAIL(), nullptr);
    EXPECT_EQ(dfe_.Integrador(), nullptr);
    EXPECT_EQ(Erro([&] { dfe_.EnviarEmail("a@b.c", "assunto"); }), "Componente VIVaMail não associado");

    // Another mail component of the same owner going does not drop the link.
    TVIVaComponent dono;
    // Three components share one owner, so the deletion of outro may be announced to dfe too; the
    // link must fall just for the very object it points to.
    auto* mail = new TVIVaMail(&dono);
    auto* outro = new TVIVaMail(&dono);
    auto* dfe = new TVIVaDFe(&dono);
    dfe->SetMAIL(mail);
    delete outro;
    EXPECT_EQ(dfe->MAIL(), mail);
    // The component going first leaves nothing behind in the mail's list.
    delete dfe;
    delete mail;
}

// Sends one message through a local SMTP server and reads it back. Recipients arrive with the main
// address first and the copies after it, and the stale address added beforehand must be missing.
// The four parts come in the order plain text, HTML, XML from the stream, attached file.
TEST_F(DFe, EnviarEmailThroughTheLinkedComponent) {
    TServidorSMTPTeste sink;
    TVIVaMail mail;
    mail.Host = "127.0.0.1";
    mail.Port = std::to_string(sink.Porta());
    mail.From = "loja@exemplo.com.br";
    mail.IsHTML = true;
    mail.AddAddress("sobra@exemplo.com");  // cleared by EnviarEmail
    dfe_.SetMAIL(&mail);
    const std::string anexo = app_.str() + "/danfe.pdf";
    std::ofstream(anexo) << "%PDF";
    const std::vector<std::string> mensagem = {"<p>Olá <b>cliente</b></p>", "a > b e <i>c</i>"};
    const std::vector<std::string> cc = {"c1@exemplo.com", "c2@exemplo.com"}, anexos = {anexo},
                                   responder = {"r@exemplo.com"};
    std::istringstream xml("<nfeProc/>");
    dfe_.EnviarEmail("cliente@exemplo.com", "NFC-e nº 12", &mensagem, &cc, &anexos, &xml, "nota-nfe.xml",
                     &responder);

    const auto r = sink.Mensagem();
    EXPECT_EQ(r.Todos("rcpt"),
              (std::vector<std::string>{"cliente@exemplo.com", "c1@exemplo.com", "c2@exemplo.com"}));
    EXPECT_EQ(r.Cabecalho("to"), "<cliente@exemplo.com>");
    EXPECT_EQ(r.Cabecalho("reply-to"), "<r@exemplo.com>");
    EXPECT_EQ(r.Cabecalho("subject"), "NFC-e nº 12");
    const auto partes = r.Partes();
    ASSERT_EQ(partes.size(), 4u);
    // The plain part is made from the HTML lines: tags are removed, lines joined with a line
    // break. The lone ">" in "a > b" belongs to no tag and stays.
    EXPECT_EQ(partes[0].conteudo, "Olá cliente\r\na > b e c");
    EXPECT_EQ(partes[1].conteudo, "<p>Olá <b>cliente</b></p>\r\na > b e <i>c</i>");
    EXPECT_EQ(partes[2].nome, "nota-nfe.xml");
    EXPECT_EQ(partes[2].conteudo, "<nfeProc/>");
    EXPECT_EQ(partes[3].nome, "danfe.pdf");
}

// Parameters are kept as "name=value" lines, with names compared without regard to case. Setting
// VERSAODADOS replaces the versaoDados line in its place and takes over the new spelling, so cUF
// remains second.
TEST(Integrador, ParametersAsANameValueList) {
    TIntegradorRoteiro i;
    i.DefinirParametro("versaoDados", "4.00");
    i.DefinirParametro("cUF", "23");
    i.DefinirParametro("VERSAODADOS", "3.10");
    EXPECT_EQ(i.parametros, (std::vector<std::string>{"VERSAODADOS=3.10", "cUF=23"}));
    EXPECT_EQ(i.Parametro("versaodados"), "3.10");
    // An empty value removes the line instead of storing "cUF=", and reading the name afterwards
    // gives an empty text.
    i.DefinirParametro("cUF", "");
    EXPECT_EQ(i.parametros, (std::vector<std::string>{"VERSAODADOS=3.10"}));
    EXPECT_EQ(i.Parametro("cUF"), "");
}

}  // namespace
}  // namespace pdv
