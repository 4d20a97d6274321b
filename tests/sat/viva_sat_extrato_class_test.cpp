// The receipt base: QR-code content, quantity text, output file name, its
// settings, the refusal of a link to anything but a SAT component, and the
// logo's format.
#include "sat/viva_sat_extrato_class.h"

#include <gtest/gtest.h>

#include "platform/arquivos.h"
#include "platform/data_hora.h"
#include "sat/viva_sat.h"
#include "sat/viva_sat_erro.h"
#include "tests/sat/cfe_fixture.h"
#include "tests/support/mensagem_teste.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

using test::MensagemDe;

// Builds the amount from decimal text with a dot, so values such as 0.125 don't pass through a
// binary fraction.
Currency C(const char* t) { return Currency::FromString(t); }

// The content is five parts joined by "|": the key, the moment as year to second without
// separators, the value with a dot and two decimals, the buyer's document and the signature.
TEST(SatExtratoBase, ConteudoDoQRCodeEQuantidades) {
    TVIVaSATExtratoClass e;
    const std::string id(44, '1');
    struct Caso {
        TDateTime quando;
        const char* valor;
        const char* cnpjcpf;
        const char* esperado;
    };
    // 9:05:07 becomes 090507, each part padded to two digits. The spaces around the CNPJ are
    // trimmed, 0.125 is rounded to 0.13, and an empty document still keeps both of its separators.
    const Caso casos[] = {
        {EncodeDateTime(2026, 12, 21, 9, 5, 7), "10", "11144477735", "|20261221090507|10.00|11144477735|SIG"},
        {EncodeDateTime(2026, 1, 2, 23, 59, 58), "1234.5", " 99888777000100 ",
         "|20260102235958|1234.50|99888777000100|SIG"},
        {EncodeDateTime(2026, 6, 30, 13, 0, 0), "0.125", "", "|20260630130000|0.13||SIG"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(e.CalcularConteudoQRCode(id, c.quando, C(c.valor), c.cnpjcpf, "SIG"), id + c.esperado);

    // With false, a whole quantity loses its decimals. True forces them, and a fractional quantity
    // shows them either way.
    EXPECT_EQ(e.FormatQuantidade(C("2"), false), "2");
    EXPECT_EQ(e.FormatQuantidade(C("2"), true), "2,0000");
    EXPECT_EQ(e.FormatQuantidade(C("1.5"), false), "1,5000");
    EXPECT_EQ(e.FormatQuantidade(C("1234.5"), false), "1.234,5000");
    // The mask is written with a comma for thousands and a dot for decimals, but the output swaps
    // them: 0.25 gives "0,250".
    e.Mask_qCom = ",0.000";
    EXPECT_EQ(e.FormatQuantidade(C("0.25"), false), "0,250");
}

TEST(SatExtratoBase, PadroesEAbout) {
    TVIVaSATExtratoClass e;
    EXPECT_EQ(e.About(), "VIVaSATExtratoClass");
    // The setter accepts the text and ignores it.
    e.SetAbout("outro");
    EXPECT_EQ(e.About(), "VIVaSATExtratoClass");
    EXPECT_EQ(
        e.MsgAppQRCode,
        "Consulte o QR Code pelo aplicativo  \"De olho na nota\", disponível na AppStore (Apple) e PlayStore "
        "(Android)");
    EXPECT_EQ(e.SoftwareHouse, "Zidizaz EVEd");
    EXPECT_EQ(e.Site, "");
    EXPECT_EQ(e.NumCopias, 1);
    EXPECT_EQ(e.Filtro, TVIVaSATExtratoFiltro::fiNenhum);
    EXPECT_TRUE(e.ImprimeQRCode && e.ImprimeMsgOlhoNoImposto && e.ImprimeCPFNaoInformado &&
                e.ImprimeEmUmaLinha && e.ImprimeDescAcrescItem);
    EXPECT_FALSE(e.UsaCodigoEanImpressao || e.MostrarPreview || e.MostrarSetup);

    // Only a SAT component links; the link is left as it was.
    TVIVaComponent outro;
    EXPECT_EQ(MensagemDe<EVIVaSATErro>([&] { e.DefinirVIVaSAT(&outro); }),
              "VIVaSATExtrato.SAT deve ser do tipo TVIVaSAT");
    // The refused link leaves no trace, so printing fails for want of a component.
    EXPECT_EQ(e.VIVaSAT(), nullptr);
    EXPECT_EQ(MensagemDe<EVIVaSATErro>([&] { e.ImprimirExtrato(); }), "Componente VIVaSAT não atribuído");
}

TEST(SatExtratoBase, NomeDoArquivoDeSaida) {
    test::TempDir app;
    // Set before any name is asked for, because names without a folder are resolved against it.
    DefinirPathApp(app.str() + "/");
    TVIVaSATExtratoClass e;
    // Without a SAT component the empty name stays empty.
    EXPECT_EQ(e.NomeArquivo(), PathApp());

    TVIVaSAT sat;
    e.DefinirVIVaSAT(&sat);
    sat.CFe().infCFe.ID = test::kChaveCFe;
    // With no name given, the sale's key becomes the file name.
    EXPECT_EQ(e.NomeArquivo(), PathApp() + test::kChaveCFe + ".pdf");
    e.SetNomeArquivo("recibo.pdf ");
    // The trailing space is trimmed and the application folder is put in front.
    EXPECT_EQ(e.NomeArquivo(), PathApp() + "recibo.pdf");
    e.SetNomeArquivo("/tmp/saida/");
    // A name ending in a slash is taken as a folder, and the key supplies the file name.
    EXPECT_EQ(e.NomeArquivo(), std::string("/tmp/saida/") + test::kChaveCFe + ".pdf");
    e.SetNomeArquivo("/tmp/saida/x.html");
    EXPECT_EQ(e.NomeArquivo(), "/tmp/saida/x.html");

    // A key that is not 44 digits never becomes a path.
    e.SetNomeArquivo("");
    // A path in place of a key, a key that is too short and an empty key are all refused, with the
    // value quoted in the message.
    for (const std::string chave : {"../../etc/passwd", "3515", ""}) {
        sat.CFe().infCFe.ID = chave;
        EXPECT_EQ(MensagemDe<EVIVaSATErro>([&] { (void)e.NomeArquivo(); }),
                  "Chave de acesso inválida para o nome do arquivo: \"" + chave + "\"");
    }
}

TEST(SatExtratoBase, LogoPeloFormato) {
    // The format is decided by the leading bytes alone; below, "BMxy" passes as a bitmap.
    EXPECT_EQ(TVIVaSATExtratoLogo::DeBytes("BM\x36\x00").Formato, TVIVaSATExtratoLogo::TFormato::BMP);
    EXPECT_EQ(TVIVaSATExtratoLogo::DeBytes("\xFF\xD8\xFF\xE0").Formato, TVIVaSATExtratoLogo::TFormato::JPEG);
    // No bytes means no logo, which is not an error.
    EXPECT_TRUE(TVIVaSATExtratoLogo::DeBytes("").Vazio());
    EXPECT_EQ(MensagemDe<EVIVaSATErro>([&] { TVIVaSATExtratoLogo::DeBytes("\x89PNG"); }),
              "Logotipo deve ser uma imagem BMP ou JPEG");
    TVIVaSATExtratoClass e;
    e.SetPictureLogo(TVIVaSATExtratoLogo::DeBytes("BMxy"));
    EXPECT_EQ(e.PictureLogo().Dados, "BMxy");
}

}  // namespace
}  // namespace pdv
