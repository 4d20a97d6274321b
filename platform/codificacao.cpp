/*
 * Converts bytes to and from Base64, hexadecimal, URL and compressed forms, and computes digests.
 * The functions share no state, but build on each other: the URL pair uses the hexadecimal
 * helpers, and both HMACs go through one routine. DescomprimirDocumento looks at the leading bytes
 * and hands the data to Descomprimir or to the zip reader, which inflates through Descomprimir as
 * well, so the cap on the size holds on each of these paths. Malformed input raises EConvertError,
 * while a failure of the library to start or to compress raises std::runtime_error.
 */
#include "platform/codificacao.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>

#include "platform/errors.h"

namespace pdv {

namespace {

// zlib picks the wrapper from the window size: with MAX_WBITS at 15, -15 means no header or
// trailer, 15 the zlib wrapper and 31 gzip. Comprimir and Descomprimir both ask here, so the two
// directions agree.
int JanelaZlib(TFormatoCompressao f) {
    switch (f) {
        case TFormatoCompressao::Deflate:
            return -MAX_WBITS;
        case TFormatoCompressao::Zlib:
            return MAX_WBITS;
        case TFormatoCompressao::Gzip:
            return MAX_WBITS + 16;
    }
    return MAX_WBITS;
}

const unsigned char* U(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// HMAC stores the digest's length in n, 20 for SHA-1 and 32 for SHA-256, and the result is cut to
// it from a buffer that fits the largest digest.
std::string Hmac(const EVP_MD* md, std::string_view chave, std::string_view dados) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!HMAC(md, chave.data(), static_cast<int>(chave.size()), U(dados), dados.size(), out, &n))
        throw std::runtime_error("Falha ao calcular o HMAC");
    return std::string(reinterpret_cast<char*>(out), n);
}

}  // namespace

std::string Base64Encode(std::string_view dados) {
    // Each 3 bytes, or the 1 or 2 left over, give 4 characters: 5 bytes need 4 * ((5 + 2) / 3) =
    // 8. EVP_EncodeBlock also writes a closing NUL, which falls on the string's own terminator.
    std::string out(4 * ((dados.size() + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), U(dados),
                                  static_cast<int>(dados.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string Base64Decode(std::string_view texto) {
    std::string limpo;
    limpo.reserve(texto.size());
    for (char c : texto) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
        const bool valido = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '+' || c == '/' || c == '=';
        if (!valido) throw EConvertError("Texto Base64 inválido");
        limpo += c;
    }
    // Texts whose padding was dropped are still accepted.
    while (limpo.size() % 4 != 0) limpo += '=';
    // At most two '=' count as padding, and one found before them is refused. That also catches an
    // impossible length: "QUJDR" is filled up with three '=', and the first of them lies outside
    // pad.
    size_t pad = 0;
    while (pad < 2 && pad < limpo.size() && limpo[limpo.size() - 1 - pad] == '=') ++pad;
    if (limpo.find('=') < limpo.size() - pad) throw EConvertError("Texto Base64 inválido");
    std::string out(limpo.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), U(limpo),
                                  static_cast<int>(limpo.size()));
    if (n < 0) throw EConvertError("Texto Base64 inválido");
    // EVP_DecodeBlock counts padding as zero bytes: "QQ==" gives n = 3 with pad = 2, which leaves
    // the single byte "A".
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

std::string ParaHex(std::string_view dados, bool maiusculas) {
    const char* dig = maiusculas ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(dados.size() * 2);
    // Unsigned, so that a byte from 0x80 up shifts to an index of 8 to 15 and not to a negative
    // one.
    for (unsigned char c : dados) {
        out += dig[c >> 4];
        out += dig[c & 15];
    }
    return out;
}

int ValorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string DeHex(std::string_view hex) {
    if (hex.size() % 2 != 0) throw EConvertError("Texto hexadecimal de tamanho ímpar");
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int a = ValorHex(hex[i]), b = ValorHex(hex[i + 1]);
        if (a < 0 || b < 0) throw EConvertError("Texto hexadecimal inválido");
        out += static_cast<char>(a * 16 + b);
    }
    return out;
}

std::string UrlEncode(std::string_view texto) {
    std::string out;
    // Works on bytes, not characters: the UTF-8 pair 0xC3 0xA9 becomes "%C3%A9". A blank becomes
    // "%20", which UrlDecode reads back as it does '+'.
    for (unsigned char c : texto) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += ParaHex(std::string_view(reinterpret_cast<const char*>(&c), 1), true);
        }
    }
    return out;
}

