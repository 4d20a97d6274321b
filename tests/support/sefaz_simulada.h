// The simulated tax authority (sim/sefaz/sefaz_simulada.py) for the C++
// tests: started on free loopback ports with the per-run test certificates,
// its endpoint file written into a temporary folder, stopped at the end.
// Answers are queued per service and the journal is read back entry by entry.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/data_hora.h"
#include "tests/support/test_support.h"

namespace pdv::test {

// One journal entry: its keys flattened ("certificado.cnpj",
// "verificacoes.3.ok"), each with its value.
struct TEntradaDiario {
    std::map<std::string, std::string> valores;

    // "" when the key is absent.
    std::string operator[](const std::string& chave) const;
    bool Tem(const std::string& chave) const { return valores.count(chave) > 0; }
    // "nome=ok" of every check made, in order ("schema=true").
    std::vector<std::string> Verificacoes() const;
    // The name of the first failed check, "" when all passed.
    std::string Falha() const;
    // Every check passed, and at least one was made.
    bool TudoOk() const;
};

class TSefazSimulada {
  public:
    struct TOpcoes {
        std::filesystem::path estado;   // persistent state file; none: memory only
        bool conferirRespostas = true;  // every answer checked against its schema too
    };

    TSefazSimulada();
    explicit TSefazSimulada(TOpcoes opcoes);
    ~TSefazSimulada();
    TSefazSimulada(const TSefazSimulada&) = delete;
    TSefazSimulada& operator=(const TSefazSimulada&) = delete;

    int Porta() const { return porta_; }
    // The endpoint file the simulator wrote ("VIVaNFeServicos.ini").
    std::filesystem::path ArquivoServicos() const { return dir_.path() / "VIVaNFeServicos.ini"; }
    // "https://127.0.0.1:<port>" + caminho.
    std::string Url(const std::string& caminho) const;

    // Queues answers for the next valid requests of the service ("NfeStatusServico",
    // "NfeAutorizacao", "NfeRetAutorizacao"); each answer is a JSON object
    // as the simulator's documentation describes, e.g. {"cStat": 108}.
    void Roteiro(const std::string& servico, const std::vector<std::string>& respostas);
    // Forgets the journal, queued answers, what was authorised and a set clock.
    void Reiniciar();
    // Sets the simulator's clock, against which it checks dhEmi, to the
    // instant `utc` (from where it runs on): a test that runs the program
    // under a fixed clock gives it the same instant, the clock's AgoraUTC().
    void DefinirRelogio(TDateTime utc);
    std::vector<TEntradaDiario> Diario() const;

  private:
    std::string Controle(const std::string& metodo, const std::string& caminho,
                         const std::string& corpo = "") const;

    TempDir dir_;
    pid_t pid_ = -1;
    int porta_ = 0, controle_ = 0;
};

}  // namespace pdv::test
