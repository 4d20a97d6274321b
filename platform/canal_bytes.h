// Base of the byte channels over a file descriptor (serial port, TCP client):
// the three read forms with time-outs, waiting-byte count, bandwidth limit,
// status callback and raise-on-error.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/errors.h"

namespace pdv {

// A failure of a channel: its message and the system error code (errno).
class ECanalErro : public EVIVaException {
  public:
    ECanalErro(const std::string& mensagem, int codigo) : EVIVaException(mensagem), FCodigo(codigo) {}
    int Codigo() const { return FCodigo; }

  private:
    int FCodigo;
};

class TCanalBytes;

enum class TCanalStatusMotivo { Abrir, Configurar, Escrever, Ler, Limpar, Fechar };
// sender, reason, value text
using TCanalStatus = std::function<void(const TCanalBytes&, TCanalStatusMotivo, const std::string&)>;

class TCanalBytes {
  public:
    TCanalBytes() = default;
    TCanalBytes(const TCanalBytes&) = delete;
    TCanalBytes& operator=(const TCanalBytes&) = delete;
    virtual ~TCanalBytes();

    // On: failures raise ECanalErro. Off: they only set UltimoErro.
    bool ElevarErros = true;
    // Bytes per second, both ways; 0 means no limit.
    int MaxBandwidth = 0;
    TCanalStatus OnStatus;

    bool Aberto() const { return FFd >= 0; }
    // The port or host:port the channel speaks to, as used in messages.
    const std::string& Nome() const { return FNome; }
    int UltimoErro() const { return FUltimoErro; }
    const std::string& UltimoErroDescricao() const { return FUltimoErroDescricao; }
    void Fechar();

    // Exactly `n` bytes within the time-out.
    std::string LerBytes(int n, int timeoutMs);
    // Up to the terminator, which is consumed and left out of the result.
    std::string LerAte(const std::string& terminador, int timeoutMs);
    // Whatever arrives first within the time-out, and what waits behind it.
    std::string LerPacote(int timeoutMs);
    std::uint8_t LerByte(int timeoutMs);
    int BytesEsperando();

  protected:
    // Records a failure and raises it when ElevarErros is on.
    void Falha(int codigo, const std::string& mensagem);
    void FalhaSistema(int codigo, const std::string& acao);
    void LimparErro();
    void Status(TCanalStatusMotivo motivo, const std::string& valor);
    // Waits for `eventos` on the descriptor; false when the time-out ends first.
    bool Aguardar(short eventos, int timeoutMs);
    // Pauses as long as `n` bytes take at MaxBandwidth.
    void LimitarBanda(std::size_t n);
    void DescartarEntrada();
    // I/O deadlines are real waits: the steady clock, in ms.
    static long long AgoraMs();

    int FFd = -1;
    std::string FNome;

  private:
    // Appends what arrives before `limite` (steady clock, ms) to the buffer.
    bool Receber(long long limite);
    int PendentesNoDescritor();

    std::string FBuffer;
    int FUltimoErro = 0;
    std::string FUltimoErroDescricao;
};

}  // namespace pdv
