// The message-box interface of the form framework: every warning, error,
// information and question of the program goes through it. The Qt side shows
// boxes over the main window; tests answer it from a script; data modules and
// controllers receive it, never a widget.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pdv {

// The button a question preselects: the first (Sim) or the second (Não).
enum class TBotaoPadrao { Primeiro, Segundo };
// The answers of the Yes/No/Cancel question.
enum class TRespostaTripla { Sim, Nao, Cancelar };

class IMensagens {
  public:
    virtual ~IMensagens() = default;
    // Warning, error and information icons with an OK button.
    virtual void MsgAvisar(const std::string& titulo, const std::string& texto) = 0;
    virtual void MsgErro(const std::string& titulo, const std::string& texto) = 0;
    virtual void MsgInformar(const std::string& titulo, const std::string& texto) = 0;
    // Question icon, Sim and Não; true for Sim.
    virtual bool MsgConfirmar(const std::string& titulo, const std::string& texto, TBotaoPadrao padrao) = 0;
    // Question icon, Sim, Não and Cancelar.
    virtual TRespostaTripla MsgSimNaoCancelar(const std::string& titulo, const std::string& texto,
                                              TRespostaTripla padrao) = 0;

    // The formatting form: `formato` filled by FormatarMensagem first.
    bool MsgConfirmar(const std::string& titulo, std::string_view formato,
                      const std::vector<std::string>& argumentos, TBotaoPadrao padrao) {
        return MsgConfirmar(titulo, FormatarMensagem(formato, argumentos), padrao);
    }

    // "%s" and "%d" take the next argument in turn, "%%" is "%"; a
    // placeholder without an argument is left empty.
    static std::string FormatarMensagem(std::string_view formato, const std::vector<std::string>& argumentos);
};

// The process-wide sink: the one the start-up installed, or until then one
// that writes to standard error and answers every question by its default.
IMensagens& Mensagens();
// Installs `m` (not owned); null goes back to the standard-error sink.
void DefinirMensagens(IMensagens* m);

// The form framework's message operations on the process-wide sink.
void MsgAvisar(const std::string& titulo, const std::string& texto);
void MsgErro(const std::string& titulo, const std::string& texto);
void MsgInformar(const std::string& titulo, const std::string& texto);
bool MsgConfirmar(const std::string& titulo, const std::string& texto,
                  TBotaoPadrao padrao = TBotaoPadrao::Primeiro);
bool MsgConfirmar(const std::string& titulo, std::string_view formato,
                  const std::vector<std::string>& argumentos, TBotaoPadrao padrao = TBotaoPadrao::Primeiro);

// The action guard: runs `acao`; any exception is shown by MsgErro with the
// caption "Erro" and goes no further. True when the action ended normally.
bool ExecutarProtegido(const std::function<void()>& acao, IMensagens& mensagens = Mensagens());

}  // namespace pdv
