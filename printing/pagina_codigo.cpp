/*
 * Brings UTF-8 text down to Windows-1252 and maps each byte through a 256-entry table to the
 * chosen DOS page. A table is built on the first use of its page and kept for the life of the
 * program. With no page the text becomes plain ASCII, and the UTF-8 choice ends as UTF-8 again
 * after the same reduction.
 */
#include "printing/pagina_codigo.h"

#include <iconv.h>

#include <array>

#include "platform/texto.h"

namespace pdv {

namespace {

using TTabela = std::array<char, 256>;

// Windows-1252 byte to the byte of a DOS code page, '?' where the page has
// no such character. Built once per page from the system's converter.
TTabela MontarTabela(const char* pagina) {
    TTabela t;
    t.fill('?');
    const iconv_t cd = iconv_open(pagina, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw EPosPrinterException(std::string("Página de código não disponível: ") + pagina);
    for (int b = 0; b < 256; ++b) {
        std::string caractere = Win1252ParaUtf8(std::string(1, static_cast<char>(b)));
        char* entrada = caractere.data();
        std::size_t restaEntrada = caractere.size();
        char saida[8];
        char* ps = saida;
        std::size_t restaSaida = sizeof saida;
        // Resets the converter, so a character that failed leaves no state behind for the next
        // one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // The "?" stays unless the whole character was consumed and gave exactly one byte.
        if (iconv(cd, &entrada, &restaEntrada, &ps, &restaSaida) != static_cast<std::size_t>(-1) &&
            restaEntrada == 0 && ps - saida == 1)
            t[static_cast<std::size_t>(b)] = saida[0];
    }
    iconv_close(cd);
    return t;
}

const TTabela& Tabela(TVIVaPosPaginaCodigo pagina) {
    switch (pagina) {
        case TVIVaPosPaginaCodigo::pc437: {
            // If MontarTabela throws, the static stays uninitialized and the next call tries
            // again.
            static const TTabela t = MontarTabela("IBM437");
            return t;
        }
        case TVIVaPosPaginaCodigo::pc852: {
            static const TTabela t = MontarTabela("IBM852");
            return t;
        }
        case TVIVaPosPaginaCodigo::pc860: {
            static const TTabela t = MontarTabela("IBM860");
            return t;
        }
        default: {
            static const TTabela t = MontarTabela("IBM850");
            return t;
        }
    }
}

std::string SoAscii(std::string_view texto) {
    std::string r;
    // Decoding to code points makes a leftover multi-byte character one blank instead of one per
    // byte.
    for (const char32_t c : DecodificarUtf8(RemoverAcentos(texto))) {
        const bool mantem = c == 8 || c == 10 || c == 13 || (c >= 32 && c <= 126);
        r += mantem ? static_cast<char>(c) : ' ';
    }
    return r;
}

}  // namespace

std::string CodificarPaginaCodigo(std::string_view textoUtf8, TVIVaPosPaginaCodigo pagina) {
    using P = TVIVaPosPaginaCodigo;
    switch (pagina) {
        case P::pcNone:
            return SoAscii(textoUtf8);
        case P::pc1252:
            return Utf8ParaWin1252(textoUtf8);
        case P::pcUTF8:
            return Win1252ParaUtf8(Utf8ParaWin1252(textoUtf8));
        case P::pc437:
        case P::pc850:
        case P::pc852:
        case P::pc860: {
            std::string r = Utf8ParaWin1252(textoUtf8);
            const TTabela& t = Tabela(pagina);
            // The cast keeps bytes from 128 up from becoming negative indexes.
            for (char& c : r) c = t[static_cast<unsigned char>(c)];
            return r;
        }
    }
    // A value outside the enumeration: the text as the program holds it.
    return std::string(textoUtf8);
}

}  // namespace pdv
