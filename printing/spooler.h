// The system's printer queues as the device channel and the plain-text
// printing use them: the list, the default queue, one raw job per write and
// text jobs. Tests hand the device a fake.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pdv {

struct TSpoolerResultado {
    enum TStatus { Ok, ImpressoraInexistente, Falha };
    TStatus Status = Ok;
    std::string Mensagem;  // the spooler's own text on a failure
};

class TSpooler {
  public:
    virtual ~TSpooler() = default;
    virtual std::vector<std::string> Impressoras() = 0;
    // Empty when no queue is the default.
    virtual std::string ImpressoraPadrao() = 0;
    // One job titled `documento` with `dados` as a single raw document.
    virtual TSpoolerResultado ImprimirRaw(const std::string& impressora, const std::string& documento,
                                          const std::string& dados) = 0;
    // One job titled `documento` with `texto` (UTF-8) as a single text/plain
    // document, with the job options of `opcoes` ("cpi", "lpi" ...), which
    // the queue's text filter honours.
    virtual TSpoolerResultado ImprimirTexto(
        const std::string& impressora, const std::string& documento, const std::string& texto,
        const std::vector<std::pair<std::string, std::string>>& opcoes) = 0;
};

// The CUPS destinations of the server the client library is pointed at
// (CUPS_SERVER, client.conf, or the local daemon).
std::shared_ptr<TSpooler> SpoolerCups();

}  // namespace pdv
