// The SAT component against the simulated SAT library: a sale and its
// cancellation end to end, the session check and its recovery, answers
// crafted by the answer events, refusals, the log, schema validation, the
// device's log, the receipt and e-mail links.
#include "sat/viva_sat.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <regex>

#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "platform/viva_mail.h"
#include "sat/viva_integrador.h"
#include "sat/viva_sat_erro.h"
#include "sat/viva_sat_extrato_class.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/sat/cfe_fixture.h"
#include "tests/sat/sat_teste.h"
#include "tests/support/smtp_teste.h"

namespace fs = std::filesystem;

namespace pdv {
namespace {

using namespace test;
using M = TVIVaSATModelo;

// Runs f and returns the text of the EVIVaSATErro it raises, or the marker "(nenhum erro)", so
// refusals and successes can both be compared as plain strings. An exception of another type is
// not caught and fails the test.
std::string Erro(const std::function<void()>& f) {
    try {
        f();
    } catch (const EVIVaSATErro& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

// Files below a folder, relative to it, sorted.
std::vector<std::string> Arquivos(const std::string& pasta) {
    std::vector<std::string> r;
    // A folder that was never created counts as empty. Tests use this to show that nothing was
    // saved, and the iterator would throw on a missing path.
    if (!fs::exists(pasta)) return r;
    for (const auto& e : fs::recursive_directory_iterator(pasta))
        if (e.is_regular_file()) r.push_back(fs::relative(e.path(), pasta).string());
    // Directory iteration has no defined order. Sorting lets tests index the result or compare it
    // with a fixed list.
    std::sort(r.begin(), r.end());
    return r;
}

// The component set for the prepared device, every file saved, folders by
// CNPJ and month, session numbers counted from 1000 and the log lines kept.
class SatComponente : public ::testing::Test {
  protected:
    // Configures the component but does not initialise it: each test calls Inicializar itself, so
    // that the behaviour before it can be tested too.
    SatComponente() {
        sat.SetModelo(M::satDinamico_cdecl);
        sat.SetNomeDLL(BibliotecaSatSimulado());
        // Reads the member at each call, not a copy. A test that changes the activation code in
        // the device then updates codigo, and later commands send the new one.
        sat.OnGetcodigoDeAtivacao = [this](std::string& c) { c = codigo; };
        sat.OnGetsignAC = [](std::string& c) { c = kAssinaturaAC; };
        // Two counters serve two questions: proximaSessao is the next number to hand out, and
        // sessoesSorteadas tells whether a number was drawn at all.
        sat.OnGetNumeroSessao = [this](int& n) {
            n = proximaSessao++;
            ++sessoesSorteadas;
        };
        // The bool is left untouched, so each line is kept in linhas and also written to ArqLOG. A
        // handler that sets it to true keeps the line out of the file.
        sat.OnGravarLog = [this](const std::string& l, bool&) { linhas.push_back(l); };
        sat.ArqLOG = pasta.str() + "/sat.log";
        auto& c = sat.Config();
        c.ide_CNPJ = kCnpjSoftwareHouseSAT;
        c.ide_numeroCaixa = 2;
        c.emit_CNPJ = kCnpjContribuinteSAT;
        c.emit_IE = "110120231018";
        auto& a = sat.ConfigArquivos();
        a.SalvarCFe = a.SalvarCFeCanc = a.SalvarEnvio = true;
        a.SepararPorCNPJ = true;
        a.SetSepararPorMes(true);
        a.SetPastaCFeVenda(Vendas());
        a.SetPastaCFeCancelamento(Cancelamentos());
        a.SetPastaEnvio(Enviados());
    }

    std::string Vendas() const { return pasta.str() + "/vendas"; }
    std::string Cancelamentos() const { return pasta.str() + "/canc"; }
    std::string Enviados() const { return pasta.str() + "/env"; }

    // The test sale of the simulated device, filled into the model.
    void PrepararVenda() {
        sat.InicializaCFe();
        sat.CFe().SetXMLString(ReadFile(std::string(PDV_SAT_TEST_DATA) + "/venda_sat_simulado.xml"));
    }
    // Looks for a whole line, not a part of one, so leading blanks and punctuation count.
    bool Registrou(const std::string& linha) const {
        return std::find(linhas.begin(), linhas.end(), linha) != linhas.end();
    }
    // Checks the signature with the external xmlsec1 program, trusting the simulated device's
    // certificate. The --id-attr option is needed because the XML has no DTD to say that Id on
    // infCFe is an identifier, and the signature's reference could not be resolved without it.
    void ConferirAssinatura(const std::string& arquivo) {
        std::string saida;
        const int st = RodarSobreXml(
            ReadFile(arquivo),
            "xmlsec1 --verify --trusted-pem '" + sim.Certificado() + "' --id-attr:Id infCFe", "", &saida);
        EXPECT_EQ(st, 0) << saida;
    }

    // Declaration order matters. instalado is built from relogio, and sat comes after the clock,
    // the simulator and the folder, so it is destroyed while these still exist.
    TRelogioTeste relogio{EncodeDateTime(2026, 1, 15, 10, 0, 0)};
    TRelogioInstalado instalado{relogio};
    TSatSimuladoTeste sim;
    TempDir pasta;
    TVIVaSAT sat;
    std::string codigo = kCodigoAtivacao;
    int proximaSessao = 1000;
    int sessoesSorteadas = 0;
    std::vector<std::string> linhas;
};

// The sale goes out from the model and comes back as field 6 of the answer in Base64. The
// component decodes it, reloads the model from it and saves it, so what is checked here after the
// call is the device's document and no longer the one prepared.
TEST_F(SatComponente, VendaDePontaAPonta) {
    sat.Inicializar();
    PrepararVenda();
    const std::string r = sat.EnviarDadosVenda();
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << r;
    // The key in the model is 44 bare digits. The prefix "CFe" is added where a command needs it,
    // as the cancellation's log line shows.
    const std::string chave = sat.CFe().infCFe.ID;
    ASSERT_TRUE(DigitosDeTamanho(chave, 44)) << chave;
    EXPECT_EQ(sat.CFe().Emit.CNPJ, kCnpjContribuinteSAT);
    EXPECT_EQ(sat.CFe().Det.Count(), 3);

    // With both separations on, files go under the CNPJ and then year and month: January 2026
    // gives 202601.
    const std::string pastaMes = std::string("/") + kCnpjContribuinteSAT + "/202601/";
    const std::string recebido = Vendas() + pastaMes + "AD" + chave + ".xml";
    ASSERT_TRUE(ArquivoExiste(recebido));
    // The device's bytes, unchanged, after the declaration the decoder puts
    // in front of a document without one.
    const std::string doDispositivo = Base64Decode(Campos(r).at(6));
    EXPECT_EQ(LerArquivoBinario(recebido),
              (IniciaCom(doDispositivo, "<?xml") ? "" : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>") +
                  doDispositivo);
    ConferirAssinatura(recebido);
    EXPECT_TRUE(Registrou("  Gravando XML Venda recebido: " + recebido));

    // The sent file: prefix, the local time, the session, exactly what went.
    const auto enviados = Arquivos(Enviados());
    ASSERT_EQ(enviados.size(), 1u);
    // The name is made of the prefix AD, the clock's 2026-01-15 10:00:00 as 20260115100000, and
    // session 1000 padded to six digits as 001000.
    EXPECT_EQ(enviados[0], std::string(kCnpjContribuinteSAT) + "/202601/AD20260115100000-001000-env.xml");
    const std::string enviado = ReadFile(Enviados() + "/" + enviados[0]);
    const auto chamada = sim.UltimaChamada();
    EXPECT_EQ(chamada.first, "EnviarDadosVenda");
    ASSERT_FALSE(chamada.second.empty());
    // The simulator records the arguments of its last call, and the sale's data are the last of
    // them. Comparing them with the saved file proves that the file holds what was sent.
    EXPECT_EQ(chamada.second.back().second, enviado);
    EXPECT_TRUE(IniciaCom(enviado, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    ConferirXml(enviado, "");
    // The session number stays readable after the command, while the waiting flag must be off
    // again, or the next command would be refused as busy.
    EXPECT_EQ(sat.numeroSessao(), 1000);
    EXPECT_FALSE(sat.AguardandoResposta());
}

// CancelarUltimaVenda without arguments works on the sale still loaded in the model, so the sale
// has to be sent first through the same component.
TEST_F(SatComponente, CancelamentoDePontaAPonta) {
    sat.Inicializar();
    PrepararVenda();
    sat.EnviarDadosVenda();
    // The sent file of the cancellation is named after the sale's key, and the received one after
    // the cancellation's own key, so both keys are needed below.
    const std::string chaveVenda = sat.CFe().infCFe.ID;
    // Drops the lines of the sale, so that linhas[0] is the first line the cancellation writes.
    linhas.clear();
    // A later month: the sent file of the cancellation, which has neither
    // CNPJ nor date, goes under the emitter's CNPJ and today.
    relogio.Definir(EncodeDateTime(2026, 2, 3, 9, 0, 0));
    const std::string r = sat.CancelarUltimaVenda();
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 7000) << r;
    const std::string chaveCanc = sat.CFeCanc().infCFe.ID;
    ASSERT_TRUE(DigitosDeTamanho(chaveCanc, 44));
    // The received file falls under 202601 although the clock already says February, so its month
    // does not come from that clock. The sent file below falls under 202602.
    const std::string recebido =
        Cancelamentos() + "/" + kCnpjContribuinteSAT + "/202601/ADC" + chaveCanc + ".xml";
    ASSERT_TRUE(ArquivoExiste(recebido)) << JuntarTexto(Arquivos(Cancelamentos()), " ");
    ConferirAssinatura(recebido);

    const std::string enviado =
        Enviados() + "/" + kCnpjContribuinteSAT + "/202602/ADC" + chaveVenda + "-env.xml";
    ASSERT_TRUE(ArquivoExiste(enviado)) << JuntarTexto(Arquivos(Enviados()), " ");
    EXPECT_EQ(ReadFile(enviado), sim.UltimaChamada().second.back().second);
    // Written before the cycle: its line comes before the session's.
    ASSERT_GE(linhas.size(), 2u);
    EXPECT_EQ(linhas[0], "  Gravando XML Cancelamento enviado: " + enviado);
    // The sale drew session 1000, so the cancellation runs as 1001. Its first argument is the
    // sale's key with the prefix CFe in front.
    EXPECT_TRUE(
        IniciaCom(linhas[1], "NumeroSessao: 1001 - Comando: CancelarUltimaVenda( CFe" + chaveVenda + ", "));
}

// ValidarNumeroSessaoResposta × attempts × the device's behaviour.
TEST_F(SatComponente, ConferenciaDaSessao) {
    // One row: whether the session is validated, how many queries may try to recover it, the fault
    // set in the simulator through its control text, and the expected outcome.
    struct Caso {
        const char* nome;
        bool validar;
        int tentativas;
        const char* controle;
        const char* erro;  // "" accepted
        // True where the query by session number brings back the answer that belongs to the sale.
        bool recuperada;
    };
    // The faulty device answers with the session plus one, so the sale sent as 1000 comes back as
    // 1001.
    const std::string M1 = "ERRO: Sessao retornada pelo SAT [1001], diferente da enviada [1000].";
    // The recovery query is itself a command and draws its own number. The sale is 1000 and the
    // query 1010, which is why the error of the device that is wrong each time names 1010 as the
    // session sent.
    const Caso casos[] = {
        {"confere", true, 1, "", "", false},
        {"errada uma vez, sem validar", false, 1, "sessao_errada=uma\n", "", false},
        {"errada uma vez, recuperada", true, 1, "sessao_errada=uma\n", "", true},
        {"errada uma vez, sem tentativas", true, 0, "sessao_errada=uma\n", M1.c_str(), false},
        {"errada sempre", true, 1, "sessao_errada=sempre\n",
         "ERRO: Sessao retornada pelo SAT [1001], diferente da enviada [1010].", false},
        {"consulta sem a sessão", true, 1, "sessao_errada=uma\nconsulta_11003=1\n",
         "ERRO: SAT nao respondeu a sessao [1000]", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A device and a component are made for each row, so that no fault setting, session number
        // or loaded document carries over to the next.
        TSatSimuladoTeste dispositivo;
        dispositivo.Controle(std::string("relogio=20260115103000\n") + c.controle);
        TVIVaSAT s;
        s.SetModelo(M::satDinamico_cdecl);
        s.SetNomeDLL(BibliotecaSatSimulado());
        s.OnGetcodigoDeAtivacao = [](std::string& v) { v = kCodigoAtivacao; };
        s.OnGetsignAC = [](std::string& v) { v = kAssinaturaAC; };
        // Ten apart, so a session + 1 is never the next one.
        int proxima = 1000;
        s.OnGetNumeroSessao = [&](int& n) {
            n = proxima;
            proxima += 10;
        };
        std::vector<std::string> log;
        s.OnGravarLog = [&](const std::string& l, bool&) { log.push_back(l); };
        s.Config().ide_CNPJ = kCnpjSoftwareHouseSAT;
        s.Config().emit_CNPJ = kCnpjContribuinteSAT;
        s.Config().emit_IE = "110120231018";
        s.ConfigArquivos().SalvarCFe = true;
        // No number has been drawn yet, so proxima is still 1000 here and the case name is what
        // keeps the folders apart.
        s.ConfigArquivos().SetPastaCFeVenda(pasta.str() + "/" + std::to_string(proxima) + c.nome);
        s.ValidarNumeroSessaoResposta = c.validar;
        s.NumeroTentativasValidarSessao = c.tentativas;
        s.Inicializar();
        s.InicializaCFe();
        s.CFe().SetXMLString(ReadFile(std::string(PDV_SAT_TEST_DATA) + "/venda_sat_simulado.xml"));

        std::string r;
        // An empty expected error is turned into the marker that Erro returns on success. The
        // lambda runs only on failure and shows the first 120 characters of each log line, as the
        // lines of a sale carry whole documents.
        EXPECT_EQ(Erro([&] { r = s.EnviarDadosVenda(); }), std::string(*c.erro ? c.erro : "(nenhum erro)"))
            << [&] {
                   std::string t;
                   for (const auto& l : log) t += l.substr(0, 120) + "\n";
                   return t;
               }();
        const auto tem = [&](const std::string& l) {
            return std::find(log.begin(), log.end(), l) != log.end();
        };
        // The mismatch is logged whenever the device returns the wrong session, also when
        // validation is off and the answer is accepted. Log lines of this check start with three
        // blanks.
        EXPECT_EQ(tem("   " + M1), std::string(c.controle).find("sessao_errada") != std::string::npos);
        // The query needs all three: validation on, at least one attempt allowed, and a fault in
        // the device. With zero attempts the mismatch is refused at once.
        EXPECT_EQ(tem("   Consultando Sessao [1000], tentativa: 1"),
                  c.validar && c.tentativas > 0 && *c.controle);
        EXPECT_EQ(tem("   Sessao [1000] recuperada com sucesso"), c.recuperada);
        EXPECT_FALSE(s.AguardandoResposta());
        if (!*c.erro) {
            // The returned text keeps the number the device gave, 1001 under a fault, even where
            // the query recovered the session.
            EXPECT_EQ(Campos(r).at(0), std::string(*c.controle ? "1001" : "1000"));
            EXPECT_EQ(s.Resposta().codigoDeRetorno(), 6000);
            EXPECT_TRUE(DigitosDeTamanho(s.CFe().infCFe.ID, 44));
        }
        if (c.recuperada) {
            // The call returns the first answer; Resposta holds the retrieved
            // one, decoded and saved.
            EXPECT_EQ(Campos(s.RespostaComando()).at(0), "1000");
            // Two answers arrived, but the sale must be saved exactly once.
            EXPECT_EQ(Arquivos(s.ConfigArquivos().PastaCFeVenda()),
                      std::vector<std::string>{"AD" + s.CFe().infCFe.ID + ".xml"});
        }
    }
}

// Builds a sale answer with the document in field 6 and the key in field 8. The key is a parameter
// apart from the XML, so a test can make the two disagree.
std::string RespostaVenda(int sessao, const std::string& xml, const std::string& sefaz = "",
                          const std::string& chave = kChaveCFe) {
    return std::to_string(sessao) + "|06000|0000|Emitido com sucesso|" + sefaz + "||" + Base64Encode(xml) +
           "|20150811103000|CFe" + chave + "|21.60|" + "|assinatura";
}

// 28 status fields, or 27 without LISTA_FINAL; `estado` last.
std::string RespostaStatus(int sessao, bool comListaFinal, const std::string& estado) {
    // The 22 fixed fields take indexes 0 to 21. LISTA_FINAL may follow, then four dates and the
    // state, which gives 22 + 1 + 4 + 1 = 28 fields, or 27 without it.
    std::vector<std::string> f = {std::to_string(sessao),
                                  "10000",
                                  "Resposta com Sucesso",
                                  "",
                                  "",
                                  "900004019",
                                  "IPFIX",
                                  "192.168.0.50",
                                  "00:11:22:33:44:55",
                                  "255.255.255.0",
                                  "192.168.0.1",
                                  "8.8.8.8",
                                  "1.1.1.1",
                                  "CONECTADO",
                                  "MEDIO",
                                  "2 GB",
                                  "12 MB",
                                  "20260115103000",
                                  "01.00.00",
                                  "00.08",
                                  "000123",
                                  "000001"};
    // Leaving this field out moves each later one down by one: the state is field 27 in the long
    // form and 26 in the short one. The reader has to tell the forms apart by the number of
    // fields.
    if (comListaFinal) f.push_back("000123");
    // The first of these is read as DH_CFe and the last as CERT_VENCIMENTO, so their order matters
    // to the checks below.
    for (const char* s : {"20260115102000", "20260114090000", "20250101000000", "20300101000000"})
        f.push_back(s);
    f.push_back(estado);
    return JuntarTexto(f, "|");
}

TEST_F(SatComponente, RespostasDosEventos) {
    sat.Inicializar();
    const std::string autorizado = LerDados("cfe_autorizado.xml");
    std::string resposta;
    // The handlers answer in place of the device and read resposta by reference. Each step sets
    // the text first and then runs the command.
    sat.OnEnviarDadosVenda = [&](std::string, std::string& r) { r = resposta; };
    sat.OnConsultaStatusOperacional = [&](std::string& r) { r = resposta; };
    std::vector<std::pair<int, std::string>> sefaz;
    sat.OnMensagemSEFAZ = [&](int c, std::string m) { sefaz.emplace_back(c, m); };

    // A full answer loads and saves like the device's.
    PrepararVenda();
    // The session written into each crafted answer matches the next number the counter will hand
    // out: 1000 here, then 1001 and so on, one for each command.
    resposta = RespostaVenda(1000, autorizado);
    EXPECT_EQ(sat.EnviarDadosVenda(), resposta);
    EXPECT_EQ(sat.CFe().infCFe.ID, kChaveCFe);
    // Folder and month come from the received document, whose CNPJ and August 2015 date differ
    // from the configured emitter and from the test clock.
    const std::string arquivo = Vendas() + "/" + kCNPJEmitente + "/201508/AD" + kChaveCFe + ".xml";
    EXPECT_EQ(LerArquivoBinario(arquivo), autorizado);
    EXPECT_TRUE(sefaz.empty());
    EXPECT_FALSE(ArquivoExiste(sim.Pasta() + "/ultima_chamada.txt"));  // the device was not called

    // Without field 6: the cycle ends, then the decoder refuses.
    resposta = "1001|06000|0000|Emitido com sucesso||";
    // The answer splits into six fields, indexes 0 to 5, so the document's field is missing
    // although the code says the sale was accepted. The error comes after the cycle has closed:
    // the answer is already logged and the component is free again.
    EXPECT_EQ(Erro([&] { sat.EnviarDadosVenda(); }), "Resposta do SAT incompleta: campo 6 ausente");
    EXPECT_TRUE(Registrou("NumeroSessao: 1001 - Resposta:" + resposta));
    EXPECT_FALSE(sat.AguardandoResposta());

    // A SEFAZ code reaches OnMensagemSEFAZ.
    resposta = "1002|06010|1999|Rejeição|105|Serviço paralisado|";
    // Code 06010 raises nothing. The caller learns of the refusal from Resposta, and the SEFAZ
    // code and text are handed to the event.
    sat.EnviarDadosVenda();
    ASSERT_EQ(sefaz.size(), 1u);
    EXPECT_EQ(sefaz[0], std::make_pair(105, std::string("Serviço paralisado")));

    // A key with a separator in it: saved under its digits; a key of too
    // few digits is logged and still saved.
    std::string torto = autorizado;
    // Puts "/../" after the first 20 digits of the key. Taken as it is, the key would change the
    // folder of the saved file, so the name has to be built from the digits alone, and those give
    // the first sale's name again.
    torto.replace(torto.find(kChaveCFe), 44, std::string(kChaveCFe).insert(20, "/../"));
    resposta = RespostaVenda(1003, torto);
    sat.EnviarDadosVenda();
    EXPECT_TRUE(ArquivoExiste(arquivo));
    std::string curto = autorizado;
    curto.replace(curto.find(kChaveCFe), 44, "12/../34");
    // The digits of "12/../34" are 1234. The answer names the same key, so the comparison between
    // the two passes and only the length is reported in the log.
    resposta = RespostaVenda(1004, curto, "", "1234");
    sat.EnviarDadosVenda();
    EXPECT_TRUE(Registrou("  Chave do CF-e recebido inválida: [12/../34]"));
    EXPECT_TRUE(ArquivoExiste(Vendas() + "/" + kCNPJEmitente + "/201508/AD1234.xml"));
    // Two files in all: the first sale, written again under the same name, and AD1234.xml. A third
    // would mean that the key with separators had reached the path.
    EXPECT_EQ(Arquivos(Vendas()).size(), 2u);

    // A CF-e cut short, one without its key, and one that is not the CF-e
    // the answer names: refused, nothing saved.
    struct Recusa {
        std::string xml, chave, erro;
    };
    std::string semChave = autorizado;
    semChave.replace(semChave.find(kChaveCFe), 44, "");
    // The same key with six digits replaced from position 30 on: the length is still right, but it
    // names another document.
    const std::string outra = std::string(kChaveCFe).replace(30, 6, "999999");
    // Each row must fail before anything is written. The first error is only a beginning, since
    // the parser's own text follows it, which is why the check below compares prefixes.
    const Recusa recusas[] = {
        {autorizado.substr(0, autorizado.size() / 2), kChaveCFe, "CF-e ilegível na resposta do SAT: "},
        {semChave, kChaveCFe, "CF-e ilegível na resposta do SAT: sem a chave de acesso"},
        {autorizado, outra,
         std::string("A resposta do SAT traz o CF-e de chave ") + kChaveCFe +
             ", e não o da chave informada na resposta (" + outra + ")"},
    };
    int sessao = 1005;
    for (const Recusa& r : recusas) {
        resposta = RespostaVenda(sessao++, r.xml, "", r.chave);
        const std::string erro = Erro([&] { sat.EnviarDadosVenda(); });
        EXPECT_TRUE(IniciaCom(erro, r.erro)) << erro;
        EXPECT_EQ(Arquivos(Vendas()).size(), 2u) << r.erro;
    }

    // Status: 28 and 27 fields, the operation state by ordinal and by name.
    struct Caso {
        bool lista;
        const char* estado;
        TVIVaSATEstadoOperacao esperado;
    };
    using E = TVIVaSATEstadoOperacao;
    // Ordinal 2 and the name BLOQUEIO_CONTRIBUINTE give the same state, so both notations are
    // read. The text "7" lies beyond the last element and falls back to the first, opDESBLOQUEADO.
    for (const Caso& c : {Caso{true, "2", E::opBLOQUEIO_CONTRIBUINTE},
                          Caso{false, "BLOQUEIO_CONTRIBUINTE", E::opBLOQUEIO_CONTRIBUINTE},
                          Caso{true, "4", E::opBLOQUEIO_DESATIVACAO}, Caso{true, "7", E::opDESBLOQUEADO}}) {
        SCOPED_TRACE(c.estado);
        // proximaSessao is read before the command draws it, so the answer carries the very
        // session that the command will use.
        resposta = RespostaStatus(proximaSessao, c.lista, c.estado);
        sat.ConsultarStatusOperacional();
        const auto& st = sat.Status();
        EXPECT_EQ(st.ESTADO_OPERACAO, c.esperado);
        // In the short form the field must come out empty and not hold the date that moved into
        // its place.
        EXPECT_EQ(st.LISTA_FINAL, c.lista ? "000123" : "");
        EXPECT_EQ(st.NSERIE, "900004019");
        EXPECT_EQ(st.NIVEL_BATERIA, TVIVaSATNivelBateria::batMEDIO);
        EXPECT_EQ(st.VER_LAYOUT, "00.08");
        EXPECT_EQ(st.DH_CFe, EncodeDateTime(2026, 1, 15, 10, 20, 0));
        EXPECT_EQ(st.CERT_VENCIMENTO, EncodeDateTime(2030, 1, 1, 0, 0, 0));
        EXPECT_EQ(sat.Rede().tipoLan, TTipoLan::lanIPFIX);
        EXPECT_EQ(sat.Rede().lanDNS2, "1.1.1.1");
    }
    resposta = RespostaStatus(proximaSessao, true, "0");
    // Two cuts are needed, because one would leave 27 fields, which is the valid short form. With
    // 26 the last index is 25, and field 26 is reported as missing.
    resposta = resposta.substr(0, resposta.rfind('|'));
    resposta = resposta.substr(0, resposta.rfind('|'));  // 26 fields
    EXPECT_EQ(Erro([&] { sat.ConsultarStatusOperacional(); }),
              "Resposta do SAT incompleta: campo 26 ausente");

    // The layout version of the status answer.
    resposta = RespostaStatus(proximaSessao, true, "0");
    // Argument 0 asks for no particular version and just returns the device's own: the text
    // "00.08" becomes 0.08. The call below asks for 0.09, which is more than that, and is refused.
    EXPECT_DOUBLE_EQ(sat.VerificarVersaoSAT(0), 0.08);
    resposta = RespostaStatus(proximaSessao, true, "0");
    EXPECT_EQ(Erro([&] { sat.VerificarVersaoSAT(0.09); }),
              "VerificarVersaoSAT: SAT não suporta a versão [0.09]");
    // Any check of the version needs a successful status answer. Code 10001 is not 10000, so the
    // query itself is reported as failed.
    resposta = std::to_string(proximaSessao) + "|10001|Código de ativação inválido|||";
    EXPECT_EQ(Erro([&] { sat.VerificarVersaoSAT(0); }),
              "VerificarVersaoSAT: Erro ao ConsultarStatusOperacional");
}

TEST_F(SatComponente, RespostaVaziaAceitaSemMensagem) {
    // Validation is switched on to show that an empty answer, which has no session to compare, is
    // not taken for a mismatch.
    sat.ValidarNumeroSessaoResposta = true;
    sat.Inicializar();
    sim.Controle("relogio=20260115103000\nresposta_vazia=1\n");
    EXPECT_EQ(sat.ConsultarSAT(), "");
    // The whole log is compared, so a mismatch or recovery line would fail here. An empty answer
    // leaves the closing line without its " - Resposta:" part.
    EXPECT_EQ(linhas,
              (std::vector<std::string>{"VIVaSAT.Inicializado", "NumeroSessao: 1000 - Comando: ConsultarSAT",
                                        "NumeroSessao: 1000"}));
}

// The device's answers read in the code page it writes them in.
TEST_F(SatComponente, PaginaDeCodigoDasRespostas) {
    sat.Inicializar();
    // Makes the device write its messages in UTF-8, whatever page the component is set to read.
    sim.Controle("relogio=20260115103000\nmensagens_utf8=1\n");
    struct Caso {
        uint16_t pagina;
        const char* mensagem;
    };
    // Page 65001 is UTF-8 and reads the text correctly. Page 1252 takes each byte as a character,
    // so the two bytes of ç, C3 A7, become Ã and §. Page 0 gives the same result as 1252 here.
    for (const auto& c :
         {Caso{65001, "SAT em operação"}, Caso{1252, "SAT em operaÃ§Ã£o"}, Caso{0, "SAT em operaÃ§Ã£o"}}) {
        SCOPED_TRACE(c.pagina);
        sat.Config().SetPaginaDeCodigo(c.pagina);
        sat.ConsultarSAT();
        EXPECT_EQ(sat.Resposta().mensagemRetorno(), c.mensagem);
        // The log holds the converted text, not the device's raw bytes. proximaSessao - 1 is the
        // session just used.
        EXPECT_TRUE(Registrou("NumeroSessao: " + std::to_string(proximaSessao - 1) + " - Resposta:" +
                              std::to_string(proximaSessao - 1) + "|08000|" + c.mensagem + "|||"));
    }
}

// The end-to-end test: the CF-e of code 9000 loaded and saved with its own
// suffix, the data sent as they came.
TEST_F(SatComponente, TesteFimAFim) {
    sat.Inicializar();
    PrepararVenda();
    // The extra line break at the end would be lost if the data were trimmed or generated again on
    // the way, so it proves that they pass through unchanged.
    const std::string dados = sat.CFe().GerarXML(true) + "\r\n";
    const std::string r = sat.TesteFimAFim(dados);
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 9000) << r.substr(0, 200);
    const std::string chave = sat.CFe().infCFe.ID;
    ASSERT_TRUE(DigitosDeTamanho(chave, 44));
    const std::string pastaMes = std::string("/") + kCnpjContribuinteSAT + "/202601/";
    // Received and sent files both carry "-teste", which keeps a test document apart from a real
    // sale in the same folder.
    EXPECT_TRUE(ArquivoExiste(Vendas() + pastaMes + "AD" + chave + "-teste.xml"));
    EXPECT_EQ(ReadFile(Enviados() + pastaMes + "AD20260115100000-001000-teste-env.xml"), dados);
    EXPECT_EQ(sim.UltimaChamada().second.back().second, dados);
    EXPECT_TRUE(Registrou("  Gravando XML TesteFimAFim recebido: " + Vendas() + pastaMes + "AD" + chave +
                          "-teste.xml"));
}

TEST_F(SatComponente, Recusas) {
    // Before Inicializar: no command reaches the device.
    EXPECT_EQ(Erro([&] { sat.ConsultarSAT(); }), "VIVaSAT não foi inicializado corretamente");
    // InicializaCFe needs no device.
    sat.InicializaCFe();
    // signAC comes from the OnGetsignAC event and the emitter's IE from Config, so a new document
    // can be prepared before the library is loaded.
    EXPECT_EQ(sat.CFe().ide.signAC, kAssinaturaAC);
    EXPECT_EQ(sat.CFe().ide.modelo, 59);
    EXPECT_EQ(sat.CFe().Emit.IE, "110120231018");

    sat.Inicializar();
    // Removes the line written by Inicializar, so that the log can be checked for being empty
    // after the refusals.
    linhas.clear();
    // Blank arguments: no session, no file, no line.
    EXPECT_EQ(Erro([&] { sat.EnviarDadosVenda(" \r\n "); }), "Parâmetro: \"dadosVenda\" não informado");
    EXPECT_EQ(Erro([&] { sat.CancelarUltimaVenda(" ", "<x/>"); }), "Parâmetro: \"chave\" não informado");
    EXPECT_EQ(Erro([&] { sat.CancelarUltimaVenda("CFe1", " "); }),
              "Parâmetro: \"dadosCancelamento\" não informado");
    // An explicit std::string selects the overload that writes to a named file. The other
    // overloads take a stream or a list.
    EXPECT_EQ(Erro([&] { sat.ExtrairLogs(std::string()); }), "Nome para Arquivo de Log não especificado");
    // Arguments are checked before the cycle starts, so a refused command uses up no session
    // number.
    EXPECT_EQ(sessoesSorteadas, 0);
    EXPECT_TRUE(Arquivos(pasta.str() + "/env").empty());
    EXPECT_TRUE(linhas.empty());

    // A command from inside an answer event finds the component busy.
    std::string ocupado;
    // While the handler runs, the outer command is still waiting for its answer. The nested
    // command must be refused and name session 1000, the one in progress.
    sat.OnConsultarSAT = [&](std::string& r) {
        ocupado = Erro([&] { sat.BloquearSAT(); });
        r = "1000|08000|SAT em operação|||";
    };
    EXPECT_EQ(sat.ConsultarSAT(), "1000|08000|SAT em operação|||");
    EXPECT_EQ(ocupado, "SAT ocupado!\r\nAguardando resposta da sessão 1000");
    EXPECT_FALSE(sat.AguardandoResposta());
    // A raising handler still ends the cycle, with an empty answer.
    sat.OnConsultarSAT = [&](std::string&) { throw EVIVaSATErro("falha do manipulador"); };
    EXPECT_EQ(Erro([&] { sat.ConsultarSAT(); }), "falha do manipulador");
    EXPECT_FALSE(sat.AguardandoResposta());
    // The number is 1001, so the refused nested command drew none. The line has no answer part
    // because the handler raised before giving one.
    EXPECT_EQ(linhas.back(), "NumeroSessao: 1001");
    EXPECT_EQ(sat.Resposta().RetornoStr(), "");
}

TEST_F(SatComponente, ModeloNomeDLLEInicializacao) {
    TVIVaSAT s;
    s.OnGetcodigoDeAtivacao = [](std::string& v) { v = kCodigoAtivacao; };
    EXPECT_EQ(s.About(), "VIVaSAT Ver: 0.2.0");
    // The setter is accepted without an error but changes nothing: the text always states the
    // component's own version.
    s.SetAbout("outro");
    EXPECT_EQ(s.About(), "VIVaSAT Ver: 0.2.0");
    EXPECT_EQ(s.ModeloStr(), "Não Definido");
    EXPECT_EQ(s.PrefixoCFe(), "CFe");
    EXPECT_EQ(Erro([&] { s.Inicializar(); }), "Modelo de SAT não definido");
    EXPECT_FALSE(s.Inicializado());

    // NomeDLL: an equal value is left alone, an empty one over a name and a
    // bare folder get the library's file name.
    struct CasoDLL {
        const char* antes;
        const char* escrito;
        const char* fica;
    };
    // Both values go through the same setter, antes first. Blanks around a path are trimmed, and a
    // path that ends in a slash counts as a folder and gets SAT.DLL appended.
    for (const auto& c : {CasoDLL{"", "", ""}, CasoDLL{"", " /opt/sat/lib.so ", "/opt/sat/lib.so"},
                          CasoDLL{"/opt/sat/lib.so", "", "SAT.DLL"},
                          CasoDLL{"", "SAT_DLL/Emulador/", "SAT_DLL/Emulador/SAT.DLL"}}) {
        SCOPED_TRACE(c.escrito);
        TVIVaSAT d;
        d.SetNomeDLL(c.antes);
        d.SetNomeDLL(c.escrito);
        EXPECT_EQ(d.NomeDLL(), c.fica);
    }

    // Modelo: the MF-e needs the Integrador; nothing changes while
    // initialised, unless it is the same value.
    EXPECT_EQ(Erro([&] { s.SetModelo(M::mfe_Integrador_XML); }),
              "Componente VIVaIntegrador não atribuido a VIVaSAT");
    TVIVaIntegrador integrador;
    s.SetIntegrador(&integrador);
    s.SetModelo(M::mfe_Integrador_XML);
    EXPECT_EQ(s.Modelo(), M::mfe_Integrador_XML);
    s.SetModelo(M::satDinamico_stdcall);
    EXPECT_EQ(s.ModeloStr(), "Emulador_SAT_Dinamico");
    s.SetNomeDLL(BibliotecaSatSimulado());
    s.SetInicializado(true);
    EXPECT_TRUE(s.Inicializado());
    // Setting the current value again is no change and must pass even while the component is
    // initialised.
    s.SetModelo(M::satDinamico_stdcall);
    EXPECT_EQ(Erro([&] { s.SetModelo(M::satDinamico_cdecl); }),
              "Não é possível mudar o Modelo com o SAT Inicializado");
    EXPECT_EQ(s.ModeloStr(), "Emulador_SAT_Dinamico");

    // DesInicializar clears the status, the answer and the network, not the
    // models.
    s.ConsultarStatusOperacional();
    s.InicializaCFe();
    s.CFe().Emit.xNome = "fica";
    EXPECT_FALSE(s.Status().NSERIE.empty());
    s.SetInicializado(false);
    EXPECT_TRUE(s.Status().NSERIE.empty());
    EXPECT_EQ(s.Resposta().RetornoStr(), "");
    EXPECT_EQ(s.Rede().tipoLan, TTipoLan::lanDHCP);
    EXPECT_EQ(s.CFe().Emit.xNome, "fica");
    // Once the component is no longer initialised the model may be changed again.
    s.SetModelo(M::satDinamico_cdecl);
    EXPECT_EQ(s.ModeloStr(), "Emulador_SAT_Dinamico_cdecl");

    // Without a layout version the device is asked once for it.
    sat.Config().infCFe_versaoDadosEnt = 0;
    sat.Inicializar();
    // Counts only command lines, since each cycle also writes a line for its answer.
    EXPECT_EQ(std::count_if(linhas.begin(), linhas.end(),
                            [](const std::string& l) { return l.find(" - Comando: ") != std::string::npos; }),
              1);
    EXPECT_TRUE(Registrou("NumeroSessao: 1000 - Comando: ConsultarStatusOperacional"));
    EXPECT_DOUBLE_EQ(sat.Config().infCFe_versaoDadosEnt, 0.07);
}

// The command line of each operation, the file's line form, and no secret
// anywhere in the log.
TEST_F(SatComponente, LinhasDoLogSemSegredos) {
    sat.Inicializar();
    // Each secret is a text of its own that appears nowhere else, so a hit in the log file points
    // to the value that leaked.
    const std::string senhaPPPoE = "pppoe-Segredo-77";
    const std::string senhaProxy = "proxy-Segredo-88";
    const std::string chaveWifi = "wifi-Segredo-99";
    const std::string novoCodigo = "novoCodigo-4321";
    // Wi-Fi, PPPoE and a proxy are combined so that the generated XML carries all three secret
    // fields: codigo, senha and proxy_senha.
    auto& rede = sat.Rede();
    rede.tipoInter = TTipoInterface::infWIFI;
    rede.SSID = "LOJA";
    rede.seg = TSegSemFio::segWPA2;
    rede.codigo = chaveWifi;
    rede.tipoLan = TTipoLan::lanPPPoE;
    rede.usuario = "loja";
    rede.senha = senhaPPPoE;
    rede.proxy = 1;
    rede.proxy_ip = "10.0.0.1";
    rede.proxy_porta = 3128;
    rede.proxy_senha = senhaProxy;

    struct Caso {
        std::function<void()> rodar;
        std::string comando;
    };
    // The configuration as the log must show it: the three secret values are replaced by a fixed
    // run of asterisks, which does not give away their length, and all else is left readable.
    const std::string xmlMascarado =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<config>\r\n   <tipoInter>WIFI</tipoInter>\r\n"
        "   <SSID>LOJA</SSID>\r\n   <seg>WPA2</seg>\r\n   <codigo>******</codigo>\r\n   "
        "<tipoLan>PPPoE</tipoLan>\r\n"
        "   <usuario>loja</usuario>\r\n   <senha>******</senha>\r\n   <proxy>1</proxy>\r\n"
        "   <proxy_ip>10.0.0.1</proxy_ip>\r\n   <proxy_porta>3128</proxy_porta>\r\n"
        "   <proxy_senha>******</proxy_senha>\r\n</config>\r\n";
    // Documents are logged with digits only: "27.418.596/0001-09" becomes 27418596000109, and the
    // two numbers given to AssociarAssinatura run together into 28 digits. The change of
    // activation code stands last because it changes what later commands must send.
    const std::vector<Caso> casos = {
        {[&] { sat.AtivarSAT(1, "27.418.596/0001-09", 35); }, "AtivarSAT( 1, 27418596000109, 35 )"},
        {[&] { sat.AssociarAssinatura("09.134.418/0001-66 27418596000109", "sig"); },
         "AssociarAssinatura( 0913441800016627418596000109, sig )"},
        {[&] { sat.AtualizarSoftwareSAT(); }, "AtualizarSoftwareSAT"},
        {[&] { sat.ComunicarCertificadoICPBRASIL("CERT"); }, "ComunicarCertificadoICPBRASIL( CERT )"},
        {[&] { sat.ConfigurarInterfaceDeRede(); }, "ConfigurarInterfaceDeRede( " + xmlMascarado + " )"},
        {[&] { sat.ConsultarNumeroSessao(77); }, "ConsultarNumeroSessao( 77 )"},
        {[&] { sat.ConsultarSAT(); }, "ConsultarSAT"},
        {[&] { sat.ConsultarStatusOperacional(); }, "ConsultarStatusOperacional"},
        {[&] { sat.DesbloquearSAT(); }, "DesbloquearSAT"},
        {[&] { sat.TesteFimAFim(""); }, "TesteFimAFim( )"},
        {[&] {
             std::stringstream s;
             sat.ExtrairLogs(s);
         },
         "ExtrairLogs"},
        {[&] { sat.BloquearSAT(); }, "BloquearSAT"},
        {[&] {
             sat.TrocarCodigoDeAtivacao(kCodigoAtivacao, 1, novoCodigo);
             // Updated only after the call, because the change itself is still made under the old
             // code.
             codigo = novoCodigo;
         },
         "TrocarCodigoDeAtivacao(******, 1, ****** )"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.comando);
        // Each case starts with an empty list, so the first line is its command and the last one
        // its answer.
        linhas.clear();
        c.rodar();
        ASSERT_GE(linhas.size(), 2u);
        EXPECT_EQ(linhas[0],
                  "NumeroSessao: " + std::to_string(proximaSessao - 1) + " - Comando: " + c.comando);
        // Only the beginning is compared, as the rest of the answer depends on the command and on
        // the device's state.
        EXPECT_TRUE(IniciaCom(linhas.back(), "NumeroSessao: " + std::to_string(proximaSessao - 1) +
                                                 " - Resposta:" + std::to_string(proximaSessao - 1) + "|"))
            << linhas.back();
    }
    // The device took the network and the new code.
    EXPECT_EQ(sim.Estado()["rede_tipoLan"].empty(), false);
    EXPECT_EQ(Campos(sat.ConsultarSAT()).at(1), "08000");
    EXPECT_TRUE(IniciaCom(Campos(sat.DesbloquearSAT()).at(1), "17"));

    // Searches the file and not the list, so everything written since Inicializar is covered,
    // including the lines of startup and of the network setup.
    const std::string arquivo = ReadFile(sat.ArqLOG);
    for (const std::string& segredo :
         {senhaPPPoE, senhaProxy, chaveWifi, novoCodigo, std::string(kCodigoAtivacao)})
        EXPECT_EQ(arquivo.find(segredo), std::string::npos) << segredo;
    const auto l = DividirLinhas(arquivo);
    ASSERT_FALSE(l.empty());
    // Day, month, two-digit year, then the time down to milliseconds. The text can be compared
    // exactly because the test clock stands still.
    EXPECT_EQ(l[0], "15/01/26 10:00:00:000 - VIVaSAT.Inicializado");
    EXPECT_NE(arquivo.find("\r\n"), std::string::npos);

    // A handler that takes the line keeps it out of the file.
    sat.OnGravarLog = [](const std::string&, bool& t) { t = true; };
    // The log is only appended to, so an equal size afterwards means that no line was written.
    const auto antes = arquivo.size();
    sat.ConsultarSAT();
    EXPECT_EQ(ReadFile(sat.ArqLOG).size(), antes);
}

// A schema written for the test: a CFe with an infCFe of layout 0.0n whose
// ide carries a 14-digit CNPJ.
const char* kSchemaTeste = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" elementFormDefault="qualified">
  <xs:element name="CFe">
    <xs:complexType><xs:sequence>
      <xs:element name="infCFe">
        <xs:complexType>
          <xs:sequence>
            <xs:element name="ide">
              <xs:complexType><xs:sequence>
                <xs:element name="CNPJ"><xs:simpleType><xs:restriction base="xs:string"><xs:pattern value="[0-9]{14}"/></xs:restriction></xs:simpleType></xs:element>
                <xs:any processContents="skip" minOccurs="0" maxOccurs="unbounded"/>
              </xs:sequence></xs:complexType>
            </xs:element>
            <xs:any processContents="skip" minOccurs="0" maxOccurs="unbounded"/>
          </xs:sequence>
          <xs:attribute name="versaoDadosEnt" use="required"><xs:simpleType><xs:restriction base="xs:string"><xs:pattern value="0\.0[0-9]"/></xs:restriction></xs:simpleType></xs:attribute>
        </xs:complexType>
      </xs:element>
    </xs:sequence></xs:complexType>
  </xs:element>
</xs:schema>
)";

TEST_F(SatComponente, ValidacaoPeloSchema) {
    std::string msg;
    // Inicializar is not called in this test: validation works on the text and the schema alone
    // and needs no device. A missing schema is reported first, before the data are looked at.
    EXPECT_EQ(Erro([&] { sat.ValidarDadosVenda("<CFe/>", msg); }), "Config.ArqSchema não informado");
    const std::string schema = GravarXml(pasta, "CFe_teste.xsd", kSchemaTeste);
    sat.Config().ArqSchema = schema;
    sat.Config().SetXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    EXPECT_EQ(Erro([&] { sat.ValidarDadosVenda("  ", msg); }), "Parâmetro: \"dadosVenda\" não informado");

    PrepararVenda();
    const std::string boa = sat.CFe().GerarXML(true);
    std::string quebrada = boa;
    // Replaces the last digit with a letter. The length stays 14, so only the digit pattern of the
    // schema is broken and the rest of the document remains valid.
    quebrada.replace(quebrada.find(kCnpjSoftwareHouseSAT), 14, "0913441800016X");
    for (const auto& [xml, valido] : {std::pair{boa, true}, std::pair{quebrada, false}}) {
        // Left-over text from an earlier call must be gone after a successful validation,
        // otherwise a caller would read an old error.
        msg = "resto";
        EXPECT_EQ(sat.ValidarDadosVenda(xml, msg), valido) << msg;
        EXPECT_EQ(msg.empty(), valido) << msg;
        if (!valido) {
            EXPECT_NE(msg.find("CNPJ"), std::string::npos) << msg;
        }
        // xmllint judges the same document against the same schema as an independent second
        // opinion.
        EXPECT_EQ(RodarSobreXml(xml, "xmllint --noout --schema '" + schema + "'", "") == 0, valido);
    }
    EXPECT_EQ(sessoesSorteadas, 0);  // no command is sent
}

TEST_F(SatComponente, LogsDoDispositivo) {
    sat.Inicializar();
    // Gives the device something to log, so that the text searched for below is there.
    sat.ConsultarSAT();
    // The stream starts with old content, and the exact comparison below shows that the log
    // replaces it and is not appended to it.
    std::stringstream s("antigo");
    const std::string r = sat.ExtrairLogs(s);
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 15000) << r;
    EXPECT_EQ(s.str(), Base64Decode(Campos(r).at(5)));
    EXPECT_NE(s.str().find("ConsultarSAT"), std::string::npos);

    std::vector<std::string> lista;
    sat.ExtrairLogs(lista);
    // Each extraction is compared with its own answer through RespostaComando, and not with r,
    // because the device's log may have changed between two calls.
    EXPECT_EQ(lista, DividirLinhas(Base64Decode(Campos(sat.RespostaComando()).at(5))));
    const std::string arquivo = pasta.str() + "/log_sat.txt";
    sat.ExtrairLogs(arquivo);
    EXPECT_EQ(DividirLinhas(ReadFile(arquivo)).size(),
              DividirLinhas(Base64Decode(Campos(sat.RespostaComando()).at(5))).size());

    // Five fields, or another code: the stream keeps its content.
    for (const std::string& resposta :
         {std::string("1|15000|Transferência completa||"),
          std::string("1|15001|Código de ativação inválido|||") + Base64Encode("x")}) {
        SCOPED_TRACE(resposta);
        sat.OnExtrairLogs = [&](std::string& v) { v = resposta; };
        std::stringstream t("fica");
        sat.ExtrairLogs(t);
        EXPECT_EQ(t.str(), "fica");
    }
}

// A receipt that records what the component asks of it.
class TExtratoGravador : public TVIVaSATExtratoClass {
  public:
    using TVIVaSATExtratoClass::TVIVaSATExtratoClass;
    void ImprimirExtrato(pcnCFe::TCFe* ACFe) override {
        // The base method runs first: if it raises, no entry is made. FpCFe is read only
        // afterwards, so the entry names the document the receipt really settled on.
        TVIVaSATExtratoClass::ImprimirExtrato(ACFe);
        chamadas.push_back("Extrato " + FpCFe->infCFe.ID);
    }
    void ImprimirExtratoResumido(pcnCFe::TCFe* ACFe) override {
        TVIVaSATExtratoClass::ImprimirExtratoResumido(ACFe);
        chamadas.push_back("Resumido " + FpCFe->infCFe.ID);
    }
    void ImprimirExtratoCancelamento(pcnCFe::TCFe* ACFe, pcnCFeCanc::TCFeCanc* ACFeCanc) override {
        TVIVaSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
        // With no cancellation loaded the second key is empty, and the entry ends in a slash.
        chamadas.push_back("Cancelamento " + FpCFe->infCFe.ID + "/" + FpCFeCanc->infCFe.ID);
    }
    std::vector<std::string> chamadas;
};

TEST_F(SatComponente, ImpressaoPeloExtrato) {
    EXPECT_EQ(Erro([&] { sat.ImprimirExtrato(); }), "Nenhum componente \"VIVaSATExtrato\" associado");
    EXPECT_EQ(Erro([&] { sat.ImprimirExtratoCancelamento(); }),
              "Nenhum componente \"VIVaSATExtrato\" associado");
    TExtratoGravador a, b;
    // Linking sets both ends: the component knows its receipt and the receipt its component.
    sat.SetExtrato(&a);
    EXPECT_EQ(a.VIVaSAT(), &sat);
    EXPECT_EQ(Erro([&] { sat.ImprimirExtratoResumido(); }), "Nenhum CFe carregado na memória");
    // The cancellation has its own text because it can be printed from either of two documents,
    // and here neither is loaded.
    EXPECT_EQ(Erro([&] { sat.ImprimirExtratoCancelamento(); }), "Nenhum CFeCanc ou CFe carregado na memória");

    sat.CFe().SetXMLString(LerDados("cfe_autorizado.xml"));
    sat.ImprimirExtrato();
    sat.ImprimirExtratoResumido();
    sat.ImprimirExtratoCancelamento();  // only the sale loaded
    // The full list is compared, so the refused calls above must not have reached the recording
    // either.
    EXPECT_EQ(a.chamadas, (std::vector<std::string>{std::string("Extrato ") + kChaveCFe,
                                                    std::string("Resumido ") + kChaveCFe,
                                                    std::string("Cancelamento ") + kChaveCFe + "/"}));

    // Linking B from its side leaves A unlinked; both sides agree.
    b.DefinirVIVaSAT(&sat);
    EXPECT_EQ(sat.Extrato(), &b);
    EXPECT_EQ(a.VIVaSAT(), nullptr);
    // The same exchange started from the component's side: taking A back has to release B, or two
    // receipts would claim the same component.
    sat.SetExtrato(&a);
    EXPECT_EQ(b.VIVaSAT(), nullptr);
    EXPECT_EQ(a.VIVaSAT(), &sat);
    sat.SetExtrato(nullptr);
    EXPECT_EQ(a.VIVaSAT(), nullptr);
}

TEST_F(SatComponente, RemocaoPeloTipo) {
    // Allocated on the heap so that each one can be deleted while the component is still alive.
    auto* extrato = new TExtratoGravador();
    auto* mail = new TVIVaMail();
    auto* integrador = new TVIVaIntegrador();
    sat.SetExtrato(extrato);
    sat.SetMAIL(mail);
    sat.SetIntegrador(integrador);
    // Each destructor must clear just the link to its own object. The other links are checked
    // after each step, so that clearing too much would fail as well.
    delete mail;
    EXPECT_EQ(sat.MAIL(), nullptr);
    EXPECT_EQ(sat.Extrato(), extrato);
    EXPECT_EQ(sat.Integrador(), integrador);
    delete extrato;
    EXPECT_EQ(sat.Extrato(), nullptr);
    EXPECT_EQ(sat.Integrador(), integrador);
    delete integrador;
    EXPECT_EQ(sat.Integrador(), nullptr);

    // The SAT component going clears the receipt's link.
    TExtratoGravador r;
    {
        // The inner block ends the component before the receipt. Without the cleared link the
        // receipt would keep a pointer to a destroyed object.
        TVIVaSAT s;
        s.SetExtrato(&r);
    }
    EXPECT_EQ(r.VIVaSAT(), nullptr);
}

TEST_F(SatComponente, EmailDoCFe) {
    EXPECT_EQ(Erro([&] { sat.EnviarEmail("a@b.com", "x"); }), "Componente VIVaMail não associado");
    // A local server that receives the message and keeps it for inspection. Its port is known only
    // at run time, so it has to exist before the mail component is set up.
    TServidorSMTPTeste sink;
    TVIVaMail mail;
    mail.Host = "127.0.0.1";
    mail.Port = std::to_string(sink.Porta());
    mail.From = "loja@exemplo.com.br";
    // With an HTML body the message also carries a plain text part made from it, in which the tags
    // are dropped and each line stays a line.
    mail.IsHTML = true;
    mail.TimeOut = 10000;
    sat.SetMAIL(&mail);
    const std::string autorizado = LerDados("cfe_autorizado.xml");
    sat.CFe().SetXMLString(autorizado);
    // Set to a value of its own to show that it has no effect here: the attachment is still
    // expected under the prefix AD.
    sat.ConfigArquivos().PrefixoArqCFe = "XX";
    const std::string anexo = pasta.str() + "/nota.txt";
    GravarArquivo(anexo, "anexo");
    const std::vector<std::string> corpo = {"<p>Olá, <b>cliente</b></p>", "<p>Segue o CF-e.</p>"};
    const std::vector<std::string> copias = {"contador@exemplo.com", "fiscal@exemplo.com"};
    const std::vector<std::string> anexos = {anexo};
    // Body, copies and attachments go in as pointers. The first call of this test leaves them out.
    sat.EnviarEmail("cliente@exemplo.com", "Seu CF-e", &corpo, &copias, &anexos);

    const TMensagemSMTP m = sink.Mensagem();
    // The envelope lists the main recipient first and then the copies in their given order.
    EXPECT_EQ(m.Todos("rcpt"), (std::vector<std::string>{"cliente@exemplo.com", "contador@exemplo.com",
                                                         "fiscal@exemplo.com"}));
    EXPECT_EQ(m.Cabecalho("subject"), "Seu CF-e");
    // The flags start as false, so a missing part fails in the same way as one with the wrong
    // content.
    bool xml = false, texto = false, plano = false;
    for (const auto& p : m.Partes()) {
        if (p.nome == std::string("AD") + kChaveCFe + ".xml") xml = p.conteudo == autorizado;
        if (p.nome == "nota.txt") texto = p.conteudo == "anexo";
        if (p.tipo == "text/plain")
            plano = SubstituirTexto(Trim(p.conteudo), "\r\n", "\n") == "Olá, cliente\nSegue o CF-e.";
    }
    EXPECT_TRUE(xml);
    EXPECT_TRUE(texto);
    EXPECT_TRUE(plano) << m.Bruto();
}

// Reported, not asserted: a 500-item sale through the simulated library.
TEST_F(SatComponente, DesempenhoVendaDeQuinhentosItens) {
    // With this off, the timed call does not write the sent file. The received document is still
    // saved and is part of the time.
    sat.ConfigArquivos().SalvarEnvio = false;
    sat.Inicializar();
    PrepararVenda();
    // A copy, not a reference: Clear removes the item it was taken from.
    const pcnCFe::TDetCollectionItem item = sat.CFe().Det[0];
    sat.CFe().Det.Clear();
    for (int i = 1; i <= 500; ++i) {
        auto& d = sat.CFe().Det.Add();
        d = item;
        // Item numbers start at 1 and must differ, as the copies would otherwise all carry the
        // number of the first.
        d.nItem = i;
    }
    // The totals belonged to a sale of three items. The discount on the subtotal is reset and the
    // payment set to 20000.00 to suit 500 items.
    sat.CFe().Total.DescAcrEntr.vDescSubtot = Currency();
    sat.CFe().Pagto[0].vMP = Currency::FromString("20000.00");
    // The steady clock is independent of the fixed test clock, which would measure nothing, and of
    // changes to the system time.
    const auto t0 = std::chrono::steady_clock::now();
    const std::string r = sat.EnviarDadosVenda();
    const auto t1 = std::chrono::steady_clock::now();
    // Checked after the second time is taken, so the comparison does not count towards the
    // measurement.
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << r.substr(0, 200);
    EXPECT_EQ(sat.CFe().Det.Count(), 500);
    const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    std::cout << "Venda de 500 itens pelo SAT simulado: " << ms << " ms\n";
    // Stores the time as a property of this test in the report googletest writes, apart from the
    // line on the console.
    RecordProperty("venda_500_ms", std::to_string(ms));
}

}  // namespace
}  // namespace pdv
