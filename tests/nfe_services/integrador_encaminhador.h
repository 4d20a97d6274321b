// An Integrador for the NF-e client tests that does what the simulated MF-e
// does with an "NFCE" command: it posts the SOAP envelope of "dados" over
// HTTPS, with the company certificate, to the authority's address +
// "/integrador/" + the method name, and answers in the Integrador's field
// layout (the SOAP answer in Base64 in field 6).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fiscal_core/dfe_integrador.h"
#include "platform/codificacao.h"
#include "platform/envio_http.h"
#include "platform/texto.h"
#include "tests/support/certificados_teste.h"

namespace pdv::test {

class TIntegradorEncaminhador : public TDFeIntegrador {
  public:
    explicit TIntegradorEncaminhador(std::string base) : base_(std::move(base)) {}

    void Clear() override { parametros_.clear(); }
    std::vector<std::string>& Parametros() override { return parametros_; }
    const std::vector<std::string>& Respostas() const override { return respostas_; }
    void SetNomeComponente(std::string_view n) override { componente = std::string(n); }
    void SetNomeMetodo(std::string_view n, bool homologacao) override {
        metodo = (homologacao ? "H" : "") + std::string(n);
    }
    std::string Enviar(bool) override {
        enviados = parametros_;
        TPedidoHttp p;
        p.Url = base_ + "/integrador/" + metodo;
        p.Corpo = Base64Decode(Parametro("dados"));
        p.Cabecalhos = {"Content-Type: application/soap+xml; charset=utf-8"};
        p.DadosPFX = Pfx();
        p.SenhaPFX = Senha();
        TEnvioHttp envio;
        const TRespostaHttp r = envio.Executar(p);
        respostas_ = {"1", "0", "0", "", "", "", Base64Encode(r.Corpo)};
        return JuntarTexto(respostas_, "|");
    }
    // The value of a parameter as it was when the command went.
    std::string Enviado(const std::string& nome) const {
        for (const auto& p : enviados)
            if (p.rfind(nome + "=", 0) == 0) return p.substr(nome.size() + 1);
        return "";
    }

    std::string componente, metodo;
    std::vector<std::string> enviados;

  private:
    std::string base_;
    std::vector<std::string> parametros_, respostas_;
};

}  // namespace pdv::test
