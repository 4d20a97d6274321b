// The message-box interface on Qt: boxes over the main window with the
// buttons written in Portuguese whatever the process locale.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/core/aplicacao/mensagens.h"

namespace pdv {

class TMensagensQt final : public IMensagens {
  public:
    void MsgAvisar(const std::string& titulo, const std::string& texto) override;
    void MsgErro(const std::string& titulo, const std::string& texto) override;
    void MsgInformar(const std::string& titulo, const std::string& texto) override;
    bool MsgConfirmar(const std::string& titulo, const std::string& texto, TBotaoPadrao padrao) override;
    TRespostaTripla MsgSimNaoCancelar(const std::string& titulo, const std::string& texto,
                                      TRespostaTripla padrao) override;
    using IMensagens::MsgConfirmar;

    // The window the boxes show over (the main window once it exists).
    static void DefinirJanelaPrincipal(QWidget* janela);
    static QWidget* JanelaPrincipal();
};

}  // namespace pdv
