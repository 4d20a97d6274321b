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
        for (int i = 0; i < n; ++i)
            if (dests[i].instance == nullptr) nomes.emplace_back(dests[i].name);
        cupsFreeDests(n, dests);
        return nomes;
    }

    std::string ImpressoraPadrao() override {
        std::string nome;
        cups_dest_t* dests = nullptr;
        const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        if (cups_dest_t* d = cupsGetDest(nullptr, nullptr, n, dests); d != nullptr) nome = d->name;
        cupsFreeDests(n, dests);
        return nome;
    }

    TSpoolerResultado ImprimirRaw(const std::string& impressora, const std::string& documento,
                                  const std::string& dados) override {
        const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, impressora.c_str(), documento.c_str(), 0, nullptr);
        if (job == 0) return Erro();
        if (cupsStartDocument(CUPS_HTTP_DEFAULT, impressora.c_str(), job, documento.c_str(), CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE)
            return Cancelar(impressora, job);
        if (!dados.empty() &&
            cupsWriteRequestData(CUPS_HTTP_DEFAULT, dados.data(), dados.size()) != HTTP_STATUS_CONTINUE) {
            cupsFinishDocument(CUPS_HTTP_DEFAULT, impressora.c_str());
            return Cancelar(impressora, job);
        }
        if (cupsFinishDocument(CUPS_HTTP_DEFAULT, impressora.c_str()) != IPP_STATUS_OK)
            return Cancelar(impressora, job);
        return {};
    }

private:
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
        TSpoolerResultado r = Erro();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, impressora.c_str(), job, 0);
        return r;
    }
};

}  // namespace

std::shared_ptr<TSpooler> SpoolerCups() { return std::make_shared<TSpoolerCups>(); }

}  // namespace pdv
