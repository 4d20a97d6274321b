// The printer tests' independent peers in sim/escpos: the ESC/POS decoder,
// which splits a captured stream strictly and writes its transcript, and the
// simulated serial printer, which answers status and identification commands
// on a pseudo-terminal as the test configures it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pdv::test {

struct TDecodificacao {
    int status = -1;          // 0 decoded; 1 the stream does not decode
    std::string transcricao;  // one line per item, "\n" line ends
    std::string erro;         // "byte <offset> (0x..): <reason>"
};

// Decodes `bytes` as the printer model named `modelo` ("ppEscPosEpson")
// prints them, the text in the code page `pagina` ("pc850") until the stream
// selects one.
TDecodificacao DecodificarEscPos(const std::string& bytes, std::string_view modelo,
                                 std::string_view pagina = "pc850");

// The quoted value after `chave` ("dados=") in a transcript line, with the
// decoder's escapes (\" \\ \xNN) undone; empty when the line has none.
std::string ValorCitado(const std::string& linha, const std::string& chave);
// The transcript lines that begin with `comando` and a blank.
std::vector<std::string> LinhasDoComando(const std::string& transcricao, const std::string& comando);
// The text of each printed line: the TEXTO runs up to each LF, unescaped.
std::vector<std::string> LinhasImpressas(const std::string& transcricao);

// The simulated printer as a child process, stopped at destruction.
class TImpressoraSimulada {
  public:
    // `respostas`: lines "<command> = <answer> | ..." in hexadecimal pairs
    // and quoted text; an empty answer is silence.
    explicit TImpressoraSimulada(const std::string& respostas);
    ~TImpressoraSimulada();
    TImpressoraSimulada(const TImpressoraSimulada&) = delete;
    TImpressoraSimulada& operator=(const TImpressoraSimulada&) = delete;

    // The pseudo-terminal the program under test opens.
    const std::string& Caminho() const { return caminho_; }
    // Replaces the answers (and restarts their turns).
    void DefinirRespostas(const std::string& respostas);
    // Every byte received since the start or the last LimparRecebido.
    std::string Recebido() const;
    void LimparRecebido();

  private:
    std::string pasta_;
    std::string caminho_;
    int pid_ = -1;
};

}  // namespace pdv::test
