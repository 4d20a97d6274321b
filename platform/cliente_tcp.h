// TCP client socket over POSIX sockets: connect with a time-out, send all of
// a byte string, and the reads of TCanalBytes (each wait a poll of its own
// time-out, ETIMEDOUT in UltimoErro when it ends without the data).
#pragma once

#include <string>

#include "platform/canal_bytes.h"

namespace pdv {

class TClienteTCP : public TCanalBytes {
  public:
    // Limit of the connection and of each wait to send, in ms; 0 or less: none.
    int ConnectionTimeout = 0;

    void Conectar(const std::string& host, const std::string& porta);
    // Sends every byte; a peer that went away raises instead of signalling.
    // UltimoErro is the errno of a failure: ENOTCONN when not connected,
    // ECONNRESET or EPIPE when the peer went away.
    void Enviar(const std::string& dados);
    // Discards the input that waits.
    void Limpar();
};

}  // namespace pdv
