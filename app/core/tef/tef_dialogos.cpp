/*
 * Decides which keys and texts a TEF field accepts and when Esc may close the message window, from
 * the limits and flags held in each object.
 */
#include "app/core/tef/tef_dialogos.h"

#include "platform/texto.h"

namespace pdv {

std::string TRegrasObterCampo::TextoInicial(const std::string& resposta) const {
    return Operacao == TVIVaTEFDCliSiTefOperacaoCampo::tcDouble ? "0,00" : resposta;
}

bool TRegrasObterCampo::AceitaTecla(char32_t c, const std::string& texto) const {
    // Let through before the length test, so a full field can still be corrected and confirmed.
    if (c == U'\b' || c == U'\r') return true;
    if (Operacao == TVIVaTEFDCliSiTefOperacaoCampo::tcDouble ||
        Operacao == TVIVaTEFDCliSiTefOperacaoCampo::tcCMC7) {
        if (!((c >= U'0' && c <= U'9') || c == kSeparadorDecimal)) return false;
    }
    // A maximum of 0 means no limit; with 4, the fifth character is refused.
    return !(TamanhoMaximo > 0 && static_cast<int>(TamanhoTexto(texto)) >= TamanhoMaximo);
}

std::string TRegrasObterCampo::ValidarOk(const std::string& texto) const {
    if (TamanhoMinimo > 0 && static_cast<int>(TamanhoTexto(texto)) < TamanhoMinimo)
        return "O Tamanho Mínimo para este campo e: " + std::to_string(TamanhoMinimo);
    return {};
}

void TRegrasTEFAguardar::SetMensagem(const std::string& mensagem) {
    // Other messages leave the permission as it was.
    if (MaiusculasPt(mensagem) == "OPERACAO NAO PERMITIDA") FPermiteCancelar = true;
}

bool TRegrasTEFAguardar::TeclaEsc() {
    if (!FPermiteCancelar) return false;
    FCancelado = true;
    return true;
}

}  // namespace pdv
