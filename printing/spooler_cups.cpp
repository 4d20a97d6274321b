/*
 * Lists the CUPS queues, finds the default one and submits print jobs over the library's default
 * connection. Raw and text printing differ only in the document format and job options they hand
 * to one shared routine. That routine creates the job, opens its single document, sends the bytes
 * and finishes it, in that order. A step that fails after creation cancels the job and returns the
 * error as a result instead of throwing.
 */
#include <cups/cups.h>

#include "printing/spooler.h"

namespace pdv {

namespace {

class TSpoolerCups : public TSpooler {
  public:
    std::vector<std::string> Impressoras() override {
        std::vector<std::string> nomes;
        cups_dest_t* dests = nullptr;
        const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        // Saved instances of a queue (name/instance) are skipped, so one queue with two instances
        // is listed once.
        for (int i = 0; i < n; ++i)
            if (dests[i].instance == nullptr) nomes.emplace_back(dests[i].name);
        cupsFreeDests(n, dests);
        return nomes;
    }

    std::string ImpressoraPadrao() override {
        std::string nome;
        cups_dest_t* dests = nullptr;
        const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        // The entry found points into dests, so its name is copied before the array is freed; with
        // no default, nome stays empty.
        if (cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests); d != nullptr) nome = d->name;
        cupsFreeDests(n, dests);
        return nome;
    }

    TSpoolerResultado ImprimirRaw(const std::string& impressora, const std::string& documento,
                                  const std::string& dados) override {
        return Imprimir(impressora, documento, dados, CUPS_FORMAT_RAW, {});
    }

    TSpoolerResultado ImprimirTexto(const std::string& impressora, const std::string& documento,
                                    const std::string& texto,
                                    const std::vector<std::pair<std::string, std::string>>& opcoes) override {
        return Imprimir(impressora, documento, texto, CUPS_FORMAT_TEXT, opcoes);
    }

  private:
    static TSpoolerResultado Imprimir(const std::string& impressora, const std::string& documento,
                                      const std::string& dados, const char* formato,
                                      const std::vector<std::pair<std::string, std::string>>& opcoes) {
        cups_option_t* opts = nullptr;
        int nOpts = 0;
        // cupsAddOption may reallocate opts and returns the new count; a repeated name replaces
        // the earlier value, so cpi=10 then cpi=12 leaves one option.
        for (const auto& [nome, valor] : opcoes)
            nOpts = cupsAddOption(nome.c_str(), valor.c_str(), nOpts, &opts);
        const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, impressora.c_str(), documento.c_str(), nOpts, opts);
        cupsFreeOptions(nOpts, opts);
        // Job id 0 means nothing was created, so there is nothing to cancel.
        if (job == 0) return Erro();
        // The final 1 marks this as the job's last document, which lets the job be processed once
        // it is finished.
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, impressora.c_str(), job, documento.c_str(), formato, 1) !=
            HTTP_STATUS_CONTINUE)
            return Cancelar(impressora, job);
        // Empty dados skips the write, but the document is still opened and finished.
        if (!dados.empty() &&
            cupsWriteRequestData(CUPS_HTTP_DEFAULT, dados.data(), dados.size()) != HTTP_STATUS_CONTINUE) {
            cupsFinishDocument(CUPS_HTTP_DEFAULT, impressora.c_str());
            return Cancelar(impressora, job);
        }
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, impressora.c_str()) != IPP_STATUS_OK)
            return Cancelar(impressora, job);
        return {};
    }

    static TSpoolerResultado Erro() {
        TSpoolerResultado r;
        r.Status = cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? TSpoolerResultado::ImpressoraInexistente
                                                                 : TSpoolerResultado::Falha;
        const char* texto = cupsLastErrorString();
        r.Mensagem = texto != nullptr ? texto : ippErrorString(cupsLastError());
        return r;
    }

    // A job that was created but not completed is not left behind in the queue.
    static TSpoolerResultado Cancelar(const std::string& impressora, int job) {
        // The error is read before cancelling, because the cancel request overwrites CUPS's last
        // error.
        TSpoolerResultado r = Erro();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, impressora.c_str(), job, 0);
        return r;
    }
};

}  // namespace

std::shared_ptr<TSpooler> SpoolerCups() { return std::make_shared<TSpoolerCups>(); }

}  // namespace pdv
