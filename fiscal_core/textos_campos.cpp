/*
 * Converts padded codes, hexadecimal texts and tag lists for the layout code. HexParaTexto reads
 * its pairs through HexParaInteiro, so a bad digit raises the same EConvertError in both.
 */
#include "fiscal_core/textos_campos.h"

#include <string_view>

#include "platform/errors.h"
#include "platform/texto.h"

namespace pdv {

std::string CompletarCodigoNumerico(bool completar, const std::string& texto) {
    std::string t = Trim(texto);
    // Text that is not all digits is just trimmed: "7" becomes "007", but "A1" stays "A1".
    if (completar && (t.size() == 1 || t.size() == 2) && ContemSoDigitos(t))
        t = CompletarAEsquerda(t, 3, U'0');
    return t;
}

std::string InteiroComZeros(int32_t valor, int largura) {
    if (largura <= 0) return {};
    // The zeros make the text at least `largura` long, so the cut below cannot start before its
    // beginning.
    std::string t = std::string(static_cast<std::size_t>(largura), '0') + std::to_string(valor);
    return t.substr(t.size() - static_cast<std::size_t>(largura));
}

int32_t HexParaInteiro(const std::string& hex) {
    if (hex.empty() || hex.size() > 8) throw EConvertError("'" + hex + "' não é um valor hexadecimal válido");
    uint32_t valor = 0;
    for (char c : hex) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            throw EConvertError("'" + hex + "' não é um valor hexadecimal válido");
        // Eight digits fill the 32 bits, and unsigned arithmetic avoids signed overflow;
        // "FFFFFFFF" ends as -1.
        valor = valor * 16 + static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(valor);
}

std::string HexParaTexto(const std::string& hex) {
    std::string out;
    // "4142" gives "AB". A pair is a code point, not a UTF-8 byte, so "E9" gives "é".
    for (std::size_t i = 0; i < hex.size(); i += 2)
        AnexarUtf8(out, static_cast<char32_t>(HexParaInteiro(hex.substr(i, 2))));
    return out;
}

bool TagNaLista(const std::string& tag, const std::string& lista) {
    const std::string_view l = lista;
    for (std::size_t inicio = 0; inicio <= l.size();) {
        std::size_t fim = l.find('|', inicio);
        if (fim == std::string_view::npos) fim = l.size();
        const std::string_view item = l.substr(inicio, fim - inicio);
        // Empty items are skipped because they would match whatever the tag is. The item "inf"
        // accepts "infNFe".
        if (!item.empty() && IniciaCom(tag, item)) return true;
        // After the last item this passes l.size(), which ends the loop.
        inicio = fim + 1;
    }
    return false;
}

long long PosicaoAPartirDe(const std::string& procurado, const std::string& texto, long long inicio) {
    return PosicaoTexto(procurado, texto, inicio);
}

}  // namespace pdv
