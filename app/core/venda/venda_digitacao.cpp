/*
 * Turns keystrokes, typed text and scale readings into actions, quantities and display texts. The
 * functions keep no state: the key filter only answers with an action, which is left to the caller
 * to carry out. A weight text ends in "*", so once a code is typed after it SepararQuantidade can
 * split it like a typed quantity.
 */
#include "app/core/venda/venda_digitacao.h"

#include <cmath>

#include "app/core/aplicacao/form_basico.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

TResultadoTecla FiltrarTeclaDigitacao(std::string_view texto, char32_t tecla, bool aceitaItens) {
    if (!aceitaItens) return {TAcaoTecla::Engolir, 0, true};
    switch (tecla) {
        case U'\r':
            return {TAcaoTecla::Vender};
        case 0x1B:
            return {TAcaoTecla::Limpar};
        case U'/':
            return {TAcaoTecla::LerBalanca};
        case U'\b':
            return {TAcaoTecla::Apagar};
        case U'*':
            // The default result swallows the key but leaves LimparCampo false, so the text typed
            // so far stays.
            if (texto.find('*') != std::string_view::npos) return {};
            return {TAcaoTecla::Inserir, '*'};
        case U',':
        case U'.':
            // The whole text is searched, so with "1,5*2" a comma after the "*" is refused too.
            if (texto.find(',') != std::string_view::npos) return {};
            return {TAcaoTecla::Inserir, ','};
        default:
            if (tecla >= U'0' && tecla <= U'9') return {TAcaoTecla::Inserir, static_cast<char>(tecla)};
            return {};
    }
}

Currency LerQuantidadeDigitada(std::string_view texto) { return ToCurr(TValor(texto)); }

bool QuantidadeValida(const Currency& q) { return q > Currency() && q < Currency(9999); }

std::optional<TQuantidadeCodigo> SepararQuantidade(std::string_view texto) {
    const size_t p = texto.find('*');
    // "*789" still splits, into quantity 0, which QuantidadeValida rejects, and code "789".
    if (p == std::string_view::npos) return std::nullopt;
    return TQuantidadeCodigo{LerQuantidadeDigitada(texto.substr(0, p)), std::string(texto.substr(p + 1))};
}

bool EhEtiquetaBalanca(std::string_view texto, std::string_view prefixo) {
    return CopiarTexto(texto, 1, 1) == prefixo && TamanhoTexto(Trim(texto)) == 13;
}

Currency QuantidadeDaEtiqueta(double peso) {
    const Currency q = Currency::FromDouble(peso);
    // Tested after rounding: 0.00004 becomes 0 and so yields 1.
    return q > Currency() ? q : Currency(1);
}

std::string TextoPesoBalanca(double peso) {
    return SubstituirTexto(TDecimal10::FromDouble(peso).ToStringCompacto(), ".", ",") + "*";
}

std::string MensagemPesoBalanca(double peso) {
    // Truncation makes -1.5 read as -1, while -0.5 becomes 0 and gets no message.
    switch (static_cast<long long>(std::trunc(peso))) {
        case -10:
            return "Sobrecarga de Peso";
        case -9:
            return "Peso não foi recebido";
        case -2:
            return "Peso Negativo";
        case -1:
            return "Instável";
        default:
            return {};
    }
}

std::string FormatarNumeroVenda(int numero) { return FormatarNumero("000,000,000", numero); }

std::string FormatarDataHoraVenda(TDateTime dt) { return FormatDateTime("dd/mm/yyyy hh:nn", dt); }

std::string FormatarQuantidadeGrade(const Currency& q) {
    // Raw counts ten-thousandths: 1.5 is 15000, remainder 5000, shown as "1,500"; 2 is 20000,
    // shown as "2".
    if (q.Raw() % 10000 != 0) return FormatarNumero(",#0.000", q);
    return QuantidadeTexto(q);
}

std::string QuantidadeTexto(const Currency& q) { return SubstituirTexto(q.ToStringCompacto(), ".", ","); }

}  // namespace pdv
