// The SAT answer split into its fields, the status texts and the exception's
// format form.
#include "sat/viva_sat_resposta.h"

#include <gtest/gtest.h>

#include "sat/viva_sat_erro.h"
#include "sat/viva_sat_status.h"

namespace pdv {
namespace {

// One row of the table: a raw answer and what each accessor must give for it. A row is complete in
// itself, so a new form of answer needs only a new row, with the expected default (0 or an empty
// text) for every field that form lacks.
struct CasoResposta {
    const char* texto;
    // Counts the pieces between separators with the empty ones included: a lone "|" gives 2, "123"
    // gives 1, and only the empty text gives 0.
    size_t campos;
    int sessao, retorno, erro;
    const char* mensagem;
    int sefaz;
    const char* mensagemSefaz;
};

TEST(SatResposta, CadaFormaDeRespostaDaSeusCampos) {
    const CasoResposta casos[] = {
        {"", 0, 0, 0, 0, "", 0, ""},
        {"|", 2, 0, 0, 0, "|", 0, ""},
        {"123", 1, 0, 0, 0, "123", 0, ""},
        // A status-like answer: the message and the SEFAZ fields from field 2.
        {"123|08000|SAT em operação|||", 6, 123, 8000, 0, "SAT em operação", 0, ""},
        // A sale: the error field moves the message to field 3; leading zeros.
        {"000042|06000|0000|Emitido com sucesso| 77 | Autorizado |QkFTRTY0", 7, 42, 6000, 0,
         "Emitido com sucesso", 77, "Autorizado"},
        {"42|06010|1012| Conteúdo inválido ||", 6, 42, 6010, 1012, "Conteúdo inválido", 0, ""},
        // Four digits with blanks around count as the error field.
        {"1|06001| 1001 |Código inválido|3|x", 6, 1, 6001, 1001, "Código inválido", 3, "x"},
        // Five digits, or four characters not all digits, are the message.
        {"1|06001|10010|msg|5|sefaz", 6, 1, 6001, 0, "10010", 0, "5"},
        {"1|06001|10a0|msg|5", 5, 1, 6001, 0, "10a0", 0, "5"},
        // The error field, but too few fields for the message: the whole text.
        {"7|06000|0000|msg|1", 5, 7, 6000, 0, "7|06000|0000|msg|1", 0, ""},
        {"7|10000|msg|1", 4, 7, 10000, 0, "7|10000|msg|1", 0, ""},
        // Codes that are no integers give 0, the text stays.
        {"abc|x|msg|9 9|ok", 5, 0, 0, 0, "msg", 0, "ok"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        TVIVaSATResposta r;
        r.SetRetornoStr(c.texto);
        // The raw text must survive unchanged even where its codes cannot be read or its fields
        // are too few.
        EXPECT_EQ(r.RetornoStr(), c.texto);
        EXPECT_EQ(r.RetornoLst().size(), c.campos);
        EXPECT_EQ(r.numeroSessao(), c.sessao);
        EXPECT_EQ(r.codigoDeRetorno(), c.retorno);
        EXPECT_EQ(r.codigoDeErro(), c.erro);
        EXPECT_EQ(r.mensagemRetorno(), c.mensagem);
        EXPECT_EQ(r.codigoSEFAZ(), c.sefaz);
        EXPECT_EQ(r.mensagemSEFAZ(), c.mensagemSefaz);
    }
}

TEST(SatResposta, CamposGuardamBrancosEUmNovoTextoApagaOAnterior) {
    TVIVaSATResposta r;
    r.SetRetornoStr("1|06000|0000| a  b |2|c|campo 6 ");
    ASSERT_EQ(r.RetornoLst().size(), 7u);
    // The list keeps the blanks of a field, while the accessors trim them: in the table above "
    // Conteúdo inválido " is read as "Conteúdo inválido".
    EXPECT_EQ(r.RetornoLst()[3], " a  b ");
    EXPECT_EQ(r.RetornoLst()[6], "campo 6 ");
    // The first text left SEFAZ code 2 and message "c". A one-field text has neither, so a value
    // that was not reset would show up in the checks below.
    r.SetRetornoStr("9");
    EXPECT_EQ(r.RetornoLst().size(), 1u);
    EXPECT_EQ(r.codigoDeErro(), 0);
    EXPECT_EQ(r.codigoSEFAZ(), 0);
    EXPECT_EQ(r.mensagemSEFAZ(), "");
    r.Clear();
    EXPECT_TRUE(r.RetornoLst().empty());
    EXPECT_EQ(r.RetornoStr(), "");
    EXPECT_EQ(r.mensagemRetorno(), "");
}

TEST(SatStatus, ConversoresDeTextoIgnoramCaixaEDesconhecidoDaOPrimeiro) {
    using S = TVIVaSATStatus;
    bool ok = false;
    EXPECT_EQ(S::StrToStatusLan(ok, "cOnEcTaDo"), TVIVaSATStatusLan::lanCONECTADO);
    EXPECT_TRUE(ok);
    EXPECT_EQ(S::StrToStatusLan(ok, "nao_conectado"), TVIVaSATStatusLan::lanNAO_CONECTADO);
    EXPECT_TRUE(ok);
    // Unknown text gives the first element, which is also a valid answer. Only ok tells the two
    // apart, so a caller has to look at it.
    EXPECT_EQ(S::StrToStatusLan(ok, ""), TVIVaSATStatusLan::lanCONECTADO);
    EXPECT_FALSE(ok);
    EXPECT_EQ(S::StrToNivelBateria(ok, "Medio"), TVIVaSATNivelBateria::batMEDIO);
    EXPECT_TRUE(ok);
    // Case is ignored but accents are not: "Medio" is known, while "MÉDIO" is unknown and falls
    // back to batALTO.
    EXPECT_EQ(S::StrToNivelBateria(ok, "MÉDIO"), TVIVaSATNivelBateria::batALTO);
    EXPECT_FALSE(ok);
    EXPECT_EQ(S::StrToEstadoOperacao(ok, "bloqueio_contribuinte"),
              TVIVaSATEstadoOperacao::opBLOQUEIO_CONTRIBUINTE);
    EXPECT_TRUE(ok);
    // This converter takes names only. The text "2" is unknown here and gives the first element,
    // not the one with ordinal 2.
    EXPECT_EQ(S::StrToEstadoOperacao(ok, "2"), TVIVaSATEstadoOperacao::opDESBLOQUEADO);
    EXPECT_FALSE(ok);

    // Every element's text reads back as that element.
    for (int i = 0; i < 5; ++i) {
        // The loop covers ordinals 0 to 4. An element added to the enum is checked only if the
        // bound grows with it.
        const auto e = static_cast<TVIVaSATEstadoOperacao>(i);
        EXPECT_EQ(S::StrToEstadoOperacao(ok, S::EstadoOperacaoToStr(e)), e);
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(S::EstadoOperacaoToStr(TVIVaSATEstadoOperacao::opBLOQUEIO_AUTONOMO), "BLOQUEIO_AUTONOMO");
    EXPECT_EQ(S::NivelBateriaToStr(TVIVaSATNivelBateria::batBAIXO), "BAIXO");
    EXPECT_EQ(S::StatusLanToStr(TVIVaSATStatusLan::lanNAO_CONECTADO), "NAO_CONECTADO");
    // An ordinal outside the enum gives an empty text, not the name of the first element.
    EXPECT_EQ(S::StatusLanToStr(static_cast<TVIVaSATStatusLan>(7)), "");
}

TEST(SatStatus, ClearVoltaAoEstadoInicial) {
    TVIVaSATStatus s;
    // Every field is moved away from its initial value first, so that Clear has something to undo
    // in each.
    s.NSERIE = "900004019";
    s.NIVEL_BATERIA = TVIVaSATNivelBateria::batBAIXO;
    s.ESTADO_OPERACAO = TVIVaSATEstadoOperacao::opBLOQUEIO_SEFAZ;
    s.DH_ATUAL = EncodeDateTime(2026, 1, 15, 10, 0, 0);
    s.Clear();
    EXPECT_EQ(s.NSERIE, "");
    EXPECT_EQ(s.NIVEL_BATERIA, TVIVaSATNivelBateria::batALTO);
    EXPECT_EQ(s.ESTADO_OPERACAO, TVIVaSATEstadoOperacao::opDESBLOQUEADO);
    EXPECT_TRUE(s.DH_ATUAL.Vazio());
}

TEST(SatErro, FormaComFormatoEArgumentos) {
    // The format follows printf: %d prints the session as it is, and %f prints six decimals, so
    // 0.08 comes out as 0.080000.
    EXPECT_STREQ(EVIVaSATErro::CreateFmt("SAT ocupado!\r\nAguardando resposta da sessão %d", 123456).what(),
                 "SAT ocupado!\r\nAguardando resposta da sessão 123456");
    EXPECT_STREQ(EVIVaSATErro::CreateFmt("VerificarVersaoSAT: SAT não suporta a versão [%f]", 0.08).what(),
                 "VerificarVersaoSAT: SAT não suporta a versão [0.080000]");
    EXPECT_STREQ(EVIVaSATErro("Modelo de SAT não definido").what(), "Modelo de SAT não definido");
}

}  // namespace
}  // namespace pdv
