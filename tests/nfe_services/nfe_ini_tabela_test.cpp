// The key tables of the NF-e INI format: one description that writes a
// group's keys in order and reads them back through the reader's key lists,
// defaults and conditions.
#include "nfe_services/nfe_ini_tabela.h"

#include <gtest/gtest.h>

#include "fiscal_core/pcn_conversao_nfe.h"
#include "platform/errors.h"

namespace pdv::nfeini {
namespace {

// Record with a field for each kind of row in the table. The non-zero starting values matter:
// "antes" shows whether a read left complemento alone, and tnEntrada differs from the "1" that
// tipo defaults to.
struct TGrupo {
    std::string nome;
    std::string complemento = "antes";
    int numero = 0;
    int estrito = 0;
    Currency valor;
    TDecimal10 preco;
    TDateTime dia;
    TDateTime momento;
    TpcnTipoNFe tipo = TpcnTipoNFe::tnEntrada;
    std::string unidade;
    std::string opcional;
};

// Row order is both the order of the written lines and the order of the reads. The default of
// unidade takes g.nome, so the nome row must stay ahead of it, and estrito must stay ahead of
// valor for the partial read checked below. The first argument is the key written; the list holds
// the keys tried on reading, in order of preference, and numero with an empty list is read from
// its own key.
const TTabela<TGrupo>& Tabela() {
    static const TTabela<TGrupo> tabela = {
        Texto("nome", &TGrupo::nome, {"Razao", "nome"}),
        Texto("xCpl", &TGrupo::complemento, {"Complemento", "xCpl"}).NaoVazio(),
        Int("numero", &TGrupo::numero, {}, "65"),
        IntEstrito("estrito", &TGrupo::estrito),
        Dec("valor", &TGrupo::valor, {"ValorTotal", "valor"}),
        Dbl("preco", &TGrupo::preco),
        Data("dia", &TGrupo::dia),
        DataHora("momento", &TGrupo::momento),
        Codigo("tipo", &TGrupo::tipo, TipoNFeParaTexto, TextoParaTipoNFe, {"Tipo", "tipo"}, "1"),
        Texto("unidade", &TGrupo::unidade).PadraoDe([](const TGrupo& g) { return g.nome; }),
        Texto("opcional", &TGrupo::opcional).SeNaoVazio(),
        Texto("soEscrita", TCampo<TGrupo, std::string>([](const TGrupo& g) { return g.nome + "!"; },
                                                       [](TGrupo&, std::string) {}))
            .SoEscrita(),
    };
    return tabela;
}

TEST(NFeIniTabela, WritesEveryKeyInTableOrderAndReadsItBack) {
    TGrupo g;
    // The line break would split the entry in two, so it is written as a semicolon and reads back
    // that way, not as the original text.
    g.nome = "Loja\r\nCentro";
    g.complemento = "sala 2";
    g.numero = 12;
    g.estrito = -3;
    g.valor = Currency::FromString("1234.5");
    g.preco = TDecimal10::FromString("0.0000000001");
    // The 13:00 is there to be lost: a Data row keeps only the day, while the DataHora row below
    // keeps the time.
    g.dia = EncodeDateTime(2026, 2, 28, 13, 0, 0);
    g.momento = EncodeDateTime(2026, 2, 28, 13, 4, 5);
    g.tipo = TpcnTipoNFe::tnSaida;
    g.unidade = "UN";

    TMemIniFile ini;
    Escrever(ini, "Grupo", Tabela(), g);
    // opcional was left empty, so SeNaoVazio writes no line for it. Decimals use a comma.
    EXPECT_EQ(
        TextoExportado(ini),
        "[Grupo]\r\nnome=Loja;Centro\r\nxCpl=sala 2\r\nnumero=12\r\nestrito=-3\r\nvalor=1234,5\r\n"
        "preco=0,0000000001\r\ndia=28/02/2026\r\nmomento=28/02/2026 13:04:05\r\ntipo=1\r\nunidade=UN\r\n"
        "soEscrita=Loja;Centro!\r\n");

    TGrupo lido;
    Ler(ini, "Grupo", Tabela(), lido);
    EXPECT_EQ(lido.nome, "Loja;Centro");
    EXPECT_EQ(lido.complemento, "sala 2");
    EXPECT_EQ(lido.numero, 12);
    EXPECT_EQ(lido.estrito, -3);
    EXPECT_EQ(lido.valor, g.valor);
    EXPECT_EQ(lido.preco, g.preco);
    EXPECT_EQ(lido.dia, EncodeDate(2026, 2, 28));
    EXPECT_EQ(lido.momento, g.momento);
    EXPECT_EQ(lido.tipo, TpcnTipoNFe::tnSaida);
    EXPECT_EQ(lido.unidade, "UN");
}

TEST(NFeIniTabela, ReaderTakesTheFirstPresentKeyOrTheDefault) {
    // The section and RAZAO differ in case from the names in the table, yet must still be found.
    TMemIniFile ini(
        "[grupo]\nRAZAO=\nnome=outro\nComplemento=\nxCpl=\nnumero=x\nestrito=7\nValorTotal=FIM\nvalor=2.5\n"
        "tipo=0\nmomento=0\n");
    TGrupo g;
    Ler(ini, "Grupo", Tabela(), g);
    EXPECT_EQ(g.nome, "");              // present, even empty, wins
    EXPECT_EQ(g.complemento, "antes");  // no non-empty key: unchanged
    EXPECT_EQ(g.numero, 65);            // not an integer: the default
    EXPECT_EQ(g.estrito, 7);
    EXPECT_EQ(g.valor, Currency::FromString("2.5"));  // "FIM" counts as absent
    EXPECT_EQ(g.tipo, TpcnTipoNFe::tnEntrada);        // "Tipo" absent, "tipo" present
    EXPECT_EQ(g.momento, TDateTime());
    EXPECT_EQ(g.dia, TDateTime());
    EXPECT_EQ(g.unidade, "");  // default: the name as read

    // Here xCpl has text, which meets the NaoVazio condition, but the value still comes from the
    // first key present, the empty Complemento. Above, both were empty and the field was not
    // touched.
    TMemIniFile padrao("[Grupo]\nnome=Loja\nestrito=1\nComplemento=\nxCpl=sala 3\n");
    TGrupo p;
    Ler(padrao, "Grupo", Tabela(), p);
    EXPECT_EQ(p.tipo, TpcnTipoNFe::tnSaida);
    EXPECT_EQ(p.unidade, "Loja");
    EXPECT_EQ(p.numero, 65);
    EXPECT_EQ(p.complemento, "");  // a value in "xCpl", but "Complemento" is present first

    // estrito sits between nome and valor in the table, so the exception leaves nome assigned and
    // valor=3 unread.
    TMemIniFile erro("[Grupo]\nnome=Loja\nestrito=x\nvalor=3\n");
    TGrupo e;
    EXPECT_THROW(Ler(erro, "Grupo", Tabela(), e), EConvertError);
    EXPECT_EQ(e.nome, "Loja");  // the rows before the error are set
    EXPECT_EQ(e.valor, Currency());

    TMemIniFile ausente("[Grupo]\nnome=Loja\n");
    EXPECT_THROW(Ler(ausente, "Grupo", Tabela(), e), EConvertError);  // a strict integer absent
    // estrito is valid here so that only the impossible date, 31 February, can raise the error.
    TMemIniFile data("[Grupo]\nestrito=1\ndia=31/02/2026\n");
    EXPECT_THROW(Ler(data, "Grupo", Tabela(), e), EConvertError);
}

}  // namespace
}  // namespace pdv::nfeini