std::string UrlDecode(std::string_view texto) {
    std::string out;
    for (size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < texto.size() && ValorHex(texto[i + 1]) >= 0 &&
                   ValorHex(texto[i + 2]) >= 0) {
            out += static_cast<char>(ValorHex(texto[i + 1]) * 16 + ValorHex(texto[i + 2]));
            // Skips the two digits; the loop's own step passes the '%'. An escape cut short, such
            // as a final "%4", fails the length test above and is copied.
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string SHA1(std::string_view dados) {
    unsigned char out[SHA_DIGEST_LENGTH];
    ::SHA1(U(dados), dados.size(), out);
    return std::string(reinterpret_cast<char*>(out), sizeof out);
}

std::string SHA256(std::string_view dados) {
    unsigned char out[SHA256_DIGEST_LENGTH];
    ::SHA256(U(dados), dados.size(), out);
    return std::string(reinterpret_cast<char*>(out), sizeof out);
}

std::string HMAC_SHA1(std::string_view chave, std::string_view dados) {
    return Hmac(EVP_sha1(), chave, dados);
}
std::string HMAC_SHA256(std::string_view chave, std::string_view dados) {
    return Hmac(EVP_sha256(), chave, dados);
}

std::string Comprimir(std::string_view dados, TFormatoCompressao formato) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, JanelaZlib(formato), 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::runtime_error("Falha ao iniciar a compressão");
    // deflateBound gives the largest size the result can take, so a single deflate with Z_FINISH
    // reaches the end of the stream without a loop; the string is then cut to total_out.
    std::string out(deflateBound(&z, static_cast<uLong>(dados.size())), '\0');
    z.next_in = const_cast<Bytef*>(U(dados));
    z.avail_in = static_cast<uInt>(dados.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (r != Z_STREAM_END) throw std::runtime_error("Falha ao comprimir os dados");
    return out;
}

namespace {

[[noreturn]] void LimiteExcedido(std::size_t limite) {
    throw ELimiteDescompressao("Dados descomprimidos excedem o limite de " + std::to_string(limite) +
                               " bytes");
}

}  // namespace

std::string Descomprimir(std::string_view dados, TFormatoCompressao formato, std::size_t limite) {
    z_stream z{};
    if (inflateInit2(&z, JanelaZlib(formato)) != Z_OK)
        throw std::runtime_error("Falha ao iniciar a descompressão");
    z.next_in = const_cast<Bytef*>(U(dados));
    z.avail_in = static_cast<uInt>(dados.size());
    std::string out;
    char buf[16384];
    int r = Z_OK;
    while (r != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        // Input that stops too early lets inflate make no progress, which it answers with
        // Z_BUF_ERROR, so truncated data ends in the same exception as corrupt data. The state is
        // released by hand before each throw, since z_stream has no destructor.
        r = inflate(&z, Z_NO_FLUSH);
        if (r != Z_OK && r != Z_STREAM_END) {
            inflateEnd(&z);
            throw EConvertError("Dados comprimidos inválidos ou incompletos");
        }
        const size_t n = sizeof buf - z.avail_out;
        // Tested before the append, so out never grows past limite; a result of exactly limite
        // bytes passes.
        if (out.size() + n > limite) {
            inflateEnd(&z);
            LimiteExcedido(limite);
        }
        out.append(buf, n);
        if (r == Z_OK && n == 0 && z.avail_in == 0) {
            inflateEnd(&z);
            throw EConvertError("Dados comprimidos inválidos ou incompletos");
        }
    }
    inflateEnd(&z);
    return out;
}

namespace {

// Zip numbers are little-endian: the bytes 0x34 0x12 read as 0x1234. There is no bounds check
// here, so callers must first make sure that the bytes lie inside d.
std::uint32_t Le16(std::string_view d, std::size_t p) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(d[p])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d[p + 1])) << 8;
}

