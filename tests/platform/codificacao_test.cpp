#include <gtest/gtest.h>

#include "platform/codificacao.h"
#include "platform/errors.h"
#include "platform/relogio.h"

namespace pdv {
namespace {

TEST(Codificacao, Base64RoundTripAndTolerance) {
    const std::string binario = BytesAleatorios(1000) + std::string("\0\xff\x80", 3);
    for (size_t n : {0u, 1u, 2u, 3u, 4u, 57u, 1003u}) {
        const std::string s = binario.substr(0, n);
        EXPECT_EQ(Base64Decode(Base64Encode(s)), s) << n;
    }
    EXPECT_EQ(Base64Encode("Não"), "TsOjbw==");
    EXPECT_EQ(Base64Decode("TsOj\r\nbw=="), "Não");
    EXPECT_EQ(Base64Decode("TsOjbw"), "Não");  // padding dropped
    for (const char* junk : {"TsOj*bw==", "T===", "Ts=Ojbw=", "Q"})
        EXPECT_THROW(Base64Decode(junk), EConvertError) << junk;
}

TEST(Codificacao, HexUrlDigestsAndHmac) {
    EXPECT_EQ(ParaHex("\x01\xab", true), "01AB");
    EXPECT_EQ(DeHex("01aB"), "\x01\xab");
    EXPECT_THROW(DeHex("abc"), EConvertError);
    EXPECT_THROW(DeHex("zz"), EConvertError);
    EXPECT_EQ(UrlEncode("a b&c=ç/~"), "a%20b%26c%3D%C3%A7%2F~");
    EXPECT_EQ(UrlDecode("a%20b+c%C3%A7%zz%4"), "a b cç%zz%4");
    EXPECT_EQ(ParaHex(SHA1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(ParaHex(SHA256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // RFC 4231 case 2 and RFC 2202 case 2.
    EXPECT_EQ(ParaHex(HMAC_SHA256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(ParaHex(HMAC_SHA1("Jefe", "what do ya want for nothing?")), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
}

TEST(Codificacao, CompressionRoundTripsAndSizeCap) {
    std::string texto;
    for (int i = 0; i < 5000; ++i) texto += "<det nItem=\"" + std::to_string(i) + "\">ação</det>";
    for (auto f : {TFormatoCompressao::Deflate, TFormatoCompressao::Zlib, TFormatoCompressao::Gzip}) {
        const std::string z = Comprimir(texto, f);
        EXPECT_LT(z.size(), texto.size() / 5);
        EXPECT_EQ(Descomprimir(z, f), texto);
        EXPECT_THROW(Descomprimir(z, f, texto.size() - 1), EConvertError);
        EXPECT_EQ(Descomprimir(z, f, texto.size()), texto);
        EXPECT_THROW(Descomprimir(z.substr(0, z.size() / 2), f), EConvertError);
        EXPECT_EQ(Descomprimir(Comprimir("", f), f), "");
    }
    const std::string gz = Comprimir(texto, TFormatoCompressao::Gzip);
    EXPECT_EQ(gz.substr(0, 2), "\x1f\x8b");
    EXPECT_THROW(Descomprimir(gz, TFormatoCompressao::Zlib), EConvertError);
    // A small bomb: 50 MB of zeros stopped at a 1 MB cap.
    const std::string bomba = Comprimir(std::string(50u << 20, '\0'), TFormatoCompressao::Gzip);
    EXPECT_THROW(Descomprimir(bomba, TFormatoCompressao::Gzip, 1u << 20), EConvertError);
}

}  // namespace
}  // namespace pdv
