/*
 * Joins a list of lines into one plain-text job, picks the destination printer and turns a refused
 * job into an exception.
 */
#include "app/core/fiscal/imprimir_spooler.h"

#include <memory>

namespace pdv {

namespace {

// Near the 8-point Courier of the original page: 15 characters per inch,
// 8 lines per inch.
const std::vector<std::pair<std::string, std::string>> kOpcoesTexto = {{"cpi", "15"}, {"lpi", "8"}};

}  // namespace

std::string TextoSpooler(const std::vector<std::string>& linhas) {
    if (linhas.empty()) return "\f";
    std::string texto;
    for (const std::string& linha : linhas) {
        // Replacement is per character, so "a\r\nb" becomes "a", two blanks and "b" on a single
        // line.
        for (char c : linha) texto += (c == '\r' || c == '\n') ? ' ' : c;
        texto += '\n';
    }
    return texto;
}

void ImprimirSpooler(const std::vector<std::string>& linhas, const std::string& impressora,
                     TSpooler& spooler) {
    // The default printer is looked up only when no name was given.
    const std::string destino = impressora.empty() ? spooler.ImpressoraPadrao() : impressora;
    if (destino.empty()) throw EImprimirSpooler("Nenhuma impressora padrão definida!");
    const TSpoolerResultado r =
        spooler.ImprimirTexto(destino, "Impressão gerencial", TextoSpooler(linhas), kOpcoesTexto);
    if (r.Status != TSpoolerResultado::Ok) throw EImprimirSpooler(r.Mensagem);
}

void ImprimirSpooler(const std::vector<std::string>& linhas, const std::string& impressora) {
    // The local shared pointer keeps the spooler alive until the job has been handed over.
    const std::shared_ptr<TSpooler> spooler = SpoolerCups();
    ImprimirSpooler(linhas, impressora, *spooler);
}

}  // namespace pdv
