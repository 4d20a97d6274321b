/*
 * Runs a Python simulator as a child process that works with the test through files in one
 * temporary folder. The constructor makes the folders, starts the child and waits for its PRONTO
 * line; afterwards the test steers it by rewriting the control file. Members are destroyed after
 * the destructor's body, so dir_ outlasts the process that uses it.
 */
#include "tests/support/integrador_simulado.h"

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/servidor_teste.h"

namespace pdv::test {

TIntegradorSimulado::TIntegradorSimulado(const TOpcoes& o) {
    std::filesystem::create_directories(dir_.path() / "in");
    std::filesystem::create_directories(dir_.path() / "out");
    std::vector<std::string> args{"python3",    PDV_INTEGRADOR_SIMULADO,
                                  "--entrada",  Entrada(),
                                  "--saida",    Saida(),
                                  "--controle", (dir_.path() / "controle.txt").string(),
                                  "--certs",    TestCertsDir().string()};
    if (!o.sat.empty()) args.insert(args.end(), {"--sat", o.sat});
    if (!o.sefaz.empty()) args.insert(args.end(), {"--sefaz", o.sefaz});
    if (!o.chaveValidador.empty()) args.insert(args.end(), {"--chave-validador", o.chaveValidador});
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer build's SAT library needs its runtime loaded first, which
    // the interpreter does not do by itself; the interpreter's own leaks are
    // not ours.
    args.insert(args.begin(),
                {"env", std::string("LD_PRELOAD=") + PDV_LIBASAN, "ASAN_OPTIONS=detect_leaks=0"});
#endif
    const std::string log = (dir_.path() / "stderr.log").string();
    // Parar is called by hand because a constructor that throws does not run its own destructor.
    // It also waits for the child's end, so the log is read complete.
    if (IniciarPar(args, log, pid_) != "PRONTO") {
        Parar();
        throw std::runtime_error("simulated Integrador did not start: " + ReadFile(log));
    }
}

TIntegradorSimulado::~TIntegradorSimulado() { Parar(); }

void TIntegradorSimulado::Controle(const std::string& linhas) const {
    // The temporary stream closes at the end of the statement, so the text is in the file on
    // return. Switches left out of `linhas` are gone.
    std::ofstream(dir_.path() / "controle.txt", std::ios::trunc) << linhas;
}

std::string TIntegradorSimulado::ImpressaoFiscalLida() const {
    return ReadFile(dir_.path() / "impressao_fiscal.txt");
}

void TIntegradorSimulado::Parar() {
    // kill with -1 would signal every process the user may signal, so this test comes first.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace pdv::test
