/*
 * Fills message texts and routes each message to the installed sink, or to a console sink while
 * none is installed. The free functions look the sink up on every call, so a change made by
 * DefinirMensagens applies from the next message on. ExecutarProtegido builds on the same
 * interface to turn an exception into an error box.
 */
#include "app/core/aplicacao/mensagens.h"

#include <exception>
#include <iostream>

#include "platform/log.h"

namespace pdv {

std::string IMensagens::FormatarMensagem(std::string_view formato,
                                         const std::vector<std::string>& argumentos) {
    std::string r;
    size_t proximo = 0;
    for (size_t i = 0; i < formato.size(); ++i) {
        const char c = formato[i];
        // A "%" that ends the text or comes before any character but "%", "s" or "d" is copied as
        // it is. "100%% de %s" with "A" gives "100% de A".
        if (c == '%' && i + 1 < formato.size()) {
            const char d = formato[i + 1];
            if (d == '%') {
                r += '%';
                ++i;
                continue;
            }
            if (d == 's' || d == 'd') {
                // The argument is appended and never scanned again, so a "%s" inside it stays
                // literal. Surplus arguments are ignored.
                if (proximo < argumentos.size()) r += argumentos[proximo];
                ++proximo;
                ++i;
                continue;
            }
        }
        r += c;
    }
    return r;
}

namespace {

// Without a screen: the text goes to standard error and each question takes
// its preselected answer.
class TMensagensConsole final : public IMensagens {
  public:
    void MsgAvisar(const std::string& t, const std::string& x) override { Escrever("Aviso", t, x); }
    void MsgErro(const std::string& t, const std::string& x) override { Escrever("Erro", t, x); }
    void MsgInformar(const std::string& t, const std::string& x) override { Escrever("Informação", t, x); }
    bool MsgConfirmar(const std::string& t, const std::string& x, TBotaoPadrao padrao) override {
        Escrever("Pergunta", t, x);
        // Sim is the first button, so a question that preselects the second one answers false
        // here.
        return padrao == TBotaoPadrao::Primeiro;
    }
    TRespostaTripla MsgSimNaoCancelar(const std::string& t, const std::string& x,
                                      TRespostaTripla padrao) override {
        Escrever("Pergunta", t, x);
        return padrao;
    }

  private:
    static void Escrever(const char* tipo, const std::string& titulo, const std::string& texto) {
        std::cerr << tipo << " [" << titulo << "]: " << texto << '\n';
    }
};

TMensagensConsole& Console() {
    static TMensagensConsole c;
    return c;
}

// The pointer is not owned: whoever installs a sink must install null or another one before
// destroying it.
IMensagens* atual = nullptr;

}  // namespace

IMensagens& Mensagens() { return atual ? *atual : Console(); }
void DefinirMensagens(IMensagens* m) { atual = m; }

void MsgAvisar(const std::string& titulo, const std::string& texto) { Mensagens().MsgAvisar(titulo, texto); }
void MsgErro(const std::string& titulo, const std::string& texto) { Mensagens().MsgErro(titulo, texto); }
void MsgInformar(const std::string& titulo, const std::string& texto) {
    Mensagens().MsgInformar(titulo, texto);
}
bool MsgConfirmar(const std::string& titulo, const std::string& texto, TBotaoPadrao padrao) {
    return Mensagens().MsgConfirmar(titulo, texto, padrao);
}
bool MsgConfirmar(const std::string& titulo, std::string_view formato,
                  const std::vector<std::string>& argumentos, TBotaoPadrao padrao) {
    return Mensagens().MsgConfirmar(titulo, formato, argumentos, padrao);
}

// The text is copied out of the handlers and the box is opened after them, so a single call serves
// both kinds of exception. If showing fails as well, the text goes to the log, and the result is
// false either way.
bool ExecutarProtegido(const std::function<void()>& acao, IMensagens& mensagens) {
    std::string erro;
    try {
        acao();
        return true;
    } catch (const std::exception& e) {
        erro = e.what();
    } catch (...) {
        erro = "Erro desconhecido.";
    }
    // The box itself must not let an exception out either.
    try {
        mensagens.MsgErro("Erro", erro);
    } catch (...) {
        GravarLog("Erro não exibido: " + erro);
    }
    return false;
}

}  // namespace pdv
