/*
 * Runs one post on a detached thread that shares its state with the caller through a shared_ptr,
 * so neither has to outlive the other. The worker queues for the process-wide lock, posts, stores
 * the answer and then parks until Abort sets terminar. The destructor calls Abort as well, which
 * releases the thread when the caller leaves early.
 */
#include "fiscal_core/dfe_send_thread.h"

#include <atomic>
#include <condition_variable>
#include <thread>

#include "fiscal_core/dfe_excecao.h"
#include "fiscal_core/dfe_ssl_class.h"

namespace pdv {

std::mutex& TravaEnvioDFe() {
    // Never destroyed: a send thread may still hold it while the process ends.
    static std::mutex& trava = *new std::mutex;
    return trava;
}

struct TDFeSendThread::TEstado {
    std::unique_ptr<TDFeSSLHttpClass> http;
    std::string conteudo, url, soap_action, mime_type;
    std::atomic<bool> done{false};
    mutable std::mutex mutex;  // guards response and terminar
    std::condition_variable cv;
    std::string response;
    bool terminar = false;
};

TDFeSendThread::TDFeSendThread(TDFeSSL* ADFeSSL, const TDFeSSLHttpClass& SSLHttpClass,
                               const std::string& AConteudoXML, const std::string& AURL,
                               const std::string& ASoapAction, const std::string& AMimeType) {
    if (!ADFeSSL || AConteudoXML.empty() || AURL.empty())
        throw DOREvEZaRererevoz("TDFeSendThread, parâmetros inválidos");
    estado_ = std::make_shared<TEstado>();
    estado_->http = SSLHttpClass.NovaInstancia(ADFeSSL);
    estado_->conteudo = AConteudoXML;
    estado_->url = AURL;
    estado_->soap_action = ASoapAction;
    estado_->mime_type = AMimeType;
    // done means that no post is under way. It starts true so that an Abort finding the thread
    // still queued for the lock skips Abortar.
    estado_->done = true;
    std::thread(&TDFeSendThread::Executar, estado_).detach();
}

TDFeSendThread::~TDFeSendThread() { Abort(); }

void TDFeSendThread::Executar(std::shared_ptr<TEstado> e) {
    {
        std::unique_lock<std::mutex> trava(TravaEnvioDFe());
        {
            // Aborted while waiting for the lock: the caller has gone, and
            // so may have the facade the transport reads its settings from.
            std::lock_guard<std::mutex> lock(e->mutex);
            if (e->terminar) return;
        }
        e->done = false;
        try {
            // The post runs without the state mutex, so Response can be polled meanwhile.
            std::string r = e->http->Enviar(e->conteudo, e->url, e->soap_action, e->mime_type);
            std::lock_guard<std::mutex> lock(e->mutex);
            e->response = std::move(r);
        } catch (...) {
            // Only the caller's time-out is reported.
        }
        e->done = true;
    }
    // The send lock is already released here; a parked thread must not hold up other posts.
    std::unique_lock<std::mutex> lock(e->mutex);
    e->cv.wait(lock, [&] { return e->terminar; });
}

std::string TDFeSendThread::Response() const {
    std::lock_guard<std::mutex> lock(estado_->mutex);
    return estado_->response;
}

void TDFeSendThread::Abort() {
    if (!estado_) return;
    // The exchange lets one Abort at most reach Abortar, although the destructor repeats the call.
    if (!estado_->done.exchange(true)) estado_->http->Abortar();
    {
        std::lock_guard<std::mutex> lock(estado_->mutex);
        estado_->terminar = true;
    }
    estado_->cv.notify_all();
}

}  // namespace pdv
