/*
 * Runs the start-up steps one after another, turning each exception into a text that is logged and
 * then, depending on the step, returned to the caller or shown.
 */
#include "app/core/aplicacao/inicializacao.h"

#include <exception>

#include "platform/log.h"

namespace pdv {

std::optional<std::string> CriarModulos(const std::vector<TEtapaInicializacao>& etapas,
                                        IMensagens& mensagens) {
    for (const auto& etapa : etapas) {
        std::string erro;
        try {
            etapa.Criar();
            continue;
        } catch (const std::exception& e) {
            erro = e.what();
        } catch (...) {
            erro = "Erro desconhecido.";
        }
        GravarLog("Início: falha ao criar " + etapa.Nome + ": " + erro);
        // Returning here skips both the message box and the remaining steps.
        if (etapa.Fatal) return erro;
        mensagens.MsgErro("Erro", erro);
    }
    return std::nullopt;
}

}  // namespace pdv
