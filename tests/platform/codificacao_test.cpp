/*
 * Checks the Base64, hex and URL codecs, the digests and the compression against known vectors,
 * round trips and damaged input. Compression is covered from two sides: streams that Comprimir
 * made itself, and streams from gzip, python3 and zip, which Ferramenta runs in a temporary
 * directory, so those tools must be installed. Damaged streams and output above a size cap must
 * raise EConvertError, never return a partial text.
 */
#include "platform/codificacao.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "platform/errors.h"
#include "platform/relogio.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

TEST(Codificacao, Base64RoundTripAndTolerance) {
    // The explicit length of 3 keeps the NUL byte; built from the bare literal, the string would
    // end before it.
    const std::string binario = BytesAleatorios(1000) + std::string("\0\xff\x80", 3);
    // Lengths 0 to 4 cover the three padding cases, 57 bytes fill exactly 76 characters, and 1003
    // takes in the NUL and high bytes at the end.
    for (size_t n : {0u, 1u, 2u, 3u, 4u, 57u, 1003u}) {
        const std::string s = binario.substr(0, n);
        EXPECT_EQ(Base64Decode(Base64Encode(s)), s) << n;
    }
    EXPECT_EQ(Base64Encode("Não"), "TsOjbw==");
    EXPECT_EQ(Base64Decode("TsOj\r\nbw=="), "Não");
    EXPECT_EQ(Base64Decode("TsOjbw"), "Não");  // padding dropped
    // In turn: a character outside the alphabet, too much padding, padding in the middle, and a
    // lone character, whose 6 bits cannot make a byte.
    for (const char* junk : {"TsOj*bw==", "T===", "Ts=Ojbw=", "Q"})
        EXPECT_THROW(Base64Decode(junk), EConvertError) << junk;
}

TEST(Codificacao, HexUrlDigestsAndHmac) {
    EXPECT_EQ(ParaHex("\x01\xab", true), "01AB");
    EXPECT_EQ(DeHex("01aB"), "\x01\xab");
    EXPECT_THROW(DeHex("abc"), EConvertError);
    EXPECT_THROW(DeHex("zz"), EConvertError);
    EXPECT_EQ(UrlEncode("a b&c=ç/~"), "a%20b%26c%3D%C3%A7%2F~");
    // Decoding is lenient where DeHex is strict: "+" becomes a space, and the broken escapes "%zz"
    // and "%4" pass through as they stand.
    EXPECT_EQ(UrlDecode("a%20b+c%C3%A7%zz%4"), "a b cç%zz%4");
    EXPECT_EQ(ParaHex(SHA1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(ParaHex(SHA256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // RFC 4231 case 2 and RFC 2202 case 2.
    EXPECT_EQ(ParaHex(HMAC_SHA256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(ParaHex(HMAC_SHA1("Jefe", "what do ya want for nothing?")),
              "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
}

TEST(Codificacao, CompressionRoundTripsAndSizeCap) {
    std::string texto;
    for (int i = 0; i < 5000; ++i) texto += "<det nItem=\"" + std::to_string(i) + "\">ação</det>";
    for (auto f : {TFormatoCompressao::Deflate, TFormatoCompressao::Zlib, TFormatoCompressao::Gzip}) {
        const std::string z = Comprimir(texto, f);
        EXPECT_LT(z.size(), texto.size() / 5);
        EXPECT_EQ(Descomprimir(z, f), texto);
        // The cap is inclusive: one byte less than the text raises, the exact size passes.
        EXPECT_THROW(Descomprimir(z, f, texto.size() - 1), EConvertError);
        EXPECT_EQ(Descomprimir(z, f, texto.size()), texto);
        // Half a stream has no end marker, so it must raise although part of the text could be
        // recovered.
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

namespace pdv {
namespace {

// The tools' own output, never this code's: gzip, Python's zlib (zlib and
// raw deflate) and zip (deflated from a pipe, so with a data descriptor, and
// stored).
std::string Ferramenta(const std::string& comando, const std::string& entrada) {
    test::TempDir dir;
    const std::string arquivo = dir.str() + "/doc.xml";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the command reads it.
    std::ofstream(arquivo, std::ios::binary) << entrada;
    int status = -1;
    std::string saida = test::RunCommand("cd '" + dir.str() + "' && " + comando + " 2>/dev/null", &status);
    // A fatal assertion cannot be used in a function that returns a value, so the caller checks
    // for empty output itself.
    EXPECT_EQ(status, 0) << comando;
    return saida;
}

TEST(Codificacao, DocumentInEveryCompressedForm) {
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><resNFe>São Paulo " + std::string(3000, 'x') + "</resNFe>";
    const struct {
        const char* nome;
        std::string comando;
    } formas[] = {
        {"gzip", "gzip -c doc.xml"},
        {"zlib",
         "python3 -c \"import sys,zlib; "
         "sys.stdout.buffer.write(zlib.compress(open('doc.xml','rb').read()))\""},
        {"raw",
         "python3 -c \"import sys,zlib; c=zlib.compressobj(9, zlib.DEFLATED, -15); "
         "sys.stdout.buffer.write(c.compress(open('doc.xml','rb').read())+c.flush())\""},
        {"zip pipe", "cat doc.xml | zip -q - -"},
        {"zip stored", "zip -q -0 - doc.xml"},
        {"zip deflated", "zip -q -9 - doc.xml"},
    };
    for (const auto& f : formas) {
        SCOPED_TRACE(f.nome);
        const std::string dados = Ferramenta(f.comando, doc);
        ASSERT_FALSE(dados.empty());
        // No format is passed: the form has to be recognised from the bytes alone.
        EXPECT_EQ(DescomprimirDocumento(dados), doc);
        EXPECT_THROW(DescomprimirDocumento(dados, doc.size() - 1), EConvertError);
        EXPECT_THROW(DescomprimirDocumento(dados.substr(0, dados.size() / 2)), EConvertError);
    }
    // It has the zip signature but is too short to hold the rest of a local file header.
    EXPECT_THROW(DescomprimirDocumento("PK\x03\x04 curto"), EConvertError);
    EXPECT_THROW(DescomprimirDocumento("não comprimido"), EConvertError);
}

TEST(Codificacao, CompressedBombIsRefusedQuickly) {
    // 256 MiB of zeros, a quarter of a MiB compressed.
    const std::string bomba = Ferramenta(
        "python3 -c \"import sys,zlib; c=zlib.compressobj(9, zlib.DEFLATED, 31); b=bytes(1<<20); "
        "sys.stdout.buffer.write(b''.join(c.compress(b) for _ in range(256))+c.flush())\"",
        "");
    // The clock starts after the tool has finished, so only the refusal is timed.
    const auto inicio = std::chrono::steady_clock::now();
    // No cap is passed, so the default one must stop the output before 256 MiB.
    EXPECT_THROW(DescomprimirDocumento(bomba), EConvertError);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5));
}

}  // namespace
}  // namespace pdv
