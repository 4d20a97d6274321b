// Simulated peers of the device tests: a pseudo-terminal standing for a
// serial device and a loopback TCP listener standing for a network printer.
#pragma once

#include <string>

namespace pdv::test {

// The test holds the master; the code under test opens SlavePath().
class TPseudoTerminal {
  public:
    TPseudoTerminal();
    ~TPseudoTerminal();
    TPseudoTerminal(const TPseudoTerminal&) = delete;
    TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;

    const std::string& SlavePath() const { return slave_; }
    int Master() const { return master_; }
    // The slave side as the test keeps it open (for tcgetattr).
    int Slave() const { return slaveAberto_; }
    void Escrever(const std::string& bytes);
    // Reads until `n` bytes arrived or `timeoutMs` passed without any byte.
    std::string Ler(std::size_t n, int timeoutMs = 2000);

  private:
    int master_ = -1;
    int slaveAberto_ = -1;  // keeps the slave side alive between openings
    std::string slave_;
};

// Listens on 127.0.0.1 at a free port; Aceitar takes the next connection.
class TOuvinteTCP {
  public:
    TOuvinteTCP();
    ~TOuvinteTCP();
    TOuvinteTCP(const TOuvinteTCP&) = delete;
    TOuvinteTCP& operator=(const TOuvinteTCP&) = delete;

    int Porta() const { return porta_; }
    // Waits at most `timeoutMs` for a connection; throws when none came.
    void Aceitar(int timeoutMs = 5000);
    void Escrever(const std::string& bytes);
    // Reads until `n` bytes arrived or `timeoutMs` passed without any byte.
    std::string Ler(std::size_t n, int timeoutMs = 2000);
    // Everything until the peer closes (or `timeoutMs` without any byte).
    std::string LerAteFechar(int timeoutMs = 5000);
    void FecharConexao();

  private:
    int ouvinte_ = -1;
    int conexao_ = -1;
    int porta_ = 0;
};

// A loopback port with nothing listening on it.
int PortaTCPFechada();

}  // namespace pdv::test
