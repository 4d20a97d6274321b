/*
 * Runs the Python ESC/POS scripts for the tests and picks apart the transcript text.
 * DecodificarEscPos is a one-shot decode of captured bytes, while TImpressoraSimulada keeps a
 * child process alive and exchanges files with it in a private folder: replies go in through
 * respostas.txt, received bytes are read from registro.bin, and the path to open arrives in
 * caminho.txt. ValorCitado, LinhasDoComando and LinhasImpressas work on strings alone.
 */
#include "tests/support/escpos_sim.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/test_support.h"

extern char** environ;

namespace pdv::test {

namespace fs = std::filesystem;

namespace {

void Gravar(const fs::path& p, const std::string& dados) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << dados;
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

// Written whole: a temporary file renamed over the old one.
void GravarInteiro(const fs::path& p, const std::string& dados) {
    // The temporary file sits beside its target, so the rename stays within one file system and a
    // reader sees either the old content or the new, not a part of it.
    const fs::path tmp = p.string() + ".tmp";
    Gravar(tmp, dados);
    fs::rename(tmp, p);
}

std::string Script(const char* nome) { return (fs::path(PDV_SIM_ESCPOS) / nome).string(); }

}  // namespace

TDecodificacao DecodificarEscPos(const std::string& bytes, std::string_view modelo, std::string_view pagina) {
    TempDir d;
    const fs::path captura = d.path() / "captura.bin";
    const fs::path erro = d.path() / "erro.txt";
    Gravar(captura, bytes);
    TDecodificacao r;
    r.transcricao = RunCommand("PYTHONDONTWRITEBYTECODE=1 python3 '" + Script("decodificar.py") +
                                   "' --modelo " + std::string(modelo) + " --pagina " + std::string(pagina) +
                                   " '" + captura.string() + "' 2>'" + erro.string() + "'",
                               &r.status);
    r.erro = ReadFile(erro);
    return r;
}

TImpressoraSimulada::TImpressoraSimulada(const std::string& respostas) {
    std::string tmpl = (fs::temp_directory_path() / "pdvimp.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    pasta_ = tmpl;
    const fs::path pasta(pasta_);
    GravarInteiro(pasta / "respostas.txt", respostas);
    Gravar(pasta / "registro.bin", "");

    const std::string script = Script("impressora_simulada.py");
    const std::string arqRespostas = (pasta / "respostas.txt").string();
    const std::string arqRegistro = (pasta / "registro.bin").string();
    const std::string arqCaminho = (pasta / "caminho.txt").string();
    // These are bare pointers into the strings above, which must therefore stay alive and
    // unchanged until the spawn call returns.
    const char* const argv[] = {"python3",
                                script.c_str(),
                                "--respostas",
                                arqRespostas.c_str(),
                                "--registro",
                                arqRegistro.c_str(),
                                "--arquivo-caminho",
                                arqCaminho.c_str(),
                                "--tempo-maximo",
                                "300",
                                nullptr};
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::setenv("PYTHONDONTWRITEBYTECODE", "1", 1);
    const int erro = posix_spawnp(&pid_, "python3", &acoes, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&acoes);
    if (erro != 0) throw std::runtime_error("cannot start the simulated printer");

    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The child signals that it is ready by writing its path. A missing or still empty file means
    // another 10 ms round, until the child ends or 20 s pass.
    while (caminho_.empty()) {
        std::error_code ec;
        if (fs::exists(arqCaminho, ec)) {
            std::ifstream f(arqCaminho);
            std::getline(f, caminho_);
        }
        if (!caminho_.empty()) break;
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("the simulated printer ended at start");
        }
        // The destructor does not run for a constructor that throws, so the child is stopped and
        // reaped here.
        if (std::chrono::steady_clock::now() > limite) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, &st, 0);
            pid_ = -1;
            throw std::runtime_error("the simulated printer did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TImpressoraSimulada::~TImpressoraSimulada() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int st = 0;
        ::waitpid(pid_, &st, 0);
    }
    // Removal comes after the wait, so the child can no longer write into the folder; the
    // error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(pasta_, ec);
}

void TImpressoraSimulada::DefinirRespostas(const std::string& respostas) {
    GravarInteiro(fs::path(pasta_) / "respostas.txt", respostas);
}

std::string TImpressoraSimulada::Recebido() const { return ReadFile(fs::path(pasta_) / "registro.bin"); }

void TImpressoraSimulada::LimparRecebido() { Gravar(fs::path(pasta_) / "registro.bin", ""); }

}  // namespace pdv::test

namespace pdv::test {

// Takes what follows the first chave plus quote, up to the next unescaped quote or the end of the
// line, with escapes undone. An absent key gives an empty string, just like an empty value.
std::string ValorCitado(const std::string& linha, const std::string& chave) {
    const auto p = linha.find(chave + "\"");
    if (p == std::string::npos) return {};
    std::string r;
    for (std::size_t i = p + chave.size() + 1; i < linha.size() && linha[i] != '"'; ++i) {
        if (linha[i] != '\\' || i + 1 >= linha.size()) {
            r += linha[i];
        } else if (linha[i + 1] == 'x' && i + 3 < linha.size()) {
            // For \x41 the digits at i + 2 and i + 3 give 'A'; adding 3, plus the loop's own step,
            // lands just past the escape.
            r += static_cast<char>(std::stoi(linha.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            r += linha[++i];
        }
    }
    return r;
}

std::vector<std::string> LinhasDoComando(const std::string& transcricao, const std::string& comando) {
    std::vector<std::string> r;
    std::size_t i = 0;
    while (i < transcricao.size()) {
        std::size_t f = transcricao.find('\n', i);
        if (f == std::string::npos) f = transcricao.size();
        const std::string l = transcricao.substr(i, f - i);
        // Searching backwards from position 0 is a prefix test. The added space keeps a longer
        // command name from matching, and also leaves out a line holding the bare command.
        if (l.rfind(comando + " ", 0) == 0) r.push_back(l);
        i = f + 1;
    }
    return r;
}

// Text pieces gather in atual until an LF line closes them: "ab", "c", LF, LF, "d" yields "abc",
// "" and "d". Other commands are skipped without breaking the line.
std::vector<std::string> LinhasImpressas(const std::string& transcricao) {
    std::vector<std::string> r;
    std::string atual;
    bool aberta = false;
    std::size_t i = 0;
    while (i < transcricao.size()) {
        std::size_t f = transcricao.find('\n', i);
        if (f == std::string::npos) f = transcricao.size();
        const std::string l = transcricao.substr(i, f - i);
        i = f + 1;
        if (l.rfind("TEXTO ", 0) == 0) {
            // The text is the quoted part after the alignment and the fonts.
            const std::size_t aspas = l.find('"');
            // Starting at the space before the quote lets ValorCitado match at once with a single
            // space as its key.
            atual += ValorCitado(l.substr(aspas - 1), " ");
            aberta = true;
        } else if (l == "LF") {
            r.push_back(atual);
            atual.clear();
            aberta = false;
        }
    }
    // The flag decides, not atual, so a final TEXTO with empty text still counts as a line.
    if (aberta) r.push_back(atual);
    return r;
}

}  // namespace pdv::test
