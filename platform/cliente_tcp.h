// TCP client socket over POSIX sockets: connect with a time-out, send all of
// a byte string, and the reads of TCanalBytes.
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
    void Enviar(const std::string& dados);
    // Discards the input that waits.
    void Limpar();
};

}  // namespace pdv
