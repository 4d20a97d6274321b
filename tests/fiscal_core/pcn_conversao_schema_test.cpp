// Cross-check of the code converters against the enumerations of the national
// layout 4.00 schema, read by xmllint rather than by our own code.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_conversao_nfe.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

// Quotes a text as a single word for the shell that popen starts. Within single quotes the shell
// treats just the quote itself as special, so each one is closed, escaped and reopened. The XPath
// below depends on it: @name='CRT' travels as @name='\''CRT'\''.
std::string Aspas(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// Every value the schema enumerates for the elements of that name (in any group).
std::set<std::string> CodigosDoSchema(const std::string& campo) {
    const auto xsd = test::SharedDir() / "reference" / "nfe-schemas" / "PL_009_V4" / "leiauteNFe_v4.00.xsd";
    // local-name() spares binding the namespace prefix of the schema. The path finds enumerations
    // nested inside the element's own declaration; codes kept in a named type that the element
    // refers to would not be found.
    const std::string xpath =
        "//*[local-name()='element'][@name='" + campo + "']//*[local-name()='enumeration']/@value";
    // Error output is merged into saida so that the exception below can carry the message of
    // xmllint.
    const std::string cmd = "xmllint --nonet --xpath " + Aspas(xpath) + " " + Aspas(xsd.string()) + " 2>&1";
    std::string saida;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) throw std::runtime_error("cannot run xmllint");
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) saida.append(buf, n);
    const int rc = pclose(p);
    if (rc != 0) throw std::runtime_error("xmllint failed for " + campo + ": " + saida);
    std::set<std::string> codigos;
    const std::string marca = "value=\"";
    // Each pass steps over the seven characters of the marker and takes the text up to the closing
    // quote, so value="01" yields 01. The set merges a code that several groups repeat.
    for (std::size_t i = saida.find(marca); i != std::string::npos; i = saida.find(marca, i)) {
        i += marca.size();
        const std::size_t fim = saida.find('"', i);
        codigos.insert(saida.substr(i, fim - i));
        i = fim;
    }
    return codigos;
}

// The converters are template arguments, so an instance has the same plain signature whatever its
// enumeration and fits the function pointer in Campo. Refused codes are collected and returned for
// comparison; an accepted code must come back unchanged from the writer, and a mismatch is
// recorded without ending the loop.
template <class E, E (*TextoPara)(bool&, std::string_view), std::string (*ParaTexto)(E)>
std::set<std::string> Recusados(const std::set<std::string>& codigos) {
    std::set<std::string> recusados;
    for (const std::string& c : codigos) {
        bool ok = false;
        const E e = TextoPara(ok, c);
        if (!ok)
            recusados.insert(c);
        else
            EXPECT_EQ(ParaTexto(e), c) << "the writer gives another code for " << c;
    }
    return recusados;
}

struct Campo {
    const char* nome;
    std::set<std::string> (*recusados)(const std::set<std::string>&);
    // Codes the reader is expected to refuse. The match is exact, so a code must leave this set
    // once the reader starts to accept it.
    std::set<std::string> diferencasConhecidas;
};

TEST(ConversaoSchema, EveryCodeOfTheLayoutConverts) {
    const Campo campos[] = {
        {"tPag", Recusados<TpcnFormaPagamento, TextoParaFormaPagamento, FormaPagamentoParaTexto>, {}},
        {"tBand", Recusados<TpcnBandeiraCartao, TextoParaBandeiraCartao, BandeiraCartaoParaTexto>, {}},
        {"modFrete", Recusados<TpcnModalidadeFrete, TextoParaModalidadeFrete, ModalidadeFreteParaTexto>, {}},
        {"tpEmis", Recusados<TpcnTipoEmissao, TextoParaTipoEmissao, TipoEmissaoParaTexto>, {}},
        {"indPag",
         Recusados<TpcnIndicadorPagamento, TextoParaIndicadorPagamento, IndicadorPagamentoParaTexto>,
         {}},
        {"indPres",
         Recusados<TpcnPresencaComprador, TextoParaPresencaComprador, PresencaCompradorParaTexto>,
         {}},
        {"indFinal", Recusados<TpcnConsumidorFinal, TextoParaConsumidorFinal, ConsumidorFinalParaTexto>, {}},
        {"idDest", Recusados<TpcnDestinoOperacao, TextoParaDestinoOperacao, DestinoOperacaoParaTexto>, {}},
        {"tpImp", Recusados<TpcnTipoImpressao, TextoParaTipoImpressao, TipoImpressaoParaTexto>, {}},
        {"CRT", Recusados<TpcnCRT, TextoParaCRT, CRTParaTexto>, {}},
        {"modBC",
         Recusados<TpcnDeterminacaoBaseIcms, TextoParaDeterminacaoBaseIcms, DeterminacaoBaseIcmsParaTexto>,
         {}},
        // The layout added modBCST "6" after these lists were set.
        {"modBCST",
         Recusados<TpcnDeterminacaoBaseIcmsST, TextoParaDeterminacaoBaseIcmsST,
                   DeterminacaoBaseIcmsSTParaTexto>,
         {"6"}},
        {"motDesICMS",
         Recusados<TpcnMotivoDesoneracaoICMS, TextoParaMotivoDesoneracaoICMS, MotivoDesoneracaoICMSParaTexto>,
         {}},
        {"indIEDest", Recusados<TpcnindIEDest, TextoParaIndIEDest, IndIEDestParaTexto>, {}},
        {"tpIntegra", Recusados<TtpIntegra, TextoParaTpIntegra, TpIntegraParaTexto>, {}},
        {"indEscala", Recusados<TpcnIndEscala, TextoParaIndEscala, IndEscalaParaTexto>, {}},
        {"tpViaTransp", Recusados<TpcnTipoViaTransp, TextoParaTipoViaTransp, TipoViaTranspParaTexto>, {}},
        {"tpIntermedio", Recusados<TpcnTipoIntermedio, TextoParaTipoIntermedio, TipoIntermedioParaTexto>, {}},
        {"tpArma", Recusados<TpcnTipoArma, TextoParaTipoArma, TipoArmaParaTexto>, {}},
        {"condVeic", Recusados<TpcnCondicaoVeiculo, TextoParaCondicaoVeiculo, CondicaoVeiculoParaTexto>, {}},
        {"tpOp", Recusados<TpcnTipoOperacao, TextoParaTipoOperacao, TipoOperacaoParaTexto>, {}},
        {"indTot", Recusados<TpcnIndicadorTotal, TextoParaIndicadorTotal, IndicadorTotalParaTexto>, {}},
        {"indProc",
         Recusados<TpcnIndicadorProcesso, TextoParaIndicadorProcesso, IndicadorProcessoParaTexto>,
         {}},
    };
    for (const Campo& campo : campos) {
        SCOPED_TRACE(campo.nome);
        const auto codigos = CodigosDoSchema(campo.nome);
        // With no codes nothing could be refused, and an empty result would match an empty set of
        // differences. Stopping here keeps a misspelt field name from passing as a success.
        ASSERT_FALSE(codigos.empty()) << "the schema lists no code for " << campo.nome;
        // The check runs from schema to converter. A code that a converter knows beyond the schema
        // does not show up here.
        EXPECT_EQ(campo.recusados(codigos), campo.diferencasConhecidas);
    }
}

}  // namespace
}  // namespace pdv
