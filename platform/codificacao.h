// Base64, hex, URL encoding, digests and HMAC (OpenSSL), and deflate, zlib
// and gzip streams (zlib) with a cap on the inflated size. Binary data travels
// in std::string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace pdv {

std::string Base64Encode(std::string_view dados);
// Ignores line breaks and blanks; EConvertError on any other foreign character.
std::string Base64Decode(std::string_view texto);

std::string ParaHex(std::string_view dados, bool maiusculas = false);
// The value of one hexadecimal digit (either case); -1 for any other character.
int ValorHex(char c);
// EConvertError on an odd length or a non-hex digit.
std::string DeHex(std::string_view hex);

// Percent-encoding of everything but the unreserved characters of RFC 3986.
std::string UrlEncode(std::string_view texto);
// "%XX" and "+" (as a blank) decoded; a broken escape is kept as written.
std::string UrlDecode(std::string_view texto);

// Raw digests (20 and 32 bytes); ParaHex gives their text form.
std::string SHA1(std::string_view dados);
std::string SHA256(std::string_view dados);
std::string HMAC_SHA1(std::string_view chave, std::string_view dados);
std::string HMAC_SHA256(std::string_view chave, std::string_view dados);

enum class TFormatoCompressao { Deflate, Zlib, Gzip };

// A stream that would inflate past the cap it was given.
class ELimiteDescompressao : public EConvertError {
  public:
    using EConvertError::EConvertError;
};

// The default cap on an inflated stream.
inline constexpr std::size_t kLimiteDescompressao = 64u * 1024 * 1024;

std::string Comprimir(std::string_view dados, TFormatoCompressao formato);
// Raises EConvertError on a broken stream, and ELimiteDescompressao when the
// result would pass `limite` bytes.
std::string Descomprimir(std::string_view dados, TFormatoCompressao formato,
                         std::size_t limite = kLimiteDescompressao);
// A compressed document from outside, in whichever form it came: gzip,
// zlib, raw deflate, or the first entry of a zip archive (stored or
// deflated; the sizes from the central directory when the entry has a data
// descriptor). Raises EConvertError as Descomprimir does, and for a broken
// archive.
std::string DescomprimirDocumento(std::string_view dados, std::size_t limite = kLimiteDescompressao);

}  // namespace pdv
