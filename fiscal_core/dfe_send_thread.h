// The process-wide send lock held around every post of a fiscal web
// service, and the thread that posts one request while its caller polls a
// deadline.
#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace pdv {

class TDFeSSL;
class TDFeSSLHttpClass;

// No two posts of any facade in the process overlap.
std::mutex& TravaEnvioDFe();

// One send on a thread of its own with its own transport. The caller and
// the thread share the state, so either may finish first; after Abort the
// late answer of the transport reaches nobody.
class TDFeSendThread {
  public:
    // Starts at once. A missing facade, an empty content or URL raise
    // "TDFeSendThread, parâmetros inválidos".
    TDFeSendThread(TDFeSSL* ADFeSSL, const TDFeSSLHttpClass& SSLHttpClass, const std::string& AConteudoXML,
                   const std::string& AURL, const std::string& ASoapAction, const std::string& AMimeType);
    ~TDFeSendThread();
    TDFeSendThread(const TDFeSendThread&) = delete;
    TDFeSendThread& operator=(const TDFeSendThread&) = delete;

    // The answer, empty until the post returned one.
    std::string Response() const;
    // Stops a send still running and lets the thread end.
    void Abort();

  private:
    struct TEstado;
    static void Executar(std::shared_ptr<TEstado> e);
    std::shared_ptr<TEstado> estado_;
};

}  // namespace pdv
