// Text routines on UTF-8: counting, cutting and padding by characters (not
// bytes), accents, Portuguese case, digits, and the Windows-1252 table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdv {

// Characters (code points) in a UTF-8 text; a stray byte counts as one.
std::size_t TamanhoTexto(std::string_view s);
// `contagem` characters from the 1-based character position `pos1`, as the old
// platform's Copy: a position below 1 counts as 1, past the end gives "".
// Every 1-based position of the old code goes through here or PosicaoTexto.
std::string CopiarTexto(std::string_view s, long long pos1, long long contagem);
// The 1-based character position of `sub` in `s`, searching from `inicio1`;
// 0 when absent (or `sub` is empty).
long long PosicaoTexto(std::string_view sub, std::string_view s, long long inicio1 = 1);
// The first and the last `n` characters.
std::string EsquerdaTexto(std::string_view s, long long n);
std::string DireitaTexto(std::string_view s, long long n);

// Padded to exactly `n` characters with `preenchimento` on the left, on the
// right or on both sides (the odd one on the right); a longer text keeps its
// first `n` characters.
std::string CompletarAEsquerda(std::string_view s, long long n, char32_t preenchimento = U' ');
std::string CompletarADireita(std::string_view s, long long n, char32_t preenchimento = U' ');
std::string CentralizarTexto(std::string_view s, long long n, char32_t preenchimento = U' ');
// A text wrapped to lines of at most `largura` characters, each break at the
// last blank that fits (the blank dropped), a word longer than the width cut
// hard; the text's own line breaks are kept. Lines are joined by CR LF.
std::string DividirEmColunas(std::string_view s, long long largura);
// One line of exactly `largura` characters: a longer text is first cut to the
// width, then every "|" becomes a run of blanks filling the width, the spare
// blanks going to the first separators; without "|", padded on the right.
std::string JustificarLinha(std::string_view s, long long largura);
// A 64-bit integer left-padded with zeros to `digitos`; a longer number keeps
// its first `digitos` characters.
std::string Int64ComZeros(std::int64_t n, int digitos);

// Without the blanks and control characters (bytes up to 0x20) at the ends.
std::string Trim(std::string_view s);
std::string TrimEsquerda(std::string_view s);
std::string TrimDireita(std::string_view s);
// Only the characters 0 to 9.
std::string ExtrairDigitos(std::string_view s);
// Not empty and only 0 to 9.
bool ContemSoDigitos(std::string_view s);
// Accented Latin letters become their base letters (ç → c, Æ → AE, ß → ss,
// º → o, ª → a, ° → o; combining accents dropped); everything else is kept.
std::string RemoverAcentos(std::string_view s);
// Upper and lower case of ASCII and the Latin letters of Windows-1252 (á é í
// ó ú â ê ô ã õ à ç ü ...); other characters unchanged.
std::string MaiusculasPt(std::string_view s);
std::string MinusculasPt(std::string_view s);
// Every occurrence of `de` replaced by `para`.
std::string SubstituirTexto(std::string_view s, std::string_view de, std::string_view para);
// Pieces between separators, empty ones kept ("a;;b" gives "a", "", "b").
std::vector<std::string> DividirTexto(std::string_view s, std::string_view separador);
std::string JuntarTexto(const std::vector<std::string>& partes, std::string_view separador);
// The lines of a text as the old string lists split them: CR, LF and CR LF
// each end a line, a last line without a break counts, "" has no lines.
std::vector<std::string> DividirLinhas(std::string_view s);
bool IniciaCom(std::string_view s, std::string_view prefixo);
bool TerminaCom(std::string_view s, std::string_view sufixo);
// Only the ASCII letters upper-cased, byte for byte, so byte positions in the
// result are those of the original.
std::string MaiusculasAscii(std::string_view s);
// Equal ignoring the case of ASCII letters.
bool IgualSemCaixa(std::string_view a, std::string_view b);
// The plain text of an HTML text: each tag removed, from the last "<"
// before a ">" up to that ">".
std::string RemoverTagsHTML(std::string_view texto);

// Windows-1252 (the "ANSI code page" and MySQL's latin1) from and to UTF-8.
// The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// are U+0081 ... U+009D, as MariaDB's latin1 has them; a character the code
// page cannot hold (or a stray byte) becomes "?".
std::string Win1252ParaUtf8(std::string_view s);
std::string Utf8ParaWin1252(std::string_view s);
// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool Utf8Valido(std::string_view s);
// The offset of the first byte that breaks that form, npos when none does.
std::size_t PosicaoUtf8Invalida(std::string_view s);
// Code points of a UTF-8 text (a stray byte gives U+FFFD) and back.
std::u32string DecodificarUtf8(std::string_view s);
std::string CodificarUtf8(std::u32string_view s);
void AnexarUtf8(std::string& destino, char32_t c);

}  // namespace pdv
