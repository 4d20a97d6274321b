// The message-box interface answered from a script: every box is recorded
// (kind, caption, text, preselected answer) and each question takes the next
// scripted answer, or its preselected one when the script has run out.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/core/aplicacao/mensagens.h"

namespace pdv::test {

struct TMensagemVista {
    std::string Tipo;  // "Avisar", "Erro", "Informar", "Confirmar", "SimNaoCancelar"
    std::string Titulo, Texto;
    std::string Padrao;  // "Sim", "Nao", "Cancelar" for questions
};

class TMensagensRoteiro final : public IMensagens {
  public:
    std::vector<TMensagemVista> Vistas;
    std::deque<TRespostaTripla> Respostas;
    // Runs inside each box, as the operator would while it is shown.
    std::function<void(const TMensagemVista&)> AoMostrar;

    void MsgAvisar(const std::string& t, const std::string& x) override { Ver("Avisar", t, x, ""); }
    void MsgErro(const std::string& t, const std::string& x) override { Ver("Erro", t, x, ""); }
    void MsgInformar(const std::string& t, const std::string& x) override { Ver("Informar", t, x, ""); }
    bool MsgConfirmar(const std::string& t, const std::string& x, TBotaoPadrao padrao) override {
        const TRespostaTripla p =
            padrao == TBotaoPadrao::Primeiro ? TRespostaTripla::Sim : TRespostaTripla::Nao;
        Ver("Confirmar", t, x, Nome(p));
        return Proxima(p) == TRespostaTripla::Sim;
    }
    TRespostaTripla MsgSimNaoCancelar(const std::string& t, const std::string& x,
                                      TRespostaTripla padrao) override {
        Ver("SimNaoCancelar", t, x, Nome(padrao));
        return Proxima(padrao);
    }
    using IMensagens::MsgConfirmar;

    static std::string Nome(TRespostaTripla r) {
        return r == TRespostaTripla::Sim ? "Sim" : r == TRespostaTripla::Nao ? "Nao" : "Cancelar";
    }

  private:
    void Ver(std::string tipo, const std::string& t, const std::string& x, std::string padrao) {
        Vistas.push_back({std::move(tipo), t, x, std::move(padrao)});
        if (AoMostrar) AoMostrar(Vistas.back());
    }
    TRespostaTripla Proxima(TRespostaTripla padrao) {
        if (Respostas.empty()) return padrao;
        TRespostaTripla r = Respostas.front();
        Respostas.pop_front();
        return r;
    }
};

}  // namespace pdv::test