std::uint32_t Le32(std::string_view d, std::size_t p) { return Le16(d, p) | Le16(d, p + 2) << 16; }

[[noreturn]] void ZipInvalido() { throw EConvertError("Arquivo zip inválido"); }

// The first entry of a zip archive.
std::string PrimeiraEntradaZip(std::string_view d, std::size_t limite) {
    constexpr std::size_t kCabecalhoLocal = 30;
    if (d.size() < kCabecalhoLocal) ZipInvalido();
    const std::uint32_t flags = Le16(d, 6);
    std::uint32_t metodo = Le16(d, 8);
    std::uint64_t comprimido = Le32(d, 18), tamanho = Le32(d, 22);
    // The name and the extra field, with their lengths at 26 and 28, stand between the fixed
    // header and the data: a name of 9 characters and no extra field give 39.
    const std::size_t inicio = kCabecalhoLocal + Le16(d, 26) + Le16(d, 28);
    if ((flags & 0x08) != 0) {
        // The sizes follow the data: the central directory has them.
        constexpr std::size_t kFimDiretorio = 22;
        if (d.size() < kFimDiretorio) ZipInvalido();
        std::size_t fim = std::string_view::npos;
        const std::size_t menor = d.size() > kFimDiretorio + 0xFFFF ? d.size() - kFimDiretorio - 0xFFFF : 0;
        // The end record is followed by a comment of up to 65535 bytes, so the search runs
        // backwards from the last place it fits. The + 1 makes up for the p-- in the test: the
        // first p tried is size - 22.
        for (std::size_t p = d.size() - kFimDiretorio + 1; p-- > menor;)
            if (Le32(d, p) == 0x06054b50) {
                fim = p;
                break;
            }
        if (fim == std::string_view::npos) ZipInvalido();
        const std::size_t central = Le32(d, fim + 16);
        if (central + 46 > d.size() || Le32(d, central) != 0x02014b50) ZipInvalido();
        metodo = Le16(d, central + 10);
        comprimido = Le32(d, central + 20);
        tamanho = Le32(d, central + 24);
    }
    // The order matters: once inicio is known to be inside d, the unsigned subtraction cannot
    // wrap.
    if (inicio > d.size() || comprimido > d.size() - inicio) ZipInvalido();
    const std::string_view dados = d.substr(inicio, static_cast<std::size_t>(comprimido));
    switch (metodo) {
        case 0:
            if (dados.size() > limite) LimiteExcedido(limite);
            return std::string(dados);
        case 8: {
            std::string r = Descomprimir(dados, TFormatoCompressao::Deflate, limite);
            if (r.size() != tamanho) ZipInvalido();
            return r;
        }
        default:
            throw EConvertError("Método de compressão do zip não suportado: " + std::to_string(metodo));
    }
}

}  // namespace

std::string DescomprimirDocumento(std::string_view dados, std::size_t limite) {
    const auto b = [&](std::size_t i) {
        return i < dados.size() ? static_cast<unsigned char>(dados[i]) : 0u;
    };
    if (b(0) == 0x1f && b(1) == 0x8b) return Descomprimir(dados, TFormatoCompressao::Gzip, limite);
    if (dados.size() >= 4 && Le32(dados, 0) == 0x04034b50) return PrimeiraEntradaZip(dados, limite);
    // A zlib header has method 8 in the low half of its first byte, a window code of at most 7 in
    // the high half, and is a multiple of 31 as a big-endian number: 0x78 0x9C is 30876 = 31 *
    // 996.
    if ((b(0) & 0x0f) == 8 && (b(0) >> 4) <= 7 && (b(0) * 256 + b(1)) % 31 == 0)
        return Descomprimir(dados, TFormatoCompressao::Zlib, limite);
    // Raw deflate has no signature to test, so it comes last. Empty input also lands here, as b
    // gives 0 past the end, and Descomprimir rejects it.
    return Descomprimir(dados, TFormatoCompressao::Deflate, limite);
}

}  // namespace pdv
