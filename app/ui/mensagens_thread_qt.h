// The message box for worker threads: a box asked from another thread is
// shown on the main thread by a blocking queued call, so the worker waits
// until the operator closes it; asked on the main thread it is shown at once.
// While the program is ending it shows nothing and answers by the default.
#pragma once

#include <memory>

#include "app/core/aplicacao/mensagens.h"

namespace pdv {

class TMensagensThreadQt final : public IMensagens {
  public:
    // `destino` shows the boxes on the main thread (the Qt message box).
    explicit TMensagensThreadQt(std::shared_ptr<IMensagens> destino) : destino_(std::move(destino)) {}

    void MsgAvisar(const std::string& titulo, const std::string& texto) override;
    void MsgErro(const std::string& titulo, const std::string& texto) override;
    void MsgInformar(const std::string& titulo, const std::string& texto) override;
    bool MsgConfirmar(const std::string& titulo, const std::string& texto, TBotaoPadrao padrao) override;
    TRespostaTripla MsgSimNaoCancelar(const std::string& titulo, const std::string& texto,
                                      TRespostaTripla padrao) override;
    using IMensagens::MsgConfirmar;

  private:
    std::shared_ptr<IMensagens> destino_;
};

}  // namespace pdv
