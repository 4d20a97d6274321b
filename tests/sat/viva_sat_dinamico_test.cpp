// The device models against the simulated SAT library, loaded with dlopen as
// the program loads a maker's library.
#include "sat/viva_sat_dinamico.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/texto.h"
#include "sat/viva_sat_class.h"
#include "sat/viva_sat_erro.h"
#include "tests/sat/sat_teste.h"

namespace pdv {
namespace {

using namespace test;

// The path comes from the PDV_SAT_TEST_DATA macro, which the build must define as a string.
// Wrapping it in std::string first lets the file name be appended with +.
std::string VendaDeTeste() { return ReadFile(std::string(PDV_SAT_TEST_DATA) + "/venda_sat_simulado.xml"); }

// Records every binding the model asks for, and whether its entry point was
// already bound when it asked.
class TSATGravaVinculos : public TVIVaSATDinamico_cdecl {
  public:
    using TVIVaSATDinamico_cdecl::TVIVaSATDinamico_cdecl;
    // Records before delegating, for two reasons: a binding that throws still appears as the last
    // request, and the flag shows the entry point as it was before the base class filled it in.
    void CarregarFuncaoDLL(const std::string& funcao, void*& ponto) override {
        Pedidos.emplace_back(funcao, ponto != nullptr);
        TVIVaSATDinamico_cdecl::CarregarFuncaoDLL(funcao, ponto);
    }
    // Nothing here empties the list, so requests pile up over successive bindings. A test that
    // binds twice clears it in between to look at the second round alone.
    std::vector<std::pair<std::string, bool>> Pedidos;
};

// The position in this table is part of the check, since requests are compared with it index by
// index. ConsultarSAT is at index 8, so eight functions are bound before it and six after.
// Changing the binding order or the set of exports means changing this table and the counts 9 and
// 15 in the tests.
const char* const kOrdem[] = {"AssociarAssinatura",
                              "AtivarSAT",
                              "AtualizarSoftwareSAT",
                              "BloquearSAT",
                              "CancelarUltimaVenda",
                              "ComunicarCertificadoICPBRASIL",
                              "ConfigurarInterfaceDeRede",
                              "ConsultarNumeroSessao",
                              "ConsultarSAT",
                              "ConsultarStatusOperacional",
                              "DesbloquearSAT",
                              "EnviarDadosVenda",
                              "ExtrairLogs",
                              "TesteFimAFim",
                              "TrocarCodigoDeAtivacao"};

// Asks the loader about the current state without altering it: RTLD_NOLOAD yields a handle only if
// the library is already in the process, and never loads it.
bool Carregada(const std::string& biblioteca) {
    void* h = dlopen(biblioteca.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // A successful dlopen with RTLD_NOLOAD still adds a reference. Without this dlclose the probe
    // itself would keep the library in memory, and later checks that it was unloaded would fail.
    if (h) dlclose(h);
    return h != nullptr;
}

// GoogleTest builds a new fixture for each test, so a changed library name or code doesn't leak
// into the next one. Models are locals of the test body and are therefore destroyed before the
// owner they point to.
class SatDinamico : public ::testing::Test {
  protected:
    // The simulated library is the default. A test that wants another one overwrites FNomeDLL
    // before it calls Inicializar.
    SatDinamico() { dono.FNomeDLL = BibliotecaSatSimulado(); }
    TSatSimuladoTeste sat;
    TDonoSATTeste dono;
};

// One row of the operation table: the export expected to be reached, how to call it through the
// model, the arguments the library should have recorded, the return code in the second field of
// the answer, and how often the owner should be asked for the activation code.
struct CasoOperacao {
    const char* funcao;
    // Takes the base class, so the call reaches the dynamic model by virtual dispatch, through the
    // interface that the models share.
    std::function<std::string(TVIVaSATClass&)> chamar;
    // An empty value means that the argument's name is checked and its value is not.
    std::vector<std::pair<std::string, std::string>> argumentos;  // after numeroSessao
    const char* retorno;
    int leiturasDoCodigo;
};

// Rows run in table order on a single model, and the order matters. The sale comes before the
// query that looks up its session, and the change of activation code comes last, because the owner
// goes on handing out the old code.
TEST_F(SatDinamico, CadaOperacaoChegaABibliotecaComSeusArgumentosEDevolveAResposta) {
    const std::string venda = VendaDeTeste();
    // Codes and the network configuration are compared in the form ComoSegredo gives them, while
    // CNPJs and the sale's XML are compared as plain text.
    const std::string cod = ComoSegredo(kCodigoAtivacao);
    const std::string rede =
        "<config><tipoInter>ETHE</tipoInter><tipoLan>DHCP</tipoLan><proxy>0</proxy></config>";
    // The two CNPJs are joined without a separator, the software house first and the taxpayer
    // second.
    const std::string cnpjs = std::string(kCnpjSoftwareHouseSAT) + kCnpjContribuinteSAT;
    // Filled in when the sale row runs, not when the table is built. The lambdas capture both
    // variables by reference so that a later row can see what the sale left.
    std::string chaveDaVenda;
    int sessaoDaVenda = 0;
    const std::vector<CasoOperacao> casos = {
        {"AssociarAssinatura",
         [&](TVIVaSATClass& m) { return m.AssociarAssinatura(cnpjs, kAssinaturaAC); },
         {{"codigoDeAtivacao", cod}, {"CNPJvalue", cnpjs}, {"assinaturaCNPJs", kAssinaturaAC}},
         "13000",
         1},
        {"AtivarSAT",
         [](TVIVaSATClass& m) { return m.AtivarSAT(1, kCnpjContribuinteSAT, 35); },
         {{"subComando", "1"}, {"codigoDeAtivacao", cod}, {"CNPJ", kCnpjContribuinteSAT}, {"cUF", "35"}},
         "04003",
         1},
        {"AtualizarSoftwareSAT",
         [](TVIVaSATClass& m) { return m.AtualizarSoftwareSAT(); },
         {{"codigoDeAtivacao", cod}},
         "14000",
         1},
        {"BloquearSAT",
         [](TVIVaSATClass& m) { return m.BloquearSAT(); },
         {{"codigoDeAtivacao", cod}},
         "16000",
         1},
        {"DesbloquearSAT",
         [](TVIVaSATClass& m) { return m.DesbloquearSAT(); },
         {{"codigoDeAtivacao", cod}},
         "17000",
         1},
        {"ComunicarCertificadoICPBRASIL",
         [](TVIVaSATClass& m) { return m.ComunicarCertificadoICPBRASIL("MIIB"); },
         {{"codigoDeAtivacao", cod}, {"certificado", "MIIB"}},
         "05000",
         1},
        {"ConfigurarInterfaceDeRede",
         [&](TVIVaSATClass& m) { return m.ConfigurarInterfaceDeRede(rede); },
         {{"codigoDeAtivacao", cod}, {"dadosConfiguracao", ComoSegredo(rede)}},
         "12000",
         1},
        {"ConsultarSAT", [](TVIVaSATClass& m) { return m.ConsultarSAT(); }, {}, "08000", 0},
        {"ConsultarStatusOperacional",
         [](TVIVaSATClass& m) { return m.ConsultarStatusOperacional(); },
         {{"codigoDeAtivacao", cod}},
         "10000",
         1},
        {"EnviarDadosVenda",
         [&](TVIVaSATClass& m) {
             // Keeps the session number that the loop gave the sale. The sale is the tenth row, so
             // this is 1010, and ConsultarNumeroSessao, running as session 1012, asks for 1010 and
             // gets the sale's own 06000 back.
             sessaoDaVenda = dono.FnumeroSessao;
             const std::string r = m.EnviarDadosVenda(venda);
             // The key is the ninth field of the answer. Using at() turns a shorter answer into an
             // exception instead of a read past the end.
             chaveDaVenda = Campos(r).at(8);
             return r;
         },
         {{"codigoDeAtivacao", cod}, {"dadosVenda", venda}},
         "06000",
         1},
        {"CancelarUltimaVenda",
         [](TVIVaSATClass& m) { return m.CancelarUltimaVenda("CFe123", "<CFeCanc/>"); },
         {{"codigoDeAtivacao", cod}, {"chave", "CFe123"}, {"dadosCancelamento", "<CFeCanc/>"}},
         "07007",
         1},
        {"ConsultarNumeroSessao",
         [&](TVIVaSATClass& m) { return m.ConsultarNumeroSessao(sessaoDaVenda); },
         {{"codigoDeAtivacao", cod}, {"cNumeroDeSessao", ""}},
         "06000",
         1},
        {"ExtrairLogs",
         [](TVIVaSATClass& m) { return m.ExtrairLogs(); },
         {{"codigoDeAtivacao", cod}},
         "15000",
         1},
        {"TesteFimAFim",
         [&](TVIVaSATClass& m) { return m.TesteFimAFim(venda); },
         {{"codigoDeAtivacao", cod}, {"dadosVenda", venda}},
         "09000",
         1},
        // The new code goes twice, as the new code and as its confirmation.
        {"TrocarCodigoDeAtivacao",
         [](TVIVaSATClass& m) { return m.TrocarCodigoDeAtivacao("", 1, "NOVO-1234"); },
         {{"codigoDeAtivacaoOuEmergencia", cod},
          {"opcao", "1"},
          {"novoCodigo", ComoSegredo("NOVO-1234")},
          {"confNovoCodigo", ComoSegredo("NOVO-1234")}},
         "18000",
         1},
    };

    // The full table runs on the stdcall model, while the tests below use the cdecl one, so both
    // variants get exercised against the same library.
    TVIVaSATDinamico_stdcall modelo(&dono);
    modelo.Inicializar();
    // Incremented before use, so the 15 rows run as sessions 1001 to 1015. With a different number
    // for each row, the record of an earlier call can't pass for the current one.
    int sessao = 1000;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.funcao);
        dono.FnumeroSessao = ++sessao;
        // The owner's counter accumulates, so it goes back to zero to count the reads of this row
        // alone.
        dono.LeiturasCodigo = 0;
        const std::string resposta = c.chamar(modelo);
        EXPECT_EQ(dono.LeiturasCodigo, c.leiturasDoCodigo);
        const auto [funcao, args] = sat.UltimaChamada();
        EXPECT_EQ(funcao, c.funcao);
        // The extra one is numeroSessao, which comes first. ConsultarSAT lists no arguments and so
        // must arrive with exactly one. ASSERT stops here on a mismatch, because the loop below
        // indexes args by the size of the expected list.
        ASSERT_EQ(args.size(), c.argumentos.size() + 1);
        EXPECT_EQ(args[0], std::make_pair(std::string("numeroSessao"), std::to_string(sessao)));
        for (size_t i = 0; i < c.argumentos.size(); ++i) {
            EXPECT_EQ(args[i + 1].first, c.argumentos[i].first);
            // Skips cNumeroDeSessao, whose value isn't known yet when the table is built.
            if (!c.argumentos[i].second.empty()) {
                EXPECT_EQ(args[i + 1].second, c.argumentos[i].second);
            }
        }
        const auto campos = Campos(resposta);
        ASSERT_GE(campos.size(), 2u) << resposta;
        EXPECT_EQ(campos[1], c.retorno) << resposta;
    }
    // 47 characters are the prefix "CFe" plus the 44 digits of the access key.
    EXPECT_EQ(chaveDaVenda.size(), 47u);
}

// A code passed as the first argument is used in place of the owner's, hence zero reads. The table
// above covers the other side: with an empty first argument the owner is asked once.
TEST_F(SatDinamico, TrocarCodigoComCodigoDeEmergenciaNaoPerguntaAoAplicativo) {
    TVIVaSATDinamico_cdecl modelo(&dono);
    modelo.Inicializar();
    const std::string r = modelo.TrocarCodigoDeAtivacao(kCodigoEmergencia, 2, "NOVO-5678");
    EXPECT_EQ(dono.LeiturasCodigo, 0);
    EXPECT_EQ(Campos(r).at(1), "18000") << r;
    const auto args = sat.UltimaChamada().second;
    // Index 0 is the session number, so the code is at 1 and the option at 2.
    EXPECT_EQ(args.at(1).second, ComoSegredo(kCodigoEmergencia));
    EXPECT_EQ(args.at(2).second, "2");
    // From now on the device takes the new code.
    dono.FCodigo = "NOVO-5678";
    // This call takes its code from the owner again, so 10000 shows that the device has really
    // switched to the new one.
    EXPECT_EQ(Campos(modelo.ConsultarStatusOperacional()).at(1), "10000");
}

TEST_F(SatDinamico, RespostaEmWindows1252ViraTextoDoProgramaEAsBytesVoltamIntactos) {
    TVIVaSATDinamico_cdecl modelo(&dono);
    modelo.Inicializar();
    EXPECT_EQ(Campos(modelo.ConsultarSAT()).at(2), "SAT em operação");
    // A library that answers in UTF-8: the program's text holds its bytes
    // as Windows-1252 characters, which the component decodes again.
    sat.Controle("mensagens_utf8=1\n");
    const std::string r = modelo.ConsultarSAT();
    // In UTF-8 "ç" is the bytes C3 A7 and "ã" is C3 A3. Read as Windows-1252 they become "Ã§" and
    // "Ã£", two characters for each letter.
    EXPECT_EQ(Campos(r).at(2), "SAT em operaÃ§Ã£o");
    // Encoding back to Windows-1252 turns each of those characters into its single byte again, so
    // C3 A7 is once more a valid "ç". This works only if the model lost no byte on the way in.
    EXPECT_EQ(Campos(Utf8ParaWin1252(r)).at(2), "SAT em operação");
}

// A std::string can't be built from a null pointer, so the model has to turn a null answer into
// empty text itself. The caller then can't tell it from an answer of length zero, and neither case
// throws.
TEST_F(SatDinamico, PonteiroNuloERespostaVaziaSaoRespostasVazias) {
    TVIVaSATDinamico_cdecl modelo(&dono);
    modelo.Inicializar();
    sat.Controle("ponteiro_nulo=1\n");
    EXPECT_EQ(modelo.ConsultarSAT(), "");
    sat.Controle("resposta_vazia=1\n");
    EXPECT_EQ(modelo.ConsultarSAT(), "");
}

TEST_F(SatDinamico, BibliotecaSemUmaExportacaoFalhaNelaEDeixaAsSeguintesSemVinculo) {
    dono.FNomeDLL = BibliotecaSatSemConsultarSAT();
    TSATGravaVinculos modelo(&dono);
    try {
        modelo.Inicializar();
        // FAIL records the failure and returns from the test. It doesn't throw, so the catch below
        // can't swallow it.
        FAIL() << "a biblioteca sem ConsultarSAT foi aceita";
    } catch (const EVIVaSATErro& e) {
        EXPECT_EQ(e.what(), "Erro ao carregar a função: ConsultarSAT na Biblioteca: " + dono.FNomeDLL);
    }
    // Eight successful requests plus the one that failed. Being asked for exactly nine shows that
    // binding stops at the first missing export.
    ASSERT_EQ(modelo.Pedidos.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(modelo.Pedidos[i].first, kOrdem[i]);
        // On a new model no entry point is bound yet, including the one that is about to fail.
        EXPECT_FALSE(modelo.Pedidos[i].second);
    }
    // Again: the eight bound before stay bound, and binding stops at the
    // same export, before the later ones.
    modelo.Pedidos.clear();
    EXPECT_THROW(modelo.LoadDLLFunctions(), EVIVaSATErro);
    ASSERT_EQ(modelo.Pedidos.size(), 9u);
    // The flag is true this time because the failure did not undo the earlier bindings. The ninth
    // stays false, since its export was never found.
    for (size_t i = 0; i < 8; ++i) EXPECT_TRUE(modelo.Pedidos[i].second) << kOrdem[i];
    EXPECT_FALSE(modelo.Pedidos[8].second);
}

// A name with a directory is checked as a file, with a message of its own. A bare name can't be
// checked that way and fails later, as a binding that found nothing.
TEST_F(SatDinamico, CaminhoDeArquivoInexistenteFalhaAntesDeCarregar) {
    dono.FNomeDLL = sat.Pasta() + "/SAT_DLL/Emulador/SAT.so";
    TSATGravaVinculos modelo(&dono);
    try {
        modelo.Inicializar();
        FAIL();
    } catch (const EVIVaSATErro& e) {
        EXPECT_EQ(e.what(), "Arquivo não encontrado: " + dono.FNomeDLL);
    }
    // One request was recorded, so the file check happens inside the first binding and its failure
    // stops the remaining fourteen.
    EXPECT_EQ(modelo.Pedidos.size(), 1u);

    // A bare name is left to the system's search, which finds nothing here.
    dono.FNomeDLL = "SAT_inexistente.so";
    try {
        modelo.Inicializar();
        FAIL();
    } catch (const EVIVaSATErro& e) {
        EXPECT_STREQ(e.what(),
                     "Erro ao carregar a função: AssociarAssinatura na Biblioteca: SAT_inexistente.so");
    }
}

// After unloading, the old addresses point into memory that may be gone. DesInicializar therefore
// has to clear them, and the second round of requests proves it by finding all 15 entry points
// unbound.
TEST_F(SatDinamico, InicializarDepoisDeDesInicializarVinculaDeNovo) {
    TSATGravaVinculos modelo(&dono);
    modelo.Inicializar();
    EXPECT_TRUE(Carregada(dono.FNomeDLL));
    EXPECT_EQ(Campos(modelo.ConsultarSAT()).at(1), "08000");
    modelo.DesInicializar();
    // Holds only while nobody else has the library open, which is why Carregada gives back its own
    // reference.
    EXPECT_FALSE(Carregada(dono.FNomeDLL));
    modelo.Pedidos.clear();
    modelo.Inicializar();
    ASSERT_EQ(modelo.Pedidos.size(), 15u);
    for (size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(modelo.Pedidos[i].first, kOrdem[i]);
        EXPECT_FALSE(modelo.Pedidos[i].second) << kOrdem[i];
    }
    EXPECT_EQ(Campos(modelo.ConsultarSAT()).at(1), "08000");
}

TEST_F(SatDinamico, DescarregaOQueCarregouMesmoComONomeTrocado) {
    {
        TVIVaSATDinamico_cdecl modelo(&dono);
        modelo.Inicializar();
        // The name changes while the library is loaded. Unloading must go by what was actually
        // loaded, not by the owner's current name.
        dono.FNomeDLL = "outro.so";
        modelo.DesInicializar();
        EXPECT_FALSE(Carregada(BibliotecaSatSimulado()));
        dono.FNomeDLL = BibliotecaSatSimulado();
        // Loads once more so that the destructor, at the end of this block, has a library to
        // release.
        modelo.Inicializar();
    }
    // Destroying the model releases its library too.
    EXPECT_FALSE(Carregada(BibliotecaSatSimulado()));
}

TEST(SatModelos, NomesDosModelos) {
    TDonoSATTeste dono;
    // "Não Definido" is also the name that the base model puts in its "não implementada" messages,
    // so changing it changes those texts too.
    EXPECT_EQ(TVIVaSATClass(&dono).ModeloStr(), "Não Definido");
    EXPECT_EQ(TVIVaSATDinamico_cdecl(&dono).ModeloStr(), "Emulador_SAT_Dinamico_cdecl");
    EXPECT_EQ(TVIVaSATDinamico_stdcall(&dono).ModeloStr(), "Emulador_SAT_Dinamico");
}

// A component of the wrong type and a null owner are refused alike, with the same message, for the
// base model and both dynamic ones.
TEST(SatModelos, SoOComponenteSATPodeSerDono) {
    TVIVaComponent outro;
    // Each construction is wrapped in a function so that the loop can catch its exception
    // separately.
    const std::function<void()> criar[] = {[&] { TVIVaSATClass m(&outro); },
                                           [&] { TVIVaSATDinamico_cdecl m(&outro); },
                                           [&] { TVIVaSATDinamico_stdcall m(nullptr); }};
    for (const auto& f : criar) {
        try {
            f();
            FAIL();
        } catch (const EVIVaSATErro& e) {
            EXPECT_STREQ(e.what(), "Essa Classe deve ser instanciada por TVIVaSAT");
        }
    }
    // A constructor that throws must not leave its object in the owner's list, or the owner would
    // hold a pointer to something that never came to exist.
    EXPECT_EQ(outro.ComponentCount(), 0);
}

TEST(SatModelos, OModeloBaseNaoImplementaNenhumaOperacao) {
    TDonoSATTeste dono;
    TVIVaSATClass m(&dono);
    // The first member is the operation name expected in the message. Inicializar appears under
    // LoadDLLFunctions because that is the step it fails in.
    const std::pair<const char*, std::function<void()>> casos[] = {
        {"LoadDLLFunctions", [&] { m.LoadDLLFunctions(); }},
        {"LoadDLLFunctions", [&] { m.Inicializar(); }},
        {"AssociarAssinatura", [&] { m.AssociarAssinatura("", ""); }},
        {"AtivarSAT", [&] { m.AtivarSAT(1, "", 35); }},
        {"AtualizarSoftwareSAT", [&] { m.AtualizarSoftwareSAT(); }},
        {"BloquearSAT", [&] { m.BloquearSAT(); }},
        {"CancelarUltimaVenda", [&] { m.CancelarUltimaVenda("", ""); }},
        {"ComunicarCertificadoICPBRASIL", [&] { m.ComunicarCertificadoICPBRASIL(""); }},
        {"ConfigurarInterfaceDeRede", [&] { m.ConfigurarInterfaceDeRede(""); }},
        {"ConsultarNumeroSessao", [&] { m.ConsultarNumeroSessao(1); }},
        {"ConsultarSAT", [&] { m.ConsultarSAT(); }},
        {"ConsultarStatusOperacional", [&] { m.ConsultarStatusOperacional(); }},
        {"DesbloquearSAT", [&] { m.DesbloquearSAT(); }},
        {"EnviarDadosVenda", [&] { m.EnviarDadosVenda(""); }},
        {"ExtrairLogs", [&] { m.ExtrairLogs(); }},
        {"TesteFimAFim", [&] { m.TesteFimAFim(""); }},
        {"TrocarCodigoDeAtivacao", [&] { m.TrocarCodigoDeAtivacao("", 1, ""); }},
    };
    for (const auto& [operacao, chamar] : casos) {
        try {
            chamar();
            FAIL() << operacao;
        } catch (const EVIVaSATErro& e) {
            EXPECT_EQ(e.what(), std::string("Procedure: ") + operacao +
                                    " \r\n não implementada para o SAT: Não Definido");
        }
    }
    // The refusal comes before the owner is asked for the activation code.
    EXPECT_EQ(dono.LeiturasCodigo, 0);
    // Releasing a model that never managed to initialize is allowed and does nothing visible.
    EXPECT_NO_THROW(m.DesInicializar());
}

}  // namespace
}  // namespace pdv
