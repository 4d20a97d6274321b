/*
 * Pins the small rules of a single event that the batch writer builds on: where the authority code
 * comes from, which code and texts belong to a type, and the condition of use of a correction
 * letter. The values are literals here, because the batch tests take them from the event itself.
 */
#include "nfe_services/pcn_inf_evento.h"

#include <gtest/gtest.h>

namespace pdv {
namespace {

// A code set by hand wins, as 91 does over a key of state 35. With 0 the first two digits of the
// key are used, so a key that starts with letters, is empty or has one digit gives 0.
TEST(InfEvento, AuthorityCodeFallsBackToTheKey) {
    struct {
        int cOrgao;
        const char* chave;
        int esperado;
    } casos[] = {
        {0, "35261212345678000195550010000001231000001234", 35},
        {91, "35261212345678000195550010000001231000001234", 91},
        {0, "NFe35261212345678000195550010000001231000001234", 0},
        {0, "", 0},
        {0, "4", 0},
    };
    for (const auto& k : casos) {
        TInfEvento e;
        e.chNFe = k.chave;
        e.SetcOrgao(k.cOrgao);
        EXPECT_EQ(e.cOrgao(), k.esperado) << k.cOrgao << " " << k.chave;
    }
}

// The short text is the one written in descEvento. A type may have a code but no short text, as
// 610110 does; the long text then says that it is undefined.
TEST(InfEvento, DescriptionsByType) {
    struct {
        TpcnTpEvento tipo;
        const char* codigo;
        const char* curta;
        const char* longa;
    } casos[] = {
        {TpcnTpEvento::teCCe, "110110", "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
        {TpcnTpEvento::teCancelamento, "110111", "Cancelamento", "CANCELAMENTO DE NF-e"},
        {TpcnTpEvento::teManifDestOperNaoRealizada, "210240", "Operacao nao Realizada",
         "OPERAÇÃO NÃO REALIZADA"},
        {TpcnTpEvento::teEPECNFe, "110140", "EPEC", "EPEC"},
        {TpcnTpEvento::teCanPedProrrog2, "111503", "Cancelamento de Pedido de Prorrogacao",
         "Cancelamento de Pedido de Prorrogacao"},
        {TpcnTpEvento::teRegistroPassagemNFe, "610500", "Registro de Passagem NF-e",
         "REGISTRO DE PASSAGEM NF-e"},
        {TpcnTpEvento::teCTeAutorizado, "000000", "CT-e Autorizado", "CT-e Autorizado"},
        {TpcnTpEvento::teNaoMapeado, "-99999", "", "Não Definido"},
        {TpcnTpEvento::tePrestDesacordo, "610110", "", "Não Definido"},
    };
    for (const auto& k : casos) {
        TInfEvento e;
        e.tpEvento = k.tipo;
        EXPECT_EQ(e.TipoEvento(), k.codigo);
        EXPECT_EQ(e.DescEvento(), k.curta) << k.codigo;
        EXPECT_EQ(TInfEvento::DescricaoTipoEvento(k.tipo), k.longa) << k.codigo;
    }
}

// The standard text comes from the setter, not from construction, and a text of one's own replaces
// it.
TEST(InfEvento, ConditionOfUseOfACorrectionLetter) {
    TDetEvento d;
    EXPECT_EQ(d.xCondUso(), "");
    d.SetxCondUso("");
    EXPECT_EQ(d.xCondUso(), kCondicaoUsoCCe);
    d.SetxCondUso("Outra condicao");
    EXPECT_EQ(d.xCondUso(), "Outra condicao");
    // One line, no accents: the event schema pins the text.
    const std::string texto = kCondicaoUsoCCe;
    EXPECT_EQ(texto.find('\n'), std::string::npos);
    // Read as unsigned char, since a byte above 0x7F would be negative in a signed char and pass
    // the comparison.
    for (unsigned char c : texto) EXPECT_LT(c, 0x80);
    EXPECT_TRUE(texto.starts_with("A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o"));
    EXPECT_TRUE(texto.ends_with("III - a data de emissao ou de saida."));
}

}  // namespace
}  // namespace pdv
